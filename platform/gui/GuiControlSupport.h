// Helpers the stock controls share: the value as 0..1, type names, bitmap drawing.
#pragma once

#include "platform/gui/GuiGraphics.h"

#include <cstring>

// A value in min..max as 0..1 (NaN and out-of-range values are limited).
inline float unitOf(float value, float vmin, float vmax)
{
    if (!(vmax > vmin)) return 0.f;
    float u = (value - vmin) / (vmax - vmin);
    if (!(u >= 0.f)) return 0.f;
    return u > 1.f ? 1.f : u;
}

inline bool typeIs(const char* type, const char* name)
{
    return type && std::strcmp(type, name) == 0;
}

inline void blit(CBitmap* bitmap, CDrawContext* context, const CRect& rect, const CPoint& offset,
                 bool transparent)
{
    if (!bitmap) return;
    if (transparent)
        bitmap->drawTransparent(context, rect, offset);
    else
        bitmap->draw(context, rect, offset);
}
