// Helpers of the GUI tests: PNG fixtures made with cairo, a resource provider over
// them, a recording listener and a recording editor interface.
#pragma once

#include "platform/gui/Toolkit.h"

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace guitest
{

// Draws a w x h image with `paint` (a cairo context on a transparent surface) and
// returns its PNG bytes.
std::vector<unsigned char> makePng(int w, int h, const std::function<void(cairo_t*)>& paint);
// A PNG of horizontal bands of the given colours (each `bandHeight` high).
std::vector<unsigned char> bandsPng(int w, int bandHeight, const std::vector<CColor>& colours);
std::vector<unsigned char> solidPng(int w, int h, CColor colour);

// Installs a provider answering from `resources` (id -> PNG bytes).
void installResources(std::map<int, std::vector<unsigned char>> resources);
void addResource(int id, std::vector<unsigned char> png);
void clearResources();

// The tests' folder for files (created when missing).
std::string testTmp();

bool near(const CColor& a, const CColor& b, int tolerance = 2);
std::string str(const CColor& c);

// Listener that logs every call as text.
class RecordingListener : public CControlListener
{
public:
    bool onFilesDragged(CControl* control, CDragContainer* drag, bool dragOut) override;
    void onFilesDragHover(CControl* control, CDragContainer* drag, bool entering) override;
    void valueChanged(CControl* control) override;
    void controlBeginEdit(CControl* control) override;
    void controlEndEdit(CControl* control) override;
    void onControlHovered(CControl* control) override;

    // Entries like "begin 5", "changed 5 0.500", "end 5", "hover 5", "idle".
    std::vector<std::string> log;
    std::vector<float> values;  // value at each valueChanged
    std::vector<int32_t> words; // lastMouseButtons at each valueChanged
    void clear()
    {
        log.clear();
        values.clear();
        words.clear();
    }
    size_t count(const std::string& prefix) const;
};

// Editor interface that logs begin/end edits and idle steps into a listener's log.
class RecordingEditor : public VSTGUIEditorInterface
{
public:
    explicit RecordingEditor(RecordingListener& log) : log(log) {}
    void doIdleStuff() override;
    long getKnobMode() const override { return knobMode; }
    void beginEdit(long index) override;
    void endEdit(long index) override;
    CFrame* getFrame() override { return frame; }

    RecordingListener& log;
    CFrame* frame = nullptr;
    long knobMode = kCircularMode;
};

} // namespace guitest
