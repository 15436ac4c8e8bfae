// What the pattern selector and the sequence selector share: a strip bitmap of
// empty, used and selected cells that the control holds a reference on, the selected
// cell and the rectangle of its highlight, the source cell of an Alt copy drag, the
// cursor, and the press that selects a cell.
#pragma once

#include "platform/gui/Toolkit.h"

class CellSelector : public CControl
{
public:
    CellSelector& operator=(const CellSelector&) = delete;

    int selection = 0;
    int dragSource = -1;
    CRect selectedRect;
    CBitmap* strip = nullptr; // empty, used and selected cells; the control holds a reference

protected:
    // cells: how many there are (cell i has the value i / cells); stripId: the
    // strip's bitmap. style has no effect.
    CellSelector(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
                 long style, int cells, long stripId);
    CellSelector(const CellSelector& other);
    ~CellSelector() override;

    void setCursor(CCursorType type);
    // A press on a cell: inside beginEdit the selection and the value move to it
    // (value = cell / cells); with Alt held a copy drag starts from it (dragSource,
    // copy cursor). The listener hears of a changed selection. True for a copy drag,
    // whose edit stays open until the release; false for a plain selection.
    bool pressCell(int cell, long buttons);

    long style;
    int cells;
};
