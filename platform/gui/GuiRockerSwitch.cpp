/*
 * Runs a three-position switch that springs back to the middle. A left press opens an edit and
 * hands over to onMouseMoved, which picks -1 or +1 from the pointer's side; onMouseUp puts back 0
 * and closes the edit. The wheel goes through the same cycle in one call. draw picks one of three
 * stacked images from the sign of value.
 */
#include "platform/gui/GuiRockerSwitch.h"

#include "platform/gui/GuiControlSupport.h"

// One image is taken to be as tall as the control.
CRockerSwitch::CRockerSwitch(const CRect& size, CControlListener* listener, long tag,
                             CBitmap* background, const CPoint& offset, const long style)
    : CRockerSwitch(size, listener, tag, size.getHeight(), background, offset, style)
{
}

CRockerSwitch::CRockerSwitch(const CRect& size, CControlListener* listener, long tag,
                             CCoord imageHeight, CBitmap* background, const CPoint& offset,
                             const long style)
    : CControl(size, listener, tag, background), offset(offset), style(style)
{
    heightOfOneImage = imageHeight;
    subPixmaps = 3;
    vmin = -1.f;
    vmax = 1.f;
    value = 0.f;
    oldValue = 0.f;
    setDefaultValue(0.f);
    bDirty = true;
}

void CRockerSwitch::draw(CDrawContext* context)
{
    if (pBackground)
    {
        // With offset.y 0 and images 20 high, a value of 1 gives index 2, so the source starts at
        // row 40.
        int index = value < 0.f ? 0 : (value > 0.f ? 2 : 1);
        blit(pBackground, context, size, CPoint(offset.x, offset.y + index * heightOfOneImage),
             bTransparencyEnabled);
    }
    setDirty(false);
}

CMouseEventResult CRockerSwitch::onMouseDown(CPoint& where, const long& buttons)
{
    if (!(buttons & kLButton)) return kMouseEventNotHandled;
    fEntryState = value;
    beginEdit();
    return onMouseMoved(where, buttons);
}

CMouseEventResult CRockerSwitch::onMouseMoved(CPoint& where, const long& buttons)
{
    if (buttons & kLButton)
    {
        float previous = value;
        // Dragging off the switch gives 0 but leaves the edit open, so dragging back in selects a
        // side again.
        if (!size.pointInsideWithEdges(where))
            value = 0.f;
        else if (style & kVertical)
            value = where.y < size.top + size.getHeight() / 2 ? -1.f : 1.f;
        else
            value = where.x < size.left + size.getWidth() / 2 ? -1.f : 1.f;
        if (value != previous && listener) listener->valueChanged(this);
    }
    return kMouseEventHandled;
}

CMouseEventResult CRockerSwitch::onMouseUp(CPoint& where, const long& buttons)
{
    value = 0.f;
    // Reported even if value was already 0 because the pointer had left the switch.
    if (listener) listener->valueChanged(this);
    endEdit();
    return kMouseEventHandled;
}

bool CRockerSwitch::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    if (!bMouseEnabled) return false;
    beginEdit();
    value = distance > 0 ? 1.f : -1.f;
    if (listener) listener->valueChanged(this);
    // The return to 0 needs its own report, since no release follows a wheel step.
    value = 0.f;
    if (listener) listener->valueChanged(this);
    endEdit();
    return true;
}

bool CRockerSwitch::isTypeOf(const char* type) const
{
    return typeIs(type, "CRockerSwitch") || CControl::isTypeOf(type);
}
