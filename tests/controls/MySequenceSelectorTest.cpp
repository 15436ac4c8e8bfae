// The sequence selector: clicks to slots and values, Alt-drag copies (the
// release does not look at Alt), used slots, and the rows it draws from.
#include <gtest/gtest.h>

#include <string>

#include "controls/MySequenceSelector.h"
#include "tests/controls/PadControlsTestKit.h"

using namespace padkit;

namespace
{

CPoint slot(int i)
{
    // The twelve slots are 20 wide and start at x 300, so slot 5 has its centre at x 410.
    return CPoint(300 + 20 * i + 10, 12);
}

class SelectorListener : public guitest::RecordingListener
{
public:
    void valueChanged(CControl* control) override
    {
        RecordingListener::valueChanged(control);
        // The source has to be read during the report, because the selector sets it back to -1
        // once the gesture ends.
        if (auto* s = dynamic_cast<MySequenceSelector*>(control)) sources.push_back(s->dragSource);
    }
    std::vector<int> sources; // dragSource at each report
};

class SequenceSelectorTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // The width of 240 is exactly twelve slots of 20. The view begins one pixel left of the
        // first drawn slot, and the tag 3 appears in the log lines.
        selector = add(new MySequenceSelector(CRect(299, 4, 539, 21), &sl, 3, nullptr, 1));
    }
    void reset()
    {
        sl.clear();
        sl.sources.clear();
    }

    SelectorListener sl;
    MySequenceSelector* selector = nullptr;
};

// Builds the log line expected for a reported value, with three decimals: slot 5 is 5 / 12 and
// gives "changed 3 0.417".
std::string changed(float v)
{
    char text[32];
    std::snprintf(text, sizeof(text), "changed 3 %.3f", v);
    return text;
}

} // namespace

TEST_F(SequenceSelectorTest, ClicksSelectSlots)
{
    // The slot is (x - 299) / 20 rounded down, so 318.9 is still slot 0 and 319 is slot 1. The
    // last case presses the slot already selected, which must report no change.
    const struct
    {
        CCoord x;
        int before, slot;
    } cases[] = {{299, 5, 0},  {318.9, 5, 0}, {319, 0, 1}, {339, 0, 2},
                 {519, 0, 11}, {538, 0, 11},  {330, 1, 1}};
    for (const auto& c : cases)
    {
        selector->selection = c.before;
        reset();
        // Sent through the frame, which also passes the release on to the selector; that release
        // is what adds the second end to the log.
        EXPECT_EQ(frame->mouseDown(c.x, 12, kWLeft), kMouseEventHandled);
        EXPECT_EQ(selector->selection, c.slot) << c.x;
        EXPECT_FLOAT_EQ(selector->getValue(), c.slot / 12.f);
        frame->mouseUp(c.x, 12, 0);
        // The click ends its edit at once; the release ends it again.
        std::vector<std::string> log{"begin 3"};
        if (c.slot != c.before) log.push_back(changed(c.slot / 12.f));
        log.push_back("end 3");
        log.push_back("end 3");
        EXPECT_EQ(sl.log, log) << c.x;
        EXPECT_EQ(selector->dragSource, -1);
    }
    CPoint p = slot(3);
    EXPECT_EQ(selector->onMouseDown(p, kWRight), kMouseEventNotHandled);
    EXPECT_EQ(selector->lastMouseButtons, 0);
}

