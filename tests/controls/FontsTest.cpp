// The bitmap fonts draw the right glyph cells with the right rules, and the
// palette holds the colours the controls draw with.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/TextFormat.h"
#include "controls/BitmapFonts.h"
#include "controls/EditorPalette.h"
#include "resources/Resources.h"
#include "tests/platform/gui/TestSupport.h"

namespace
{

// Loads the fonts' glyph strips as bitmaps, draws text with them into offscreen canvases and
// compares the resulting pixels with the strips. The fixed and proportional fonts both find a cell
// through a table of x offsets indexed by character code minus 32, so the tests check the tables
// and index rules first and the drawing after. The palette test needs no bitmaps and compares
// colours and lane scale factors directly. The last test draws several name tables with both fonts
// and writes the canvas out as a PNG for viewing. The fixture sets the resource provider before
// each font test, because the strips are constructed from resource ids.
struct FontFixture : ::testing::Test
{
    void SetUp() override { CBitmap::setResourceProvider(&morvaPngResource); }
};

// True when the 6 x 8 area at (x, y) of the context equals the strip's glyph cell.
bool sameAsGlyph(CBitmap& ctx, CBitmap& strip, int x, int y, int glyphX, int width)
{
    for (int dy = 0; dy < 8; ++dy)
        for (int dx = 0; dx < width; ++dx)
        {
            const CColor want = strip.getPixel(glyphX + dx, dy);
            const CColor got = ctx.getPixel(x + dx, y + dy);
            // Strip pixels count as ink only if they are more than half opaque as well as bright,
            // since a transparent pixel may still carry colour. The canvas side is judged by
            // brightness alone. Comparing ink rather than exact colours tolerates small blending
            // differences.
            const bool wantInk = want.alpha > 128 && (want.red + want.green + want.blue) > 100;
            const bool gotInk = (got.red + got.green + got.blue) > 100;
            if (wantInk != gotInk) return false;
        }
    return true;
}

bool blank(CBitmap& ctx, int x, int y, int w, int h)
{
    for (int dy = 0; dy < h; ++dy)
        for (int dx = 0; dx < w; ++dx)
        {
            const CColor c = ctx.getPixel(x + dx, y + dy);
            // Stricter than the ink test above: a colour sum of 1 already fails here, while
            // sameAsGlyph ignores sums up to 100.
            if (c.red + c.green + c.blue > 0) return false;
        }
    return true;
}

} // namespace

TEST_F(FontFixture, FixedFontTablesAndRules)
{
    EXPECT_EQ(kFixedFontGlyphX[0], 0);
    // 94 steps of 6 pixels make 564. The highest glyph index is 93, so this entry is the right
    // edge of the last cell.
    EXPECT_EQ(kFixedFontGlyphX[94], 564);
    EXPECT_EQ(FixedBitmapFont::clampedIndex(10), 0);
    // 200 - 32 is 168, which is limited to 93, the cell of code 125. Code 10 lies below 32 and is
    // raised to 0, the space.
    EXPECT_EQ(FixedBitmapFont::clampedIndex(200), 93);
    EXPECT_EQ(FixedBitmapFont::clampedIndex('A'), 'A' - 32);

    CBitmap strip(kFixedFontBright);
    ASSERT_EQ(strip.getWidth(), 666);
    CBitmap canvas(100, 20);
    COffscreenContext ctx(nullptr, &canvas, true);

    // "AB" draws the two glyph cells side by side; the pen ends 12 pixels on.
    EXPECT_EQ(FixedBitmapFont::drawText(&ctx, &strip, 2, 3, "AB", FixedBitmapFont::kClamping), 14);
    // The returned 14 is a pen position, not a width: start 2 plus two cells of 6. The second
    // glyph therefore begins at x 8.
    EXPECT_TRUE(sameAsGlyph(canvas, strip, 2, 3, kFixedFontGlyphX['A' - 32], 6));
    EXPECT_TRUE(sameAsGlyph(canvas, strip, 8, 3, kFixedFontGlyphX['B' - 32], 6));

    // Clamping: a code above 125 draws '}'.
    CBitmap highCanvas(20, 10);
    COffscreenContext high(nullptr, &highCanvas, true);
    // Where char is signed this byte is -56. It has to be read as unsigned to clamp to 93; taken
    // as negative it would clamp to 0 and draw a space.
    const char text[2] = {(char)200, 0};
    FixedBitmapFont::drawText(&high, &strip, 0, 0, text, FixedBitmapFont::kClamping);
    EXPECT_TRUE(sameAsGlyph(highCanvas, strip, 0, 0, kFixedFontGlyphX[93], 6));

    // Nudging: code 2 moves the pen two pixels and draws nothing.
    CBitmap nudgedCanvas(40, 10);
    COffscreenContext nudged(nullptr, &nudgedCanvas, true);
    const char shifted[3] = {2, 'A', 0};
    // The nudge adds 2 and the glyph 6, so the pen ends at 8 and 'A' starts at x 2.
    EXPECT_EQ(FixedBitmapFont::drawText(&nudged, &strip, 0, 0, shifted, FixedBitmapFont::kNudging),
              8);
    EXPECT_TRUE(blank(nudgedCanvas, 0, 0, 2, 8));
    EXPECT_TRUE(sameAsGlyph(nudgedCanvas, strip, 2, 0, kFixedFontGlyphX['A' - 32], 6));
}

