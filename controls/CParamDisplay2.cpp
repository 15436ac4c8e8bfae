/*
 * Shows a parameter as a short bitmap-font text and changes it by dragging. draw has formatText
 * turn the value into characters according to displayFormat, then picks the bright or dim strip by
 * style. Bytes below 32 in that text are pen movements in pixels, which formatText and drawGlyphs
 * must agree on. A press stores the base value and point, onMouseMoved derives the value from the
 * distance to them, and onMouseUp closes the edit and resets the drag state. The format also
 * decides how far a drag must go.
 */
#include "controls/CParamDisplay2.h"

#include "common/TextFormat.h"
#include "controls/BitmapFonts.h"
#include "controls/EditorPalette.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{

// Copies at most `count` characters of src into dst at `at`; returns the new end.
int put(char* dst, int at, const char* src, int count = 32)
{
    // Stopping at 31 leaves the last byte of a 32-byte buffer for the terminator. The returned end
    // lets calls be chained, as with a prefix followed by a number.
    for (int i = 0; i < count && src[i] && at < 31; ++i)
        dst[at++] = src[i];
    dst[at] = 0;
    return at;
}

const char* timePrefix(int format)
{
    switch (format)
    {
    case kFormatHoldTime:
        return "H:";
    case kFormatReleaseTime:
        return "R:";
    case kFormatAttackTime:
        return "A:";
    default:
        return "D:";
    }
}

} // namespace

CParamDisplay2::CParamDisplay2(const CRect& size, CBitmap* background, long style)
    : CParamDisplay(size, nullptr, style)
{
    loadFonts();
}

CParamDisplay2::CParamDisplay2(const CRect& size, CControlListener* l, long t, long style)
    : CParamDisplay(size, nullptr, style)
{
    listener = l;
    tag = t;
    loadFonts();
}

CParamDisplay2::~CParamDisplay2()
{
    // Gives back the references that loadFonts took when it created the bitmaps.
    if (brightFont) brightFont->forget();
    if (dimFont) dimFont->forget();
}

void CParamDisplay2::loadFonts()
{
    brightFont = new CBitmap(kFixedFontBright);
    dimFont = new CBitmap(kFixedFontDim);
}

bool CParamDisplay2::isTypeOf(const char* type) const
{
    return (type && std::strcmp(type, "CParamDisplay2") == 0) || CParamDisplay::isTypeOf(type);
}

// ------------------------------------------------------------------ settings

void CParamDisplay2::setFont(CFontRef font)
{
    if (font && font != fontID) CParamDisplay::setFont(font); // redraws itself
}

void CParamDisplay2::setFontColor(CColor color)
{
    // As in the setters below, an unchanged setting returns early, so repeated calls cause no
    // redraw.
    if (color == fontColor) return;
    fontColor = color;
    setDirty(true);
}

void CParamDisplay2::setBackColor(CColor color)
{
    if (color == backColor) return;
    backColor = color;
    setDirty(true);
}

void CParamDisplay2::setFrameColor(CColor color)
{
    if (color == frameColor) return;
    frameColor = color;
    setDirty(true);
}

void CParamDisplay2::setShadowColor(CColor color)
{
    if (color == shadowColor) return;
    shadowColor = color;
    setDirty(true);
}

void CParamDisplay2::setHoriAlign(CHoriTxtAlign align)
{
    if (align == horiTxtAlign) return;
    horiTxtAlign = align;
    setDirty(true);
}

void CParamDisplay2::setStringConvert(void (*convert)(float value, char* string))
{
    // A converter of the other signature that is still set counts as a change, even if this
    // pointer is the same.
    if (convert == stringConvert && !stringConvert2) return;
    CParamDisplay::setStringConvert(convert);
    setDirty(true);
}

void CParamDisplay2::setStringConvert(void (*convert)(float value, char* string, void* data),
                                      void* data)
{
    if (convert == stringConvert2 && data == userData && !stringConvert) return;
    CParamDisplay::setStringConvert(convert, data);
    setDirty(true);
}

