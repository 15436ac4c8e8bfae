// The sample display's pages drawn through a headless frame: the waveform
// traces, the play trail and played region, the slice cells, the envelope
// and its handles, the LFO and PreCalc fields and the credits markup, with
// the edge cases where a member outside its range must not read or write past
// a table; and snapshots of every page with the real artwork.
#include "controls/EditorPalette.h"
#include "tests/controls/SampleDisplayKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

using displaykit::Canvas;
using displaykit::kFixedMark;
using kit::Glyph;

namespace
{

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// The trail bitmap gets this flat colour, so trail columns can be told from the waveform, markers
// and tints by one pixel.
const CColor kMarkerColour = MakeCColor(200, 40, 160);

// Fixture of the page tests. It builds on the coded fonts and flat backgrounds of the base
// fixture, adds a coded trail bitmap and a coded picture strip, and lets tests set the display's
// members directly and then draw through the frame or into a canvas.
class PagesTest : public displaykit::SampleDisplayFixture<SampleEditorDisplay>
{
protected:
    void SetUp() override
    {
        SampleDisplayFixture::SetUp();
        // These two come after the base set-up because that call installs its own set of
        // resources. The strip holds 22 coded pictures, numbered from 0, so 22 is the first number
        // without a picture.
        guitest::addResource(152, guitest::solidPng(80, 59, kMarkerColour));
        guitest::addResource(166, kit::codedFrames(202, 48, 22));
        // The marker and the fonts were loaded by the display: make a new one
        // with the coded marker.
        container->removeView(display, true);
        // The display built by the base fixture is already gone here, so the pointer must be
        // renewed before a test uses it.
        CBitmap* back = new CBitmap(154);
        display = new SampleEditorDisplay(CRect(0, 0, 576, 164), &listener, 861, 164, back);
        back->forget();
        // The recorded picture rows are static and shared by all displays. They are emptied for
        // each test so that rows left by an earlier credits page can't be taken for new ones.
        container->addView(display);
        for (int32_t& y : SampleEditorDisplay::pictureLineY)
            y = SampleEditorDisplay::kNoPictureLine;
    }
    void show(int page)
    {
        // Assigns the page directly instead of going through setPage, so that a test can redraw a
        // page without whatever setPage does besides. The frame repaints the dirty display within
        // idle, and the pixels can be read right after the call.
        display->page = page;
        display->setDirty(true);
        frame->idle();
    }
    // Every column of both traces flat at zero.
    void flatWaveform()
    {
        for (int i = 0; i < SampleEditorDisplay::kFedColumns; ++i)
        {
            display->setWaveColumn(i, 0, 0);
            display->setOverviewColumn(i, 0, 0);
        }
        // Setting columns isn't relied on to trigger a redraw; this flag makes the next draw
        // render the waveform picture again.
        display->waveformDirty = 1;
    }
    // Reads the waveform's own bitmap, before trail, markers and envelope are laid over it. Use
    // at() for what finally reaches the window.
    CColor waveAt(int x, int y) const { return display->getWaveformBitmap()->getPixel(x, y); }
};

bool isGrey(const CColor& c)
{
    // The lower limit keeps black and very dark antialiased pixels from counting as trace. The
    // slate line isn't counted either, since its blue exceeds its red.
    return c.red == c.green && c.green == c.blue && c.red > 0x20;
}

bool isBlack(const CColor& c)
{
    // Ignores alpha and compares the three colours alone.
    return c.red == 0 && c.green == 0 && c.blue == 0;
}

} // namespace

// ------------------------------------------------------------------ waveform

TEST_F(PagesTest, EachTraceColumnStartsAtTheExtremeNearerThePreviousEnd)
{
    // A flat zero line everywhere gives the four special columns a known surrounding, and the
    // fifth column, still flat, shows the return to the centre row.
    for (int i = 0; i < SampleEditorDisplay::kFedColumns; ++i)
        display->setWaveColumn(i, 0, 0);
    display->setWaveColumn(0, 0.5f, -0.5f); // a tie: low first
    display->setWaveColumn(1, 0.2f, -0.1f); // the high end lies nearer
    display->setWaveColumn(2, 0.3f, 0.3f);  // equal extremes
    display->setWaveColumn(3, 0.1f, -0.9f); // the high end lies nearer again
    Canvas canvas;
    // Passing true asks for the upper trace alone; false, used in the next test, draws the zoom
    // overview as well.
    display->renderWaveform(&canvas.context, true);
    struct Point
    {
        double x, y;
    };
    // Each column i gives two points, at i + 0.75 and i + 1.25. The centre is row 34 and full
    // scale is 29 rows, so 0.5 becomes 14.5. Column 1 follows an end at 0.5: its high 0.2 is 0.3
    // away and its low -0.1 is 0.6 away, so the high comes first, at 34 - 5.8, and the low second,
    // at 34 + 2.9.
    const Point expected[] = {
        {0.75, 34 + 14.5}, {1.25, 34 - 14.5}, {1.75, 34 - 5.8},  {2.25, 34 + 2.9}, {2.75, 34 - 8.7},
        {3.25, 34 - 8.7},  {3.75, 34 - 2.9},  {4.25, 34 + 26.1}, {4.75, 34},       {5.25, 34}};
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        EXPECT_DOUBLE_EQ(display->tracePoints[i].x, expected[i].x) << i;
        EXPECT_NEAR(display->tracePoints[i].y, expected[i].y, 1e-5) << i;
    }
    EXPECT_EQ(display->traceColumns, 573);
    // Drawing the upper trace alone is enough to clear the flag.
    EXPECT_EQ(display->waveformDirty, 0);
    // Only the upper trace: nothing in the middle band, not even its centre mark.
    for (int y = 70; y < 140; ++y)
        ASSERT_TRUE(isBlack(waveAt(288, y))) << y;
}

