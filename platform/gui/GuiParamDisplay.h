// CParamDisplay(size, background = null, style = 0)
//   Shows the value as text: the string converter (setStringConvert(fn(value, text))
//   or the form with user data) or "%2.3f". Background bitmap, else the back colour
//   (unless transparent); a frame in the frame colour unless kNoFrame or a 3D style;
//   the text in the font colour with the alignment (kShadowText adds a shadow);
//   kNoTextStyle draws no text, kNoDrawStyle nothing. setFont, setFontColor,
//   setBackColor, setFrameColor, setShadowColor, setHoriAlign, setTextTransparency,
//   setStyle / getStyle. No mouse handling. Defaults: font kSystemFont, font colour
//   white, back and frame black, shadow red, centred.
#pragma once

#include "platform/gui/GuiControl.h"

class CParamDisplay : public CControl
{
public:
    CParamDisplay(const CRect& size, CBitmap* background = nullptr, const long style = 0);
    ~CParamDisplay() override;

    void draw(CDrawContext* context) override;

    virtual void setFont(CFontRef font);
    CFontRef getFont() const { return fontID; }
    virtual void setFontColor(CColor color) { fontColor = color; }
    CColor getFontColor() const { return fontColor; }
    virtual void setBackColor(CColor color) { backColor = color; }
    CColor getBackColor() const { return backColor; }
    virtual void setFrameColor(CColor color) { frameColor = color; }
    CColor getFrameColor() const { return frameColor; }
    virtual void setShadowColor(CColor color) { shadowColor = color; }
    CColor getShadowColor() const { return shadowColor; }
    virtual void setHoriAlign(CHoriTxtAlign align) { horiTxtAlign = align; }
    CHoriTxtAlign getHoriAlign() const { return horiTxtAlign; }
    virtual void setStringConvert(void (*convert)(float value, char* string));
    virtual void setStringConvert(void (*convert)(float value, char* string, void* userData),
                                  void* userData);
    virtual void setTextTransparency(bool state) { bTextTransparencyEnabled = state; }
    bool getTextTransparency() const { return bTextTransparencyEnabled; }
    virtual void setStyle(long newStyle) { style = newStyle; }
    long getStyle() const { return style; }

    bool isTypeOf(const char* type) const override;

protected:
    CParamDisplay(const CParamDisplay& other);
    virtual void drawText(CDrawContext* context, const char* string, CBitmap* newBack = nullptr);

    void (*stringConvert)(float value, char* string) = nullptr;
    void (*stringConvert2)(float value, char* string, void* userData) = nullptr;
    void* userData = nullptr;
    CHoriTxtAlign horiTxtAlign = kCenterText;
    long style;
    CFontRef fontID = nullptr;
    CColor fontColor = kWhiteCColor;
    CColor backColor = kBlackCColor;
    CColor frameColor = kBlackCColor;
    CColor shadowColor = kRedCColor;
    bool bTextTransparencyEnabled = true;
};
