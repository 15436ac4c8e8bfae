// A Windows host of our own for the window tests: loads Morva.dll, makes a top-level
// window and opens the plug-in's editor in it (effEditOpen with the HWND), pumps the
// thread's messages as a host's message loop does (no effEditIdle calls: the editor's
// timers run on the thread's own timer), moves the mouse and presses its buttons
// through the system's input, and grabs the window's pixels.
//
// Counting: the host patches the DLL's imports of the GDI calls that make and delete
// device contexts, bitmaps, fonts and brushes, so liveGdiObjects() tells how many of the
// objects the DLL made are still alive (GetGuiResources, where the system has it, is
// checked besides). windowsOfThread() counts the thread's top-level windows other than
// the host's.
//
// Window tests need a display: without one (a Wine without an X display) the system
// makes no windows and the tests skip (hasDisplay()).
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/vst/VstAbi.h"

namespace winhost
{

bool hasDisplay();
#define SKIP_WITHOUT_WINDOWS()                                                                     \
    do                                                                                             \
    {                                                                                              \
        if (!winhost::hasDisplay()) GTEST_SKIP() << "no display: the system makes no windows";     \
    } while (0)

// Messages of the calling thread for ms milliseconds (at least one pass).
void pump(int ms);
// Pumps until done() or the timeout; returns done().
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// The pointer to (x, y) of window (client coordinates), and the left button.
void moveTo(HWND window, int x, int y);
void leftButton(bool press);
void rightButton(bool press);

// The window's client area as 0xAARRGGBB pixels (alpha 0xFF), row by row.
std::vector<uint32_t> grab(HWND window, int& width, int& height);
bool writePng(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height);
// Pixels of more than tolerance in some channel apart, or -1 when the PNG cannot be
// read or differs in size (RGB only).
long differingPixels(const std::string& png, const std::vector<uint32_t>& pixels, int width,
                     int height, int tolerance);

std::string tmpPath(const std::string& name);

class PluginHost;
// The state record of the plug-in's chunk (its first zlib stream), inflated; empty
// when it cannot be read.
std::string stateRecord(PluginHost& host);

class PluginHost
{
public:
    PluginHost();
    ~PluginHost();

    bool load();
    bool openEditor();
    void closeEditor();
    HWND editorWindow() const;

    float parameter(int index) { return effect->getParameter(effect, index); }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, 0);
    }

    HMODULE module = nullptr;
    AEffect* effect = nullptr;
    HWND parent = nullptr;

    static long liveGdiObjects();
    static long systemGdiObjects();
    static int windowsOfThread(HWND except);
};

} // namespace winhost
