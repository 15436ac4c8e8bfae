// Drawing primitives of CDrawContext, checked pixel by pixel on offscreen surfaces.
#include "tests/platform/gui/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace guitest;

namespace
{

const CColor kRed = kRedCColor;

// A small offscreen context, 20 x 20 and black unless told otherwise, together with the pixel
// reads the tests need. Reads use surface coordinates, whatever offset or clip is set on ctx.
struct Canvas
{
    explicit Canvas(int w = 20, int h = 20, CColor bg = kBlackCColor) : ctx(nullptr, w, h, bg) {}
    CColor at(int x, int y) { return getSurfacePixel(ctx.getSurface(), x, y); }
    // Pixels of colour c inside the canvas, as a list of "x,y".
    std::vector<std::pair<int, int>> pixelsOf(CColor c, int tolerance = 0)
    {
        // Goes row by row and left to right, so front() is the leftmost pixel of the top row and
        // back() the rightmost of the bottom one. Tests that look at front() and back() depend on
        // this order.
        std::vector<std::pair<int, int>> out;
        for (int y = 0; y < ctx.getHeight(); ++y)
            for (int x = 0; x < ctx.getWidth(); ++x)
                if (near(at(x, y), c, tolerance)) out.push_back({x, y});
        return out;
    }
    COffscreenContext ctx;
};

} // namespace

TEST(Drawing, FilledRectCoversLeftTopToRightBottomExclusive)
{
    Canvas c;
    c.ctx.setFillColor(kRed);
    c.ctx.drawRect(CRect(2, 3, 6, 5), kDrawFilled);
    auto red = c.pixelsOf(kRed);
    ASSERT_EQ(red.size(), 8u); // 4 x 2
    EXPECT_EQ(red.front(), std::make_pair(2, 3));
    // Right 6 and bottom 5 are exclusive, which makes (5, 4) the last pixel covered.
    EXPECT_EQ(red.back(), std::make_pair(5, 4));
}

TEST(Drawing, StrokedRectOutlinesTheOuterPixelRing)
{
    Canvas c;
    c.ctx.setFrameColor(kRed);
    // Without a style only the outline is drawn. It stays inside the exclusive right and bottom
    // edges, so the ring runs over x = 1 to 5 and y = 1 to 4: two rows of 5 plus two sides of 2
    // make 14 pixels.
    c.ctx.drawRect(CRect(1, 1, 6, 5));
    for (auto [x, y] : {std::pair{1, 1}, {5, 1}, {1, 4}, {5, 4}, {3, 1}, {1, 2}})
        EXPECT_TRUE(near(c.at(x, y), kRed)) << x << "," << y;
    EXPECT_TRUE(near(c.at(3, 2), kBlackCColor));
    EXPECT_TRUE(near(c.at(6, 1), kBlackCColor));
    EXPECT_TRUE(near(c.at(1, 5), kBlackCColor));
    EXPECT_EQ(c.pixelsOf(kRed).size(), 14u); // 5 x 4 ring
}

TEST(Drawing, AliasedLinesIncludeBothEnds)
{
    struct Case
    {
        CPoint from, to;
        std::vector<std::pair<int, int>> pixels;
    };
    std::vector<Case> cases = {
        {{1, 2}, {5, 2}, {{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}}},
        {{3, 1}, {3, 4}, {{3, 1}, {3, 2}, {3, 3}, {3, 4}}},
        {{7, 7}, {8, 7}, {{7, 7}, {8, 7}}}, // the corner marks' two-pixel lines
    };
    for (const Case& k : cases)
    {
        // A new canvas for each case, so that lines of earlier cases do not count.
        Canvas c;
        c.ctx.setFrameColor(kRed);
        c.ctx.moveTo(k.from);
        c.ctx.lineTo(k.to);
        auto red = c.pixelsOf(kRed);
        // Both lists are sorted by row and then by column, so the comparison depends neither on
        // the scan order nor on how a case lists its pixels. Equality also fails on any extra
        // pixel.
        std::sort(red.begin(), red.end(),
                  [](auto a, auto b)
                  { return a.second != b.second ? a.second < b.second : a.first < b.first; });
        auto expected = k.pixels;
        std::sort(expected.begin(), expected.end(),
                  [](auto a, auto b)
                  { return a.second != b.second ? a.second < b.second : a.first < b.first; });
        EXPECT_EQ(red, expected);
    }
}

