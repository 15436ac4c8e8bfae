/*
 * Draws shapes, text and bitmaps with cairo on ARGB32 image surfaces. Bitmaps decoded from
 * resource bytes share one read-only surface through a locked, use-counted map, and a bitmap takes
 * a private copy before its pixels change. Drawing calls pass through beginPaint, which rebuilds
 * the cairo state from the context's own fields, so one call leaves no clip, matrix or path behind
 * for the next. Bitmap copies in either direction go through beginPixelCopy, which adds the
 * target's offset and clip. When a context draws into a bitmap, beginPaint also marks that bitmap
 * as modified, so that its colour-keyed copy is rebuilt before the next keyed draw.
 */
#include "platform/gui/GuiGraphics.h"

#include <cairo.h>
#include <png.h>
#if defined(_WIN32)
#include "platform/gui/win32/Win32Fonts.h"
#else
#include <fontconfig/fontconfig.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

static constexpr double kPi = 3.14159265358979323846;

// ------------------------------------------------------------------ fonts

CFontDesc::CFontDesc(const char* newName, const CCoord& newSize, const long newStyle)
    : name{0}, size(newSize), style(newStyle)
{
    setName(newName);
}

// The array is zeroed first and at most sizeof(name) - 1 bytes are copied, so the name ends in a
// zero whatever its length; strncpy alone would leave a long one unterminated. A null name gives
// an empty string.
void CFontDesc::setName(const char* newName)
{
    std::memset(name, 0, sizeof(name));
    if (newName) std::strncpy(name, newName, sizeof(name) - 1);
}

namespace
{
// Of these descriptions, size and style are what setFont takes over; the face name does not affect
// the drawn text, since selectFont ignores it.
CFontDesc systemFontDesc("Arial", 12);
CFontDesc veryBigFontDesc("Arial", 18);
CFontDesc bigFontDesc("Arial", 14);
CFontDesc normalFontDesc("Arial", 12);
CFontDesc smallFontDesc("Arial", 11);
CFontDesc smallerFontDesc("Arial", 10);
CFontDesc verySmallFontDesc("Arial", 9);
CFontDesc symbolFontDesc("Symbol", 12);
} // namespace

CFontRef kSystemFont = &systemFontDesc;
CFontRef kNormalFontVeryBig = &veryBigFontDesc;
CFontRef kNormalFontBig = &bigFontDesc;
CFontRef kNormalFont = &normalFontDesc;
CFontRef kNormalFontSmall = &smallFontDesc;
CFontRef kNormalFontSmaller = &smallerFontDesc;
CFontRef kNormalFontVerySmall = &verySmallFontDesc;
CFontRef kSymbolFont = &symbolFontDesc;

// ------------------------------------------------------------------ helpers

namespace
{

// Set by every editor that is created, possibly on several threads at once.
std::atomic<CBitmap::ResourceProvider> resourceProvider{nullptr};

// NaN and infinity are stopped before they reach a conversion to int, where the result is
// undefined, or a cairo path.
bool isFiniteValue(CCoord v)
{
    return std::isfinite(v);
}
bool finitePoint(const CPoint& p)
{
    return isFiniteValue(p.x) && isFiniteValue(p.y);
}
bool finiteRect(const CRect& r)
{
    return isFiniteValue(r.left) && isFiniteValue(r.top) && isFiniteValue(r.right) &&
           isFiniteValue(r.bottom);
}

// Returns a surface the caller must destroy, or null. Cairo reports failure through an error
// surface rather than a null pointer, hence the status test; that error surface is dropped here so
// callers need to test for null alone.
cairo_surface_t* makeSurface(int w, int h)
{
    if (w <= 0 || h <= 0 || w > 32767 || h > 32767) return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return s;
}

void fillSurface(cairo_surface_t* s, const CColor& c)
{
    cairo_t* cr = cairo_create(s);
    // SOURCE replaces the pixels. With cairo's default OVER, filling with the fully transparent
    // colour, as clear does, would change nothing.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
}

// One pixel of an ARGB32 surface as straight (not premultiplied) colour.
CColor readPixel(cairo_surface_t* s, int x, int y)
{
    // A position outside the surface reads as transparent black, the same answer as for a pixel
    // with zero alpha.
    if (!s || x < 0 || y < 0 || x >= cairo_image_surface_get_width(s) ||
        y >= cairo_image_surface_get_height(s))
        return CColor{0, 0, 0, 0};
    // Pending cairo drawing must be finished before the pixel memory is read directly.
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    uint32_t p;
    std::memcpy(&p, data + (size_t)y * stride + (size_t)x * 4, 4);
    uint8_t a = p >> 24;
    if (a == 0) return CColor{0, 0, 0, 0};
    // Divides the alpha back out, rounded to nearest: with a = 128 a stored 64 becomes (64 * 255 +
    // 64) / 128 = 128. The cap covers a channel larger than its alpha, which would otherwise wrap
    // in uint8_t.
    auto un = [a](uint32_t v) { return (uint8_t)std::min<uint32_t>(255, (v * 255 + a / 2) / a); };
    return CColor{un((p >> 16) & 255), un((p >> 8) & 255), un(p & 255), a};
}

// Returns a new surface owned by the caller, or null for anything that cannot be decoded. Each
// exit after the header has been read must free the png_image unless the final read succeeded.
cairo_surface_t* decodePng(const unsigned char* data, size_t size)
{
    if (!data || size < 8) return nullptr;
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) return nullptr;
    if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384)
    {
        png_image_free(&image);
        return nullptr;
    }
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    image.format = PNG_FORMAT_ARGB;
#else
    // A cairo pixel is one native-endian 32-bit word with alpha in the top byte, which a
    // little-endian machine stores as B, G, R, A. Decoding in that order lets libpng write
    // straight into the surface.
    image.format = PNG_FORMAT_BGRA;
