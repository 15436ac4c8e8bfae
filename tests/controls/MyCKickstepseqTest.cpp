// The step grid: scripted gestures to edit codes, stored heights and reports in
// the normal and all-pads views, the setters' limits, drops, and what it draws
// (bitmap frames recorded blit by blit, fills checked by pixel, tooltip texts
// read back from the font glyphs drawn).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "controls/BitmapFonts.h"
#include "controls/EditorPalette.h"
#include "controls/MyCKickstepseq.h"
#include "tests/controls/PadControlsTestKit.h"

using namespace padkit;

namespace
{

using Grid = MyCKickstepseq;

// A point on step column s at y' (y' = y - 89).
CPoint at(int step, int yPrime)
{
    return CPoint(10 + 36 * step + 18, 89 + yPrime);
}

// A point on step column s at lane height h.
CPoint atHeight(int step, int h)
{
    return at(step, 208 - h);
}

struct GridReport
{
    int code;
    int previous;
    int dragRow;
    int32_t word;
};

class GridListener : public guitest::RecordingListener
{
public:
    void valueChanged(CControl* control) override
    {
        RecordingListener::valueChanged(control);
        if (auto* g = dynamic_cast<Grid*>(control))
            reports.push_back(
                {g->getEditCode(), g->getPreviousEditCode(), g->dragRow, g->lastMouseButtons});
    }
    std::vector<int> codes() const
    {
        std::vector<int> c;
        for (const GridReport& r : reports)
            c.push_back(r.code);
        return c;
    }
    std::vector<GridReport> reports;
};

class GridTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        grid = add(new Grid(CRect(10, 89, 587, 317), &gl, 807));
    }

    // Press at the first point, move through the others, release at the last
    // (unless hold): the edit codes of the reports made on the way.
    std::vector<int> gesture(long word, const std::vector<CPoint>& points, bool hold = false)
    {
        gl.clear();
        gl.reports.clear();
        frame->mouseDown(points[0].x, points[0].y, word);
        for (size_t i = 1; i < points.size(); ++i)
            frame->mouseMoved(points[i].x, points[i].y, word);
        std::vector<int> codes = gl.codes();
        if (!hold) frame->mouseUp(points.back().x, points.back().y, 0);
        return codes;
    }

    void showLane(int lane)
    {
        grid->setModLaneShown(lane > 0);
        grid->setLane(lane);
    }

    RecordingBitmap* record(CBitmap*& slot, long id)
    {
        auto* rec = new RecordingBitmap(id);
        Grid::Bitmaps::replace(slot, rec);
        return rec;
    }

    GridListener gl;
    Grid* grid = nullptr;
};

// The text a recording font bitmap drew, read back from the glyph offsets.
std::string glyphText(const RecordingBitmap& font, char kind = 0)
{
    std::string s;
    for (const Blit& b : font.blits)
        if (!kind || b.kind == kind) s += (char)(32 + (int)b.offset.x / 6);
    return s;
}

// The first glyph drawn in the tooltip form (alpha blended).
const Blit* firstTooltipGlyph(const RecordingBitmap& font)
{
    for (const Blit& b : font.blits)
        if (b.kind == 'a') return &b;
    return nullptr;
}

CColor blend(const CColor& over, const CColor& under)
{
    auto mix = [&](int o, int u)
    { return (uint8_t)std::lround((o * over.alpha + u * (255 - over.alpha)) / 255.0); };
    return MakeCColor(mix(over.red, under.red), mix(over.green, under.green),
                      mix(over.blue, under.blue), 255);
}

} // namespace

// ------------------------------------------------------------------ presses on the lanes

TEST_F(GridTest, PressesWithNeitherButtonAreNotHandled)
{
    CPoint p = at(3, 100);
    EXPECT_EQ(grid->onMouseDown(p, kMButton), kMouseEventNotHandled);
    EXPECT_EQ(grid->onMouseDown(p, kShift), kMouseEventNotHandled);
    EXPECT_TRUE(gl.reports.empty());
}

TEST_F(GridTest, VelocityLanePressesByWord)
{
    struct Case
    {
        long word;
        int yPrime;
        int velocity, repeat; // step 3 afterwards (velocity 50 and repeat 100 before)
        int32_t recorded;
    };
    const Case cases[] = {
        {kWLeft, 206, 0, 100, 2},            // h 2: cleared
        {kWLeft, 205, 13, 100, 2},           // h 3: the first level
        {kWLeft, 2, 208, 100, 2},            // the top
        {kWLeft, 100, 117, 100, 2},          // h 108 snaps to 117
        {kWDoubleLeft, 100, 117, 100, 2},    // the double-click bit is dropped
        {kWAllLeft, 100, 108, 100, 114},     // unsnapped
        {kWRight, 100, 0, 0, 8},             // lane default: velocity and repeat 0
        {kWControlLeft, 100, 0, 0, 34},      // the same
        {kWAltLeft, 156, 50, 40, 66},        // 3 repeats snap to 2 (40)
        {kWAltLeft, 182, 50, 0, 66},         // 1 repeat snaps to none
        {kWAltLeft, 130, 50, 78, 66},        // 4 repeats stay
        {kWShiftRight, 100, 50, 100, 24},    // reports the step only
        {kWControlRight, 100, 117, 100, 40}, // any other word sets the bar
        {kLButton | kApple, 100, 117, 100, 130},
    };
    for (const Case& c : cases)
    {
        grid->setVelocityValue(3, 50);
        grid->setRepeatValue(3, 100);
        const std::vector<int> codes = gesture(c.word, {at(3, c.yPrime)});
        EXPECT_EQ(codes, std::vector<int>{4}) << c.word << " " << c.yPrime;
        EXPECT_EQ(grid->getVelocityValue(3), c.velocity) << c.word << " " << c.yPrime;
        EXPECT_EQ(grid->getRepeatValue(3), c.repeat) << c.word << " " << c.yPrime;
        EXPECT_EQ(gl.reports[0].word, c.recorded);
        // The release reports nothing and resets the gesture.
        EXPECT_EQ(gl.reports.size(), 1u);
        EXPECT_EQ(grid->getEditCode(), 0);
        EXPECT_EQ(grid->getPreviousEditCode(), 0);
        EXPECT_EQ(grid->dragRow, 0);
        EXPECT_FLOAT_EQ(grid->getValue(), 0.f);
    }
}

