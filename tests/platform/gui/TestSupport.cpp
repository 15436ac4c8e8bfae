/*
 * Feeds the GUI tests with images made in memory and records what controls report. Test images are
 * painted with cairo, encoded as PNG and kept by id in a shared store, from which a provider
 * function serves CBitmap. The recording listener turns callbacks into short text lines, and the
 * recording editor appends its host calls and idle steps to the same log, so a test can compare
 * the order of everything in one list. Resources have to be installed before the bitmaps that use
 * them are created.
 */
#include "tests/platform/gui/TestSupport.h"

#include "platform/os/OsFiles.h"
#include "tests/support/TestFolder.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>

namespace guitest
{

namespace
{
// Frees the font and drawing caches after the last test, for a clean leak check.
class GraphicsCleanup : public ::testing::Environment
{
public:
    void TearDown() override { releaseGraphicsCaches(); }
};
// Registration happens during static initialisation, before the tests run. GoogleTest takes
// ownership of the object, so nothing here deletes it.
const ::testing::Environment* const cleanup =
    ::testing::AddGlobalTestEnvironment(new GraphicsCleanup);

std::mutex resourceMutex;
std::map<int, std::vector<unsigned char>> store;

// Hands out a pointer into the store, not a copy, so the bytes last only until that entry is
// replaced or cleared. An unknown id returns false and leaves the outputs untouched.
bool provider(int id, const unsigned char** data, size_t* size)
{
    std::lock_guard<std::mutex> lock(resourceMutex);
    auto it = store.find(id);
    if (it == store.end()) return false;
    *data = it->second.data();
    *size = it->second.size();
    return true;
}

// Cairo may deliver the PNG in several pieces, so each one is added at the end of the vector.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length)
{
    auto* out = static_cast<std::vector<unsigned char>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

void source(cairo_t* cr, const CColor& c)
{
    cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}
} // namespace

std::vector<unsigned char> makePng(int w, int h, const std::function<void(cairo_t*)>& paint)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    // Hard edges keep each pixel in one exact colour, which the pixel comparisons rely on.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    paint(cr);
    cairo_destroy(cr);
    std::vector<unsigned char> bytes;
    cairo_surface_write_to_png_stream(s, appendBytes, &bytes);
    cairo_surface_destroy(s);
    return bytes;
}

std::vector<unsigned char> bandsPng(int w, int bandHeight, const std::vector<CColor>& colours)
{
    return makePng(w, bandHeight * (int)colours.size(),
                   [&](cairo_t* cr)
                   {
                       // SOURCE replaces the pixel, alpha included, so a translucent colour is
                       // stored as given and not blended.
                       cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
                       for (size_t i = 0; i < colours.size(); ++i)
                       {
                           source(cr, colours[i]);
                           cairo_rectangle(cr, 0, (double)i * bandHeight, w, bandHeight);
                           cairo_fill(cr);
                       }
                   });
}

std::vector<unsigned char> solidPng(int w, int h, CColor colour)
{
    return bandsPng(w, h, {colour});
}

void installResources(std::map<int, std::vector<unsigned char>> resources)
{
    {
        // The inner block releases the lock before CBitmap is called. The mutex is not recursive,
        // so a provider call made from there would otherwise block.
        std::lock_guard<std::mutex> lock(resourceMutex);
        store = std::move(resources);
    }
    CBitmap::setResourceProvider(provider);
}

void addResource(int id, std::vector<unsigned char> png)
{
    {
        std::lock_guard<std::mutex> lock(resourceMutex);
        // Replaces an existing image with the same id and keeps the others, unlike
        // installResources.
        store[id] = std::move(png);
    }
    CBitmap::setResourceProvider(provider);
}

void clearResources()
{
    std::lock_guard<std::mutex> lock(resourceMutex);
    // The provider stays registered; with an empty store it returns false for every id.
    store.clear();
}

std::string testTmp()
{
    return morva::testsupport::testFolder("/tmp/morva-gui-tests");
}

bool near(const CColor& a, const CColor& b, int tolerance)
{
    // Each channel, alpha included, must be within the tolerance by itself; differences are not
    // summed.
    auto d = [tolerance](int x, int y) { return std::abs(x - y) <= tolerance; };
    return d(a.red, b.red) && d(a.green, b.green) && d(a.blue, b.blue) && d(a.alpha, b.alpha);
}

std::string str(const CColor& c)
{
    char buf[48];
    std::snprintf(buf, sizeof(buf), "(%d,%d,%d,%d)", c.red, c.green, c.blue, c.alpha);
    return buf;
}

// ------------------------------------------------------------------ recording

static std::string tagText(CControl* c)
{
    return c ? std::to_string(c->getTag()) : "?";
}

bool RecordingListener::onFilesDragged(CControl* control, CDragContainer* drag, bool dragOut)
{
    log.push_back("dragged " + tagText(control) + (dragOut ? " out" : " in") + " " +
                  std::to_string(drag ? drag->getCount() : -1));
    return true;
}

void RecordingListener::onFilesDragHover(CControl* control, CDragContainer* drag, bool entering)
{
    log.push_back("draghover " + tagText(control) + (entering ? " enter" : " leave"));
}

void RecordingListener::valueChanged(CControl* control)
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), "changed %s %.3f", tagText(control).c_str(),
                  control->getValue());
    // Log gets an entry for every report, while values and words grow only here and so stay in
    // step with each other. The word is the one stored in the control at the time of the report.
    log.push_back(buf);
    values.push_back(control->getValue());
    words.push_back(control->lastMouseButtons);
}

void RecordingListener::controlBeginEdit(CControl* control)
{
    log.push_back("begin " + tagText(control));
}

void RecordingListener::controlEndEdit(CControl* control)
{
    log.push_back("end " + tagText(control));
}

void RecordingListener::onControlHovered(CControl* control)
{
    log.push_back("hover " + tagText(control));
}

size_t RecordingListener::count(const std::string& prefix) const
{
    size_t n = 0;
    for (const std::string& s : log)
        if (s.compare(0, prefix.size(), prefix) == 0) ++n;
    return n;
}

void RecordingEditor::doIdleStuff()
{
    // Logged before drawing, so "idle" precedes anything the redraw itself may add.
    log.log.push_back("idle");
    if (frame) frame->idle();
}

void RecordingEditor::beginEdit(long index)
{
    log.log.push_back("host-begin " + std::to_string(index));
}

void RecordingEditor::endEdit(long index)
{
    log.log.push_back("host-end " + std::to_string(index));
}

} // namespace guitest
