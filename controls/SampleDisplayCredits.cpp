// The credits page of the sample display: a marked-up text rendered once into
// a tall picture (lines of the proportional font, separators, highlighted
// link texts and pictures at the right), then shown one pixel further up at
// each draw. The row of every picture line is kept for the editor, which opens
// the line's web address on a click.
#include "common/TextFormat.h"
#include "controls/BitmapFonts.h"
#include "controls/EditorPalette.h"
#include "controls/SampleEditorDisplay.h"

namespace
{

constexpr int kPictureStripId = 166;
constexpr int kPictureHeight = 48;
constexpr int kLineHeight = 25;
const CColor kLinkTint = MakeCColor(0x00, 0x98, 0xEF, 0x80);

} // namespace

// Markup: "%" ends a line, "$" draws a separator under the line and goes on
// at x 0, "*" and "^" open and close a highlighted link text, "+nn " puts
// picture nn at the right of the line (and makes it a picture line); any
// other character is a glyph.
const char* const SampleEditorDisplay::kCreditsText = "%"
                                                      "+00 *Morva^%"
                                                      "Drum machine and sample player%"
                                                      "VST 2.4 instrument: 16 pads, 16 outputs%"
                                                      "$%"
                                                      "+12 *Licence^: GNU GPL, version 2 or later%"
                                                      "Free software, without any warranty%"
                                                      "$%"
                                                      "Built on these libraries, with thanks:%"
                                                      "%"
                                                      "+04 *cairo^ - 2D graphics%"
                                                      "%"
                                                      "+19 *FFTW^ - fast Fourier transforms%"
                                                      "%"
                                                      "+21 *SoundTouch^ - time stretch and pitch%"
                                                      "%"
                                                      "+02 *libsndfile^ - sound files%"
                                                      "%"
                                                      "+13 *libpng^ - PNG pictures%"
                                                      "%"
                                                      "+20 *zlib^ - compression%"
                                                      "%"
                                                      "+15 *pixman^ - pixel operations%"
                                                      "%"
                                                      "+05 *FreeType^ - font rendering%"
                                                      "%"
                                                      "+14 *Fontconfig^ - font configuration%"
                                                      "%"
                                                      "+18 *Xlib^ - the X Window System%"
                                                      "%"
                                                      "$%";

const char* const SampleEditorDisplay::kCreditsLinks[kPictureLines] = {
    nullptr,
    "https://www.gnu.org/licenses/old-licenses/gpl-2.0.html",
    "https://www.cairographics.org/",
    "https://www.fftw.org/",
    "https://www.surina.net/soundtouch/",
    "https://libsndfile.github.io/libsndfile/",
    "http://www.libpng.org/pub/png/libpng.html",
    "https://zlib.net/",
    "https://gitlab.freedesktop.org/pixman/pixman",
    "https://freetype.org/",
    "https://www.freedesktop.org/wiki/Software/fontconfig/",
    "https://www.x.org/",
};

int32_t SampleEditorDisplay::pictureLineY[kPictureLines] = {
    kNoPictureLine, kNoPictureLine, kNoPictureLine, kNoPictureLine, kNoPictureLine, kNoPictureLine,
    kNoPictureLine, kNoPictureLine, kNoPictureLine, kNoPictureLine, kNoPictureLine, kNoPictureLine,
    kNoPictureLine, kNoPictureLine, kNoPictureLine, kNoPictureLine, kNoPictureLine, kNoPictureLine,
    kNoPictureLine, kNoPictureLine, kNoPictureLine, kNoPictureLine, kNoPictureLine,
};

void SampleEditorDisplay::renderCredits(CDrawContext* context)
{
    CBitmap* strip = new CBitmap(kPictureStripId);
    strip->setTransparentColor(kBlackCColor);
    creditsRendered = 1;
    if (!getCreditsBitmap())
    {
        strip->forget();
        return;
    }
    COffscreenContext offscreen(context, creditsBitmap, true);
    CDrawContext* c = &offscreen;
    if (propFont) propFont->setTransparentColor(kBlackCColor);

    double x = 8, y = 0;
    double glyphRight = 0;
    int32_t linkStart = 0, linkEnd = 0;
    bool linkOpen = false;
    int pictureLine = 0;
    const char* text = creditsText ? creditsText : "";
    for (const char* p = text; *p; ++p)
    {
        const char ch = *p;
        if (ch == '%')
        {
            if (linkOpen)
            {
                c->setFillColor(kLinkTint);
                c->drawRect(CRect(linkStart, y - 1, linkEnd, y + 11), kDrawFilled);
                linkOpen = false;
            }
            y += kLineHeight;
            x = 8;
        }
        else if (ch == '$')
        {
            c->setDrawMode(kAliasing);
            c->setLineWidth(1);
            c->setFrameColor(kEditorColors[kColorMidBlue]);
            c->moveTo(CPoint(0, y + 18));
            c->lineTo(CPoint(576, y + 18));
            x = 0;
        }
        else if (ch == '*')
        {
            linkStart = truncToInt(x);
            linkOpen = true;
        }
        else if (ch == '^')
            linkEnd = truncToInt(glyphRight);
        else if (ch == '+')
        {
            // "+nn" and one more character. A marker cut short by the end of
            // the text, without two digits, with a picture the strip does not
            // have or beyond the lines the table holds draws nothing and
            // records nothing; it never reads past the text.
            const char d1 = p[1];
            const char d2 = d1 ? p[2] : 0;
            const bool digits = d1 >= '0' && d1 <= '9' && d2 >= '0' && d2 <= '9';
            const int n = digits ? 10 * (d1 - '0') + (d2 - '0') : -1;
            int skip = 0;
            while (skip < 3 && p[skip + 1])
                ++skip;
            const bool complete = skip == 3;
            p += skip;
            if (complete && n >= 0 && n < kCreditsPictures && pictureLine < kPictureLines)
            {
                strip->draw(c, CRect(350, y - 15, 576, y + 33), CPoint(0, kPictureHeight * n));
                pictureLineY[pictureLine++] = truncToInt(y);
                x = 8;
            }
        }
        else
        {
            const int code = (unsigned char)ch; // above 127: the blank glyph
            const int i = code < 32 || code > 125 ? 0 : code - 32;
            const int w = kPropFontGlyphX[i + 1] - kPropFontGlyphX[i] - 1;
            if (propFont)
                propFont->drawTransparent(c, CRect(x, y, x + w, y + 13),
                                          CPoint(kPropFontGlyphX[i] + 1, 0));
            x += w;
            glyphRight = x;
            if (x >= 576)
            {
                y += kLineHeight;
                x = 0;
            }
        }
    }
    creditsBitmap->setTransparentColor(kBlackCColor);
    strip->forget();
}

void SampleEditorDisplay::scrollCredits(CDrawContext* context)
{
    if (++creditsScroll > kCreditsHeight) creditsScroll = 0;
    if (creditsBitmap)
        creditsBitmap->drawTransparent(context, CRect(2, 2, 586, 162), CPoint(0, creditsScroll));
}
