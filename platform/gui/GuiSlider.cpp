#include "platform/gui/GuiSlider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

static constexpr double kPi = 3.14159265358979323846;

namespace
{

// A value in min..max as 0..1 (NaN and out-of-range values are limited).
float unitOf(float value, float vmin, float vmax)
{
    if (!(vmax > vmin)) return 0.f;
    float u = (value - vmin) / (vmax - vmin);
    if (!(u >= 0.f)) return 0.f;
    return u > 1.f ? 1.f : u;
}

bool typeIs(const char* type, const char* name)
{
    return type && std::strcmp(type, name) == 0;
}

void blit(CBitmap* bitmap, CDrawContext* context, const CRect& rect, const CPoint& offset,
          bool transparent)
{
    if (!bitmap) return;
    if (transparent)
        bitmap->drawTransparent(context, rect, offset);
    else
        bitmap->draw(context, rect, offset);
}

} // namespace

// ------------------------------------------------------------------ COnOffButton

COnOffButton::COnOffButton(const CRect& size, CControlListener* listener, long tag,
                           CBitmap* background, long style)
    : CControl(size, listener, tag, background), style(style)
{
}

void COnOffButton::draw(CDrawContext* context)
{
    if (pBackground)
    {
        CCoord off = value != 0.f ? pBackground->getHeight() / 2 : 0;
        blit(pBackground, context, size, CPoint(0, off), bTransparencyEnabled);
    }
    setDirty(false);
}

CMouseEventResult COnOffButton::onMouseDown(CPoint& where, const long& buttons)
{
    if (!(buttons & kLButton)) return kMouseEventNotHandled;
    recordMouseButtons(buttons);
    value = std::trunc(value) != 0.f ? 0.f : 1.f;
    auto report = [this]()
    {
        beginEdit();
        if (listener) listener->valueChanged(this);
        endEdit();
    };
    if (style & kPostListenerUpdate) report();
    if (CFrame* f = getFrame()) f->doIdleStuff();
    if (!(style & kPostListenerUpdate)) report();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

bool COnOffButton::isTypeOf(const char* type) const
{
    return typeIs(type, "COnOffButton") || CControl::isTypeOf(type);
}

// ------------------------------------------------------------------ CKnob

CKnob::CKnob(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
             CBitmap* handle, const CPoint& offset)
    : CControl(size, listener, tag, background), offset(offset),
      startAngle((float)(5.0 * kPi / 4.0)), rangeAngle((float)(3.0 * kPi / 2.0))
{
    setHandleBitmap(handle);
}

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
    double alpha = startAngle - u * rangeAngle;
    double w = size.getWidth(), h = size.getHeight();
    double radius = std::max(0.0, std::min(w, h) / 2 - inset);
    point.x = w / 2 + radius * std::cos(alpha);
    point.y = h / 2 - radius * std::sin(alpha);
}