TEST_F(GridTest, ModulationLanePressesByWord)
{
    struct Case
    {
        int lane;
        long word;
        int yPrime;
        int expected; // modulation height of step 7 (77 before)
    };
    const Case cases[] = {
        {1, kWRight, 50, 104},       // cutoff default 0.5
        {5, kWControlLeft, 50, 208}, // gate default 1
        {3, kWRight, 50, 0},         // pitch default 0
        {1, kWLeft, 100, 117},       // 16 levels
        {3, kWLeft, 108, 104},       // pitch: the next level of 8 above h 100
        {3, kWLeft, 207, 0},         // pitch h 1
        {3, kWLeft, 206, 8},         // pitch h 2
        {3, kWAllLeft, 108, 104},    // the pitch lane snaps even unsnapped
        {6, kWAllLeft, 108, 100},
        {1, kWAltLeft, 100, 77}, // repeats only on the velocity lane: step reported
    };
    for (const Case& c : cases)
    {
        showLane(c.lane);
        grid->setModValue(7, 77);
        grid->setVelocityValue(7, 50);
        EXPECT_EQ(gesture(c.word, {at(7, c.yPrime)}), std::vector<int>{8})
            << c.lane << " " << c.word;
        EXPECT_EQ(grid->getModValue(7), c.expected) << c.lane << " " << c.word;
        EXPECT_EQ(grid->getVelocityValue(7), 50);
    }
}

TEST_F(GridTest, LoopPadVelocityLaneSnapsUnsnappedBars)
{
    grid->setView(2);
    gesture(kWAllLeft, {at(2, 100)});
    EXPECT_EQ(grid->getVelocityValue(2), 117);
}

TEST_F(GridTest, DragsAcrossStepsSetEachBar)
{
    EXPECT_EQ(gesture(kWLeft, {atHeight(1, 52), atHeight(2, 52), atHeight(4, 104), at(4, 300)}),
              (std::vector<int>{2, 3, 5, 5}));
    EXPECT_EQ(grid->getVelocityValue(1), 52);
    EXPECT_EQ(grid->getVelocityValue(2), 52);
    EXPECT_EQ(grid->getVelocityValue(3), 15); // untouched
    EXPECT_EQ(grid->getVelocityValue(4), 0);  // a lane gesture stays one below the lane
    // Above the lane counts as y' 2: the top level.
    gesture(kWLeft, {atHeight(6, 52), at(6, -30)});
    EXPECT_EQ(grid->getVelocityValue(6), 208);
}

TEST_F(GridTest, LineGesturesDrawFromTheFirstStep)
{
    for (long word : {kWControlAltLeft, kWShiftLeft})
    {
        for (int s = 0; s < 16; ++s)
            grid->setVelocityValue(s, 1);
        // Pressed on step 2 at 104 and dragged to step 10 at the top.
        const std::vector<int> codes =
            gesture(word, {atHeight(2, 104), atHeight(5, 0), atHeight(10, 206)});
        EXPECT_EQ(codes, (std::vector<int>{3, 3, 3})) << word;
        const int expected[16] = {1, 1, 104, 117, 130, 143, 156, 169, 182, 195, 208, 1, 1, 1, 1, 1};
        for (int s = 0; s < 16; ++s)
            EXPECT_EQ(grid->getVelocityValue(s), expected[s]) << word << " step " << s;
    }
    // Right to left, and back onto the first column (which draws nothing).
    for (int s = 0; s < 16; ++s)
        grid->setVelocityValue(s, 1);
    gesture(kWControlAltLeft, {atHeight(8, 0), atHeight(4, 104), atHeight(8, 208)});
    EXPECT_EQ(grid->getVelocityValue(8), 0);
    EXPECT_EQ(grid->getVelocityValue(4), 104);
    EXPECT_EQ(grid->getVelocityValue(6), 52);
    EXPECT_EQ(grid->getVelocityValue(9), 1);
}

TEST_F(GridTest, RotateWordsReportOncePerGesture)
{
    EXPECT_EQ(gesture(kWShiftControlLeft, {at(2, 50), at(6, 50), at(12, 150)}),
              std::vector<int>{266});
    EXPECT_EQ(gesture(kWShiftAltLeft, {at(2, 50), at(6, 50)}), std::vector<int>{267});
    EXPECT_EQ(gl.reports[0].dragRow, 0); // reported before the drag row is set

    // In the all-pads view the drag row holds the pad row under the mouse + 1.
    grid->setView(3);
    gesture(kWShiftControlLeft, {at(2, 13 * 4 + 5), at(3, 13 * 9)}, true);
    EXPECT_EQ(gl.codes(), std::vector<int>{266});
    EXPECT_EQ(grid->dragRow, 5);
    frame->mouseUp(100, 100, 0);
    gesture(kWShiftAltLeft, {at(2, 226)}, true);
    EXPECT_EQ(grid->dragRow, 16);
    frame->mouseUp(100, 100, 0);
}

