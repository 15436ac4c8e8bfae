// The pattern selector: clicks to cells and values, Alt-drag copies, the used
// count, and the panel frames it draws each cell from.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "controls/MyPatternSelector.h"
#include "tests/controls/PadControlsTestKit.h"

using namespace padkit;

namespace
{

// The centre of cell i.
CPoint cell(int i)
{
    // Cells are 20 by 16 in a grid of four columns whose first cell starts at (460, 25). Cell 6 is
    // column 2 of row 1, so its centre is (510, 49).
    return CPoint(460 + 20 * (i % 4) + 10, 25 + 16 * (i / 4) + 8);
}

class SelectorListener : public guitest::RecordingListener
{
public:
    void valueChanged(CControl* control) override
    {
        RecordingListener::valueChanged(control);
        // The source is read inside the callback because a later press can change it. One entry is
        // added per reported value, so sources[n] belongs to values[n].
        if (auto* s = dynamic_cast<MyPatternSelector*>(control)) sources.push_back(s->dragSource);
    }
    std::vector<int> sources; // dragSource at each report
};

class PatternSelectorTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // The view starts one pixel left of and above the first cell. The tag 773 appears in every
        // logged edit below.
        selector = add(new MyPatternSelector(CRect(459, 24, 542, 59), &sl, 773, nullptr, 1));
    }
    void reset()
    {
        // Both recordings are cleared together, otherwise sources and values would no longer line
        // up.
        sl.clear();
        sl.sources.clear();
    }

    SelectorListener sl;
    MyPatternSelector* selector = nullptr;
};

} // namespace

