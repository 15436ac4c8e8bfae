// Knobs, buttons, toggles, switches, selectors, meter and fader.
#include "resources/artgen/Art.h"

#include <cmath>

namespace art
{

// Draws a dark rim over the full box, then a face inset by one pixel. The lit colour matters just
// for Face::Lit. The strips below reuse this for their frames, so a change here shows up in
// buttons, segments and selected cells alike.
void buttonFace(cairo_t* cr, double x, double y, double w, double h, Face face, Rgba lit,
                double radius)
{
    // Rim.
    setColor(cr, rgb(0x0A0B0D));
    roundedRect(cr, x, y, w, h, radius);
    cairo_fill(cr);
    // The inner radius shrinks with the inset so that the corners stay concentric; the clamp keeps
    // it from going negative when the outer radius is below 1.
    const double ix = x + 1, iy = y + 1, iw = w - 2, ih = h - 2, ir = std::max(0.0, radius - 1);
    switch (face)
    {
    case Face::Up:
        // Light at the top and dark at the bottom reads as raised. Face::Down reverses the
        // gradient and swaps the white top line for a dark one.
        fillRoundedVGradient(cr, ix, iy, iw, ih, ir, rgb(0x4A4F58), rgb(0x2A2D33));
        setColor(cr, rgb(0xFFFFFF, 40));
        cairo_rectangle(cr, ix + 1, iy, iw - 2, 1);
        cairo_fill(cr);
        break;
    case Face::Down:
        fillRoundedVGradient(cr, ix, iy, iw, ih, ir, rgb(0x1E2024), rgb(0x2C2F35));
        setColor(cr, rgb(0x000000, 90));
        cairo_rectangle(cr, ix + 1, iy, iw - 2, 1);
        cairo_fill(cr);
        break;
    case Face::Lit:
    {
        fillRoundedVGradient(cr, ix, iy, iw, ih, ir, lighten(lit, 0.28), darken(lit, 0.22));
        // A soft glow in the middle of the face.
        cairo_save(cr);
        // The glow's radius is half the longer side, so on a wide button it reaches past the face.
        // A 40 x 14 button has a 38 x 12 face and a radius of 19, which without the clip would
        // spill 13 pixels above and below, into the neighbouring frame.
        roundedRect(cr, ix, iy, iw, ih, ir);
        cairo_clip(cr);
        cairo_pattern_t* g = cairo_pattern_create_radial(ix + iw / 2, iy + ih / 2, 0, ix + iw / 2,
                                                         iy + ih / 2, std::max(iw, ih) / 2);
        cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 0.22);
        cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 1, 0.0);
        cairo_set_source(cr, g);
        cairo_paint(cr);
        cairo_pattern_destroy(g);
        cairo_restore(cr);
        setColor(cr, rgb(0xFFFFFF, 90));
        cairo_rectangle(cr, ix + 1, iy, iw - 2, 1);
        cairo_fill(cr);
        break;
    }
    }
}

namespace
{
// Knob geometry: value 0 sits at 226.35 degrees (lower left), 1 at -48.15
// degrees (lower right), sweeping clockwise over the top; the filter meters'
// dots run on the same arc.
constexpr double kStartDeg = 226.35;
// The full travel in degrees: 226.35 - 274.5 = -48.15.
constexpr double kSweepDeg = 274.5;

// Maps a value to its angle, falling as the value rises: 0 gives 226.35 degrees, 0.5 gives 89.1,
// almost straight up, and 1 gives -48.15.
double knobAngle(double v)
{
    return deg(kStartDeg - kSweepDeg * v); // mathematical angle, y up
}

// cairo arcs run clockwise on screen with angle = -mathematical angle.
void arcBetween(cairo_t* cr, double cx, double cy, double r, double v0, double v1)
{
    // The negated angle grows with the value, so sorting the values puts the start before the end.
    // cairo_arc would otherwise add a full turn and draw the rest of the circle. This lets a
    // bipolar knob pass 0.5 and 0.2 in that order.
    const double a0 = -knobAngle(std::min(v0, v1));
    const double a1 = -knobAngle(std::max(v0, v1));
    // Without a new subpath, cairo would join any current point to the arc's start with a straight
    // line.
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r, a0, a1);
}

