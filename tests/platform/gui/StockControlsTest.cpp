// Mouse words, results, values and reports of the stock controls.
#include "tests/platform/gui/TestSupport.h"

#include <gtest/gtest.h>

using namespace guitest;

namespace
{

// The trailing numbers are the sums of the flag bits: left is 2, and Shift adds 16, Control 32,
// Alt 64 and a double click 0x400. The tests compare lastMouseButtons with these sums, so 66 means
// Alt plus left.
constexpr long kLeft2 = kLButton;                     // 2
constexpr long kShiftLeft = kShift | kLButton;        // 18
constexpr long kControlLeft = kControl | kLButton;    // 34
constexpr long kAltLeft = kAlt | kLButton;            // 66
constexpr long kDoubleLeft = kDoubleClick | kLButton; // 0x402

// Each test gets a fresh frame, listener and editor. Controls are driven through the frame's mouse
// calls, so hit testing and event routing are exercised along with the control itself.
class StockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The bands are stacked from the top in the order given, so the first colour is the image
        // for the lowest value. The resources must be in place before a test builds a CBitmap from
        // one of these ids.
        installResources({
            // On/off button: off image red above, on image green below (20 x 10 each).
            {135, bandsPng(20, 10, {kRedCColor, kGreenCColor})},
            // Three-image knob strip: red, green, blue (30 x 30 each).
            {133, bandsPng(30, 30, {kRedCColor, kGreenCColor, kBlueCColor})},
            // Kick button: two images of 10.
            {140, bandsPng(20, 10, {kBlackCColor, kWhiteCColor})},
            // Slider handle 10 x 10, VU on/off strips 100 x 6.
            {130, solidPng(10, 10, kYellowCColor)},
            {159, solidPng(100, 6, kGreenCColor)},
            {160, solidPng(100, 6, MakeCColor(0, 40, 0))},
        });
        frame = new CFrame(CRect(0, 0, 597, 700), nullptr, &editor);
        // The editor needs the frame in order to redraw from doIdleStuff; until this is set it
        // only logs the step.
        editor.frame = frame;
    }
    void TearDown() override
    {
        // The frame goes first and takes the added controls with it. The image bytes are dropped
        // only after that.
        delete frame;
        clearResources();
    }

    // Returns the concrete type so that a test can create, add and keep a control in one
    // expression. The tests never release the control themselves; the frame does that.
    template <class T> T* add(T* control)
    {
        frame->addView(control);
        return control;
    }

    RecordingListener listener;
    // The editor writes into the listener's log, so control reports, host calls and idle steps
    // share one ordered list. It holds a reference to the listener, which therefore has to be
    // declared first.
    RecordingEditor editor{listener};
    CFrame* frame = nullptr;
};

} // namespace

// ------------------------------------------------------------------ knob

TEST_F(StockTest, KnobRecordsTheWordWithoutTheDoubleClickBit)
{
    // The press carries 0x402 but the recorded word is 2, because the double-click bit is stripped
    // before it is stored.
    auto* knob = add(new CKnob(CRect(100, 100, 132, 132), &listener, 760, nullptr, nullptr));
    EXPECT_EQ(knob->lastMouseButtons, 0);
    EXPECT_EQ(frame->mouseDown(116, 116, kDoubleLeft), kMouseEventHandled);
    EXPECT_EQ(knob->lastMouseButtons, 2);
    frame->mouseUp(116, 116, 0);
}

// Rightward and upward pixels are added and divided by 200, or by 300 with Shift, then the value
// is clamped to 0..1. With 50 right and 100 up, 150 / 200 gives 0.75; with Shift, 150 and 150 give
// 300 / 300 = 1.
TEST_F(StockTest, KnobDragsLinearlyOver200PixelsWhateverTheModeAndAlt)
{
    struct Case
    {
        long word;
        long knobMode;
        double dx, dy; // right and up
        float expected;
    };
    // The -40 row would go below zero and the 1000 row above one, so these two check the clamping.
    // The knob mode and Alt vary between rows without changing the arithmetic.
    const Case cases[] = {
        {kLeft2, kCircularMode, 0, 100, 0.5f},      {kLeft2, kLinearMode, 50, 100, 0.75f},
        {kAltLeft, kCircularMode, 0, 100, 0.5f},    {kLeft2, kRelativCircularMode, -40, 0, 0.f},
        {kLeft2, kCircularMode, 0, 1000, 1.f},      {kShiftLeft, kCircularMode, 0, 150, 0.5f},
        {kShiftLeft, kCircularMode, 150, 150, 1.f},
    };
    for (const Case& k : cases)
    {
        editor.knobMode = k.knobMode;
        // A new knob for each case starts with no recorded word. It is removed at the end of the
        // pass because the next one takes the same rectangle.
        auto* knob = add(new CKnob(CRect(100, 100, 132, 132), &listener, 760, nullptr, nullptr));
        knob->setValue(0.f);
        frame->mouseDown(116, 116, k.word);
        // Frame y grows downwards, so an upward distance is subtracted.
        frame->mouseMoved(116 + k.dx, 116 - k.dy, k.word);
        frame->mouseUp(116 + k.dx, 116 - k.dy, 0);
        EXPECT_FLOAT_EQ(knob->getValue(), k.expected) << k.word << " " << k.dx << " " << k.dy;
        EXPECT_EQ(knob->lastMouseButtons, k.word);
        frame->removeView(knob);
    }
}

