// The sample display object: its defaults, what every press, move, release,
// wheel step and drop leaves in its members and reports, the hover test of the
// envelope handles, page choice and the drawing the pages share.
#include "controls/SampleEditorDisplay.h"
#include "controls/BitmapFonts.h"
#include "controls/EditorPalette.h"
#include "tests/controls/SampleDisplayKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using kit::Glyph;
using kit::glyphOfChar;

namespace
{

// Records which page entry points draw() calls and with what context state.
class RecordingDisplay : public SampleEditorDisplay
{
public:
    using SampleEditorDisplay::SampleEditorDisplay;
    // The overrides record their call and paint nothing, so after a draw the pixels of the display
    // show just what draw() itself put there. The page test relies on this when it tells a painted
    // background from the container showing through.
    void drawSamplePage(CDrawContext* c) override { note("sample", c); }
    void drawLfoPage(CDrawContext* c) override { note("lfo", c); }
    void drawPreCalcPage(CDrawContext* c) override { note("precalc", c); }
    void scrollCredits(CDrawContext* c) override { note("scroll", c); }
    void renderCredits(CDrawContext* c) override { note("render", c); }
    // Takes the state from the context as it stands on entry to the page function. The names and
    // offsets pile up over several draws, so a test clears both vectors before the draw it wants
    // to look at.
    void note(const char* what, CDrawContext* c)
    {
        calls.push_back(what);
        offsets.push_back(c->getOffset());
        lineWidth = c->getLineWidth();
        drawMode = c->getDrawMode();
    }
    std::vector<std::string> calls;
    std::vector<CPoint> offsets;
    // Line width and mode hold the values of the last recorded call alone. Both start at values
    // that differ from what the sample page test expects, so a call that was never made cannot
    // pass for a correct one.
    CCoord lineWidth = 0;
    CDrawMode drawMode = kAntialias;
};

class SampleDisplayTest : public displaykit::SampleDisplayFixture<RecordingDisplay>
{
};

using displaykit::Canvas;
using displaykit::codedPropFont;
using displaykit::kContainerBack;
using displaykit::kDisplayBack;
using displaykit::kFixedMark;
using displaykit::kOx;
using displaykit::kOy;
using displaykit::propGlyphOf;

} // namespace

// ------------------------------------------------------------------ object

TEST_F(SampleDisplayTest, StartsWithTheDefaultsOfItsMembers)
{
    // Reading through a const reference keeps the checks from changing the members they look at.
    // The offscreen pictures further down are requested through the pointer instead.
    const SampleEditorDisplay& d = *display;
    EXPECT_EQ(d.page, 0);
    EXPECT_EQ(d.loopStartX, 0);
    EXPECT_EQ(d.loopEndX, 576);
    EXPECT_EQ(d.creditsScroll, 0);
    EXPECT_FLOAT_EQ(d.viewLength, 120.f);
    EXPECT_FLOAT_EQ(d.envelopeFrames, 22050.f);
    EXPECT_EQ(d.dragPhase, 0);
    EXPECT_STREQ(d.infoLine1, " (no path!)");
    EXPECT_STREQ(d.infoLine2, " (no info!) ");
    EXPECT_STREQ(d.droppedPath, "");
    EXPECT_EQ(d.pendingDropCount, 0);
    EXPECT_LT(d.playPosition, 0.0);
    EXPECT_EQ(d.playingSlice, -1);
    EXPECT_EQ(d.isLoopPad, 0);
    EXPECT_EQ(d.selectedSlice, 0);
    EXPECT_EQ(d.draggedHandle, -1);
    EXPECT_EQ(d.hoveredHandle, -1);
    EXPECT_EQ(d.selectedField, -1);
    // The mouse test puts the same 55, 55 back before each of its cases, so a press that stores
    // nothing can be recognised by this pair.
    EXPECT_DOUBLE_EQ(d.storedX, 55);
    EXPECT_DOUBLE_EQ(d.storedY, 55);
    EXPECT_EQ(d.storedButtons, 0);
    EXPECT_EQ(d.waveformDirty, 1);
    EXPECT_EQ(d.envelopeDirty, 1);
    EXPECT_EQ(d.creditsRendered, 0);
    EXPECT_EQ(d.traceColumns, 573);
    EXPECT_EQ(d.lastGlyphWidth, 5);
    EXPECT_EQ(d.lastMouseButtons, 0);
    EXPECT_TRUE(d.isTypeOf("CRockerSwitch"));
    EXPECT_EQ(d.getTag(), 861);
    // ASSERT rather than EXPECT in these loops: the test ends at the first wrong element and does
    // not print a failure for every column.
    for (int i = 0; i < SampleEditorDisplay::kColumns; ++i)
    {
        ASSERT_FLOAT_EQ(d.overviewLow[i], 0.5f);
        ASSERT_FLOAT_EQ(d.overviewHigh[i], 1.0f);
        ASSERT_FLOAT_EQ(d.waveLow[i], 0.f);
        ASSERT_FLOAT_EQ(d.waveHigh[i], 0.f);
    }
    // Each entry has to be a whole number of hundredths from 0.00 to 0.99. For example 0.37 times
    // 100 rounds to 37 within the tolerance, while 0.375 would miss it by 0.5.
    for (float r : d.randomTable)
    {
        ASSERT_GE(r, 0.f);
        ASSERT_LE(r, 0.99f + 1e-6f);
        ASSERT_NEAR(r * 100.f, std::round(r * 100.f), 1e-3);
    }
    // Tables in single precision: the angle i x 2^-16 x 6.2831853071794.
    for (int i : {0, 1, 777, 16384, 32768, 49152, 65535})
    {
        // The product is built in float and in this order because the next two checks compare
        // exactly. Index 16384 is 16384 / 65536 = a quarter turn, whose sine of 1 is stored as 0.5
        // + 0.5 x 1 = 1; computing in double could differ in the last bit.
        const float angle = (float)i * (1.f / 65536.f) * 6.2831853071794f;
        ASSERT_EQ(d.cosTable[i], 0.5f + 0.5f * std::cos(angle)) << i;
        ASSERT_EQ(d.sinTable[i], 0.5f + 0.5f * std::sin(angle)) << i;
    }
    // The stored waves run from 0 to 1 instead of -1 to 1: the cosine is 1 at index 0 and falls to
    // 0 at the half turn, index 32768.
    EXPECT_FLOAT_EQ(d.cosTable[0], 1.f);
    EXPECT_NEAR(d.cosTable[32768], 0.f, 1e-6);
    EXPECT_NEAR(d.sinTable[16384], 1.f, 1e-6);
    // Its bitmaps.
    ASSERT_NE(d.getFixedFont(), nullptr);
    ASSERT_NE(d.getPropFont(), nullptr);
    ASSERT_NE(d.getMarkerBitmap(), nullptr);
    EXPECT_EQ(d.getPropFont()->getWidth(), 707);
    EXPECT_EQ(d.getMarkerBitmap()->getWidth(), 80);
    EXPECT_EQ(d.getMarkerBitmap()->getHeight(), 59);
    // The offscreen pictures, made when first asked for.
    EXPECT_EQ(display->getCreditsBitmap()->getHeight(), 2150);
    EXPECT_EQ(display->getWaveformBitmap()->getHeight(), 164);
    EXPECT_EQ(display->getEnvelopeBitmap()->getHeight(), 68);
    EXPECT_EQ(display->getEnvelopeBitmap()->getWidth(), 576);
}