// Paints one 32 x 32 frame from back to front: ring, value arc, tick, shadow, body, cap, pointer.
// Later layers cover earlier ones, so the order matters.
void drawKnob(cairo_t* cr, double ox, double oy, double v, bool bipolar)
{
    const double cx = ox + 16, cy = oy + 16;
    const double ringR = 13.0;

    // Ring track and value arc.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    // The wide dark stroke goes under a narrower lighter one, leaving a 0.7-pixel dark border on
    // both sides of the track.
    cairo_set_line_width(cr, 3.2);
    setColor(cr, rgb(0x050607));
    arcBetween(cr, cx, cy, ringR, 0, 1);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 1.8);
    setColor(cr, rgb(0x1A1D22));
    arcBetween(cr, cx, cy, ringR, 0, 1);
    cairo_stroke(cr);
    const double from = bipolar ? 0.5 : 0.0;
    // No arc when the value sits at its origin, which is 0, or 0.5 for a bipolar knob. The
    // tolerance absorbs rounding in the frame's fraction.
    if (std::fabs(v - from) > 1e-9)
    {
        // A wide translucent pass makes the glow, then a narrower opaque one draws the arc itself.
        cairo_set_line_width(cr, 3.6);
        setColor(cr, pal::accent, 0.28);
        arcBetween(cr, cx, cy, ringR, from, v);
        cairo_stroke(cr);
        cairo_set_line_width(cr, 2.0);
        setColor(cr, lighten(pal::accent, 0.12));
        arcBetween(cr, cx, cy, ringR, from, v);
        cairo_stroke(cr);
    }
    // Tick marks at the ends of the sweep (and the centre of a bipolar knob).
    auto tick = [&](double tv, double r0, double r1, Rgba c)
    {
        // Draws a radial line between two radii. knobAngle has y pointing up, so the sine is
        // subtracted to get screen coordinates.
        const double a = knobAngle(tv);
        cairo_set_line_width(cr, 1.0);
        setColor(cr, c);
        cairo_move_to(cr, cx + r0 * std::cos(a), cy - r0 * std::sin(a));
        cairo_line_to(cr, cx + r1 * std::cos(a), cy - r1 * std::sin(a));
        cairo_stroke(cr);
    };
    if (bipolar)
    {
        // 14.6 is the outer edge of the dark track, 13 plus half of 3.2, and 16 is the edge of the
        // frame.
        tick(0.5, 14.6, 16.0, rgb(0x8A939E));
    }

    // Shadow under the body.
    for (int i = 4; i >= 1; --i)
    {
        // Four discs with radii from 11.6 down to 10.1 overlap, so the shadow builds from 12% at
        // the rim to about 40% further in, giving a soft edge without a blur.
        cairo_set_source_rgba(cr, 0, 0, 0, 0.12);
        cairo_arc(cr, cx, cy + 1.2, 9.6 + i * 0.5, 0, 2 * kPi);
        cairo_fill(cr);
    }
    // Body: a dark knurled skirt and a lighter cap.
    cairo_pattern_t* skirt = cairo_pattern_create_linear(0, cy - 10, 0, cy + 10);
    // These stops take fractions, hence the bytes divided by 255.
    cairo_pattern_add_color_stop_rgb(skirt, 0, 0x50 / 255.0, 0x55 / 255.0, 0x5E / 255.0);
    cairo_pattern_add_color_stop_rgb(skirt, 1, 0x1A / 255.0, 0x1C / 255.0, 0x20 / 255.0);
    cairo_set_source(cr, skirt);
    cairo_arc(cr, cx, cy, 10.0, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(skirt);
    setColor(cr, rgb(0x08090B));
    cairo_set_line_width(cr, 1.0);
    cairo_arc(cr, cx, cy, 10.0, 0, 2 * kPi);
    cairo_stroke(cr);

    // The small inner circle is shifted up and to the left, which places the highlight there. The
    // outer radius of 8 exceeds the cap's 7.6, so the gradient spans the whole cap.
    cairo_pattern_t* cap = cairo_pattern_create_radial(cx - 2.5, cy - 3.5, 0.5, cx, cy, 8.0);
    cairo_pattern_add_color_stop_rgb(cap, 0, 0x4E / 255.0, 0x53 / 255.0, 0x5C / 255.0);
    cairo_pattern_add_color_stop_rgb(cap, 1, 0x2A / 255.0, 0x2D / 255.0, 0x33 / 255.0);
    cairo_set_source(cr, cap);
    cairo_arc(cr, cx, cy, 7.6, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(cap);
    // Rim light on the upper edge of the cap.
    cairo_set_line_width(cr, 1.0);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.16);
    // These are plain cairo angles, not knob angles: 270 is the top, so 200 to 340 runs over the
    // upper edge.
    cairo_arc(cr, cx, cy, 7.2, deg(200), deg(340));
    cairo_stroke(cr);

    // Pointer.
    const double a = knobAngle(v);
    const double ca = std::cos(a), sa = std::sin(a);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // The dark line is wider and slightly longer at both ends than the bright one drawn over it,
    // so it shows as an outline.
    cairo_set_line_width(cr, 3.0);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
    cairo_move_to(cr, cx + 3.0 * ca, cy - 3.0 * sa);
    cairo_line_to(cr, cx + 8.6 * ca, cy - 8.6 * sa);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 1.7);
    setColor(cr, pal::nearWhite);
    cairo_move_to(cr, cx + 3.2 * ca, cy - 3.2 * sa);
    cairo_line_to(cr, cx + 8.4 * ca, cy - 8.4 * sa);
    cairo_stroke(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}
} // namespace