// A change of Shift has to restart the drag from the current point and value. Otherwise the whole
// 150 pixels would be rescaled, and 0.5 would jump to 150 / 200 = 0.75 on release.
TEST_F(StockTest, ChangingShiftDuringAKnobDragDoesNotJump)
{
    auto* knob = add(new CKnob(CRect(100, 100, 132, 132), &listener, 760, nullptr, nullptr));
    knob->setValue(0.f);
    frame->mouseDown(116, 116, kShiftLeft);
    frame->mouseMoved(116, 116 - 150, kShiftLeft);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.5f);
    frame->mouseMoved(116, 116 - 150, kLeft2); // Shift released: same place, same value
    EXPECT_FLOAT_EQ(knob->getValue(), 0.5f);
    // Only the 50 pixels since Shift was released count at the new rate: 0.5 + 50 / 200 = 0.75.
    frame->mouseMoved(116, 116 - 200, kLeft2); // now 200 pixels a range
    EXPECT_FLOAT_EQ(knob->getValue(), 0.75f);
    frame->mouseMoved(116, 116 - 200, kShiftLeft); // pressed again
    EXPECT_FLOAT_EQ(knob->getValue(), 0.75f);
    frame->mouseMoved(116, 116 - 230, kShiftLeft); // 30 pixels at 1/300
    EXPECT_FLOAT_EQ(knob->getValue(), 0.85f);
    frame->mouseUp(116, 0, 0);
}

TEST_F(StockTest, KnobReportsEachChangeBetweenBeginAndEnd)
{
    auto* knob =
        add(new CAnimKnob(CRect(100, 100, 130, 130), &listener, 760, 3, 30, new CBitmap(133)));
    knob->getBackground()->forget(); // the knob holds its own reference
    knob->setValue(0.f);
    frame->mouseDown(110, 110, kLeft2);
    // Twenty pixels up is 20 / 200, hence the 0.100 in the log; the later move to y 70 makes it
    // 0.200.
    frame->mouseMoved(110, 90, kLeft2);
    frame->mouseMoved(110, 90, kLeft2); // no change, no report
    frame->mouseMoved(110, 70, kLeft2);
    frame->mouseUp(110, 70, 0);
    // The listener's bracket encloses the host's: its begin comes first and its end last. Both are
    // opened once for the whole drag, not once per change.
    std::vector<std::string> expected = {"begin 760",         "host-begin 760", "changed 760 0.100",
                                         "changed 760 0.200", "host-end 760",   "end 760"};
    EXPECT_EQ(listener.log, expected);
}

