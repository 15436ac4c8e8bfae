// The editor's two bitmap fonts.
//
// FixedBitmapFont: glyph strips of 666 x 8 pixels (PNG 139 bright, 134 dim);
// the glyph of code c (32..126) starts at kFixedFontGlyphX[c - 32], is 6
// pixels wide and the pen advances 6; the last glyph of a string gets a cell
// 7 pixels wide. Two rules for codes outside the glyph range:
//   clamping - below 32 draws the space glyph, above 125 draws '}' (entry 93);
//   nudging  - below 32 draws nothing and moves the pen right by the code's
//              value in pixels.
//
// PropBitmapFont: one strip of 707 x 11 pixels (PNG 158); kPropFontGlyphX
// holds 95 cell boundaries for the 94 cells of codes 32..125. A drawer uses
// the whole cell or its inner part from T[i] + 1.
#pragma once

#include <array>
#include <cstdint>

#include "platform/gui/GuiGraphics.h"
#include "resources/ResourceTable.h"

constexpr int kFixedFontBright = 139;
constexpr int kFixedFontDim = 134;
constexpr int kPropFont = 158;
constexpr int kFixedGlyphWidth = 6;
constexpr int kFixedGlyphHeight = 8;
constexpr int kPropGlyphHeight = 11;

inline constexpr std::array<int32_t, 95> kFixedFontGlyphX = []
{
    std::array<int32_t, 95> x{};
    for (int i = 0; i < 95; ++i)
        x[(size_t)i] = 6 * i;
    return x;
}();

// The artwork generator draws the strip from the same boundaries.
inline constexpr const int (&kPropFontGlyphX)[95] = kMorvaPropFontGlyphX;

class FixedBitmapFont
{
public:
    enum Rule
    {
        kClamping,
        kNudging
    };

    // Draws one character at the pen (x, y) from the strip; last widens the
    // cell to 7 pixels. Returns the pen advance in pixels. alpha 255 draws plainly.
    static int drawChar(CDrawContext* context, CBitmap* strip, CCoord x, CCoord y,
                        unsigned char code, Rule rule, bool last = false, int alpha = 255);
    // Draws a NUL-terminated text; returns the pen position after it.
    static CCoord drawText(CDrawContext* context, CBitmap* strip, CCoord x, CCoord y,
                           const char* text, Rule rule, int alpha = 255);
    // The glyph index the clamping rule uses for a code.
    static int clampedIndex(unsigned char code);
};

class PropBitmapFont
{
public:
    enum Cell
    {
        kWholeCell,
        kInnerCell
    };
    enum OutOfRange
    {
        kFirstEntry, // codes outside 32..125 draw entry 0 (space)
        kClampEntry  // codes are clamped into 0..93
    };

    static int glyphIndex(unsigned char code, OutOfRange rule);
    static int advance(int index, Cell cell);
    static int drawChar(CDrawContext* context, CBitmap* strip, CCoord x, CCoord y,
                        unsigned char code, Cell cell, OutOfRange rule, int alpha = 255);
    static CCoord drawText(CDrawContext* context, CBitmap* strip, CCoord x, CCoord y,
                           const char* text, Cell cell, OutOfRange rule, int alpha = 255);
    static int textWidth(const char* text, Cell cell, OutOfRange rule);
};
