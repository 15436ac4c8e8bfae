/*
 * Implements the artwork generator's drawing layer on cairo: colour arithmetic, an image that owns
 * its surface, filled shapes with gradients and shadows, and two kinds of text. Drawing reaches an
 * image through a context made on its surface, usually held by the RAII wrapper, while single
 * pixels are read and written straight in surface memory. Cairo keeps colours premultiplied there,
 * so pixel access converts to and from plain RGBA. The shape helpers replace the context's source
 * and consume its path. Bitmap text is filled pixel by pixel, while vector text is placed one
 * character at a time on whole pixels.
 */
#include "resources/artgen/Paint.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace art
{

Rgba mix(Rgba a, Rgba b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    // The bytes promote to int, so a falling channel works too: 200 to 100 at t = 0.25 gives 175.
    auto m = [t](uint8_t x, uint8_t y) { return uint8_t(std::lround(x + (y - x) * t)); };
    return Rgba{m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

Rgba lighten(Rgba c, double t)
{
    // The white takes over c's own alpha, so the blend changes the colour and leaves the opacity
    // alone.
    return mix(c, Rgba{255, 255, 255, c.a}, t);
}

Rgba darken(Rgba c, double t)
{
    return mix(c, Rgba{0, 0, 0, c.a}, t);
}

Rgba withAlpha(Rgba c, uint8_t a)
{
    c.a = a;
    return c;
}

Image::Image(int width, int height)
    : width_(width), height_(height),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height))
{
}

Image::~Image()
{
    if (surface_ != nullptr)
    {
        cairo_surface_destroy(surface_);
    }
}

// The source keeps its size but gives up its surface; its destructor skips the null, so the
// surface is destroyed only once.
Image::Image(Image&& other) noexcept
    : width_(other.width_), height_(other.height_), surface_(std::exchange(other.surface_, nullptr))
{
}

Image& Image::operator=(Image&& other) noexcept
{
    // Without this check, self-assignment would destroy the surface and then keep the dangling
    // pointer.
    if (this != &other)
    {
        if (surface_ != nullptr)
        {
            cairo_surface_destroy(surface_);
        }
        width_ = other.width_;
        height_ = other.height_;
        surface_ = std::exchange(other.surface_, nullptr);
    }
    return *this;
}

cairo_t* Image::context() const
{
    return cairo_create(surface_);
}

namespace
{
// Cairo hands over the PNG in successive chunks; `closure` is the vector that png() passed in, and
// each chunk is appended to it.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length)
{
    auto* out = static_cast<std::vector<unsigned char>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}
} // namespace

std::vector<unsigned char> Image::png() const
{
    std::vector<unsigned char> bytes;
    cairo_surface_flush(surface_);
    if (cairo_surface_write_to_png_stream(surface_, appendBytes, &bytes) != CAIRO_STATUS_SUCCESS)
    {
        // Chunks may have arrived before the failure, so drop them: callers recognise an error by
        // the empty result.
        bytes.clear();
    }
    return bytes;
}

Rgba Image::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
    {
        return Rgba{0, 0, 0, 0};
    }
    // Pending cairo drawing must reach memory before the bytes are read directly.
    cairo_surface_flush(surface_);
    // Rows are stride bytes apart, which may be more than 4 * width.
    const unsigned char* row =
        cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    uint32_t p;
    // ARGB32 is a native-endian 32-bit word, so copying it whole makes the shifts below
    // independent of byte order.
    std::memcpy(&p, row + 4 * x, 4);
    const uint8_t a = uint8_t(p >> 24);
    // Colour is lost at zero alpha, and the division below would be by zero.
    if (a == 0)
    {
        return Rgba{0, 0, 0, 0};
    }
    // Undoes the premultiplication, rounding to nearest: v = 64 at a = 128 gives (16320 + 64) /
    // 128 = 128. The cap covers a channel larger than its alpha.
    auto un = [a](uint32_t v) { return uint8_t(std::min<uint32_t>(255, (v * 255 + a / 2) / a)); };
    return Rgba{un((p >> 16) & 255), un((p >> 8) & 255), un(p & 255), a};
}

void Image::setPixel(int x, int y, Rgba c)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
    {
        return;
    }
    cairo_surface_flush(surface_);
    unsigned char* row =
        cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    // Premultiplies with rounding: 128 at alpha 128 is stored as 16511 / 255 = 64, which pixel()
    // turns back into 128.
    auto pre = [&c](uint8_t v) { return uint32_t((v * c.a + 127) / 255); };
    const uint32_t p = (uint32_t(c.a) << 24) | (pre(c.r) << 16) | (pre(c.g) << 8) | pre(c.b);
    std::memcpy(row + 4 * x, &p, 4);
    // Tells cairo that the memory changed behind its back, so later drawing doesn't use stale
    // contents.
    cairo_surface_mark_dirty(surface_);
}