// ------------------------------------------------------------------ strip and markers

TEST_F(GridTest, StripGestures)
{
    EXPECT_EQ(gesture(kWLeft, {at(5, 213), at(6, 210), at(8, 218)}),
              (std::vector<int>{1005, 1006, 1008}));
    // Into the lanes nothing more is pushed; down into the bracket it becomes a
    // marker gesture.
    EXPECT_EQ(gesture(kWLeft, {at(5, 213), at(6, 100), at(2, 230)}),
              (std::vector<int>{1005, 1005, 200}));
    // y' 208 and 219 are not the strip.
    EXPECT_EQ(gesture(kWLeft, {at(3, 208)}), std::vector<int>{4});
    EXPECT_EQ(gesture(kWLeft, {at(3, 219)}), std::vector<int>{200});
}

TEST_F(GridTest, MarkerGestures)
{
    struct Case
    {
        int start, length;
        std::vector<int> xPrimes; // press and moves at y' 222
        std::vector<int> codes;
    };
    const Case cases[] = {
        {0, 16, {5}, {18}},                       // near the start
        {0, 16, {300}, {200}},                    // between: region 200 + 8 - 8
        {0, 16, {570}, {115}},                    // near the end
        {0, 16, {300, 10, 575}, {200, 200, 207}}, // region limited to 0..15
        {4, 8, {150}, {22}},
        {4, 8, {288, 440, 575}, {204, 208, 211}},
        {4, 8, {430}, {107}},
        {4, 8, {430, 110, 80, 80}, {107, 99, 98, 20}}, // end left of the start: start marker
        {4, 8, {160, 500}, {22, 31}},                  // a start gesture keeps the start marker
        {0, 2, {20}, {200}},                           // a short pattern: between, 18 from both
        {0, 2, {15}, {18}},                            // nearer the start
        {14, 2, {560}, {101}},                         // near the end, beyond x' 540: the end
    };
    for (const Case& c : cases)
    {
        grid->setStart(c.start);
        grid->setLength(c.length);
        std::vector<CPoint> points;
        for (int x : c.xPrimes)
            points.push_back(CPoint(10 + x, 89 + 222));
        EXPECT_EQ(gesture(kWLeft, points), c.codes)
            << c.start << " " << c.length << " " << c.xPrimes[0];
    }
    // A marker gesture stays one over the lanes.
    grid->setStart(4);
    grid->setLength(8);
    EXPECT_EQ(gesture(kWLeft, {CPoint(10 + 288, 311), at(12, 20)}), (std::vector<int>{204, 208}));
}

// ------------------------------------------------------------------ all-pads view

TEST_F(GridTest, AllPadsCellsAreReportedTwicePerCell)
{
    grid->setView(3);
    const CPoint c25 = at(5, 13 * 2 + 6), c26 = at(6, 13 * 2 + 6);
    gesture(kWLeft, {c25, c25, c25, c26, c26, c26}, true);
    std::vector<std::pair<int, int>> seen;
    for (const GridReport& r : gl.reports)
        seen.push_back({r.code, r.dragRow});
    EXPECT_EQ(seen,
              (std::vector<std::pair<int, int>>{
                  {4005, 102}, {4005, 102}, {4005, 1102}, {4006, 102}, {4006, 102}, {4006, 1102}}));
    // A drag onto another row keeps the row where it began.
    frame->mouseMoved(at(6, 13 * 7).x, at(6, 13 * 7).y, kWLeft);
    EXPECT_EQ(grid->getEditCode(), 9006);
    EXPECT_EQ(grid->dragRow, 102);
    frame->mouseUp(0, 0, 0);
    EXPECT_EQ(grid->dragRow, 0);
    EXPECT_EQ(grid->getEditCode(), 0);
    EXPECT_EQ(grid->dragAnchorY, -1);
}

TEST_F(GridTest, AllPadsPaintStrokeKeepsItsSecondCode)
{
    grid->setView(3);
    grid->allPadsCellValues[3][4] = 64;
    const int y0 = 13 * 3 + 4;
    gesture(kWShiftLeft, {at(4, y0), at(4, y0 - 2), at(9, y0 - 30), at(11, 150)}, true);
    EXPECT_EQ(gl.codes(), (std::vector<int>{5004, 5004, 5004, 5004}));
    EXPECT_EQ(grid->dragAnchorY, y0);
    EXPECT_EQ(grid->dragCurrentY, 150);
    EXPECT_FLOAT_EQ(grid->strokeStartValue, 0.5f);
    EXPECT_FLOAT_EQ(grid->paintLevel, 1.f);
    EXPECT_EQ(grid->dragRow, 103);
    // Below the grid the stroke goes on while the anchor is held.
    frame->mouseMoved(at(11, 230).x, at(11, 230).y, kWShiftLeft);
    EXPECT_EQ(grid->dragCurrentY, 230);
    frame->mouseUp(0, 0, 0);
    EXPECT_FLOAT_EQ(grid->paintLevel, -1.f);
    EXPECT_EQ(grid->dragAnchorY, -1);

    // A stroke that starts on another cell pushes that cell twice, then keeps it.
    gesture(kWShiftLeft, {at(0, 1), at(1, 1), at(2, 1)});
    EXPECT_EQ(gl.codes(), (std::vector<int>{2000, 2001, 2001}));
}