TEST(SampleDisplayObject, MissingArtworkLeavesNoBitmapAndDrawsNothingWithIt)
{
    // The empty set has to be in place before the display is built, so that no bitmap can be found
    // at any later point. This test stands outside the fixture and manages the resources itself.
    guitest::installResources({}); // no PNG at all
    auto d =
        std::make_unique<SampleEditorDisplay>(CRect(0, 0, 576, 164), nullptr, 861, 164, nullptr);
    EXPECT_EQ(d->getFixedFont(), nullptr);
    EXPECT_EQ(d->getPropFont(), nullptr);
    EXPECT_EQ(d->getMarkerBitmap(), nullptr);
    EXPECT_NE(d->getWaveformBitmap(), nullptr); // offscreen ones need no artwork
    Canvas canvas;
    d->textRect(10, 10, 100, 20);
    d->drawFixedText("ABC", &canvas.context);
    d->drawPropText("ABC", &canvas.context);
    // The fixed text moves the pen by 3 x 6 = 18 and the proportional text by 10 + 9 + 9 = 28, so
    // it ends at 56. The advance therefore cannot depend on a font bitmap being there.
    EXPECT_EQ(d->textRect.left, 10 + 18 + 10 + 9 + 9); // the pen still moves
    // The credits page runs with its real functions here, not the recording ones, and must cope
    // without font or background: the canvas stays black.
    d->setPage(3);
    d->draw(&canvas.context);
    EXPECT_EQ(canvas.at(100, 100), kBlackCColor);
    // The installed set does not belong to the display, so it has to be cleared by hand or it
    // would still be in force for the next test.
    guitest::clearResources();
}

TEST_F(SampleDisplayTest, SetPageTakesTheMagnitudeAndRestartsTheCredits)
{
    // A scroll value other than 0 makes the difference visible: choosing page 4 leaves the 700
    // alone, choosing page 3 sets it back to 0.
    display->creditsScroll = 700;
    display->setPage(-4);
    EXPECT_EQ(display->page, 4);
    EXPECT_EQ(display->creditsScroll, 700);
    display->setPage(3);
    EXPECT_EQ(display->creditsScroll, 0);
    // The smallest 32-bit integer has no positive counterpart in the same type, so simply negating
    // it would overflow. The result is only required to be positive and above 5, not to have an
    // exact value.
    display->setPage(INT32_MIN);
    EXPECT_GT(display->page, 5);
}

