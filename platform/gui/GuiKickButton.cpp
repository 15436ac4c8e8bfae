/*
 * A momentary button whose image follows the value during the press, while the listener hears of
 * it only on release. The press stores the entry state and passes on to the move handler, which
 * sets the value by whether the mouse is inside. The release reports a non-zero value, then 0,
 * inside the edit opened by the press.
 */
#include "platform/gui/GuiKickButton.h"

#include "platform/gui/GuiControlSupport.h"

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
        // Computed from the entry state, not from the current value, so repeated moves inside do
        // not toggle it back and forth.
        if (size.pointInsideWithEdges(where))
            value = fEntryState == 0.f ? 1.f : 0.f;
        else
            value = fEntryState;
    }
    return kMouseEventHandled;
}

CMouseEventResult CKickButton::onMouseUp(CPoint& where, const long& buttons)
{
    // Must come before the reset, or the listener would never see the 1. After leaving the
    // rectangle with entry state 0, only the 0 is reported.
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
