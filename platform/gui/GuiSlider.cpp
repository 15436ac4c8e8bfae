/*
 * Maps a value to a handle position along one axis and mouse positions back to a value.
 * computeRange derives the travel, minPos to maxPos, from the handle's size, its offset and
 * rangeHandle; handlePosition and valueAtPosition convert in opposite directions over that travel.
 * A press records where the handle was grabbed, and the moves use that to follow the pointer, or a
 * separate anchor for the slower Shift mode. Whatever changes the handle or its offset must run
 * computeRange again before positions are used.
 */
#include "platform/gui/GuiSlider.h"

#include "platform/gui/GuiControlSupport.h"

#include <algorithm>
#include <cmath>

CSlider::CSlider(const CRect& size, CControlListener* listener, long tag, long iMinPos,
                 long iMaxPos, CBitmap* handle, CBitmap* background, const CPoint& offset,
                 const long style)
    : CControl(size, listener, tag, background), offset(offset), style(style),
      rangeHandle(iMaxPos - iMinPos)
{
    // A style with both axis bits, or neither, counts as horizontal; the same test recurs in the
    // methods below. iMinPos and iMaxPos are in the parent's coordinates, offsetHandle is relative
    // to the control: with size.left 10, iMinPos 15 and iMaxPos 115, offsetHandle.x is 5 and
    // rangeHandle 100.
    bool horizontal = (style & kHorizontal) || !(style & kVertical);
    offsetHandle = horizontal ? CPoint(iMinPos - size.left, 0) : CPoint(0, iMinPos - size.top);
    // Comes last because it runs computeRange, which reads offsetHandle, style and rangeHandle.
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
    // The copy shares the bitmap and takes its own reference, which its destructor gives back.
    // Drag state is not copied and starts at its defaults.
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
    // Setting the same handle again leaves the reference count alone but still recomputes the
    // range.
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
        // Without a bitmap the handle is 8 pixels long on the axis and fills the control across
        // it.
        widthOfSlider = pHandle ? pHandle->getWidth() : 8;
        heightOfSlider = pHandle ? pHandle->getHeight() : size.getHeight();
        minPos = offsetHandle.x;
        // rangeHandle includes the handle itself: offset 5, range 100 and a handle 20 wide give a
        // travel from 5 to 85.
        maxPos = offsetHandle.x + rangeHandle - widthOfSlider;
    }
    else
    {
        widthOfSlider = pHandle ? pHandle->getWidth() : size.getWidth();
        heightOfSlider = pHandle ? pHandle->getHeight() : 8;
        minPos = offsetHandle.y;
        maxPos = offsetHandle.y + rangeHandle - heightOfSlider;
    }
    // A handle longer than its range gets no travel rather than a negative one.
    if (maxPos < minPos) maxPos = minPos;
}

double CSlider::handlePosition() const
{
    double u = unitOf(value, vmin, vmax);
    // Positions grow to the right and downwards, so a minimum at the right or bottom needs the
    // fraction flipped: on a travel of 5 to 85, a quarter lies at 25, or at 65 when inverted.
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
    // With no travel there is nothing to divide by, so the minimum is returned, inverted or not.
    if (!(maxPos > minPos) || !std::isfinite(position)) return vmin;
    // Pointers beyond either end of the travel give the end value.
    double u = std::clamp((position - minPos) / (maxPos - minPos), 0.0, 1.0);
    if (inverted()) u = 1 - u;
    return (float)(vmin + u * (vmax - vmin));
}

CRect& CSlider::getHandleRect(CRect& rect) const
{
    bool horizontal = (style & kHorizontal) || !(style & kVertical);
    // p runs along the axis only; the other coordinate of offsetHandle places the handle across
    // it.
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
    // Refused before beginEdit, so no edit is left open.
    if (!onHandle && !bFreeClick) return kMouseEventNotHandled;
    beginEdit();
    if (checkDefaultValue(buttons))
    {
        // The edit closes here because the result asks for no release event, where endEdit would
        // otherwise run.
        endEdit();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    // delta is the distance from the handle's start to the pointer. Half the handle's size centres
    // it on a press elsewhere; on the handle itself, c - delta gives back the current position, so
    // it does not jump.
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
    // The mode changed since the last event: anchoring at the present pointer and value keeps the
    // value from jumping. Leaving fine mode also needs a new delta, as the handle has lagged
    // behind the pointer.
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
            // Measured from the anchor, not from the last move, so rounding does not add up. With
            // a travel of 80, zoomFactor 10 and a value range of 1, 8 pixels change the value by
            // 0.01 instead of 0.1.
            double dv = (c - fineAnchor) / span / zoomFactor * (vmax - vmin);
            if (inverted()) dv = -dv;
            value = (float)(fineAnchorValue + dv);
        }
    }
    else
        value = valueAtPosition(c - delta);
    // The fine branch does not clamp its result as valueAtPosition does.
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
    return stepValueByWheel(distance, buttons);
}

// The minimum's side in style is kept; only the axis bits are forced.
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

// kHorizontal must be cleared, not just kVertical added, because CSlider treats both bits together
// as horizontal.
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
