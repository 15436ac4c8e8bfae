// The window background: graphite panel, section plates and seams, recesses
// behind the controls that have no background of their own, and labels.
#include "resources/artgen/Art.h"
#include "resources/artgen/Layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace art
{

namespace
{
using layout::Rect;

const TextStyle kLabel{7.5, true, false, 0.95, 0, true};
const TextStyle kTitle{7.5, true, false, 1.0, 1, true};

// A fine deterministic grain over the whole panel.
void grain(Image& img)
{
    cairo_surface_flush(img.surface());
    unsigned char* data = cairo_image_surface_get_data(img.surface());
    const int stride = cairo_image_surface_get_stride(img.surface());
    for (int y = 0; y < img.height(); ++y)
    {
        for (int x = 0; x < img.width(); ++x)
        {
            uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
            h = (h ^ (h >> 13)) * 1274126177u;
            const int d = int((h >> 24) % 5) - 2;
            uint32_t p;
            std::memcpy(&p, data + y * stride + 4 * x, 4);
            auto ch = [d](uint32_t v) { return uint32_t(std::clamp(int(v) + d, 0, 255)); };
            p = (p & 0xFF000000u) | (ch((p >> 16) & 255) << 16) | (ch((p >> 8) & 255) << 8) |
                ch(p & 255);
            std::memcpy(data + y * stride + 4 * x, &p, 4);
        }
    }
    cairo_surface_mark_dirty(img.surface());
}

// A raised plate with a seam around it.
void plate(cairo_t* cr, double x, double y, double w, double h)
{
    setColor(cr, rgb(0x000000, 120));
    roundedRect(cr, x - 1, y - 1, w + 2, h + 2, 5);
    cairo_fill(cr);
    fillRoundedVGradient(cr, x, y, w, h, 4, rgb(0x30333A), rgb(0x25282D));
    setColor(cr, rgb(0xFFFFFF, 20));
    cairo_rectangle(cr, x + 4, y, w - 8, 1);
    cairo_fill(cr);
    setColor(cr, rgb(0x000000, 60));
    cairo_rectangle(cr, x + 4, y + h - 1, w - 8, 1);
    cairo_fill(cr);
}

// A recess for a value display: near-black glass with a thin lip.
void lcd(cairo_t* cr, const Rect& r, int grow = 1)
{
    well(cr, r.x - grow, r.y - grow, r.w + 2 * grow, r.h + 2 * grow, 1.5, pal::lcd);
}

// A menu that is only a click area over the background: drawn as a flat button
// with its title and a small down arrow.
void menuButton(cairo_t* cr, const Rect& r, const std::string& text)
{
    setColor(cr, rgb(0x0A0B0D));
    roundedRect(cr, r.x, r.y, r.w, r.h, 2.5);
    cairo_fill(cr);
    fillRoundedVGradient(cr, r.x + 1, r.y + 1, r.w - 2, r.h - 2, 1.5, rgb(0x3A3E45), rgb(0x2A2D32));
    setColor(cr, rgb(0xFFFFFF, 30));
    cairo_rectangle(cr, r.x + 2, r.y + 1, r.w - 4, 1);
    cairo_fill(cr);
    const double base = r.y + r.h / 2.0 + 3;
    const double cx = r.x + (r.w - 11) / 2.0 + 1;
    drawText(cr, cx, base + 1, text, kLabel, rgb(0x000000, 150), Align::Center);
    drawText(cr, cx, base, text, kLabel, rgb(0xC9CFD6), Align::Center);
    const double ax = r.right() - 7.5, ay = r.y + r.h / 2.0;
    cairo_move_to(cr, ax - 2.5, ay - 1);
    cairo_line_to(cr, ax + 2.5, ay - 1);
    cairo_line_to(cr, ax, ay + 2);
    cairo_close_path(cr);
    setColor(cr, pal::accent);
    cairo_fill(cr);
}

void label(cairo_t* cr, double x, double baseline, const std::string& text, Align align,
           Rgba color = pal::label)
{
    drawLabel(cr, x, baseline, text, kLabel, color, align);
}

void title(cairo_t* cr, double x, double baseline, const std::string& text,
           Align align = Align::Left)
{
    drawLabel(cr, x, baseline, text, kTitle, pal::title, align);
}

// A soft seat under a knob, so that the knob sits in the panel.
void knobSeat(cairo_t* cr, const Rect& r)
{
    const double cx = r.x + 16, cy = r.y + 16;
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy + 1, 12, cx, cy + 1, 17.5);
    cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 0.35);
    cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0.0);
    cairo_set_source(cr, p);
    cairo_arc(cr, cx, cy + 1, 17.5, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void stepGridArea(cairo_t* cr)
{
    const Rect g = layout::stepGrid;
    well(cr, g.x, g.y, g.w - 1, g.h, 3, rgb(0x0E1013));
    for (int i = 0; i < 16; ++i)
    {
        const int group = (i / 4) % 2;
        const int x = 36 * i + 12;
        fillRect(cr, x, 91, 33, 206, stepWell(group));
        // Level lines that continue the dark rows of the bar ladders.
        for (int y = 103; y < 297; y += 13)
        {
            fillRect(cr, x, y, 33, 1, darken(stepWell(group), 0.3));
        }
        fillRect(cr, x, 91, 33, 1, rgb(0x000000, 90));
    }
    // Beat markers above every group of four steps.
    for (int i = 0; i < 16; i += 4)
    {
        fillRect(cr, 36 * i + 12, 89, 33, 1, withAlpha(pal::accent, 140));
    }
    // The strip and the bracket below the lanes sit on a slightly lighter shelf.
    fillRect(cr, 11, 297, 575, 19, rgb(0x121418));
    fillRect(cr, 11, 297, 575, 1, rgb(0x000000, 120));
}

void padBed(cairo_t* cr)
{
    well(cr, 9, 326, 578, 56, 4, rgb(0x101215));
    for (int i = 0; i < 16; ++i)
    {
        const Rect p = layout::pad(i);
        // A shadow under each pad.
        softShadow(cr, p.x + 1, p.y + 2, p.w - 2, p.h - 1, 4, 1.5, 0.5);
    }
}

void displayBezel(cairo_t* cr)
{
    const Rect d = layout::display;
    setColor(cr, rgb(0x000000, 150));
    roundedRect(cr, d.x - 4, d.y - 4, d.w + 8, d.h + 8, 6);
    cairo_fill(cr);
    fillRoundedVGradient(cr, d.x - 3, d.y - 3, d.w + 6, d.h + 6, 5, rgb(0x17191C), rgb(0x2E3136));
    fillRect(cr, d.x - 1, d.y - 1, d.w + 2, d.h + 2, rgb(0x000000));
}

// A vertical seam between two sections of a plate.
void seam(cairo_t* cr, int x, int y0, int y1)
{
    fillRect(cr, x, y0, 1, y1 - y0, rgb(0x000000, 110));
    fillRect(cr, x + 1, y0, 1, y1 - y0, rgb(0xFFFFFF, 18));
}

void topBar(cairo_t* cr)
{
    namespace L = layout;
    plate(cr, 4, 2, 589, 63);
    seam(cr, 291, 6, 62);
    seam(cr, 546, 6, 62);

    // Browser.
    title(cr, L::browserMenu.x, 12, "BROWSER");
    well(cr, L::browserMenu.x - 1, L::browserMenu.y - 1, L::browserMenu.w + 2, L::browserMenu.h + 2,
         2, pal::lcd);
    well(cr, 9, 11, 15, 25, 2, rgb(0x111316));
    label(cr, 189, 45, "CATEGORY", Align::Center, pal::labelDim);

    // Swing.
    knobSeat(cr, L::shuffleKnob);
    drawLabel(cr, 242, 29, "SWING", TextStyle{6.5, true, false, 0.9, 0, true}, pal::label,
              Align::Right);

    // Chains and patterns.
    well(cr, L::sequenceSelector.x - 1, L::sequenceSelector.y - 1, L::sequenceSelector.w + 2,
         L::sequenceSelector.h + 2, 2, rgb(0x0C0D10));
    label(cr, 318, 36, "CLICK", Align::Left);
    label(cr, 318, 53, "REC", Align::Left);
    lcd(cr, L::chainLength);
    label(cr, L::chainLength.cx(), 53, "LEN", Align::Center, pal::labelDim);
    label(cr, 439, 36, "LINK", Align::Right);
    label(cr, 439, 53, "RAND", Align::Right);
    well(cr, L::patternSelector.x, L::patternSelector.y, L::patternSelector.w, L::patternSelector.h,
         2, rgb(0x0C0D10));

    // Master.
    knobSeat(cr, L::masterKnob);
    label(cr, L::masterKnob.cx(), 52, "MASTER", Align::Center);

    // Menu row.
    menuButton(cr, L::mainMenu, "MENU");
    menuButton(cr, L::copyMenu, "COPY");
    menuButton(cr, L::grooveMenu, "GROOVE");
}

void sequencer(cairo_t* cr)
{
    plate(cr, 4, 67, 589, 253);
    const Rect s = layout::laneSwitch;
    well(cr, s.x - 1, s.y - 1, s.w + 2, s.h + 2, 2.5, rgb(0x0C0D10));
    stepGridArea(cr);
}

void bottomDeck(cairo_t* cr)
{
    namespace L = layout;
    // Upper strip: pad state, envelope, gate and sample buttons.
    plate(cr, 4, 555, 589, 24);
    for (const Rect& r : L::envelope)
    {
        lcd(cr, r);
    }
    label(cr, 415, 571, "GATE", Align::Right);
    // Lower plates: filter and routing, note repeat, level and dynamics.
    plate(cr, 4, 581, 152, 117);
    plate(cr, 158, 581, 288, 117);
    plate(cr, 448, 581, 145, 117);

    // Filter.
    title(cr, 13, 599, "FILTER");
    knobSeat(cr, L::cutoff);
    knobSeat(cr, L::resonance);
    knobSeat(cr, L::smooth);
    label(cr, 49, 646, "CUT", Align::Left);
    label(cr, 49, 679, "RES", Align::Left);
    label(cr, L::smooth.cx(), 656, "SMOOTH", Align::Center);
    lcd(cr, L::filterMod);
    label(cr, L::filterMod.cx(), 682, "MOD", Align::Center);
    // Routing of the pad.
    lcd(cr, L::outputPair);
    lcd(cr, L::midiNote);
    lcd(cr, L::midiCc);
    label(cr, 115, 615, "OUTPUT", Align::Right);
    label(cr, 115, 631, "NOTE", Align::Right);
    label(cr, 115, 647, "CC", Align::Right);

    // Note repeat.
    label(cr, 222, 622, "DOT", Align::Left);
    label(cr, 266, 622, "TRIP", Align::Left);
    knobSeat(cr, L::repeatSend);
    label(cr, 336, 622, "SEND", Align::Left);
    label(cr, 399, 622, "OUT", Align::Left);
    title(cr, 173, 646, "NOTE REPEAT");

    // Credits and web link: the instrument's and the maker's marks.
    {
        const Rect c = L::credits;
        TextStyle logo{15, true, false, 1.0, 3.2, true};
        drawText(cr, c.x + 7, c.y + 17, "MORVA", logo, rgb(0x000000, 160));
        drawText(cr, c.x + 7, c.y + 16, "MORVA", logo, rgb(0xD9E0E7));
        setColor(cr, pal::accent);
        cairo_arc(cr, c.x + 3, c.y + 11, 2, 0, 2 * kPi);
        cairo_fill(cr);
        const Rect w = L::web;
        setColor(cr, pal::labelDim);
        cairo_set_line_width(cr, 1.2);
        cairo_arc(cr, w.x + 8, w.y + 12, 5.5, 0, 2 * kPi);
        cairo_stroke(cr);
        cairo_arc(cr, w.x + 8, w.y + 12, 1.6, 0, 2 * kPi);
        cairo_fill(cr);
        TextStyle small{7, true, false, 1.0, 0.8, true};
        drawText(cr, w.x + 16, w.y + 15, "VUND", small, pal::labelDim);
    }

    // Level, timing, group, dynamics and the compressor meter.
    label(cr, L::volume.cx(), 588, "LEVEL", Align::Center);
    lcd(cr, L::timing);
    lcd(cr, L::group);
    label(cr, L::timing.cx(), 606, "TIMING", Align::Center);
    label(cr, L::group.cx(), 636, "GROUP", Align::Center);
    knobSeat(cr, L::pan);
    knobSeat(cr, L::pitch);
    knobSeat(cr, L::fine);
    label(cr, 561, 609, "PAN", Align::Left);
    label(cr, 561, 642, "PITCH", Align::Left);
    label(cr, 561, 675, "FINE", Align::Left);
    label(cr, (L::dynamicsKey.x + L::dynamicsOn.right()) / 2.0, 662, "DYNAMICS", Align::Center);
    well(cr, L::vuMeter.x - 1, L::vuMeter.y - 1, L::vuMeter.w + 2, L::vuMeter.h + 6, 1.5,
         rgb(0x060708));
    label(cr, 522, 696, "COMP", Align::Left);
}
} // namespace

Image windowBackground()
{
    Image img(597, 700);
    {
        Ctx cr(img);
        fillVGradient(cr, 0, 0, 597, 700, rgb(0x1E2024), rgb(0x17181B));
    }
    {
        Ctx cr(img);
        topBar(cr);
        sequencer(cr);
        plate(cr, 4, 322, 589, 61);
        padBed(cr);
        displayBezel(cr);
        bottomDeck(cr);
    }
    grain(img);
    return img;
}

} // namespace art