TEST_F(GridTest, AllPadsRightClickAnchorsAtTheLaneDefault)
{
    grid->setView(3);
    showLane(5);
    gesture(kWRight, {at(1, 20)}, true);
    EXPECT_FLOAT_EQ(grid->strokeStartValue, 1.f);
    EXPECT_EQ(grid->dragAnchorY, 1);
    EXPECT_EQ(grid->dragCurrentY, 1);
    EXPECT_EQ(gl.codes(), std::vector<int>{3001});
    frame->mouseUp(0, 0, 0);
    // The strip works in the all-pads view too.
    EXPECT_EQ(gesture(kWLeft, {at(9, 214)}), std::vector<int>{1009});
}

// ------------------------------------------------------------------ setters and getters

TEST_F(GridTest, SettersLimitTheirArguments)
{
    EXPECT_EQ(grid->getVelocityValue(0), 12);
    EXPECT_EQ(grid->getVelocityValue(15), 27);
    for (int bad : {16, -1, 1000})
    {
        EXPECT_EQ(grid->getVelocityValue(bad), 22);
        EXPECT_EQ(grid->getModValue(bad), 22);
        EXPECT_EQ(grid->getRepeatValue(bad), 22);
        EXPECT_EQ(grid->isStepOn(0, bad), 0);
        EXPECT_EQ(grid->isStepOn(bad, 0), 0);
        grid->setVelocityValue(bad, 5);
        grid->setStepOn(bad, bad, false);
        grid->setPadPlayStep(bad, 3);
    }
    grid->setVelocityValue(3, -5);
    EXPECT_EQ(grid->getVelocityValue(3), 15);
    EXPECT_EQ(grid->isStepOn(15, 15), 1);
    grid->setStepOn(15, 15, false);
    EXPECT_EQ(grid->isStepOn(15, 15), 0);

    const struct
    {
        int in, out;
    } plays[] = {{17, 1}, {-1, -1}, {-17, -1}, {15, 15}};
    for (const auto& p : plays)
    {
        grid->setPlayStep(p.in);
        EXPECT_EQ(grid->playStep, p.out) << p.in;
    }

    const struct
    {
        int page, length, pageLength;
    } lengths[] = {{1, 20, 4}, {1, 10, 0}, {0, 0, 1}, {0, 40, 16}, {2, 40, 8}, {0, -5, 1}};
    grid->selectedPad = 6;
    for (const auto& l : lengths)
    {
        grid->setPage(l.page);
        grid->setLength(l.length);
        EXPECT_EQ(grid->pageLength, l.pageLength) << l.page << " " << l.length;
        EXPECT_EQ(grid->totalLength, l.length);
        EXPECT_EQ(grid->padLengths[6], l.pageLength);
    }
    grid->setStart(-3);
    EXPECT_EQ(grid->start, 0);
    grid->setStart(20);
    EXPECT_EQ(grid->start, 16);
    EXPECT_EQ(grid->padStarts[6], 16);
    grid->setLane(9);
    EXPECT_EQ(grid->lane, 7);
    grid->setLane(-2);
    EXPECT_EQ(grid->lane, 0);
}

TEST_F(GridTest, PadPlayStepsWrapAtThePadLength)
{
    grid->padLengths[2] = 4;
    grid->setDirty(false);
    grid->setPadPlayStep(2, 6);
    EXPECT_EQ(grid->padPlaySteps[2], 2);
    EXPECT_TRUE(grid->isDirty());
    grid->setDirty(false);
    grid->setPadPlayStep(2, 10); // the same step
    EXPECT_FALSE(grid->isDirty());
    // A pad with nothing on this page shows no play cell (and nothing divides by 0).
    grid->padLengths[2] = 0;
    grid->setPadPlayStep(2, 5);
    EXPECT_EQ(grid->padPlaySteps[2], -1);
}

TEST_F(GridTest, QuantizeHeight)
{
    const struct
    {
        int h, lane, expected;
    } cases[] = {
        {2, 0, 0},     {3, 0, 13},    {13, 0, 13},   {14, 0, 26},   {26, 0, 26},   {196, 0, 195},
        {197, 0, 208}, {207, 0, 208}, {300, 0, 208}, {-4, 0, 0},    {1, 3, 0},     {2, 3, 8},
        {8, 3, 16},    {100, 3, 104}, {207, 3, 208}, {208, 3, 208}, {666, 3, 208},
    };
    for (const auto& c : cases)
    {
        showLane(c.lane);
        EXPECT_EQ(grid->quantizeHeight(c.h), c.expected) << c.h << " lane " << c.lane;
    }
}

// ------------------------------------------------------------------ hover and drops

TEST_F(GridTest, TooltipsFollowTheMouse)
{
    grid->tooltipsEnabled = true;
    frame->mouseMoved(200, 150, 0);
    EXPECT_TRUE(grid->tooltipShown);
    EXPECT_EQ(grid->hoverPoint, CPoint(200, 150));
    frame->mouseMoved(200, 20, 0); // out of the grid
    EXPECT_FALSE(grid->tooltipShown);
    frame->mouseMoved(200, 150, 0);
    frame->mouseDown(200, 150, kWLeft);
    frame->mouseMoved(200, 400, kWLeft); // dragged out with the left button held
    EXPECT_TRUE(grid->tooltipShown);
    frame->mouseUp(200, 400, 0); // released outside
    EXPECT_FALSE(grid->tooltipShown);
}

