// The parameter display: its texts by format, where and from which strip
// their glyphs are drawn, the corner marks, and the drag gestures with their
// reports and mouse words.
#include "controls/CParamDisplay2.h"
#include "controls/BitmapFonts.h"
#include "controls/EditorPalette.h"
#include "tests/controls/DisplayControlsKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using kit::Glyph;
using kit::glyphOfChar;

namespace
{

// Tests a text display at three levels. The text builder is called on its own with a format, a
// value and, for times, a length and rate. Displays in a frame are then drawn with coded font
// strips, so that a pixel tells which character, which column of it and which strip it came from.
// Last, mouse events are sent through the frame and the value, results, log and recorded words are
// compared. The fixture gives each test a fresh frame and listener; the final test draws real
// artwork for viewing.
constexpr int kBrightMark = 200;
constexpr int kDimMark = 150;

// The default length and rate are those a new display holds; only the time formats have cases that
// change them.
std::string textOf(int format, float v, float length = 100.f, float rate = 44.1f)
{
    char out[32];
    CParamDisplay2::formatText(format, v, length, rate, out);
    return std::string(out);
}

// The two strips carry different marks, so reading a pixel with the wrong mark does not pass for
// the right strip.
class ParamDisplayTest : public kit::WindowTest
{
protected:
    void SetUp() override
    {
        install({{kFixedFontBright, kit::codedFixedFont(kBrightMark)},
                 {kFixedFontDim, kit::codedFixedFont(kDimMark)}});
        makeFrame(false);
    }
    // The display belongs to the frame once added; the returned pointer is only for reaching it
    // during the test.
    CParamDisplay2* display(const CRect& r, int format, long tag, float value = 0.f)
    {
        auto* d = add(new CParamDisplay2(r, &listener, tag));
        d->setFormat(format);
        d->setValue(value);
        return d;
    }
    // Gives the character and the column within it at a window pixel. An empty Glyph is what the
    // tests expect where nothing was drawn.
    Glyph glyphAt(int x, int y, int mark = kBrightMark) const
    {
        return kit::glyphOf(pixel(x, y), mark);
    }
};

} // namespace

// ------------------------------------------------------------------ texts