float CKnob::valueFromPoint(CPoint& point) const
{
    double dx = point.x - size.getWidth() / 2;
    double dy = size.getHeight() / 2 - point.y;
    double alpha = std::atan2(dy, dx);
    double d = std::fmod(startAngle - alpha, 2 * kPi);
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
        double diff = (firstPoint.y - where.y) + (where.x - firstPoint.x);
        if (buttons != oldButton)
        {
            range = 200.f;
            if (buttons & kShift) range *= zoomFactor;
            float coef2 = (vmax - vmin) / range;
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
    if (!bMouseEnabled || !std::isfinite(distance)) return false;
    float previous = value;
    float step = wheelInc * ((buttons & kShift) ? 0.1f : 1.f);
    value += distance * step * (vmax - vmin);
    bounceValue();
    if (value != previous && listener) listener->valueChanged(this);
    return true;
}

// ------------------------------------------------------------------ CAnimKnob

CAnimKnob::CAnimKnob(const CRect& size, CControlListener* listener, long tag, long subs,
                     CCoord imageHeight, CBitmap* background, const CPoint& offset)
    : CKnob(size, listener, tag, background, nullptr, offset)
{
    subPixmaps = subs;
    heightOfOneImage = imageHeight;
}

CAnimKnob::CAnimKnob(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
                     const CPoint& offset)
    : CKnob(size, listener, tag, background, nullptr, offset)
{
    heightOfOneImage = size.getHeight();
    subPixmaps = (background && heightOfOneImage > 0)
                     ? (long)(background->getHeight() / heightOfOneImage)
                     : 0;
}

void CAnimKnob::draw(CDrawContext* context)
{
    if (pBackground && subPixmaps > 0)
    {
        float u = unitOf(value, vmin, vmax);
        if (bInverseBitmap) u = 1.f - u;
        long index = (long)(u * (subPixmaps - 1) + 0.5f);
        index = std::clamp(index, 0l, subPixmaps - 1);
        blit(pBackground, context, size, CPoint(offset.x, offset.y + index * heightOfOneImage),
             bTransparencyEnabled);
    }
    setDirty(false);
}

bool CAnimKnob::isTypeOf(const char* type) const
{
    return typeIs(type, "CAnimKnob") || CKnob::isTypeOf(type);
}

// ------------------------------------------------------------------ CKickButton

CKickButton::CKickButton(const CRect& size, CControlListener* listener, long tag,
                         CBitmap* background, const CPoint& offset)
    : CControl(size, listener, tag, background), offset(offset)
{
    heightOfOneImage = size.getHeight();
    subPixmaps = 2;
}

CKickButton::CKickButton(const CRect& size, CControlListener* listener, long tag,
                         CCoord imageHeight, CBitmap* background, const CPoint& offset)
    : CControl(size, listener, tag, background), offset(offset)
{
    heightOfOneImage = imageHeight;
    subPixmaps = 2;
}

void CKickButton::draw(CDrawContext* context)
{
    if (pBackground)
    {
        CCoord y = offset.y + (value >= 0.5f ? heightOfOneImage : 0);
        blit(pBackground, context, size, CPoint(offset.x, y), bTransparencyEnabled);
    }
    setDirty(false);
}

CMouseEventResult CKickButton::onMouseDown(CPoint& where, const long& buttons)
{
    recordMouseButtons(buttons);
    if (!(buttons & kLButton)) return kMouseEventNotHandled;
    fEntryState = value;
    beginEdit();
    return onMouseMoved(where, buttons);
}

CMouseEventResult CKickButton::onMouseMoved(CPoint& where, const long& buttons)
{
    recordMouseButtons(buttons);
    if (buttons & kLButton)
    {
        if (size.pointInsideWithEdges(where))
            value = fEntryState == 0.f ? 1.f : 0.f;
        else
            value = fEntryState;
    }
    return kMouseEventHandled;
}

CMouseEventResult CKickButton::onMouseUp(CPoint& where, const long& buttons)
{
    if (value != 0.f && listener) listener->valueChanged(this);
    value = 0.f;
    if (listener) listener->valueChanged(this);
    endEdit();
    return kMouseEventHandled;
}

bool CKickButton::isTypeOf(const char* type) const
{
    return typeIs(type, "CKickButton") || CControl::isTypeOf(type);
}

// ------------------------------------------------------------------ CHorizontalSwitch

CHorizontalSwitch::CHorizontalSwitch(const CRect& size, CControlListener* listener, long tag,
                                     long subs, CCoord imageHeight, long positions,
                                     CBitmap* background, const CPoint& offset)
    : CControl(size, listener, tag, background), offset(offset), iMaxPositions(positions)
{
    subPixmaps = subs;
    heightOfOneImage = imageHeight;
    setDefaultValue(0.f);
}

CHorizontalSwitch::CHorizontalSwitch(const CRect& size, CControlListener* listener, long tag,
                                     CBitmap* background, const CPoint& offset)
    : CControl(size, listener, tag, background), offset(offset)
{
    heightOfOneImage = size.getHeight();
    subPixmaps = (background && heightOfOneImage > 0)
                     ? (long)(background->getHeight() / heightOfOneImage)
                     : 0;
    iMaxPositions = subPixmaps;
    setDefaultValue(0.f);
}

long CHorizontalSwitch::imageIndex() const
{
    long index =
        iMaxPositions > 1 ? (long)(unitOf(value, vmin, vmax) * (iMaxPositions - 1) + 0.5f) : 0;
    return std::clamp(index, 0l, subPixmaps > 0 ? subPixmaps - 1 : 0l);
}

void CHorizontalSwitch::draw(CDrawContext* context)
{
    if (pBackground && context && subPixmaps > 0)
        blit(pBackground, context, size,
             CPoint(offset.x, offset.y + imageIndex() * heightOfOneImage), bTransparencyEnabled);
    setDirty(false);
}

CMouseEventResult CHorizontalSwitch::onMouseDown(CPoint& where, const long& buttons)
{
    if (!(buttons & kLButton)) return kMouseEventNotHandled;
    fEntryState = value;
    beginEdit();
    if (checkDefaultValue(buttons))
    {
        endEdit();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    double width = pBackground ? pBackground->getWidth() : size.getWidth();
    coef = width / std::max(1l, iMaxPositions);
    if (!(coef > 0)) coef = 1;
    return onMouseMoved(where, buttons);
}

CMouseEventResult CHorizontalSwitch::onMouseMoved(CPoint& where, const long& buttons)
{
    if (buttons & kLButton)
    {
        float previous = value;
        double p = (where.x - size.left) / coef;
        long pos = std::isfinite(p) ? (long)std::clamp(p, -1.0, 1e6) : 0;
        pos = std::clamp(pos, 0l, std::max(0l, iMaxPositions - 1));
        float u = iMaxPositions > 1 ? (float)pos / (float)(iMaxPositions - 1) : 0.f;
        value = vmin + u * (vmax - vmin);
        bounceValue();
        if (value != previous && listener) listener->valueChanged(this);
    }
    return kMouseEventHandled;
}

CMouseEventResult CHorizontalSwitch::onMouseUp(CPoint& where, const long& buttons)
{
    endEdit();
    return kMouseEventHandled;
}

bool CHorizontalSwitch::isTypeOf(const char* type) const
{
    return typeIs(type, "CHorizontalSwitch") || CControl::isTypeOf(type);
}

// ------------------------------------------------------------------ CRockerSwitch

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
    value = 0.f;
    if (listener) listener->valueChanged(this);
    endEdit();
    return true;
}

bool CRockerSwitch::isTypeOf(const char* type) const
{
    return typeIs(type, "CRockerSwitch") || CControl::isTypeOf(type);
}

// ------------------------------------------------------------------ CSlider

CSlider::CSlider(const CRect& size, CControlListener* listener, long tag, long iMinPos,
                 long iMaxPos, CBitmap* handle, CBitmap* background, const CPoint& offset,
                 const long style)
    : CControl(size, listener, tag, background), offset(offset), style(style),
      rangeHandle(iMaxPos - iMinPos)
{
    bool horizontal = (style & kHorizontal) || !(style & kVertical);
    offsetHandle = horizontal ? CPoint(iMinPos - size.left, 0) : CPoint(0, iMinPos - size.top);
    setHandle(handle);
}

CSlider::CSlider(const CRect& size, CControlListener* listener, long tag,
                 const CPoint& offsetHandle, long rangeHandle, CBitmap* handle, CBitmap* background,
                 const CPoint& offset, const long style)
    : CControl(size, listener, tag, background), offset(offset), offsetHandle(offsetHandle),
      style(style), rangeHandle(rangeHandle)
{
    setHandle(handle);
}

CSlider::CSlider(const CSlider& o)
    : CControl(o), offset(o.offset), offsetHandle(o.offsetHandle), pHandle(o.pHandle),
      style(o.style), rangeHandle(o.rangeHandle), widthOfSlider(o.widthOfSlider),
      heightOfSlider(o.heightOfSlider), minPos(o.minPos), maxPos(o.maxPos),
      zoomFactor(o.zoomFactor), bFreeClick(o.bFreeClick),
      bDrawTransparentEnabled(o.bDrawTransparentEnabled)
{
    if (pHandle) pHandle->remember();
}

CSlider::~CSlider()
{
    if (pHandle) pHandle->forget();
}

CView* CSlider::newCopy() const
{
    return new CSlider(*this);
}

bool CSlider::isTypeOf(const char* type) const
{
    return typeIs(type, "CSlider") || CControl::isTypeOf(type);
}

void CSlider::setHandle(CBitmap* handle)
{
    if (handle != pHandle)
    {
        if (handle) handle->remember();
        if (pHandle) pHandle->forget();
        pHandle = handle;
    }
    computeRange();
    setDirty(true);
}

void CSlider::setOffsetHandle(const CPoint& p)
{
    offsetHandle = p;
    computeRange();
    setDirty(true);
}

void CSlider::computeRange()
{
    bool horizontal = (style & kHorizontal) || !(style & kVertical);
    if (horizontal)
    {
        widthOfSlider = pHandle ? pHandle->getWidth() : 8;
        heightOfSlider = pHandle ? pHandle->getHeight() : size.getHeight();
        minPos = offsetHandle.x;
        maxPos = offsetHandle.x + rangeHandle - widthOfSlider;
    }
    else
    {
        widthOfSlider = pHandle ? pHandle->getWidth() : size.getWidth();
        heightOfSlider = pHandle ? pHandle->getHeight() : 8;
        minPos = offsetHandle.y;
        maxPos = offsetHandle.y + rangeHandle - heightOfSlider;
    }
    if (maxPos < minPos) maxPos = minPos;
}

double CSlider::handlePosition() const
{
    double u = unitOf(value, vmin, vmax);
    if (inverted()) u = 1 - u;
    return minPos + u * (maxPos - minPos);
}

double CSlider::axisCoordinate(const CPoint& where) const
{
    bool horizontal = (style & kHorizontal) || !(style & kVertical);
    return horizontal ? where.x - size.left : where.y - size.top;
}

float CSlider::valueAtPosition(double position) const
{
    if (!(maxPos > minPos) || !std::isfinite(position)) return vmin;
    double u = std::clamp((position - minPos) / (maxPos - minPos), 0.0, 1.0);
    if (inverted()) u = 1 - u;
    return (float)(vmin + u * (vmax - vmin));
}

CRect& CSlider::getHandleRect(CRect& rect) const
{
    bool horizontal = (style & kHorizontal) || !(style & kVertical);
    double p = handlePosition();
    if (horizontal)
        rect = CRect(size.left + p, size.top + offsetHandle.y, size.left + p + widthOfSlider,
                     size.top + offsetHandle.y + heightOfSlider);
    else
        rect = CRect(size.left + offsetHandle.x, size.top + p,
                     size.left + offsetHandle.x + widthOfSlider, size.top + p + heightOfSlider);
    return rect;
}

void CSlider::draw(CDrawContext* context)
{
    blit(pBackground, context, size, offset, bTransparencyEnabled);
    CRect handle;
    getHandleRect(handle);
    if (pHandle)
        blit(pHandle, context, handle, CPoint(0, 0), bDrawTransparentEnabled);
    else
    {
        context->setFillColor(kGreyCColor);
        context->drawRect(handle, kDrawFilled);
    }
    setDirty(false);
}

CMouseEventResult CSlider::onMouseDown(CPoint& where, const long& buttons)
{
    if (!(buttons & kLButton)) return kMouseEventNotHandled;
    bool horizontal = (style & kHorizontal) || !(style & kVertical);
    double c = axisCoordinate(where);
    double hp = handlePosition();
    double hs = horizontal ? widthOfSlider : heightOfSlider;
    bool onHandle = c >= hp && c <= hp + hs;
    if (!onHandle && !bFreeClick) return kMouseEventNotHandled;
    beginEdit();
    if (checkDefaultValue(buttons))
    {
        endEdit();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    delta = onHandle ? c - hp : hs / 2;
    oldButton = buttons;
    fineAnchor = c;
    fineAnchorValue = value;
    if (buttons & kShift) return kMouseEventHandled; // fine mode starts where it is
    return onMouseMoved(where, buttons);
}

CMouseEventResult CSlider::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!(buttons & kLButton)) return kMouseEventHandled;
    double c = axisCoordinate(where);
    bool shift = (buttons & kShift) != 0;
    if (shift != ((oldButton & kShift) != 0))
    {
        fineAnchor = c;
        fineAnchorValue = value;
        if (!shift) delta = c - handlePosition();
    }
    oldButton = buttons;
    float previous = value;
    if (shift)
    {
        double span = maxPos - minPos;
        if (span > 0 && zoomFactor > 0)
        {
            double dv = (c - fineAnchor) / span / zoomFactor * (vmax - vmin);
            if (inverted()) dv = -dv;
            value = (float)(fineAnchorValue + dv);
        }
    }
    else
        value = valueAtPosition(c - delta);
    bounceValue();
    if (value != previous && listener) listener->valueChanged(this);
    return kMouseEventHandled;
}