void CParamDisplay2::setTextTransparency(bool state)
{
    if (state == bTextTransparencyEnabled) return;
    bTextTransparencyEnabled = state;
    setDirty(true);
}

void CParamDisplay2::setStyle(long newStyle)
{
    if (newStyle == style) return;
    style = newStyle;
    setDirty(true);
}

void CParamDisplay2::setAuxPointer(void* pointer)
{
    if (pointer == auxPointer) return;
    auxPointer = pointer;
    setDirty(true);
}

void CParamDisplay2::setText(const char* newText)
{
    std::memset(text, 0, sizeof(text));
    if (newText) std::strncpy(text, newText, 31);
    // The format in force at this call decides the case; a later change of format does not convert
    // the stored text.
    if (displayFormat == kFormatNoteName)
        for (char& c : text)
            if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
}

// ------------------------------------------------------------------ text

float CParamDisplay2::rangeOfFormat(int format)
{
    // The result is the drag distance in pixels that takes the value from 0 to 1. 768 gives 6
    // pixels for each of 128 notes, and 80 gives 10 pixels for each of 8 digit steps.
    switch (format)
    {
    case kFormatNoteName:
    case kFormatMidiCc:
        return 768.f;
    case kFormatDigit:
        return 80.f;
    case kFormatHoldTime:
    case kFormatReleaseTime:
        return 360.f;
    case kFormatLoopBpm:
    case kFormatLoopMode:
        return 60.f;
    case kFormatTiming:
        return 1600.f;
    case kFormatOutputPair:
        return 120.f;
    case kFormatLock:
        return 16.f;
    default:
        return 300.f;
    }
}

void CParamDisplay2::setDragRange()
{
    dragRange = rangeOfFormat(displayFormat);
}

