// The pattern selector at the top of the editor window (tag 773, frame
// rectangle (459, 24) to (542, 59); it draws at those fixed frame coordinates):
// the 8 patterns of the selected pad's current chain as 4 x 2 cells of 20 x 16.
//
// The strip (PNG 131, 80 x 102) holds three panels of 80 x 34, each the whole
// grid: empty cells, used cells, selected cells.
//
// A left click selects a cell: value = cell / 8, reported when the selection
// changed. An Alt-press starts a copy drag (dragSource = the pressed cell); its
// release with Alt still held on another cell inside the control reports
// value = target / 8 + 2.0 with dragSource still holding the source. The
// selector does not record lastMouseButtons.
#pragma once

#include "controls/CellSelector.h"

class MyPatternSelector : public CellSelector
{
public:
    static constexpr int kCells = 8;

    // style has no effect (the editor passes 1); background is not drawn.
    MyPatternSelector(const CRect& size, CControlListener* listener, long tag,
                      CBitmap* background = nullptr, long style = 1);
    MyPatternSelector& operator=(const MyPatternSelector&) = delete;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override { return new MyPatternSelector(*this); }

    // Selects cell index (limited to 0..7) and places the highlight.
    void select(int index);
    // The editor passes the chain's used-pattern count as a fraction of 8.
    void setUsedCount(float v);

    // Cell under a point (frame coordinates): column by 20 pixels from x 459,
    // row by 16 pixels from y 26; limited to 0..7.
    static int cellAt(const CPoint& where);

    int usedCount = 0;

protected:
    MyPatternSelector(const MyPatternSelector& other);
};