// Stacks the frames vertically with values spread evenly from 0 to 1, both ends included. At least
// two frames are needed, because the step divides by frames - 1. With 101 frames, frame 25 shows
// 0.25 and frame 50 the exact centre.
Image knobStrip(int frames, bool bipolar)
{
    Image img(32, 32 * frames);
    Ctx cr(img);
    for (int f = 0; f < frames; ++f)
    {
        drawKnob(cr, 0, 32.0 * f, double(f) / (frames - 1), bipolar);
    }
    return img;
}

Image gateStrip()
{
    // Frame 0 is empty and frame 119 full, so a frame stands for f / 119.
    constexpr int kFrames = 120;
    Image img(47, 13 * kFrames);
    Ctx cr(img);
    for (int f = 0; f < kFrames; ++f)
    {
        const double oy = 13.0 * f;
        const double v = double(f) / (kFrames - 1);
        // Slot.
        well(cr, 2, oy + 3, 43, 5, 2.5, rgb(0x090A0C));
        // Scale ticks under the slot.
        for (int k = 0; k <= 4; ++k)
        {
            // Ticks at x = 3, 13, 23, 33 and 43 mark the quarters of the 40-pixel travel; the even
            // ones are a pixel longer.
            const int x = 3 + k * 10;
            fillRect(cr, x, oy + 10, 1, k % 2 == 0 ? 3 : 2, rgb(0x5A626C));
        }
        // Fill and cap.
        const double x0 = 3, len = 40.0 * v;
        // The first frame has no fill, just the cap at the left end.
        if (len > 0)
        {
            cairo_save(cr);
            roundedRect(cr, x0, oy + 4, len + 0.5, 3, 1.5);
            cairo_clip(cr);
            // The gradient always covers the same box and the clip trims it to the current length,
            // with the rounded end coming from the clip path.
            fillVGradient(cr, x0, oy + 4, 42, 3, lighten(pal::accent, 0.3), pal::cellBlue);
            cairo_restore(cr);
        }
        // The cap is 3 wide and starts 1.5 to the left, so its middle marks the value: x = 3 in
        // the first frame, 43 in the last.
        const double capX = x0 + len;
        setColor(cr, rgb(0x000000, 120));
        roundedRect(cr, capX - 1.5, oy + 1.5, 4, 9, 1.2);
        cairo_fill(cr);
        fillRoundedVGradient(cr, capX - 1.5, oy + 1, 3, 9, 1.0, rgb(0xF2F5F8), rgb(0x9AA3AD));
    }
    return img;
}