#endif
    cairo_surface_t* s = makeSurface((int)image.width, (int)image.height);
    if (!s)
    {
        png_image_free(&image);
        return nullptr;
    }
    cairo_surface_flush(s);
    unsigned char* px = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    // libpng counts the row stride in components; these are one byte each, so cairo's stride in
    // bytes fits as it is, including any padding at the row ends.
    if (!png_image_finish_read(&image, nullptr, px, stride, nullptr))
    {
        png_image_free(&image);
        cairo_surface_destroy(s);
        return nullptr;
    }
    // cairo wants premultiplied alpha.
    for (uint32_t y = 0; y < image.height; ++y)
    {
        uint32_t* row = reinterpret_cast<uint32_t*>(px + (size_t)y * stride);
        for (uint32_t x = 0; x < image.width; ++x)
        {
            uint32_t p = row[x];
            uint32_t a = p >> 24;
            // Opaque pixels are the same in both forms and are left alone.
            if (a == 255) continue;
            // Adding 127 rounds to nearest: v = 200 at a = 128 gives (25600 + 127) / 255 = 100. At
            // a = 0 every channel becomes 0, as premultiplied alpha requires.
            auto pm = [a](uint32_t v) { return (v * a + 127) / 255; };
            row[x] =
                (a << 24) | (pm((p >> 16) & 255) << 16) | (pm((p >> 8) & 255) << 8) | pm(p & 255);
        }
    }
    // Tells cairo that the pixels were changed behind its back, so that it does not go on using
    // anything it had cached for them.
    cairo_surface_mark_dirty(s);
    return s;
}

// Cairo takes straight colour here and premultiplies it itself, so the extra alpha scales the
// alpha component alone: a colour alpha of 128 at 0.5 paints at about 0.25.
void sourceColor(cairo_t* cr, const CColor& c, double alpha)
{
    cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0,
                          c.alpha / 255.0 * alpha);
}

// Starts copying the pixels of src into rect of a context, src's pixel offset at
// the rectangle's top-left: clipped to the rectangle, without smoothing. Null when
// the context cannot paint; the caller sets how to paint and paints.
cairo_t* beginPixelCopy(CDrawContext* context, cairo_surface_t* src, const CRect& rect,
                        const CPoint& offset)
{
    cairo_t* cr = context->beginPaint();
    if (!cr) return nullptr;
    const CPoint& o = context->getOffset();
    double l = rect.left + o.x, t = rect.top + o.y;
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_rectangle(cr, l, t, rect.getWidth(), rect.getHeight());
    // This narrows the clip beginPaint has already set; it does not replace it, so a copy stays
    // inside the context's clip rectangle as well.
    cairo_clip(cr);
    // Places the source so that pixel `offset` lands on the corner: with l = 100 and offset.x = 30
    // the source starts at 70, and its column 30 falls on 100.
    cairo_set_source_surface(cr, src, l - offset.x, t - offset.y);
    // The filter belongs to the pattern, so it has to be set after the source that creates the
    // pattern.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    return cr;
}

} // namespace

// ------------------------------------------------------------------ bitmaps

void CBitmap::setResourceProvider(ResourceProvider provider)
{
    // Takes effect for bitmaps constructed from an id afterwards; those that exist keep the
    // surfaces they have.
    resourceProvider.store(provider);
}

CBitmap::ResourceProvider CBitmap::getResourceProvider()
{
    return resourceProvider.load();
}

// ------------------------------------------------------------------ shared pictures

// Resource pictures are decoded once per process and shared read-only by
// every bitmap made from the same resource bytes, with the copy keyed for
// one transparent colour; the last bitmap that lets go releases them.
namespace
{
// One map entry, alive while `users` is above zero. The entry holds its own reference to `surface`
// and owns `keyed`; `keyColor` has a meaning only while `keyed` is set. There is room for one
// keyed colour, and the first to be offered keeps the place until the entry goes.
struct SharedPicture
{
    cairo_surface_t* surface = nullptr;
    cairo_surface_t* keyed = nullptr;
    CColor keyColor{};
    long users = 0;
};

std::mutex sharedPicturesLock;
// The key is the address of the resource bytes, not their content, so the same picture at two
// addresses is decoded twice. The map is built on first use, which lets bitmaps be made before
// this file's other globals are set up. Callers hold sharedPicturesLock.
std::map<const void*, SharedPicture>& sharedPictures()
{
    static std::map<const void*, SharedPicture> pictures;
    return pictures;
}

// A new reference to the decoding of `data`, decoded at the first call.
cairo_surface_t* acquireSharedPicture(const unsigned char* data, size_t size)
{
    std::lock_guard<std::mutex> hold(sharedPicturesLock);
    auto found = sharedPictures().find(data);
    if (found != sharedPictures().end())
    {
        ++found->second.users;
        return cairo_surface_reference(found->second.surface);
    }
    // Decoding happens under the lock, so a second thread that wants the same picture waits for it
    // rather than decoding it again. A failure leaves no entry, and the next bitmap tries anew.
    cairo_surface_t* decoded = decodePng(data, size);
    if (!decoded) return nullptr;
    SharedPicture& p = sharedPictures()[data];
    p.surface = decoded;
    p.users = 1;
    // The decoded reference stays with the map and the caller gets another. Each successful call
    // must therefore be matched by both a cairo_surface_destroy and a releaseSharedPicture.
    return cairo_surface_reference(decoded);
}

// Gives back one use and removes the entry with the last one. The bitmap's own surface reference
// is separate and is not touched here.
void releaseSharedPicture(const void* key)
{
    std::lock_guard<std::mutex> hold(sharedPicturesLock);
    auto found = sharedPictures().find(key);
    // The test for a missing entry must come first, because the second half already decrements the
    // count.
    if (found == sharedPictures().end() || --found->second.users > 0) return;
    if (found->second.keyed) cairo_surface_destroy(found->second.keyed);
    cairo_surface_destroy(found->second.surface);
    sharedPictures().erase(found);
}

// The shared keyed copy for `color`: null when there is none yet for that
// colour; `made` (when not null) becomes it if the picture has none.
cairo_surface_t* sharedKeyedPicture(const void* key, const CColor& color, cairo_surface_t* made)
{
    std::lock_guard<std::mutex> hold(sharedPicturesLock);
    auto found = sharedPictures().find(key);
    if (found == sharedPictures().end()) return nullptr;
    SharedPicture& p = found->second;
    // No reference is added for the caller: the copy stays valid for as long as the asking bitmap
    // holds its use of the picture.
    if (p.keyed && p.keyColor == color) return p.keyed;
    // Ownership of `made` passes to the entry here. In every other outcome it remains with the
    // caller.
    if (!p.keyed && made)
    {
        p.keyed = made;
        p.keyColor = color;
        return made;
    }
    return nullptr;
}
} // namespace

