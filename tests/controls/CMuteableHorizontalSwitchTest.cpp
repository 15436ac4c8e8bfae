// The latching filter-type switch: a click lights a segment or turns the lit
// one off, reports once, and wants no further events; each value shows its image.
#include "controls/CMuteableHorizontalSwitch.h"
#include "tests/controls/DisplayControlsKit.h"

#include <gtest/gtest.h>

namespace
{

// Presses a three-segment switch through a real frame and checks four things for each click: the
// value, the mouse result, the listener's log and the recorded button word. A second group sets
// values directly and reads a pixel back to learn which image was drawn. The fixture builds a new
// frame and switch for each test, placed by these two constants, and click positions are offsets
// from them. The last test draws the real artwork to a picture for viewing.
constexpr double kSwitchLeft = 13, kSwitchTop = 604;

class FilterSwitchTest : public kit::WindowTest
{
protected:
    void SetUp() override
    {
        // The strip is coded so that one pixel tells which of its four images was drawn: image 0
        // for off and one for each lit segment. It must be installed before CBitmap(165) asks for
        // it by number.
        install({{165, kit::codedFrames(55, 17, 4)}});
        makeFrame(false);
        CBitmap* strip = new CBitmap(165);
        sw = add(new CMuteableHorizontalSwitch(
            CRect(kSwitchLeft, kSwitchTop, kSwitchLeft + 55, kSwitchTop + 17), &listener, 776, 4,
            17, 3, strip));
        // Drops this function's own reference; the switch keeps the strip alive.
        strip->forget();
    }
    CMuteableHorizontalSwitch* sw = nullptr;
};

} // namespace

TEST_F(FilterSwitchTest, ClicksLightOrClearSegments)
{
    struct Case
    {
        float start;
        long word;
        double x; // from the left edge
        int result;
        float value;
        const char* log;
        int32_t word32;
    };
    const float third = 1.f / 3.f;
    // A segment is 55 / 3 = 18.33 pixels wide, so x = 18 lights the first and 18.5 the second.
    // Segment n has the value n / 3, and clicking the one already lit gives 0.
    const Case cases[] = {
        {0.f, 2, 5, 3, third, "begin 776 | changed 776 0.333 | end 776", 2},
        {third, 2, 5, 3, 0.f, "begin 776 | changed 776 0.000 | end 776", 2},        // lit: off
        {third, 2, 30, 3, 2 * third, "begin 776 | changed 776 0.667 | end 776", 2}, // another
        {2 * third, 2, 54, 3, 1.f, "begin 776 | changed 776 1.000 | end 776", 2},
        {1.f, 2, 50, 3, 0.f, "begin 776 | changed 776 0.000 | end 776", 2},
        {2 * third, 2, 0, 3, 0.f, "begin 776 | changed 776 0.000 | end 776", 2}, // left edge
        {0.f, 2, 0, 3, 0.f, "begin 776 | changed 776 0.000 | end 776", 2},       // reported anyway
        {0.f, 2, 18, 3, third, "begin 776 | changed 776 0.333 | end 776", 2},    // 55 / 3 wide
        {0.f, 2, 18.5, 3, 2 * third, "begin 776 | changed 776 0.667 | end 776", 2},
        {0.f, 0x402, 5, 3, third, "begin 776 | changed 776 0.333 | end 776", 2}, // standard form
        {0.f, 66, 5, 3, third, "begin 776 | changed 776 0.333 | end 776", 66},   // Alt: all pads
        {third, 8, 5, 2, third, "", 8}, // right: recorded, not handled
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "start " << c.start << " word " << c.word << " x " << c.x);
        sw->setValue(c.start);
        // Cleared after the start value is set, so the log holds only what the click reports.
        listener.clear();
        EXPECT_EQ(frame->mouseDown(kSwitchLeft + c.x, kSwitchTop + 8, c.word), c.result);
        // Moves and the release do nothing.
        frame->mouseMoved(kSwitchLeft + 40, kSwitchTop + 8, c.word);
        frame->mouseUp(kSwitchLeft + 40, kSwitchTop + 8, 0);
        EXPECT_NEAR(sw->getValue(), c.value, 1e-6);
        EXPECT_EQ(kit::joined(listener.log), c.log);
        EXPECT_EQ(sw->lastMouseButtons, c.word32);
    }
    CPoint p(kSwitchLeft + 40, kSwitchTop + 8);
    sw->setValue(third);
    // Called directly, because after a press that wants no further events the frame would not pass
    // these on.
    EXPECT_EQ(sw->onMouseMoved(p, 2), kMouseEventHandled);
    EXPECT_EQ(sw->onMouseUp(p, 0), kMouseEventHandled);
    EXPECT_FLOAT_EQ(sw->getValue(), third);
}

TEST_F(FilterSwitchTest, EachValueShowsItsImage)
{
    // The image is the whole part of value * 3, held to 0..3: 0.3 gives 0.9 and image 0, 0.34
    // gives 1.02 and image 1.
    const std::pair<float, int> cases[] = {{0.f, 0},  {1.f / 3.f, 1}, {2.f / 3.f, 2}, {1.f, 3},
                                           {0.3f, 0}, {0.34f, 1},     {5.f, 3},       {-0.5f, 0}};
    for (auto [value, image] : cases)
    {
        sw->setValue(value);
        redraw();
        EXPECT_EQ(kit::frameOf(pixel(40, 612)), image) << "value " << value;
    }
}

TEST(FilterSwitchSnapshot, TheFourStatesOnTheRealStrip)
{
    std::map<int, std::vector<unsigned char>> all;
    for (int id = 128; id <= 175; ++id)
        all[id] = kit::realPng(id);
    guitest::installResources(all);
    kit::SnapshotSheet sheet(6);
    {
        // Declared before the frame, so it is still alive when the frame destroys the switch that
        // points to it.
        guitest::RecordingListener listener;
        CFrame frame(CRect(0, 0, 597, 700), nullptr, nullptr);
        CBitmap* back = new CBitmap(128);
        frame.setBackground(back);
        back->forget();
        CBitmap* strip = new CBitmap(165);
        auto* sw =
            new CMuteableHorizontalSwitch(CRect(13, 604, 68, 621), &listener, 776, 4, 17, 3, strip);
        strip->forget();
        frame.addView(sw);
        for (float v : {0.f, 1.f / 3.f, 2.f / 3.f, 1.f})
        {
            sw->setValue(v);
            frame.redrawAll();
            sheet.add(&frame, CRect(5, 598, 75, 626));
        }
    }
    guitest::clearResources();
    const std::string path = sheet.write("FilterTypeSwitch");
    // Only the writing is checked; no pixels are compared.
    EXPECT_FALSE(path.empty());
    std::printf("snapshot: %s\n", path.c_str());
}