TEST_F(PagesTest, ZoomOverviewDrawsOnlyItsStretchOfDataColumns)
{
    struct Case
    {
        const char* name;
        int first, last; // data columns, inclusive; first > last for none
        bool slateLine, trace;
    };
    const Case cases[] = {
        {"no data column", 1, 0, false, false},
        {"one column", 100, 100, true, false},
        {"a stretch", 200, 299, true, true},
        {"to the last traced column", 500, 575, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < SampleEditorDisplay::kFedColumns; ++i)
        {
            // Maximum 2 with minimum -2 lies outside the sample range and serves as the mark for a
            // column without data. The renderer has to leave such columns out instead of drawing a
            // full-height bar.
            const bool data = i >= c.first && i <= c.last;
            // Columns outside the sample come as maximum 2, minimum -2.
            display->setOverviewColumn(i, data ? 0.8f * std::sin(i * 0.3f) : 2.f,
                                       data ? -0.6f : -2.f);
        }
        Canvas canvas;
        display->renderWaveform(&canvas.context, false);
        int grey = 0, slate = 0;
        for (int y = 70; y < 140; ++y)
            for (int x = 0; x < 576; ++x)
            {
                // Column 288 carries the centre mark, which is present in each case and would blur
                // the count of trace and line pixels.
                if (x == 288) continue;
                const CColor p = waveAt(x, y);
                grey += isGrey(p);
                // The slate line, thinned by antialiasing.
                slate += p.red == p.green && p.blue > p.red && p.red > 5;
            }
        // A single data column gives the slate line but no trace, because grey pixels appear only
        // once there is a stretch of columns. With no data column neither may appear.
        EXPECT_EQ(grey > 0, c.trace);
        EXPECT_EQ(slate > 0, c.slateLine);
        // The accent centre mark is always there.
        EXPECT_GT(waveAt(288, 100).blue, 100);
        EXPECT_EQ(waveAt(288, 100).red, 0);
        if (c.trace)
        {
            // Both probes lie three columns outside the stretch. In the last case the right probe
            // is limited to column 575: that column has data, yet it must stay black because the
            // trace ends before it.
            EXPECT_FALSE(isGrey(waveAt(c.first - 3, 104 + 20)));
            EXPECT_TRUE(isBlack(waveAt(std::min(c.last + 3, 575), 104 + 10)));
        }
    }
}

TEST_F(PagesTest, ThePreCalcPageShowsNoZoomTraceLeftByTheSamplePage)
{
    // Both traces get clearly visible amplitudes, so that a leftover of the lower one can't be
    // missed in the count.
    for (int i = 0; i < SampleEditorDisplay::kFedColumns; ++i)
    {
        display->setWaveColumn(i, 0.5f, -0.5f);
        display->setOverviewColumn(i, 0.7f * std::sin(i * 0.2f), -0.5f);
    }
    // Set once, before the first draw. The later page changes leave the flag alone, so the display
    // has to notice by itself that its picture was rendered for another page.
    display->waveformDirty = 1;
    auto zoomTrace = [&]
    {
        int grey = 0;
        for (int y = 72; y < 138; ++y)
            for (int x = 0; x < 576; ++x)
                grey += isGrey(waveAt(x, y));
        return grey;
    };
    show(kPageSample);
    EXPECT_GT(zoomTrace(), 0);
    show(kPagePreCalc); // nothing new to draw, but the picture holds the zoom trace
    EXPECT_EQ(zoomTrace(), 0);
    // The upper trace must survive the switch: with extremes of 0.5 and -0.5 it reaches down to 34
    // + 14.5, so row 48 is inside it.
    EXPECT_TRUE(isGrey(waveAt(300, 34 + 14)));
    // Going back must bring the overview again, although no column has changed in between.
    show(kPageSample);
    EXPECT_GT(zoomTrace(), 0);
}

TEST_F(PagesTest, PlayTrailAndPlayedRegionOfALoopPad)
{
    struct Case
    {
        const char* name;
        double position;
        int32_t playing, next;
        int trailFrom, trailTo; // columns of the trail, -1 for none
        int regionEnd;          // last tinted column, -1 for no region
    };
    // 10 frames per column; slice k's marker sits at 36 k + its start / 10.
    const Case cases[] = {
        {"cut at the playing slice's marker", 1000, 2, 3, 82, 99, 110},
        {"the next slice out of range runs to 573", 1000, 2, 16, 82, 99, 572},
        {"no next slice", 1000, 2, -1, 82, 99, 572},
        {"nothing plays", -1, -1, 3, -1, -1, -1},
        {"a playing slice of 16 keeps the last clamp", 1500, 16, 3, 82, 149, 110},
        {"an idle voice with a playing slice", -1, 2, 3, -1, -1, 110},
    };
    display->isLoopPad = 1;
    // 5760 frames over 576 columns make 10 frames per column, so position 1000 lies at column 100
    // and the last trail column is 99.
    display->viewLength = 5760;
    for (int k = 0; k < 16; ++k)
        display->sliceStart[k] = 0;
    // Slice 2 starts 100 frames late, which puts its marker at 72 + 10 = 82; slice 3 starts 30
    // late, at 108 + 3 = 111. The region of slice 2 therefore covers 82 to 110.
    display->sliceStart[2] = 100;
    display->sliceStart[3] = 30;
    flatWaveform();
    // The order of the cases matters, because one display runs through them. The case with playing
    // slice 16 expects the trail to begin at 82, a limit kept from earlier draws; without it the
    // 80 column trail ending at 149 would begin at 70.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        display->playPosition = c.position;
        display->playingSlice = c.playing;
        display->nextSlice = c.next;
        show(kPageSample);
        for (int x = 60; x < 160; ++x)
        {
            if (x % 36 == 0 || x == 82 || x == 111) continue; // slice markers
            // With -1 for both ends no column satisfies the test, so the same loop also proves the
            // absence of a trail.
            const bool trail = x >= c.trailFrom && x <= c.trailTo;
            // The played region tints the trail.
            EXPECT_EQ(at(x, 30).red > 150 && at(x, 30).blue > 120, trail) << x;
        }
        // Row 5 is clear of the trail and shows the region alone: in the case where the trail runs
        // to column 149, column 111 must still be black here. The two black probes fix both ends
        // of the region, at 81 and just past its last column.
        if (c.regionEnd >= 0)
        {
            EXPECT_FALSE(isBlack(at(c.regionEnd, 5))) << guitest::str(at(c.regionEnd, 5));
            EXPECT_TRUE(isBlack(at(c.regionEnd + 1, 5)));
            EXPECT_TRUE(isBlack(at(81, 5)));
        }
        else
            EXPECT_TRUE(isBlack(at(300, 5)));
    }
}