// Counts pictures and not bitmaps: three bitmaps made from one resource add one.
size_t sharedPictureCount()
{
    std::lock_guard<std::mutex> hold(sharedPicturesLock);
    return sharedPictures().size();
}

CBitmap::CBitmap(long id) : resourceID(id)
{
    const unsigned char* data = nullptr;
    size_t size = 0;
    // Read once into a local, so the function that is tested is the one that is called even when
    // another thread sets a new provider in between.
    const ResourceProvider provider = resourceProvider.load();
    if (provider && provider((int)id, &data, &size) && data)
    {
        surface = acquireSharedPicture(data, size);
        // The key is recorded only after success, since it is what makes the destructor give back
        // a use. Without a provider, a resource or a readable picture the bitmap has no surface.
        if (surface) sharedKey = data;
    }
    if (surface)
    {
        width = cairo_image_surface_get_width(surface);
        height = cairo_image_surface_get_height(surface);
    }
}

CBitmap::CBitmap(CFrame& frame, CCoord w, CCoord h) : CBitmap(w, h) {}

CBitmap::CBitmap(CCoord w, CCoord h)
{
    if (!isFiniteValue(w) || !isFiniteValue(h)) return;
    // Fractions round up, so 10.2 by 5 gives 11 by 5 pixels, and width and height below report the
    // rounded size. A size makeSurface rejects leaves the bitmap without a surface.
    surface = makeSurface((int)std::ceil(w), (int)std::ceil(h));
    if (!surface) return;
    fillSurface(surface, kBlackCColor);
    width = cairo_image_surface_get_width(surface);
    height = cairo_image_surface_get_height(surface);
}

CBitmap::~CBitmap()
{
    // A shared keyed copy belongs to the map entry and is not destroyed here. The surface
    // reference is the bitmap's own even for a shared picture, so it is dropped in addition to the
    // use count.
    if (keyed && !keyedShared) cairo_surface_destroy(keyed);
    if (surface) cairo_surface_destroy(surface);
    if (sharedKey) releaseSharedPicture(sharedKey);
}