TEST_F(SampleDisplayTest, ColumnSettersScaleTheirColumnsAndIgnoreOthers)
{
    // Overview values are multiplied by -34, so positive samples lie above the centre line, where
    // y is smaller. The maximum 2 is held to 1 and gives -34; the minimum -2 is not held and gives
    // 68.
    display->setOverviewColumn(10, 2.f, -2.f); // only the maximum is clamped
    EXPECT_FLOAT_EQ(display->overviewHigh[10], -34.f);
    EXPECT_FLOAT_EQ(display->overviewLow[10], 68.f);
    display->setOverviewColumn(11, 0.5f, -3.f);
    EXPECT_FLOAT_EQ(display->overviewHigh[11], -17.f);
    EXPECT_FLOAT_EQ(display->overviewLow[11], 34.f);
    display->setOverviewColumn(12, 0.5f, -0.25f);
    EXPECT_FLOAT_EQ(display->overviewLow[12], 8.5f);
    // The wave columns use the factor -29: 2 becomes -58 and -1 becomes 29.
    display->setWaveColumn(3, 2.f, -1.f); // no clamping here
    EXPECT_FLOAT_EQ(display->waveHigh[3], -58.f);
    EXPECT_FLOAT_EQ(display->waveLow[3], 29.f);
    // 575 is the last column the setters accept; 576, the next one, is among the ignored ones
    // below.
    display->setWaveColumn(575, 1.f, -1.f);
    EXPECT_FLOAT_EQ(display->waveHigh[575], -29.f);

    // The two columns past the fed ones keep their values; others are ignored.
    for (int column : {-1, 576, 577, 100000, INT32_MIN})
    {
        // These values would leave a trace if they were stored: the overview entries would become
        // 0 instead of 0.5 and 1, and the wave maximum would become -29 instead of 0.
        display->setOverviewColumn(column, 0.f, 0.f);
        display->setWaveColumn(column, 1.f, 1.f);
    }
    EXPECT_FLOAT_EQ(display->overviewLow[576], 0.5f);
    EXPECT_FLOAT_EQ(display->overviewHigh[577], 1.0f);
    EXPECT_FLOAT_EQ(display->waveHigh[576], 0.f);
}

TEST_F(SampleDisplayTest, PadRecordCopiesReadWordsAndBytes)
{
    // The record is 224 bytes, or 56 words of four bytes, and the readers count in words. Byte 16
    // is word 4, byte 44 is word 11, byte 48 is word 12, and byte 89 is byte 1 of word 22, since
    // 22 x 4 + 1 = 89.
    unsigned char lfo[224] = {};
    const float rate = 0.75f;
    const int32_t shape = 4;
    std::memcpy(lfo + 16, &rate, 4);
    std::memcpy(lfo + 44, &shape, 4); // NOLINT(bugprone-not-null-terminated-result): bytes
    lfo[48] = 1;
    lfo[89] = 7;
    display->lfoCopy.copyFrom(lfo, sizeof(lfo));
    EXPECT_FLOAT_EQ(display->lfoCopy.floatAt(4), 0.75f);
    EXPECT_EQ(display->lfoCopy.intAt(11), 4);
    EXPECT_EQ(display->lfoCopy.byteAt(12, 0), 1);
    EXPECT_EQ(display->lfoCopy.byteAt(22, 1), 7);
    // Word 56 would start at byte 224, just past the end. Reading there gives 0, and the write to
    // word 500 below must do no harm either.
    EXPECT_EQ(display->lfoCopy.intAt(56), 0); // outside the record
    display->lfoCopy.setFloat(16, 0.25f);
    display->lfoCopy.setByte(17, 0, 1);
    display->lfoCopy.setInt(500, 9);
    EXPECT_FLOAT_EQ(display->lfoCopy.floatAt(16), 0.25f);
    EXPECT_EQ(display->lfoCopy.byteAt(17, 0), 1);
    // This record holds 160 bytes, so its last byte is byte 3 of word 39. The source has the same
    // size, which means that a copy of the full 1000 bytes would also read beyond this array.
    unsigned char precalc[160];
    std::memset(precalc, 0xAB, sizeof(precalc));
    display->preCalcCopy.copyFrom(precalc, 1000); // never more than the record
    EXPECT_EQ(display->preCalcCopy.byteAt(39, 3), 0xAB);
    // A short copy clears the rest of the record: after 8 bytes, word 2 reads 0 although the copy
    // before had filled it with 0xAB.
    display->preCalcCopy.copyFrom(precalc, 8);
    EXPECT_EQ(display->preCalcCopy.byteAt(1, 3), 0xAB);
    EXPECT_EQ(display->preCalcCopy.byteAt(2, 0), 0);
}

// ------------------------------------------------------------------ mouse

namespace
{
struct MouseEvent
{
    char kind;   // 'd' down, 'm' move, 'u' up
    double x, y; // display coordinates
    long word;
    // What the frame returns for the event: in the table 1 goes with a handled event and 2 with a
    // press that is not handled.
    int result;
    // The members expected after the event, in display coordinates like x and y, although the
    // event itself is sent in frame coordinates.
    double storedX, storedY;
    int32_t storedButtons;
    float value;
    const char* report; // the listener call of this event, "" for none
};
} // namespace

