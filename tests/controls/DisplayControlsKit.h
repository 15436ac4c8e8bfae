// Test helpers shared by the tests of the parameter display, the switches,
// the slider, the meter and the sample display: coded bitmap fixtures whose
// pixels tell which glyph or frame was drawn, a window fixture, and snapshot
// sheets written to the tests' folder for people to look at.
#pragma once

#include "resources/Resources.h"
#include "tests/platform/gui/TestSupport.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace kit
{

// The built-in artwork of bitmap `id`, as PNG bytes.
inline std::vector<unsigned char> realPng(int id)
{
    const unsigned char* data = nullptr;
    size_t size = 0;
    if (!morvaPngResource(id, &data, &size)) return {};
    return std::vector<unsigned char>(data, data + size);
}

// A font strip w x h whose glyph cells (6 pixels wide) carry their index and
// column: red = index + 1, green = 20 + 40 x column, blue = `mark`. A pixel
// drawn from it tells which glyph cell and column it came from.
inline std::vector<unsigned char> codedFixedFont(int mark, int w = 666, int h = 8)
{
    return guitest::makePng(w, h,
                            [&](cairo_t* cr)
                            {
                                for (int x = 0; x < w; ++x)
                                {
                                    const int index = x / 6, column = x % 6;
                                    cairo_set_source_rgb(cr, (index + 1) / 255.0,
                                                         (20 + 40 * column) / 255.0, mark / 255.0);
                                    cairo_rectangle(cr, x, 0, 1, h);
                                    cairo_fill(cr);
                                }
                            });
}

// Glyph cell and column of a pixel drawn from a coded strip with `mark`;
// {-1, -1} when the pixel did not come from it.
struct Glyph
{
    int index = -1;
    int column = -1;
    bool operator==(const Glyph& o) const { return index == o.index && column == o.column; }
};
inline Glyph glyphOf(const CColor& c, int mark)
{
    if (c.blue != mark || c.red == 0 || (c.green - 20) % 40 != 0) return {};
    return {c.red - 1, (c.green - 20) / 40};
}
inline Glyph glyphOfChar(char c, int column = 0)
{
    return {(unsigned char)c - 32, column};
}
inline std::ostream& operator<<(std::ostream& os, const Glyph& g)
{
    return os << "glyph " << g.index << " column " << g.column;
}

// A strip of `frames` stacked images of w x frameHeight; image k is solid
// (40 + 20k, 90, 30).
inline CColor frameColour(int k)
{
    return MakeCColor((uint8_t)(40 + 20 * k), 90, 30);
}
inline std::vector<unsigned char> codedFrames(int w, int frameHeight, int frames)
{
    std::vector<CColor> colours;
    for (int k = 0; k < frames; ++k)
        colours.push_back(frameColour(k));
    return guitest::bandsPng(w, frameHeight, colours);
}
// Image index of a pixel drawn from codedFrames, -1 when none.
inline int frameOf(const CColor& c)
{
    if (c.green != 90 || c.blue != 30 || c.red < 40 || (c.red - 40) % 20) return -1;
    return (c.red - 40) / 20;
}

// Several areas of the window, enlarged and stacked, in one PNG.
class SnapshotSheet
{
public:
    explicit SnapshotSheet(int scale = 3) : scale(scale) {}
    ~SnapshotSheet()
    {
        for (cairo_surface_t* s : parts)
            cairo_surface_destroy(s);
    }
    SnapshotSheet(const SnapshotSheet&) = delete;
    SnapshotSheet& operator=(const SnapshotSheet&) = delete;

    // Copies `area` of the frame's screen as it is now (redraw it first).
    void add(CFrame* frame, const CRect& area)
    {
        const int w = (int)area.getWidth() * scale, h = (int)area.getHeight() * scale;
        cairo_surface_t* part = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(part);
        cairo_scale(cr, scale, scale);
        cairo_surface_flush(frame->getScreenSurface());
        cairo_set_source_surface(cr, frame->getScreenSurface(), -area.left, -area.top);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_destroy(cr);
        parts.push_back(part);
    }

    // Writes the sheet as <tests folder>/<name>.png; returns the path ("" on failure).
    std::string write(const std::string& name) const
    {
        int w = 1, h = gap;
        for (cairo_surface_t* p : parts)
        {
            w = std::max(w, cairo_image_surface_get_width(p) + 2 * gap);
            h += cairo_image_surface_get_height(p) + gap;
        }
        cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(sheet);
        cairo_set_source_rgb(cr, 0.85, 0.2, 0.85); // magenta between the parts
        cairo_paint(cr);
        int y = gap;
        for (cairo_surface_t* p : parts)
        {
            cairo_set_source_surface(cr, p, gap, y);
            cairo_paint(cr);
            y += cairo_image_surface_get_height(p) + gap;
        }
        cairo_destroy(cr);
        const std::string path = guitest::testTmp() + "/" + name + ".png";
        const bool ok = cairo_surface_write_to_png(sheet, path.c_str()) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(sheet);
        return ok ? path : std::string();
    }

private:
    int scale;
    int gap = 4;
    std::vector<cairo_surface_t*> parts;
};

// A 597 x 700 window without an editor interface (so that the listener's log
// holds only the control's own calls), on the real window background or on
// black.
class WindowTest : public ::testing::Test
{
protected:
    // Resources: the real artwork for every id, then `overrides` on top.
    void install(const std::map<int, std::vector<unsigned char>>& overrides = {})
    {
        std::map<int, std::vector<unsigned char>> all;
        for (int id = 128; id <= 175; ++id)
            all[id] = realPng(id);
        for (const auto& [id, png] : overrides)
            all[id] = png;
        guitest::installResources(std::move(all));
    }
    void makeFrame(bool windowBackground)
    {
        frame = new CFrame(CRect(0, 0, 597, 700), nullptr, nullptr);
        if (windowBackground)
        {
            CBitmap* back = new CBitmap(128);
            frame->setBackground(back);
            back->forget();
        }
    }
    void TearDown() override
    {
        delete frame;
        frame = nullptr;
        guitest::clearResources();
    }
    template <class T> T* add(T* view)
    {
        frame->addView(view);
        return view;
    }
    void redraw() { frame->redrawAll(); }
    CColor pixel(int x, int y) const { return frame->getPixel(x, y); }

    guitest::RecordingListener listener;
    CFrame* frame = nullptr;
};

// Joins a log into one line for readable failures.
inline std::string joined(const std::vector<std::string>& log)
{
    std::string s;
    for (const std::string& e : log)
        s += (s.empty() ? "" : " | ") + e;
    return s;
}

} // namespace kit