TEST_F(StockTest, ControlClickResetsToTheDefaultKeepingThePreviousWord)
{
    auto* knob = add(new CKnob(CRect(100, 100, 132, 132), &listener, 0, nullptr, nullptr));
    knob->setDefaultValue(0.3f);
    knob->setValue(0.f);
    // An ordinary Alt drag leaves 66 behind as the recorded word, and the Control click below must
    // not overwrite it with 34.
    frame->mouseDown(116, 116, kAltLeft);
    frame->mouseMoved(116, 96, kAltLeft);
    frame->mouseUp(116, 96, 0);
    EXPECT_EQ(knob->lastMouseButtons, 66);
    listener.clear();

    EXPECT_EQ(frame->mouseDown(116, 116, kControlLeft),
              kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.3f);
    EXPECT_EQ(knob->lastMouseButtons, 66);
    // This has to be an ASSERT, since the next line reads element 0 and must not run on an empty
    // list.
    ASSERT_EQ(listener.words.size(), 1u);
    EXPECT_EQ(listener.words[0], 66);
    std::vector<std::string> expected = {"begin 0", "host-begin 0", "changed 0 0.300", "host-end 0",
                                         "end 0"};
    EXPECT_EQ(listener.log, expected);

    // At the default already: nothing reported, still bracketed.
    listener.clear();
    frame->mouseDown(116, 116, kControlLeft);
    EXPECT_EQ(listener.count("changed"), 0u);
    // The count matches only the start of an entry, so "host-end 0" is not included here.
    EXPECT_EQ(listener.count("end"), 1u);
    // A fresh knob reports the word 0.
    auto* fresh = add(new CKnob(CRect(200, 100, 232, 132), &listener, 1, nullptr, nullptr));
    listener.clear();
    frame->mouseDown(216, 116, kControlLeft);
    ASSERT_EQ(listener.words.size(), 1u);
    EXPECT_EQ(listener.words[0], 0);
    (void)fresh;
}

// The knob accepts a right press and stores its word, 8, but starts no drag. With the left button,
// the 66 pixels moved here would have added 0.33.
TEST_F(StockTest, RightPressOnAKnobRecordsButChangesNothing)
{
    auto* knob = add(new CKnob(CRect(100, 100, 132, 132), &listener, 760, nullptr, nullptr));
    knob->setValue(0.4f);
    EXPECT_EQ(frame->mouseDown(116, 116, kRButton), kMouseEventHandled);
    frame->mouseMoved(116, 50, kRButton);
    frame->mouseUp(116, 50, 0);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.4f);
    EXPECT_EQ(knob->lastMouseButtons, 8);
    EXPECT_EQ(listener.count("changed"), 0u);
}

TEST_F(StockTest, KnobWheelAndAnimatedImages)
{
    auto* knob = add(new CAnimKnob(CRect(100, 100, 130, 130), &listener, 763, new CBitmap(133)));
    knob->getBackground()->forget();
    // No image count is passed to this constructor; the 90-pixel strip divided by the 30-pixel
    // view height gives 3.
    EXPECT_EQ(knob->getNumSubPixmaps(), 3);
    knob->setValue(0.f);
    frame->idle();
    EXPECT_TRUE(near(frame->getPixel(115, 115), kRedCColor));
    knob->setValue(0.5f);
    frame->idle();
    EXPECT_TRUE(near(frame->getPixel(115, 115), kGreenCColor));
    // One wheel step adds 0.1. The ten steps further down would pass the maximum, so the value
    // stops at 1.
    EXPECT_TRUE(frame->wheel(115, 115, 1.f));
    EXPECT_FLOAT_EQ(knob->getValue(), 0.6f);
    frame->wheel(115, 115, 10.f);
    EXPECT_FLOAT_EQ(knob->getValue(), 1.f);
    frame->idle();
    EXPECT_TRUE(near(frame->getPixel(115, 115), kBlueCColor));
    // Just the two wheel calls are reported; setValue changes the value without telling the
    // listener.
    EXPECT_EQ(listener.count("changed"), 2u);
}

// ------------------------------------------------------------------ on/off button

