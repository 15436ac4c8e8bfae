// CKnob(size, listener, tag, background, handle, offset = (0, 0))
//   Background, then the handle bitmap centred on the arc point of the value (or a
//   line from the centre in colorHandle without a handle). Value 0 at 225 degrees,
//   1 at -45 degrees (clockwise through the top); setStartAngle / setRangeAngle
//   (radians), setInsetValue, setColorHandle, setColorShadowHandle, setZoomFactor
//   (default 1.5), valueToPoint, valueFromPoint.
//   Press: beginEdit; exactly 34 (Control+left): default value (reported when it
//   changed), endEdit, result 3 - lastMouseButtons keeps the previous press's word.
//   Otherwise lastMouseButtons is recorded and, with the left bit, the drag is linear
//   whatever the knob mode and Alt: d = (press y - y) + (x - press x) pixels, 200 pixels
//   for the full range, times the zoom factor (300) while Shift is held; a change of
//   the word during the drag re-bases so the value does not jump. Without the left
//   bit a circular start is taken and moves without the left button change nothing.
//   Each changed value is reported; the release calls endEdit. Wheel: wheelInc per
//   step (a tenth with Shift), reported.
#pragma once

#include "platform/gui/GuiControl.h"

class CKnob : public CControl
{
public:
    CKnob(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
          CBitmap* handle, const CPoint& offset = CPoint(0, 0));
    ~CKnob() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using CControl::onWheel;

    virtual void drawHandle(CDrawContext* context);
    virtual void valueToPoint(CPoint& point) const;
    virtual float valueFromPoint(CPoint& point) const;

    void setStartAngle(float radians) { startAngle = radians; }
    float getStartAngle() const { return startAngle; }
    void setRangeAngle(float radians) { rangeAngle = radians; }
    float getRangeAngle() const { return rangeAngle; }
    void setZoomFactor(float factor) { zoomFactor = factor; }
    float getZoomFactor() const { return zoomFactor; }
    void setInsetValue(long value) { inset = value; }
    long getInsetValue() const { return inset; }
    void setColorHandle(const CColor color) { colorHandle = color; }
    CColor getColorHandle() const { return colorHandle; }
    void setColorShadowHandle(const CColor color) { colorShadowHandle = color; }
    CColor getColorShadowHandle() const { return colorShadowHandle; }
    void setHandleBitmap(CBitmap* bitmap);
    CBitmap* getHandleBitmap() const { return pHandle; }

    bool isTypeOf(const char* type) const override;

protected:
    CKnob(const CKnob& other);

    CPoint offset;
    CBitmap* pHandle = nullptr;
    float startAngle;
    float rangeAngle;
    float zoomFactor = 1.5f;
    long inset = 3;
    CColor colorHandle = kWhiteCColor;
    CColor colorShadowHandle = kGreyCColor;

    // Drag state.
    CPoint firstPoint;
    CPoint lastPoint;
    float startValue = 0;
    float entryValue = 0;
    float range = 200;
    float coef = 0;
    long oldButton = 0;
    bool modeLinear = false;
};