CMouseEventResult CSlider::onMouseUp(CPoint& where, const long& buttons)
{
    endEdit();
    return kMouseEventHandled;
}

bool CSlider::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    if (!bMouseEnabled || !std::isfinite(distance)) return false;
    float previous = value;
    float step = wheelInc * ((buttons & kShift) ? 0.1f : 1.f);
    value += distance * step * (vmax - vmin);
    bounceValue();
    if (value != previous && listener) listener->valueChanged(this);
    return true;
}

CHorizontalSlider::CHorizontalSlider(const CRect& size, CControlListener* listener, long tag,
                                     long iMinPos, long iMaxPos, CBitmap* handle,
                                     CBitmap* background, const CPoint& offset, const long style)
    : CSlider(size, listener, tag, iMinPos, iMaxPos, handle, background, offset,
              (style & ~kVertical) | kHorizontal)
{
}

CHorizontalSlider::CHorizontalSlider(const CRect& size, CControlListener* listener, long tag,
                                     const CPoint& offsetHandle, long rangeHandle, CBitmap* handle,
                                     CBitmap* background, const CPoint& offset, const long style)
    : CSlider(size, listener, tag, offsetHandle, rangeHandle, handle, background, offset,
              (style & ~kVertical) | kHorizontal)
{
}

CVerticalSlider::CVerticalSlider(const CRect& size, CControlListener* listener, long tag,
                                 long iMinPos, long iMaxPos, CBitmap* handle, CBitmap* background,
                                 const CPoint& offset, const long style)
    : CSlider(size, listener, tag, iMinPos, iMaxPos, handle, background, offset,
              (style & ~kHorizontal) | kVertical)
{
}

