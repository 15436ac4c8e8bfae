// The sample display's test fixture: a 597 x 700 window with the display in
// its container at (10, 386), coded font strips whose pixels tell which glyph
// was drawn, and a bare canvas in the display's own coordinates.
#pragma once

#include "controls/BitmapFonts.h"
#include "controls/SampleEditorDisplay.h"
#include "tests/controls/DisplayControlsKit.h"

#include <string>

namespace displaykit
{

using kit::Glyph;

constexpr int kFixedMark = 210;
constexpr int kPropMark = 170;
constexpr double kOx = 10, kOy = 386; // the container's place in the window
const CColor kDisplayBack = MakeCColor(30, 60, 90);
const CColor kContainerBack = MakeCColor(90, 30, 60);

// Proportional strip 707 x 11: cell i (kPropFontGlyphX[i] .. [i + 1]) has
// red = i + 1, green = 20 + 10 x column, blue = kPropMark.
inline std::vector<unsigned char> codedPropFont()
{
    return guitest::makePng(
        707, 11,
        [](cairo_t* cr)
        {
            for (int i = 0; i < 94; ++i)
                for (int x = kPropFontGlyphX[i]; x < kPropFontGlyphX[i + 1]; ++x)
                {
                    cairo_set_source_rgb(cr, (i + 1) / 255.0,
                                         (20 + 10 * (x - kPropFontGlyphX[i])) / 255.0,
                                         kPropMark / 255.0);
                    cairo_rectangle(cr, x, 0, 1, 11);
                    cairo_fill(cr);
                }
        });
}

inline Glyph propGlyphOf(const CColor& c)
{
    if (c.blue != kPropMark || c.red == 0 || (c.green - 20) % 10) return {};
    return {c.red - 1, (c.green - 20) / 10};
}

template <class Display> class SampleDisplayFixture : public kit::WindowTest
{
protected:
    void SetUp() override
    {
        install({{154, guitest::solidPng(576, 164, kDisplayBack)},
                 {161, guitest::solidPng(576, 168, kContainerBack)},
                 {139, kit::codedFixedFont(kFixedMark)},
                 {158, codedPropFont()}});
        makeFrame(false);
        CBitmap* containerBack = new CBitmap(161);
        container = new CViewContainer(CRect(kOx, kOy, kOx + 576, kOy + 164), frame, containerBack);
        containerBack->forget();
        frame->addView(container);
        CBitmap* back = new CBitmap(154);
        display = new Display(CRect(0, 0, 576, 164), &listener, 861, 164, back);
        back->forget();
        container->addView(display);
        display->setPage(0);
    }
    // Window point of a display point.
    static double wx(double x) { return kOx + x; }
    static double wy(double y) { return kOy + y; }
    CColor at(int x, int y) const { return pixel((int)wx(x), (int)wy(y)); }
    // The text drawn in the fixed coded font from display point (x, y) on, one
    // 6-pixel cell at a time, until a cell shows no glyph (at most `most` cells).
    std::string textAt(int x, int y, int most = 40) const
    {
        std::string text;
        for (int i = 0; i < most; ++i)
        {
            const Glyph g = kit::glyphOf(at(x + 6 * i, y), kFixedMark);
            if (g.index < 0 || g.column != 0) break;
            text += (char)(g.index + 32);
        }
        return text;
    }

    CViewContainer* container = nullptr;
    Display* display = nullptr;
};

// Draws into a 576 x 164 black bitmap in the display's coordinates.
struct Canvas
{
    Canvas() : bitmap(576, 164), context(nullptr, &bitmap, true) {}
    CColor at(int x, int y) const { return bitmap.getPixel(x, y); }
    CBitmap bitmap;
    COffscreenContext context;
};

// Every bitmap as the library has it.
inline void installRealArtwork()
{
    std::map<int, std::vector<unsigned char>> all;
    for (int id = 128; id <= 175; ++id)
        all[id] = kit::realPng(id);
    guitest::installResources(all);
}

// A display on the real artwork, in its container of a 597 x 700 window.
template <class Display> struct RealDisplay
{
    RealDisplay() : frame(CRect(0, 0, 597, 700), nullptr, nullptr)
    {
        CBitmap* back = new CBitmap(128);
        frame.setBackground(back);
        back->forget();
        CBitmap* containerBack = new CBitmap(161);
        auto* container = new CViewContainer(CRect(10, 386, 586, 550), &frame, containerBack);
        containerBack->forget();
        frame.addView(container);
        CBitmap* displayBack = new CBitmap(154);
        display = new Display(CRect(0, 0, 576, 164), &listener, 861, 164, displayBack);
        displayBack->forget();
        container->addView(display);
    }
    // Draws the display and adds the window's band around it to the sheet.
    void snap(kit::SnapshotSheet& sheet)
    {
        display->setDirty(true);
        frame.idle();
        sheet.add(&frame, CRect(0, 378, 597, 558));
    }
    guitest::RecordingListener listener;
    CFrame frame;
    Display* display = nullptr;
};

} // namespace displaykit
