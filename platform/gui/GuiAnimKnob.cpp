/*
 * Draws a knob by copying one image out of a vertical strip in the background bitmap. The
 * constructors either take the image count and height or derive them from the bitmap and the
 * control's size; draw turns the value into an index and then a vertical offset.
 */
#include "platform/gui/GuiAnimKnob.h"

#include "platform/gui/GuiControlSupport.h"

#include <algorithm>
#include <cmath>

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
    // The cast drops a partial last image: a 650-high bitmap with 64-high images gives 10.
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
        // With 64 images and u = 0.5, 31.5 + 0.5 selects image 32.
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