CVerticalSlider::CVerticalSlider(const CRect& size, CControlListener* listener, long tag,
                                 const CPoint& offsetHandle, long rangeHandle, CBitmap* handle,
                                 CBitmap* background, const CPoint& offset, const long style)
    : CSlider(size, listener, tag, offsetHandle, rangeHandle, handle, background, offset,
              (style & ~kHorizontal) | kVertical)
{
}

// ------------------------------------------------------------------ CVuMeter

CVuMeter::CVuMeter(const CRect& size, CBitmap* on, CBitmap* off, long leds, const long style)
    : CControl(size, nullptr, 0, nullptr), nbLed(leds), style(style)
{
    setOnBitmap(on);
    setOffBitmap(off);
}

CVuMeter::~CVuMeter()
{
    if (onBitmap) onBitmap->forget();
    if (offBitmap) offBitmap->forget();
}

void CVuMeter::setOnBitmap(CBitmap* bitmap)
{
    if (bitmap) bitmap->remember();
    if (onBitmap) onBitmap->forget();
    onBitmap = bitmap;
    setDirty(true);
}

void CVuMeter::setOffBitmap(CBitmap* bitmap)
{
    if (bitmap) bitmap->remember();
    if (offBitmap) offBitmap->forget();
    offBitmap = bitmap;
    setDirty(true);
}