// Must run before anything writes to the pixels, or the change would show in all bitmaps made from
// the same resource. It swaps in a different surface, so a pointer taken from getSurface earlier
// no longer belongs to this bitmap. A bitmap that is already private is left as it is.
void CBitmap::ownSurface()
{
    if (!sharedKey || !surface) return;
    cairo_surface_t* copy = makeSurface((int)width, (int)height);
    if (copy)
    {
        cairo_t* cr = cairo_create(copy);
        cairo_set_source_surface(cr, surface, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(copy);
    }
    // The shared keyed copy has to be forgotten before the use is given back below, as the last
    // release destroys it. A keyed copy of the bitmap's own stays and is freed by keyedSurface or
    // the destructor.
    if (keyed && keyedShared) keyed = nullptr;
    keyedShared = false;
    keyedGeneration = ~0ul;
    cairo_surface_destroy(surface);
    releaseSharedPicture(sharedKey);
    sharedKey = nullptr;
    surface = copy;
    // When no copy could be made the shared picture is given up all the same and the bitmap
    // becomes an unloaded one, which is why callers test the surface again afterwards.
    if (!surface) width = height = 0;
}

void CBitmap::setTransparentColor(const CColor color)
{
    transparentColor = color;
    useTransparentColor = true;
    // Makes the generations differ, so the next keyed draw builds or fetches a copy for the new
    // colour.
    keyedGeneration = ~0ul;
}

CColor CBitmap::getPixel(int x, int y) const
{
    return readPixel(surface, x, y);
}

void CBitmap::clear()
{
    ownSurface();
    if (!surface) return;
    fillSurface(surface, CColor{0, 0, 0, 0});
    markModified();
}

// `coverage` holds width * height values, row after row without padding, from 0 for untouched to 1
// for fully covered. The result is the colour painted over the existing pixels, with its alpha
// scaled by the coverage.
void CBitmap::blendCoverage(const CColor& color, const float* coverage)
{
    if (!surface || !coverage) return;
    ownSurface();
    if (!surface) return;
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const int w = (int)width, h = (int)height;
    const float a = color.alpha / 255.f;
    // The colour is premultiplied once here to match the stored pixels; `alpha` is the same
    // product for the alpha channel.
    const float r = color.red * a, g = color.green * a, b = color.blue * a, alpha = 255.f * a;
    for (int y = 0; y < h; ++y)
    {
        uint32_t* row = reinterpret_cast<uint32_t*>(data + (size_t)y * stride);
        const float* cov = coverage + (size_t)y * w;
        for (int x = 0; x < w; ++x)
        {
            // Written as a negated comparison so that NaN is skipped along with zero and negative
            // values.
            if (!(cov[x] > 0.f)) continue;
            const float c = cov[x] > 1.f ? 1.f : cov[x];
            const float keep = 1.f - c * a; // of what lies below
            const uint32_t p = row[x];
            // White at half coverage over opaque black gives 255 * 0.5 + 0 * 0.5 + 0.5 = 128 per
            // colour, while alpha stays at 255. The weights c * a and 1 - c * a add up to 1, so a
            // channel does not exceed 255 and spill into its neighbour.
            auto mix = [&](uint32_t below, float source)
            { return (uint32_t)(source * c + (float)below * keep + 0.5f); };
            row[x] = (mix(p >> 24, alpha) << 24) | (mix((p >> 16) & 255, r) << 16) |
                     (mix((p >> 8) & 255, g) << 8) | mix(p & 255, b);
        }
    }
    cairo_surface_mark_dirty(surface);
    markModified();
}

CColor getSurfacePixel(cairo_surface_t* surface, int x, int y)
{
    return readPixel(surface, x, y);
}

void releaseGraphicsCaches()
{
#if defined(_WIN32)
    win32::releaseEmbeddedFonts();
    cairo_debug_reset_static_data();
#else
    // Cairo's font caches hold fontconfig objects, so they have to be emptied before FcFini. No
    // cairo object may still be in use when this is called.
    cairo_debug_reset_static_data();
    FcFini();
#endif
}

// Returns the surface to draw with the transparent colour cut out. The result is borrowed: it is
// the bitmap's surface, the picture's shared copy or the bitmap's own copy, and callers must not
// destroy it. The surface must exist.
cairo_surface_t* CBitmap::keyedSurface()
{
    if (!useTransparentColor) return surface;
    if (keyed && keyedGeneration == generation) return keyed;
    if (keyed && !keyedShared) cairo_surface_destroy(keyed);
    keyed = nullptr;
    keyedShared = false;
    if (sharedKey)
    {
        // Asking with a null `made` only looks, which avoids building a copy that another bitmap
        // of the picture has already supplied.
        if (cairo_surface_t* shared = sharedKeyedPicture(sharedKey, transparentColor, nullptr))
        {
            keyed = shared;
            keyedShared = true;
            keyedGeneration = generation;
            return keyed;
        }
    }
    int w = (int)width, h = (int)height;
    keyed = makeSurface(w, h);
    // Without memory for the copy the picture is drawn with its key colour visible rather than not
    // at all.
    if (!keyed) return surface;
    cairo_surface_flush(surface);
    cairo_surface_flush(keyed);
    const unsigned char* src = cairo_image_surface_get_data(surface);
    unsigned char* dst = cairo_image_surface_get_data(keyed);
    int ss = cairo_image_surface_get_stride(surface), ds = cairo_image_surface_get_stride(keyed);
    // The key is compared as an opaque pixel, whatever alpha transparentColor carries: red gives
    // 0xFFFF0000. Opaque pixels look the same premultiplied, so no conversion is needed, and
    // translucent pixels of that colour are kept.
    uint32_t key = 0xFF000000u | ((uint32_t)transparentColor.red << 16) |
                   ((uint32_t)transparentColor.green << 8) | transparentColor.blue;
    for (int y = 0; y < h; ++y)
    {
        const uint32_t* s = reinterpret_cast<const uint32_t*>(src + (size_t)y * ss);
        uint32_t* d = reinterpret_cast<uint32_t*>(dst + (size_t)y * ds);
        for (int x = 0; x < w; ++x)
            d[x] = s[x] == key ? 0 : s[x];
    }
    cairo_surface_mark_dirty(keyed);
    keyedGeneration = generation;
    if (sharedKey)
    {
        // Offered to every bitmap of the same picture; kept as our own when
        // the picture already has a copy for another colour.
        if (sharedKeyedPicture(sharedKey, transparentColor, keyed) == keyed) keyedShared = true;
    }
    return keyed;
}

void CBitmap::blit(CDrawContext* context, const CRect& rect, const CPoint& offset, double alpha,
                   bool useKey)
{
    if (!context || !surface || !finiteRect(rect) || !finitePoint(offset)) return;
    if (rect.isEmpty()) return;
    cairo_surface_t* src = useKey ? keyedSurface() : surface;
    // A surface cannot be painted onto itself, which would happen when a bitmap is drawn into a
    // context that targets it.
    if (src == context->getSurface()) return;
    cairo_t* cr = beginPixelCopy(context, src, rect, offset);
    if (!cr) return;
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_NONE);
    // SOURCE overwrites the destination along with its alpha. As nothing lies beyond the bitmap's
    // edges, parts of rect outside the picture are then cleared and not left as they were.
    if (noAlpha) cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint_with_alpha(cr, alpha * context->getGlobalAlpha());
}

