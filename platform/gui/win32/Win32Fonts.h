// The toolkit's text faces on Windows: DejaVu Sans and DejaVu Sans Bold, carried by
// the binary as RCDATA resources (GuiFonts.rc) and drawn through FreeType, so that
// text looks as it does on Linux (where fontconfig picks the same fonts for the
// toolkit's "Arial") whatever fonts the machine has. Every face name maps to them;
// italic is slanted by FreeType.
//
//   embeddedFontFace(style)   the face for a style (kBoldFace, kItalicFace), or null
//                             when the resources are missing; owned by the toolkit
//   applyEmbeddedFontOptions(cr)   the hinting and antialiasing of the Linux rendering
//   releaseEmbeddedFonts()    drops the faces (before cairo's static data is reset)
#pragma once

typedef struct _cairo cairo_t;
typedef struct _cairo_font_face cairo_font_face_t;

namespace win32
{

cairo_font_face_t* embeddedFontFace(long style);
void applyEmbeddedFontOptions(cairo_t* cr);
void releaseEmbeddedFonts();

} // namespace win32