// Two 13 x 13 frames, off above on. Both use the same geometry, so the light does not shift when
// toggled.
Image ledToggle(Rgba color)
{
    Image img(13, 26);
    Ctx cr(img);
    for (int f = 0; f < 2; ++f)
    {
        const double cx = 6.5, cy = 6.5 + 13 * f;
        // Bezel.
        cairo_pattern_t* bez = cairo_pattern_create_linear(0, cy - 6, 0, cy + 6);
        // Dark at the top and light at the bottom, the reverse of a raised button, so the LED
        // looks set into the panel.
        cairo_pattern_add_color_stop_rgb(bez, 0, 0.05, 0.05, 0.06);
        cairo_pattern_add_color_stop_rgb(bez, 1, 0.30, 0.32, 0.35);
        cairo_set_source(cr, bez);
        cairo_arc(cr, cx, cy, 6.0, 0, 2 * kPi);
        cairo_fill(cr);
        cairo_pattern_destroy(bez);
        setColor(cr, rgb(0x0A0B0D));
        cairo_arc(cr, cx, cy, 5.0, 0, 2 * kPi);
        cairo_fill(cr);
        // Lens.
        const Rgba base = f == 0 ? mix(rgb(0x22252A), color, 0.18) : color;
        const Rgba centre = f == 0 ? mix(rgb(0x30343A), color, 0.25) : lighten(color, 0.65);
        cairo_pattern_t* lens = cairo_pattern_create_radial(cx - 1, cy - 1.2, 0.3, cx, cy, 4.4);
        cairo_pattern_add_color_stop_rgb(lens, 0, centre.r / 255.0, centre.g / 255.0,
                                         centre.b / 255.0);
        // The edge is darkened to 80% of the base, which makes the lens look domed.
        cairo_pattern_add_color_stop_rgb(lens, 1, base.r / 255.0 * 0.8, base.g / 255.0 * 0.8,
                                         base.b / 255.0 * 0.8);
        cairo_set_source(cr, lens);
        cairo_arc(cr, cx, cy, 4.2, 0, 2 * kPi);
        cairo_fill(cr);
        cairo_pattern_destroy(lens);
        if (f == 1)
        {
            // Halo on the bezel.
            cairo_set_line_width(cr, 1.2);
            // Radius 5.4 with a 1.2 line spans 4.8 to 6.0, ending at the bezel's outer edge.
            setColor(cr, color, 0.45);
            cairo_arc(cr, cx, cy, 5.4, 0, 2 * kPi);
            cairo_stroke(cr);
        }
        // Specular dot.
        cairo_set_source_rgba(cr, 1, 1, 1, f == 0 ? 0.18 : 0.6);
        cairo_arc(cr, cx - 1.4, cy - 1.6, 1.0, 0, 2 * kPi);
        cairo_fill(cr);
    }
    return img;
}

namespace
{
const TextStyle kButtonText{7.5, true, false, 0.92, 0, true};

void buttonLabel(cairo_t* cr, double x, double y, double w, double h, const std::string& text,
                 Face face)
{
    // The baseline sits 3 pixels below the middle of the button, which centres the small capitals
    // by eye. A pressed label moves down one more: with y = 0 and h = 14 it goes from 10 to 11.
    const double base = y + h / 2 + 3.0 + (face == Face::Down ? 1 : 0);
    if (face == Face::Lit)
    {
        // The dark copy one pixel lower must be drawn first, so that the white text lies over it.
        drawText(cr, x + w / 2, base + 1, text, kButtonText, rgb(0x00263D, 140), Align::Center);
        drawText(cr, x + w / 2, base, text, kButtonText, rgb(0xFFFFFF), Align::Center);
    }
    else
    {
        drawText(cr, x + w / 2, base + 1, text, kButtonText, rgb(0x000000, 160), Align::Center);
        drawText(cr, x + w / 2, base, text, kButtonText,
                 face == Face::Down ? rgb(0x9FC9E6) : rgb(0xC5CBD2), Align::Center);
    }
}
} // namespace

