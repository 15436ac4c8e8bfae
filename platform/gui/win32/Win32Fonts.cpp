/*
 * Builds cairo font faces from the fonts embedded in the module and caches one for each mix of
 * bold and italic. A face is loaded on first request under the mutex, and the cache keeps its
 * reference, so callers borrow it and must not destroy it. Releasing empties the cache, and a
 * later request loads again.
 */
#include "platform/gui/win32/Win32Fonts.h"

#include "platform/gui/GuiBase.h"
#include "platform/gui/win32/Win32Module.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>

namespace win32
{

namespace
{

struct Faces
{
    std::mutex mutex;
    FT_Library library = nullptr;
    cairo_font_face_t* faces[4] = {}; // regular, bold, italic, bold italic
    // Set before loading, so a style that failed is not tried again on every text draw.
    bool tried[4] = {};
};

Faces& faces()
{
    static Faces f;
    return f;
}

cairo_user_data_key_t faceKey;

void doneFace(void* face)
{
    FT_Done_Face((FT_Face)face);
}

cairo_font_face_t* load(Faces& f, bool bold, bool italic)
{
    const void* data = nullptr;
    size_t size = 0;
    if (!moduleResource(bold ? "DEJAVU_SANS_BOLD" : "DEJAVU_SANS", &data, &size)) return nullptr;
    if (!f.library && FT_Init_FreeType(&f.library) != 0)
    {
        f.library = nullptr;
        return nullptr;
    }
    FT_Face ft = nullptr;
    // FreeType reads the font from the resource memory without copying it, so that memory must
    // outlast the face.
    if (FT_New_Memory_Face(f.library, (const FT_Byte*)data, (FT_Long)size, 0, &ft) != 0)
        return nullptr;
    cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ft, 0);
    if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS ||
        cairo_font_face_set_user_data(face, &faceKey, ft, doneFace) != CAIRO_STATUS_SUCCESS)
    {
        cairo_font_face_destroy(face);
        FT_Done_Face(ft);
        return nullptr;
    }
    if (italic) cairo_ft_font_face_set_synthesize(face, CAIRO_FT_SYNTHESIZE_OBLIQUE);
    return face;
}

} // namespace

cairo_font_face_t* embeddedFontFace(long style)
{
    Faces& f = faces();
    bool bold = (style & kBoldFace) != 0, italic = (style & kItalicFace) != 0;
    // Bold adds 1 and italic 2, so bold italic is slot 3, matching the order of faces.
    int i = (bold ? 1 : 0) + (italic ? 2 : 0);
    std::lock_guard<std::mutex> lock(f.mutex);
    if (!f.tried[i])
    {
        f.tried[i] = true;
        f.faces[i] = load(f, bold, italic);
    }
    return f.faces[i];
}

void applyEmbeddedFontOptions(cairo_t* cr)
{
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

void releaseEmbeddedFonts()
{
    Faces& f = faces();
    std::lock_guard<std::mutex> lock(f.mutex);
    for (int i = 0; i < 4; ++i)
    {
        if (f.faces[i]) cairo_font_face_destroy(f.faces[i]);
        f.faces[i] = nullptr;
        f.tried[i] = false;
    }
    // The library goes with the last face: cairo may still hold a face's font a
    // little longer in its caches, so it is kept.
}

} // namespace win32