TEST_F(FontFixture, PropFontCells)
{
    EXPECT_EQ(kPropFontGlyphX[0], 0);
    EXPECT_EQ(kPropFontGlyphX[1], 4);
    EXPECT_EQ(kPropFontGlyphX[94], 699);
    const int a = 'A' - 32;
    // A cell's width is the distance to the next table entry, which is why the table needs one
    // entry more than there are glyphs. The inner cell is one pixel narrower.
    EXPECT_EQ(PropBitmapFont::advance(a, PropBitmapFont::kWholeCell),
              kPropFontGlyphX[a + 1] - kPropFontGlyphX[a]);
    EXPECT_EQ(PropBitmapFont::advance(a, PropBitmapFont::kInnerCell),
              kPropFontGlyphX[a + 1] - kPropFontGlyphX[a] - 1);
    // The two modes differ for codes above the range: 200 falls back to entry 0 in one and to the
    // last glyph, 93, in the other.
    EXPECT_EQ(PropBitmapFont::glyphIndex(200, PropBitmapFont::kFirstEntry), 0);
    EXPECT_EQ(PropBitmapFont::glyphIndex(200, PropBitmapFont::kClampEntry), 93);
    EXPECT_EQ(PropBitmapFont::glyphIndex(5, PropBitmapFont::kClampEntry), 0);
    EXPECT_EQ(
        PropBitmapFont::textWidth("Hi", PropBitmapFont::kWholeCell, PropBitmapFont::kClampEntry),
        PropBitmapFont::advance('H' - 32, PropBitmapFont::kWholeCell) +
            PropBitmapFont::advance('i' - 32, PropBitmapFont::kWholeCell));

    CBitmap strip(kPropFont);
    ASSERT_EQ(strip.getWidth(), 707);
    CBitmap canvas(200, 20);
    COffscreenContext ctx(nullptr, &canvas, true);
    // Drawing starts at x 0, so the end position can be compared directly with the text width.
    const CCoord end = PropBitmapFont::drawText(
        &ctx, &strip, 0, 0, "Morva", PropBitmapFont::kWholeCell, PropBitmapFont::kClampEntry);
    EXPECT_EQ(end, PropBitmapFont::textWidth("Morva", PropBitmapFont::kWholeCell,
                                             PropBitmapFont::kClampEntry));
    EXPECT_FALSE(blank(canvas, 0, 0, (int)end, 11));
}