TEST_F(GridTest, DropsKeepTheFirstPathUntilTheEditorTakesIt)
{
    CDragContainer first;
    first.addFile("/kits/first.wav");
    CDragContainer second;
    second.addFile("/kits/second.wav");
    CDragContainer text;
    text.addText("words");
    CDragContainer longPath;
    const std::string path(300, 'p');
    longPath.addFile(path.c_str());

    frame->onDragEnter(&first, CPoint(100, 100));
    EXPECT_EQ(frame->getCursor(), kCursorCopy);
    frame->onDragLeave(&first, CPoint(100, 100));
    EXPECT_EQ(frame->getCursor(), kCursorNotAllowed);

    EXPECT_TRUE(frame->onDrop(&text, CPoint(100, 100)));
    EXPECT_EQ(grid->pendingDropCount, 0);
    EXPECT_TRUE(frame->onDrop(&first, CPoint(100, 100)));
    EXPECT_STREQ(grid->droppedPath, "/kits/first.wav");
    EXPECT_EQ(grid->pendingDropCount, 11);
    EXPECT_TRUE(frame->onDrop(&second, CPoint(100, 100)));
    EXPECT_STREQ(grid->droppedPath, "/kits/first.wav");
    grid->pendingDropCount = 0;
    EXPECT_TRUE(frame->onDrop(&longPath, CPoint(100, 100)));
    EXPECT_EQ(std::strlen(grid->droppedPath), 255u);
}

// ------------------------------------------------------------------ drawing

TEST_F(GridTest, VelocityBarsAndStripCellsComeFromTheirFrames)
{
    RecordingBitmap* bars = record(grid->bitmaps.bars, 132);
    RecordingBitmap* strip = record(grid->bitmaps.strip, 162);
    const int heights[16] = {0, 3, 13, 26, 104, 208, 150, 60, 1, 90, 90, 90, 90, 90, 90, 90};
    for (int s = 0; s < 16; ++s)
        grid->setVelocityValue(s, heights[s]);
    grid->setStepOn(0, 2, false);
    grid->setStepOn(0, 9, false);
    grid->setStart(1);
    grid->setLength(12); // steps 1..12 in the range
    redraw();

    std::vector<std::string> got, want;
    for (const Blit& b : bars->blits)
        got.push_back(str(b.rect) + str(b.offset));
    for (int s = 0; s < 16; ++s)
    {
        const int h = heights[s];
        if (299 - h >= 296) continue; // no bar of 3 pixels or less
        const bool groupB = (s / 4) % 2 == 1;
        const bool dim = s == 2 || s == 9 || s < 1 || s >= 13;
        want.push_back(str(CRect(36 * s + 12, 299 - h, 36 * s + 45, 296)) +
                       str(CPoint((groupB ? 66 : 0) + (dim ? 33 : 0), 299 - h - 91)));
    }
    EXPECT_EQ(got, want);

    ASSERT_EQ(strip->blits.size(), 16u);
    for (int s = 0; s < 16; ++s)
    {
        const bool on = s != 2 && s != 9;
        const bool inRange = s >= 1 && s < 13;
        const int row = (on && inRange ? 0 : 1) + (on && heights[s] > 1 ? 2 : 0);
        EXPECT_EQ(strip->blits[s].rect, CRect(36 * s + 11, 298, 36 * s + 46, 309)) << s;
        EXPECT_EQ(strip->blits[s].offset, CPoint(0, 11 * row)) << s;
    }

    // The bracket from the start over the length: bar and two legs.
    const CColor blue = kEditorColors[kColorStripBlue];
    EXPECT_EQ(frame->getPixel(100, 314), blue);
    EXPECT_EQ(frame->getPixel(476, 315), blue);
    EXPECT_NE(frame->getPixel(100, 316), blue);
    EXPECT_NE(frame->getPixel(477, 315), blue);
    EXPECT_EQ(frame->getPixel(48, 311), blue);
    EXPECT_EQ(frame->getPixel(49, 313), blue);
    EXPECT_NE(frame->getPixel(50, 312), blue);
    EXPECT_EQ(frame->getPixel(476, 311), blue);
    EXPECT_NE(frame->getPixel(474, 312), blue);
}

TEST_F(GridTest, PlayStepIsAGlassOverTheColumn)
{
    for (int s = 0; s < 16; ++s)
        grid->setVelocityValue(s, 150);
    redraw();
    const CColor under = frame->getPixel(36 * 5 + 20, 200);
    const CColor below = frame->getPixel(36 * 5 + 20, 296);
    grid->setPlayStep(5);
    redraw();
    EXPECT_TRUE(guitest::near(frame->getPixel(36 * 5 + 20, 200),
                              blend(kEditorColors[kColorGreyGlass], under), 2));
    EXPECT_EQ(frame->getPixel(36 * 5 + 20, 296), below);
}