TEST_F(StockTest, OnOffButtonTogglesOnLeftPressesOnly)
{
    auto* button = add(new COnOffButton(CRect(10, 10, 30, 20), &listener, 774, new CBitmap(135)));
    button->getBackground()->forget();
    frame->idle();
    EXPECT_TRUE(near(frame->getPixel(15, 15), kRedCColor));
    // Clears the log so that the exact comparison below sees the press and nothing earlier.
    listener.clear();

    EXPECT_EQ(frame->mouseDown(15, 15, kShiftLeft),
              kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_FLOAT_EQ(button->getValue(), 1.f);
    EXPECT_EQ(button->lastMouseButtons, 18);
    // The idle step (which draws the new state) runs before the report.
    std::vector<std::string> expected = {
        "idle", "begin 774", "host-begin 774", "changed 774 1.000", "host-end 774", "end 774"};
    EXPECT_EQ(listener.log, expected);
    // No explicit idle is needed before reading the pixel, because the editor's idle step inside
    // the press has already redrawn the frame.
    EXPECT_TRUE(near(frame->getPixel(15, 15), kGreenCColor));

    listener.clear();
    // The refused right press must leave no trace: the word stays 18 from the Shift press, and
    // neither the value nor the log changes.
    EXPECT_EQ(frame->mouseDown(15, 15, kRButton), kMouseEventNotHandled);
    EXPECT_EQ(button->lastMouseButtons, 18);
    EXPECT_FLOAT_EQ(button->getValue(), 1.f);
    EXPECT_TRUE(listener.log.empty());

    // A double click toggles like a plain press, here back to off, and is recorded as 2 without
    // its extra bit.
    frame->mouseDown(15, 15, kDoubleLeft);
    EXPECT_EQ(button->lastMouseButtons, 2);
    EXPECT_FLOAT_EQ(button->getValue(), 0.f);

    // The integer part decides: 0.7 counts as off, 1.5 as on.
    button->setValue(0.7f);
    frame->mouseDown(15, 15, kLeft2);
    EXPECT_FLOAT_EQ(button->getValue(), 1.f);
    button->setValue(1.5f);
    frame->mouseDown(15, 15, kLeft2);
    EXPECT_FLOAT_EQ(button->getValue(), 0.f);
}

// With this style the order is reversed: the listener and host hear of the change first, and the
// idle step comes last. A listener therefore runs before the new state has been drawn.
TEST_F(StockTest, PostListenerUpdateReportsBeforeTheIdleStep)
{
    add(new COnOffButton(CRect(10, 10, 30, 20), &listener, 5, nullptr,
                         COnOffButton::kPostListenerUpdate));
    frame->mouseDown(15, 15, kLeft2);
    std::vector<std::string> expected = {"begin 5",    "host-begin 5", "changed 5 1.000",
                                         "host-end 5", "end 5",        "idle"};
    EXPECT_EQ(listener.log, expected);
}

// ------------------------------------------------------------------ kick button

TEST_F(StockTest, KickButtonFollowsTheMouseInAndOut)
{
    auto* kick = add(new CKickButton(CRect(10, 10, 30, 20), &listener, 800, new CBitmap(140)));
    kick->getBackground()->forget();
    EXPECT_EQ(frame->mouseDown(15, 15, kLeft2), kMouseEventHandled);
    EXPECT_FLOAT_EQ(kick->getValue(), 1.f);
    // Leaving the button while it is held drops the value to 0, and coming back raises it to 1
    // again. The press stays captured, so moves outside the rectangle still reach the button.
    frame->mouseMoved(40, 15, kLeft2);
    EXPECT_FLOAT_EQ(kick->getValue(), 0.f);
    frame->mouseMoved(30, 20, kShiftLeft); // the corner (edges count as inside)
    EXPECT_FLOAT_EQ(kick->getValue(), 1.f);
    EXPECT_EQ(kick->lastMouseButtons, 18); // recorded on every move
    frame->idle();
    EXPECT_TRUE(near(frame->getPixel(15, 15), kWhiteCColor));
    frame->mouseUp(25, 15, 0);
    EXPECT_FLOAT_EQ(kick->getValue(), 0.f);
    // The value went 1, 0, 1, 0 during this gesture, yet one 1 and one 0 are reported. The moves
    // in and out are silent; the release inside produces the pair.
    std::vector<std::string> expected = {"begin 800",         "host-begin 800", "changed 800 1.000",
                                         "changed 800 0.000", "host-end 800",   "end 800"};
    EXPECT_EQ(listener.log, expected);

    // Released outside: only the report of 0.
    listener.clear();
    frame->mouseDown(15, 15, kLeft2);
    frame->mouseMoved(100, 100, kLeft2);
    frame->mouseUp(100, 100, 0);
    EXPECT_EQ(listener.count("changed"), 1u);
    EXPECT_FLOAT_EQ(listener.values[0], 0.f);
}

// Unlike the on/off button, the kick button stores the word, 8, before it refuses the press. The
// value and the log stay untouched.
TEST_F(StockTest, RightPressOnAKickButtonRecordsThenIsNotHandled)
{
    auto* kick = add(new CKickButton(CRect(10, 10, 30, 20), &listener, 800, nullptr));
    EXPECT_EQ(frame->mouseDown(15, 15, kRButton), kMouseEventNotHandled);
    EXPECT_EQ(kick->lastMouseButtons, 8);
    EXPECT_FLOAT_EQ(kick->getValue(), 0.f);
    EXPECT_TRUE(listener.log.empty());
}

// ------------------------------------------------------------------ switches

TEST_F(StockTest, HorizontalSwitchPicksTheSegmentUnderTheMouse)
{
    auto* sw =
        add(new CHorizontalSwitch(CRect(100, 100, 180, 110), &listener, 831, 8, 10, 8, nullptr));
    frame->mouseDown(125, 105, kLeft2); // segment 2 of 8 (10 pixels each)
    EXPECT_FLOAT_EQ(sw->getValue(), 2.f / 7.f);
    frame->mouseMoved(179, 105, kLeft2);
    EXPECT_FLOAT_EQ(sw->getValue(), 1.f);
    frame->mouseMoved(50, 105, kLeft2);
    EXPECT_FLOAT_EQ(sw->getValue(), 0.f);
    frame->mouseUp(50, 105, 0);
    EXPECT_EQ(listener.count("changed"), 3u);
    EXPECT_EQ(sw->lastMouseButtons, 0); // the stock switch keeps no word

    sw->setValue(0.5f);
    // Control takes precedence over the position: x 125 would pick 2/7, but the value becomes 0.
    EXPECT_EQ(frame->mouseDown(125, 105, kControlLeft),
              kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_FLOAT_EQ(sw->getValue(), 0.f);
    EXPECT_EQ(frame->mouseDown(125, 105, kRButton), kMouseEventNotHandled);
}

// The left half gives -1, the right half 1, and the release returns to 0. The release is reported
// as well, hence three values.
TEST_F(StockTest, RockerSwitchRestsAtZero)
{
    auto* rocker = add(new CRockerSwitch(CRect(0, 0, 100, 20), &listener, 861, nullptr));
    EXPECT_FLOAT_EQ(rocker->getMin(), -1.f);
    frame->mouseDown(10, 10, kLeft2);
    EXPECT_FLOAT_EQ(rocker->getValue(), -1.f);
    frame->mouseMoved(90, 10, kLeft2);
    EXPECT_FLOAT_EQ(rocker->getValue(), 1.f);
    frame->mouseUp(90, 10, 0);
    EXPECT_FLOAT_EQ(rocker->getValue(), 0.f);
    std::vector<float> expected = {-1.f, 1.f, 0.f};
    EXPECT_EQ(listener.values, expected);
}

// ------------------------------------------------------------------ sliders

TEST_F(StockTest, VerticalSliderGrabsAndDragsItsHandle)
{
    // 110 pixels of range, a 10-pixel handle: 100 pixels of travel, minimum at the bottom.
    auto* slider = add(new CSlider(CRect(100, 100, 110, 210), &listener, 772, CPoint(0, 0), 110,
                                   new CBitmap(130), nullptr, CPoint(0, 0), kBottom | kVertical));
    // Drops the reference held since the bitmap was created; the slider keeps the handle through
    // its own.
    slider->getHandle()->forget();
    slider->setValue(0.f);
    CRect handle;
    slider->getHandleRect(handle);
    EXPECT_EQ(handle, CRect(100, 200, 110, 210));
    frame->idle();
    EXPECT_TRUE(near(frame->getPixel(105, 205), kYellowCColor));

    // Grab the handle 3 pixels below its top and drag up 50 pixels.
    frame->mouseDown(105, 203, kLeft2);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.f); // grabbed: no jump
    // The grab offset of 3 is kept, so the mouse at 153 puts the handle's top at 150: (200 - 150)
    // / 100 = 0.5.
    frame->mouseMoved(105, 153, kLeft2);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.5f);
    // Shift moves ten times slower from where it began, without a jump.
    frame->mouseMoved(105, 153, kShiftLeft);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.5f);
    // Fifty pixels would normally be worth 0.5; at a tenth of the speed they add 0.05.
    frame->mouseMoved(105, 103, kShiftLeft);
    EXPECT_NEAR(slider->getValue(), 0.55f, 1e-5);
    frame->mouseMoved(105, 103, kLeft2); // released: continues from there
    EXPECT_NEAR(slider->getValue(), 0.55f, 1e-5);
    frame->mouseMoved(105, 93, kLeft2);
    EXPECT_NEAR(slider->getValue(), 0.65f, 1e-5);
    frame->mouseUp(105, 93, 0);
    EXPECT_EQ(listener.log.back(), "end 772");

    // A press away from the handle puts the handle's centre under the mouse.
    frame->mouseDown(105, 155, kLeft2); // centre at 155: top 150, value 0.5
    // At 0.65 the handle covered y 135 to 145, so the press at 155 missed it and moved it instead
    // of grabbing it.
    EXPECT_FLOAT_EQ(slider->getValue(), 0.5f);
    frame->mouseUp(105, 155, 0);

    slider->setDefaultValue(0.25f);
    // The position is ignored with Control: y 120 lies near the top, yet the slider takes its
    // default of 0.25.
    EXPECT_EQ(frame->mouseDown(105, 120, kControlLeft),
              kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.25f);
    EXPECT_EQ(frame->mouseDown(105, 120, kRButton), kMouseEventNotHandled);
}

