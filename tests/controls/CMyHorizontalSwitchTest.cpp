// The momentary note-repeat switch: values while a segment is held, the
// release back to 0, the reports, and the image each value lights.
#include "controls/CMyHorizontalSwitch.h"
#include "tests/controls/DisplayControlsKit.h"

#include <gtest/gtest.h>

namespace
{

// Holds, slides over and releases an eight-segment switch, checking the value and mouse result
// after every event and the listener's log at the end of each case. The cases are plain data: a
// start value, a list of events, and one expected result and value per event. Other tests set or
// hold values and read back one pixel to see which image is lit, or watch the dirty flag to see
// when a redraw is asked for. A fresh frame and switch are built for each test, and event
// positions count from the switch's left edge.
constexpr double kSwitchLeft = 173, kSwitchTop = 582;

class RepeatSwitchTest : public kit::WindowTest
{
protected:
    void SetUp() override
    {
        // Nine coded images for eight segments: image 0 is the rest state and image n + 1 shows
        // segment n held, counting from 0.
        install({{147, kit::codedFrames(257, 17, 9)}});
        makeFrame(false);
        CBitmap* strip = new CBitmap(147);
        sw = add(new CMyHorizontalSwitch(
            CRect(kSwitchLeft, kSwitchTop, kSwitchLeft + 257, kSwitchTop + 17), &listener, 832, 9,
            17, 8, strip));
        strip->forget();
    }
    // Redraws first, since the pixel would otherwise still show the image of an earlier value.
    int shownImage()
    {
        redraw();
        return kit::frameOf(pixel(300, 590));
    }
    CMyHorizontalSwitch* sw = nullptr;
};

struct Event
{
    char kind; // 'd' down, 'm' move, 'u' up
    double x;  // from the switch's left edge
    long word;
};

// results and values need one entry per event, in the same order.
struct Case
{
    const char* name;
    float start;
    std::vector<Event> events;
    std::vector<int> results;
    std::vector<float> values; // after each event
    std::string log;
};

} // namespace