Image textToggle(int w, int h, const std::string& offText, const std::string& onText, Rgba lit)
{
    // Two frames of height h: the off text on a raised face, then the on text on a lit one.
    Image img(w, 2 * h);
    Ctx cr(img);
    buttonFace(cr, 0, 0, w, h, Face::Up);
    buttonLabel(cr, 0, 0, w, h, offText, Face::Up);
    buttonFace(cr, 0, h, w, h, Face::Lit, lit);
    buttonLabel(cr, 0, h, w, h, onText, Face::Lit);
    return img;
}

Image textKick(int w, int h, const std::string& text)
{
    // Same layout as textToggle, but with one text for both frames and a pressed face instead of a
    // lit one.
    Image img(w, 2 * h);
    Ctx cr(img);
    buttonFace(cr, 0, 0, w, h, Face::Up);
    buttonLabel(cr, 0, 0, w, h, text, Face::Up);
    buttonFace(cr, 0, h, w, h, Face::Down);
    buttonLabel(cr, 0, h, w, h, text, Face::Down);
    return img;
}

Image letterToggle(const std::string& letter, Rgba lit)
{
    Image img(17, 34);
    {
        // This scope ends the cairo context before the pixel font writes straight into the image.
        // The letters must follow the faces or they would be painted over.
        Ctx cr(img);
        buttonFace(cr, 0, 0, 17, 17, Face::Up);
        buttonFace(cr, 0, 17, 17, 17, Face::Lit, lit);
    }
    // Crisp pixel letters, engraved when off and glowing when on.
    const int x = 9 - pixelfont::textWidth(letter) / 2 - 1;
    // Each letter gets a darker copy one row lower, drawn first. The on frame starts 17 rows down,
    // so its rows 23 and 22 match 6 and 5 here.
    pixelfont::drawText(img, x, 6, letter, rgb(0x000000, 170));
    pixelfont::drawText(img, x, 5, letter, rgb(0xBFC6CE));
    pixelfont::drawText(img, x, 23, letter, darken(lit, 0.55));
    pixelfont::drawText(img, x, 22, letter, rgb(0xFFFFFF));
    return img;
}

Image arrowKick(int w, int h, Arrow arrow)
{
    Image img(w, 2 * h);
    Ctx cr(img);
    for (int f = 0; f < 2; ++f)
    {
        const double oy = h * f;
        // Buttons whose shorter side is under 20 get tighter corners and a proportionally larger
        // arrow: a 17-pixel button has s = 4.08, a 20-pixel one s = 4.
        const double r = std::min(w, h) >= 20 ? 4.0 : 2.5;
        buttonFace(cr, 0, oy, w, h, f == 0 ? Face::Up : Face::Down, pal::accent, r);
        // The pressed arrow drops half a pixel along with the face.
        const double cx = w / 2.0, cy = oy + h / 2.0 + (f == 1 ? 0.5 : 0.0);
        const double s = std::min(w, h) * (std::min(w, h) >= 20 ? 0.2 : 0.24);
        // Fills one triangle, shifted down by dy. It is called twice, first for the shadow and
        // then for the arrow on top.
        auto tri = [&](double dy, Rgba c)
        {
            cairo_new_path(cr);
            switch (arrow)
            {
            case Arrow::Left:
                // Tip at -s and base at +0.8s, with a half height of s. Right mirrors these
                // offsets, while Up and Down use a wider and flatter shape.
                cairo_move_to(cr, cx - s, cy + dy);
                cairo_line_to(cr, cx + s * 0.8, cy - s + dy);
                cairo_line_to(cr, cx + s * 0.8, cy + s + dy);
                break;
            case Arrow::Right:
                cairo_move_to(cr, cx + s, cy + dy);
                cairo_line_to(cr, cx - s * 0.8, cy - s + dy);
                cairo_line_to(cr, cx - s * 0.8, cy + s + dy);
                break;
            case Arrow::Up:
                cairo_move_to(cr, cx, cy - s * 0.8 + dy);
                cairo_line_to(cr, cx + s * 1.2, cy + s * 0.6 + dy);
                cairo_line_to(cr, cx - s * 1.2, cy + s * 0.6 + dy);
                break;
            case Arrow::Down:
                cairo_move_to(cr, cx, cy + s * 0.8 + dy);
                cairo_line_to(cr, cx + s * 1.2, cy - s * 0.6 + dy);
                cairo_line_to(cr, cx - s * 1.2, cy - s * 0.6 + dy);
                break;
            }
            cairo_close_path(cr);
            setColor(cr, c);
            cairo_fill(cr);
        };
        tri(1, rgb(0x000000, 150));
        tri(0, f == 0 ? rgb(0xC9CFD6) : lighten(pal::accent, 0.35));
    }
    return img;
}