void CBitmap::draw(CDrawContext* context, const CRect& rect, const CPoint& offset)
{
    blit(context, rect, offset, 1.0, false);
}

void CBitmap::drawTransparent(CDrawContext* context, const CRect& rect, const CPoint& offset)
{
    blit(context, rect, offset, 1.0, true);
}

void CBitmap::drawAlphaBlend(CDrawContext* context, const CRect& rect, const CPoint& offset,
                             unsigned char alpha)
{
    blit(context, rect, offset, alpha / 255.0, false);
}

// ------------------------------------------------------------------ draw context

CDrawContext::CDrawContext(CFrame* frame, cairo_surface_t* surface, CBitmap* target)
    : frame(frame), surface(surface), target(target)
{
    // With a null surface there is no cairo context; the clip is empty and beginPaint returns
    // null, so drawing calls have no effect.
    if (surface) cr = cairo_create(surface);
    resetClipRect();
    setFont(kSystemFont);
}

CDrawContext::~CDrawContext()
{
    if (cr)
    {
        cairo_destroy(cr);
        cr = nullptr;
    }
    if (surface) cairo_surface_flush(surface);
}

CCoord CDrawContext::getSurfaceWidth() const
{
    return surface ? cairo_image_surface_get_width(surface) : 0;
}

CCoord CDrawContext::getSurfaceHeight() const
{
    return surface ? cairo_image_surface_get_height(surface) : 0;
}