TEST_F(PagesTest, PlayTrailOfAOneShotStopsAtTheSampleStart)
{
    display->viewLength = 5760; // 10 frames per column
    display->envelopeFrames = 5760;
    // 300 frames at 10 per column place the start marker at column 30, the left limit for the
    // trail.
    display->sliceStart[0] = 300;
    // With all times at zero the envelope's corners fall together on the start column, so its
    // lines stay out of the probed columns.
    display->attackTime = display->decayTime = display->holdTime = display->releaseTime = 0.f;
    flatWaveform();
    struct Case
    {
        double position;
        int from, to;
    };
    // The trail is at most 80 columns long and never starts left of the start
    // marker; at position 0 it has no width (only negative positions hide it).
    const Case cases[] = {{500, 30, 49}, {2000, 120, 199}, {0, -1, -1}, {-1, -1, -1}};
    // Position 500 is column 50, and 80 columns back would be -30, so the trail is cut to 30..49.
    // Position 2000 is column 200 and the full length fits: 120..199.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.position);
        display->playPosition = c.position;
        // The envelope places the clamp after the trail: the second draw shows it.
        display->envelopeDirty = 1;
        show(kPageSample);
        show(kPageSample);
        for (int x = 10; x < 220; ++x)
        {
            if (x >= 29 && x <= 31) continue; // the start marker
            EXPECT_EQ(at(x, 20) == kMarkerColour, x >= c.from && x <= c.to) << x;
        }
    }
    // A view of fewer frames than columns counts one frame per column.
    display->sliceStart[0] = 0;
    // The start has moved to 0, and this draw lets the envelope store the new limit before the
    // trail is looked at again.
    display->envelopeDirty = 1;
    show(kPageSample);
    // 100 frames over 576 columns would give less than one frame per column. Counted as one,
    // position 250 lands on column 250 and the trail ends at 249.
    display->viewLength = 100;
    display->playPosition = 250;
    show(kPageSample);
    EXPECT_EQ(at(249, 20), kMarkerColour);
    EXPECT_NE(at(251, 20), kMarkerColour);
    // A view of no frames at all draws without dividing by zero.
    display->viewLength = 0;
    display->envelopeDirty = 1;
    show(kPageSample);
    EXPECT_EQ(at(249, 20), kMarkerColour);
}

TEST_F(PagesTest, SliceCellsNumbersChevronsAndStartText)
{
    display->isLoopPad = 1;
    display->viewLength = 5760; // 10 frames per column, 1.6 chevron columns per frame
    flatWaveform();
    struct Case
    {
        // The frame offset of the selected slice. Offsets of 2 either way show no chevron and 3
        // do; the thick tick needs more than one column, which is 10 frames here.
        int32_t start;
        bool chevron;
        int tipColumn; // where the chevron's tip lies
        bool wideMark; // the cell's thick tick: the start exceeds one column
        const char* text;
    };
    const Case cases[] = {
        {2, false, 0, false, " START:      2"},       {-2, false, 0, false, " START:     -2"},
        {3, true, 286, false, " START:      3"},      {-3, true, 290, false, " START:     -3"},
        {11, true, 280, true, " START:     11"},      {-11, true, 296, true, " START:    -11"},
        {-1234567, false, 0, true, " START: -12345"}, // its chevron lies far off the display
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.start);
        for (int32_t& s : display->sliceStart)
            s = 0;
        // Slice 4 has its cell at 36 x 4 = 144, where the tick is probed below. The other starts
        // are zeroed so that no other cell shows a shifted marker.
        display->selectedSlice = 4;
        display->sliceStart[4] = c.start;
        show(kPageSample);
        int blue = 0;
        for (int y = 70; y <= 82; ++y)
            for (int x = 0; x < 576; ++x)
                blue += at(x, y).blue > 200 && at(x, y).red < 50 && at(x, y).green < 50;
        // The chevron is looked for by its strong blue in rows 70 to 82 over the full width, so
        // one that lies far off the display counts as absent.
        EXPECT_EQ(blue > 0, c.chevron);
        // A tip column of 0 means that there is nothing to probe. Positive starts have the tip
        // left of the centre column 288, negative ones right of it.
        if (c.chevron && c.tipColumn)
        {
            EXPECT_GT(at(c.tipColumn, 76).blue, 150) << c.tipColumn;
        }
        const CColor tick = at(144 + 1, 3); // the thick tick is 3 wide around x0 = 144
        EXPECT_EQ(tick.blue > 200 && tick.red == 0, c.wideMark) << guitest::str(tick);
        // The text holds 14 characters at most, which cuts -1234567 down to -12345.
        EXPECT_EQ(textAt(478, 138), c.text);
    }
    // Numbers 1..16 without leading blanks, in boxes, the selected one green.
    for (int32_t& s : display->sliceStart)
        s = 0;
    display->selectedSlice = 15;
    show(kPageSample);
    // Cell k begins at column 36 k and its number one column further in. The limit of one or two
    // characters keeps the reading within the number under test.
    EXPECT_EQ(textAt(1, 61, 1), "1");
    EXPECT_EQ(textAt(36 * 9 + 1, 61, 2), "10");
    EXPECT_EQ(textAt(36 * 15 + 1, 61), "16");
    EXPECT_EQ(at(36 * 15 + 1, 59), kGreenCColor);
    EXPECT_EQ(at(36 * 3 + 1, 59), kEditorColors[kColorDeepNavy]);
    EXPECT_EQ(textAt(506, 156), "RESET SLCS");
}

// ------------------------------------------------------------------ envelope

TEST_F(PagesTest, EnvelopeHandlesSitOnTheCornersWithinTheDisplay)
{
    struct Case
    {
        const char* name;
        // One frame per column is used in most cases, and times are fractions of envelopeFrames,
        // 576. An attack of 0.1 is therefore 57.6 columns wide, and each corner adds its own time
        // to the corner before it, up to the limit of 576.
        int32_t start;
        float viewLength, attack, decay, hold, release, sustain;
        // The corners in order: start, end of attack, end of decay, end of hold and end of
        // release.
        double x[5]; // corner columns
        // Level 0 is row 68 and 0.5 is row 34. Level 1 would be row 0 but is held at row 3, so
        // that the handle stays reachable near the upper edge.
        double sustainRow;
    };
    const Case cases[] = {
        {"all times zero", 100, 576, 0, 0, 0, 0, 0.5f, {100, 100, 100, 100, 100}, 34},
        {"sustain 1", 0, 576, 0.1f, 0.1f, 0.1f, 0.1f, 1, {0, 57.6, 115.2, 172.8, 230.4}, 3},
        {"sustain 0", 0, 576, 0.1f, 0.1f, 0.1f, 0.1f, 0, {0, 57.6, 115.2, 172.8, 230.4}, 68},
        {"cut at column 576",
         100,
         576,
         0.5f,
         0.5f,
         0.5f,
         0.5f,
         0.5f,
         {100, 388, 576, 576, 576},
         34},
        {"a negative start widens nothing",
         -100000,
         576,
         0.9f,
         0.9f,
         0,
         0.9f,
         0.5f,
         {0, 518.4, 576, 576, 576},
         34},
        {"a view of no frames", 50, 0, 0.1f, 0, 0, 0, 0.5f, {50, 107.6, 107.6, 107.6, 107.6}, 34},
        {"times that are no numbers",
         10,
         576,
         kNaN,
         kNaN,
         kNaN,
         kNaN,
         kNaN,
         {10, 10, 10, 10, 10},
         68},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A negative start counts as column 0, and the attack is measured from there: 0.9 x 576 =
        // 518.4. Times and sustain that are not numbers count as 0, which leaves the five corners
        // at the start and the sustain on the bottom row.
        display->sliceStart[0] = c.start;
        display->viewLength = c.viewLength;
        display->envelopeFrames = 576;
        display->attackTime = c.attack;
        display->decayTime = c.decay;
        display->holdTime = c.hold;
        display->releaseTime = c.release;
        display->sustainLevel = c.sustain;
        display->attackShape = display->decayShape = display->releaseShape = 0.3f;
        display->envelopeDirty = 1;
        Canvas canvas;
        display->renderEnvelope(&canvas.context);
        const double rows[5] = {68, 3, c.sustainRow, c.sustainRow, 68};
        for (int i = 0; i < 5; ++i)
        {
            // Handles are 12 x 12 squares centred on their corner, hence the 6 added to left and
            // top.
            const CRect& r = display->handleRects[i];
            EXPECT_NEAR(r.left + 6, c.x[i], 1e-3) << i;
            EXPECT_NEAR(r.top + 6, rows[i], 1e-3) << i;
            EXPECT_DOUBLE_EQ(r.getWidth(), 12) << i;
        }
        // The start column is cut to a whole number and stored as the left limit of the play
        // trail, which is why the trail depends on an envelope drawn earlier.
        EXPECT_EQ(display->trailClampX, (int32_t)c.x[0]);
        EXPECT_EQ(display->envelopeDirty, 0);
        EXPECT_EQ(display->getEnvelopeBitmap()->getHeight(), 73);
        // Curve handles only where a curve has room.
        const bool attackCurve = c.x[1] - c.x[0] > 1;
        EXPECT_EQ(display->handleRects[5].left > 0, attackCurve);
        if (attackCurve)
        {
            // Half the attack's width is cut to a whole column before it is added: 57.6 / 2 = 28.8
            // becomes 28.
            EXPECT_NEAR(display->handleRects[5].left + 6, c.x[0] + (int)((c.x[1] - c.x[0]) / 2),
                        1e-9);
        }
    }
}