void CParamDisplay2::formatText(int format, float v, float timeLength, float timeRate, char out[32])
{
    // Zeroing the whole buffer first keeps the text terminated whichever case fills it.
    std::memset(out, 0, 32);
    std::memcpy(out, "     ", 5);
    if (!(v == v)) v = 0.f; // NaN shows as 0
    char number[64];

    switch (format)
    {
    case kFormatNoteName:
    {
        // Values beyond 0..1 are held at the ends, which both read "OFF".
        int32_t n = truncClamped(128.f * v, 0, 128);
        // 0.46875 gives note 60, shown as C 3. Taking 128 out here also keeps the cast below
        // within int8_t.
        if (n == 0 || n == 128)
            put(out, 0, "OFF");
        else
            midiNoteName((int8_t)n, out);
        break;
    }
    case kFormatDigit:
        out[0] = 2; // nudge two pixels
        // Adding one half rounds to the nearest step: 0.5 gives 4.5 and digit 4, and 1 gives 8.5
        // and digit 8.
        out[1] = (char)('0' + truncClamped(8.f * v + 0.5f, 0, 9));
        out[2] = 0;
        break;
    case kFormatHoldTime:
    case kFormatReleaseTime:
    case kFormatAttackTime:
    case kFormatDecayTime:
    {
        // A rate of 0 (or a broken scale) shows 0 ms instead of dividing by it.
        float t = (timeRate > 0.f && std::isfinite(timeRate)) ? timeLength / timeRate * v : 0.f;
        if (!std::isfinite(t)) t = 0.f;
        // Below one second the text is whole milliseconds, 85 giving D:085. From there on it is
        // seconds, and the four-character limit of put cuts the decimals: 1500 prints 1.500000 and
        // shows D:1.50.
        if (t < 1000.f)
            std::snprintf(number, sizeof(number), "%03i", (int)truncToInt(t));
        else
            std::snprintf(number, sizeof(number), "%2f", (double)(t / 1000.f));
        int at = put(out, 0, timePrefix(format));
        put(out, at, number, 4);
        break;
    }
    case kFormatLoopBpm:
    {
        static const char* const factors[9] = {"fix", "/16", "/8 ", "/4 ", "/2 ",
                                               "1x",  "2x",  "4x",  "8x"};
        int at = put(out, 0, "BPM ");
        // A value of 0.625 gives 5.5, so entry 5, and the text reads BPM 1x.
        put(out, at, factors[truncClamped(8.f * v + 0.5f, 0, 8)]);
        break;
    }
    case kFormatLoopMode:
    {
        // Thirds of the range choose the mode; 1 gives 3 and still falls to the last one. The
        // trailing blanks bring the texts to the eight characters that brightCount expects.
        int32_t n = truncToInt(3.f * v);
        put(out, 0, n < 1 ? "resample" : (n == 1 ? "slice   " : "stretch "));
        break;
    }
    case kFormatTiming:
        // Just the exact centre shows dashes. Elsewhere 0..1 becomes -100..100, cut to five
        // characters: 0.25 shows -50.0, and 0 prints -100.0 but shows -100. with its point.
        if (v == 0.5f)
            put(out, 0, " --  ");
        else
        {
            std::snprintf(number, sizeof(number), "%.1f", (double)(200.f * v - 100.f));
            put(out, 0, number, 5);
        }
        break;
    case kFormatMidiCc:
    {
        int32_t n = truncToInt(128.f * v);
        // Values outside the range read OFF instead of being held at the nearest controller
        // number.
        if (n >= 1 && n <= 127)
        {
            std::snprintf(number, sizeof(number), "%3d", (int)n);
            put(out, 0, number);
        }
        else
            put(out, 0, "OFF");
        break;
    }
    case kFormatOutputPair:
    {
        int32_t k = truncClamped(7.f * v, 0, 7);
        // Pairs start at odd numbers: 0.5 gives k = 3 and 7/8, 1 gives k = 7 and 15/16.
        int32_t n = 2 * k + 1;
        int at = 0;
        if (n <= 9) out[at++] = 1; // nudge one pixel: 1/2 .. 9/10
        std::snprintf(number, sizeof(number), "%d/%d", (int)n, (int)(n + 1));
        put(out, at, number);
        break;
    }
    case kFormatSustain:
    {
        // The width of 3 keeps the digits right-aligned, so 0.5 reads S: 50.
        std::snprintf(number, sizeof(number), "%3d", (int)truncToInt(100.f * v));
        int at = put(out, 0, "S:");
        put(out, at, number);
        break;
    }
    case kFormatFilterMod:
        put(out, 0, v < 0.25f ? "Bi  " : (v < 0.5f ? "Uni " : (v < 0.75f ? "Fall" : "Env ")));
        break;
    case kFormatGroup:
    {
        // A factor just under 9 makes nine nearly equal steps and keeps 1 at step 8 instead of 9.
        // Flooring sends small negative values to -1, which the next line holds at 0.
        int32_t n = fastFloor(8.99f * v);
        if (n < 0) n = 0;
        if (n > 8) n = 8;
        if (n == 0)
            put(out, 0, " -");
        else if (n <= 4)
        {
            out[0] = ' ';
            out[1] = (char)('0' + n);
            out[2] = 0;
        }
        else
        {
            out[0] = ' ';
            // Steps 5 to 8 repeat the digits 1 to 4 with a star: 0.6 gives 5.394, step 5, shown as
            // 1*.
            out[1] = (char)('0' + n - 4);
            out[2] = '*';
            out[3] = 0;
        }
        break;
    }
    case kFormatLock:
        put(out, 0, v >= 0.5f ? "lock    " : "unlock  ");
        break;
    default:
        break; // five blanks
    }
}

void CParamDisplay2::buildText(char out[32]) const
{
    formatText(displayFormat, value, timeLength, timeRate, out);
}

