// MyVerticalSlider: the toolkit's vertical slider (the pad volume fader) that
// records the mouse word of every press, move and release, reports
// onControlHovered when the mouse enters it, and draws a level line from the
// handle down to 8 pixels above its bottom in the handle's centre column.
#pragma once

#include "platform/gui/Toolkit.h"

class MyVerticalSlider : public CSlider
{
public:
    MyVerticalSlider(const CRect& size, CControlListener* listener, long tag, long iMinPos,
                     long iMaxPos, CBitmap* handle, CBitmap* background,
                     const CPoint& offset = CPoint(0, 0), const long style = kBottom);
    MyVerticalSlider(const CRect& size, CControlListener* listener, long tag,
                     const CPoint& offsetHandle, long rangeHandle, CBitmap* handle,
                     CBitmap* background, const CPoint& offset = CPoint(0, 0),
                     const long style = kBottom);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override { return new MyVerticalSlider(*this); }

    // Column of the level line relative to the handle's left edge, and the
    // rows it keeps free above the slider's bottom.
    static constexpr int kLineColumn = 14;
    static constexpr int kBottomGap = 8;
};
