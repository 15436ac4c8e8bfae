// CControlListener (the program's listener), slots in this order: destructor,
//   onFilesDragged(control, drag, dragOut) -> bool, onFilesDragHover(control, drag,
//   entering), valueChanged(control), controlModifierClicked(control, button) -> long
//   (returns 0; the toolkit never calls it), controlBeginEdit(control),
//   controlEndEdit(control), onControlHovered(control).
//
// CControl: value, min (0), max (1), default (0.5), tag, listener, wheelInc (0.1).
//   int32_t lastMouseButtons (public, 0 when made): the mouse word of the last press;
//   recordMouseButtons(word) stores it in the standard form (a word above 0x400 loses
//   the double-click bit). setValue does not clamp; bounceValue() limits to min..max.
//   isDirty() is also true while the value differs from the value last drawn
//   (setDirty(false) takes the value as drawn), so setValue alone schedules a redraw.
//   checkDefaultValue(word): for exactly Control+left (34) sets the default value,
//   reports valueChanged when the value changed and returns true (the caller brackets
//   it with beginEdit/endEdit). beginEdit(): listener->controlBeginEdit, the control
//   becomes the frame's focus view, the editor's beginEdit(tag). endEdit(): the
//   editor's endEdit(tag), listener->controlEndEdit.
//   stepValueByWheel(distance, word): the wheel step the knob and the slider share.
//
// IMultiBitmapControl: heightOfOneImage and subPixmaps of a strip of images.
#pragma once

#include "platform/gui/GuiView.h"

#include <cstdint>

class CControl;

class CControlListener
{
public:
    virtual ~CControlListener() = default;
    virtual bool onFilesDragged(CControl* control, CDragContainer* drag, bool dragOut) = 0;
    virtual void onFilesDragHover(CControl* control, CDragContainer* drag, bool entering) = 0;
    virtual void valueChanged(CControl* control) = 0;
    virtual long controlModifierClicked(CControl* control, long button) { return 0; }
    virtual void controlBeginEdit(CControl* control) {}
    virtual void controlEndEdit(CControl* control) {}
    virtual void onControlHovered(CControl* control) = 0;
};

class CControl : public CView
{
public:
    CControl(const CRect& size, CControlListener* listener = nullptr, long tag = 0,
             CBitmap* pBackground = nullptr);
    ~CControl() override;

    void draw(CDrawContext* context) override;
    bool isDirty() const override;
    void setDirty(const bool val = true) override;

    virtual void setValue(float val) { value = val; }
    virtual float getValue() const { return value; }
    virtual void setMin(float val) { vmin = val; }
    virtual float getMin() const { return vmin; }
    virtual void setMax(float val) { vmax = val; }
    virtual float getMax() const { return vmax; }
    virtual void setOldValue(float val) { oldValue = val; }
    virtual float getOldValue() const { return oldValue; }
    virtual void setDefaultValue(float val) { defaultValue = val; }
    virtual float getDefaultValue() const { return defaultValue; }
    virtual void bounceValue();
    virtual bool checkDefaultValue(long button);
    virtual void setTag(long val) { tag = val; }
    virtual long getTag() const { return tag; }
    virtual void setListener(CControlListener* l) { listener = l; }
    virtual CControlListener* getListener() const { return listener; }
    virtual void beginEdit();
    virtual void endEdit();
    virtual void setWheelInc(float val) { wheelInc = val; }
    virtual float getWheelInc() const { return wheelInc; }

    bool isTypeOf(const char* type) const override;

    // Stores word as the last press word: less the double-click bit when above 0x400.
    void recordMouseButtons(long word);

    // The wheel of the controls that take it: the value moves by distance x wheelInc
    // (a tenth of that with Shift) of the range, is limited to min..max and reported
    // when it changed. False, with nothing done, while the mouse is disabled or for a
    // distance that is not finite.
    bool stepValueByWheel(float distance, long buttons);

    int32_t lastMouseButtons = 0;

protected:
    CControlListener* listener;
    long tag;
    float oldValue = 1.f;
    float defaultValue = 0.5f;
    float value = 0.f;
    float vmin = 0.f;
    float vmax = 1.f;
    float wheelInc = 0.1f;
};

class IMultiBitmapControl
{
public:
    virtual ~IMultiBitmapControl() = default;
    virtual void setHeightOfOneImage(const CCoord& height) { heightOfOneImage = height; }
    virtual CCoord getHeightOfOneImage() const { return heightOfOneImage; }
    virtual void setNumSubPixmaps(long count) { subPixmaps = count; }
    virtual long getNumSubPixmaps() const { return subPixmaps; }

protected:
    CCoord heightOfOneImage = 0;
    long subPixmaps = 0;
};