void Image::blit(const Image& src, int dx, int dy)
{
    blit(src, 0, 0, src.width(), src.height(), dx, dy);
}

void Image::blit(const Image& src, int sx, int sy, int w, int h, int dx, int dy)
{
    Ctx cr(*this);
    cairo_rectangle(cr, dx, dy, w, h);
    cairo_clip(cr);
    // Shifts the source origin so that its pixel (sx, sy) lands on (dx, dy): sx = 10, dx = 50 puts
    // the origin at 40. The clip cuts off the rest, and the default operator blends by alpha
    // rather than overwriting.
    cairo_set_source_surface(cr, src.surface(), dx - sx, dy - sy);
    cairo_paint(cr);
}

void setColor(cairo_t* cr, Rgba c, double alphaScale)
{
    cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0 * alphaScale);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    // The radius is held to half the shorter side, so opposite corners can't overlap: 20 x 6 with
    // r = 5 uses 3.
    r = std::min({r, w / 2, h / 2});
    if (r <= 0)
    {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    // Starts afresh, otherwise the first arc would be joined by a line to the current point. The
    // arcs run clockwise from the top right, and cairo adds the straight edges between them.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, deg(-90), deg(0));
    cairo_arc(cr, x + w - r, y + h - r, r, deg(0), deg(90));
    cairo_arc(cr, x + r, y + h - r, r, deg(90), deg(180));
    cairo_arc(cr, x + r, y + r, r, deg(180), deg(270));
    cairo_close_path(cr);
}

void fillRect(cairo_t* cr, double x, double y, double w, double h, Rgba c)
{
    setColor(cr, c);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
}

namespace
{
void setVGradient(cairo_t* cr, double y, double h, Rgba top, Rgba bottom)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h);
    cairo_pattern_add_color_stop_rgba(p, 0, top.r / 255.0, top.g / 255.0, top.b / 255.0,
                                      top.a / 255.0);
    cairo_pattern_add_color_stop_rgba(p, 1, bottom.r / 255.0, bottom.g / 255.0, bottom.b / 255.0,
                                      bottom.a / 255.0);
    cairo_set_source(cr, p);
    // The context holds its own reference to the pattern, so ours can go.
    cairo_pattern_destroy(p);
}
} // namespace

void fillVGradient(cairo_t* cr, double x, double y, double w, double h, Rgba top, Rgba bottom)
{
    setVGradient(cr, y, h, top, bottom);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
}

void fillRoundedVGradient(cairo_t* cr, double x, double y, double w, double h, double r, Rgba top,
                          Rgba bottom)
{
    setVGradient(cr, y, h, top, bottom);
    roundedRect(cr, x, y, w, h, r);
    cairo_fill(cr);
}

void softShadow(cairo_t* cr, double x, double y, double w, double h, double r, double blur,
                double alpha)
{
    // Stacks faint layers from the largest to the smallest. Blur 3 makes 6 layers, grown by 3 down
    // to 0.5 pixels; the shape lies under all of them and the rim under one, hence the fade. With
    // alpha 0.6 each layer has 0.1, adding up to 1 - 0.9^6, about 0.47, in the middle.
    const int steps = std::max(1, int(std::ceil(blur * 2)));
    for (int i = steps; i >= 1; --i)
    {
        const double grow = blur * i / steps;
        cairo_set_source_rgba(cr, 0, 0, 0, alpha / steps);
        roundedRect(cr, x - grow, y - grow, w + 2 * grow, h + 2 * grow, r + grow);
        cairo_fill(cr);
    }
}

void hline(cairo_t* cr, int x0, int x1, int y, Rgba c)
{
    // Both end points are included and may come in either order: 3 and 7 cover 5 pixels.
    fillRect(cr, std::min(x0, x1), y, std::abs(x1 - x0) + 1, 1, c);
}

void vline(cairo_t* cr, int x, int y0, int y1, Rgba c)
{
    fillRect(cr, x, std::min(y0, y1), 1, std::abs(y1 - y0) + 1, c);
}