TEST_F(PatternSelectorTest, ClicksSelectCells)
{
    struct Case
    {
        CPoint where;
        int before;
        int cell;
    };
    // The expected columns follow (x - 459) / 20 rounded down: 538 gives 3 and 539 gives 4. The
    // index is column + 4 * row, so x 539 in the lower row gives 8, which is capped to 7.
    const Case cases[] = {
        {CPoint(470, 30), 0, 0}, {CPoint(495, 30), 0, 1}, {CPoint(538, 30), 0, 3},
        {CPoint(539, 30), 0, 4}, // column 4 of the upper row is the lower row's first cell
        {CPoint(539, 50), 0, 7}, // capped
        {CPoint(470, 41), 5, 0}, {CPoint(470, 42), 0, 4}, // the rows divide at y 42
        {CPoint(459, 24), 3, 0}, {CPoint(500, 58), 0, 6},
    };
    for (const Case& c : cases)
    {
        // Writing the field directly sets the starting cell without a report. It decides whether
        // the press counts as a change.
        selector->selection = c.before;
        reset();
        CPoint p = c.where;
        EXPECT_EQ(selector->onMouseDown(p, kWLeft),
                  kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        EXPECT_EQ(selector->selection, c.cell) << c.where.x << " " << c.where.y;
        EXPECT_FLOAT_EQ(selector->getValue(), c.cell / 8.f);
        EXPECT_EQ(selector->dragSource, -1);
        std::vector<std::string> log{"begin 773"};
        // A press on the cell already selected still opens and closes an edit, but reports no
        // value. From 5 to 0 the log reads begin, "changed 773 0.000", end.
        if (c.cell != c.before)
        {
            char changed[32];
            std::snprintf(changed, sizeof(changed), "changed 773 %.3f", c.cell / 8.f);
            log.push_back(changed);
        }
        log.push_back("end 773");
        EXPECT_EQ(sl.log, log) << c.where.x << " " << c.where.y;
    }
    // Without the left button nothing is handled; the word is never recorded.
    CPoint p = cell(2);
    EXPECT_EQ(selector->onMouseDown(p, kWRight), kMouseEventNotHandled);
    EXPECT_EQ(selector->lastMouseButtons, 0);
}

TEST_F(PatternSelectorTest, AltDragsAskForACopy)
{
    struct Case
    {
        int from;
        // One move is sent for each word, all at the release point. An empty list means the
        // release follows the press directly.
        std::vector<long> moveWords;
        CPoint release;
        long releaseWord;
        std::vector<float> values; // reported values
        std::vector<int> sources;  // dragSource at each report
        int sourceAfter;
    };
    // A press reports cell / 8 and a copy reports 2 + target / 8, so a drag from 1 to 6 gives
    // 0.125 and then 2.75. The corner (542, 59) is past the last column and is capped to cell 7,
    // hence 2.875.
    const Case cases[] = {
        {1, {kAlt | kLButton}, cell(6), kAlt, {0.125f, 2.75f}, {1, 1}, 1},
        {0, {}, cell(7), kAlt, {2.875f}, {0}, 0}, // the press changed nothing
        {1, {kAlt | kLButton}, CPoint(600, 30), kAlt, {0.125f}, {1}, 1}, // released outside
        {1, {}, CPoint(542, 59), kAlt, {0.125f, 2.875f}, {1, 1}, 1},     // the edges count
        {1, {}, cell(6), 0, {0.125f}, {1}, 1},            // Alt let go before the release
        {2, {}, cell(2), kAlt, {0.25f}, {2}, 2},          // back on its own cell
        {1, {kLButton}, cell(6), kAlt, {0.125f}, {1}, 1}, // a move without Alt ends it
    };
    for (const Case& c : cases)
    {
        // Selection and value are both put back, since a copy leaves the value above 2. The
        // recordings are cleared last so that only the gesture is in them.
        selector->selection = 0;
        selector->setValue(0);
        reset();
        const CPoint from = cell(c.from);
        // The press goes through the frame so that the moves and the release reach the selector as
        // well. An Alt press answers kMouseEventHandled, unlike a plain press, which declines the
        // move and up events.
        EXPECT_EQ(frame->mouseDown(from.x, from.y, kAlt | kLButton), kMouseEventHandled);
        EXPECT_EQ(selector->dragSource, c.from);
        EXPECT_EQ(frame->getCursor(), kCursorCopy);
        for (long w : c.moveWords)
            frame->mouseMoved(c.release.x, c.release.y, w);
        frame->mouseUp(c.release.x, c.release.y, c.releaseWord);
        EXPECT_EQ(sl.values, c.values) << c.from << " " << c.release.x;
        EXPECT_EQ(sl.sources, c.sources) << c.from << " " << c.release.x;
        // The source outlives the release even when no copy was reported; it is the next press
        // that replaces it.
        EXPECT_EQ(selector->dragSource, c.sourceAfter);
        EXPECT_EQ(selector->lastMouseButtons, 0);
    }
    // The next plain press forgets the source.
    frame->mouseDown(cell(3).x, cell(3).y, kWLeft);
    EXPECT_EQ(selector->dragSource, -1);
}

TEST_F(PatternSelectorTest, UsedCountAndSelection)
{
    // The count is v * 8 rounded to nearest and kept within 0 to 8. So 0.94 gives 7.52 and then 8,
    // 0.93 gives 7.44 and then 7, and 0.0625 gives exactly 0.5 and then 1. NaN counts as nothing
    // used.
    const struct
    {
        float v;
        int count;
    } counts[] = {{1.f, 8},     {0.94f, 8}, {0.93f, 7}, {0.f, 0}, {0.0624f, 0},
                  {0.0625f, 1}, {-0.5f, 0}, {5.f, 8},   {NAN, 0}};
    for (const auto& c : counts)
    {
        // The flag is cleared before each call, so the check below shows that this call set it,
        // even where the count stays the same, as from 1 to 0.94.
        selector->setDirty(false);
        selector->setUsedCount(c.v);
        EXPECT_EQ(selector->usedCount, c.count) << c.v;
        EXPECT_TRUE(selector->isDirty());
    }
    // Indexes outside 0 to 7 go to the nearest end. The selected rectangle is 22 by 17, larger
    // than the cell pitch of 20 by 16, so it reaches into the neighbouring cells.
    const struct
    {
        int index, selection;
        CRect rect;
    } selects[] = {{3, 3, CRect(520, 25, 542, 42)},
                   {4, 4, CRect(460, 41, 482, 58)},
                   {9, 7, CRect(520, 41, 542, 58)},
                   {-2, 0, CRect(460, 25, 482, 42)}};
    for (const auto& s : selects)
    {
        selector->select(s.index);
        EXPECT_EQ(selector->selection, s.selection) << s.index;
        EXPECT_EQ(selector->selectedRect, s.rect) << s.index;
    }
}

TEST_F(PatternSelectorTest, CellsAreDrawnFromTheirPanels)
{
    auto* strip = new RecordingBitmap(131);
    // The selector's reference to its old strip is dropped before the pointer is replaced. The new
    // strip's own reference passes to the selector, so the test does not forget it.
    selector->strip->forget();
    selector->strip = strip;
    selector->setUsedCount(5.f / 8.f);
    selector->setValue(3.f / 8.f);
    redraw();

    // Eight cells, then the selected cell once more on top.
    ASSERT_EQ(strip->blits.size(), 9u);
    for (int i = 0; i < 8; ++i)
    {
        const int col = i % 4, row = i / 4;
        // Each blit is 80 by 34, the size of a whole panel, and so also covers the cells to its
        // right and below. The order matters: later cells paint over what earlier ones put in
        // their place.
        EXPECT_EQ(strip->blits[i].rect,
                  CRect(460 + 20 * col, 25 + 16 * row, 540 + 20 * col, 59 + 16 * row));
        EXPECT_EQ(strip->blits[i].offset, CPoint(20 * col, 16 * row + (i < 5 ? 34 : 0)));
    }
    // The selection must be the last blit, as an earlier one would be painted over. Cell 3 takes
    // its picture from x 20 * 3 in the panel at y 68.
    EXPECT_EQ(strip->blits[8].rect, CRect(520, 25, 542, 42));
    EXPECT_EQ(strip->blits[8].offset, CPoint(60, 68));

    // Every cell ends up showing its own state.
    for (int i = 0; i < 8; ++i)
    {
        const int col = i % 4, row = i / 4;
        // Cell 3 is both used and selected, and the selected panel wins.
        const int panel = i == 3 ? 68 : (i < 5 ? 34 : 0);
        const CPoint c = cell(i);
        EXPECT_EQ(frame->getPixel((int)c.x, (int)c.y),
                  strip->getPixel(20 * col + 10, 16 * row + 8 + panel))
            << i;
    }

    // After a copy report the value stays above 2; a draw selects cell 7.
    selector->setValue(2.75f);
    strip->blits.clear();
    redraw();
    // 2.75 * 8 is 22, which is capped to 7, although the copy itself was aimed at cell 6.
    EXPECT_EQ(selector->selection, 7);
    EXPECT_EQ(strip->blits.back().rect, CRect(520, 41, 542, 58));
    EXPECT_EQ(strip->blits.back().offset, CPoint(60, 84));
}

TEST_F(PatternSelectorTest, CopiesAndTypes)
{
    EXPECT_TRUE(selector->isTypeOf("MyPatternSelector"));
    EXPECT_TRUE(selector->isTypeOf("CView"));
    EXPECT_FALSE(selector->isTypeOf("MySequenceSelector"));
    selector->setUsedCount(0.5f);
    const long refs = selector->strip->getNbReference();
    CView* copy = selector->newCopy();
    auto* c = dynamic_cast<MyPatternSelector*>(copy);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->usedCount, 4);
    EXPECT_EQ(c->strip, selector->strip);
    // The copy shares the strip and holds a reference of its own, which it gives back when it is
    // destroyed. Without that reference the strip could be freed while the other selector still
    // draws from it.
    EXPECT_EQ(selector->strip->getNbReference(), refs + 1);
    copy->forget();
    EXPECT_EQ(selector->strip->getNbReference(), refs);
}

TEST_F(PatternSelectorTest, Snapshot)
{
    ContactSheet sheet(4);
    // The selector's rectangle with a margin of four pixels on each side.
    const CRect area(455, 20, 546, 63);
    // The states cover a selection inside the used cells, one with every cell used, and two on
    // unused cells: cell 7 with none used and cell 2 is within the four used.
    const struct
    {
        float used;
        int selected;
    } states[] = {{3 / 8.f, 0}, {1.f, 5}, {0.f, 7}, {0.5f, 2}};
    for (const auto& s : states)
    {
        selector->setUsedCount(s.used);
        selector->setValue(s.selected / 8.f);
        redraw();
        sheet.add(*frame, area);
    }
    std::printf("snapshot: %s\n", sheet.write("pattern_selector").c_str());
}
