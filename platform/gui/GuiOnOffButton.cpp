/*
 * Turns a left press into a flipped value and a report to the listener, and paints the half of the
 * bitmap that matches the value. Presses and painting meet only in value, which the press writes
 * and draw reads.
 */
#include "platform/gui/GuiOnOffButton.h"

#include "platform/gui/GuiControlSupport.h"
#include "platform/gui/GuiFrame.h"

#include <cmath>

COnOffButton::COnOffButton(const CRect& size, CControlListener* listener, long tag,
                           CBitmap* background, long style)
    : CControl(size, listener, tag, background), style(style)
{
}

void COnOffButton::draw(CDrawContext* context)
{
    if (pBackground)
    {
        // In a bitmap 40 pixels high the on image starts at row 20.
        CCoord off = value != 0.f ? pBackground->getHeight() / 2 : 0;
        blit(pBackground, context, size, CPoint(0, off), bTransparencyEnabled);
    }
    setDirty(false);
}

CMouseEventResult COnOffButton::onMouseDown(CPoint& where, const long& buttons)
{
    if (!(buttons & kLButton)) return kMouseEventNotHandled;
    recordMouseButtons(buttons);
    // 0.5 truncates to 0 and becomes 1, while 1.0 becomes 0.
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
