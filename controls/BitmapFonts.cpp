/*
 * Draws text from horizontal glyph strips by mapping a character code to a cell and copying that
 * part of the bitmap. Both drawText functions walk the string, and the width drawChar returns
 * moves the pen to the next glyph. The fonts keep no state; the caller supplies context, strip and
 * pen on each call.
 */
#include "controls/BitmapFonts.h"

namespace
{
void blit(CDrawContext* context, CBitmap* strip, const CRect& dest, const CPoint& offset, int alpha)
{
    // A missing context or strip draws nothing, yet drawChar still returns its width, so the
    // layout stays the same.
    if (!context || !strip) return;
    // Negative alpha is held at 0, since the cast would otherwise turn -1 into 255.
    if (alpha >= 255)
        strip->draw(context, dest, offset);
    else
        strip->drawAlphaBlend(context, dest, offset, (unsigned char)(alpha < 0 ? 0 : alpha));
}
} // namespace

int FixedBitmapFont::clampedIndex(unsigned char code)
{
    if (code < 32) return 0;
    if (code > 125) return 93;
    return code - 32;
}

int FixedBitmapFont::drawChar(CDrawContext* context, CBitmap* strip, CCoord x, CCoord y,
                              unsigned char code, Rule rule, bool last, int alpha)
{
    if (rule == kNudging && code < 32) return code; // moves the pen, draws nothing
    const int index = clampedIndex(code);
    const int width =
        index < 94 ? kFixedFontGlyphX[index + 1] - kFixedFontGlyphX[index] : kFixedGlyphWidth;
    // The extra column is not part of the returned advance, so the pen moves 6 while the cell
    // covers 7.
    const int cell = last ? width + 1 : width;
    blit(context, strip, CRect(x, y, x + cell, y + kFixedGlyphHeight),
         CPoint(kFixedFontGlyphX[index], 0), alpha);
    return width;
}

CCoord FixedBitmapFont::drawText(CDrawContext* context, CBitmap* strip, CCoord x, CCoord y,
                                 const char* text, Rule rule, int alpha)
{
    if (!text) return x;
    // Reading c[1] stays in bounds because c is not at the terminator here.
    for (const char* c = text; *c; ++c)
        x += drawChar(context, strip, x, y, (unsigned char)*c, rule, c[1] == 0, alpha);
    return x;
}

int PropBitmapFont::glyphIndex(unsigned char code, OutOfRange rule)
{
    if (code >= 32 && code <= 125) return code - 32;
    if (rule == kFirstEntry) return 0;
    // With clamping, code 200 gives entry 93; under kFirstEntry it has already given 0.
    return code < 32 ? 0 : 93;
}

int PropBitmapFont::advance(int index, Cell cell)
{
    // Keeps index + 1 within the 95 boundaries.
    if (index < 0) index = 0;
    if (index > 93) index = 93;
    const int w = kPropFontGlyphX[index + 1] - kPropFontGlyphX[index];
    return cell == kWholeCell ? w : w - 1;
}

int PropBitmapFont::drawChar(CDrawContext* context, CBitmap* strip, CCoord x, CCoord y,
                             unsigned char code, Cell cell, OutOfRange rule, int alpha)
{
    const int index = glyphIndex(code, rule);
    const int w = advance(index, cell);
    // Starting one pixel later matches the width that is one smaller, so the right edge of the
    // cell stays put.
    const int from = kPropFontGlyphX[index] + (cell == kInnerCell ? 1 : 0);
    blit(context, strip, CRect(x, y, x + w, y + kPropGlyphHeight), CPoint(from, 0), alpha);
    return w;
}

CCoord PropBitmapFont::drawText(CDrawContext* context, CBitmap* strip, CCoord x, CCoord y,
                                const char* text, Cell cell, OutOfRange rule, int alpha)
{
    if (!text) return x;
    for (const char* c = text; *c; ++c)
        x += drawChar(context, strip, x, y, (unsigned char)*c, cell, rule, alpha);
    return x;
}

// Sums the same advances drawText adds to its pen, so both must use the same cell and rule to
// agree. A null text is 0 wide.
int PropBitmapFont::textWidth(const char* text, Cell cell, OutOfRange rule)
{
    int w = 0;
    for (const char* c = text; c && *c; ++c)
        w += advance(glyphIndex((unsigned char)*c, rule), cell);
    return w;
}
