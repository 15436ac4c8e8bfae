// CRockerSwitch(size, listener, tag, background, offset, style = kHorizontal)
// CRockerSwitch(size, listener, tag, heightOfOneImage, background, offset, style)
//   Range -1..1, resting at 0; images top to bottom for -1, 0, +1. Press (left):
//   entry state (fEntryState) = value, beginEdit, continues as a move: -1 in the left
//   (top) half, +1 in the other half while inside; the release sets 0, reports, endEdit.
//   Wheel: +1 (distance > 0) or -1, reported, then 0 again, reported.
#pragma once

#include "platform/gui/GuiControl.h"

class CRockerSwitch : public CControl, public IMultiBitmapControl
{
public:
    CRockerSwitch(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
                  const CPoint& offset = CPoint(0, 0), const long style = kHorizontal);
    CRockerSwitch(const CRect& size, CControlListener* listener, long tag, CCoord heightOfOneImage,
                  CBitmap* background, const CPoint& offset = CPoint(0, 0),
                  const long style = kHorizontal);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using CControl::onWheel;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override { return new CRockerSwitch(*this); }

    long getStyle() const { return style; }

protected:
    CPoint offset;
    long style;
    float fEntryState = 0;
};