TEST(ParamDisplayText, EveryFormatBuildsItsText)
{
    struct Case
    {
        int format;
        float value;
        const char* text;
    };
    // Notes and controllers use value * 128, with 0 and 128 both meaning OFF: 60 / 128 is note 60,
    // "C 3 ". An output pair is the whole part of value * 7: 0.6 gives 4.2, the fifth pair,
    // "9/10". Timing is (value - 0.5) * 200, so 0.75 gives 50.0. A leading byte 1 or 2 is a nudge
    // in pixels, not a character. It stands in a literal of its own because a hex escape would
    // otherwise swallow the digits after it.
    const Case cases[] = {
        {kFormatNoteName, 0.f, "OFF"},
        {kFormatNoteName, 1.f, "OFF"},
        {kFormatNoteName, 60.f / 128.f, "C 3 "},
        {kFormatNoteName, 61.f / 128.f, "C#3 "},
        {kFormatNoteName, 1.f / 128.f, "C#-2"},
        {kFormatNoteName, 127.f / 128.f, "G 8 "},
        {kFormatNoteName, 1.7f, "OFF"}, // beyond the range: held at 128
        {kFormatNoteName, -0.3f, "OFF"},
        {kFormatDigit, 0.f,
         "\x02"
         "0"},
        {kFormatDigit, 0.25f,
         "\x02"
         "2"},
        {kFormatDigit, 1.f,
         "\x02"
         "8"},
        {kFormatDigit, 40.f,
         "\x02"
         "9"}, // one digit whatever comes in
        {kFormatLoopBpm, 0.625f, "BPM 1x"},
        {kFormatLoopBpm, 0.f, "BPM fix"},
        {kFormatLoopBpm, 0.125f, "BPM /16"},
        {kFormatLoopBpm, 0.25f, "BPM /8 "},
        {kFormatLoopBpm, 0.5f, "BPM /2 "},
        {kFormatLoopBpm, 1.f, "BPM 8x"},
        {kFormatLoopMode, 0.f, "resample"},
        {kFormatLoopMode, 0.4f, "slice   "},
        {kFormatLoopMode, 0.7f, "stretch "},
        {kFormatTiming, 0.5f, " --  "},
        {kFormatTiming, 0.f, "-100."},
        {kFormatTiming, 1.f, "100.0"},
        {kFormatTiming, 0.75f, "50.0"},
        {kFormatMidiCc, 0.f, "OFF"},
        {kFormatMidiCc, 1.f / 128.f, "  1"},
        {kFormatMidiCc, 127.f / 128.f, "127"},
        {kFormatMidiCc, 1.f, "OFF"},
        {kFormatOutputPair, 0.f,
         "\x01"
         "1/2"},
        {kFormatOutputPair, 0.6f,
         "\x01"
         "9/10"},
        {kFormatOutputPair, 0.75f, "11/12"},
        {kFormatOutputPair, 1.f, "15/16"},
        {kFormatOutputPair, 3.f, "15/16"},
        {kFormatSustain, 0.f, "S:  0"},
        {kFormatSustain, 0.5f, "S: 50"},
        {kFormatSustain, 1.f, "S:100"},
        {kFormatFilterMod, 0.f, "Bi  "},
        {kFormatFilterMod, 0.3f, "Uni "},
        {kFormatFilterMod, 0.6f, "Fall"},
        {kFormatFilterMod, 0.9f, "Env "},
        {kFormatGroup, 0.f, " -"},
        {kFormatGroup, 0.2f, " 1"},
        {kFormatGroup, 0.5f, " 4"},
        {kFormatGroup, 0.6f, " 1*"},
        {kFormatGroup, 1.f, " 4*"},
        {kFormatLock, 0.5f, "lock    "},
        {kFormatLock, 0.49f, "unlock  "},
        {7, 0.5f, "     "},
        {kFormatNoteName, std::nanf(""), "OFF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textOf(c.format, c.value), c.text)
            << "format " << c.format << " value " << c.value;
}

TEST(ParamDisplayText, TimeFormatsUseTheLengthAndRate)
{
    struct Case
    {
        int format;
        float value, length, rate;
        const char* text;
    };
    // The time in milliseconds is value * length / rate, with the rate in samples per millisecond:
    // 0.5 * 44100 / 44.1 = 500. From 1000 ms on the text changes to seconds, so 441000 samples
    // read "10.0". A rate of 0, or a quotient too large for a float, must give "000".
    const Case cases[] = {
        {kFormatHoldTime, 0.5f, 44100.f, 44.1f, "H:500"},
        {kFormatHoldTime, 1.f, 44100.f, 44.1f, "H:1.00"},
        {kFormatHoldTime, 0.005f, 44100.f, 44.1f, "H:005"},
        {kFormatReleaseTime, 0.5f, 44100.f, 44.1f, "R:500"},
        {kFormatAttackTime, 0.5f, 44100.f, 44.1f, "A:500"},
        {kFormatDecayTime, 0.5f, 44100.f, 44.1f, "D:500"},
        {kFormatHoldTime, 1.f, 100.f, 44.1f, "H:002"}, // the values a new display holds
        {kFormatHoldTime, 1.f, 441000.f, 44.1f, "H:10.0"},
        {kFormatHoldTime, 1.f, 44100.f, 0.f, "H:000"},  // no division by a rate of 0
        {kFormatHoldTime, 1.f, 0.f, 44.1f, "H:000"},    // a length of 0
        {kFormatHoldTime, 1.f, 3e38f, 1e-30f, "H:000"}, // an overflowing time
    };
    for (const Case& c : cases)
        EXPECT_EQ(textOf(c.format, c.value, c.length, c.rate), c.text)
            << c.value << " " << c.length << " " << c.rate;
}

TEST(ParamDisplayText, SetTextKeepsAtMost31CharactersAndCapitalisesForNoteNames)
{
    CParamDisplay2 d(CRect(0, 0, 27, 9));
    d.setFormat(kFormatTiming);
    // 36 characters go in; the 26 letters and the first five digits remain. The timing format
    // leaves the case alone, so the capitals below come from the note format.
    d.setText("abcdefghijklmnopqrstuvwxyz0123456789");
    EXPECT_EQ(std::string(d.getText()), "abcdefghijklmnopqrstuvwxyz01234");
    d.setFormat(kFormatNoteName);
    d.setText("c#3 x");
    EXPECT_EQ(std::string(d.getText()), "C#3 X");
}

// The range is the number of pixels of plain dragging that takes the value from 0 to 1. A format
// number without a range of its own, such as 99, gets 300.
TEST(ParamDisplayText, DragRangeFollowsTheFormat)
{
    const std::pair<int, float> cases[] = {{0, 768},  {21, 768}, {3, 80},    {12, 360}, {13, 360},
                                           {17, 60},  {18, 60},  {19, 1600}, {24, 120}, {31, 16},
                                           {27, 300}, {25, 300}, {99, 300}};
    CParamDisplay2 d(CRect(0, 0, 27, 9));
    for (auto [format, range] : cases)
    {
        // The format has to be set first, since setDragRange picks the range from it.
        d.setFormat(format);
        d.setDragRange();
        EXPECT_EQ(d.dragRange, range) << "format " << format;
    }
}

// ------------------------------------------------------------------ drawing

TEST_F(ParamDisplayTest, BrightTextStartsThreeRightOneDownAndNudges)
{
    // Output pair at 0: a one-pixel nudge, then "1/2" with a 7-pixel last cell.
    display(CRect(119, 607, 146, 616), kFormatOutputPair, 787, 0.f);
    // Chain length at 0.25: a two-pixel nudge, then "2".
    display(CRect(385, 28, 400, 37), kFormatDigit, 836, 0.25f);
    redraw();

    // The pen starts at 119 + 3 = 122 and the nudge byte moves it to 123. Cells are 6 pixels wide,
    // so the next characters start at 129 and 135; the row starts at 607 + 1.
    EXPECT_EQ(glyphAt(122, 608), Glyph{}); // the nudged pixel stays empty
    EXPECT_EQ(glyphAt(123, 608), glyphOfChar('1'));
    EXPECT_EQ(glyphAt(129, 608), glyphOfChar('/'));
    EXPECT_EQ(glyphAt(135, 608), glyphOfChar('2'));
    EXPECT_EQ(glyphAt(140, 615), glyphOfChar('2', 5)); // down to the display's bottom
    // Five characters count and the fifth is the terminator: no widened cell.
    EXPECT_EQ(glyphAt(141, 608), Glyph{});
    EXPECT_EQ(glyphAt(135, 607), Glyph{}); // row top + 0 is free

    // 385 + 3 + 2 = 390, so the two-pixel nudge leaves 388 and 389 empty.
    EXPECT_EQ(glyphAt(389, 29), Glyph{});
    EXPECT_EQ(glyphAt(390, 29), glyphOfChar('2'));
    // The last cell is 7 pixels wide, one more than a glyph, so its extra column shows the start
    // of the next glyph in the strip: '3' follows '2'.
    EXPECT_EQ(glyphAt(396, 29), glyphOfChar('3')); // the only glyph is the last one
}

TEST_F(ParamDisplayTest, ShortTextsArePaddedToThreeAndFixedCountsStopAtTheTerminator)
{
    auto* group = display(CRect(454, 640, 481, 649), kFormatGroup, 789, 0.f); // " -"
    display(CRect(183, 563, 228, 572), kFormatLoopBpm, 757, 0.625f);          // "BPM 1x", 8 counted
    redraw();
    EXPECT_EQ(glyphAt(457, 641), glyphOfChar(' '));
    EXPECT_EQ(glyphAt(463, 641), glyphOfChar('-'));
    EXPECT_EQ(glyphAt(469, 641), glyphOfChar(' ')); // the pad blank, 7 wide
    // The blank at 469 is the last cell, so its seventh column shows the start of '!', the glyph
    // after the blank in the strip.
    EXPECT_EQ(glyphAt(475, 641), glyphOfChar('!'));
    (void)group;

    // The 'x' is character 5 counting from 0, so it starts 5 * 6 = 30 pixels after the pen's start
    // at 183 + 3.
    EXPECT_EQ(glyphAt(186 + 30, 564), glyphOfChar('x'));
    EXPECT_EQ(glyphAt(186 + 35, 564), glyphOfChar('x', 5));
    EXPECT_EQ(glyphAt(186 + 36, 564), Glyph{}); // the terminators inside the count draw nothing
}

TEST_F(ParamDisplayTest, StylesChooseTheStripOrNothing)
{
    auto* d = display(CRect(289, 563, 334, 572), kFormatFilterMod, 779, 0.f); // "Bi  "
    d->setStyle(kDisplayStyleDim);
    auto* hidden = display(CRect(119, 623, 146, 632), kFormatNoteName, 785, 0.f);
    hidden->setStyle(kDisplayStyleHidden);
    redraw();
    EXPECT_EQ(glyphAt(292, 564, kDimMark), glyphOfChar('B'));
    EXPECT_EQ(glyphAt(298, 564, kDimMark), glyphOfChar('i'));
    // The fourth character starts at 292 + 18 = 310, so 315 is the last column of its six-pixel
    // cell.
    EXPECT_EQ(glyphAt(315, 564, kDimMark), glyphOfChar(' ', 5));
    EXPECT_EQ(pixel(316, 564), kBlackCColor); // the dim drawer widens no last cell
    // Scans the hidden display's whole rectangle, because one stray pixel of text or background
    // would break the rule that this style draws nothing.
    for (int x = 119; x < 146; ++x)
        for (int y = 623; y < 632; ++y)
            ASSERT_EQ(pixel(x, y), kBlackCColor) << x << "," << y;

    // Any other style draws the same text from the bright strip.
    d->setStyle(0);
    redraw();
    EXPECT_EQ(glyphAt(292, 564), glyphOfChar('B'));
    EXPECT_EQ(glyphAt(316, 564), glyphOfChar('!')); // the widened last cell
}

TEST_F(ParamDisplayTest, HighCharacterCodesNeverMoveThePenBackwards)
{
    // Used without a frame: the text goes straight into an offscreen bitmap whose pixels can be
    // read back.
    CParamDisplay2 d(CRect(10, 10, 80, 19));
    CBitmap canvas(100, 30);
    COffscreenContext context(nullptr, &canvas, true);
    // The casts give codes that are negative where char is signed. Each must still advance the pen
    // by one cell, so the glyphs are expected at 13, 19, 25 and 31.
    const char text[] = {(char)0xC8, 'A', (char)0x80, 'B', 0};
    d.drawBrightText(&context, text);
    auto at = [&](int x) { return kit::glyphOf(canvas.getPixel(x, 11), kBrightMark); };
    // 93 is 125 - 32, the place of '}' in a strip that starts at the blank.
    EXPECT_EQ(at(13), Glyph({93, 0})); // '}' for a code above 125
    EXPECT_EQ(at(19), glyphOfChar('A'));
    EXPECT_EQ(at(25), Glyph({93, 0}));
    EXPECT_EQ(at(31), glyphOfChar('B'));
    // No pixels are checked here; the call only has to return.
    d.drawDimText(&context, text); // the dim drawer reads no table entry past the end
}

TEST_F(ParamDisplayTest, HoverDrawsCornerMarksAndReports)
{
    auto* d = display(CRect(289, 563, 334, 572), kFormatSustain, 769, 0.5f);
    redraw();
    // A word of 0 is a move with no button down, which is enough to enter the display.
    frame->mouseMoved(300, 567, 0);
    EXPECT_TRUE(d->hovered);
    EXPECT_EQ(kit::joined(listener.log), "hover 769");
    redraw();
    const CColor accent = kEditorColors[kColorAccent];
    // (a, b) = (289, 563), (c', d') = (333, 571).
    const std::pair<int, int> marks[] = {{289, 563}, {290, 563}, {289, 565}, {333, 563},
                                         {332, 563}, {333, 565}, {333, 571}, {332, 571},
                                         {333, 569}, {289, 571}, {290, 571}, {289, 569}};
    for (auto [x, y] : marks)
        EXPECT_EQ(pixel(x, y), accent) << x << "," << y;
    // The first pixels past the top left mark, one to the right and one below, show that the marks
    // end there and are not a full border.
    EXPECT_NE(pixel(291, 563), accent);
    EXPECT_NE(pixel(289, 566), accent);

    // y = 590 is below the display, so the frame treats this as leaving it.
    frame->mouseMoved(300, 590, 0);
    EXPECT_FALSE(d->hovered);
    redraw();
    for (auto [x, y] : marks)
        EXPECT_NE(pixel(x, y), accent) << x << "," << y;
}

// ------------------------------------------------------------------ gestures

namespace
{
// dy counts upward, opposite to window coordinates, so the loop subtracts it from the press
// point's y.
struct Event
{
    char kind;     // 'd' down, 'm' move, 'u' up
    double dx, dy; // from the press point (300, 567): right and up
    long word;
};

// results has one entry per event, while value, log and lastWord describe the state after the last
// one.
struct GestureCase
{
    const char* name;
    float start;
    std::vector<Event> events;
    float value;
    std::vector<int> results;
    std::string log;
    int32_t lastWord;
};
} // namespace

// The value changes by (right + up) / range: 60 + 30 pixels over 300 give 0.3. Shift multiplies
// the range by 3.14, so 471 of 942 pixels give 0.5. Pressing Shift halfway starts a new count at
// the current value: 0.5, then 314 / 942 more, gives 0.833, and the move that only adds Shift
// reports nothing. A value already held at 0 is likewise not reported again.
TEST_F(ParamDisplayTest, DragGesturesGiveValuesReportsAndWords)
{
    // Format 27 (sustain): 300 pixels for the full range, 942 with Shift.
    const std::vector<GestureCase> cases = {
        {"plain drag up",
         0.f,
         {{'d', 0, 0, 2}, {'m', 0, 150, 2}, {'m', 0, 300, 2}, {'u', 0, 300, 0}},
         1.f,
         {1, 1, 1, 1},
         "begin 769 | changed 769 0.500 | hover 769 | changed 769 1.000 | hover 769 | end 769",
         0},
        {"right and up add",
         0.f,
         {{'d', 0, 0, 2}, {'m', 60, 30, 2}, {'u', 60, 30, 0}},
         0.3f,
         {1, 1, 1},
         "begin 769 | changed 769 0.300 | hover 769 | end 769",
         0},
        {"down past the end stops at 0 and reports once",
         0.2f,
         {{'d', 0, 0, 2}, {'m', 0, -100, 2}, {'m', 0, -200, 2}, {'u', 0, -200, 0}},
         0.f,
         {1, 1, 1, 1},
         "begin 769 | changed 769 0.000 | hover 769 | end 769",
         0},
        {"shift from the start needs 942 pixels",
         0.f,
         {{'d', 0, 0, 18}, {'m', 0, 471, 18}, {'m', 0, 942, 18}, {'u', 0, 942, 16}},
         1.f,
         {1, 1, 1, 1},
         "begin 769 | changed 769 0.500 | hover 769 | changed 769 1.000 | hover 769 | end 769",
         16},
        {"shift halfway keeps the value and slows down",
         0.f,
         {{'d', 0, 0, 2}, {'m', 0, 150, 2}, {'m', 0, 150, 18}, {'m', 0, 464, 18}, {'u', 0, 464, 0}},
         0.5f + 314.f / 942.f,
         {1, 1, 1, 1, 1},
         "begin 769 | changed 769 0.500 | hover 769 | changed 769 0.833 | hover 769 | end 769",
         0},
        {"a double click is recorded with its bit and drags",
         0.f,
         {{'d', 0, 0, 0x402}, {'m', 0, 30, 2}},
         0.1f,
         {1, 1},
         "begin 769 | changed 769 0.100 | hover 769",
         0x402},
        {"right press is not handled but recorded", 0.4f, {{'d', 0, 0, 8}}, 0.4f, {2}, "", 8},
        {"control+left resets to the default",
         0.4f,
         {{'d', 0, 0, 34}},
         1.f,
         {3},
         "begin 769 | changed 769 1.000 | end 769",
         34},
        {"control+left at the default reports nothing",
         1.f,
         {{'d', 0, 0, 34}},
         1.f,
         {3},
         "begin 769 | end 769",
         34},
    };

    for (const GestureCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets a new display, so no drag state or recorded word carries over from the
        // one before.
        auto* d = display(CRect(289, 563, 334, 572), kFormatSustain, 769, c.start);
        // The default differs from the start value in the reset case, which makes the Control+left
        // reset visible in value and log.
        d->setDefaultValue(1.f);
        frame->mouseMoved(300, 567, 0); // enter first: its hover report is not part of the case
        listener.clear();
        std::vector<int> results;
        for (const Event& e : c.events)
        {
            const double x = 300 + e.dx, y = 567 - e.dy;
            if (e.kind == 'd') results.push_back(frame->mouseDown(x, y, e.word));
            if (e.kind == 'm') results.push_back(frame->mouseMoved(x, y, e.word));
            if (e.kind == 'u') results.push_back(frame->mouseUp(x, y, e.word));
        }
        EXPECT_NEAR(d->getValue(), c.value, 1e-5);
        EXPECT_EQ(results, c.results);
        EXPECT_EQ(kit::joined(listener.log), c.log);
        // The press and the release record their words but moves do not: the double-click case
        // ends on a move with word 2 and still holds 0x402. This is read before the extra release
        // below, which would overwrite it.
        EXPECT_EQ(d->lastMouseButtons, c.lastWord);
        // Ends the drag in cases that stop with the button still down; otherwise the frame would
        // go on sending moves to this display.
        frame->mouseUp(0, 0, 0);
        frame->mouseMoved(590, 690, 0); // leave it
        // Takes the display out of the frame, so the next case's display at the same place gets
        // the events.
        frame->removeView(d);
    }
}

TEST_F(ParamDisplayTest, HiddenDisplaySwallowsPressesSilently)
{
    auto* d = display(CRect(183, 563, 228, 572), kFormatLoopBpm, 757, 0.3f);
    d->setStyle(kDisplayStyleHidden);
    // A marker that must survive: a hidden display does not even record the word of the press.
    d->lastMouseButtons = 5;
    listener.clear();
    // This result tells the frame to send neither moves nor the release, so the 67-pixel drag
    // below can't change the value.
    EXPECT_EQ(frame->mouseDown(200, 567, 2), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    frame->mouseMoved(200, 500, 2);
    frame->mouseUp(200, 500, 0);
    EXPECT_FLOAT_EQ(d->getValue(), 0.3f);
    EXPECT_EQ(d->lastMouseButtons, 5);
    // Accepts any number of hover reports, even none, but fails on a begin, changed or end.
    for (const std::string& s : listener.log)
        EXPECT_EQ(s, "hover 757"); // entering only
}

TEST_F(ParamDisplayTest, ReleaseRecordsItsWordAndTheNextDragStartsAtTheFormatRate)
{
    auto* d = display(CRect(119, 607, 146, 616), kFormatOutputPair, 787, 0.f); // 120 pixels
    // The format's 120 pixels * 3.14 = 376.8, so the 188.4 pixels moved next are half the range.
    frame->mouseDown(130, 610, 18); // Shift: 376.8 pixels
    frame->mouseMoved(130, 610 - 188.4, 18);
    EXPECT_NEAR(d->getValue(), 0.5f, 0.003f);
    // The release lies beyond the last move but must not change the value; the drag below starts
    // from the 0.5 reached before it.
    frame->mouseUp(130, 400, 0);
    EXPECT_EQ(d->dragWord, 0);
    EXPECT_EQ(d->lastMouseButtons, 0);
    frame->mouseDown(130, 610, 2);
    frame->mouseMoved(130, 610 - 30, 2);
    // 0.5 + 30 / 120 = 0.75. Had the Shift range been kept from the first drag, 30 pixels would
    // have added only about 0.08.
    EXPECT_NEAR(d->getValue(), 0.75f, 0.003f);
    frame->mouseUp(130, 580, 0);
}

TEST_F(ParamDisplayTest, SettersRedrawOnlyWhenTheyChangeSomething)
{
    auto* d = display(CRect(119, 607, 146, 616), kFormatOutputPair, 787, 0.f);
    // Drawing clears the dirty flag, so each check from here on sees only the setters called since
    // the last redraw.
    redraw();
    ASSERT_FALSE(d->isDirty());
    d->setStyle(1);
    d->setBackColor(kBlackCColor);
    // Style 1 and a black background are what the display already has. The format does change, yet
    // setting it asks for no redraw.
    d->setFormat(kFormatTiming);
    EXPECT_FALSE(d->isDirty());
    d->setBackColor(kEditorColors[kColorSoftRed]);
    EXPECT_TRUE(d->isDirty());
    redraw();
    d->setStyle(kDisplayStyleDim);
    EXPECT_TRUE(d->isDirty());
    redraw();
    // Only the address matters; the value is never read here.
    int marker = 0;
    d->setAuxPointer(&marker);
    EXPECT_TRUE(d->isDirty());
    EXPECT_EQ(d->getAuxPointer(), &marker);
}

// ------------------------------------------------------------------ snapshot

TEST(ParamDisplaySnapshot, DisplaysOfTheWindowInAFewStates)
{
    kit::SnapshotSheet sheet(6);
    {
        // Real artwork and window background.
        std::map<int, std::vector<unsigned char>> all;
        for (int id = 128; id <= 175; ++id)
            all[id] = kit::realPng(id);
        guitest::installResources(all);
        // Declared before the frame so that it outlives the displays, which report to it.
        guitest::RecordingListener listener;
        CFrame frame(CRect(0, 0, 597, 700), nullptr, nullptr);
        CBitmap* back = new CBitmap(128);
        frame.setBackground(back);
        back->forget();
        struct Row
        {
            CRect rect;
            int format;
            float value;
            long style;
        };
        const Row rows[] = {
            {CRect(119, 607, 146, 616), kFormatOutputPair, 0.f, 1},
            {CRect(119, 623, 146, 632), kFormatNoteName, 60.f / 128.f, 1},
            {CRect(119, 639, 146, 648), kFormatMidiCc, 0.5f, 1},
            {CRect(454, 610, 481, 619), kFormatTiming, 0.5f, 1},
            {CRect(454, 640, 481, 649), kFormatGroup, 0.6f, 1},
            {CRect(130, 563, 175, 572), kFormatAttackTime, 0.25f, 1},
            {CRect(183, 563, 228, 572), kFormatDecayTime, 1.f, 1},
            {CRect(236, 563, 281, 572), kFormatHoldTime, 0.f, 1},
            {CRect(289, 563, 334, 572), kFormatSustain, 0.75f, 1},
            {CRect(342, 563, 387, 572), kFormatReleaseTime, 0.1f, 10},
            {CRect(385, 28, 400, 37), kFormatDigit, 0.25f, 1},
            {CRect(120, 663, 147, 671), kFormatFilterMod, 0.6f, 1},
        };
        std::vector<CParamDisplay2*> displays;
        for (const Row& r : rows)
        {
            // All displays share tag 0, since no report is read in this test.
            auto* d = new CParamDisplay2(r.rect, &listener, 0, r.style);
            d->setFormat(r.format);
            d->setValue(r.value);
            // One second at 44.1 samples per millisecond, so that a time value of 1 reads 1.00 and
            // not the 002 of a new display.
            d->timeLength = 44100.f;
            frame.addView(d);
            displays.push_back(d);
        }
        frame.redrawAll();
        sheet.add(&frame, CRect(110, 555, 400, 680));
        sheet.add(&frame, CRect(440, 600, 490, 655));
        // Moves into the sustain display only after the first two pictures are taken, so the
        // corner marks appear just in the one cut out next.
        frame.mouseMoved(300, 567, 0); // hover the sustain display
        frame.redrawAll();
        sheet.add(&frame, CRect(280, 555, 345, 580));
        sheet.add(&frame, CRect(375, 20, 410, 45));
        guitest::clearResources();
    }
    const std::string path = sheet.write("ParamDisplay");
    // Passes once the picture is written; its content is for the eye and is not compared.
    EXPECT_FALSE(path.empty());
    std::printf("snapshot: %s\n", path.c_str());
}