void well(cairo_t* cr, double x, double y, double w, double h, double r, Rgba inside)
{
    // Light lip below, dark lip above, then the inside.
    setColor(cr, rgb(0x4A4E56, 110));
    roundedRect(cr, x - 1, y - 1, w + 2, h + 2, r + 1);
    cairo_fill(cr);
    setColor(cr, rgb(0x000000, 200));
    // One pixel shorter than the light shape, so a light row stays visible below the well.
    roundedRect(cr, x - 1, y - 1, w + 2, h + 1, r + 1);
    cairo_fill(cr);
    setColor(cr, inside);
    roundedRect(cr, x, y, w, h, r);
    cairo_fill(cr);
    // Inner shadow along the top edge.
    cairo_save(cr);
    roundedRect(cr, x, y, w, h, r);
    // Keeps the paint below inside the rounded shape; the restore lifts the clip again.
    cairo_clip(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + std::min(4.0, h));
    cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 0.55);
    cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0.0);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
    cairo_restore(cr);
}

namespace pixelfont
{
int textWidth(const std::string& text)
{
    // The last character has no trailing gap; empty text gives 0 instead of -1.
    return text.empty() ? 0 : 6 * int(text.size()) - 1;
}

void drawText(Image& image, int x, int y, const std::string& text, Rgba color)
{
    Ctx cr(image);
    // Cells begin with a blank column, so starting one pixel left puts the first ink column at x.
    int pen = x - 1;
    for (char ch : text)
    {
        // Plain char may be signed; the cast keeps bytes above 127 from becoming negative codes.
        const int code = static_cast<unsigned char>(ch);
        const char* const* rows = glyphRows(code);
        if (rows != nullptr)
        {
            for (int r = 0; r < 8; ++r)
            {
                for (int c = 0; c < 5; ++c)
                {
                    if (rows[r][c] == '#')
                    {
                        fillRect(cr, pen + 1 + c, y + r, 1, 1, color);
                    }
                }
            }
        }
        // A character without a glyph still takes up its cell, matching textWidth().
        pen += 6;
    }
}

void drawTextCentered(Image& image, int cx, int y, const std::string& text, Rgba color)
{
    drawText(image, cx - textWidth(text) / 2, y, text, color);
}
} // namespace pixelfont

namespace
{
// Changes the context's font state for good, so callers wrap it in save and restore.
void applyStyle(cairo_t* cr, const TextStyle& style)
{
    cairo_select_font_face(cr, style.mono ? "DejaVu Sans Mono" : "DejaVu Sans",
                           CAIRO_FONT_SLANT_NORMAL,
                           style.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, style.size * style.condense, style.size);
    cairo_set_font_matrix(cr, &m);
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_antialias(o,
                                     style.antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_FULL);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_ON);
    cairo_set_font_options(cr, o);
    cairo_font_options_destroy(o);
}
} // namespace

// Measures character by character, as drawText() draws, so that alignment matches the output.
// Spacing counts only between characters. Each byte goes to cairo as its own string, so the text
// has to be ASCII.
double textWidth(cairo_t* cr, const std::string& text, const TextStyle& style)
{
    cairo_save(cr);
    applyStyle(cr, style);
    double w = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char s[2] = {text[i], 0};
        cairo_text_extents_t e;
        cairo_text_extents(cr, s, &e);
        w += e.x_advance + (i + 1 < text.size() ? style.spacing : 0);
    }
    cairo_restore(cr);
    return w;
}

void drawText(cairo_t* cr, double x, double y, const std::string& text, const TextStyle& style,
              Rgba color, Align align)
{
    const double w = textWidth(cr, text, style);
    double pen = x;
    if (align == Align::Center)
    {
        pen = x - w / 2;
    }
    else if (align == Align::Right)
    {
        pen = x - w;
    }
    pen = std::round(pen);
    cairo_save(cr);
    applyStyle(cr, style);
    setColor(cr, color);
    for (char ch : text)
    {
        const char s[2] = {ch, 0};
        // Only the drawn position is rounded; pen keeps its fraction, so spacing doesn't drift.
        // Advances of 6 with spacing 0.5 from 0 draw at 0, 7 and 13.
        cairo_move_to(cr, std::round(pen), std::round(y));
        cairo_show_text(cr, s);
        cairo_text_extents_t e;
        cairo_text_extents(cr, s, &e);
        pen += e.x_advance + style.spacing;
    }
    cairo_restore(cr);
}

void drawLabel(cairo_t* cr, double x, double y, const std::string& text, const TextStyle& style,
               Rgba color, Align align)
{
    // The shadow goes first so that the text covers it where they overlap.
    drawText(cr, x, y + 1, text, style, rgb(0x000000, 150), align);
    drawText(cr, x, y, text, style, color, align);
}

} // namespace art
