// Stock controls of the GUI toolkit. Constructors, drawing and mouse behaviour:
//
// COnOffButton(size, listener, tag, background, style = kPreListenerUpdate)
//   Bitmap of two images stacked (off above, on below); on while value != 0.
//   Press: a word without the left bit is not handled (2) and not recorded; otherwise
//   lastMouseButtons is recorded, value = (integer part != 0) ? 0 : 1, and the toolkit's
//   idle step (frame redraw) runs before (kPreListenerUpdate, 0) or after
//   (kPostListenerUpdate, 1) the report beginEdit / valueChanged / endEdit; result 3.
//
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
// CAnimKnob(size, listener, tag, subPixmaps, heightOfOneImage, background, offset)
// CAnimKnob(size, listener, tag, background, offset)  (images = bitmap height / height)
//   Draws image round(value x (subPixmaps - 1)) of the strip; setInverseBitmap.
//   Mouse as CKnob.
//
// CKickButton(size, listener, tag, background, offset)  (image height = height)
// CKickButton(size, listener, tag, heightOfOneImage, background, offset)
//   Image 1 while value >= 0.5, else image 0.
//   Press: lastMouseButtons recorded whatever the buttons; without the left bit not
//   handled (2); else entry state = value, beginEdit, continues as a move.
//   Move: recorded on every move; with the left bit the value is (entry == 0 ? 1 : 0)
//   while the mouse is inside the rectangle (edges included) and the entry state
//   outside. Result 1. Release: a value of 1 is reported, then value 0 is reported,
//   then endEdit; result 1.
//
// CHorizontalSwitch(size, listener, tag, subPixmaps, heightOfOneImage, iMaxPositions,
//                   background, offset)
// CHorizontalSwitch(size, listener, tag, background, offset)  (positions = images)
//   Image round(value x (positions - 1)). Press: left only (else 2); entry state;
//   beginEdit; Control+left resets to the default (endEdit, 3); the segment width is
//   the background's width (else the control's) / positions; continues as a move.
//   Move with left: value = trunc((x - left) / segment width) / (positions - 1), limited
//   to min..max, reported when it changed. Release: endEdit.
//
// CRockerSwitch(size, listener, tag, background, offset, style = kHorizontal)
// CRockerSwitch(size, listener, tag, heightOfOneImage, background, offset, style)
//   Range -1..1, resting at 0; images top to bottom for -1, 0, +1. Press (left):
//   entry state (fEntryState) = value, beginEdit, continues as a move: -1 in the left
//   (top) half, +1 in the other half while inside; the release sets 0, reports, endEdit.
//   Wheel: +1 (distance > 0) or -1, reported, then 0 again, reported.
//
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
//
// CVuMeter(size, onBitmap, offBitmap, nbLed, style = kVertical)
//   Lights round(level x nbLed) LEDs from the on bitmap (from the left, or from the
//   bottom for kVertical), the rest from the off bitmap; a falling value falls by at
//   most setDecreaseStepValue (default 0.1) per draw, and the meter stays dirty while
//   it falls.
//
// CParamDisplay(size, background = null, style = 0)
//   Shows the value as text: the string converter (setStringConvert(fn(value, text))
//   or the form with user data) or "%2.3f". Background bitmap, else the back colour
//   (unless transparent); a frame in the frame colour unless kNoFrame or a 3D style;
//   the text in the font colour with the alignment (kShadowText adds a shadow);
//   kNoTextStyle draws no text, kNoDrawStyle nothing. setFont, setFontColor,
//   setBackColor, setFrameColor, setShadowColor, setHoriAlign, setTextTransparency,
//   setStyle / getStyle. No mouse handling. Defaults: font kSystemFont, font colour
//   white, back and frame black, shadow red, centred.
#pragma once

#include "platform/gui/GuiFrame.h"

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

class CAnimKnob : public CKnob, public IMultiBitmapControl
{
public:
    CAnimKnob(const CRect& size, CControlListener* listener, long tag, long subPixmaps,
              CCoord heightOfOneImage, CBitmap* background, const CPoint& offset = CPoint(0, 0));
    CAnimKnob(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
              const CPoint& offset = CPoint(0, 0));