Image segmentSwitch(int w, int h, const std::vector<std::string>& labels, bool leadingDark)
{
    // One frame per label, in which that label is lit, plus an optional first frame with none lit.
    const int n = int(labels.size());
    const int images = n + (leadingDark ? 1 : 0);
    Image img(w, h * images);
    Ctx cr(img);
    for (int im = 0; im < images; ++im)
    {
        // With a leading dark frame, lit is -1 in frame 0 and matches no segment, and label k is
        // lit in frame k + 1.
        const int lit = leadingDark ? im - 1 : im;
        const double oy = double(h) * im;
        for (int s = 0; s < n; ++s)
        {
            // Rounding shared edges instead of widths makes the segments fill w exactly. For w =
            // 50 and three labels the edges are 0, 17, 33 and 50; less the one-pixel gap, the
            // buttons are 16, 15 and 16 wide.
            const double x0 = std::round(double(w) * s / n);
            const double x1 = std::round(double(w) * (s + 1) / n);
            const Face face = s == lit ? Face::Lit : Face::Up;
            buttonFace(cr, x0, oy, x1 - x0 - 1, h, face, pal::accent, 2.0);
            if (face == Face::Up)
            {
                // A darker, flatter face for the unlit segments.
                setColor(cr, rgb(0x000000, 70));
                roundedRect(cr, x0 + 1, oy + 1, x1 - x0 - 3, h - 2, 1.0);
                cairo_fill(cr);
            }
            // Centres on the button without its gap: a segment from 0 to 17 is drawn 16 wide, so
            // its middle is 8.
            const double cx = (x0 + x1 - 1) / 2;
            const double base = oy + h / 2.0 + 3.0;
            if (face == Face::Lit)
            {
                drawText(cr, cx, base + 1, labels[s], kButtonText, rgb(0x00263D, 150),
                         Align::Center);
                drawText(cr, cx, base, labels[s], kButtonText, rgb(0xFFFFFF), Align::Center);
            }
            else
            {
                drawText(cr, cx, base + 1, labels[s], kButtonText, rgb(0x000000, 150),
                         Align::Center);
                drawText(cr, cx, base, labels[s], kButtonText, rgb(0x99A2AC), Align::Center);
            }
        }
    }
    return img;
}