TEST_F(SequenceSelectorTest, AltDragsAskForACopy)
{
    struct Case
    {
        int from;
        CPoint release;
        long releaseWord;
        std::vector<float> values;
        std::vector<int> sources;
    };
    // A copy reports target / 12 with nothing added, so its value looks like that of a plain
    // click. Only dragSource tells them apart: -1 for a click, the source slot for a copy. The
    // corner (539, 21) gives 240 / 20 = 12 and is capped to slot 11.
    const Case cases[] = {
        {1, slot(5), kAlt, {1 / 12.f, 5 / 12.f}, {1, 1}},
        {1, slot(5), 0, {1 / 12.f, 5 / 12.f}, {1, 1}},          // Alt is not looked at
        {0, slot(11), 0, {11 / 12.f}, {0}},                     // the press changed nothing
        {2, slot(2), kAlt, {2 / 12.f}, {2}},                    // its own slot
        {1, CPoint(300, 40), kAlt, {1 / 12.f}, {1}},            // released outside
        {1, CPoint(539, 21), 0, {1 / 12.f, 11 / 12.f}, {1, 1}}, // the edges count
    };
    for (const Case& c : cases)
    {
        // Starting from slot 0 makes a press on any other slot report a value first, while a press
        // on slot 0 reports nothing.
        selector->selection = 0;
        reset();
        const CPoint from = slot(c.from);
        EXPECT_EQ(frame->mouseDown(from.x, from.y, kAlt | kLButton), kMouseEventHandled);
        EXPECT_EQ(frame->getCursor(), kCursorCopy);
        // The move carries no Alt, and the copy still goes through. The pattern selector gives up
        // its copy on such a move.
        frame->mouseMoved(c.release.x, c.release.y, kLButton);
        frame->mouseUp(c.release.x, c.release.y, c.releaseWord);
        EXPECT_EQ(frame->getCursor(), kCursorDefault);
        EXPECT_EQ(sl.values, c.values) << c.from << " " << c.release.x;
        EXPECT_EQ(sl.sources, c.sources) << c.from << " " << c.release.x;
        // The source is cleared by the release, yet the recorded sources show it was still set
        // while the copy was being reported.
        EXPECT_EQ(selector->dragSource, -1);
        // The edit closes after the copied value, so the report falls inside it.
        EXPECT_EQ(sl.log.back(), "end 3");
    }
}

