/*
 * Keeps a control's value, range and default and passes user changes on to the listener and the
 * frame. A redraw depends on comparing the value with the one last drawn, so changing the value is
 * enough to make the control dirty.
 */
#include "platform/gui/GuiControl.h"

#include "platform/gui/GuiFrame.h"

#include <cmath>
#include <cstring>

CControl::CControl(const CRect& rect, CControlListener* l, long t, CBitmap* background)
    : CView(rect), listener(l), tag(t)
{
    if (background) setBackground(background);
    bDirty = false;
}

CControl::~CControl() = default;

void CControl::draw(CDrawContext* context)
{
    CView::draw(context);
}

bool CControl::isDirty() const
{
    // NaN never equals itself, so without the second test a NaN value would be redrawn at every
    // idle.
    bool same = value == oldValue || (std::isnan(value) && std::isnan(oldValue));
    return !same || CView::isDirty();
}

void CControl::setDirty(const bool val)
{
    if (val)
        CView::setDirty(true);
    else
    {
        oldValue = value;
        CView::setDirty(false);
    }
}

void CControl::bounceValue()
{
    if (value > vmax) value = vmax;
    // The minimum is applied last, so it wins if vmin exceeds vmax.
    if (!(value >= vmin)) value = vmin; // NaN too
}

bool CControl::checkDefaultValue(long button)
{
    if (button != (kControl | kLButton)) return false;
    float previous = value;
    value = defaultValue;
    if (value != previous && listener) listener->valueChanged(this);
    return true;
}

bool CControl::stepValueByWheel(float distance, long buttons)
{
    if (!bMouseEnabled || !std::isfinite(distance)) return false;
    float previous = value;
    float step = wheelInc * ((buttons & kShift) ? 0.1f : 1.f);
    // With the default range and wheelInc, distance 1 adds 0.1, or 0.01 with Shift; 0.95 becomes
    // 1.05 and is limited to 1.
    value += distance * step * (vmax - vmin);
    bounceValue();
    if (value != previous && listener) listener->valueChanged(this);
    return true;
}

void CControl::beginEdit()
{
    if (listener) listener->controlBeginEdit(this);
    if (CFrame* f = getFrame())
    {
        f->setFocusView(this);
        f->beginEdit(tag);
    }
}

void CControl::endEdit()
{
    if (CFrame* f = getFrame()) f->endEdit(tag);
    if (listener) listener->controlEndEdit(this);
}

bool CControl::isTypeOf(const char* type) const
{
    return (type && std::strcmp(type, "CControl") == 0) || CView::isTypeOf(type);
}

void CControl::recordMouseButtons(long word)
{
    // For example, 0x422 is stored as 0x22, while 0x400 itself stays.
    lastMouseButtons = (int32_t)(word > kDoubleClick ? word - kDoubleClick : word);
}