namespace
{
// The order is part of the layout: both selector functions cast their panel or row index to this
// type, so Empty, Used and Selected must remain 0, 1 and 2.
enum class CellState
{
    Empty,
    Used,
    Selected
};

void selectorCell(Image& img, double x, double y, double w, double h, CellState state,
                  const std::string& number)
{
    {
        // Cairo draws the box inside this scope; the number is then written directly into the
        // image, so the function takes the Image rather than a context.
        Ctx cr(img);
        switch (state)
        {
        case CellState::Empty:
            setColor(cr, rgb(0x0A0B0D));
            roundedRect(cr, x, y, w, h, 2);
            cairo_fill(cr);
            fillRoundedVGradient(cr, x + 1, y + 1, w - 2, h - 2, 1.2, rgb(0x1F2226), rgb(0x1A1C20));
            break;
        case CellState::Used:
            setColor(cr, rgb(0x0A0B0D));
            roundedRect(cr, x, y, w, h, 2);
            cairo_fill(cr);
            fillRoundedVGradient(cr, x + 1, y + 1, w - 2, h - 2, 1.2, rgb(0x2F4A62), rgb(0x213547));
            setColor(cr, rgb(0xFFFFFF, 30));
            cairo_rectangle(cr, x + 2, y + 1, w - 4, 1);
            cairo_fill(cr);
            break;
        case CellState::Selected:
            buttonFace(cr, x, y, w, h, Face::Lit, pal::accent, 2);
            break;
        }
    }
    // Half the text width is taken off the rounded centre, keeping the number on whole pixels as
    // the bitmap font needs.
    const int tx = int(std::round(x + w / 2.0)) - pixelfont::textWidth(number) / 2;
    // Centres a 7-pixel glyph row: with y = 1 and h = 15 the text starts at row 5.
    const int ty = int(std::round(y + (h - 7) / 2.0));
    const Rgba colour = state == CellState::Empty  ? rgb(0x59606A)
                        : state == CellState::Used ? rgb(0xD5E3EE)
                                                   : rgb(0xFFFFFF);
    if (state == CellState::Selected)
    {
        // A dark copy under the number gives contrast on the bright face. It must come before the
        // white one.
        pixelfont::drawText(img, tx, ty + 1, number, darken(pal::accent, 0.6));
    }
    pixelfont::drawText(img, tx, ty, number, colour);
}
} // namespace

Image patternSelectorPanels()
{
    // Three 80 x 34 panels, each the whole 4 x 2 grid of 20 x 16 cells. A cell's
    // box leaves its two left columns and its top row clear: the selected cell
    // is drawn 22 x 17, reaching only into that clear margin of its neighbours.
    Image img(80, 102);
    // The panel index doubles as the state of its eight cells. Two 16-pixel rows use 32 of a
    // panel's 34 rows, leaving spare rows at the bottom.
    for (int panel = 0; panel < 3; ++panel)
    {
        for (int i = 0; i < 8; ++i)
        {
            const int col = i % 4, row = i / 4;
            // For panel 1 and i = 5 the cell is column 1, row 1, so its box starts at x = 22, y =
            // 34 + 16 + 1 = 51 and is labelled 6.
            selectorCell(img, 20 * col + 2, 34 * panel + 16 * row + 1, 18, 15, CellState(panel),
                         std::to_string(i + 1));
        }
    }
    return img;
}

Image sequenceSelectorRows()
{
    // Three rows of 17 pixels (empty, used, selected) of twelve 20-pixel slots;
    // the selected slot is drawn 21 x 18, so each box keeps its first column
    // and its last row clear.
    Image img(240, 51);
    for (int row = 0; row < 3; ++row)
    {
        for (int i = 0; i < 12; ++i)
        {
            // The last slot's box runs from x = 221 to 239, ending at the image edge. Within a
            // 17-pixel row the box takes rows 1 to 15.
            selectorCell(img, 20 * i + 1, 17 * row + 1, 19, 15, CellState(row),
                         std::to_string(i + 1));
        }
    }
    return img;
}

Image levelMeter(bool lit)
{
    // 67 one-pixel LED columns, shown as 22 segments of 2 lit pixels and a gap.
    Image img(67, 6);
    // Both versions place the segments identically, so lit and unlit columns line up wherever one
    // is shown in place of the other.
    Ctx cr(img);
    fillRect(cr, 0, 0, 67, 6, rgb(0x060708));
    for (int s = 0; s < 22; ++s)
    {
        // Colour follows the middle of the segment. Segments 0 to 13 blend from green to
        // yellow-green, 14 to 17 are yellow and 18 to 21 red; segment 18 is at 0.841, just over
        // the limit.
        const double t = (s + 0.5) / 22.0;
        Rgba c = t < 0.64   ? mix(rgb(0x2BC46A), rgb(0x7BD84A), t / 0.64)
                 : t < 0.84 ? rgb(0xE8C83A)
                            : rgb(0xF0483C);
        // The segments start at x = 1 and the last covers 64 and 65, leaving dark columns at both
        // ends.
        const int x = 1 + 3 * s;
        if (lit)
        {
            fillVGradient(cr, x, 1, 2, 4, lighten(c, 0.35), c);
        }
        else
        {
            // An unlit segment keeps 16% of its colour, so the zones remain visible when dark.
            fillRect(cr, x, 1, 2, 4, mix(rgb(0x15171A), c, 0.16));
        }
    }
    return img;
}