int CParamDisplay2::brightCount(int format, const char* string)
{
    switch (format)
    {
    case kFormatDigit:
        // The nudge byte counts as a character here, followed by the digit.
        return 2;
    case kFormatLoopBpm:
    case kFormatLoopMode:
    case kFormatLock:
        return 8;
    case kFormatFilterMod:
        return 4;
    case kFormatOutputPair:
        // Covers both 15/16 and a nudge byte followed by 9/10; for shorter pairs the surplus byte
        // is zero and draws nothing.
        return 5;
    default:
    {
        int n = (int)strnlen(string, 31);
        // At least three positions are drawn, which drawBrightText fills with blanks when the text
        // is shorter.
        return n < 3 ? 3 : n;
    }
    }
}

// ------------------------------------------------------------------ drawing

void CParamDisplay2::drawGlyphs(CDrawContext* context, CBitmap* strip, const char* string,
                                int count, bool widenLast)
{
    if (!context || !strip) return;
    // The text starts 3 pixels in from the left edge and 1 below the top.
    CCoord pen = size.left + 3;
    const CCoord top = size.top + 1;
    for (int i = 0; i < count; ++i)
    {
        // Unsigned, so that codes of 128 and above draw a glyph instead of
        // moving the pen backwards; only codes below 32 nudge.
        const unsigned char code = (unsigned char)string[i];
        if (code < 32)
        {
            pen += code;
            continue;
        }
        const int index = FixedBitmapFont::clampedIndex(code);
        const int width = kFixedFontGlyphX[(size_t)index + 1] - kFixedFontGlyphX[(size_t)index];
        // The wider cell belongs to the last counted position, not the last visible glyph: BPM 1x
        // has six characters but a count of eight, so none of its glyphs is widened.
        const int cell = (widenLast && i == count - 1) ? width + 1 : width;
        strip->draw(context, CRect(pen, top, pen + cell, size.bottom),
                    CPoint(kFixedFontGlyphX[(size_t)index], 0));
        pen += width;
    }
}

void CParamDisplay2::drawBrightText(CDrawContext* context, const char* string)
{
    // The bytes after the terminator draw nothing (a zero moves the pen by 0).
    char padded[32] = {0};
    // strncpy fills the rest of the 31 bytes with zeros, so the fixed counts may run past the
    // terminator without reading stray characters.
    if (string) std::strncpy(padded, string, 31);
    const int count = brightCount(displayFormat, padded);
    // Short texts are padded with blanks up to the three characters drawn.
    for (int i = (int)strnlen(padded, 31); i < count && i < 3; ++i)
        padded[i] = ' ';
    drawGlyphs(context, brightFont, padded, count, true);
}

void CParamDisplay2::drawDimText(CDrawContext* context, const char* string)
{
    if (!string) return;
    int count = (int)strnlen(string, 31);
    if (count > 21) count = 21;
    // formatText writes both bytes for this format, so two can be read without checking the
    // length.
    if (displayFormat == kFormatDigit) count = 2;
    drawGlyphs(context, dimFont, string, count, false);
}

void CParamDisplay2::drawCornerMarks(CDrawContext* context)
{
    // Right and bottom are exclusive edges, so one is subtracted to keep the marks inside the
    // control. The caller must have checked context, which is used here without a test.
    const CCoord a = size.left, b = size.top, c = size.right - 1, d = size.bottom - 1;
    context->setFrameColor(kEditorColors[kColorAccent]);
    context->setLineWidth(1);
    context->setDrawMode(kAliasing);
    auto line = [context](CCoord x1, CCoord y1, CCoord x2, CCoord y2)
    {
        context->moveTo(CPoint(x1, y1));
        context->lineTo(CPoint(x2, y2));
    };
    line(a, b, a + 1, b);
    line(a, b, a, b + 2);
    line(c, b, c - 1, b);
    line(c, b, c, b + 2);
    line(c, d, c - 1, d);
    line(c, d, c, d - 2);
    line(a, d, a + 1, d);
    line(a, d, a, d - 2);
}

