// The pad volume fader: the mouse word of every event, the hover report, the
// toolkit's drag and default reset, and the level line under the handle.
#include "controls/MyVerticalSlider.h"
#include "controls/EditorPalette.h"
#include "tests/controls/DisplayControlsKit.h"

#include <gtest/gtest.h>

namespace
{

// The layout: (491, 588), 29 x 97, handle 29 x 24, handle range 97, style 66.
constexpr double kFaderLeft = 491, kFaderTop = 588, kFaderBottom = 685;
// Flat colours for the two fixture bitmaps, so a single pixel tells whether track or handle was
// drawn there. They must differ from each other and from the two colours of the level line, or the
// pixel checks below lose their meaning.
const CColor kTrack = MakeCColor(50, 50, 60);
const CColor kCap = MakeCColor(200, 180, 20);

class FaderTest : public kit::WindowTest
{
protected:
    void SetUp() override
    {
        // The fixtures have to be installed before bitmaps 129 and 130 are created by id.
        install({{129, guitest::solidPng(29, 97, kTrack)}, {130, guitest::solidPng(29, 24, kCap)}});
        makeFrame(false);
        CBitmap* track = new CBitmap(129);
        CBitmap* cap = new CBitmap(130);
        slider = add(
            new MyVerticalSlider(CRect(kFaderLeft, kFaderTop, kFaderLeft + 29, kFaderBottom),
                                 &listener, 772, CPoint(0, 0), 97, cap, track, CPoint(0, 0), 66));
        // Gives up the test's own references. The slider goes on drawing with both bitmaps, so it
        // must hold references of its own.
        track->forget();
        cap->forget();
        slider->setDefaultValue(0.7937005f);
    }
    double handleTop() const
    {
        // The rectangle comes back in frame coordinates, which is why the tests compare its top
        // with kFaderTop and not with 0.
        CRect r;
        slider->getHandleRect(r);
        return r.top;
    }
    MyVerticalSlider* slider = nullptr;
};

} // namespace

TEST_F(FaderTest, IsAVerticalSliderWithTheMinimumAtTheBottom)
{
    EXPECT_TRUE(slider->getStyle() & kVertical);
    EXPECT_TRUE(slider->isTypeOf("MyVerticalSlider"));
    EXPECT_TRUE(slider->isTypeOf("CSlider"));
    // Passing kBottom without kVertical shows that the constructor adds the vertical flag itself.
    // Null bitmaps and a null listener are enough here because nothing is drawn or changed.
    MyVerticalSlider forced(CRect(0, 0, 29, 97), nullptr, 1, CPoint(0, 0), 97, nullptr, nullptr,
                            CPoint(0, 0), kBottom);
    EXPECT_EQ(forced.getStyle(), kBottom | kVertical);
    slider->setValue(1.f);
    EXPECT_DOUBLE_EQ(handleTop(), kFaderTop);
    slider->setValue(0.f);
    // The handle travels 97 - 24 = 73 pixels, the range less its own height, so value 0 puts its
    // top at 661 and its lower edge at 685.
    EXPECT_DOUBLE_EQ(handleTop(), kFaderTop + 73);
}

TEST_F(FaderTest, EveryEventRecordsItsWordAndTheDragFollowsTheMouse)
{
    struct Event
    {
        char kind;
        double y;
        long word;
        int32_t recorded;
    };
    slider->setValue(0.5f); // handle 624.5 .. 648.5
    // Entering the fader reports a hover. Doing that first and clearing the log leaves just the
    // drag's own reports for the comparison at the end.
    frame->mouseMoved(505, 636, 0);
    listener.clear();
    // The press word 0x402 is the left button with the double-click flag, and is recorded as plain
    // 2. The first move goes up 36.5 pixels, which takes the handle's top from 624.5 to 588 and
    // the value from 0.5 to 1.
    const Event events[] = {
        {'d', 636, 0x402, 2}, // grabbed where pressed; standard form
        {'m', 636 - 36.5, 0x42, 0x42},
        {'m', 500, 2, 2}, // beyond the top: the maximum
        {'u', 500, 0, 0},
    };
    std::vector<float> values;
    for (const Event& e : events)
    {
        if (e.kind == 'd')
        {
            EXPECT_EQ(frame->mouseDown(505, e.y, e.word), kMouseEventHandled);
        }
        if (e.kind == 'm') frame->mouseMoved(505, e.y, e.word);
        if (e.kind == 'u') frame->mouseUp(505, e.y, e.word);
        EXPECT_EQ(slider->lastMouseButtons, e.recorded) << e.kind << " " << e.y;
        values.push_back(slider->getValue());
    }
    EXPECT_NEAR(values[0], 0.5f, 1e-6);
    EXPECT_NEAR(values[1], 1.f, 1e-6);
    EXPECT_NEAR(values[2], 1.f, 1e-6);
    // A single change is reported: the press keeps 0.5, and the move beyond the top finds the
    // value already at 1.
    EXPECT_EQ(kit::joined(listener.log), "begin 772 | changed 772 1.000 | end 772");
}