Image thresholdHandle()
{
    Image img(5, 6);
    Ctx cr(img);
    // An upward triangle whose tip is at half the width and whose base fills the bottom edge.
    cairo_move_to(cr, 2.5, 0);
    cairo_line_to(cr, 5, 6);
    cairo_line_to(cr, 0, 6);
    cairo_close_path(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, 6);
    cairo_pattern_add_color_stop_rgb(p, 0, 1, 1, 1);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.62, 0.67, 0.72);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    return img;
}

Image faderTrack()
{
    Image img(29, 97);
    Ctx cr(img);
    // Scale: one tick per tenth of the handle's travel (centre 12 .. 85).
    for (int k = 0; k <= 10; ++k)
    {
        // Ticks are 7.3 pixels apart and rounded to whole rows, giving 12, 19, 27 and so on to 85.
        // The middle one, 48.5, rounds up to 49.
        const int y = int(std::lround(12 + 73.0 * k / 10));
        const bool major = k % 5 == 0;
        const Rgba c = major ? rgb(0x7E8791) : rgb(0x4C535C);
        // The first, middle and last ticks are longer. They grow outwards: the left ones all end
        // at x = 8 and the right ones start at 21, the same distance from the opposite edge.
        fillRect(cr, major ? 2 : 4, y, major ? 6 : 4, 1, c);
        fillRect(cr, 21, y, major ? 6 : 4, 1, c);
    }
    // Slot.
    well(cr, 12, 5, 5, 87, 2.5, rgb(0x050607));
    return img;
}

Image faderCap()
{
    // The height of 24 puts the cap's centre at 12. With that centre moving from 12 to 85, its top
    // goes from 0 to 73, and 73 + 24 is exactly the track's 97 rows.
    Image img(29, 24);
    Ctx cr(img);
    // The shadow comes first so that the cap covers all but its lower edge.
    softShadow(cr, 3, 3, 23, 20, 3, 1.5, 0.5);
    setColor(cr, rgb(0x0A0B0D));
    roundedRect(cr, 2, 1, 25, 22, 3);
    cairo_fill(cr);
    fillRoundedVGradient(cr, 3, 2, 23, 20, 2.2, rgb(0x6A707A), rgb(0x2C2F35));
    // Grip grooves above and below the centre line.
    for (int i = 0; i < 3; ++i)
    {
        // A dark row directly above a light one reads as a cut groove. The upper set takes rows 4
        // to 9 and the lower 15 to 20, clear of the centre line.
        fillRect(cr, 6, 4 + 2 * i, 17, 1, rgb(0x000000, 70));
        fillRect(cr, 6, 5 + 2 * i, 17, 1, rgb(0xFFFFFF, 28));
        fillRect(cr, 6, 15 + 2 * i, 17, 1, rgb(0x000000, 70));
        fillRect(cr, 6, 16 + 2 * i, 17, 1, rgb(0xFFFFFF, 28));
    }
    // Centre line.
    fillRect(cr, 3, 11, 23, 2, lighten(pal::accent, 0.15));
    // Lightens the upper of the line's two rows, leaving row 12 in the deeper blue.
    fillRect(cr, 3, 11, 23, 1, lighten(pal::accent, 0.55));
    setColor(cr, rgb(0xFFFFFF, 45));
    cairo_rectangle(cr, 4, 2, 21, 1);
    cairo_fill(cr);
    return img;
}

} // namespace art
