// Step grid artwork: bar textures, the pitch lane, pitch markers and the step
// on/off strip.
#include "resources/artgen/Art.h"

#include <cmath>

namespace art
{

Rgba stepWell(int group)
{
    return group == 0 ? rgb(0x15171B) : rgb(0x1B1E23);
}

namespace
{
// Texture rows map to window rows 91 + row. Bars are quantised to 16 levels
// of 13 pixels whose tops sit at rows 208 - 13k, so the textures are ladders
// of 12 lit rows and one dark row (rows 12, 25, .. 207).
bool isGapRow(int row)
{
    return row % 13 == 12;
}

Rgba ramp(Rgba bottom, Rgba top, double t)
{
    return mix(bottom, top, t);
}

Rgba dimmed(Rgba c)
{
    return darken(mix(c, rgb(0x4A525C), 0.72), 0.25);
}

enum class BarKind
{
    Plain,
    Bipolar,
    Send,
    Slice
};

Rgba barColour(BarKind kind, int group, int row)
{
    const double up = 1.0 - row / 204.0; // 0 at the bottom, 1 at the top
    Rgba c;
    switch (kind)
    {
    case BarKind::Plain:
        c = ramp(rgb(0x00558E), rgb(0x45C0FF), up);
        break;
    case BarKind::Bipolar:
        if (row <= 102)
        {
            c = ramp(rgb(0x005A94), rgb(0x45C0FF), (102 - row) / 102.0);
        }
        else
        {
            c = ramp(rgb(0x3A3D92), rgb(0x9597FF), (row - 103) / 101.0);
        }
        break;
    case BarKind::Send:
        c = ramp(rgb(0x8A4700), rgb(0xFFB43C), up);
        break;
    case BarKind::Slice:
        c = ramp(rgb(0x0C7550), rgb(0x4DE6A6), up);
        break;
    }
    // The second group of four steps is a shade lighter.
    return group == 1 ? lighten(c, 0.12) : c;
}
} // namespace

Image stepBarTextures()
{
    Image img(528, 205);
    for (int column = 0; column < 16; ++column)
    {
        const BarKind kind = BarKind(column / 4);
        const int group = (column % 4) / 2;
        const bool dim = column % 2 == 1;
        for (int row = 0; row < 205; ++row)
        {
            Rgba c = barColour(kind, group, row);
            if (dim)
            {
                c = dimmed(c);
            }
            const bool blockTop = row % 13 == 0;
            for (int x = 0; x < 33; ++x)
            {
                Rgba p = c;
                if (isGapRow(row))
                {
                    p = mix(stepWell(group), darken(c, 0.5), 0.35);
                }
                else
                {
                    if (blockTop)
                    {
                        p = lighten(p, 0.28);
                    }
                    if (x == 0 || x == 32)
                    {
                        p = darken(p, 0.45);
                    }
                    else if (x == 1)
                    {
                        p = lighten(p, 0.14);
                    }
                    else if (x == 31)
                    {
                        p = darken(p, 0.22);
                    }
                }
                img.setPixel(33 * column + x, row, p);
            }
        }
    }
    return img;
}

Image pitchLaneGrid()
{
    Image img(576, 208);
    // 26 bands of 8 rows; band k (1..26) spans rows 208 - 8k .. 215 - 8k and
    // stands for the semitone floor(k / 26 * 24.99) - 13 (band 1 is "off").
    for (int k = 1; k <= 26; ++k)
    {
        const int n = int(std::floor(k / 26.0 * 24.99)) - 13;
        const int semitone = ((n % 12) + 12) % 12;
        const bool black =
            semitone == 1 || semitone == 3 || semitone == 6 || semitone == 8 || semitone == 10;
        Rgba band = black ? rgb(0x111316) : rgb(0x1B1E23);
        if (n == 0)
        {
            band = rgb(0x17364E);
        }
        else if (n == -12)
        {
            band = rgb(0x1A2733);
        }
        else if (n < -12)
        {
            band = rgb(0x0D0E10);
        }
        const int top = 208 - 8 * k;
        for (int row = top; row < top + 8; ++row)
        {
            for (int x = 0; x < 576; ++x)
            {
                const int inStep = x % 36;
                const int step = x / 36;
                const int group = (step / 4) % 2;
                Rgba p = band;
                if (group == 1)
                {
                    p = lighten(p, 0.04);
                }
                if (row == top + 7)
                {
                    p = darken(p, 0.45); // a line under every band
                }
                if (inStep < 2 || inStep == 35)
                {
                    p = mix(p, rgb(0x0A0B0D), 0.7); // the gaps between step columns
                }
                if (n < -12 && (x + row) % 4 == 0)
                {
                    p = rgb(0x1A1C20); // hatch the "off" band
                }
                img.setPixel(x, row, p);
            }
        }
    }
    // The root band gets a thin accent line at its top.
    {
        Ctx cr(img);
        const int top = 208 - 8 * 14;
        fillRect(cr, 0, top, 576, 1, withAlpha(pal::accent, 110));
    }
    return img;
}

Image pitchMarkers()
{
    Image img(132, 7);
    const Rgba colours[4] = {
        lighten(pal::accent, 0.2),
        dimmed(lighten(pal::accent, 0.2)),
        lighten(pal::accent, 0.38),
        dimmed(lighten(pal::accent, 0.38)),
    };
    for (int column = 0; column < 4; ++column)
    {
        for (int row = 0; row < 7; ++row)
        {
            for (int x = 0; x < 33; ++x)
            {
                Rgba p = colours[column];
                if (row == 0)
                {
                    p = lighten(p, 0.45);
                }
                else if (row == 6)
                {
                    p = darken(p, 0.45);
                }
                if (x == 0 || x == 32)
                {
                    p = darken(p, 0.5);
                }
                img.setPixel(33 * column + x, row, p);
            }
        }
    }
    return img;
}

Image stepStripCells()
{
    Image img(35, 44);
    Ctx cr(img);
    for (int row = 0; row < 4; ++row)
    {
        const double y = 11.0 * row;
        const double x = 2, w = 31, h = 9;
        setColor(cr, rgb(0x07080A));
        roundedRect(cr, x - 1, y + 0.5, w + 2, h + 1.5, 3);
        cairo_fill(cr);
        switch (row)
        {
        case 0: // on, inside the range, no level: an outlined cell
            fillRoundedVGradient(cr, x, y + 1, w, h, 2.5, rgb(0x1C2630), rgb(0x151B22));
            cairo_set_line_width(cr, 1.0);
            setColor(cr, pal::accent);
            roundedRect(cr, x + 0.5, y + 1.5, w - 1, h - 1, 2);
            cairo_stroke(cr);
            break;
        case 1: // off, or outside the range
            fillRoundedVGradient(cr, x, y + 1, w, h, 2.5, rgb(0x2A2D33), rgb(0x202226));
            setColor(cr, rgb(0xFFFFFF, 22));
            cairo_rectangle(cr, x + 2, y + 1, w - 4, 1);
            cairo_fill(cr);
            break;
        case 2: // on with a level: lit
            fillRoundedVGradient(cr, x, y + 1, w, h, 2.5, lighten(pal::accent, 0.35),
                                 darken(pal::accent, 0.15));
            setColor(cr, rgb(0xFFFFFF, 110));
            cairo_rectangle(cr, x + 2, y + 1, w - 4, 1);
            cairo_fill(cr);
            break;
        case 3: // on with a level, outside the range: dimly lit
            fillRoundedVGradient(cr, x, y + 1, w, h, 2.5, rgb(0x2A5878), rgb(0x1B3B52));
            setColor(cr, rgb(0xFFFFFF, 40));
            cairo_rectangle(cr, x + 2, y + 1, w - 4, 1);
            cairo_fill(cr);
            break;
        }
    }
    return img;
}

} // namespace art
