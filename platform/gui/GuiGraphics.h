// Fonts, bitmaps and drawing contexts of the GUI toolkit (drawn with cairo).
//
// CFontDesc (reference counted): name, size in pixels, style (kBoldFace...).
//   Predefined, never freed: kSystemFont (Arial 12), kNormalFontVeryBig (18),
//   kNormalFontBig (14), kNormalFont (12), kNormalFontSmall (11), kNormalFontSmaller
//   (10), kNormalFontVerySmall (9) - all Arial -, kSymbolFont (Symbol 12). Whatever
//   the name, text is drawn in DejaVu Sans (bold and italic by the style), the same on
//   every machine and in both builds.
//
// CBitmap (reference counted):
//   CBitmap(id)                   a PNG resource, asked from the provider installed with
//                                 CBitmap::setResourceProvider(fn); fn(id, &data, &size)
//                                 returns true and the PNG bytes. A bitmap that cannot
//                                 be found or decoded has size 0 and draws nothing.
//   CBitmap(frame, w, h), CBitmap(w, h)   an offscreen bitmap, opaque black at first.
//   getWidth(), getHeight(), isLoaded(), getResourceID()
//   draw(context, rect, offset)          blit the bitmap part that starts at offset into
//                                        rect (clipped to rect), blended with the bitmap's
//                                        own alpha.
//   drawTransparent(context, rect, offset)  the same, and pixels of the transparent
//                                        colour (setTransparentColor; none until set)
//                                        count as fully transparent.
//   drawAlphaBlend(context, rect, offset, alpha)  the same as draw with a global alpha
//                                        0..255.
//   getPixel(x, y) -> CColor (not premultiplied), for tests.
//   clear()                              every pixel fully transparent (an offscreen
//                                        bitmap for drawing half-transparent shapes).
//   blendCoverage(colour, coverage)      composites colour over every pixel with the
//                                        pixel's coverage 0..1 (width x height floats,
//                                        row by row); for shapes rasterised by hand.
//
// CDrawContext: all coordinates are relative to getOffset() (containers set it for
// their children); pixel (x, y) covers x..x+1, y..y+1.
//   Colours and state: setFrameColor, setFillColor, setFontColor, setLineWidth,
//     setLineStyle, setDrawMode (kCopyMode = no antialiasing, kAntialias),
//     setGlobalAlpha (0..1), setFont(font, size = 0 keeps the font's, style = -1 keeps),
//     setClipRect / getClipRect / resetClipRect (offset-relative), setOffset/getOffset.
//   Lines: moveTo, lineTo, drawLines(points, n pairs), polyLine(points, n).
//     A 1-pixel line from (x1, y) to (x2, y) colours pixels x1..x2 of row y (both ends
//     included) without antialiasing.
//   Shapes: drawRect, drawPolygon (closed), drawEllipse, drawArc (degrees,
//     counter-clockwise from 3 o'clock) with kDrawStroked / kDrawFilled /
//     kDrawFilledAndStroked; fillRect, frameRect, fillEllipse, frameEllipse.
//     A filled rect (l, t, r, b) covers pixels l..r-1, t..b-1; a stroked rect outlines
//     the outer pixel ring of the same area.
//   drawPoint(point, colour) colours one pixel.
//   drawString(text, rect, opaque = false, align = kCenterText): text in the font
//     colour, vertically centred, clipped to rect; opaque fills rect with the fill
//     colour first. getStringWidth(text).
//
// COffscreenContext: a drawing context on a bitmap.
//   COffscreenContext(context, bitmap, drawInBitmap = false)  true draws into the
//     bitmap itself; false into a copy of it.
//   COffscreenContext(frame, width, height, background = kBlackCColor)  a new surface.
//   copyFrom(context, destRect, srcOffset)   blit this surface into another context.
//   getWidth(), getHeight().
#pragma once

#include "platform/gui/GuiBase.h"

#include <cstddef>
#include <cstdint>

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;

class CFrame;
class CDrawContext;

class CFontDesc : public CBaseObject
{
public:
    CFontDesc(const char* name = nullptr, const CCoord& size = 0, const long style = 0);
    ~CFontDesc() override = default;

