/*
 * Draws a row of LEDs out of two bitmaps, one showing them lit and one dark, split at the current
 * level. The value reaches the screen through shownLevel: each draw jumps up to a higher value at
 * once but steps down towards a lower one. isDirty compares the two, so the fall needs repeated
 * draws until they meet. Both bitmaps are reference counted and held until replaced or until the
 * meter is destroyed.
 */
#include "platform/gui/GuiVuMeter.h"

#include "platform/gui/GuiControlSupport.h"

#include <algorithm>
#include <cmath>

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
    // The new bitmap is taken before the old one is dropped, so setting the same bitmap again
    // cannot free it in between.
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
    // A fall in progress counts as dirty even though draw has cleared the flag; without this the
    // meter would stop after one step.
    return CControl::isDirty() || shownLevel > unitOf(value, vmin, vmax);
}

void CVuMeter::draw(CDrawContext* context)
{
    float target = unitOf(value, vmin, vmax);
    // With shownLevel 1.0, a target of 0.5 and a step of 0.1, this draw shows 0.9 and the next
    // 0.8.
    float level = std::max(target, shownLevel - decreaseValue);
    // Snaps to the target once within rounding distance, so that a tiny float remainder does not
    // keep the meter dirty.
    if (level < target + 1e-6f) level = target;
    shownLevel = level;
    // Rounds to the nearest LED: level 0.9 with 10 LEDs gives 9.5, cut to 9 lit. The clamp keeps
    // the split inside the view.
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
        // The lit part grows from the bottom, so the on bitmap is read from the same distance
        // below its top as the rectangle is below the view's.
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