bool CVuMeter::isDirty() const
{
    return CControl::isDirty() || shownLevel > unitOf(value, vmin, vmax);
}

void CVuMeter::draw(CDrawContext* context)
{
    float target = unitOf(value, vmin, vmax);
    float level = std::max(target, shownLevel - decreaseValue);
    if (level < target + 1e-6f) level = target;
    shownLevel = level;
    long lit = nbLed > 0 ? std::clamp((long)(level * nbLed + 0.5f), 0l, nbLed) : 0;
    if (style & kHorizontal)
    {
        double px = nbLed > 0 ? size.getWidth() * lit / nbLed : 0;
        CRect on(size.left, size.top, size.left + px, size.bottom);
        CRect off(size.left + px, size.top, size.right, size.bottom);
        if (!on.isEmpty()) blit(onBitmap, context, on, CPoint(0, 0), bTransparencyEnabled);
        if (!off.isEmpty()) blit(offBitmap, context, off, CPoint(px, 0), bTransparencyEnabled);
    }
    else
    {
        double px = nbLed > 0 ? size.getHeight() * lit / nbLed : 0;
        CRect on(size.left, size.bottom - px, size.right, size.bottom);
        CRect off(size.left, size.top, size.right, size.bottom - px);
        if (!on.isEmpty())
            blit(onBitmap, context, on, CPoint(0, size.getHeight() - px), bTransparencyEnabled);
        if (!off.isEmpty()) blit(offBitmap, context, off, CPoint(0, 0), bTransparencyEnabled);
    }
    setDirty(false);
}