TEST_F(GridTest, ModulationLaneBars)
{
    RecordingBitmap* bars = record(grid->bitmaps.bars, 132);
    RecordingBitmap* pitchGrid = record(grid->bitmaps.pitchGrid, 145);
    RecordingBitmap* markers = record(grid->bitmaps.pitchMarker, 146);
    struct Case
    {
        int lane, view, h;
        bool bar;
        CRect rect;
        CCoord texX, texY;
    };
    // Step 4 (group B, in range, on).
    const Case cases[] = {
        {1, 1, 208, true, CRect(156, 91, 189, 193), 66 + 132, 0},  // up from the centre
        {1, 1, 0, true, CRect(156, 194, 189, 297), 66 + 132, 103}, // down from the centre
        {1, 1, 104, false, {}, 0, 0},                              // the centre: nothing
        {2, 1, 101, true, CRect(156, 194, 189, 195), 66 + 132, 103},
        {2, 1, 107, true, CRect(156, 192, 189, 193), 66 + 132, 101},
        {5, 1, 104, true, CRect(156, 195, 189, 296), 66, 104},
        {7, 1, 104, true, CRect(156, 195, 189, 296), 66 + 264, 104}, // send textures
        {0, 2, 104, true, CRect(156, 195, 189, 205), 462, 104},      // slice marker
        {0, 2, 10, true, CRect(156, 289, 189, 296), 462, 198},
        {0, 2, 1, false, {}, 0, 0},
    };
    for (const Case& c : cases)
    {
        showLane(c.lane);
        grid->setView(c.view);
        grid->setModValue(4, c.h);
        grid->setVelocityValue(4, c.h);
        bars->blits.clear();
        redraw();
        bool found = false;
        for (const Blit& b : bars->blits)
            if (b.rect.left == 156)
            {
                found = true;
                EXPECT_EQ(b.rect, c.rect) << c.lane << " " << c.view << " " << c.h;
                EXPECT_EQ(b.offset, CPoint(c.texX, c.texY))
                    << c.lane << " " << c.view << " " << c.h;
            }
        EXPECT_EQ(found, c.bar) << c.lane << " " << c.view << " " << c.h;
    }
    EXPECT_TRUE(pitchGrid->blits.empty());
    EXPECT_TRUE(markers->blits.empty());

    // The pitch lane: its background and a marker of 7 pixels; none below 16.
    showLane(3);
    grid->setView(1);
    grid->setModValue(4, 104);
    grid->setModValue(5, 15);
    bars->blits.clear();
    redraw();
    EXPECT_TRUE(bars->blits.empty());
    ASSERT_EQ(pitchGrid->blits.size(), 1u);
    EXPECT_EQ(pitchGrid->blits[0].rect, CRect(10, 89, 587, 317));
    bool step4 = false, step5 = false;
    for (const Blit& b : markers->blits)
    {
        if (b.rect.left == 156)
        {
            step4 = true;
            EXPECT_EQ(b.rect, CRect(156, 193, 189, 200));
            EXPECT_EQ(b.offset, CPoint(66, 0));
        }
        if (b.rect.left == 192) step5 = true;
    }
    EXPECT_TRUE(step4);
    EXPECT_FALSE(step5);

    // The bipolar lanes draw the faint centre line.
    showLane(4);
    for (int s = 0; s < 16; ++s)
        grid->setModValue(s, 104);
    redraw();
    const CColor with = frame->getPixel(40, 194);
    showLane(5);
    for (int s = 0; s < 16; ++s)
        grid->setModValue(s, 0);
    redraw();
    EXPECT_TRUE(
        guitest::near(with, blend(kEditorColors[kColorGreyFaint], frame->getPixel(40, 194)), 2));
}

TEST_F(GridTest, RepeatMarks)
{
    for (int s = 0; s < 16; ++s)
        grid->setVelocityValue(s, 156);
    redraw();
    auto pixel = [&](int x, int y) { return frame->getPixel(x, y); };
    const CColor plainArrowRight = pixel(36 * 1 + 11 + 8, 97);
    const CColor plainArrowLeft = pixel(36 * 2 + 23, 252);
    const CColor plainLine = pixel(36 * 3 + 28, 211);

    grid->setRepeatValue(1, 208); // 12 repeats: the green arrow
    grid->setRepeatValue(2, 40);  // 2 repeats: the blue arrow at y 242
    grid->setRepeatValue(3, 90);  // 5 repeats: two ratchet lines, a blue bar at 211.3
    grid->setRepeatValue(4, 78);  // 4 repeats: one ratchet line, the bar in the accent colour
    grid->setRepeatValue(14, 90); // outside the range: no marks
    grid->setStart(0);
    grid->setLength(14);
    redraw();
    EXPECT_TRUE(guitest::near(pixel(36 * 1 + 11 + 8, 97),
                              blend(MakeCColor(0x45, 0xF9, 0x45, 0xB4), plainArrowRight), 2));
    EXPECT_EQ(pixel(36 * 2 + 23, 252), kEditorColors[kColorAccent]);
    EXPECT_NE(plainArrowLeft, kEditorColors[kColorAccent]);
    // The ratchet lines at x 36 i + 10 + 12 and + 24, from 297 up to 296 - h.
    EXPECT_EQ(pixel(36 * 3 + 22, 250), kBlackCColor);
    EXPECT_EQ(pixel(36 * 3 + 34, 150), kBlackCColor);
    EXPECT_NE(pixel(36 * 3 + 28, 250), kBlackCColor);
    EXPECT_NE(pixel(36 * 14 + 22, 250), kBlackCColor);
    // The 2-pixel bar in the accent colour.
    bool accent = false;
    for (int y = 209; y <= 213; ++y)
        accent = accent || pixel(36 * 3 + 28, y) == kEditorColors[kColorAccent];
    EXPECT_TRUE(accent);
    EXPECT_NE(plainLine, kEditorColors[kColorAccent]);
    EXPECT_EQ(pixel(36 * 4 + 28, 250), kBlackCColor);
    accent = false;
    for (int y = 226; y <= 231; ++y)
        accent = accent || pixel(36 * 4 + 20, y) == kEditorColors[kColorAccent];
    EXPECT_TRUE(accent);
}