TEST_F(PagesTest, CurvedSegmentsMeetTheSustainRowAndLinearOnesHideTheCurveHandles)
{
    display->viewLength = 576;
    display->envelopeFrames = 576;
    display->sliceStart[0] = 0;
    // Each segment is 0.2 x 576 = 115.2 columns wide, so the decay runs from 115.2 to 230.4 and
    // the cut half of its width is 57.
    display->attackTime = 0.2f;
    display->decayTime = 0.2f;
    display->holdTime = 0.2f;
    display->releaseTime = 0.2f;
    display->attackShape = display->decayShape = display->releaseShape = 0.5f;
    display->sustainLevel = 0.f;
    Canvas canvas;
    display->renderEnvelope(&canvas.context);
    // With sustain 0 the curved decay ends and the release starts at 68 x 0.9999.
    const CRect decay = display->handleRects[6], release = display->handleRects[7];
    EXPECT_NEAR(decay.left + 6, 115.2 + 57, 1e-3); // halfway along the decay
    EXPECT_GT(release.top + 6, 60);                // the release runs along the bottom
    // A shape of 0.5 is almost straight: the attack's midpoint lies halfway up.
    EXPECT_NEAR(display->handleRects[5].top + 6 - 1, 68 / 2.0, 2.0);

    // The flag is changed without marking the envelope dirty; calling renderEnvelope directly
    // renders it all the same.
    display->linearEnvelopes = 1;
    display->renderEnvelope(&canvas.context);
    // A left edge of -1 is the sign for a hidden curve handle. The remaining edges keep old
    // values, so code that reads these rectangles must look at left first.
    for (int h = 5; h <= 7; ++h)
        EXPECT_EQ(display->handleRects[h].left, -1) << h;
    EXPECT_EQ(display->handleRects[6].right, decay.right); // the other edges stay
    EXPECT_EQ(display->handleRects[7].bottom, release.bottom);
}

TEST_F(PagesTest, CurveSegmentsRunFromAlmostOneToZero)
{
    // Besides the valid range from 0 to 1 the list holds values below it, above it and not a
    // number. Those too must give a finite, falling curve.
    const double shapes[] = {0, 0.1, 0.25, 0.5, 0.75, 1, -3, 7, kNaN};
    double early[std::size(shapes)];
    for (size_t s = 0; s < std::size(shapes); ++s)
    {
        SCOPED_TRACE(shapes[s]);
        // Preparing sets up a run of 100 steps, and each nextCurvePoint call moves one step on.
        // The state lives in the display, so one curve has to be finished before another is
        // prepared.
        display->prepareCurve(shapes[s], 100);
        double previous = 1, f = 1;
        for (int i = 1; i <= 100; ++i)
        {
            f = display->nextCurvePoint();
            ASSERT_TRUE(std::isfinite(f));
            // The curve may never rise; the tiny allowance is for rounding.
            ASSERT_LE(f, previous + 1e-9);
            if (i == 10) early[s] = f;
            previous = f;
        }
        EXPECT_NEAR(f, 0, 0.03);
    }
    EXPECT_LT(early[1], early[3]); // below 0.5 falls quickly at first
    EXPECT_GT(early[4], early[3]); // above 0.5 slowly
    // At shape 0.5 the tenth of 100 steps is close to the straight line's 1 - 0.1 = 0.9.
    EXPECT_NEAR(early[3], 0.9, 0.01);
}

TEST_F(PagesTest, TheCursorFollowsTheDraggedHandleAndResetsOnceAfterARelease)
{
    HeadlessWindow* window = frame->getHeadlessWindow();
    // The cursor and its change count are read from the headless window, so going on without one
    // would be pointless.
    ASSERT_NE(window, nullptr);
    struct Case
    {
        // The handle number selects the cursor: corners 2 and 3 move both ways, 0 and 4 sideways,
        // 6 up and down. 66 has no cursor of its own and keeps the one from the case before, so
        // the order of the cases counts.
        int32_t handle;
        CCursorType cursor;
        int32_t after;
    };
    const Case cases[] = {
        {2, kCursorSizeAll, 2},   {3, kCursorSizeAll, 3}, {0, kCursorHSize, 0},
        {4, kCursorHSize, 4},     {6, kCursorVSize, 6},   {66, kCursorVSize, 66}, // unchanged
        {-1, kCursorDefault, -2},
    };
    for (const Case& c : cases)
    {
        // -1 stands for a handle just released. The draw resets the cursor once and stores -2,
        // which means that the reset is done.
        display->draggedHandle = c.handle;
        display->envelopeDirty = 1;
        show(kPageSample);
        EXPECT_EQ(window->cursor, c.cursor) << c.handle;
        EXPECT_EQ(display->draggedHandle, c.after);
    }
    // The handle is still -2 from the last case. Comparing the count rather than the cursor
    // catches a repeated reset to the same shape.
    const int changes = window->cursorChanges;
    display->envelopeDirty = 1;
    show(kPageSample);
    EXPECT_EQ(window->cursorChanges, changes); // -2: no second reset
}