    const char* getName() const { return name; }
    CCoord getSize() const { return size; }
    long getStyle() const { return style; }
    void setName(const char* newName);
    void setSize(CCoord newSize) { size = newSize; }
    void setStyle(long newStyle) { style = newStyle; }

private:
    char name[64];
    CCoord size;
    long style;
};

typedef CFontDesc* CFontRef;

extern CFontRef kSystemFont;
extern CFontRef kNormalFontVeryBig;
extern CFontRef kNormalFontBig;
extern CFontRef kNormalFont;
extern CFontRef kNormalFontSmall;
extern CFontRef kNormalFontSmaller;
extern CFontRef kNormalFontVerySmall;
extern CFontRef kSymbolFont;

class CBitmap : public CBaseObject
{
public:
    using ResourceProvider = bool (*)(int id, const unsigned char** data, size_t* size);

    explicit CBitmap(long resourceID);
    CBitmap(CFrame& frame, CCoord width, CCoord height);
    CBitmap(CCoord width, CCoord height);
    ~CBitmap() override;
    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;

    virtual void draw(CDrawContext* context, const CRect& rect,
                      const CPoint& offset = CPoint(0, 0));
    virtual void drawTransparent(CDrawContext* context, const CRect& rect,
                                 const CPoint& offset = CPoint(0, 0));
    virtual void drawAlphaBlend(CDrawContext* context, const CRect& rect,
                                const CPoint& offset = CPoint(0, 0), unsigned char alpha = 128);

    CCoord getWidth() const { return width; }
    CCoord getHeight() const { return height; }
    bool isLoaded() const { return surface != nullptr; }
    long getResourceID() const { return resourceID; }

    void setTransparentColor(const CColor color);
    CColor getTransparentColor() const { return transparentColor; }
    bool hasTransparentColor() const { return useTransparentColor; }
    void setNoAlpha(bool state) { noAlpha = state; }
    bool getNoAlpha() const { return noAlpha; }

    CColor getPixel(int x, int y) const;
    void clear();
    void blendCoverage(const CColor& color, const float* coverage);

    static void setResourceProvider(ResourceProvider provider);
    static ResourceProvider getResourceProvider();

    // For the toolkit itself.
    cairo_surface_t* getSurface() const { return surface; }
    void markModified() { ++generation; }
    // Before anything draws into the picture: a resource picture shared with
    // other bitmaps is replaced by a copy of its own.
    void ownSurface();
    bool sharesResource() const { return sharedKey != nullptr; }

private:
    void blit(CDrawContext* context, const CRect& rect, const CPoint& offset, double alpha,
              bool keyed);
    cairo_surface_t* keyedSurface();

    cairo_surface_t* surface = nullptr;
    cairo_surface_t* keyed = nullptr;
    const void* sharedKey = nullptr; // the resource bytes whose shared decoding `surface` is
    bool keyedShared = false;        // `keyed` belongs to the shared decoding
    unsigned long generation = 0;
    unsigned long keyedGeneration = ~0ul;
    long resourceID = -1;
    CCoord width = 0;
    CCoord height = 0;
    CColor transparentColor = kBlackCColor;
    bool useTransparentColor = false;
    bool noAlpha = false;
};

class CDrawContext : public CBaseObject
{
public:
    // A context on a cairo image surface (the frame's screen or a bitmap).
    CDrawContext(CFrame* frame, cairo_surface_t* surface, CBitmap* target = nullptr);
    ~CDrawContext() override;
    CDrawContext(const CDrawContext&) = delete;
    CDrawContext& operator=(const CDrawContext&) = delete;

    void moveTo(const CPoint& point);
    void lineTo(const CPoint& point);
    void getPenPosition(CPoint& point) const { point = penPosition; }
    void drawLines(const CPoint* points, const long& numberOfLines);
    void polyLine(const CPoint* points, long numberOfPoints);
    void drawPolygon(const CPoint* points, long numberOfPoints,
                     const CDrawStyle drawStyle = kDrawStroked);
    void drawRect(const CRect& rect, const CDrawStyle drawStyle = kDrawStroked);
    void fillRect(const CRect& rect) { drawRect(rect, kDrawFilled); }
    void frameRect(const CRect& rect) { drawRect(rect, kDrawStroked); }
    void drawArc(const CRect& rect, const float startAngle, const float endAngle,
                 const CDrawStyle drawStyle = kDrawStroked);
    void drawEllipse(const CRect& rect, const CDrawStyle drawStyle = kDrawStroked);
    void fillEllipse(const CRect& rect) { drawEllipse(rect, kDrawFilled); }
    void frameEllipse(const CRect& rect) { drawEllipse(rect, kDrawStroked); }
    void drawPoint(const CPoint& point, CColor color);

