/*
 * Draws a 4 by 2 grid of cells from a bitmap strip and turns mouse presses into a cell choice or a
 * copy from one cell to another. Each draw works out the selection again from value, so value is
 * the lasting state and selection follows it. A press goes through the base class's pressCell; a
 * plain click ends there, while a copy drag stays open until onMouseUp. The highlight rectangle is
 * set in select, which draw therefore calls before it paints.
 */
#include "controls/MyPatternSelector.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/TextFormat.h"

namespace
{
constexpr int kCellWidth = 20;
constexpr int kCellHeight = 16;
constexpr int kPanelHeight = 34; // one panel of the strip: empty, used, selected
constexpr CCoord kCellsLeft = 460;
constexpr CCoord kCellsTop = 25;
} // namespace

MyPatternSelector::MyPatternSelector(const CRect& size, CControlListener* listener, long tag,
                                     CBitmap* background, long style)
    : CellSelector(size, listener, tag, background, style, kCells, 131)
{
}

MyPatternSelector::MyPatternSelector(const MyPatternSelector& o)
    : CellSelector(o), usedCount(o.usedCount)
{
}

bool MyPatternSelector::isTypeOf(const char* type) const
{
    // NOLINTNEXTLINE(bugprone-parent-virtual-call): known as a plain view, not as a control
    return (type && std::strcmp(type, "MyPatternSelector") == 0) || CView::isTypeOf(type);
}

void MyPatternSelector::select(int index)
{
    // The limit matters after a copy: value 2.375 still in place at the next draw arrives here as
    // 19 and becomes cell 7.
    selection = std::clamp(index, 0, kCells - 1);
    const int col = selection % 4, row = selection / 4;
    // The highlight is 22 by 17, slightly larger than a cell. Index 5 is column 1, row 1, which
    // gives (480, 41) to (502, 58).
    selectedRect(kCellsLeft + kCellWidth * col, kCellsTop + kCellHeight * row,
                 482 + kCellWidth * col, 42 + kCellHeight * row);
    setDirty(true);
}

void MyPatternSelector::setUsedCount(float v)
{
    // Adding 0.5 before truncating rounds to the nearest count, so a fraction stored slightly
    // below 3/8 still gives 3.
    usedCount = truncClamped(8.0f * v + 0.5f, 0, kCells);
    setDirty(true);
}

int MyPatternSelector::cellAt(const CPoint& where)
{
    const int col = std::max(0, truncToInt(where.x - 459) / kCellWidth);
    // The 2 rows taken off are the gap above the grid. The point (505, 45) gives column 46 / 20 =
    // 2 and row 19 / 16 = 1, so cell 6.
    const int row = std::min(1, std::max(0, truncToInt(where.y - 24) - 2) / kCellHeight);
    return std::min(kCells - 1, col + 4 * row);
}

CMouseEventResult MyPatternSelector::onMouseDown(CPoint& where, const long& buttons)
{
    if (!(buttons & kLButton)) return kMouseEventNotHandled;
    // A copy drag leaves the edit open for onMouseUp to end. A plain click must end it here,
    // because its return code declines the later events.
    const bool copyDrag = pressCell(cellAt(where), buttons);
    if (isDirty()) invalid();
    if (copyDrag) return kMouseEventHandled;
    endEdit();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult MyPatternSelector::onMouseMoved(CPoint& where, const long& buttons)
{
    if (buttons & kAlt)
    {
        setCursor(kCursorCopy);
        return kMouseEventHandled;
    }
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult MyPatternSelector::onMouseUp(CPoint& where, const long& buttons)
{
    endEdit();
    setCursor(kCursorDefault);
    if ((buttons & kAlt) && size.pointInsideWithEdges(where))
    {
        const int target = cellAt(where);
        selection = target;
        if (target != dragSource && dragSource >= 0)
        {
            // The added 2 keeps copies (2.0 to 2.875) apart from plain selections (0 to 0.875), so
            // the listener can tell them apart by value alone.
            value = (float)target / 8.f + 2.f;
            if (listener) listener->valueChanged(this);
        }
    }
    return kMouseEventHandled;
}

void MyPatternSelector::draw(CDrawContext* context)
{
    if (strip && context)
    {
        select(truncToInt(std::floor(8.f * value)));
        // Each cell's panel-sized draw also covers the cells to its right and
        // below, which are drawn later, so every cell ends up in its own state.
        for (int i = 0; i < kCells; ++i)
        {
            const int col = i % 4, row = i / 4;
            const CCoord x = kCellsLeft + kCellWidth * col, y = kCellsTop + kCellHeight * row;
            // The used cell 5 is copied from (20, 16 + 34) in the strip.
            const CCoord panel = i < usedCount ? kPanelHeight : 0;
            strip->draw(context, CRect(x, y, x + 80, y + kPanelHeight),
                        CPoint(kCellWidth * col, kCellHeight * row + panel));
        }
        const int col = selection % 4, row = selection / 4;
        strip->draw(context, selectedRect,
                    CPoint(kCellWidth * col, 2 * kPanelHeight + kCellHeight * row));
    }
    // Must come after select, which marks the control dirty again.
    setDirty(false);
}