TEST_F(GridTest, AllPadsCellsAndTheirTexts)
{
    RecordingBitmap* font = record(grid->bitmaps.font, kFixedFontBright);
    grid->setView(3);
    grid->selectedPad = 2;
    redraw();
    const CColor under = frame->getPixel(36 * 3 + 20, 91 + 13 * 2 + 5);
    const CColor underOther = frame->getPixel(36 * 3 + 20, 91 + 13 * 5 + 5);

    // Velocity: filled cells, brighter for the selected pad.
    grid->allPadsCellValues[2][3] = 100;
    grid->allPadsCellValues[5][3] = 100;
    redraw();
    EXPECT_TRUE(guitest::near(frame->getPixel(36 * 3 + 20, 91 + 13 * 2 + 5),
                              blend(MakeCColor(0x00, 0x98, 0xEF, 164), under), 2));
    EXPECT_TRUE(guitest::near(frame->getPixel(36 * 3 + 20, 91 + 13 * 5 + 5),
                              blend(MakeCColor(0xFA, 0xFA, 0xFA, 132), underOther), 2));
    EXPECT_EQ(glyphText(*font), "");

    // Send: strong values are red and never more than opaque.
    showLane(7);
    grid->allPadsCellValues[5][3] = 250;
    redraw();
    EXPECT_EQ(frame->getPixel(36 * 3 + 20, 91 + 13 * 5 + 5), MakeCColor(0xFA, 0x40, 0x40, 0xFF));

    // Text lanes: the value in the cell, outlined.
    struct Case
    {
        int lane;
        bool loop;
        int v;
        const char* text;
    };
    const Case cases[] = {
        {1, false, 128, " 50"}, {1, false, 64, ""},     {4, false, 0, "-50"},
        {3, false, 64, " -1"},  {3, false, 128, " 11"}, {3, false, 0, ""},
        {0, true, 64, " 8"},    {0, true, 0, ""},       {5, true, 64, ""},
    };
    for (const Case& c : cases)
    {
        // Only cell (5, 3) is on.
        std::memset(grid->stepOn, 0, sizeof(grid->stepOn));
        grid->setStepOn(5, 3, true);
        showLane(c.lane);
        grid->loopPadFlags[5] = c.loop;
        grid->allPadsCellValues[5][3] = c.v;
        font->blits.clear();
        redraw();
        EXPECT_EQ(glyphText(*font), c.text) << c.lane << " " << c.v;
        for (size_t k = 0; k < font->blits.size(); ++k)
        {
            EXPECT_EQ(font->blits[k].rect.left, 36 * 3 + 12 + 5 + 6 * (CCoord)k);
            EXPECT_EQ(font->blits[k].rect.top, 91 + 13 * 5 + 2);
            EXPECT_EQ(font->blits[k].kind, 'd');
        }
        if (*c.text)
        {
            EXPECT_EQ(frame->getPixel(36 * 3 + 12, 91 + 13 * 5 + 5), kGreyCColor);
        }
    }
    // Steps that are off show nothing.
    grid->allPadsCellValues[5][3] = 128;
    showLane(1);
    grid->setStepOn(5, 3, false);
    font->blits.clear();
    redraw();
    EXPECT_EQ(glyphText(*font), "");
}

TEST_F(GridTest, AllPadsRangesAndPlayCells)
{
    grid->setView(3);
    grid->padLengths[4] = 8;
    grid->padStarts[4] = 4;
    redraw();
    const CColor underPlay = frame->getPixel(10 + 36 * 6 + 10, 102 + 13 * 4 - 6);
    grid->padPlaySteps[4] = 2; // shown at step 6
    grid->padPlaySteps[6] = -1;
    redraw();
    const CColor navy = kEditorColors[kColorNavy];
    const int bottom = 102 + 13 * 4;
    EXPECT_EQ(frame->getPixel(11 + 36 * 4, bottom - 6), navy); // left edge of the range
    EXPECT_EQ(frame->getPixel(36 * 12 + 9, bottom - 6), navy); // right edge
    EXPECT_EQ(frame->getPixel(200, bottom - 12), navy);        // top edge
    EXPECT_NE(frame->getPixel(11 + 36 * 4, bottom - 30), navy);
    EXPECT_TRUE(guitest::near(frame->getPixel(10 + 36 * 6 + 10, bottom - 6),
                              blend(kEditorColors[kColorLavenderGlass], underPlay), 2));
    // The selected pad's row is marked with 17 short lines.
    grid->selectedPad = 1;
    redraw();
    EXPECT_EQ(frame->getPixel(10 + 36 * 7, 91 + 13 + 4), kEditorColors[kColorCellBlue]);
    EXPECT_NE(frame->getPixel(10 + 36 * 7, 91 + 26 + 4), kEditorColors[kColorCellBlue]);
}