    void drawString(const char* string, const CRect& rect, const short opaque = false,
                    const CHoriTxtAlign hAlign = kCenterText);
    CCoord getStringWidth(const char* string);

    void setLineStyle(CLineStyle style) { lineStyle = style; }
    CLineStyle getLineStyle() const { return lineStyle; }
    void setLineWidth(CCoord width) { lineWidth = width; }
    CCoord getLineWidth() const { return lineWidth; }
    void setDrawMode(CDrawMode mode) { drawMode = mode; }
    CDrawMode getDrawMode() const { return drawMode; }

    void setClipRect(const CRect& clip);
    CRect& getClipRect(CRect& clip) const;
    void resetClipRect();

    void setFillColor(const CColor color) { fillColor = color; }
    CColor getFillColor() const { return fillColor; }
    void setFrameColor(const CColor color) { frameColor = color; }
    CColor getFrameColor() const { return frameColor; }
    void setFontColor(const CColor color) { fontColor = color; }
    CColor getFontColor() const { return fontColor; }
    void setFont(const CFontRef font, const long& size = 0, const long& style = -1);
    CFontRef getFont() const { return font; }
    CCoord getFontSize() const { return fontSize; }
    long getFontStyle() const { return fontStyle; }

    // Back to the state a new context has (colours, font, line, mode, alpha); the
    // clip and the offset stay.
    void resetState();

    void setGlobalAlpha(float alpha);
    float getGlobalAlpha() const { return globalAlpha; }

    void setOffset(const CPoint& offset) { this->offset = offset; }
    const CPoint& getOffset() const { return offset; }

    CFrame* getFrame() const { return frame; }
    // For the toolkit itself: the cairo context with the clip applied and the
    // drawing target marked as changed.
    cairo_t* beginPaint();
    cairo_surface_t* getSurface() const { return surface; }
    CCoord getSurfaceWidth() const;
    CCoord getSurfaceHeight() const;

protected:
    void strokePath(cairo_t* cr);
    void setSource(cairo_t* cr, const CColor& color);
    double strokeShift() const;

    CFrame* frame;
    cairo_surface_t* surface;
    cairo_t* cr = nullptr;
    CBitmap* target;
    CPoint offset;
    CPoint penPosition;
    CRect clipRect; // absolute surface coordinates
    CColor frameColor = kBlackCColor;
    CColor fillColor = kBlackCColor;
    CColor fontColor = kWhiteCColor;
    CFontRef font = nullptr;
    CCoord fontSize = 12;
    long fontStyle = 0;
    CCoord lineWidth = 1;
    CLineStyle lineStyle = kLineSolid;
    CDrawMode drawMode = kCopyMode;
    float globalAlpha = 1.f;
};

// Frees the process-wide caches of the drawing and font libraries. Only for test
// programs after their last drawing (so that leak checkers see a clean exit); a
// plug-in must never call it, since its host may use the same libraries.
void releaseGraphicsCaches();
// Resource pictures decoded and held now (each shared by all its bitmaps).
size_t sharedPictureCount();

// One pixel of an image surface as straight colour (0, 0, 0, 0 outside).
CColor getSurfacePixel(cairo_surface_t* surface, int x, int y);

class COffscreenContext : public CDrawContext
{
public:
    COffscreenContext(CDrawContext* context, CBitmap* bitmap, bool drawInBitmap = false);
    COffscreenContext(CFrame* frame, long width, long height,
                      const CColor backgroundColor = kBlackCColor);
    ~COffscreenContext() override;

    void copyFrom(CDrawContext* context, CRect destRect, CPoint srcOffset = CPoint(0, 0));
    CCoord getWidth() const { return width; }
    CCoord getHeight() const { return height; }

private:
    bool ownsSurface = false;
    CCoord width = 0;
    CCoord height = 0;
};
