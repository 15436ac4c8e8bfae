// The two bitmap fonts: the fixed-pitch strip (pixel glyphs) and the
// proportional strip (hinted vector glyphs fitted into the fixed cells).
#include "resources/artgen/Art.h"

#include "resources/ResourceTable.h"

#include <algorithm>
#include <cmath>

namespace art
{

Image fixedFont(Rgba color)
{
    Image img(666, kMorvaFixedGlyphHeight);
    for (int i = 0; i < kMorvaFixedGlyphCount; ++i)
    {
        const char text[2] = {char(32 + i), 0};
        // drawText puts the glyph's ink column 1 at x, i.e. the cell at x - 1.
        pixelfont::drawText(img, kMorvaFixedGlyphAdvance * i + 1, 0, text, color);
    }
    return img;
}

namespace
{
struct InkBox
{
    int left = 0, right = -1; // columns with ink, inclusive; right < left when empty
};

InkBox inkColumns(const Image& img)
{
    InkBox box{img.width(), -1};
    for (int x = 0; x < img.width(); ++x)
    {
        for (int y = 0; y < img.height(); ++y)
        {
            if (img.pixel(x, y).a > 24)
            {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
            }
        }
    }
    return box;
}

constexpr double kPropSize = 11.0;
constexpr int kPropBaseline = 8;

// Renders one glyph into a scratch image, narrowed until its ink fits `width`.
Image renderPropGlyph(char ch, int width, InkBox& box)
{
    double condense = 1.0;
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        Image scratch(32, kMorvaPropGlyphHeight);
        {
            Ctx cr(scratch);
            TextStyle style{kPropSize, false, false, condense, 0, true};
            // Marks that sit above the capitals drop one row so that they are not cut.
            const bool high = ch == '*' || ch == '^' || ch == '`' || ch == '"' || ch == '\'';
            drawText(cr, 8, kPropBaseline + (high ? 1 : 0), std::string(1, ch), style,
                     pal::nearWhite);
        }
        box = inkColumns(scratch);
        if (box.right < box.left || box.right - box.left + 1 <= width)
        {
            return scratch;
        }
        condense *= double(width) / (box.right - box.left + 1) * 0.98;
    }
    Image scratch(32, kMorvaPropGlyphHeight);
    box = InkBox{};
    return scratch;
}
} // namespace

Image propFont()
{
    Image img(707, kMorvaPropGlyphHeight);
    // Codes 32..125 have cells in the boundary table; '~' (126) goes into the
    // spare columns after the last boundary, which no drawer reads.
    for (int code = 33; code <= 126; ++code)
    {
        const int i = code - 32;
        const int cellLeft = code <= 125 ? kMorvaPropFontGlyphX[i] : kMorvaPropFontGlyphX[94];
        const int cellRight = code <= 125 ? kMorvaPropFontGlyphX[i + 1] : 707;
        // The first column of each cell stays blank, so that both the whole cell
        // and its inner part (from the second column) show the same glyph.
        const int innerLeft = cellLeft + 1;
        const int innerWidth = cellRight - innerLeft;
        InkBox box;
        Image glyph = renderPropGlyph(char(code), innerWidth, box);
        if (box.right < box.left)
        {
            continue;
        }
        const int inkWidth = box.right - box.left + 1;
        const int dx = innerLeft + (innerWidth - inkWidth) / 2;
        img.blit(glyph, box.left, 0, inkWidth, kMorvaPropGlyphHeight, dx, 0);
    }
    return img;
}

} // namespace art
