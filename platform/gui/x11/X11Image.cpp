/*
 * Converts a clipped rectangle of a cairo image to the pixel layout of an X visual and sends it to
 * a drawable. The constructor derives a shift and a width for each colour from the visual's masks;
 * put uses them for every copy. Where the layout already matches cairo's, pixels are copied nearly
 * unchanged, otherwise each one is assembled channel by channel.
 */
#include "platform/gui/x11/X11Image.h"

#include <X11/Xutil.h>
#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace x11
{

namespace
{

// For the mask 0xF800 this gives shift 11 and 5 bits. A zero mask must leave early, or the first
// loop would not end.
void maskInfo(unsigned long mask, int& shift, int& bits)
{
    shift = 0;
    bits = 0;
    if (!mask) return;
    while (!(mask & 1))
    {
        mask >>= 1;
        ++shift;
    }
    while (mask & 1)
    {
        mask >>= 1;
        ++bits;
    }
}

// Fits an 8-bit channel to the mask's width: 255 in 5 bits is 255 >> 3 = 31, in 10 bits 255 << 2 =
// 1020.
unsigned long scale(uint32_t channel, int bits, int shift)
{
    if (bits <= 0) return 0;
    unsigned long v = bits >= 8 ? (unsigned long)channel << (bits - 8) : channel >> (8 - bits);
    return v << shift;
}

} // namespace

ImagePusher::ImagePusher(Display* d, Visual* v, int dep) : display(d), visual(v), depth(dep)
{
    masks[0] = v->red_mask;
    masks[1] = v->green_mask;
    masks[2] = v->blue_mask;
    for (int i = 0; i < 3; ++i)
        maskInfo(masks[i], shifts[i], bits[i]);
    // The bits no colour uses are set in each pixel. At depth 32 with 8-bit colours that is
    // 0xFF000000, which makes the window opaque; at depth 24 it is 0.
    unsigned long all = depth >= 32 ? 0xFFFFFFFFul : ((1ul << depth) - 1);
    extra = all & ~(masks[0] | masks[1] | masks[2]);
}

void ImagePusher::put(Drawable drawable, GC gc, cairo_surface_t* surface, int sx, int sy, int w,
                      int h, int dx, int dy) const
{
    if (!display || !surface || w <= 0 || h <= 0) return;
    int sw = cairo_image_surface_get_width(surface);
    int sh = cairo_image_surface_get_height(surface);
    if (sx < 0)
    {
        // Clipping on the left moves the destination too: sx = -10, w = 50, dx = 0 becomes sx = 0,
        // w = 40, dx = 10.
        w += sx;
        dx -= sx;
        sx = 0;
    }
    if (sy < 0)
    {
        h += sy;
        dy -= sy;
        sy = 0;
    }
    if (sx + w > sw) w = sw - sx;
    if (sy + h > sh) h = sh - sy;
    if (w <= 0 || h <= 0) return;

    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    if (!data) return;

    XImage* image = XCreateImage(display, visual, (unsigned)depth, ZPixmap, 0, nullptr, (unsigned)w,
                                 (unsigned)h, 32, 0);
    if (!image) return;
    // Must come from malloc, as XDestroyImage releases it with free.
    image->data = (char*)std::malloc((size_t)image->bytes_per_line * (size_t)h);
    if (!image->data)
    {
        XDestroyImage(image);
        return;
    }
    const bool little = *(const uint16_t*)"\1\0" == 1;
    const bool direct = image->bits_per_pixel == 32 && masks[0] == 0xFF0000 && masks[1] == 0xFF00 &&
                        masks[2] == 0xFF && (image->byte_order == LSBFirst) == little;
    for (int y = 0; y < h; ++y)
    {
        const uint32_t* src = (const uint32_t*)(data + (size_t)(sy + y) * (size_t)stride) + sx;
        if (direct)
        {
            uint32_t* dst = (uint32_t*)(image->data + (size_t)y * (size_t)image->bytes_per_line);
            const uint32_t add = (uint32_t)extra;
            for (int x = 0; x < w; ++x)
                dst[x] = (src[x] & 0xFFFFFFu & ~add) | add;
            continue;
        }
        for (int x = 0; x < w; ++x)
        {
            uint32_t p = src[x];
            unsigned long pixel = scale((p >> 16) & 0xFF, bits[0], shifts[0]) |
                                  scale((p >> 8) & 0xFF, bits[1], shifts[1]) |
                                  scale(p & 0xFF, bits[2], shifts[2]) | extra;
            XPutPixel(image, x, y, pixel);
        }
    }
    XPutImage(display, drawable, gc, image, 0, 0, dx, dy, (unsigned)w, (unsigned)h);
    XDestroyImage(image);
}

} // namespace x11
