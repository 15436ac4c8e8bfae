// CParamDisplay2: the editor's small value display.
//
// The value (0..1) becomes a short text by a display-format code and is drawn
// with the fixed bitmap font, bright (PNG 139) or dim (PNG 134). A left-button
// drag changes the value (up or right raises it); Control+left resets it to
// its default. Hovering draws four corner marks and tells the listener which
// control is under the mouse (onControlHovered).
//
// Mouse words reach lastMouseButtons exactly as they come (the double-click
// bit included), unlike the other controls.
//
// The toolkit's display settings (font, colours, alignment, converters, text
// transparency) are kept and request a redraw when they change, but the
// drawing uses none of them.
#pragma once

#include "platform/gui/Toolkit.h"

#include <cstdint>

// Display-format codes (displayFormat); the tag of the layout that uses each is
// in the comment.
enum DisplayFormat
{
    kFormatNoteName = 0,     // kParamMidiOutNote: MIDI note name, "OFF" at 0 and 128
    kFormatDigit = 3,        // kParamChainLength: one digit after a 2-pixel nudge
    kFormatHoldTime = 12,    // kParamSelHold: "H:" and a time
    kFormatReleaseTime = 13, // kParamSelRelease: "R:" and a time
    kFormatLoopBpm = 17,     // kParamLoopBpm: "BPM " and a factor
    kFormatLoopMode = 18,    // kParamLoopMode: resample / slice / stretch
    kFormatTiming = 19,      // kParamTiming: -100.0 .. 100.0, " --  " at 0.5
    kFormatMidiCc = 21,      // kParamMidiOutCc: 1..127 or "OFF"
    kFormatOutputPair = 24,  // kParamOutputPair: 1/2 .. 15/16
    kFormatAttackTime = 25,  // kParamSelAttack: "A:" and a time
    kFormatDecayTime = 26,   // kParamSelDecay: "D:" and a time
    kFormatSustain = 27,     // kParamSelSustain: "S:" and a percentage
    kFormatFilterMod = 29,   // kParamSelFilterModMode: Bi / Uni / Fall / Env
    kFormatGroup = 30,       // kParamGroup: " -", 1..4, 1*..4*
    kFormatLock = 31,        // kParamStretchProtect: lock / unlock
};

// Style values with a meaning of their own; any other style draws bright.
constexpr long kDisplayStyleHidden = 9; // nothing drawn, presses swallowed
constexpr long kDisplayStyleDim = 10;   // grey glyphs

class CParamDisplay2 : public CParamDisplay
{
public:
    // As the toolkit's display: no listener, tag 0 (the editor sets both).
    explicit CParamDisplay2(const CRect& size, CBitmap* background = nullptr, long style = 0);
    // The same with the listener and tag given at once.
    CParamDisplay2(const CRect& size, CControlListener* listener, long tag, long style = 1);
    ~CParamDisplay2() override;
    CParamDisplay2(const CParamDisplay2&) = delete;
    CParamDisplay2& operator=(const CParamDisplay2&) = delete;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;

    // Stored display settings: each requests a redraw when its value changes.
    void setFont(CFontRef font) override;
    void setFontColor(CColor color) override;
    void setBackColor(CColor color) override;
    void setFrameColor(CColor color) override;
    void setShadowColor(CColor color) override;
    void setHoriAlign(CHoriTxtAlign align) override;
    void setStringConvert(void (*convert)(float value, char* string)) override;
    void setStringConvert(void (*convert)(float value, char* string, void* userData),
                          void* userData) override;
    void setTextTransparency(bool state) override;
    void setStyle(long newStyle) override;

    bool isTypeOf(const char* type) const override;

    // Added operations.
    virtual void setDragRange();
    virtual void drawBrightText(CDrawContext* context, const char* text);
    virtual void drawDimText(CDrawContext* context, const char* text);
    virtual void setAuxPointer(void* pointer);
    virtual void setFormat(int code) { displayFormat = code; }
    virtual void setText(const char* newText);

    void* getAuxPointer() const { return auxPointer; }
    const char* getText() const { return text; }

    // The text the display shows for its value now (32 bytes; the bytes after
    // the terminator are part of it, since some formats draw a fixed count).
    void buildText(char out[32]) const;
    // The same for any format, value and time scale.
    static void formatText(int format, float value, float timeLength, float timeRate, char out[32]);
    // Pixels for a full 0..1 sweep of a format.
    static float rangeOfFormat(int format);
    // Characters drawBrightText draws of a text in a format.
    static int brightCount(int format, const char* text);

    // State the editor reads or writes directly.
    int displayFormat = 0;
    float timeLength = 100.f; // frames that the value 1 stands for (time formats)
    float timeRate = 44.1f;   // frames per millisecond (time formats)
    bool hovered = false;
    float dragRange = 300.f;
    float dragScale = 0.f;
    float dragBase = 0.f;
    int dragWord = 0;
    CPoint pressPoint;
    char text[32] = {0};

protected:
    void loadFonts();
    void drawGlyphs(CDrawContext* context, CBitmap* strip, const char* string, int count,
                    bool widenLast);
    void drawCornerMarks(CDrawContext* context);

    CBitmap* brightFont = nullptr; // PNG 139
    CBitmap* dimFont = nullptr;    // PNG 134
    void* auxPointer = nullptr;
};
