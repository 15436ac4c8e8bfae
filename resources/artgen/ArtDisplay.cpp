// Sample display artwork: screen backgrounds, the play trail and the credits
// pictures.
#include "resources/artgen/Art.h"

#include <cmath>

namespace art
{

namespace
{
// The dark glass of the display, with a faint dot grid.
void screen(cairo_t* cr, int w, int h)
{
    // The gradient covers the whole canvas, so it has to come first; the dots and the vignette are
    // layered over it.
    fillVGradient(cr, 0, 0, w, h, rgb(0x0A0D11), rgb(0x050608));
    // Dots start half a step in, at 6, and repeat by 12. At 576 pixels wide that gives 48 columns,
    // x = 6 to 570; heights of 164 and 168 both end on row 162.
    for (int y = 6; y < h; y += 12)
    {
        for (int x = 6; x < w; x += 12)
        {
            fillRect(cr, x, y, 1, 1, rgb(0x1A2230));
        }
    }
    // Vignette towards the corners.
    cairo_pattern_t* v =
        cairo_pattern_create_radial(w / 2.0, h / 2.0, h * 0.4, w / 2.0, h / 2.0, w * 0.62);
    // Fully clear inside the inner circle, 45% black at the outer one. On 576 x 164 the radii are
    // 65.6 and about 357, while a corner is about 299 from the centre, so corners get roughly 36%
    // black.
    cairo_pattern_add_color_stop_rgba(v, 0, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(v, 1, 0, 0, 0, 0.45);
    cairo_set_source(cr, v);
    cairo_paint(cr);
    // The context holds its own reference to the pattern, so this drops just the local one.
    cairo_pattern_destroy(v);
}
} // namespace

// The image splits at x = 78: glow to the left, a two-column opaque head to the right. The sizes
// 78 and 59 recur in the calls below and must change together.
Image playTrail()
{
    Image img(80, 59);
    Ctx cr(img);
    // A glow that fades in towards the play head at the right edge.
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 78, 0);
    // The stops take channels from 0 to 1, not bytes. Opacity climbs slowly to 12% at x = 54.6,
    // then quickly to 38% at the head, which bends the fade without a second gradient.
    cairo_pattern_add_color_stop_rgba(g, 0.0, 0, 0.6, 0.94, 0.0);
    cairo_pattern_add_color_stop_rgba(g, 0.7, 0, 0.6, 0.94, 0.12);
    cairo_pattern_add_color_stop_rgba(g, 1.0, 0.2, 0.7, 1.0, 0.38);
    cairo_set_source(cr, g);
    cairo_rectangle(cr, 0, 0, 78, 59);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // The head: a bright line with a small cap.
    fillRect(cr, 78, 0, 2, 59, rgb(0xBFE8FF));
    // Overpaints the second of the two columns, leaving x = 78 pale blue and x = 79 white.
    fillRect(cr, 79, 0, 1, 59, rgb(0xFFFFFF));
    // The cap is a right-angled triangle in the top right corner, reaching 6 pixels left over the
    // glow and 6 down the edge. It comes last so that white covers the pale column there.
    cairo_move_to(cr, 80, 0);
    cairo_line_to(cr, 74, 0);
    cairo_line_to(cr, 80, 6);
    cairo_close_path(cr);
    setColor(cr, rgb(0xFFFFFF));
    cairo_fill(cr);
    return img;
}

Image displayBackground()
{
    // The size is given twice, here and to screen(), which places its dots and vignette by the
    // numbers it receives.
    Image img(576, 164);
    Ctx cr(img);
    screen(cr, 576, 164);
    // A quiet watermark. The backdrop of the empty pad's page and of the
    // credits: the empty pad's hint is drawn by the display on its page only.
    TextStyle mark{34, true, false, 1.0, 10, true};
    // 288 is half the width. The text colour is barely lighter than the screen behind it, which
    // keeps the mark quiet.
    drawText(cr, 288, 88, "MORVA", mark, rgb(0x16202C), Align::Center);
    return img;
}

Image containerBackground()
{
    Image img(576, 168);
    Ctx cr(img);
    // Must run before the panels, because it paints the full canvas and would hide them.
    screen(cr, 576, 168);
    // Field columns of the LFO page.
    auto panel = [&](double x, double y, double w, double h)
    {
        // Fills the panel, then outlines it on a path moved in by half a pixel, so that the
        // one-pixel line covers whole columns. With x = 40 and w = 152 the path runs from 40.5 to
        // 191.5, lighting columns 40 and 191.
        setColor(cr, rgb(0x0F151C));
        roundedRect(cr, x, y, w, h, 4);
        cairo_fill(cr);
        cairo_set_line_width(cr, 1.0);
        setColor(cr, rgb(0x1B2633));
        roundedRect(cr, x + 0.5, y + 0.5, w - 1, h - 1, 4);
        cairo_stroke(cr);
    };
    panel(40, 4, 152, 146);
    panel(384, 4, 100, 146);
    // The cycle preview: a grid behind the 144 columns and the output meter.
    panel(206, 8, 164, 120);
    // Rows 30, 50, 70, 90 and 110, with the middle one brighter as the zero line of the preview.
    for (int i = 0; i <= 4; ++i)
    {
        const int y = 30 + 20 * i;
        fillRect(cr, 214, y, 144, 1, i == 2 ? rgb(0x1F3447) : rgb(0x141D27));
    }
    // Quarter lines at x = 214, 250, 286, 322 and 358. The last falls just past the 144 preview
    // columns, which end at 357. The height of 82 from row 29 reaches down to the bottom row line
    // at 110.
    for (int i = 0; i <= 4; ++i)
    {
        fillRect(cr, 214 + 36 * i, 29, 1, 82, rgb(0x141D27));
    }
    TextStyle title{7.5, true, false, 1.0, 1.2, true};
    drawText(cr, 214, 21, "LFO", title, pal::title);
    // Right-aligned 4 pixels inside the panel's right edge, which is at 206 + 164 = 370.
    drawText(cr, 366, 21, "OUT", title, rgb(0x3E5D78), Align::Right);
    TextStyle small{7, false, false, 1.0, 0.5, true};
    drawText(cr, 214, 122, "one cycle", small, rgb(0x3E5568));
    return img;
}

namespace
{
// One credits picture: drawn on transparent black, in the blues of the theme.
void picture(cairo_t* cr, int n, double oy)
{
    // The cell is 202 x 48, so this is its centre, and the motifs are mostly placed relative to
    // it. For n = 3, oy is 144 and cy is 168.
    const double cx = 101, cy = oy + 24;
    const Rgba ink = rgb(0x5FB8F0);
    const Rgba soft = rgb(0x2E6C96);
    const Rgba light = rgb(0xDDE6EE);
    // These are the defaults for the cases below. Some change the width, and the caller's save and
    // restore keeps that from leaking into the next picture.
    cairo_set_line_width(cr, 2.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // Strokes the path built so far with the current pen. cairo_stroke also clears the path, so
    // the next shape starts empty.
    auto stroke = [&](Rgba c)
    {
        setColor(cr, c);
        cairo_stroke(cr);
    };
    switch (n)
    {
    case 0:
    { // The instrument's wordmark with a pad grid.
        // Remainder and integer division turn i into column and row: i = 5 is column 1 of the
        // lower row, at x = 23, y = cy, and gets the accent colour.
        for (int i = 0; i < 8; ++i)
        {
            const double x = 14 + 9 * (i % 4), y = cy - 9 + 9 * (i / 4);
            setColor(cr, i == 5 ? pal::accent : rgb(0x4C525B));
            roundedRect(cr, x, y, 7, 7, 1.5);
            cairo_fill(cr);
        }
        TextStyle t{22, true, false, 1.0, 3, true};
        drawText(cr, 56, cy + 8, "MORVA", t, light);
        break;
    }
    case 1:
    { // The maker's badge.
        // One colour serves both the ring and the dot; stroking the ring clears its path, so the
        // fill that follows affects just the dot.
        setColor(cr, ink);
        cairo_arc(cr, 30, cy, 14, 0, 2 * kPi);
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
        cairo_arc(cr, 30, cy, 4, 0, 2 * kPi);
        cairo_fill(cr);
        TextStyle t{15, true, false, 1.0, 2, true};
        drawText(cr, 54, cy + 1, "VUND", t, light);
        TextStyle s{8, false, false, 1.0, 2.2, true};
        drawText(cr, 55, cy + 13, "RECORDS", s, rgb(0x8FA3B5));
        break;
    }
    case 2: // Waveform.
        cairo_move_to(cr, cx - 60, cy);
        // One point per pixel across 120 pixels. The envelope decays from 1 to about 0.05, so the
        // swing shrinks from 18 pixels to under 1 over some 6.4 cycles.
        for (int i = 0; i <= 120; ++i)
        {
            const double t = i / 120.0;
            const double env = std::exp(-3.0 * t);
            cairo_line_to(cr, cx - 60 + i, cy - 18 * env * std::sin(t * 40));
        }
        stroke(ink);
        break;
    case 3: // Step grid.
        for (int i = 0; i < 16; ++i)
        {
            // Heights stay between 6 and 30. The bars stand on cy + 16, so the top edge is that
            // line minus h; the first bar is about 15.3 high.
            const double h = 6 + 24 * std::fabs(std::sin(i * 1.7 + 0.4));
            setColor(cr, i % 4 == 0 ? ink : soft);
            cairo_rectangle(cr, cx - 64 + 8 * i, cy + 16 - h, 6, h);
            cairo_fill(cr);
        }
        break;
    case 4: // Knob.
        setColor(cr, rgb(0x3A3F47));
        cairo_arc(cr, cx, cy, 15, 0, 2 * kPi);
        cairo_fill(cr);
        cairo_set_line_width(cr, 3);
        setColor(cr, ink);
        // Cairo angles grow clockwise on screen, so the arc runs from lower left over the top to
        // upper right. 330 degrees equals the pointer's -30, so the pointer aims at the arc's end.
        cairo_arc(cr, cx, cy, 20, deg(135), deg(330));
        cairo_stroke(cr);
        cairo_set_line_width(cr, 2.5);
        cairo_move_to(cr, cx, cy);
        cairo_line_to(cr, cx + 11 * std::cos(deg(-30)), cy + 11 * std::sin(deg(-30)));
        stroke(light);
        break;
    case 5: // Filter curve.
        cairo_move_to(cr, cx - 60, cy - 6);
        cairo_line_to(cr, cx, cy - 6);
        cairo_curve_to(cr, cx + 14, cy - 6, cx + 16, cy - 20, cx + 24, cy - 16);
        cairo_curve_to(cr, cx + 32, cy - 10, cx + 40, cy + 20, cx + 60, cy + 20);
        stroke(ink);
        break;
    case 6: // Sine LFO.
        cairo_move_to(cr, cx - 60, cy);
        for (int i = 0; i <= 120; ++i)
        {
            // 4 pi over 120 pixels makes two cycles. The minus sign sends positive values upwards,
            // since y grows downwards.
            cairo_line_to(cr, cx - 60 + i, cy - 15 * std::sin(i / 120.0 * 4 * kPi));
        }
        stroke(ink);
        break;
    case 7: // Envelope.
        cairo_move_to(cr, cx - 60, cy + 18);
        cairo_line_to(cr, cx - 40, cy - 18);
        cairo_line_to(cr, cx - 20, cy - 4);
        cairo_line_to(cr, cx + 30, cy - 4);
        cairo_line_to(cr, cx + 60, cy + 18);
        stroke(ink);
        // Puts a dot on each corner of the line above. The x list and the nested choice of y
        // repeat the path's coordinates, so moving a corner means changing both.
        for (double x : {-60.0, -40.0, -20.0, 30.0, 60.0})
        {
            setColor(cr, light);
            cairo_arc(cr, cx + x, x == -40 ? cy - 18 : (x == -60 || x == 60 ? cy + 18 : cy - 4),
                      2.5, 0, 2 * kPi);
            cairo_fill(cr);
        }
        break;
    case 8: // Note repeat: a burst of shrinking hits.
        for (int i = 0; i < 8; ++i)
        {
            // Each hit is 80% of the one before: 34, 27.2, 21.8 and so on down to about 7.1.
            const double h = 34 * std::pow(0.8, i);
            setColor(cr, i == 0 ? ink : soft);
            cairo_rectangle(cr, cx - 56 + 14 * i, cy + 17 - h, 8, h);
            cairo_fill(cr);
        }
        break;
    case 9: // A five-pin connector.
        cairo_arc(cr, cx, cy, 18, 0, 2 * kPi);
        stroke(ink);
        for (int i = 0; i < 5; ++i)
        {
            // Angles 180 to 360 lie on the upper half of the circle on screen. The extra 2 in y
            // lowers the fan towards the notch.
            const double a = deg(180 + 45 * i);
            setColor(cr, light);
            cairo_arc(cr, cx + 10 * std::cos(a), cy + 10 * std::sin(a) + 2, 2, 0, 2 * kPi);
            cairo_fill(cr);
        }
        setColor(cr, soft);
        cairo_rectangle(cr, cx - 3, cy + 13, 6, 4);
        cairo_fill(cr);
        break;
    case 10: // Speaker.
        cairo_move_to(cr, cx - 22, cy - 7);
        cairo_line_to(cr, cx - 12, cy - 7);
        cairo_line_to(cr, cx, cy - 18);
        cairo_line_to(cr, cx, cy + 18);
        cairo_line_to(cr, cx - 12, cy + 7);
        cairo_line_to(cr, cx - 22, cy + 7);
        cairo_close_path(cr);
        stroke(light);
        for (int i = 1; i <= 3; ++i)
        {
            cairo_arc(cr, cx + 2, cy, 7.0 * i, deg(-40), deg(40));
            stroke(ink);
        }
        break;
    case 11: // Headphones.
        // The band's ends land at cx - 18 and cx + 18, which are the middles of the two 8-pixel
        // cups.
        cairo_arc(cr, cx, cy + 4, 18, deg(180), deg(360));
        stroke(light);
        setColor(cr, ink);
        roundedRect(cr, cx - 22, cy + 2, 8, 14, 3);
        cairo_fill(cr);
        roundedRect(cr, cx + 14, cy + 2, 8, 14, 3);
        cairo_fill(cr);
        break;
    case 12: // Heart.
        cairo_move_to(cr, cx, cy + 16);
        // Two mirrored curves: from the bottom tip up to the notch, then back to the tip, which
        // closes the outline.
        cairo_curve_to(cr, cx - 30, cy - 4, cx - 14, cy - 24, cx, cy - 8);
        cairo_curve_to(cr, cx + 14, cy - 24, cx + 30, cy - 4, cx, cy + 16);
        setColor(cr, pal::softRed);
        cairo_fill(cr);
        break;
    case 13: // Star.
        for (int i = 0; i < 10; ++i)
        {
            // Outer and inner radii alternate every 36 degrees. Starting at -90 points the first
            // tip straight up.
            const double r = i % 2 == 0 ? 18 : 7.5;
            const double a = deg(-90 + 36 * i);
            if (i == 0)
            {
                cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
            }
            else
            {
                cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
            }
        }
        cairo_close_path(cr);
        setColor(cr, pal::amber);
        cairo_fill(cr);
        break;
    case 14: // Folder.
        cairo_move_to(cr, cx - 22, cy - 12);
        cairo_line_to(cr, cx - 8, cy - 12);
        cairo_line_to(cr, cx - 4, cy - 8);
        cairo_line_to(cr, cx + 22, cy - 8);
        cairo_line_to(cr, cx + 22, cy + 14);
        cairo_line_to(cr, cx - 22, cy + 14);
        cairo_close_path(cr);
        stroke(ink);
        break;
    case 15: // Gear.
        for (int i = 0; i < 16; ++i)
        {
            // Halving i before the parity test gives two outer points, then two inner ones, so the
            // 16 points form four flat-topped teeth.
            const double r = (i / 2) % 2 == 0 ? 18 : 13;
            const double a = deg(22.5 * i);
            if (i == 0)
            {
                cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
            }
            else
            {
                cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
            }
        }
        cairo_close_path(cr);
        stroke(light);
        cairo_arc(cr, cx, cy, 5, 0, 2 * kPi);
        stroke(ink);
        break;
    case 16: // Metronome.
        cairo_move_to(cr, cx - 14, cy + 18);
        cairo_line_to(cr, cx - 6, cy - 18);
        cairo_line_to(cr, cx + 6, cy - 18);
        cairo_line_to(cr, cx + 14, cy + 18);
        cairo_close_path(cr);
        stroke(light);
        cairo_move_to(cr, cx, cy + 10);
        cairo_line_to(cr, cx + 12, cy - 14);
        stroke(ink);
        break;
    case 17: // Mixer faders.
        for (int i = 0; i < 4; ++i)
        {
            const double x = cx - 24 + 16 * i;
            cairo_move_to(cr, x, cy - 18);
            cairo_line_to(cr, x, cy + 18);
            stroke(soft);
            setColor(cr, light);
            // (i * 3) % 4 yields 0, 3, 2, 1, so the four handles sit at different heights.
            cairo_rectangle(cr, x - 5, cy - 12 + 9 * ((i * 3) % 4), 10, 5);
            cairo_fill(cr);
        }
        break;
    case 18: // Keyboard.
        for (int i = 0; i < 7; ++i)
        {
            setColor(cr, light);
            cairo_rectangle(cr, cx - 35 + 10 * i, cy - 16, 9, 32);
            cairo_fill(cr);
        }
        // Index 2 is skipped because a piano has no black key between E and F. These are drawn
        // after the white keys so that they cover the gaps between them.
        for (int i : {0, 1, 3, 4, 5})
        {
            setColor(cr, rgb(0x20242A));
            cairo_rectangle(cr, cx - 28 + 10 * i, cy - 16, 6, 19);
            cairo_fill(cr);
        }
        break;
    case 19: // Spectrum.
        for (int i = 0; i < 12; ++i)
        {
            // A bell curve around bar 4, which is 34 high; bar 0 is about 13.6 and bar 11 about
            // 6.5.
            const double h = 6 + 28 * std::exp(-std::pow((i - 4) / 3.5, 2));
            fillVGradient(cr, cx - 48 + 8 * i, cy + 17 - h, 6, h, lighten(pal::accent, 0.3), soft);
        }
        break;
    case 20: // Disk.
        roundedRect(cr, cx - 18, cy - 18, 36, 36, 3);
        stroke(light);
        setColor(cr, ink);
        cairo_rectangle(cr, cx - 10, cy - 18, 20, 12);
        cairo_fill(cr);
        roundedRect(cr, cx - 12, cy + 2, 24, 14, 1);
        stroke(soft);
        break;
    // Any number without its own case also ends up here.
    default: // 21: a clock.
        cairo_arc(cr, cx, cy, 18, 0, 2 * kPi);
        stroke(light);
        // The second move starts a separate subpath, so one stroke draws both hands.
        cairo_move_to(cr, cx, cy);
        cairo_line_to(cr, cx, cy - 12);
        cairo_move_to(cr, cx, cy);
        cairo_line_to(cr, cx + 9, cy + 3);
        stroke(ink);
        break;
    }
}
} // namespace

Image creditsPictures()
{
    Image img(202, 1056);
    Ctx cr(img);
    // The 22 cells of 48 rows fill the height of 1056. Adding a picture means changing the count,
    // the image height and the switch in picture().
    for (int n = 0; n < 22; ++n)
    {
        // Clips intersect, so without the restore the second cell's clip would leave nothing to
        // draw on. Cell 2 is limited to rows 96 to 143, and its pen settings are dropped as well.
        cairo_save(cr);
        cairo_rectangle(cr, 0, 48.0 * n, 202, 48);
        cairo_clip(cr);
        picture(cr, n, 48.0 * n);
        cairo_restore(cr);
    }
    return img;
}

} // namespace art