TEST_F(RepeatSwitchTest, HeldSegmentsGiveTheirValuesAndTheReleaseGivesZero)
{
    // Segment n, counting from 0, gives n / 7, except that the first gives 0.06, which keeps
    // holding it distinct from the rest value 0. A segment is 257 / 8 = 32.125 pixels wide: x =
    // 100 falls in segment 3 and gives 0.429, and x = 110 is still in it, so no second report
    // follows. On release, "end" comes before the report of 0.
    const float k = 1.f / 7.f;
    const std::vector<Case> cases = {
        {"first segment is 0.06, the release 0",
         0.f,
         {{'d', 5, 2}, {'u', 5, 0}},
         {1, 1},
         {0.06f, 0.f},
         "begin 832 | changed 832 0.060 | end 832 | changed 832 0.000"},
        {"sliding over the segments",
         0.f,
         {{'d', 40, 2}, {'m', 100, 2}, {'m', 110, 2}, {'m', 256, 2}, {'u', 256, 0}},
         {1, 1, 1, 1, 1},
         {k, 3 * k, 3 * k, 1.f, 0.f},
         "begin 832 | changed 832 0.143 | changed 832 0.429 | changed 832 1.000 | end 832 | "
         "changed 832 0.000"},
        {"off the left end holds 0.06, off the right end 1",
         0.f,
         {{'d', 200, 2}, {'m', -90, 2}, {'m', 400, 2}, {'u', 400, 0}},
         {1, 1, 1, 1},
         {6 * k, 0.06f, 1.f, 0.f},
         "begin 832 | changed 832 0.857 | changed 832 0.060 | changed 832 1.000 | end 832 | "
         "changed 832 0.000"},
        {"segment borders at 257 / 8 pixels",
         0.f,
         {{'d', 32, 2}, {'m', 32.125, 2}, {'m', 64.2, 2}, {'m', 64.25, 2}},
         {1, 1, 1, 1},
         {0.06f, k, k, 2 * k},
         "begin 832 | changed 832 0.060 | changed 832 0.143 | changed 832 0.286"},
        {"a double click holds like a press",
         0.f,
         {{'d', 5, 0x402}, {'m', 50, 0x402}},
         {1, 1},
         {0.06f, k},
         "begin 832 | changed 832 0.060 | changed 832 0.143"},
        {"control+left resets to 0 and wants nothing more",
         0.5f,
         {{'d', 100, 34}},
         {3},
         {0.f},
         "begin 832 | changed 832 0.000 | end 832"},
        {"control+left at 0 reports nothing",
         0.f,
         {{'d', 100, 34}},
         {3},
         {0.f},
         "begin 832 | end 832"},
        {"a right press is not handled", 0.f, {{'d', 100, 8}}, {2}, {0.f}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        sw->setValue(c.start);
        // A marker that none of the cases uses as a mouse word, so any recording of a word would
        // show.
        sw->lastMouseButtons = 77;
        listener.clear();
        std::vector<int> results;
        std::vector<float> values;
        for (const Event& e : c.events)
        {
            const double x = kSwitchLeft + e.x, y = kSwitchTop + 8;
            if (e.kind == 'd') results.push_back(frame->mouseDown(x, y, e.word));
            if (e.kind == 'm') results.push_back(frame->mouseMoved(x, y, e.word));
            if (e.kind == 'u') results.push_back(frame->mouseUp(x, y, e.word));
            values.push_back(sw->getValue());
        }
        EXPECT_EQ(results, c.results);
        // Stops the test on a length mismatch, because the loop below indexes both lists.
        ASSERT_EQ(values.size(), c.values.size());
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(values[i], c.values[i], 1e-6) << i;
        EXPECT_EQ(kit::joined(listener.log), c.log);
        EXPECT_EQ(sw->lastMouseButtons, 77); // this switch never records the word
        // Some cases end with the button still down; this release lets the next one start from
        // rest. Whatever it reports is cleared with the log.
        frame->mouseUp(0, 0, 0);
    }
}

TEST_F(RepeatSwitchTest, EachValueLightsItsSegmentsImage)
{
    const float k = 1.f / 7.f;
    // Within the range, a value above 0 shows image 1 + the whole part of value * 7: 0.17111 gives
    // 1.198 and so image 2.
    const std::pair<float, int> cases[] = {
        {0.f, 0},   {0.06f, 1}, {k, 2},
        {3 * k, 4}, {1.f, 8},   {0.17111f, 2}, // a mirrored engine value (value + 0.11111)
        {3.f, 8},   {-1.f, 0}, // values from outside never pick an image beyond the strip
    };
    for (auto [value, image] : cases)
    {
        sw->setValue(value);
        EXPECT_EQ(shownImage(), image) << "value " << value;
    }
}

TEST_F(RepeatSwitchTest, HoldingRedrawsOnlyWhenTheValueChanges)
{
    frame->mouseDown(kSwitchLeft + 5, kSwitchTop + 5, 2);
    EXPECT_TRUE(sw->isDirty());
    // Drawing clears the dirty flag set by the press; without it the next check would see the old
    // flag.
    redraw();
    frame->mouseMoved(kSwitchLeft + 6, kSwitchTop + 5, 2); // same segment
    EXPECT_FALSE(sw->isDirty());
    // 60 / 32.125 is 1.87, so this is segment 1, whose image is 2.
    frame->mouseMoved(kSwitchLeft + 60, kSwitchTop + 5, 2);
    EXPECT_TRUE(sw->isDirty());
    EXPECT_EQ(shownImage(), 2);
    frame->mouseUp(kSwitchLeft + 60, kSwitchTop + 5, 0);
    EXPECT_EQ(shownImage(), 0);
}

TEST(RepeatSwitchSnapshot, HeldSegmentsOnTheRealStrip)
{
    std::map<int, std::vector<unsigned char>> all;
    for (int id = 128; id <= 175; ++id)
        all[id] = kit::realPng(id);
    guitest::installResources(all);
    kit::SnapshotSheet sheet(3);
    {
        // Must outlive the frame, whose switch holds a pointer to it.
        guitest::RecordingListener listener;
        CFrame frame(CRect(0, 0, 597, 700), nullptr, nullptr);
        CBitmap* back = new CBitmap(128);
        frame.setBackground(back);
        back->forget();
        CBitmap* strip = new CBitmap(147);
        auto* sw =
            new CMyHorizontalSwitch(CRect(173, 582, 430, 599), &listener, 832, 9, 17, 8, strip);
        strip->forget();
        frame.addView(sw);
        // Setting the value is enough to light a segment, so no press is needed for the picture.
        for (float v : {0.f, 0.06f, 3.f / 7.f, 1.f})
        {
            sw->setValue(v);
            frame.redrawAll();
            sheet.add(&frame, CRect(165, 575, 440, 625));
        }
    }
    // Runs after the block above has destroyed the frame and its bitmaps.
    guitest::clearResources();
    const std::string path = sheet.write("RepeatSwitch");
    EXPECT_FALSE(path.empty());
    std::printf("snapshot: %s\n", path.c_str());
}