// Prepares the context for one drawing call, or returns null when there is no context or it is in
// cairo's permanent error state. Callers must call it before building a path and again for each
// separate drawing, as it discards path, clip and matrix.
cairo_t* CDrawContext::beginPaint()
{
    if (!cr || cairo_status(cr) != CAIRO_STATUS_SUCCESS) return nullptr;
    if (target) target->markModified();
    cairo_identity_matrix(cr);
    cairo_reset_clip(cr);
    cairo_new_path(cr);
    // The clip is cut without smoothing, so its edges stay on whole pixels; the antialiasing for
    // the drawing itself is chosen after it. clipRect is already in surface coordinates and takes
    // no offset.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_rectangle(cr, clipRect.left, clipRect.top, clipRect.getWidth(), clipRect.getHeight());
    cairo_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_antialias(cr,
                        drawMode == kAntialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    return cr;
}

void CDrawContext::setSource(cairo_t* c, const CColor& color)
{
    sourceColor(c, color, globalAlpha);
}

// Moves lines of odd width onto pixel centres. A line of width 1 at x = 10 runs along 10.5 and
// fills column 10 exactly, while one of width 2 stays on 10 and fills columns 9 and 10.
double CDrawContext::strokeShift() const
{
    long w = std::lround(std::max<CCoord>(1.0, lineWidth));
    return (w % 2) ? 0.5 : 0.0;
}

// Width, cap, join and dash survive in the cairo context from one drawing to the next and
// beginPaint does not reset them, so all four are set for each stroke.
void CDrawContext::strokePath(cairo_t* c)
{
    cairo_set_line_width(c, lineWidth > 0 ? lineWidth : 1);
    // Without antialiasing the end pixel has to be covered: a line of width 1 from 10 to 14 runs
    // from 10.5 to 14.5, and the square caps stretch it to 10 and 15, so pixel 14 is included.
    cairo_set_line_cap(c, drawMode == kAntialias ? CAIRO_LINE_CAP_BUTT : CAIRO_LINE_CAP_SQUARE);
    cairo_set_line_join(c, CAIRO_LINE_JOIN_MITER);
    if (lineStyle == kLineOnOffDash)
    {
        double dash = std::max<CCoord>(1.0, lineWidth);
        cairo_set_dash(c, &dash, 1, 0);
    }
    else
        cairo_set_dash(c, nullptr, 0, 0);
    setSource(c, frameColor);
    cairo_stroke(c);
}

void CDrawContext::moveTo(const CPoint& point)
{
    penPosition = point;
}

void CDrawContext::lineTo(const CPoint& point)
{
    CPoint from = penPosition;
    // The pen moves even when nothing can be drawn. After a point that is not finite, the next
    // line starts from it and is skipped too.
    penPosition = point;
    if (!finitePoint(from) || !finitePoint(point)) return;
    cairo_t* c = beginPaint();
    if (!c) return;
    double s = strokeShift();
    cairo_move_to(c, from.x + offset.x + s, from.y + offset.y + s);
    cairo_line_to(c, point.x + offset.x + s, point.y + offset.y + s);
    strokePath(c);
}

// Takes separate lines as pairs, so `points` must hold 2 * numberOfLines entries; line i runs from
// 2i to 2i + 1. All are stroked as one path, so crossings of translucent lines are not painted
// twice.
void CDrawContext::drawLines(const CPoint* points, const long& numberOfLines)
{
    if (!points || numberOfLines <= 0) return;
    cairo_t* c = beginPaint();
    if (!c) return;
    double s = strokeShift();
    for (long i = 0; i < numberOfLines; ++i)
    {
        const CPoint& a = points[2 * i];
        const CPoint& b = points[2 * i + 1];
        if (!finitePoint(a) || !finitePoint(b)) continue;
        cairo_move_to(c, a.x + offset.x + s, a.y + offset.y + s);
        cairo_line_to(c, b.x + offset.x + s, b.y + offset.y + s);
    }
    strokePath(c);
    penPosition = points[2 * numberOfLines - 1];
}

void CDrawContext::polyLine(const CPoint* points, long numberOfPoints)
{
    if (!points || numberOfPoints < 2) return;
    cairo_t* c = beginPaint();
    if (!c) return;
    double s = strokeShift();
    bool started = false;
    for (long i = 0; i < numberOfPoints; ++i)
    {
        // A point that is not finite is left out and its neighbours are joined directly: A, NaN, C
        // draws A to C.
        if (!finitePoint(points[i])) continue;
        double x = points[i].x + offset.x + s, y = points[i].y + offset.y + s;
        if (!started)
            cairo_move_to(c, x, y);
        else
            cairo_line_to(c, x, y);
        started = true;
    }
    strokePath(c);
    penPosition = points[numberOfPoints - 1];
}

void CDrawContext::drawPolygon(const CPoint* points, long numberOfPoints,
                               const CDrawStyle drawStyle)
{
    if (!points || numberOfPoints < 2) return;
    // Here one bad point drops the whole polygon, since leaving out a corner would change the
    // filled area.
    for (long i = 0; i < numberOfPoints; ++i)
        if (!finitePoint(points[i])) return;
    cairo_t* c = beginPaint();
    if (!c) return;
    // The path is built separately for fill and outline: the fill uses the exact corners and the
    // outline is shifted to pixel centres. Filling also consumes the path, and it comes first so
    // that the outline lies on top.
    auto path = [&](double s)
    {
        cairo_new_path(c);
        cairo_move_to(c, points[0].x + offset.x + s, points[0].y + offset.y + s);
        for (long i = 1; i < numberOfPoints; ++i)
            cairo_line_to(c, points[i].x + offset.x + s, points[i].y + offset.y + s);
        cairo_close_path(c);
    };
    if (drawStyle != kDrawStroked)
    {
        path(0);
        setSource(c, fillColor);
        cairo_fill(c);
    }
    if (drawStyle != kDrawFilled)
    {
        path(strokeShift());
        strokePath(c);
    }
}

void CDrawContext::drawRect(const CRect& rect, const CDrawStyle drawStyle)
{
    if (!finiteRect(rect)) return;
    CRect r(rect.left + offset.x, rect.top + offset.y, rect.right + offset.x,
            rect.bottom + offset.y);
    // A rectangle given with its sides reversed is drawn as the same area; width and height below
    // rely on this being non-negative.
    if (r.right < r.left) std::swap(r.left, r.right);
    if (r.bottom < r.top) std::swap(r.top, r.bottom);
    cairo_t* c = beginPaint();
    if (!c) return;
    if (drawStyle != kDrawStroked && !r.isEmpty())
    {
        cairo_rectangle(c, r.left, r.top, r.getWidth(), r.getHeight());
        setSource(c, fillColor);
        cairo_fill(c);
    }
    if (drawStyle != kDrawFilled)
    {
        double s = strokeShift();
        // One less than the size keeps a thin outline on the outermost pixels inside the
        // rectangle: from 0 to 10 at width 1 it runs from 0.5 to 9.5 and covers pixels 0 to 9.
        double w = std::max<CCoord>(0, r.getWidth() - 1),
               h = std::max<CCoord>(0, r.getHeight() - 1);
        cairo_rectangle(c, r.left + s, r.top + s, w, h);
        strokePath(c);
    }
}

void CDrawContext::drawEllipse(const CRect& rect, const CDrawStyle drawStyle)
{
    drawArc(rect, 0, 360, drawStyle);
}

void CDrawContext::drawArc(const CRect& rect, const float startAngle, const float endAngle,
                           const CDrawStyle drawStyle)
{
    if (!finiteRect(rect) || !std::isfinite(startAngle) || !std::isfinite(endAngle)) return;
    cairo_t* c = beginPaint();
    if (!c) return;
    bool full = std::fabs(endAngle - startAngle) >= 360.f;
    // Builds the arc as a unit circle scaled to the rectangle and returns false when the inset
    // leaves no area. With `pie` the shape closes through the centre for filling; a full turn
    // needs no centre, and the outline gets the curve alone.
    auto path = [&](double inset, bool pie)
    {
        double l = rect.left + offset.x + inset, t = rect.top + offset.y + inset;
        double w = rect.getWidth() - 2 * inset, h = rect.getHeight() - 2 * inset;
        if (w <= 0 || h <= 0) return false;
        cairo_new_path(c);
        cairo_save(c);
        cairo_translate(c, l + w / 2, t + h / 2);
        cairo_scale(c, w / 2, h / 2);
        if (pie && !full) cairo_move_to(c, 0, 0);
        // Degrees counter-clockwise from 3 o'clock; cairo turns clockwise.
        cairo_arc_negative(c, 0, 0, 1, -startAngle * kPi / 180.0, -endAngle * kPi / 180.0);
        if (pie && !full) cairo_close_path(c);
        // Undoing the scale before stroking keeps the line equally thick all round; the finished
        // path keeps its shape.
        cairo_restore(c);
        return true;
    };
    if (drawStyle != kDrawStroked && path(0, true))
    {
        setSource(c, fillColor);
        cairo_fill(c);
    }
    // The outline runs through the centres of the border pixels.
    if (drawStyle != kDrawFilled && path(0.5, false)) strokePath(c);
}

void CDrawContext::drawPoint(const CPoint& point, CColor color)
{
    if (!finitePoint(point)) return;
    cairo_t* c = beginPaint();
    if (!c) return;
    cairo_set_antialias(c, CAIRO_ANTIALIAS_NONE);
    // The pixel containing the point is filled: 3.7 selects column 3 and -0.5 selects column -1.
    cairo_rectangle(c, std::floor(point.x + offset.x), std::floor(point.y + offset.y), 1, 1);
    setSource(c, color);
    cairo_fill(c);
}

// A size of zero or less and a negative style mean the font's own values; style 0 is a real choice
// and gives plain text. The pointer is kept, so the description must outlive its use here.
void CDrawContext::setFont(const CFontRef newFont, const long& size, const long& style)
{
    font = newFont ? newFont : kSystemFont;
    fontSize = size > 0 ? size : font->getSize();
    if (fontSize <= 0) fontSize = 12;
    fontStyle = style >= 0 ? style : font->getStyle();
}

namespace
{
// The length of the UTF-8 sequence at p, 0 when it is none.
size_t utf8Sequence(const unsigned char* p)
{
    const unsigned char c = p[0];
    // The checks run from left to right and stop at the first failure. The terminating zero is no
    // continuation byte, so a sequence cut off at the end of the text is not read past it.
    auto cont = [&](int i) { return (p[i] & 0xC0) == 0x80; };
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF)
    {
        if (!cont(1) || !cont(2)) return 0;
        // Rejects three-byte forms of characters that fit in two bytes, and the surrogate range
        // U+D800 to U+DFFF.
        if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] > 0x9F)) return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4)
    {
        if (!cont(1) || !cont(2) || !cont(3)) return 0;
        // Rejects four-byte forms of characters that fit in three bytes, and anything above
        // U+10FFFF.
        if ((c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] > 0x8F)) return 0;
        return 4;
    }
    return 0;
}

