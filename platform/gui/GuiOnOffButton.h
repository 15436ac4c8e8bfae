// COnOffButton(size, listener, tag, background, style = kPreListenerUpdate)
//   Bitmap of two images stacked (off above, on below); on while value != 0.
//   Press: a word without the left bit is not handled (2) and not recorded; otherwise
//   lastMouseButtons is recorded, value = (integer part != 0) ? 0 : 1, and the toolkit's
//   idle step (frame redraw) runs before (kPreListenerUpdate, 0) or after
//   (kPostListenerUpdate, 1) the report beginEdit / valueChanged / endEdit; result 3.
#pragma once

#include "platform/gui/GuiControl.h"

class COnOffButton : public CControl
{
public:
    enum
    {
        kPreListenerUpdate = 0,
        kPostListenerUpdate = 1 << 0,
    };

    COnOffButton(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
                 long style = kPreListenerUpdate);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;

    long getStyle() const { return style; }
    void setStyle(long newStyle) { style = newStyle; }
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override { return new COnOffButton(*this); }

protected:
    long style;
};