TEST_F(SampleDisplayTest, PressesMovesAndReleasesLeaveTheirPointsAndReport)
{
    struct Case
    {
        const char* name;
        float start;
        std::vector<MouseEvent> events;
    };
    // A handled press turns the value over, 0 to 1 or 1 to 0, and a move repeats it. A release
    // stores 512, 0 with no buttons and the value 0, wherever it happens. The double click bit is
    // 0x400, so 0x402 is stored as 2 and 0x412 as 0x12, whereas 98, which is 0x62, has no such bit
    // and stays.
    const std::vector<Case> cases = {
        {"press, moves and release",
         0.f,
         {{'d', 100, 50, 2, 1, 100, 50, 2, 1.f, "changed 861 1.000"},
          {'m', 150, 60, 2, 1, 150, 60, 2, 1.f, "changed 861 1.000"},
          {'m', 700, -30, 2, 1, 700, -30, 2, 1.f, "changed 861 1.000"}, // outside too
          {'u', 300, 100, 0, 1, 512, 0, 0, 0.f, "changed 861 0.000"}}},
        {"the value at the press decides the reported one",
         1.f,
         {{'d', 10, 10, 2, 1, 10, 10, 2, 0.f, "changed 861 0.000"},
          {'u', 10, 10, 0, 1, 512, 0, 0, 0.f, "changed 861 0.000"}}},
        {"a double click loses its bit",
         0.f,
         {{'d', 20, 30, 0x402, 1, 20, 30, 2, 1.f, "changed 861 1.000"},
          {'m', 21, 31, 0x402, 1, 21, 31, 2, 1.f, "changed 861 1.000"},
          {'u', 21, 31, 0, 1, 512, 0, 0, 0.f, "changed 861 0.000"}}},
        {"modifier words are kept whole",
         0.f,
         {{'d', 5, 6, 0x412, 1, 5, 6, 0x12, 1.f, "changed 861 1.000"},
          {'u', 5, 6, 0, 1, 512, 0, 0, 0.f, "changed 861 0.000"},
          {'d', 7, 8, 98, 1, 7, 8, 98, 1.f, "changed 861 1.000"},
          {'u', 7, 8, 0, 1, 512, 0, 0, 0.f, "changed 861 0.000"}}},
        {"a right press is not handled and stores nothing",
         0.f,
         {{'d', 40, 40, 8, 2, 55, 55, 0, 0.f, ""}, {'d', 40, 40, 0x48, 2, 55, 55, 0, 0.f, ""}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        display->setValue(c.start);
        // The stored point and buttons are reset once per case and not per event, since the events
        // of a case build on each other.
        display->storedX = display->storedY = 55;
        display->storedButtons = 0;
        for (const MouseEvent& e : c.events)
        {
            SCOPED_TRACE(testing::Message() << e.kind << " " << e.x << "," << e.y);
            // These three members are set before every event to values that a reset would change,
            // so each event's own effect can be told from what an earlier one left.
            display->draggedHandle = 5;
            display->dragPhase = 2;
            display->envelopeDirty = 0;
            // Cleared for each event so that the joined log must hold exactly one report, or none
            // for the right press. A second report would make the strings differ.
            listener.clear();
            int result = 0;
            if (e.kind == 'd') result = frame->mouseDown(wx(e.x), wy(e.y), e.word);
            if (e.kind == 'm') result = frame->mouseMoved(wx(e.x), wy(e.y), e.word);
            if (e.kind == 'u') result = frame->mouseUp(wx(e.x), wy(e.y), e.word);
            EXPECT_EQ(result, e.result);
            EXPECT_DOUBLE_EQ(display->storedX, e.storedX);
            EXPECT_DOUBLE_EQ(display->storedY, e.storedY);
            EXPECT_EQ(display->storedButtons, e.storedButtons);
            EXPECT_FLOAT_EQ(display->getValue(), e.value);
            EXPECT_EQ(kit::joined(listener.log), e.report);
            // Every press starts without a dragged handle; moves leave it to the editor.
            EXPECT_EQ(display->draggedHandle, e.kind == 'm' ? 5 : -1);
            // The drag phase ends with the release alone; a press keeps the 2 set above, even
            // though it drops the dragged handle.
            EXPECT_EQ(display->dragPhase, e.kind == 'u' ? 0 : 2);
            // Every handled event asks for the envelope to be drawn again. A right press leaves
            // the flag at 0, although it does reset the dragged handle.
            EXPECT_EQ(display->envelopeDirty, e.result == 2 ? 0 : 1);
            EXPECT_EQ(display->lastMouseButtons, 0);
        }
    }
}

TEST_F(SampleDisplayTest, HoverFindsTheHighestCornerHandleBeforeAnyCurveHandle)
{
    // All handles are first parked at negative coordinates that no test point reaches, so that
    // just the three placed below can be hit.
    for (CRect& r : display->handleRects)
        r = CRect(-50, -50, -40, -40);
    display->handleRects[1] = CRect(100, 20, 112, 32);
    display->handleRects[3] = CRect(106, 26, 118, 38); // overlaps 1
    display->handleRects[6] = CRect(100, 20, 140, 60); // a curve handle over both
    struct Case
    {
        double x, y;
        int handle;
    };
    // At 110,30 all three rectangles match and 3 wins, as the higher of the two corner handles;
    // index 6 loses although it is larger. At 100,20 handle 1 beats 6. At 119,30 the point is one
    // pixel right of 3, so only the curve handle is left.
    const Case cases[] = {
        {101, 21, 1}, {110, 30, 3}, {118, 38, 3}, // edges included
        {100, 20, 1}, {119, 30, 6}, {139, 59, 6}, {200, 100, -1},
    };
    for (const Case& c : cases)
    {
        // The button word 0 makes this a hover. With a button held, as in the mouse test, a move
        // reports a value.
        frame->mouseMoved(wx(c.x), wy(c.y), 0);
        EXPECT_EQ(display->hoveredHandle, c.handle) << c.x << "," << c.y;
    }
    // Leaving a hovered handle asks for a redraw; moving where none was does not.
    frame->mouseMoved(wx(110), wy(30), 0);
    // Drawing everything clears the dirty flag, so the check after the next move sees what that
    // move did and nothing older.
    frame->redrawAll();
    frame->mouseMoved(wx(300), wy(100), 0);
    EXPECT_TRUE(display->isDirty());
    frame->redrawAll();
    frame->mouseMoved(wx(301), wy(100), 0);
    EXPECT_FALSE(display->isDirty());
    EXPECT_EQ(display->envelopeDirty, 1);
    EXPECT_TRUE(listener.log.empty()); // hovering reports nothing
}

TEST_F(SampleDisplayTest, WheelStepsSlicesOnLoopPadsAndLeavesCodesOtherwise)
{
    struct Case
    {
        int32_t loopPad, slice, page;
        float distance;
        int32_t field, newSlice;
    };
    // On a loop pad the slice goes round within 16: 15 up gives 0, 0 down gives 15, 20 up is 21
    // and gives 5, -3 down is -4 and gives 12. Only the sign of the distance counts: -0.5 is one
    // step down, and 0 counts as up. On other pads the slice stays and the code tells the
    // direction.
    const Case cases[] = {
        {1, 15, 2, 1.f, kWheelCodeSlice, 0},   {1, 0, 2, -1.f, kWheelCodeSlice, 15},
        {1, 7, 2, 0.f, kWheelCodeSlice, 8},    {1, 20, 2, 1.f, kWheelCodeSlice, 5},
        {1, -3, 2, -1.f, kWheelCodeSlice, 12}, {0, 4, 2, 1.f, kWheelCodeUp, 4},
        {0, 4, 2, 0.f, kWheelCodeUp, 4},       {0, 4, 2, -0.5f, kWheelCodeDown, 4},
        {0, 4, 5, 1.f, kWheelCodeUp, 4},       {0, 4, 4, -1.f, kWheelCodeDown, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.loopPad << " " << c.slice << " " << c.distance);
        display->isLoopPad = c.loopPad;
        display->selectedSlice = c.slice;
        display->page = c.page;
        display->storedButtons = 0;
        display->setValue(0.f);
        listener.clear();
        // The frame gets false even though the display has acted on the step, so the return value
        // says nothing about whether anything changed.
        EXPECT_FALSE(frame->wheel(wx(200), wy(80), c.distance, 0)); // never consumed
        EXPECT_EQ(display->selectedField, c.field);
        EXPECT_EQ(display->selectedSlice, c.newSlice);
        // The report carries the unchanged value 0. Which way the wheel went has to be read from
        // selectedField and selectedSlice.
        EXPECT_EQ(kit::joined(listener.log), "changed 861 0.000");
        EXPECT_EQ(display->storedButtons, 0);
    }
}

TEST_F(SampleDisplayTest, DropsTakeTheFirstFileOnceUntilTheEditorHasIt)
{
    const CPoint where(wx(200), wy(80));
    CDragContainer text;
    text.addText("not a file");
    // A drop without a file is still answered with true, but it must not count as pending, or it
    // would block the file drop that follows.
    EXPECT_TRUE(frame->onDrop(&text, where));
    EXPECT_EQ(display->pendingDropCount, 0);

    CDragContainer files;
    files.addFile("/samples/kick.wav");
    files.addFile("/samples/snare.wav");
    EXPECT_TRUE(frame->onDrop(&files, where));
    EXPECT_STREQ(display->droppedPath, "/samples/kick.wav");
    // The count is 11 after any accepted drop: here with two files in the container, and again
    // below with one.
    EXPECT_EQ(display->pendingDropCount, 11);
    EXPECT_TRUE(display->isDirty());

    CDragContainer second;
    second.addFile("/samples/hat.wav");
    EXPECT_TRUE(frame->onDrop(&second, where)); // pending: ignored
    EXPECT_STREQ(display->droppedPath, "/samples/kick.wav");

    // The editor takes the path; a path of 255 characters fits, 256 do not.
    std::memset(display->droppedPath, 0, sizeof(display->droppedPath));
    // Setting the count back to 0 is what lets the next drop in. The path is emptied as well, so
    // that the check after the refused drop would notice even a partial copy.
    display->pendingDropCount = 0;
    // With its terminating zero the 255 character path takes 256 bytes. The longer one is refused
    // as a whole instead of being cut short, and leaves the count at 0, so the next drop is still
    // accepted.
    const std::string fits(255, 'a'), tooLong(256, 'b');
    CDragContainer longDrop, longerDrop;
    longerDrop.addFile(tooLong.c_str());
    EXPECT_TRUE(frame->onDrop(&longerDrop, where));
    EXPECT_EQ(display->pendingDropCount, 0);
    EXPECT_STREQ(display->droppedPath, "");
    longDrop.addFile(fits.c_str());
    EXPECT_TRUE(frame->onDrop(&longDrop, where));
    EXPECT_EQ(std::string(display->droppedPath), fits);
    EXPECT_EQ(display->pendingDropCount, 11);

    CDragContainer empty;
    // Without this the empty container would be ignored as a drop during a pending one, and the
    // check would prove nothing about empty containers.
    display->pendingDropCount = 0;
    // Called on the display directly, because these two calls are about its own handling of an
    // empty and a null container and not about how the frame passes drops on.
    EXPECT_TRUE(display->onDrop(&empty, CPoint(0, 0)));
    EXPECT_EQ(display->pendingDropCount, 0);
    EXPECT_TRUE(display->onDrop(nullptr, CPoint(0, 0)));
}

TEST_F(SampleDisplayTest, DragEnterAndLeaveSetTheCursor)
{
    CDragContainer files;
    files.addFile("/a.wav");
    // The order matters: entering sets the copy cursor, and leaving replaces it with the
    // not-allowed one instead of restoring what was there before.
    frame->onDragEnter(&files, CPoint(wx(100), wy(100)));
    EXPECT_EQ(frame->getCursor(), kCursorCopy);
    EXPECT_TRUE(display->isDirty());
    frame->onDragLeave(&files, CPoint(wx(100), wy(100)));
    EXPECT_EQ(frame->getCursor(), kCursorNotAllowed);
}

// ------------------------------------------------------------------ draw

TEST_F(SampleDisplayTest, DrawCallsThePageOfTheCurrentPageNumber)
{
    struct Case
    {
        int page;
        uint8_t creditsRendered;
        // The recorded names in call order, joined by single spaces; an empty string means that no
        // page function may run.
        const char* calls;
        CColor shows; // at display point (300, 100)
    };
    // Pages 0, 1 and 7 get the background and nothing else. Page 3 draws the credits picture first
    // if it is not yet marked as rendered and then scrolls it; once marked, it only scrolls. Pages
    // 2, 4 and 5 call their page function without a background from draw().
    const Case cases[] = {
        {0, 0, "", kDisplayBack},
        {1, 0, "", kDisplayBack},
        {7, 0, "", kDisplayBack},
        {2, 0, "sample", kContainerBack}, // the sample page paints its own background
        {3, 0, "render scroll", kDisplayBack},
        {3, 1, "scroll", kDisplayBack},
        {4, 0, "lfo", kContainerBack}, // no background: the container's shows
        {5, 0, "precalc", kContainerBack},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "page " << c.page);
        display->page = c.page;
        display->creditsRendered = c.creditsRendered;
        display->calls.clear();
        display->offsets.clear();
        // The idle call redraws dirty views, so without this a case could pass or fail on the
        // pixels of the one before it.
        display->setDirty(true);
        frame->idle();
        std::string calls;
        for (const std::string& s : display->calls)
            calls += (calls.empty() ? "" : " ") + s;
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(at(300, 100), c.shows);
        EXPECT_FALSE(display->isDirty());
        // The offset must be the display's position in the frame for each call, which is what lets
        // page functions draw in display coordinates.
        for (const CPoint& o : display->offsets)
            EXPECT_EQ(o, CPoint(kOx, kOy));
    }
    // The sample page starts with thin lines and no antialiasing.
    display->page = 2;
    display->setDirty(true);
    frame->idle();
    EXPECT_EQ(display->lineWidth, 1);
    EXPECT_EQ(display->drawMode, kAliasing);
}

TEST_F(SampleDisplayTest, TransparentDisplayDrawsItsBackgroundTransparently)
{
    // A background whose black pixels become transparent shows the container.
    install({{154, guitest::solidPng(576, 164, kBlackCColor)},
             {161, guitest::solidPng(576, 168, kContainerBack)}});
    // Created after the artwork above is installed, because the bitmap is looked up by its number
    // at that moment.
    CBitmap* black = new CBitmap(154);
    black->setTransparentColor(kBlackCColor);
    display->setBackground(black);
    // Gives up the reference that came with new. The display keeps its own, and it needs it, since
    // both draws below still use the bitmap.
    black->forget();
    display->setTransparency(true);
    display->setDirty(true);
    frame->idle();
    EXPECT_EQ(at(300, 100), kContainerBack);
    // The bitmap and its transparent colour stay as they are; turning off the flag of the view is
    // enough to make the black pixels cover the container.
    display->setTransparency(false);
    display->setDirty(true);
    frame->idle();
    EXPECT_EQ(at(300, 100), kBlackCColor);
}

// ------------------------------------------------------------------ shared drawing

TEST_F(SampleDisplayTest, FixedTextAdvancesSixPerGlyphFromTextRect)
{
    Canvas canvas;
    // The rectangle acts as the pen: its left and top are where the next glyph goes, and drawing
    // text moves it.
    display->textRect(10, 20, 200, 40);
    const char text[] = {'A', 'B', (char)0xC8, '~', (char)127, 'z', 0};
    display->drawFixedText(text, &canvas.context);
    // The test font colours its pixels by glyph and column, so one pixel tells which cell was
    // copied and which column of it. Cells count from the space, which makes '}' cell 125 - 32 =
    // 93.
    auto glyph = [&](int x, int y) { return kit::glyphOf(canvas.at(x, y), kFixedMark); };
    EXPECT_EQ(glyph(10, 20), glyphOfChar('A'));
    EXPECT_EQ(glyph(15, 27), glyphOfChar('A', 5));
    EXPECT_EQ(glyph(16, 20), glyphOfChar('B'));
    EXPECT_EQ(glyph(22, 20), glyphOfChar(' ')); // a signed code below 32: the space glyph
    EXPECT_EQ(glyph(28, 20), Glyph({93, 0}));   // above 125: '}'
    EXPECT_EQ(glyph(34, 20), Glyph({93, 0}));
    EXPECT_EQ(glyph(40, 20), glyphOfChar('z'));
    EXPECT_EQ(glyph(46, 20), Glyph{});
    EXPECT_EQ(glyph(40, 28), Glyph{}); // 8 rows: the bottom is top + 8
    // Six glyphs of 6 pixels take the pen from 10 to 46. The rectangle ends with no width, and its
    // bottom moves from 40 to 28, so a caller must set it again before drawing into the old area.
    EXPECT_EQ(display->textRect, CRect(46, 20, 46, 28));
    EXPECT_EQ(display->lastGlyphWidth, 6);
}

TEST_F(SampleDisplayTest, PropTextUsesWholeCellsAndKeepsTheBottom)
{
    Canvas canvas;
    display->textRect(30, 40, 300, 52);
    // An empty text draws no glyph, so the last width stays at its starting value of 5.
    display->drawPropText("", &canvas.context);
    EXPECT_EQ(display->lastGlyphWidth, 5);
    display->drawPropText("Ai", &canvas.context);
    const int a = 'A' - 32, i = 'i' - 32;
    // The table holds the left edge of each cell, so a width is the distance to the next entry.
    const int wa = kPropFontGlyphX[a + 1] - kPropFontGlyphX[a];
    const int wi = kPropFontGlyphX[i + 1] - kPropFontGlyphX[i];
    EXPECT_EQ(propGlyphOf(canvas.at(30, 41)), Glyph({a, 0}));
    // The last column of 'A' sits directly beside the first column of 'i' checked next: no gap is
    // added between cells.
    EXPECT_EQ(propGlyphOf(canvas.at(30 + wa - 1, 50)), Glyph({a, wa - 1}));
    EXPECT_EQ(propGlyphOf(canvas.at(30 + wa, 41)), Glyph({i, 0}));
    EXPECT_EQ(propGlyphOf(canvas.at(30 + wa + wi, 41)), Glyph{});
    EXPECT_EQ(display->lastGlyphWidth, wi);
    EXPECT_EQ(display->textRect, CRect(30 + wa + wi, 40, 30 + wa + wi, 52));
    // Codes outside the cells: the first cell below 32, the last above 125.
    display->textRect(30, 80, 300, 92);
    // As a signed char 0x90 is negative, so it falls under the codes below 32, while 126 is just
    // above the last cell.
    const char odd[] = {(char)0x90, (char)126, 0};
    display->drawPropText(odd, &canvas.context);
    EXPECT_EQ(propGlyphOf(canvas.at(30, 81)), Glyph({0, 0}));
    EXPECT_EQ(propGlyphOf(canvas.at(30 + kPropFontGlyphX[1], 81)), Glyph({93, 0}));
}

TEST_F(SampleDisplayTest, CornerMarksFrameTheValueAndItsLabel)
{
    Canvas canvas;
    // One pixel lines without antialiasing make every mark an exact colour, which the comparison
    // and the count below need.
    canvas.context.setLineWidth(1);
    canvas.context.setDrawMode(kAliasing);
    // The marks go around a larger area than the given rectangle: 100 - 9 = 91 on the left, 100 -
    // 8 = 92 at the top for the label, 131 + 2 = 133 on the right, and the bottom stays at 112.
    display->drawCornerMarks(CRect(100, 100, 131, 112), &canvas.context);
    const CColor accent = kEditorColors[kColorAccent];
    // a = 91, t = 92, c = 133, d = 112.
    const std::pair<int, int> marks[] = {{91, 92},   {92, 92},  {91, 94},   {133, 92},
                                         {132, 92},  {133, 94}, {133, 112}, {132, 112},
                                         {133, 110}, {91, 112}, {92, 112},  {91, 110}};
    for (auto [x, y] : marks)
        EXPECT_EQ(canvas.at(x, y), accent) << x << "," << y;
    // The counted area reaches beyond the marks on all sides, so a line drawn too long or in the
    // wrong place changes the sum. Each corner has two pixels across and two more down its side,
    // four in all.
    int inked = 0;
    for (int y = 80; y < 130; ++y)
        for (int x = 80; x < 150; ++x)
            inked += canvas.at(x, y) == accent;
    EXPECT_EQ(inked, 12 + 4); // twelve distinct pixels above plus the four middle ones
    EXPECT_EQ(canvas.context.getFrameColor(), kGreyCColor);
}

TEST_F(SampleDisplayTest, ValueBarsAndCheckBoxes)
{
    const CColor frameC = MakeCColor(200, 0, 0), fill = MakeCColor(0, 200, 0);
    struct Case
    {
        float value;
        bool marker;
        int from, to; // filled columns relative to x, inclusive
    };
    // The inside of the outline is the 35 columns from -5 to 29. A marker is two columns wide and
    // travels from -5 at 0 to 28 at 1. A bar grows from the middle: 0.25 fills the nine columns 3
    // to 11 to the left, 0.75 the nine columns 12 to 20 to the right.
    const Case cases[] =
        {
            {0.5f, true, 11, 12},  {0.f, true, -5, -4},    {1.f, true, 28, 29},
            {0.25f, false, 3, 11}, {0.75f, false, 12, 20}, {1.f, false, 12, 29},
            {1.7f, false, 12, 29}, // out of range: held inside the outline
            {-2.f, false, -5, 11},
        };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.value << (c.marker ? " marker" : " bar"));
        Canvas canvas;
        canvas.context.setDrawMode(kAliasing);
        // The bar takes its outline and fill from the context, so a caller has to set both colours
        // first.
        canvas.context.setFrameColor(frameC);
        canvas.context.setFillColor(fill);
        const int x = 100, y = 50;
        display->drawValueBar(&canvas.context, x, y, c.value, c.marker);
        EXPECT_EQ(canvas.at(x - 6, y + 5), frameC); // the outline (x - 6, y + 3)-(x + 31, y + 9)
        EXPECT_EQ(canvas.at(x + 30, y + 5), frameC);
        EXPECT_EQ(canvas.at(x + 10, y + 3), frameC);
        EXPECT_EQ(canvas.at(x + 10, y + 8), frameC);
        for (int dx = -5; dx <= 29; ++dx)
        {
            const bool filled = dx >= c.from && dx <= c.to;
            EXPECT_EQ(canvas.at(x + dx, y + 6), filled ? fill : kBlackCColor) << dx;
        }
        EXPECT_EQ(canvas.at(x + 40, y + 6), kBlackCColor);
    }

    Canvas canvas;
    canvas.context.setDrawMode(kAliasing);
    // The box counts as checked from somewhere above 0.005 up to 0.01, so a tiny value still shows
    // as off.
    display->drawCheckBox(&canvas.context, 20, 30, 0.005f);
    display->drawCheckBox(&canvas.context, 40, 30, 0.01f);
    EXPECT_EQ(canvas.at(20, 30), kGreyCColor);
    EXPECT_EQ(canvas.at(25, 35), kGreyCColor);
    EXPECT_EQ(canvas.at(22, 32), kBlackCColor);
    EXPECT_EQ(canvas.at(42, 32), kEditorColors[kColorAccent]);
    EXPECT_EQ(canvas.at(41, 34), kEditorColors[kColorAccent]);
    EXPECT_EQ(canvas.at(40, 30), kGreyCColor);
}