// Cairo takes UTF-8 text only (other bytes put the context into an error
// state for good, and nothing draws on it any more): a text that is not UTF-8
// (a file name in another encoding) has each stray byte read as Latin-1.
const char* drawableText(const char* text, std::string& buffer)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    for (size_t n; p[i]; i += n)
        if (!(n = utf8Sequence(p + i))) break;
    // Valid text is returned without a copy. Otherwise the result points into `buffer`, which must
    // stay alive and unchanged while it is used.
    if (!p[i]) return text;
    buffer.assign(text, i);
    while (p[i])
    {
        if (const size_t n = utf8Sequence(p + i))
        {
            buffer.append(text + i, n);
            i += n;
            continue;
        }
        // ASCII counts as a sequence, so a stray byte is at least 0x80 and needs two bytes: 0xE9
        // becomes 0xC3 0xA9.
        buffer += (char)(0xC0 | (p[i] >> 6));
        buffer += (char)(0x80 | (p[i] & 0x3F));
        ++i;
    }
    return buffer.c_str();
}

void selectFont(cairo_t* c, CFontRef font, CCoord size, long style)
{
#if defined(_WIN32)
    if (cairo_font_face_t* face = win32::embeddedFontFace(style))
    {
        cairo_set_font_face(c, face);
        win32::applyEmbeddedFontOptions(c);
        cairo_set_font_size(c, size);
        return;
    }
#endif
    // Every face name draws DejaVu Sans (fonts-dejavu-core, as the Windows build
    // carries it): what fontconfig would put in the place of "Arial" depends on the
    // fonts a machine has, and the text would change with them.
    (void)font;
    cairo_select_font_face(
        c, "DejaVu Sans", (style & kItalicFace) ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
        (style & kBoldFace) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(c, size);
}
} // namespace

// Measures without beginPaint, so a target bitmap is not marked as modified. The result is the
// advance, which includes trailing spaces, and not the width of the visible ink.
CCoord CDrawContext::getStringWidth(const char* string)
{
    if (!string || !*string || !cr) return 0;
    std::string utf8;
    string = drawableText(string, utf8);
    cairo_save(cr);
    selectFont(cr, font, fontSize, fontStyle);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, string, &ext);
    cairo_restore(cr);
    return ext.x_advance;
}

void CDrawContext::drawString(const char* string, const CRect& rect, const short opaque,
                              const CHoriTxtAlign hAlign)
{
    if (!string || !finiteRect(rect)) return;
    // The background goes first, even for an empty string. drawRect calls beginPaint itself and
    // would throw away the text clip if it ran later.
    if (opaque) drawRect(rect, kDrawFilled);
    if (!*string) return;
    cairo_t* c = beginPaint();
    if (!c) return;
    std::string utf8;
    string = drawableText(string, utf8);
    double l = rect.left + offset.x, t = rect.top + offset.y;
    double w = rect.getWidth(), h = rect.getHeight();
    cairo_rectangle(c, l, t, w, h);
    cairo_clip(c);
    cairo_set_antialias(c, CAIRO_ANTIALIAS_GRAY);
    selectFont(c, font, fontSize, fontStyle);
    cairo_font_extents_t fe;
    cairo_font_extents(c, &fe);
    cairo_text_extents_t te;
    cairo_text_extents(c, string, &te);
    double x = l;
    if (hAlign == kCenterText)
        x = l + (w - te.x_advance) / 2;
    else if (hAlign == kRightText)
        x = l + w - te.x_advance;
    // Centres the line's ascent and descent, not the ink of this string, so different texts share
    // a baseline. With h = 20, ascent 11 and descent 3 the baseline lies 14 below the top, leaving
    // 3 free on both sides.
    double y = t + (h + fe.ascent - fe.descent) / 2;
    setSource(c, fontColor);
    cairo_move_to(c, x, y);
    cairo_show_text(c, string);
    if (fontStyle & kUnderlineFace)
    {
        cairo_new_path(c);
        cairo_set_line_width(c, 1);
        // The half puts the one-pixel line on a whole pixel row: a baseline at 14.3 gives 15.5,
        // which is row 15.
        cairo_move_to(c, x, std::floor(y + 1) + 0.5);
        cairo_line_to(c, x + te.x_advance, std::floor(y + 1) + 0.5);
        cairo_stroke(c);
    }
}