// ------------------------------------------------------------------ LFO page

TEST_F(PagesTest, LfoFieldTexts)
{
    struct Case
    {
        const char* name;
        // The field's place on the page. It isn't the index of its word: field 9 reads word 10 and
        // field 11 reads word 15.
        int field;
        size_t word;
        // Values are stored as 0 to 1. Plain percentages drop the fraction, so 0.287 shows 28;
        // two-sided ones are centred on 0.5, so 0.75 shows 50 and 0 shows -100.
        float value;
        uint8_t triplets, dotted, freeRate;
        const char* text;
    };
    const Case cases[] = {
        {"delay", 0, 2, 0.287f, 1, 1, 0, " 28"},
        {"retrig off", 2, 12, 0, 1, 1, 0, " Off"},
        {"rate 0.93 is fast", 3, 4, 0.93f, 1, 1, 0, "fast"},
        {"rate 0", 3, 4, 0, 1, 1, 0, "16 bars"},
        {"rate index 2", 3, 4, 2 / 42.f, 1, 1, 0, "12 bars"},
        {"without triplets", 3, 4, 2 / 42.f, 0, 1, 0, "---"},
        {"without triplets and dots", 3, 4, 2 / 42.f, 0, 0, 0, "16 bars"},
        {"a free rate", 3, 4, 0.5f, 0, 0, 1, " 50"},
        {"pwm", 4, 5, 0.75f, 1, 1, 0, " 50"},
        {"routing 0.5", 6, 6, 0.5f, 1, 1, 0, "  0"},
        {"routing 0", 7, 7, 0, 1, 1, 0, "-100"},
        {"routing 1", 11, 15, 1, 1, 1, 0, "100"},
        {"resonance is word 10", 9, 10, 1, 1, 1, 0, "100"},
    };
    // Six rows, 24 pixels apart, are used twice: fields 0 to 5 stand at x 96 and fields 6 to 11 at
    // x 396.
    const int tops[6] = {22, 46, 70, 94, 118, 142};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh record for each case, so that no value of the case before can produce the
        // expected text.
        display->lfoCopy = LfoRecordCopy();
        display->lfoCopy.setFloat(c.word, c.value);
        // Triplets and dotted notes share word 20 as its bytes 0 and 1. Together with the free
        // rate flag they decide how the same rate value reads: 2 / 42 is "12 bars", "---" or "16
        // bars".
        display->lfoCopy.setByte(20, 0, c.triplets);
        display->lfoCopy.setByte(20, 1, c.dotted);
        display->lfoCopy.setByte(22, 0, c.freeRate);
        show(kPageLfo);
        const int left = c.field < 6 ? 96 : 396, top = tops[c.field % 6];
        EXPECT_EQ(textAt(left, top), c.text);
    }
    // Shapes and sync modes outside their tables.
    struct Named
    {
        int32_t value;
        const char *shape, *sync;
    };
    // Shape names end with 6 and sync names with 3 or 4, and one value is put into both words.
    // Anything outside, including -1 and the largest integer, must fall back to "Off" or to no
    // text instead of reading past a table.
    const Named named[] = {{0, "Ramp", "beat"}, {3, "Cos", "all"},     {4, "Sqr", "free"},
                           {5, "Rand", ""},     {6, "Off", ""},        {7, "Off", ""},
                           {-1, "Off", ""},     {INT32_MAX, "Off", ""}};
    for (const Named& n : named)
    {
        display->lfoCopy = LfoRecordCopy();
        display->lfoCopy.setInt(11, n.value);
        display->lfoCopy.setInt(21, n.value);
        show(kPageLfo);
        EXPECT_EQ(textAt(96, 142), n.shape) << n.value;
        EXPECT_EQ(SampleEditorDisplay::lfoSyncText(n.value), std::string(n.sync)) << n.value;
        // Five cells end at x 78, well before the rate value that begins at x 96 on the same row.
        EXPECT_EQ(textAt(48, 94, 5), n.sync) << n.value;
    }
}

TEST_F(PagesTest, LfoMeterAndPositionMark)
{
    struct Case
    {
        const char* name;
        uint8_t active;
        float output, phase;
        // Row 70 is the middle of the meter. Output 1 fills upwards to row 30, output 0 downwards
        // to row 109, and 0.5 or an inactive LFO leaves just the middle row.
        int meterTop, meterBottom; // filled rows at column 360
        // One cycle is 144 columns wide from x 214, so phase 0.5 is 72 columns in. A phase of 1.5
        // would be 216 columns in and is held at 146; an inactive LFO parks the mark at 213.
        int mark;                  // column of the position ticks
    };
    const Case cases[] = {
        {"inactive", 0, 1, 0.5f, 70, 70, 213},
        {"output 1", 1, 1, 0.5f, 30, 68, 214 + 72},
        {"output 0", 1, 0, 0, 71, 109, 214},
        {"phase at the end", 1, 0.5f, 1.5f, 70, 70, 214 + 146},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        display->lfoCopy = LfoRecordCopy();
        display->lfoCopy.setByte(0, 0, c.active);
        display->lfoCopy.setFloat(1, c.output);
        display->lfoCopy.setFloat(18, c.phase);
        // Shape 6 is "Off", which keeps a waveform preview from mixing with the mark.
        display->lfoCopy.setInt(11, 6);
        show(kPageLfo);
        // The loop starts one row above the highest fill and ends one below the lowest, so a bar
        // that is too long fails as well.
        for (int y = 29; y <= 110; ++y)
            EXPECT_EQ(at(360, y) == kEditorColors[kColorAccent],
                      y >= c.meterTop && y <= c.meterBottom)
                << y;
        EXPECT_GT(at(c.mark, 112).green, 120)
            << guitest::str(at(c.mark, 112)); // white, antialiased
    }
}

TEST_F(PagesTest, LfoPreviewFollowsShapePhaseAndPwm)
{
    // The top of preview column i is row 30 + 80 (1 - q).
    auto top = [&](int i)
    {
        for (int y = 29; y <= 71; ++y)
        {
            const CColor p = at(214 + i, y);
            if (p.blue > 100 && p.red < 70) return y; // the preview's blue, not the background
        }
        // No preview pixel found. -1 is far enough from any expected row to fail the comparison.
        return -1;
    };
    struct Case
    {
        const char* name;
        int32_t shape;
        float phase, pwm;
        // Columns 36 and 108 are a quarter and three quarters of the 144 column cycle. With pwm
        // 0.5 the square wave switches between them, at 72.
        int column, row;
    };
    const Case cases[] = {
        {"square: first half up", 4, 0, 0.5f, 36, 30},
        {"square: second half down", 4, 0, 0.5f, 108, 70},
        {"phase 0.75 starts late in the cycle", 4, 0.75f, 0.5f, 36, 70},
        {"pwm 1 moves the switch to the end", 4, 0, 1.f, 108, 30},
        {"pwm 0 moves it to the start", 4, 0, 0.f, 36, 70},
        {"ramp", 0, 0, 0.5f, 0, 30},
        {"off", 6, 0, 0.5f, 72, 70},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        display->lfoCopy = LfoRecordCopy();
        display->lfoCopy.setInt(11, c.shape);
        display->lfoCopy.setFloat(19, c.phase);
        display->lfoCopy.setFloat(5, c.pwm);
        show(kPageLfo);
        // One row of tolerance allows for antialiasing at the preview's upper edge.
        EXPECT_NEAR(top(c.column), c.row, 1);
    }
}