TEST_F(SampleDisplayTest, PageTabsFillTheShownPagesTab)
{
    const CColor navy = kEditorColors[kColorDeepNavy];
    const CColor tinted = MakeCColor(6, 64, 6); // 0C 80 0C at half alpha over black
    for (int page : {2, 4, 5})
    {
        SCOPED_TRACE(testing::Message() << "page " << page);
        Canvas canvas;
        display->page = page;
        display->drawPageTabs(&canvas.context);
        EXPECT_EQ(canvas.at(397, 154), navy);
        EXPECT_EQ(canvas.at(443, 163), navy);
        EXPECT_EQ(canvas.at(451, 154), navy);
        EXPECT_EQ(canvas.at(497, 163), navy);
        // The left tab belongs to page 5 and the right one to page 4; on page 2 neither is filled.
        // The comparison allows a small difference because blending at half alpha may round either
        // way.
        EXPECT_TRUE(guitest::near(canvas.at(398, 155), page == 5 ? tinted : kBlackCColor))
            << guitest::str(canvas.at(398, 155));
        EXPECT_TRUE(guitest::near(canvas.at(452, 155), page == 4 ? tinted : kBlackCColor))
            << guitest::str(canvas.at(452, 155));
        EXPECT_EQ(canvas.context.getFrameColor(), kGreyCColor);
    }
    Canvas canvas;
    // On page 2 no tint lies under the text, so the pixel colours can still be read back as
    // glyphs.
    display->page = 2;
    display->drawPageTabs(&canvas.context);
    auto glyph = [&](int x, int y) { return kit::glyphOf(canvas.at(x, y), kFixedMark); };
    // At six pixels per glyph, 435 is the seventh character of the left label, since 399 + 6 x 6 =
    // 435. The right label starts with spaces at 452, and its 'L' is the third character, at 464.
    EXPECT_EQ(glyph(399, 156), glyphOfChar('P'));
    EXPECT_EQ(glyph(435, 156), glyphOfChar('C'));
    EXPECT_EQ(glyph(452, 156), glyphOfChar(' '));
    EXPECT_EQ(glyph(464, 156), glyphOfChar('L'));
    EXPECT_EQ(glyph(482, 162), glyphOfChar(' ', 0));
}