TEST(EditorPalette, NamedEntries)
{
    // Colour bytes are in the order red, green, blue, alpha. Alpha matters here: the first two
    // entries differ only in it, FF against 80.
    struct Case
    {
        int entry;
        CColor colour;
    } cases[] = {
        {kColorAccent, MakeCColor(0x00, 0x98, 0xEF, 0xFF)},
        {kColorAccentHalf, MakeCColor(0x00, 0x98, 0xEF, 0x80)},
        {kColorLavenderGlass, MakeCColor(0x80, 0x80, 0xFE, 0x5A)},
        {kColorNavy, MakeCColor(0x00, 0x4B, 0x78, 0xFF)},
        {kColorMidBlue, MakeCColor(0x00, 0x72, 0xB3, 0xFF)},
        {kColorStripBlue, MakeCColor(0x04, 0x53, 0x77, 0xFF)},
        {kColorSlate, MakeCColor(0x37, 0x37, 0x41, 0xFF)},
        {kColorGreyFaint, MakeCColor(0x81, 0x81, 0x81, 0x19)},
        {kColorYellowGlass, MakeCColor(0xF0, 0xF0, 0x00, 0x64)},
        {kColorGreyGlass, MakeCColor(0x80, 0x80, 0x8A, 0x32)},
        {kColorCellBlue, MakeCColor(0x00, 0x77, 0xBB, 0xFF)},
        {kColorSoftRed, MakeCColor(0xDE, 0x64, 0x64, 0xFF)},
        {kColorDeepNavy, MakeCColor(0x00, 0x4C, 0x77, 0xFF)},
        {kColorNearWhite, MakeCColor(0xF4, 0xF4, 0xF4, 0xFF)},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(kEditorColors[c.entry] == c.colour) << c.entry;
    // Over the full lane height the factors must give 12 repeats and one whole lane unit. The last
    // value is the inverse scale: 17.33333 pixels times 12 repeats is 208.
    EXPECT_FLOAT_EQ(kRepeatsPerPixel * kLaneHeight, 12.f);
    EXPECT_FLOAT_EQ(kLaneUnitPerPixel * kLaneHeight, 1.f);
    EXPECT_NEAR(kPixelsPerRepeat, 17.33333f, 1e-5f);
}

TEST_F(FontFixture, SnapshotOfBothFontsWithTheNameTables)
{
    CBitmap bright(kFixedFontBright), dim(kFixedFontDim), prop(kPropFont);
    // Sets the height to 18 * 14 + 8 = 260 pixels. The canvas, its background fill and the frame
    // below all use this expression and must stay the same size.
    const int rows = 18;
    CBitmap canvas(600, rows * 14 + 8);
    COffscreenContext ctx(nullptr, &canvas, true);
    ctx.setFillColor(MakeCColor(0x1C, 0x1C, 0x20));
    ctx.drawRect(CRect(0, 0, 600, rows * 14 + 8), kDrawFilled);
    int y = 4;
    std::string notes;
    // Takes every eleventh note from 0 to 121, twelve names in all. The counter is an int because
    // the step after 121 gives 132, which an int8_t can't hold.
    for (int n = 0; n <= 127; n += 11)
    {
        char t[8];
        midiNoteName((int8_t)n, t);
        notes += t;
        notes += ' ';
    }
    FixedBitmapFont::drawText(&ctx, &bright, 4, y, notes.c_str(), FixedBitmapFont::kClamping);
    y += 12;
    std::string line;
    for (unsigned i = 0; i < 39; ++i)
    {
        line += syncDivisionName(i);
        line += ' ';
        // Draws a line once it passes 80 characters, about 480 pixels at 6 each, which leaves room
        // for the last name on the 600 pixel canvas. The test for 38 flushes the remainder and
        // leaves the string empty for the next loop.
        if (line.size() > 80 || i == 38)
        {
            FixedBitmapFont::drawText(&ctx, &dim, 4, y, line.c_str(), FixedBitmapFont::kClamping);
            y += 12;
            line.clear();
        }
    }
    for (unsigned i = 0; i < 15; ++i)
        line += std::string(lfoParamName(i)) + ' ';
    PropBitmapFont::drawText(&ctx, &prop, 4, y, line.c_str(), PropBitmapFont::kWholeCell,
                             PropBitmapFont::kClampEntry);
    y += 14;
    line.clear();
    for (unsigned i = 0; i < 21; ++i)
    {
        line += std::string(preCalcFieldName(i)) + ' ';
        // Splits the 21 names into rows of 11 and 10. These rows use the inner cell spacing, so
        // the sheet shows both spacings of the proportional font.
        if (i == 10 || i == 20)
        {
            PropBitmapFont::drawText(&ctx, &prop, 4, y, line.c_str(), PropBitmapFont::kInnerCell,
                                     PropBitmapFont::kClampEntry);
            y += 14;
            line.clear();
        }
    }
    FixedBitmapFont::drawText(
        &ctx, &bright, 4, y,
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789 !?%()[]{}<>",
        FixedBitmapFont::kClamping);
    const std::string path = guitest::testTmp() + "/fonts.png";
    // The frame's PNG writer works on frames; write the canvas through one.
    CFrame frame(CRect(0, 0, 600, rows * 14 + 8), nullptr, nullptr);
    // The canvas is declared before the frame and so outlives it, which matters while the frame
    // uses it as its background.
    frame.setBackground(&canvas);
    frame.redrawAll();
    // Only the writing of the file is asserted; the look of the text is left to whoever opens the
    // image.
    EXPECT_TRUE(frame.writePNG(path.c_str()));
}