TEST_F(SequenceSelectorTest, PressesThatLeaveTheWindowAskForADragOut)
{
    HeadlessWindow* window = frame->getHeadlessWindow();
    ASSERT_NE(window, nullptr);
    struct Case
    {
        long word;
        bool pointerKnown;
        CPoint releasedAt;
        long heldAfter;
        std::vector<float> values; // reported values
    };
    // A copy needs three things: an Alt press, a known pointer over the selector, and no button
    // still held. Only the third case has them all and reports 7 / 12 after the press's 2 / 12.
    // The first has the same pointer but no source to copy from.
    const Case cases[] = {
        {kWLeft, true, slot(7), 0, {2 / 12.f}}, // a plain press: only its click
        {kAlt | kLButton, false, CPoint(), 0, {2 / 12.f}},
        {kAlt | kLButton, true, slot(7), 0, {2 / 12.f, 7 / 12.f}}, // a copy back over slot 7
        {kAlt | kLButton, true, slot(7), kLButton, {2 / 12.f}},    // cancelled
        {kAlt | kLButton, true, CPoint(300, 200), 0, {2 / 12.f}},  // outside the selector
    };
    for (const Case& c : cases)
    {
        selector->selection = 0;
        reset();
        // The pointer state must be in place before the move, since the outcome is checked right
        // after it, with no release sent in between.
        window->pointerKnown = c.pointerKnown;
        window->pointer = c.releasedAt;
        window->pointerButtons = c.heldAfter;
        const CPoint from = slot(2);
        frame->mouseDown(from.x, from.y, c.word);
        // y -1 is just above the window. The answer says that no further move or up events are
        // wanted.
        EXPECT_EQ(frame->mouseMoved(from.x, -1, c.word),
                  kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        EXPECT_EQ(sl.count("dragged 3 out -1"), 1u);
        EXPECT_EQ(sl.values, c.values) << c.word << " " << c.releasedAt.x;
        EXPECT_EQ(selector->dragSource, -1);
        // The number of begins differs between the cases, so the two counts are compared with each
        // other instead of with a fixed number.
        EXPECT_EQ(sl.count("end 3"), sl.count("begin 3")) << "the edit is over";
        EXPECT_EQ(frame->getCursor(), kCursorDefault);
        // The gesture is over.
        frame->mouseMoved(from.x, -5, c.word);
        frame->mouseUp(from.x, -5, 0);
        // The shorter text matches a drag-out entry whatever its ending, so a second one of
        // another kind would be noticed too.
        EXPECT_EQ(sl.count("dragged"), 1u);
        EXPECT_EQ(sl.values, c.values);
    }
    // The pointer is made unknown again, as the last case left it known.
    window->pointerKnown = false;
}

TEST_F(SequenceSelectorTest, UsedSlotsAndSelection)
{
    // Anything above zero is stored as 1, and zero or less as 0. Slots run from 0 to 11, so the
    // calls for -1 and 12 name no slot and must leave the others as they were.
    selector->setSlotUsed(2, 0.3f);
    selector->setSlotUsed(3, 0.f);
    selector->setSlotUsed(4, -1.f);
    selector->setSlotUsed(-1, 1.f);
    selector->setSlotUsed(12, 1.f);
    EXPECT_EQ(selector->slotUsed[2], 1.f);
    EXPECT_EQ(selector->slotUsed[3], 0.f);
    EXPECT_EQ(selector->slotUsed[4], 0.f);
    // Indexes past either end go to the nearest slot. The rectangle is 21 by 18, one pixel wider
    // and taller than a slot's own picture.
    const struct
    {
        int index, selection;
        CRect rect;
    } selects[] = {{0, 0, CRect(300, 5, 321, 23)},
                   {11, 11, CRect(520, 5, 541, 23)},
                   {12, 11, CRect(520, 5, 541, 23)},
                   {-3, 0, CRect(300, 5, 321, 23)}};
    for (const auto& s : selects)
    {
        selector->select(s.index);
        EXPECT_EQ(selector->selection, s.selection) << s.index;
        EXPECT_EQ(selector->selectedRect, s.rect) << s.index;
    }
}

TEST_F(SequenceSelectorTest, SlotsAreDrawnFromTheirRows)
{
    auto* strip = new RecordingBitmap(174);
    // The old strip's reference is released before the pointer is overwritten; from then on the
    // selector owns the new one.
    selector->strip->forget();
    selector->strip = strip;
    for (int i : {0, 4, 5, 11})
        selector->setSlotUsed(i, 1.f);
    selector->setValue(4 / 12.f);
    redraw();
    // One blit for each of the twelve slots, then the selected slot on top.
    ASSERT_EQ(strip->blits.size(), 13u);
    for (int i = 0; i < 12; ++i)
    {
        const bool used = i == 0 || i == 4 || i == 5 || i == 11;
        // Each blit covers just its own slot, 20 by 17, so neighbours meet without overlapping,
        // unlike the pattern selector's cells.
        EXPECT_EQ(strip->blits[i].rect, CRect(300 + 20 * i, 5, 320 + 20 * i, 22)) << i;
        EXPECT_EQ(strip->blits[i].offset, CPoint(20 * i, used ? 17 : 0)) << i;
        // Slot 4 is used and selected, and the selected row at 34 wins. Sampling at the centre
        // keeps slot 5 clear of the selection's extra pixel column at x 400.
        const int row = i == 4 ? 34 : (used ? 17 : 0);
        EXPECT_EQ(frame->getPixel(300 + 20 * i + 10, 12), strip->getPixel(20 * i + 10, 7 + row))
            << i;
    }
    EXPECT_EQ(selector->selection, 4);
    // Slot 4 starts at 300 + 80, and the same 80 is its x in the strip.
    EXPECT_EQ(strip->blits[12].rect, CRect(380, 5, 401, 23));
    EXPECT_EQ(strip->blits[12].offset, CPoint(80, 34));

    selector->setValue(1.f); // floor(12) is capped to the last slot
    redraw();
    EXPECT_EQ(selector->selection, 11);
}

TEST_F(SequenceSelectorTest, CopiesAndTypes)
{
    EXPECT_TRUE(selector->isTypeOf("MySequenceSelector"));
    EXPECT_TRUE(selector->isTypeOf("CView"));
    EXPECT_FALSE(selector->isTypeOf("MyPatternSelector"));
    selector->setSlotUsed(7, 1.f);
    const long refs = selector->strip->getNbReference();
    CView* copy = selector->newCopy();
    auto* c = dynamic_cast<MySequenceSelector*>(copy);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->slotUsed[7], 1.f);
    // The used flags are copied, but the strip is shared through one more reference, which the
    // copy returns when it is forgotten.
    EXPECT_EQ(selector->strip->getNbReference(), refs + 1);
    copy->forget();
    EXPECT_EQ(selector->strip->getNbReference(), refs);
}

TEST_F(SequenceSelectorTest, Snapshot)
{
    ContactSheet sheet(3);
    const CRect area(295, 0, 543, 26);
    // The used slots are set once and stay for all three pictures. The selection then falls on an
    // unused slot, a used one and the last one.
    for (int i : {1, 2, 6})
        selector->setSlotUsed(i, 1.f);
    for (int s : {0, 2, 11})
    {
        selector->setValue(s / 12.f);
        redraw();
        sheet.add(*frame, area);
    }
    // The pictures are meant for looking at; nothing here compares them.
    std::printf("snapshot: %s\n", sheet.write("sequence_selector").c_str());
}