bool CVuMeter::isTypeOf(const char* type) const
{
    return typeIs(type, "CVuMeter") || CControl::isTypeOf(type);
}

// ------------------------------------------------------------------ CParamDisplay

CParamDisplay::CParamDisplay(const CRect& size, CBitmap* background, const long style)
    : CControl(size, nullptr, 0, background), style(style)
{
    setFont(kSystemFont);
}

CParamDisplay::CParamDisplay(const CParamDisplay& o)
    : CControl(o), stringConvert(o.stringConvert), stringConvert2(o.stringConvert2),
      userData(o.userData), horiTxtAlign(o.horiTxtAlign), style(o.style), fontID(o.fontID),
      fontColor(o.fontColor), backColor(o.backColor), frameColor(o.frameColor),
      shadowColor(o.shadowColor), bTextTransparencyEnabled(o.bTextTransparencyEnabled)
{
    if (fontID) fontID->remember();
}

CParamDisplay::~CParamDisplay()
{
    if (fontID) fontID->forget();
}

void CParamDisplay::setFont(CFontRef font)
{
    if (!font || font == fontID) return;
    font->remember();
    if (fontID) fontID->forget();
    fontID = font;
    setDirty(true);
}

void CParamDisplay::setStringConvert(void (*convert)(float value, char* string))
{
    stringConvert = convert;
    stringConvert2 = nullptr;
}

void CParamDisplay::setStringConvert(void (*convert)(float value, char* string, void* data),
                                     void* data)
{
    stringConvert2 = convert;
    userData = data;
    stringConvert = nullptr;
}

void CParamDisplay::draw(CDrawContext* context)
{
    char string[256] = {0};
    if (stringConvert2)
        stringConvert2(value, string, userData);
    else if (stringConvert)
        stringConvert(value, string);
    else
        std::snprintf(string, sizeof(string), "%2.3f", value);
    string[sizeof(string) - 1] = 0;
    drawText(context, string, pBackground);
    setDirty(false);
}

void CParamDisplay::drawText(CDrawContext* context, const char* string, CBitmap* newBack)
{
    if (style & kNoDrawStyle) return;
    if (newBack)
        blit(newBack, context, size, CPoint(0, 0), bTransparencyEnabled);
    else if (!bTransparencyEnabled)
    {
        context->setFillColor(backColor);
        context->drawRect(size, kDrawFilled);
    }
    if (!(style & (k3DIn | k3DOut | kNoFrame)))
    {
        context->setFrameColor(frameColor);
        context->drawRect(size, kDrawStroked);
    }
    else if (style & (k3DIn | k3DOut))
    {
        CColor light = kWhiteCColor, dark = shadowColor;
        if (style & k3DIn) std::swap(light, dark);
        CCoord l = size.left, t = size.top, r = size.right - 1, b = size.bottom - 1;
        context->setFrameColor(light);
        context->moveTo(CPoint(l, b));
        context->lineTo(CPoint(l, t));
        context->lineTo(CPoint(r, t));
        context->setFrameColor(dark);
        context->moveTo(CPoint(r, t));
        context->lineTo(CPoint(r, b));
        context->lineTo(CPoint(l, b));
    }
    if ((style & kNoTextStyle) || !string || !*string) return;
    context->setFont(fontID);
    CRect textRect = size;
    textRect.inset(1, 1);
    if (style & kShadowText)
    {
        CRect shadow = textRect;
        shadow.offset(1, 1);
        context->setFontColor(shadowColor);
        context->drawString(string, shadow, false, horiTxtAlign);
    }
    context->setFontColor(fontColor);
    context->drawString(string, textRect, false, horiTxtAlign);
}

bool CParamDisplay::isTypeOf(const char* type) const
{
    return typeIs(type, "CParamDisplay") || CControl::isTypeOf(type);
}