// ------------------------------------------------------------------ snapshot

namespace
{
// A stand-in page that only shows the shared drawing operations.
class SharedDrawingDemo : public SampleEditorDisplay
{
public:
    using SampleEditorDisplay::SampleEditorDisplay;
    // Both page functions lead to the same drawing, so the pictures of pages 4 and 5 differ in
    // which tab is filled.
    void drawLfoPage(CDrawContext* c) override { demo(c); }
    void drawPreCalcPage(CDrawContext* c) override { demo(c); }
    void demo(CDrawContext* c)
    {
        textRect(20, 14, 200, 26);
        drawPropText("Proportional font", c);
        textRect(20, 34, 300, 42);
        drawFixedText("FIXED FONT 0123456789 %-+:", c);
        c->setFrameColor(kEditorColors[kColorAccent]);
        c->setFillColor(kEditorColors[kColorAccent]);
        const float values[] = {0.f, 0.25f, 0.5f, 0.75f, 1.f};
        for (int i = 0; i < 5; ++i)
        {
            // The check box has a grey outline, so the frame colour is set again in every round
            // and the bars do not depend on what the previous box left behind.
            c->setFrameColor(kEditorColors[kColorAccent]);
            drawValueBar(c, 30 + 60 * i, 60, values[i], false);
            drawValueBar(c, 30 + 60 * i, 80, values[i], true);
            drawCheckBox(c, 30 + 60 * i, 100, values[i]);
        }
        // With the margins checked in the corner test, the marks run from 87,74 to 129,94, around
        // the second column of the marker bars.
        drawCornerMarks(CRect(96, 82, 127, 94), c);
        drawPageTabs(c);
    }
};
} // namespace

TEST(SampleDisplaySnapshot, BackgroundPagesAndTheSharedDrawing)
{
    // Installed before any display is made, so that the display finds its real bitmaps.
    displaykit::installRealArtwork();
    kit::SnapshotSheet sheet(2);
    {
        // The inner block ends the life of the display before the resources are cleared, so the
        // artwork is there for as long as the display is.
        displaykit::RealDisplay<SharedDrawingDemo> r;
        for (int page : {0, 4, 5})
        {
            r.display->setPage(page);
            r.snap(sheet);
        }
    }
    guitest::clearResources();
    const std::string path = sheet.write("SampleDisplay");
    // An empty path means that the sheet was not written. The content of the picture is not
    // compared with anything; the printed path is there so that a person can look at it.
    EXPECT_FALSE(path.empty());
    std::printf("snapshot: %s\n", path.c_str());
}