// Without kRight the minimum is at the left edge; with it the direction is mirrored, so the
// maximum is at x 0.
TEST_F(StockTest, HorizontalSliderStyleSetsTheMinimumsSide)
{
    auto* left = add(new CHorizontalSlider(CRect(0, 300, 110, 310), &listener, 5, CPoint(0, 0), 110,
                                           nullptr, nullptr));
    auto* right = add(new CHorizontalSlider(CRect(0, 320, 110, 330), &listener, 6, CPoint(0, 0),
                                            110, nullptr, nullptr, CPoint(0, 0), kRight));
    CRect h;
    left->setValue(0.f);
    EXPECT_EQ(left->getHandleRect(h).left, 0);
    right->setValue(0.f);
    EXPECT_EQ(right->getHandleRect(h).left, 102); // 110 - the 8-pixel default handle
    right->setValue(1.f);
    EXPECT_EQ(right->getHandleRect(h).left, 0);
}

// ------------------------------------------------------------------ meter and display

TEST_F(StockTest, VuMeterLightsLedsAndFallsStepByStep)
{
    CBitmap* on = new CBitmap(159);
    CBitmap* off = new CBitmap(160);
    auto* vu = add(new CVuMeter(CRect(100, 100, 200, 106), on, off, 10, kHorizontal));
    on->forget(); // the meter keeps its own references
    off->forget();
    vu->setDecreaseStepValue(0.1f);
    vu->setValue(0.5f);
    frame->idle();
    EXPECT_TRUE(near(frame->getPixel(149, 103), kGreenCColor));
    EXPECT_TRUE(near(frame->getPixel(150, 103), MakeCColor(0, 40, 0)));
    // A lower value is not shown at once; each idle step brings the shown level down by 0.1.
    vu->setValue(0.f);
    frame->idle(); // falls to 0.4
    EXPECT_FLOAT_EQ(vu->getShownLevel(), 0.4f);
    EXPECT_TRUE(near(frame->getPixel(139, 103), kGreenCColor));
    EXPECT_TRUE(near(frame->getPixel(140, 103), MakeCColor(0, 40, 0)));
    EXPECT_TRUE(vu->isDirty()); // still falling
    // Four more steps take 0.4 down to 0, after which the meter stops asking to be redrawn.
    for (int i = 0; i < 4; ++i)
        frame->idle();
    EXPECT_FALSE(vu->isDirty());
    EXPECT_TRUE(near(frame->getPixel(101, 103), MakeCColor(0, 40, 0)));
}

