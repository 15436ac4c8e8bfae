/*
 * Balances the strip bitmap's references over construction, copying and destruction, and turns a
 * press on a cell into a selection, a value and, with Alt, a pending copy drag.
 */
#include "controls/CellSelector.h"

CellSelector::CellSelector(const CRect& size, CControlListener* listener, long tag,
                           CBitmap* background, long style, int cells, long stripId)
    : CControl(size, listener, tag, background), style(style), cells(cells)
{
    strip = new CBitmap(stripId);
}

CellSelector::CellSelector(const CellSelector& o)
    : CControl(o), selection(o.selection), dragSource(o.dragSource), selectedRect(o.selectedRect),
      strip(o.strip), style(o.style), cells(o.cells)
{
    if (strip) strip->remember();
}

CellSelector::~CellSelector()
{
    if (strip) strip->forget();
}

void CellSelector::setCursor(CCursorType type)
{
    if (CFrame* f = getFrame()) f->setCursor(type);
}

bool CellSelector::pressCell(int cell, long buttons)
{
    const int previous = selection;
    dragSource = -1;
    beginEdit();
    selection = cell;
    // The value stays below 1: with 16 cells, cell 4 gives 0.25 and cell 15 gives 0.9375.
    value = (float)cell / (float)cells;
    const bool copyDrag = (buttons & kAlt) != 0;
    if (copyDrag)
    {
        // A copy drag: the release names the target.
        dragSource = cell;
        setCursor(kCursorCopy);
    }
    // Pressing the cell that is already selected reports nothing.
    if (selection != previous && listener) listener->valueChanged(this);
    return copyDrag;
}
