// CSlider(size, listener, tag, iMinPos, iMaxPos, handle, background, offset, style)
// CSlider(size, listener, tag, offsetHandle, rangeHandle, handle, background, offset,
//         style = kLeft | kHorizontal)
//   The handle travels over rangeHandle pixels (less its own size) from offsetHandle.
//   kLeft / kTop put the minimum at the left / top, otherwise (kRight, kBottom) at the
//   right / bottom. Press: left only (else 2); beginEdit; Control+left resets to the
//   default (endEdit, 3); a press on the handle grabs it where pressed, elsewhere the
//   handle centre jumps under the mouse (setFreeClick(false): elsewhere nothing,
//   result 2). Moves with left follow the mouse; while Shift is held the value moves
//   zoomFactor (default 10) times slower from where Shift began, without a jump when
//   Shift changes. Changed values are reported; the release calls endEdit. Wheel as
//   the knob. setDrawTransparentHandle, setOffsetHandle, setHandle, getHandle,
//   getHandleRect(rect) (the handle in the slider's parent coordinates).
// CHorizontalSlider / CVerticalSlider: the same constructors; the style is forced to
//   kHorizontal (default kLeft) / kVertical (default kBottom).
#pragma once

#include "platform/gui/GuiControl.h"

class CSlider : public CControl
{
public:
    CSlider(const CRect& size, CControlListener* listener, long tag, long iMinPos, long iMaxPos,
            CBitmap* handle, CBitmap* background, const CPoint& offset = CPoint(0, 0),
            const long style = kLeft | kHorizontal);
    CSlider(const CRect& size, CControlListener* listener, long tag, const CPoint& offsetHandle,
            long rangeHandle, CBitmap* handle, CBitmap* background,
            const CPoint& offset = CPoint(0, 0), const long style = kLeft | kHorizontal);
    ~CSlider() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using CControl::onWheel;

    void setDrawTransparentHandle(bool state) { bDrawTransparentEnabled = state; }
    void setFreeClick(bool state) { bFreeClick = state; }
    bool getFreeClick() const { return bFreeClick; }
    void setOffsetHandle(const CPoint& p);
    const CPoint& getOffsetHandle() const { return offsetHandle; }
    void setHandle(CBitmap* handle);
    CBitmap* getHandle() const { return pHandle; }
    void setZoomFactor(float factor) { zoomFactor = factor; }
    float getZoomFactor() const { return zoomFactor; }
    long getStyle() const { return style; }
    // The handle's rectangle at the current value, in the parent's coordinates.
    CRect& getHandleRect(CRect& rect) const;

    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;

protected:
    CSlider(const CSlider& other);
    void computeRange();
    bool inverted() const { return !(style & (kLeft | kTop)); }
    double handlePosition() const; // handle start along the axis, from the control's edge
    double axisCoordinate(const CPoint& where) const;
    float valueAtPosition(double position) const;

    CPoint offset;
    CPoint offsetHandle;
    CBitmap* pHandle = nullptr;
    long style;
    long rangeHandle;
    double widthOfSlider = 0;
    double heightOfSlider = 0;
    double minPos = 0;
    double maxPos = 0;
    double delta = 0;
    float zoomFactor = 10.f;
    bool bFreeClick = true;
    bool bDrawTransparentEnabled = true;

    long oldButton = 0;
    double fineAnchor = 0;
    float fineAnchorValue = 0;
};

class CHorizontalSlider : public CSlider
{
public:
    CHorizontalSlider(const CRect& size, CControlListener* listener, long tag, long iMinPos,
                      long iMaxPos, CBitmap* handle, CBitmap* background,
                      const CPoint& offset = CPoint(0, 0), const long style = kLeft);
    CHorizontalSlider(const CRect& size, CControlListener* listener, long tag,
                      const CPoint& offsetHandle, long rangeHandle, CBitmap* handle,
                      CBitmap* background, const CPoint& offset = CPoint(0, 0),
                      const long style = kLeft);
};

class CVerticalSlider : public CSlider
{
public:
    CVerticalSlider(const CRect& size, CControlListener* listener, long tag, long iMinPos,
                    long iMaxPos, CBitmap* handle, CBitmap* background,
                    const CPoint& offset = CPoint(0, 0), const long style = kBottom);
    CVerticalSlider(const CRect& size, CControlListener* listener, long tag,
                    const CPoint& offsetHandle, long rangeHandle, CBitmap* handle,
                    CBitmap* background, const CPoint& offset = CPoint(0, 0),
                    const long style = kBottom);
};