// ------------------------------------------------------------------ PreCalc page

TEST_F(PagesTest, PreCalcFieldTexts)
{
    struct Case
    {
        int field;
        // Field 6 reads "-off-" below 0.0625 and starts with its highest number exactly there, so
        // 0.0624 and 0.0625 fix the boundary. For field 5 a value of -1 reads the same as 0.
        float value;
        const char* text;
    };
    const Case cases[] = {
        {0, 0.5f, "  0"},      {0, 0, "-47"},  {0, 1, " 48"},       {18, 0, "-47"},
        {5, 1, "  1"},         {5, 0, " 32"},  {5, 0.5f, " 15"},    {5, -1, " 32"},
        {6, 0, "-off-"},       {6, 1, "689"},  {6, 0.06f, "-off-"}, {6, 0.0624f, "-off-"},
        {6, 0.0625f, "88200"}, {1, 0, "-100"}, {2, 0.5f, " 50"},    {9, 1, " On"},
        {10, 0, " Off"},       {20, 1, " On"}, {12, 1, "100"},
    };
    // The word of each field (the on/off fields are bytes of words 9 and 19).
    const size_t words[21] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9, 9,
                              10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "field " << c.field << " value " << c.value);
        char text[32];
        // The text is checked twice: here from the formatter alone, and below as drawn on the page
        // from the record.
        SampleEditorDisplay::preCalcValueText(c.field, c.value, text, sizeof text);
        EXPECT_STREQ(text, c.text);
        display->preCalcCopy = PreCalcRecordCopy();
        // Fields 9 and 10 are bytes 0 and 1 of word 9, and field 20 is byte 0 of word 19. Writing
        // a float there would fill the whole word and disturb the neighbouring flag.
        if (c.field == 9 || c.field == 10 || c.field == 20)
            display->preCalcCopy.setByte(words[c.field], c.field == 10 ? 1 : 0, (uint8_t)c.value);
        else
            display->preCalcCopy.setFloat(words[c.field], c.value);
        show(kPagePreCalc);
        const int x = SampleEditorDisplay::kPreCalcFieldX[c.field];
        const int y = SampleEditorDisplay::kPreCalcFieldY[c.field];
        const bool box = c.field == 9 || c.field == 10 || c.field == 20;
        // Text beside a check box stands 5 rows below the field's y, other values 12 rows below.
        EXPECT_EQ(textAt(x - 6, box ? y + 5 : y + 12), c.text);
    }
    // The buffer starts with a character in it, so the empty result proves that an unknown field
    // number clears it.
    char text[8] = "x";
    SampleEditorDisplay::preCalcValueText(21, 0.5f, text, sizeof text);
    EXPECT_STREQ(text, "");
}

TEST_F(PagesTest, BypassGreysOnlyTheBars)
{
    for (uint8_t bypass : {0, 1})
    {
        SCOPED_TRACE(bypass);
        display->preCalcCopy = PreCalcRecordCopy();
        display->preCalcCopy.setByte(19, 0, bypass);
        // Switches field 9 on, so that its check box has a filled inside and the text " On" to
        // compare in both rounds.
        display->preCalcCopy.setByte(9, 0, 1);
        // Field 2 is selected because its corner mark is probed below.
        display->selectedField = 2;
        show(kPagePreCalc);
        const CColor bar = bypass ? kGreyCColor : kEditorColors[kColorAccent];
        EXPECT_EQ(at(32 - 12, 83 + 7), bar);         // the outline of field 0's bar
        EXPECT_EQ(at(280 - 6 - 5, 83 + 2 + 5), bar); // field 2's mark at 0
        // Check boxes, corner marks and texts keep their colours.
        EXPECT_EQ(at(32 - 11, 151 + 5), kGreyCColor);
        EXPECT_EQ(at(32 - 10, 151 + 6), kEditorColors[kColorAccent]);
        EXPECT_EQ(at(280 - 6 - 9, 83 + 12 - 8), kEditorColors[kColorAccent]);
        EXPECT_EQ(textAt(32 - 6, 151 + 5), " On");
    }
}

TEST_F(PagesTest, TheBendCurveShowsWhileABendFieldIsSelected)
{
    // The flat trace lies on row 34 and leaves row 51 black, so anything seen at the probe is the
    // bend curve.
    flatWaveform();
    struct Case
    {
        int32_t field;
        float bend;
        bool curve;
    };
    const Case cases[] = {{-1, 0.5f, false},
                          {11, 0.5f, true},
                          {1, 0.5f, true},
                          {2, 0.5f, false},
                          {kDisplayBusyCode, 0.5f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.field);
        display->preCalcCopy = PreCalcRecordCopy();
        // The bend goes into word 1 for each case, also when field 11 is the selected one, so the
        // curve has to come from there.
        display->preCalcCopy.setFloat(1, c.bend);
        display->selectedField = c.field;
        show(kPagePreCalc);
        // Bend 0.5 is the straight diagonal: a quarter of the way at row 51.
        EXPECT_EQ(!isBlack(at(144, 51)), c.curve) << guitest::str(at(144, 51));
    }
}

// ------------------------------------------------------------------ credits