    void draw(CDrawContext* context) override;
    void setInverseBitmap(bool state) { bInverseBitmap = state; }
    bool getInverseBitmap() const { return bInverseBitmap; }
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override { return new CAnimKnob(*this); }

protected:
    bool bInverseBitmap = false;
};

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

class CHorizontalSwitch : public CControl, public IMultiBitmapControl
{
public:
    CHorizontalSwitch(const CRect& size, CControlListener* listener, long tag, long subPixmaps,
                      CCoord heightOfOneImage, long iMaxPositions, CBitmap* background,
                      const CPoint& offset = CPoint(0, 0));
    CHorizontalSwitch(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
                      const CPoint& offset = CPoint(0, 0));

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override { return new CHorizontalSwitch(*this); }

    long getMaxPositions() const { return iMaxPositions; }
    // The strip image the value shows (0 .. subPixmaps - 1); draw blits it.
    virtual long imageIndex() const;

protected:
    CPoint offset;
    long iMaxPositions;
    double coef = 1;
    float fEntryState = 0;
};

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

class CVuMeter : public CControl
{
public:
    CVuMeter(const CRect& size, CBitmap* onBitmap, CBitmap* offBitmap, long nbLed,
             const long style = kVertical);
    ~CVuMeter() override;

    void draw(CDrawContext* context) override;
    bool isDirty() const override;
    void setDecreaseStepValue(float step) { decreaseValue = step; }
    float getDecreaseStepValue() const { return decreaseValue; }
    void setOnBitmap(CBitmap* bitmap);
    void setOffBitmap(CBitmap* bitmap);
    void setNbLed(long count) { nbLed = count; }
    long getNbLed() const { return nbLed; }
    float getShownLevel() const { return shownLevel; }
    bool isTypeOf(const char* type) const override;

protected:
    CBitmap* onBitmap = nullptr;
    CBitmap* offBitmap = nullptr;
    long nbLed;
    long style;
    float decreaseValue = 0.1f;
    float shownLevel = 0.f;
};

class CParamDisplay : public CControl
{
public:
    CParamDisplay(const CRect& size, CBitmap* background = nullptr, const long style = 0);
    ~CParamDisplay() override;

    void draw(CDrawContext* context) override;

    virtual void setFont(CFontRef font);
    CFontRef getFont() const { return fontID; }
    virtual void setFontColor(CColor color) { fontColor = color; }
    CColor getFontColor() const { return fontColor; }
    virtual void setBackColor(CColor color) { backColor = color; }
    CColor getBackColor() const { return backColor; }
    virtual void setFrameColor(CColor color) { frameColor = color; }
    CColor getFrameColor() const { return frameColor; }
    virtual void setShadowColor(CColor color) { shadowColor = color; }
    CColor getShadowColor() const { return shadowColor; }
    virtual void setHoriAlign(CHoriTxtAlign align) { horiTxtAlign = align; }
    CHoriTxtAlign getHoriAlign() const { return horiTxtAlign; }
    virtual void setStringConvert(void (*convert)(float value, char* string));
    virtual void setStringConvert(void (*convert)(float value, char* string, void* userData),
                                  void* userData);
    virtual void setTextTransparency(bool state) { bTextTransparencyEnabled = state; }
    bool getTextTransparency() const { return bTextTransparencyEnabled; }
    virtual void setStyle(long newStyle) { style = newStyle; }
    long getStyle() const { return style; }

    bool isTypeOf(const char* type) const override;

protected:
    CParamDisplay(const CParamDisplay& other);
    virtual void drawText(CDrawContext* context, const char* string, CBitmap* newBack = nullptr);

    void (*stringConvert)(float value, char* string) = nullptr;
    void (*stringConvert2)(float value, char* string, void* userData) = nullptr;
    void* userData = nullptr;
    CHoriTxtAlign horiTxtAlign = kCenterText;
    long style;
    CFontRef fontID = nullptr;
    CColor fontColor = kWhiteCColor;
    CColor backColor = kBlackCColor;
    CColor frameColor = kBlackCColor;
    CColor shadowColor = kRedCColor;
    bool bTextTransparencyEnabled = true;
};