TEST_F(FaderTest, RightPressIsRecordedAndNotHandled)
{
    frame->mouseMoved(505, 636, 0);
    listener.clear();
    // The word is recorded even though the press is turned down, and no edit is begun.
    EXPECT_EQ(frame->mouseDown(505, 636, 8), kMouseEventNotHandled);
    EXPECT_EQ(slider->lastMouseButtons, 8);
    EXPECT_TRUE(listener.log.empty());
}

TEST_F(FaderTest, ControlClickResetsToTheDefault)
{
    slider->setValue(0.2f);
    frame->mouseMoved(505, 670, 0);
    listener.clear();
    // 34 is control (32) plus left (2). The answer tells the frame that no moves or release need
    // to follow, so the edit has to begin and end within this one call.
    EXPECT_EQ(frame->mouseDown(505, 670, 34), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.7937005f);
    EXPECT_EQ(slider->lastMouseButtons, 34);
    EXPECT_EQ(kit::joined(listener.log), "begin 772 | changed 772 0.794 | end 772");
}

TEST_F(FaderTest, EnteringReportsTheHover)
{
    frame->mouseMoved(300, 300, 0);
    listener.clear();
    frame->mouseMoved(500, 600, 0);
    // A second move inside the fader must not repeat the report.
    frame->mouseMoved(510, 610, 0);
    EXPECT_EQ(kit::joined(listener.log), "hover 772");
}

TEST_F(FaderTest, LevelLineRunsFromTheHandleToEightAboveTheBottom)
{
    const CColor accent = kEditorColors[kColorAccent];
    const CColor mid = kEditorColors[kColorMidBlue];
    // The middle column of the 29 pixel wide fader, where the one pixel wide line runs.
    const int x = (int)kFaderLeft + 14;

    slider->setValue(1.f); // handle 588 .. 612
    redraw();
    EXPECT_EQ(pixel(x, 609), kCap);
    EXPECT_EQ(pixel(x, 610), mid);
    EXPECT_EQ(pixel(x, 611), accent);
    EXPECT_EQ(pixel(x, 650), accent);
    EXPECT_EQ(pixel(x, 677), accent);
    EXPECT_EQ(pixel(x, 679), kTrack);
    EXPECT_EQ(pixel(x - 1, 650), kTrack);
    EXPECT_EQ(pixel(x + 1, 650), kTrack);

    // The handle's top exactly 31 above the bottom still has its line; 30 has none.
    slider->setValue(7.f / 73.f);
    // 7 / 73 puts the top at 654, so the handle's last row is 677, which is also the line's last
    // row. One pixel lower, at 655, there is no room and both probed rows show the bare handle.
    redraw();
    ASSERT_NEAR(handleTop(), kFaderBottom - 31, 1e-3);
    EXPECT_EQ(pixel(x, 677), accent);
    slider->setValue(6.f / 73.f);
    redraw();
    ASSERT_NEAR(handleTop(), kFaderBottom - 30, 1e-3);
    EXPECT_EQ(pixel(x, 677), kCap);
    EXPECT_EQ(pixel(x, 676), kCap);
    slider->setValue(0.f);
    redraw();
    for (int y = (int)kFaderTop; y < (int)kFaderBottom; ++y)
        EXPECT_NE(pixel(x, y), accent) << y;
}

TEST(FaderSnapshot, FaderPositionsOnTheRealArt)
{
    std::map<int, std::vector<unsigned char>> all;
    for (int id = 128; id <= 175; ++id)
        all[id] = kit::realPng(id);
    guitest::installResources(all);
    kit::SnapshotSheet sheet(4);
    {
        // The frame lives in an inner block so that it and its views are gone before the resources
        // are cleared.
        CFrame frame(CRect(0, 0, 597, 700), nullptr, nullptr);
        CBitmap* back = new CBitmap(128);
        frame.setBackground(back);
        back->forget();
        CBitmap* track = new CBitmap(129);
        CBitmap* cap = new CBitmap(130);
        auto* slider = new MyVerticalSlider(CRect(491, 588, 520, 685), nullptr, 772, CPoint(0, 0),
                                            97, cap, track, CPoint(0, 0), 66);
        track->forget();
        cap->forget();
        frame.addView(slider);
        for (float v : {1.f, 0.7937005f, 0.3f, 0.f})
        {
            slider->setValue(v);
            frame.redrawAll();
            sheet.add(&frame, CRect(484, 582, 528, 692));
        }
    }
    guitest::clearResources();
    const std::string path = sheet.write("VolumeFader");
    // The test checks just that a file was written; the picture itself is for people to judge.
    EXPECT_FALSE(path.empty());
    std::printf("snapshot: %s\n", path.c_str());
}
