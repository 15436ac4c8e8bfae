/*
 * Shows one image of a vertical strip and lets a horizontal drag pick one of several evenly spaced
 * positions. A left press opens an edit, stores the segment width in coef and runs the move
 * handler, so a plain click already selects. Moves divide the mouse x by that width, and the
 * release closes the edit.
 */
#include "platform/gui/GuiHorizontalSwitch.h"

#include "platform/gui/GuiControlSupport.h"

#include <algorithm>
#include <cmath>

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
    // Only whole images count: a background 100 high with images 30 high gives 3. Without a
    // background or with height 0 the count is 0 and draw blits nothing.
    subPixmaps = (background && heightOfOneImage > 0)
                     ? (long)(background->getHeight() / heightOfOneImage)
                     : 0;
    iMaxPositions = subPixmaps;
    setDefaultValue(0.f);
}

long CHorizontalSwitch::imageIndex() const
{
    // Adding 0.5 rounds to nearest: a fraction of 0.5 with 4 positions gives 1.5 + 0.5 = 2. The
    // clamp covers more positions than images.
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
        // The result asks for no release event, so the edit must be closed here.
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
        // Limited before the cast so that it fits a long. With 4 positions of 25 pixels, x 60
        // gives 2.4, position 2, fraction 2/3.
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
