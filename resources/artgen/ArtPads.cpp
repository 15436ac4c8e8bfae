// The rubber drum pads and their mute and solo overlays.
#include "resources/artgen/Art.h"

namespace art
{

namespace
{
struct PadLook
{
    Rgba top, bottom, glow;
};

void drawPad(cairo_t* cr, double x, double y, const PadLook& look, double flash)
{
    const double w = 68, h = 23;
    // Rim (the pads sit in a recessed bed, the rim reads as the gap around them).
    setColor(cr, rgb(0x07080A));
    roundedRect(cr, x, y, w, h, 4);
    cairo_fill(cr);
    // Rubber face.
    fillRoundedVGradient(cr, x + 1, y + 1, w - 2, h - 2, 3, look.top, look.bottom);
    cairo_save(cr);
    roundedRect(cr, x + 1, y + 1, w - 2, h - 2, 3);
    cairo_clip(cr);
    // Soft sheen on the upper half.
    cairo_pattern_t* sheen = cairo_pattern_create_linear(0, y + 1, 0, y + 12);
    cairo_pattern_add_color_stop_rgba(sheen, 0, 1, 1, 1, 0.10);
    cairo_pattern_add_color_stop_rgba(sheen, 1, 1, 1, 1, 0.0);
    cairo_set_source(cr, sheen);
    cairo_paint(cr);
    cairo_pattern_destroy(sheen);
    // The hit glow rises from the centre of the pad.
    if (flash > 0)
    {
        cairo_pattern_t* g =
            cairo_pattern_create_radial(x + w / 2, y + h / 2, 2, x + w / 2, y + h / 2, 40);
        cairo_pattern_add_color_stop_rgba(g, 0, look.glow.r / 255.0, look.glow.g / 255.0,
                                          look.glow.b / 255.0, 0.75 * flash);
        cairo_pattern_add_color_stop_rgba(g, 1, look.glow.r / 255.0, look.glow.g / 255.0,
                                          look.glow.b / 255.0, 0.18 * flash);
        cairo_set_source(cr, g);
        cairo_paint(cr);
        cairo_pattern_destroy(g);
    }
    cairo_restore(cr);
    // Edge light: brighter while the pad flashes.
    cairo_set_line_width(cr, 1.0);
    setColor(cr, lighten(look.glow, 0.3), 0.12 + 0.6 * flash);
    roundedRect(cr, x + 1.5, y + 1.5, w - 3, h - 3, 2.5);
    cairo_stroke(cr);
    // Top highlight and bottom shade of the rubber.
    setColor(cr, rgb(0xFFFFFF, 36));
    cairo_rectangle(cr, x + 4, y + 1, w - 8, 1);
    cairo_fill(cr);
    setColor(cr, rgb(0x000000, 70));
    cairo_rectangle(cr, x + 4, y + h - 2, w - 8, 1);
    cairo_fill(cr);
}
} // namespace

Image padStates()
{
    const PadLook looks[3] = {
        {rgb(0x4C515A), rgb(0x32353B), rgb(0xC4E6FF)}, // loaded
        {rgb(0x1C80C4), rgb(0x0A4F80), rgb(0xE6F6FF)}, // selected
        {rgb(0x2B2E33), rgb(0x222428), rgb(0x8FA6BA)}, // empty
    };
    Image img(204, 92);
    Ctx cr(img);
    for (int col = 0; col < 3; ++col)
    {
        for (int row = 0; row < 4; ++row)
        {
            drawPad(cr, 68.0 * col, 23.0 * row, looks[col], row / 3.0);
        }
    }
    return img;
}

Image padOverlay(Rgba color)
{
    const bool isMute = color.r > color.g;
    Image img(68, 23);
    Ctx cr(img);
    // A tint over the whole face, a coloured edge and a status LED in a corner.
    setColor(cr, color, isMute ? 0.20 : 0.14);
    roundedRect(cr, 1, 1, 66, 21, 3);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1.6);
    setColor(cr, color, 0.95);
    roundedRect(cr, 1.8, 1.8, 64.4, 19.4, 2.6);
    cairo_stroke(cr);
    const double lx = isMute ? 62.0 : 6.0;
    setColor(cr, color, 0.35);
    cairo_arc(cr, lx, 5.5, 2.6, 0, 2 * kPi);
    cairo_fill(cr);
    setColor(cr, lighten(color, 0.45));
    cairo_arc(cr, lx, 5.5, 1.5, 0, 2 * kPi);
    cairo_fill(cr);
    return img;
}

} // namespace art