// The rectangle is stored in surface coordinates using the present offset, so a later change of
// offset does not move the clip. Reversed sides give an empty clip at the left or top edge, and
// values that are not finite leave the old clip in force.
void CDrawContext::setClipRect(const CRect& clip)
{
    if (!finiteRect(clip)) return;
    clipRect = CRect(clip.left + offset.x, clip.top + offset.y, clip.right + offset.x,
                     clip.bottom + offset.y);
    if (clipRect.right < clipRect.left) clipRect.right = clipRect.left;
    if (clipRect.bottom < clipRect.top) clipRect.bottom = clipRect.top;
}

CRect& CDrawContext::getClipRect(CRect& clip) const
{
    clip = clipRect;
    // Converts back with the offset in force now, which matches what was set only if the offset
    // has not changed since.
    clip.offset(-offset.x, -offset.y);
    return clip;
}

void CDrawContext::resetClipRect()
{
    clipRect = CRect(0, 0, getSurfaceWidth(), getSurfaceHeight());
}

// Offset, clip rectangle and pen position are not part of this reset.
void CDrawContext::resetState()
{
    frameColor = kBlackCColor;
    fillColor = kBlackCColor;
    fontColor = kWhiteCColor;
    setFont(kSystemFont);
    lineWidth = 1;
    lineStyle = kLineSolid;
    drawMode = kCopyMode;
    globalAlpha = 1.f;
}

void CDrawContext::setGlobalAlpha(float alpha)
{
    // NaN has to be caught first because std::clamp would pass it through.
    if (!std::isfinite(alpha)) return;
    globalAlpha = std::clamp(alpha, 0.f, 1.f);
}

// ------------------------------------------------------------------ offscreen

namespace
{
// Returns the bitmap's own surface when drawing should reach the bitmap, otherwise a new one that
// starts as a copy of its picture or transparent. The constructor's ownsSurface must tell these
// two cases apart.
cairo_surface_t* offscreenSurface(CBitmap* bitmap, bool drawInBitmap)
{
    if (bitmap && bitmap->isLoaded() && drawInBitmap)
    {
        // Must come before getSurface: it detaches the bitmap from the shared picture and replaces
        // the surface. If that fails the bitmap is unloaded with size 0, and the code below
        // supplies a separate 1 by 1 surface.
        bitmap->ownSurface();
        if (bitmap->isLoaded()) return bitmap->getSurface();
    }
    int w = bitmap ? (int)bitmap->getWidth() : 0, h = bitmap ? (int)bitmap->getHeight() : 0;
    cairo_surface_t* s = makeSurface(std::max(1, w), std::max(1, h));
    if (!s) return nullptr;
    fillSurface(s, CColor{0, 0, 0, 0});
    if (bitmap && bitmap->isLoaded())
    {
        cairo_t* cr = cairo_create(s);
        cairo_set_source_surface(cr, bitmap->getSurface(), 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    return s;
}

cairo_surface_t* plainSurface(long w, long h, const CColor& background)
{
    cairo_surface_t* s = makeSurface((int)std::max(1l, w), (int)std::max(1l, h));
    if (s) fillSurface(s, background);
    return s;
}
} // namespace

COffscreenContext::COffscreenContext(CDrawContext* context, CBitmap* bitmap, bool drawInBitmap)
    : CDrawContext(context ? context->getFrame() : nullptr, offscreenSurface(bitmap, drawInBitmap),
                   (bitmap && bitmap->isLoaded() && drawInBitmap) ? bitmap : nullptr)
{
    // Evaluated after offscreenSurface has run, so a bitmap that lost its surface there counts as
    // not loaded and the substitute surface counts as owned.
    ownsSurface = !(bitmap && bitmap->isLoaded() && drawInBitmap);
    width = getSurfaceWidth();
    height = getSurfaceHeight();
}

COffscreenContext::COffscreenContext(CFrame* frame, long w, long h, const CColor backgroundColor)
    : CDrawContext(frame, plainSurface(w, h, backgroundColor))
{
    ownsSurface = true;
    width = getSurfaceWidth();
    height = getSurfaceHeight();
}

COffscreenContext::~COffscreenContext()
{
    if (ownsSurface && surface) cairo_surface_destroy(surface);
}

// Copies out of this context into `context`. destRect is in the receiving context's coordinates
// and subject to its offset, clip and global alpha; srcOffset is a plain pixel position in this
// surface. Copying onto the same surface is refused.
void COffscreenContext::copyFrom(CDrawContext* context, CRect destRect, CPoint srcOffset)
{
    if (!context || !surface || context->getSurface() == surface) return;
    if (!finiteRect(destRect) || !finitePoint(srcOffset) || destRect.isEmpty()) return;
    if (cr) cairo_surface_flush(surface);
    cairo_t* c = beginPixelCopy(context, surface, destRect, srcOffset);
    if (!c) return;
    cairo_paint_with_alpha(c, context->getGlobalAlpha());
}