TEST_F(PagesTest, CreditsMarkup)
{
    const std::string wide(120, 'W');
    // 25 picture lines are more than the table has room for; the expected rows end with the 23rd.
    const std::string many = []
    {
        std::string s;
        for (int i = 0; i < 25; ++i)
            s += "+00 %";
        return s;
    }();
    struct Case
    {
        const char* name;
        std::string text;
        std::vector<int32_t> lines; // recorded picture rows
        int picture;                // the picture drawn on the first line, -1 none
        char glyph;                 // the glyph drawn at (8, 1), 0 none
    };
    const Case cases[] = {
        {"a picture line", "+03 A%", {0}, 3, 'A'},
        {"the marker takes four characters", "+03XB%", {0}, 3, 'B'},
        {"a picture the strip does not have", "+22 X%", {}, -1, 'X'},
        {"digits missing", "+a1 Y%", {}, -1, 'Y'},
        {"a plus at the very end", "+", {}, -1, 0},
        {"a marker cut short", "+0", {}, -1, 0},
        {"a marker without its fourth character", "+01", {}, -1, 0},
        {"lines beyond the table",
         many,
         {0,   25,  50,  75,  100, 125, 150, 175, 200, 225, 250, 275,
          300, 325, 350, 375, 400, 425, 450, 475, 500, 525, 550},
         0,
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (int32_t& y : SampleEditorDisplay::pictureLineY)
            y = SampleEditorDisplay::kNoPictureLine;
        // The credits are rendered once per display, so each text needs a new one. Removing the
        // old display with true also disposes of it.
        container->removeView(display, true);
        display = new SampleEditorDisplay(CRect(0, 0, 576, 164), &listener, 861, 164, nullptr);
        container->addView(display);
        // The display keeps a bare pointer; the text belongs to the case and lives until the loop
        // is done.
        display->creditsText = c.text.c_str();
        display->setPage(kPageCredits);
        display->setDirty(true);
        frame->idle();
        EXPECT_EQ(display->creditsRendered, 1);
        // Rows are checked to the end of the table: unused entries must still hold the empty mark,
        // also after a marker that is incomplete or names no picture.
        for (int k = 0; k < SampleEditorDisplay::kPictureLines; ++k)
            EXPECT_EQ(SampleEditorDisplay::pictureLineY[k],
                      k < (int)c.lines.size() ? c.lines[k] : SampleEditorDisplay::kNoPictureLine)
                << k;
        CBitmap* credits = display->getCreditsBitmap();
        EXPECT_EQ(kit::frameOf(credits->getPixel(450, 10)), c.picture);
        // Text starts at x 8. Finding the letter there shows that the four marker characters were
        // taken out and left no gap, even when no picture was drawn for them.
        const Glyph g = displaykit::propGlyphOf(credits->getPixel(8, 1));
        if (c.glyph)
            EXPECT_EQ(g, Glyph({c.glyph - 32, 1}));
        else
            EXPECT_EQ(g.index, -1);
    }
}

TEST_F(PagesTest, CreditsLinesWrapSeparateAndHighlight)
{
    // The text uses the markup in turn: % ends a line, $ draws a separator, and * and ^ enclose a
    // highlighted part.
    const std::string text = std::string(150, 'W') + "%A$B%*CD^E%";
    display->creditsText = text.c_str();
    display->setPage(kPageCredits);
    show(kPageCredits);
    CBitmap* credits = display->getCreditsBitmap();
    auto glyph = [&](int x, int y) { return displaykit::propGlyphOf(credits->getPixel(x, y)); };
    // Glyphs advance by their cell width less one pixel, so neighbouring cells overlap by a
    // column.
    const int w = kPropFontGlyphX['W' - 32 + 1] - kPropFontGlyphX['W' - 32] - 1;
    // The long line goes on at x 0 of the next line, not at 8.
    int x = 8, y = 0, wrapped = 0;
    for (int i = 0; i < 150; ++i)
    {
        EXPECT_EQ(glyph(x, y + 1).index, 'W' - 32) << i;
        x += w;
        // Wrapping happens once the next position reaches the width of 576. A wrapped line costs
        // the same 25 rows as a new one, so y here must follow the renderer exactly.
        if (x >= 576)
        {
            x = 0;
            y += 25;
            ++wrapped;
        }
    }
    EXPECT_GT(wrapped, 0);
    const int row = y + 25; // the line of "A$B"
    const int wa = kPropFontGlyphX['A' - 32 + 1] - kPropFontGlyphX['A' - 32] - 1;
    // Probes the last column before the next glyph would start, which confirms the advance
    // computed above.
    EXPECT_EQ(glyph(8 + wa - 1, row + 1).index, 'A' - 32);
    EXPECT_EQ(credits->getPixel(300, row + 18), kEditorColors[kColorMidBlue]);
    EXPECT_EQ(glyph(0, row + 1).index, 'B' - 32); // after "$" at x 0 of the same line
    // "*CD^" highlights C and D, not E.
    const int link = row + 25;
    const int wc = kPropFontGlyphX['C' - 32 + 1] - kPropFontGlyphX['C' - 32] - 1;
    const int wd = kPropFontGlyphX['D' - 32 + 1] - kPropFontGlyphX['D' - 32] - 1;
    EXPECT_EQ(glyph(8 + wc + wd, link + 1).index, 'E' - 32);
    // The highlight changes the glyph's blue, so the coded pixel no longer counts as a glyph and
    // the lookup gives -1.
    EXPECT_EQ(glyph(8, link + 1).index, -1); // tinted
    EXPECT_NE(credits->getPixel(9, link - 1), kBlackCColor);
}

TEST_F(PagesTest, CreditsScrollOnePixelPerDrawAndStartOverAfterThePicture)
{
    display->setPage(kPageCredits);
    Canvas canvas;
    // Draws straight into a canvas instead of through the frame, so that one call is exactly one
    // scroll step.
    display->draw(&canvas.context);
    EXPECT_EQ(display->creditsScroll, 1);
    for (int i = 2; i <= 2150; ++i)
        display->draw(&canvas.context);
    EXPECT_EQ(display->creditsScroll, 2150);
    display->draw(&canvas.context);
    EXPECT_EQ(display->creditsScroll, 0); // the 2151st draw
    display->setPage(kPageCredits);
    display->draw(&canvas.context);
    EXPECT_EQ(display->creditsScroll, 1);
    // Scrolling and starting over reuse the picture that is already rendered.
    EXPECT_EQ(display->creditsRendered, 1);
}

// The empty pad's hint is its page's own: the credits page shares the backdrop
// and scrolls over it without the hint showing through.
TEST_F(PagesTest, OnlyTheEmptyPadPageTellsToDropASample)
{
    const std::string none;
    display->creditsText = none.c_str(); // nothing in front of the backdrop
    struct Case
    {
        int page;
        std::string text;
    } const cases[] = {
        {kPageEmpty, "drop a sample onto a pad"},
        {kPageUnused, ""},
        {kPageCredits, ""},
    };
    for (const Case& c : cases)
    {
        display->setPage(c.page);
        show(c.page);
        // Every proportional glyph cell that starts on the hint's row, left to right.
        std::string text;
        for (int x = 0; x < 576; ++x)
        {
            // A cell's first column is coded separately from the rest, so each character is
            // counted once whatever its width. Blanks are read back too, since the coded font
            // colours their cells as well.
            const Glyph g = displaykit::propGlyphOf(at(x, 108));
            if (g.index >= 0 && g.column == 0) text += (char)(g.index + 32);
        }
        EXPECT_EQ(text, c.text) << "page " << c.page;
    }
}

// ------------------------------------------------------------------ snapshots

namespace
{

// The real-artwork display with a made-up sample.
struct PagesDisplay : displaykit::RealDisplay<SampleEditorDisplay>
{
    void waveform(int frames, bool loop)
    {
        display->viewLength = (float)frames;
        display->envelopeFrames = (float)frames;
        for (int i = 0; i < 576; ++i)
        {
            const double t = i / 576.0;
            // A loop gets 16 humps over the width, one for each slice, and a one-shot gets a decay
            // from 1 to about 0.02.
            const double envelope =
                loop ? 0.35 + 0.55 * std::fabs(std::sin(t * 16 * 3.14159)) : std::exp(-4 * t);
            // Varies neighbouring columns between 0.7 and 1, so that the trace looks like sound
            // and not like a smooth outline.
            const double wobble = 0.85 + 0.15 * std::sin(i * 0.9);
            display->setWaveColumn(i, (float)(envelope * wobble),
                                   (float)(-envelope * wobble * 0.9));
            // The zoom view around the start: nothing left of its centre.
            const bool data = i >= 288;
            const double z = std::exp(-3 * (i - 288) / 288.0) * (0.6 + 0.4 * std::sin(i * 0.7));
            display->setOverviewColumn(i, data ? (float)z : 2.f, data ? (float)-z : -2.f);
        }
        display->waveformDirty = 1;
    }
};

} // namespace

TEST(SampleDisplayPagesSnapshot, EveryPage)
{
    // Must come before the display is built, because the display loads its bitmaps while it is
    // constructed.
    displaykit::installRealArtwork();
    kit::SnapshotSheet sheet(2);
    {
        // The inner block ends the display's life before the resources are cleared further down.
        PagesDisplay r;
        SampleEditorDisplay* d = r.display;
        std::snprintf(d->infoLine1, sizeof d->infoLine1, " pad  1:  kick.wav");
        std::snprintf(d->infoLine2, sizeof d->infoLine2, " Atk    12");

        // A one-shot with its envelope and a hovered handle.
        r.waveform(44100, false);
        d->setPage(kPageSample);
        d->sliceStart[0] = 2000;
        d->attackTime = 0.05f;
        d->decayTime = 0.25f;
        d->holdTime = 0.2f;
        d->sustainLevel = 0.6f;
        d->releaseTime = 0.3f;
        d->attackShape = 0.3f;
        d->decayShape = 0.2f;
        d->releaseShape = 0.7f;
        d->hoveredHandle = 2;
        d->playPosition = 9000;
        d->playingSlice = 0;
        r.snap(sheet);
        // The same while its loop region is dragged.
        d->draggedHandle = 66;
        d->hoveredHandle = -1;
        d->loopStartX = 200;
        d->loopEndX = 330;
        // The drag members are set directly, so the envelope has to be marked for rendering again
        // by hand.
        d->envelopeDirty = 1;
        r.snap(sheet);

        // A loop pad with its 16 slices during playback.
        r.waveform(88200, true);
        d->draggedHandle = -1;
        d->isLoopPad = 1;
        // Starts repeat as -300, 100 and 500 frames, which gives early, late and later markers
        // side by side.
        for (int k = 0; k < 16; ++k)
            d->sliceStart[k] = (k % 3) * 400 - 300;
        d->selectedSlice = 5;
        d->sliceStart[5] = 900;
        d->playingSlice = 6;
        d->nextSlice = 7;
        // The middle of slice 6: 6.5 slices of 88200 / 16 = 5512.5 frames each, which falls near
        // column 234.
        d->playPosition = 6.5 * 88200 / 16;
        r.snap(sheet);

        // The LFO page with two shapes.
        d->lfoCopy.setByte(0, 0, 1);
        d->lfoCopy.setFloat(1, 0.8f);
        d->lfoCopy.setFloat(2, 0.1f);
        d->lfoCopy.setFloat(3, 0.25f);
        d->lfoCopy.setByte(12, 0, 1);
        d->lfoCopy.setFloat(4, 0.45f);
        d->lfoCopy.setByte(20, 0, 1);
        d->lfoCopy.setByte(20, 1, 1);
        d->lfoCopy.setFloat(5, 0.5f);
        d->lfoCopy.setInt(11, 2);
        d->lfoCopy.setFloat(6, 0.8f);
        d->lfoCopy.setFloat(7, 0.5f);
        d->lfoCopy.setFloat(8, 0.2f);
        d->lfoCopy.setFloat(9, 0.5f);
        d->lfoCopy.setFloat(10, 0.65f);
        d->lfoCopy.setFloat(15, 0.5f);
        d->lfoCopy.setFloat(18, 0.3f);
        d->lfoCopy.setFloat(19, 0.1f);
        d->lfoCopy.setInt(21, 1);
        d->selectedField = 3;
        d->setPage(kPageLfo);
        r.snap(sheet);
        // The second picture changes the shape to 5, moves the pwm off its centre and turns on the
        // free rate, on top of the values set above.
        d->lfoCopy.setInt(11, 5);
        d->lfoCopy.setFloat(5, 0.8f);
        d->lfoCopy.setByte(22, 0, 1);
        d->selectedField = 8;
        r.snap(sheet);

        // The PreCalc page with effects on, and bypassed.
        const float values[19] = {0.62f, 0.8f, 0.3f, 0.f,  0.5f, 0.25f, 0.4f, 0.5f, 0.7f, 0.f,
                                  0.5f,  0.6f, 0.5f, 0.5f, 0.5f, 0.3f,  0.5f, 0.9f, 0.5f};
        // Word 9 is skipped because it holds two on/off bytes and not a float; it is set on its
        // own below.
        for (int w = 0; w < 19; ++w)
            if (w != 9) d->preCalcCopy.setFloat(w, values[w]);
        d->preCalcCopy.setByte(9, 0, 1);
        d->isLoopPad = 0;
        d->playingSlice = 0;
        d->playPosition = 20000;
        d->selectedField = 1;
        d->setPage(kPagePreCalc);
        r.snap(sheet);
        d->preCalcCopy.setByte(19, 0, 1);
        d->selectedField = 6;
        r.snap(sheet);

        // The credits after a few ticks.
        d->setPage(kPageCredits);
        for (int i = 0; i < 40; ++i)
        {
            // The display must be marked dirty each time, or idle would have nothing to draw and
            // the credits would not move.
            d->setDirty(true);
            r.frame.idle();
        }
        // Added directly, because snap would draw once more and scroll one pixel further.
        sheet.add(&r.frame, CRect(0, 378, 597, 558));
        // And far into the picture.
        d->creditsScroll = 330;
        r.snap(sheet);
    }
    guitest::clearResources();
    const std::string path = sheet.write("SampleDisplayPages");
    EXPECT_FALSE(path.empty());
    std::printf("snapshot: %s\n", path.c_str());
}