TEST(Drawing, LineWidthAndAntialiasing)
{
    Canvas c;
    c.ctx.setFrameColor(kRed);
    // The width spreads evenly about the line: 3 around y = 10 covers rows 9, 10 and 11.
    c.ctx.setLineWidth(3);
    c.ctx.moveTo(CPoint(2, 10));
    c.ctx.lineTo(CPoint(12, 10));
    for (int y : {9, 10, 11})
        EXPECT_TRUE(near(c.at(6, y), kRed)) << y;
    EXPECT_TRUE(near(c.at(6, 8), kBlackCColor));
    EXPECT_TRUE(near(c.at(6, 12), kBlackCColor));

    // An antialiased diagonal leaves partly covered pixels; an aliased one does not.
    Canvas a, b;
    for (Canvas* k : {&a, &b})
    {
        k->ctx.setFrameColor(kWhiteCColor);
        k->ctx.setDrawMode(k == &a ? kAntialias : kCopyMode);
        k->ctx.moveTo(CPoint(0, 0));
        k->ctx.lineTo(CPoint(19, 7));
    }
    // Counts pixels that are neither nearly black nor nearly white. The line is white on black, so
    // the red channel alone tells how much of a pixel is covered.
    auto partial = [](Canvas& k)
    {
        int n = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
            {
                int r = k.at(x, y).red;
                if (r > 10 && r < 245) ++n;
            }
        return n;
    };
    EXPECT_GT(partial(a), 5);
    EXPECT_EQ(partial(b), 0);
}

TEST(Drawing, ClipRectLimitsEveryPrimitiveAndRestores)
{
    Canvas c;
    c.ctx.setClipRect(CRect(3, 3, 5, 6));
    c.ctx.setFillColor(kRed);
    c.ctx.drawRect(CRect(0, 0, 20, 20), kDrawFilled);
    // The clip is 2 wide and 3 high, with right and bottom exclusive, so 6 pixels of the
    // full-canvas fill remain.
    EXPECT_EQ(c.pixelsOf(kRed).size(), 6u);
    CRect clip;
    c.ctx.getClipRect(clip);
    EXPECT_EQ(clip, CRect(3, 3, 5, 6));
    c.ctx.resetClipRect();
    c.ctx.drawRect(CRect(10, 10, 11, 11), kDrawFilled);
    // This pixel lies outside the former clip and can only turn red once the reset has taken
    // effect.
    EXPECT_TRUE(near(c.at(10, 10), kRed));
}

TEST(Drawing, OffsetMovesCoordinatesAndClip)
{
    Canvas c;
    c.ctx.setOffset(CPoint(3, 4));
    c.ctx.setClipRect(CRect(0, 0, 2, 2)); // (3, 4)-(5, 6) on the surface
    c.ctx.setFillColor(kRed);
    c.ctx.drawRect(CRect(0, 0, 10, 10), kDrawFilled);
    auto red = c.pixelsOf(kRed);
    // The clip was set after the offset and moves with it, which leaves 2 x 2 pixels starting at
    // (3, 4).
    ASSERT_EQ(red.size(), 4u);
    EXPECT_EQ(red.front(), std::make_pair(3, 4));
    c.ctx.drawPoint(CPoint(1.7, 1.2), kGreenCColor); // truncated to (1, 1) + offset
    EXPECT_TRUE(near(c.at(4, 5), kGreenCColor));
}

TEST(Drawing, AlphaBlendingOfColoursAndGlobalAlpha)
{
    Canvas c(10, 10, kWhiteCColor);
    c.ctx.setFillColor(MakeCColor(255, 0, 0, 128));
    c.ctx.drawRect(CRect(0, 0, 5, 5), kDrawFilled);
    EXPECT_TRUE(near(c.at(2, 2), MakeCColor(255, 127, 127), 2)) << str(c.at(2, 2));

    // Applies on top of the colour's own alpha. Opaque black at half strength over white gives
    // about 127 in each channel.
    c.ctx.setGlobalAlpha(0.5f);
    c.ctx.setFillColor(kBlackCColor);
    c.ctx.drawRect(CRect(5, 5, 10, 10), kDrawFilled);
    EXPECT_TRUE(near(c.at(7, 7), MakeCColor(127, 127, 127), 2)) << str(c.at(7, 7));

    c.ctx.setGlobalAlpha(0.f);
    c.ctx.drawRect(CRect(0, 5, 5, 10), kDrawFilled);
    // At a global alpha of 0 even an opaque fill must leave the white as it was.
    EXPECT_TRUE(near(c.at(2, 7), kWhiteCColor));
}

TEST(Drawing, PolygonsAndEllipses)
{
    Canvas c(40, 40);
    CPoint triangle[] = {{2, 2}, {30, 2}, {2, 30}};
    c.ctx.setFillColor(kRed);
    c.ctx.setFrameColor(kGreenCColor);
    c.ctx.drawPolygon(triangle, 3, kDrawFilledAndStroked);
    // The slanted side runs along x + y = 32. (8, 8) adds up to 16 and is inside; (25, 25) adds up
    // to 50 and is outside.
    EXPECT_TRUE(near(c.at(8, 8), kRed));
    EXPECT_TRUE(near(c.at(25, 25), kBlackCColor));
    EXPECT_TRUE(near(c.at(10, 2), kGreenCColor)); // the outline on top

    Canvas e(40, 40);
    e.ctx.setFillColor(kBlueCColor);
    e.ctx.drawEllipse(CRect(10, 10, 30, 30), kDrawFilled);
    EXPECT_TRUE(near(e.at(20, 20), kBlueCColor));
    // The centre of pixel (11, 11) is 8.5 away from (20, 20) on both axes, about 12 in all and
    // beyond the radius of 10.
    EXPECT_TRUE(near(e.at(11, 11), kBlackCColor)); // outside the circle, inside the box
    // The first row of the box is covered at the middle of the circle, while row 30, the exclusive
    // bottom, is not.
    EXPECT_TRUE(near(e.at(20, 10), kBlueCColor));
    EXPECT_TRUE(near(e.at(20, 30), kBlackCColor));

    // A polyline joins the points without closing the shape.
    Canvas p(20, 20);
    CPoint zig[] = {{1, 1}, {10, 1}, {10, 10}};
    p.ctx.setFrameColor(kWhiteCColor);
    p.ctx.polyLine(zig, 3);
    EXPECT_TRUE(near(p.at(5, 1), kWhiteCColor));
    EXPECT_TRUE(near(p.at(10, 5), kWhiteCColor));
    // A closing line from (10, 10) back to (1, 1) would pass through this pixel.
    EXPECT_TRUE(near(p.at(5, 5), kBlackCColor));
}