namespace
{
// Converts 0..1 to a whole percentage, dropping any fraction. The caller's buffer must hold 256
// characters.
void percent(float value, char* text)
{
    std::snprintf(text, 256, "%d%%", (int)(value * 100));
}
} // namespace

TEST_F(StockTest, ParamDisplayDrawsItsConvertedText)
{
    auto* display = add(new CParamDisplay(CRect(50, 50, 150, 70)));
    display->setStringConvert(percent);
    display->setBackColor(kBlueCColor);
    display->setFontColor(kWhiteCColor);
    display->setValue(0.42f);
    frame->idle();
    EXPECT_TRUE(near(frame->getPixel(52, 52), kBlueCColor));
    // Counts pixels with a strong red part, which the white text has and the blue background
    // lacks. A minimum count avoids depending on the exact glyph shapes.
    int bright = 0;
    for (int y = 50; y < 70; ++y)
        for (int x = 50; x < 150; ++x)
            if (frame->getPixel(x, y).red > 150) ++bright;
    EXPECT_GT(bright, 10);

    display->setStyle(kNoDrawStyle);
    // Marks the display for redrawing so that the next idle step repaints its area under the new
    // style.
    display->setDirty();
    CColor before = frame->getPixel(52, 52);
    frame->idle();
    EXPECT_EQ(frame->getPixel(52, 52), kBlackCColor); // the frame's own background only
    (void)before;
}
