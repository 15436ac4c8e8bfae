// Drawing helpers shared by the artwork generator: colours, cairo surfaces,
// shapes, the 5 x 7 pixel font and hinted vector text.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

namespace art
{

struct Rgba
{
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

constexpr Rgba rgb(uint32_t hex, uint8_t a = 255)
{
    return Rgba{uint8_t(hex >> 16), uint8_t(hex >> 8), uint8_t(hex), a};
}

// Colours of the editor's palette that the artwork uses (same values as the
// controls' palette entries of the same names).
namespace pal
{
inline constexpr Rgba accent = rgb(0x0098EF);    // kColorAccent
inline constexpr Rgba navy = rgb(0x004B78);      // kColorNavy
inline constexpr Rgba midBlue = rgb(0x0072B3);   // kColorMidBlue
inline constexpr Rgba stripBlue = rgb(0x045377); // kColorStripBlue
inline constexpr Rgba slate = rgb(0x373741);     // kColorSlate
inline constexpr Rgba cellBlue = rgb(0x0077BB);  // kColorCellBlue
inline constexpr Rgba softRed = rgb(0xDE6464);   // kColorSoftRed
inline constexpr Rgba deepNavy = rgb(0x004C77);  // kColorDeepNavy
inline constexpr Rgba lavender = rgb(0x8080FE);  // kColorLavenderGlass without its alpha
inline constexpr Rgba nearWhite = rgb(0xF4F4F4); // kColorNearWhite

// Colours of the theme itself.
inline constexpr Rgba panel = rgb(0x26282D);
inline constexpr Rgba panelLight = rgb(0x2F3238);
inline constexpr Rgba panelDark = rgb(0x1D1F23);
inline constexpr Rgba seamDark = rgb(0x0E0F11);
inline constexpr Rgba seamLight = rgb(0x3A3D44);
inline constexpr Rgba lcd = rgb(0x07090C);
inline constexpr Rgba label = rgb(0x9AA3AE);
inline constexpr Rgba labelDim = rgb(0x6B727C);
inline constexpr Rgba title = rgb(0x5FA9D8);
inline constexpr Rgba red = rgb(0xF0463C);
inline constexpr Rgba green = rgb(0x3CD27A);
inline constexpr Rgba amber = rgb(0xF5A623);
inline constexpr Rgba fontBright = rgb(0xEEF3F7);
inline constexpr Rgba fontDim = rgb(0x8A9099);
} // namespace pal

Rgba mix(Rgba a, Rgba b, double t);
Rgba lighten(Rgba c, double t); // towards white
Rgba darken(Rgba c, double t);  // towards black
Rgba withAlpha(Rgba c, uint8_t a);

// An ARGB32 cairo image that owns its surface.
class Image
{
public:
    Image(int width, int height);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    Image(Image&& other) noexcept;
    Image& operator=(Image&& other) noexcept;

    int width() const { return width_; }
    int height() const { return height_; }
    cairo_surface_t* surface() const { return surface_; }

    // A fresh drawing context on the image (caller destroys it).
    cairo_t* context() const;

    // The image encoded as PNG, or empty on failure.
    std::vector<unsigned char> png() const;

    // Un-premultiplied pixel access (for tests of the generator's own output).
    Rgba pixel(int x, int y) const;
    void setPixel(int x, int y, Rgba c);

    // Draws `src` (or its part sx, sy, w, h) with its top left at (dx, dy).
    void blit(const Image& src, int dx, int dy);
    void blit(const Image& src, int sx, int sy, int w, int h, int dx, int dy);

private:
    int width_ = 0;
    int height_ = 0;
    cairo_surface_t* surface_ = nullptr;
};

// RAII wrapper for a cairo context.
class Ctx
{
public:
    explicit Ctx(const Image& image) : cr_(image.context()) {}
    ~Ctx() { cairo_destroy(cr_); }
    Ctx(const Ctx&) = delete;
    Ctx& operator=(const Ctx&) = delete;
    operator cairo_t*() const { return cr_; }

private:
    cairo_t* cr_;
};

void setColor(cairo_t* cr, Rgba c, double alphaScale = 1.0);
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
void fillRect(cairo_t* cr, double x, double y, double w, double h, Rgba c);
// Vertical linear gradient from `top` to `bottom` over the rectangle.
void fillVGradient(cairo_t* cr, double x, double y, double w, double h, Rgba top, Rgba bottom);
void fillRoundedVGradient(cairo_t* cr, double x, double y, double w, double h, double r, Rgba top,
                          Rgba bottom);
// A soft shadow of a rounded rectangle, spread over `blur` pixels.
void softShadow(cairo_t* cr, double x, double y, double w, double h, double r, double blur,
                double alpha);
// 1-pixel line between pixel centres of two integer points (crisp).
void hline(cairo_t* cr, int x0, int x1, int y, Rgba c);
void vline(cairo_t* cr, int x, int y0, int y1, Rgba c);
// A recessed well: dark inside, shadow at the top edge, light at the bottom edge.
void well(cairo_t* cr, double x, double y, double w, double h, double r, Rgba inside);

// The 5 x 7 pixel font (8 rows with the descender row). Glyph cells are 6 pixels
// apart; the first column of a cell is blank, the ink spans columns 1..5.
namespace pixelfont
{
// Rows of glyph `code` (32..126): 8 strings of 5 characters, '#' for ink.
const char* const* glyphRows(int code);
// Ink width of a text of n characters drawn with `drawText` (6 n - 1).
int textWidth(const std::string& text);
// Draws the text with its first ink column at x and its top row at y.
void drawText(Image& image, int x, int y, const std::string& text, Rgba color);
void drawTextCentered(Image& image, int cx, int y, const std::string& text, Rgba color);
} // namespace pixelfont

// Hinted vector text (the toy text API over an installed font).
struct TextStyle
{
    double size = 8.0;
    bool bold = true;
    bool mono = false;
    double condense = 1.0; // horizontal scale, < 1 narrows the glyphs
    double spacing = 0.0;  // extra pixels between characters
    bool antialias = true;
};

enum class Align
{
    Left,
    Center,
    Right
};

// Advance width of a text in pixels.
double textWidth(cairo_t* cr, const std::string& text, const TextStyle& style);
// Draws text with its baseline at y; x is the left edge, the centre or the right
// edge depending on `align`.
void drawText(cairo_t* cr, double x, double y, const std::string& text, const TextStyle& style,
              Rgba color, Align align = Align::Left);
// Text with a 1-pixel dark shadow below it, as engraved labels on the panel.
void drawLabel(cairo_t* cr, double x, double y, const std::string& text, const TextStyle& style,
               Rgba color, Align align = Align::Left);

constexpr double kPi = 3.14159265358979323846;
inline double deg(double d)
{
    return d * kPi / 180.0;
}

} // namespace art