TEST(Drawing, TextIsCentredInItsRectAndClipped)
{
    // Finds the smallest box around the pixels brighter than 100 in red, which leaves out the
    // faint edges of the glyphs. Right and bottom are one past the last lit pixel, as in the other
    // rectangles: a single lit pixel at (50, 12) gives (50, 12, 51, 13).
    auto litBox = [](Canvas& c)
    {
        // Starts inside out, so the first lit pixel sets all four sides. With no lit pixel it
        // stays that way, and left < right is false.
        CRect box(1e9, 1e9, -1e9, -1e9);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 200; ++x)
                if (c.at(x, y).red > 100)
                {
                    box.left = std::min<CCoord>(box.left, x);
                    box.top = std::min<CCoord>(box.top, y);
                    box.right = std::max<CCoord>(box.right, x + 1);
                    box.bottom = std::max<CCoord>(box.bottom, y + 1);
                }
        return box;
    };
    CRect r(20, 5, 180, 35);

    Canvas centred(200, 40);
    centred.ctx.setFont(kNormalFont);
    centred.ctx.setFontColor(kWhiteCColor);
    centred.ctx.drawString("Morva Pad", r);
    CRect box = litBox(centred);
    ASSERT_LT(box.left, box.right) << "no text drawn";
    // The rectangle's centre is (100, 20). The tolerances are needed because the box follows the
    // lit pixels, and glyph shapes are seldom symmetric.
    EXPECT_NEAR(box.getCenter().x, r.getCenter().x, 3);
    EXPECT_NEAR(box.getCenter().y, r.getCenter().y, 4);
    EXPECT_GE(box.left, r.left);
    EXPECT_LE(box.right, r.right);

    Canvas left(200, 40);
    left.ctx.setFontColor(kWhiteCColor);
    left.ctx.drawString("Morva Pad", r, false, kLeftText);
    // Left-aligned text has to start within 4 pixels of the rectangle's left side, so before x =
    // 24.
    EXPECT_LT(litBox(left).left, r.left + 4);

    // A text wider than its rectangle stays inside it.
    Canvas tight(200, 40);
    tight.ctx.setFontColor(kWhiteCColor);
    // The rectangle is only 20 wide, so the lit pixels have to end at its sides.
    tight.ctx.drawString("a long text that does not fit", CRect(50, 10, 70, 30));
    CRect t = litBox(tight);
    EXPECT_GE(t.left, 50);
    EXPECT_LE(t.right, 70);

    EXPECT_GT(centred.ctx.getStringWidth("Morva Pad"), centred.ctx.getStringWidth("Morva"));
    EXPECT_EQ(centred.ctx.getStringWidth(""), 0);
}

TEST(Drawing, BadCoordinatesDrawNothing)
{
    Canvas c;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    c.ctx.setFillColor(kRed);
    c.ctx.setFrameColor(kRed);
    // The bad calls share one canvas and are checked together, so any of them that paints red
    // fails the test. NaN fails every ordered comparison, so a plain range check can let it
    // through.
    c.ctx.drawRect(CRect(nan, 0, 5, 5), kDrawFilled);
    c.ctx.drawEllipse(CRect(0, 0, 0, 10), kDrawFilled); // zero width
    // The line ends at a valid point but starts from a NaN position, which must be enough to drop
    // it.
    c.ctx.moveTo(CPoint(0, nan));
    c.ctx.lineTo(CPoint(5, 5));
    CPoint pts[] = {{0, 0}, {nan, 3}, {5, 5}};
    c.ctx.drawPolygon(pts, 3, kDrawFilled);
    c.ctx.drawString(nullptr, CRect(0, 0, 10, 10));
    EXPECT_TRUE(c.pixelsOf(kRed).empty());
    // The context still works afterwards.
    c.ctx.drawRect(CRect(0, 0, 1, 1), kDrawFilled);
    // A cairo context that has run into an error ignores further drawing, so this pixel shows that
    // the bad input did not get that far.
    EXPECT_TRUE(near(c.at(0, 0), kRed));
}
