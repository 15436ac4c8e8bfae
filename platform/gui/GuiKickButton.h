// CKickButton(size, listener, tag, background, offset)  (image height = height)
// CKickButton(size, listener, tag, heightOfOneImage, background, offset)
//   Image 1 while value >= 0.5, else image 0.
//   Press: lastMouseButtons recorded whatever the buttons; without the left bit not
//   handled (2); else entry state = value, beginEdit, continues as a move.
//   Move: recorded on every move; with the left bit the value is (entry == 0 ? 1 : 0)
//   while the mouse is inside the rectangle (edges included) and the entry state
//   outside. Result 1. Release: a value of 1 is reported, then value 0 is reported,
//   then endEdit; result 1.
#pragma once

#include "platform/gui/GuiControl.h"

class CKickButton : public CControl, public IMultiBitmapControl
{
public:
    CKickButton(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
                const CPoint& offset = CPoint(0, 0));
    CKickButton(const CRect& size, CControlListener* listener, long tag, CCoord heightOfOneImage,
                CBitmap* background, const CPoint& offset = CPoint(0, 0));

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override { return new CKickButton(*this); }

protected:
    CPoint offset;
    float fEntryState = 0;
};
