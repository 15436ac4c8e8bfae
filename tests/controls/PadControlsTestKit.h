// Helpers of the pad, step grid and selector tests: a headless window frame on
// the real artwork (with single bitmaps replaceable by fixtures), a bitmap that
// records every blit, and contact sheets of frame areas written as PNG files.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/Toolkit.h"
#include "platform/os/OsFiles.h"
#include "resources/Resources.h"
#include "tests/platform/gui/TestSupport.h"

namespace padkit
{

// Mouse words.
constexpr long kWLeft = kLButton;                                 // 2
constexpr long kWRight = kRButton;                                // 8
constexpr long kWShiftLeft = kShift | kLButton;                   // 18
constexpr long kWShiftRight = kShift | kRButton;                  // 24
constexpr long kWControlLeft = kControl | kLButton;               // 34
constexpr long kWControlRight = kControl | kRButton;              // 40
constexpr long kWShiftControlLeft = kShift | kControl | kLButton; // 50
constexpr long kWAltLeft = kAlt | kLButton;                       // 66
constexpr long kWShiftAltLeft = kShift | kAlt | kLButton;         // 82
constexpr long kWControlAltLeft = kControl | kAlt | kLButton;     // 98
constexpr long kWAllLeft = kShift | kControl | kAlt | kLButton;   // 114
constexpr long kWDoubleLeft = kDoubleClick | kLButton;            // 0x402

// Bitmaps by id: a fixture where one is installed, else the built-in artwork.
inline std::map<int, std::vector<unsigned char>>& fixtures()
{
    static std::map<int, std::vector<unsigned char>> store;
    return store;
}

inline bool provider(int id, const unsigned char** data, size_t* size)
{
    auto it = fixtures().find(id);
    if (it != fixtures().end())
    {
        *data = it->second.data();
        *size = it->second.size();
        return true;
    }
    return morvaPngResource(id, data, size);
}

inline void useArtwork()
{
    fixtures().clear();
    CBitmap::setResourceProvider(&provider);
}

// One blit of a recording bitmap.
struct Blit
{
    char kind; // 'd' draw, 't' drawTransparent, 'a' drawAlphaBlend
    CRect rect;
    CPoint offset;
    int alpha;
};

// A resource bitmap that logs its blits and then draws them.
class RecordingBitmap : public CBitmap
{
public:
    explicit RecordingBitmap(long id) : CBitmap(id) {}
    void draw(CDrawContext* context, const CRect& rect, const CPoint& offset) override
    {
        blits.push_back({'d', rect, offset, 255});
        CBitmap::draw(context, rect, offset);
    }
    void drawTransparent(CDrawContext* context, const CRect& rect, const CPoint& offset) override
    {
        blits.push_back({'t', rect, offset, 255});
        CBitmap::drawTransparent(context, rect, offset);
    }
    void drawAlphaBlend(CDrawContext* context, const CRect& rect, const CPoint& offset,
                        unsigned char alpha) override
    {
        blits.push_back({'a', rect, offset, alpha});
        CBitmap::drawAlphaBlend(context, rect, offset, alpha);
    }
    std::vector<Blit> blits;
};

inline std::string str(const CRect& r)
{
    char buf[96];
    std::snprintf(buf, sizeof(buf), "(%g,%g)-(%g,%g)", r.left, r.top, r.right, r.bottom);
    return buf;
}

inline std::string str(const CPoint& p)
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), "(%g,%g)", p.x, p.y);
    return buf;
}

// The headless window: 597 x 700 on the background picture, a recording
// listener and editor.
class WindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        useArtwork();
        frame = new CFrame(CRect(0, 0, 597, 700), nullptr, &editor);
        editor.frame = frame;
        CBitmap* background = new CBitmap(128);
        frame->setBackground(background);
        background->forget();
    }
    void TearDown() override
    {
        delete frame;
        fixtures().clear();
    }

    template <class T> T* add(T* view)
    {
        frame->addView(view);
        return view;
    }

    // Redraws the whole window now.
    void redraw() { frame->redrawAll(); }

    guitest::RecordingListener listener;
    guitest::RecordingEditor editor{listener};
    CFrame* frame = nullptr;
};

// Areas of the frame's screen laid out one below the other, scaled up with
// plain pixels, written as one PNG for people to look at.
class ContactSheet
{
public:
    explicit ContactSheet(int scale = 2) : scale(scale) {}
    ~ContactSheet()
    {
        for (cairo_surface_t* s : parts)
            cairo_surface_destroy(s);
    }
    ContactSheet(const ContactSheet&) = delete;
    ContactSheet& operator=(const ContactSheet&) = delete;

    void add(const CFrame& frame, const CRect& area)
    {
        const int w = (int)area.getWidth(), h = (int)area.getHeight();
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(s);
        cairo_set_source_surface(cr, frame.getScreenSurface(), -area.left, -area.top);
        cairo_paint(cr);
        cairo_destroy(cr);
        parts.push_back(s);
    }

    // Writes the sheet to $MORVA_TEST_TMP/snapshots/<name>.png; returns the path.
    std::string write(const std::string& name) const
    {
        const std::string dir = guitest::testTmp() + "/snapshots";
        os::makeFolders(dir.c_str());
        std::string path = dir + "/" + name + ".png";
        int width = 0, height = gap;
        for (cairo_surface_t* s : parts)
        {
            width = std::max(width, cairo_image_surface_get_width(s) * scale);
            height += cairo_image_surface_get_height(s) * scale + gap;
        }
        width += 2 * gap;
        cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(sheet);
        cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
        cairo_paint(cr);
        int y = gap;
        for (cairo_surface_t* s : parts)
        {
            cairo_save(cr);
            cairo_translate(cr, gap, y);
            cairo_scale(cr, scale, scale);
            cairo_set_source_surface(cr, s, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
            cairo_paint(cr);
            cairo_restore(cr);
            y += cairo_image_surface_get_height(s) * scale + gap;
        }
        cairo_destroy(cr);
        cairo_surface_write_to_png(sheet, path.c_str());
        cairo_surface_destroy(sheet);
        return path;
    }

private:
    static constexpr int gap = 6;
    int scale;
    std::vector<cairo_surface_t*> parts;
};

} // namespace padkit
