/*
 * Shows a control's value as text. draw makes the string with a converter or the default format
 * and passes it to drawText, which paints from back to front: background, frame or 3D edge,
 * shadow, text. drawText takes any string, so a derived class can reuse the painting with its own
 * text. The font is reference counted, and each object holds one reference to its current font.
 */
#include "platform/gui/GuiParamDisplay.h"

#include "platform/gui/GuiControlSupport.h"

#include <cstdio>
#include <cstring>
#include <utility>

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
    // The copy shares the font and its destructor will release it, so it needs a reference of its
    // own.
    if (fontID) fontID->remember();
}

CParamDisplay::~CParamDisplay()
{
    if (fontID) fontID->forget();
}

void CParamDisplay::setFont(CFontRef font)
{
    if (!font || font == fontID) return;
    // The new font is taken before the old one is released; a null font was turned away above and
    // leaves the current one in place.
    font->remember();
    if (fontID) fontID->forget();
    fontID = font;
    setDirty(true);
}

void CParamDisplay::setStringConvert(void (*convert)(float value, char* string))
{
    stringConvert = convert;
    // draw tries stringConvert2 first, so it must be cleared for the new converter to be used.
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
    // Converters aren't told the buffer size: their text must fit in 256 bytes including the
    // terminator.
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
        // Swapping the two colours makes the edge look sunken. With both 3D flags set, k3DIn wins.
        if (style & k3DIn) std::swap(light, dark);
        // Right and bottom lie just outside the area: from left 0 to right 10 the last column is
        // 9.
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
        // The shadow goes one pixel right and down, and is drawn first so that the text covers it.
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