void CParamDisplay2::draw(CDrawContext* context)
{
    char string[32];
    buildText(string);
    // Cleared before the style test, so a hidden display or a null context does not leave the
    // control waiting for a redraw.
    setDirty(false);
    if (style != kDisplayStyleHidden && context)
    {
        if (style == kDisplayStyleDim)
            drawDimText(context, string);
        else
            drawBrightText(context, string);
        if (hovered) drawCornerMarks(context);
    }
    setDirty(false);
}

// ------------------------------------------------------------------ mouse

CMouseEventResult CParamDisplay2::onMouseDown(CPoint& where, const long& buttons)
{
    if (style == kDisplayStyleHidden) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    // The drag is computed from this value and point, not step by step, so rounding does not build
    // up over many moves.
    dragBase = value;
    pressPoint = where;
    lastMouseButtons = (int32_t)buttons; // with its double-click bit
    setDragRange();
    if (!(buttons & kLButton)) return kMouseEventNotHandled;
    // An exact match: Control and left together with a further bit, such as Shift, start a drag
    // instead of restoring the default.
    if (buttons == (kControl | kLButton))
    {
        beginEdit();
        checkDefaultValue(buttons);
        endEdit();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    // Stays open during the drag and is closed by onMouseUp. The call below has a distance of 0,
    // so it sets the drag rate without moving the value.
    beginEdit();
    return onMouseMoved(where, buttons);
}

CMouseEventResult CParamDisplay2::onMouseMoved(CPoint& where, const long& buttons)
{
    // The double-click bit is dropped so that a press carrying it and the moves after it count as
    // the same word.
    const int w = (int)(buttons & ~(long)kDoubleClick);
    if (!(w & kLButton)) return kMouseEventHandled;
    // Up and right both raise the value, and a diagonal move adds the two distances.
    const float d = (float)truncToInt((pressPoint.y - where.y) + (where.x - pressPoint.x));
    if (w != dragWord)
    {
        // A new word (the press, or Shift going down or up) re-bases the drag so
        // that the value continues from where it is at the new rate.
        setDragRange();
        // Shift makes the drag 3.14 times finer: 300 pixels for the full range become 942.
        if (w & kShift) dragRange *= 3.14f;
        // Moves the base so that old and new rate meet at the present distance. At d = 30, going
        // from 300 to 942 adds about 0.1 - 0.032 = 0.068, and d at the new rate supplies the other
        // 0.032.
        dragBase += d * (dragScale - 1.f / dragRange);
        dragScale = 1.f / dragRange;
        dragWord = w;
    }
    const float previous = value;
    value = dragBase + d * dragScale;
    // The limit applies to value and not to dragBase. From 0.9 at 300 pixels, d = 60 computes 1.1
    // and shows 1, and the value falls again once d is below 30.
    bounceValue();
    // Moves that leave the value as it was, such as those beyond an end, are not reported.
    if (value != previous && listener)
    {
        listener->valueChanged(this);
        listener->onControlHovered(this);
    }
    return kMouseEventHandled;
}

CMouseEventResult CParamDisplay2::onMouseUp(CPoint& where, const long& buttons)
{
    lastMouseButtons = (int32_t)buttons;
    endEdit();
    // A left-button word is never 0, so the next press is sure to set its rate anew, even if the
    // format has changed since.
    dragWord = 0;
    return kMouseEventHandled;
}

CMouseEventResult CParamDisplay2::onMouseEntered(CPoint& where, const long& buttons)
{
    if (listener) listener->onControlHovered(this);
    hovered = true;
    // draw adds the corner marks while hovered is set, so entering and leaving both need a redraw.
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult CParamDisplay2::onMouseExited(CPoint& where, const long& buttons)
{
    hovered = false;
    setDirty(true);
    return kMouseEventHandled;
}