TEST_F(GridTest, AllPadsTooltips)
{
    RecordingBitmap* font = record(grid->bitmaps.font, kFixedFontBright);
    grid->setView(3);
    grid->tooltipShown = true;
    std::strcpy(grid->padNames[3], "Snare");
    grid->hoverPoint = CPoint(100.4, 89 + 13 * 3 + 5);
    redraw();
    EXPECT_EQ(glyphText(*font, 'a'), "Snare");
    ASSERT_FALSE(font->blits.empty());
    EXPECT_EQ(font->blits[0].rect.left, 118);
    EXPECT_EQ(font->blits[0].rect.top, 93 + 13 * 3);
    EXPECT_EQ(font->blits[0].alpha, 110);
    // Its box: black, framed in 33 95 DC, two pixels around the text.
    EXPECT_EQ(frame->getPixel(116, 91 + 39), MakeCColor(0x33, 0x95, 0xDC));
    EXPECT_EQ(frame->getPixel(117, 92 + 39), kBlackCColor);

    struct Case
    {
        int lane;
        bool loop;
        int v;
        const char* text;
    };
    const Case cases[] = {
        {0, false, 100, "step 6 v: 100"},   {0, false, 140, "step 6 v: 127"},
        {0, false, 0, "step 6 v: Off"},     {3, false, 0, "step 6 pit: Off"},
        {3, false, 64, "step 6 pit: -1"},   {3, false, 1, "step 6 pit: 0"},
        {1, false, 64, "step 6 cut: 0"},    {2, false, 128, "step 6 res: 50"},
        {4, false, 0, "step 6 pan: -50"},   {5, false, 128, "step 6 gate: 100"},
        {6, false, 0, "step 6 late: -100"}, {7, false, 32, "step 6 send: 25"},
        {0, true, 64, "step 6 slice 8"},    {0, true, 0, "step 6 slice 0"},
        {0, true, 128, "step 6 slice 16"},  {5, true, 128, "step 6 gate: 100"},
    };
    for (const Case& c : cases)
    {
        showLane(c.lane);
        grid->loopPadFlags[9] = c.loop;
        grid->allPadsCellValues[9][5] = c.v;
        grid->pushEditCode(2000 + 1000 * 9 + 5);
        font->blits.clear();
        redraw();
        EXPECT_EQ(glyphText(*font, 'a'), c.text);
        const Blit* first = firstTooltipGlyph(*font);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->rect.left, 36 * 5 - 7);
        EXPECT_EQ(first->rect.top, 13 * 15);
    }
    // Box limits: near the left edge and the top rows.
    const struct
    {
        int pad, step;
        CCoord x, y;
    } boxes[] = {{0, 0, 12, 104}, {1, 15, 501, 91}, {15, 3, 101, 273}};
    for (const auto& b : boxes)
    {
        grid->pushEditCode(2000 + 1000 * b.pad + b.step);
        font->blits.clear();
        redraw();
        const Blit* first = firstTooltipGlyph(*font);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->rect.left, b.x) << b.pad << " " << b.step;
        EXPECT_EQ(first->rect.top, b.y) << b.pad << " " << b.step;
    }
    // Other codes draw no tooltip.
    grid->pushEditCode(1005);
    font->blits.clear();
    redraw();
    EXPECT_EQ(glyphText(*font, 'a'), "");
}

TEST_F(GridTest, HighCharacterCodesNeverMoveThePenBack)
{
    RecordingBitmap* font = record(grid->bitmaps.font, kFixedFontBright);
    CBitmap canvas(200, 20);
    COffscreenContext ctx(nullptr, &canvas, true);
    grid->textCursor(10, 2, 100, 10);
    const char text[] = {(char)0xC8, 'A', (char)0x80, (char)0xFF, 0};
    grid->drawText(text, &ctx, 0);
    EXPECT_EQ(grid->textCursor.left, 10 + 4 * 6);
    ASSERT_EQ(font->blits.size(), 4u);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(font->blits[k].rect.left, 10 + 6 * (CCoord)k);
    EXPECT_EQ(glyphText(*font), "}A}}");
}

TEST_F(GridTest, CopiesShareTheBitmaps)
{
    const long refs = grid->bitmaps.bars->getNbReference();
    grid->setVelocityValue(2, 99);
    CView* copy = grid->newCopy();
    auto* gridCopy = dynamic_cast<Grid*>(copy);
    ASSERT_NE(gridCopy, nullptr);
    EXPECT_EQ(gridCopy->getVelocityValue(2), 99);
    EXPECT_EQ(gridCopy->bitmaps.bars, grid->bitmaps.bars);
    EXPECT_EQ(grid->bitmaps.bars->getNbReference(), refs + 1);
    copy->forget();
    EXPECT_EQ(grid->bitmaps.bars->getNbReference(), refs);
    EXPECT_TRUE(grid->isTypeOf("MyCKickstepseq"));
    EXPECT_TRUE(grid->isTypeOf("CKickButton"));
}

TEST_F(GridTest, Snapshot)
{
    ContactSheet sheet(1);
    const CRect area(6, 85, 591, 321);
    const int velocity[16] = {208, 13,  104, 156, 182, 60,  0,   130,
                              208, 195, 26,  78,  117, 143, 169, 90};
    for (int s = 0; s < 16; ++s)
    {
        grid->setVelocityValue(s, velocity[s]);
        grid->setModValue(s, s * 13 + 13);
    }
    grid->setRepeatValue(0, 208);
    grid->setRepeatValue(2, 40);
    grid->setRepeatValue(3, 90);
    grid->setRepeatValue(4, 150);
    grid->setRepeatValue(7, 20);
    grid->setRepeatValue(8, 60);
    grid->setStepOn(0, 5, false);
    grid->setStart(1);
    grid->setLength(14);
    grid->setPlayStep(7);
    redraw();
    sheet.add(*frame, area);
    for (int lane : {1, 3, 7})
    {
        showLane(lane);
        redraw();
        sheet.add(*frame, area);
    }
    showLane(0);
    grid->setView(2);
    redraw();
    sheet.add(*frame, area);

    grid->setView(3);
    showLane(1);
    grid->selectedPad = 3;
    for (int p = 0; p < 16; ++p)
    {
        std::snprintf(grid->padNames[p], 128, "Pad %d", p + 1);
        grid->padLengths[p] = 16 - (p % 5);
        grid->padStarts[p] = p % 3;
        grid->padPlaySteps[p] = p % 7;
        for (int s = 0; s < 16; ++s)
        {
            grid->allPadsCellValues[p][s] = (p * 16 + s * 9) % 128;
            grid->stepOn[p][s] = (p + s) % 4 != 0;
        }
    }
    redraw();
    sheet.add(*frame, area);
    showLane(0);
    grid->loopPadFlags[6] = 1;
    grid->tooltipShown = true;
    grid->hoverPoint = CPoint(300, 89 + 13 * 8 + 4);
    redraw();
    sheet.add(*frame, area);
    grid->pushEditCode(2000 + 1000 * 6 + 9);
    redraw();
    sheet.add(*frame, area);
    std::printf("snapshot: %s\n", sheet.write("step_grid").c_str());
}
