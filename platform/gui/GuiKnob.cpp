/*
 * A rotary control that draws its handle on an arc and changes its value by dragging or by the
 * wheel. valueToPoint and valueFromPoint convert between the value and a point relative to the
 * control's top left corner. A press opens an edit and sets the drag state, then each move derives
 * the value from the press point and entry value, not from the previous move. The release closes
 * the edit.
 */
#include "platform/gui/GuiKnob.h"

#include "platform/gui/GuiControlSupport.h"

#include <algorithm>
#include <cmath>

static constexpr double kPi = 3.14159265358979323846;

CKnob::CKnob(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
             CBitmap* handle, const CPoint& offset)
    : CControl(size, listener, tag, background), offset(offset),
      startAngle((float)(5.0 * kPi / 4.0)), rangeAngle((float)(3.0 * kPi / 2.0))
{
    setHandleBitmap(handle);
}

// The copy shares the handle bitmap and so takes its own reference, which the destructor gives
// back. The drag state is not copied and starts at its defaults.
CKnob::CKnob(const CKnob& o)
    : CControl(o), offset(o.offset), pHandle(o.pHandle), startAngle(o.startAngle),
      rangeAngle(o.rangeAngle), zoomFactor(o.zoomFactor), inset(o.inset),
      colorHandle(o.colorHandle), colorShadowHandle(o.colorShadowHandle)
{
    if (pHandle) pHandle->remember();
}

CKnob::~CKnob()
{
    if (pHandle) pHandle->forget();
}

void CKnob::setHandleBitmap(CBitmap* bitmap)
{
    if (bitmap == pHandle) return;
    // The new bitmap is retained before the old one is released, and the member changes last.
    if (bitmap) bitmap->remember();
    if (pHandle) pHandle->forget();
    pHandle = bitmap;
    setDirty(true);
}

bool CKnob::isTypeOf(const char* type) const
{
    return typeIs(type, "CKnob") || CControl::isTypeOf(type);
}

void CKnob::valueToPoint(CPoint& point) const
{
    double u = unitOf(value, vmin, vmax);
    // Angles grow counter-clockwise, so subtracting turns the handle clockwise. With the default
    // angles a fraction of 0.5 gives 225 - 135 = 90 degrees, the top.
    double alpha = startAngle - u * rangeAngle;
    double w = size.getWidth(), h = size.getHeight();
    double radius = std::max(0.0, std::min(w, h) / 2 - inset);
    point.x = w / 2 + radius * std::cos(alpha);
    // The sine is subtracted because y grows downwards on the surface.
    point.y = h / 2 - radius * std::sin(alpha);
}

float CKnob::valueFromPoint(CPoint& point) const
{
    double dx = point.x - size.getWidth() / 2;
    double dy = size.getHeight() / 2 - point.y;
    double alpha = std::atan2(dy, dx);
    double d = std::fmod(startAngle - alpha, 2 * kPi);
    // fmod keeps the sign of its first argument, so a negative angle is moved into 0 to 2 pi.
    if (d < 0) d += 2 * kPi;
    double u;
    if (d <= rangeAngle)
        u = rangeAngle > 0 ? d / rangeAngle : 0;
    else
        u = (d - rangeAngle) < (2 * kPi - d) ? 1.0 : 0.0;
    return (float)(vmin + u * (vmax - vmin));
}

void CKnob::drawHandle(CDrawContext* context)
{
    CPoint p;
    valueToPoint(p);
    if (pHandle)
    {
        double w = pHandle->getWidth(), h = pHandle->getHeight();
        CRect r(size.left + p.x - w / 2, size.top + p.y - h / 2, 0, 0);
        r.setWidth(w);
        r.setHeight(h);
        pHandle->drawTransparent(context, r);
        return;
    }
    CPoint centre(size.left + size.getWidth() / 2, size.top + size.getHeight() / 2);
    CPoint tip(size.left + p.x, size.top + p.y);
    context->setLineWidth(1);
    // The shadow goes first, one pixel right and down, so the handle line stays on top.
    context->setFrameColor(colorShadowHandle);
    context->moveTo(CPoint(centre.x + 1, centre.y + 1));
    context->lineTo(CPoint(tip.x + 1, tip.y + 1));
    context->setFrameColor(colorHandle);
    context->moveTo(centre);
    context->lineTo(tip);
}

void CKnob::draw(CDrawContext* context)
{
    blit(pBackground, context, size, offset, bTransparencyEnabled);
    drawHandle(context);
    setDirty(false);
}

CMouseEventResult CKnob::onMouseDown(CPoint& where, const long& buttons)
{
    beginEdit();
    if (checkDefaultValue(buttons))
    {
        endEdit();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    firstPoint = where;
    lastPoint(-1, -1);
    startValue = oldValue;
    entryValue = value;
    range = 200.f;
    coef = (vmax - vmin) / range;
    oldButton = buttons;
    recordMouseButtons(buttons);

    if (buttons & kLButton)
    {
        // Linear drag whatever the knob mode, and with Alt too.
        if (buttons & kShift) range *= zoomFactor;
        lastPoint = where;
        modeLinear = true;
        coef = (vmax - vmin) / range;
    }
    else
    {
        modeLinear = false;
        CPoint local = where - size.getTopLeft();
        startValue = valueFromPoint(local);
    }
    return onMouseMoved(where, buttons);
}

CMouseEventResult CKnob::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!(buttons & kLButton)) return kMouseEventHandled;
    float previous = value;
    if (modeLinear)
    {
        // Up and right both raise the value: with 200 pixels for the full range, 60 up and 40
        // right make half of it.
        double diff = (firstPoint.y - where.y) + (where.x - firstPoint.x);
        if (buttons != oldButton)
        {
            range = 200.f;
            if (buttons & kShift) range *= zoomFactor;
            float coef2 = (vmax - vmin) / range;
            // Shifts the entry value so the new scale gives the same value at this point. For a
            // range of 0 to 1 and diff 50, going from 200 to 300 pixels adds 0.083, and 0.083 +
            // 0.167 equals the former 0.25.
            entryValue += (float)(diff * (coef - coef2));
            coef = coef2;
            oldButton = buttons;
        }
        value = (float)(entryValue + diff * coef);
    }
    else
    {
        CPoint local = where - size.getTopLeft();
        value = valueFromPoint(local);
    }
    lastPoint = where;
    // Only value is limited, not entryValue, so a drag past the end must come back the same
    // distance before the value moves again.
    bounceValue();
    if (value != previous && listener) listener->valueChanged(this);
    return kMouseEventHandled;
}

CMouseEventResult CKnob::onMouseUp(CPoint& where, const long& buttons)
{
    endEdit();
    return kMouseEventHandled;
}

bool CKnob::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    return stepValueByWheel(distance, buttons);
}
