// The real plug-in library in a Linux host's window: effEditOpen with the host's
// parent window gives the editor's frame an X11 child window of 597 x 700, the host's
// idle calls draw it, effEditClose takes it away.
#include "tests/x11/X11TestSupport.h"

#include "platform/gui/x11/X11Connection.h"
#include "platform/gui/x11/X11Menu.h"
#include "platform/vst/VstAbi.h"

#include <X11/Xutil.h>
#include <dlfcn.h>

#include <X11/extensions/XTest.h>
#include <cairo.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

using namespace x11test;

TEST(PluginWindow, TheEditorOpensDrawsAndClosesInTheHostsWindow)
{
    SKIP_WITHOUT_DISPLAY();
    // Kept loaded: the library's own singletons stay reachable for the leak check.
    void* library = dlopen(MORVA_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    using Entry = AEffect* (*)(audioMasterCallback);
    auto entry = (Entry)dlsym(library, "VSTPluginMain");
    ASSERT_NE(entry, nullptr);
    AEffect* effect = entry(pluginHostCallback);
    ASSERT_NE(effect, nullptr);
    ASSERT_TRUE(effect->flags & effFlagsHasEditor);
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0);

    Display* d = x11::openDisplayRetrying();
    ASSERT_NE(d, nullptr);
    Window parent = XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 10, 640, 760, 0, 0, 0);
    XMapWindow(d, parent);
    XSync(d, False);

    ERect* rect = nullptr;
    ASSERT_EQ(effect->dispatcher(effect, effEditGetRect, 0, 0, &rect, 0), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 597);
    EXPECT_EQ(rect->bottom - rect->top, 700);

    for (int round = 0; round < 2; ++round)
    {
        EXPECT_EQ(
            effect->dispatcher(effect, effEditOpen, 0, (VstIntPtr)d, (void*)(uintptr_t)parent, 0),
            1);
        XSync(d, False);
        Window editor = firstChildOf(d, parent);
        ASSERT_NE(editor, 0u);
        XWindowAttributes a{};
        ASSERT_TRUE(XGetWindowAttributes(d, editor, &a));
        EXPECT_EQ(a.width, 597);
        EXPECT_EQ(a.height, 700);

        // The host idles; the editor's timer draws the window (the background image).
        bool drawn = false;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!drawn && std::chrono::steady_clock::now() < end)
        {
            effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            XImage* image = XGetImage(d, editor, 0, 0, 597, 700, AllPlanes, ZPixmap);
            if (!image) continue;
            int lit = 0;
            for (int y = 0; y < 700; y += 20)
                for (int x = 0; x < 597; x += 20)
                    if (XGetPixel(image, x, y) & 0xFFFFFF) ++lit;
            XDestroyImage(image);
            drawn = lit > 100;
        }
        EXPECT_TRUE(drawn);

        effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0);
        XSync(d, False);
        EXPECT_EQ(firstChildOf(d, parent), 0u);
    }

    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0);
    XDestroyWindow(d, parent);
    XCloseDisplay(d);
}

namespace
{

// The mapped pop-up menu window of the editor (a child of the root), or 0.
Window findMenu(Display* d)
{
    Window rootReturn, parentReturn, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &rootReturn, &parentReturn, &children, &count))
        return 0;
    for (unsigned i = count; i-- > 0 && !found;)
    {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
        char* name = nullptr;
        if (XFetchName(d, children[i], &name) && name)
        {
            if (std::strcmp(name, "morva-menu") == 0) found = children[i];
            XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}

} // namespace

// A user in a Linux host: clicking a pad selects it in the engine, dragging a knob
// changes its parameter, a pop-up menu's entry reaches the engine, and the editor
// opens and closes twenty times.
TEST(PluginWindow, ClicksKnobsAndMenusReachTheEngine)
{
    SKIP_WITHOUT_DISPLAY();
    void* library = dlopen(MORVA_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto entry = (AEffect * (*)(audioMasterCallback)) dlsym(library, "VSTPluginMain");
    ASSERT_NE(entry, nullptr);
    AEffect* effect = entry(pluginHostCallback);
    ASSERT_NE(effect, nullptr);
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0);

    Display* d = x11::openDisplayRetrying();
    ASSERT_NE(d, nullptr);
    Window parent = XCreateSimpleWindow(d, DefaultRootWindow(d), 20, 20, 640, 760, 0, 0, 0);
    XMapWindow(d, parent);
    XSync(d, False);
    ASSERT_EQ(effect->dispatcher(effect, effEditOpen, 0, (VstIntPtr)d, (void*)(uintptr_t)parent, 0),
              1);
    XSync(d, False);
    Window editor = firstChildOf(d, parent);
    ASSERT_NE(editor, 0u);

    auto idleFor = [&](int ms)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end)
        {
            effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    auto idleUntil = [&](auto done)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < end)
            idleFor(10);
        return done();
    };
    idleFor(100);
    int ex = 0, ey = 0;
    Window child;
    XTranslateCoordinates(d, editor, DefaultRootWindow(d), 0, 0, &ex, &ey, &child);
    auto moveTo = [&](int x, int y)
    {
        XTestFakeMotionEvent(d, DefaultScreen(d), ex + x, ey + y, CurrentTime);
        XSync(d, False);
    };
    auto button = [&](bool press)
    {
        XTestFakeButtonEvent(d, 1, press ? True : False, CurrentTime);
        XSync(d, False);
    };

    // Pad 3 (the third of the top row) at its place in the layout.
    moveTo(12 + 72 * 2 + 34, 329 + 11);
    idleFor(30);
    button(true);
    idleFor(30);
    button(false);
    EXPECT_TRUE(idleUntil([&] { return effect->getParameter(effect, 745) == 2 * 0.0625f; }));

    // The master volume knob, dragged upwards.
    const float before = effect->getParameter(effect, 1);
    moveTo(553 + 16, 10 + 16);
    idleFor(30);
    button(true);
    idleFor(30);
    for (int k = 1; k <= 6; ++k)
    {
        moveTo(553 + 16, 10 + 16 - 6 * k);
        idleFor(15);
    }
    button(false);
    EXPECT_TRUE(idleUntil([&] { return effect->getParameter(effect, 1) > before + 0.05f; }));

    // The groove menu: its pop-up runs its own loop inside the host's idle call, so
    // a second connection chooses the third entry once the pop-up is shown.
    std::atomic<bool> chose{false};
    std::thread chooser(
        [&]
        {
            Display* d2 = x11::openDisplayRetrying();
            if (!d2) return;
            Window menu = 0;
            auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!menu && std::chrono::steady_clock::now() < end)
            {
                menu = findMenu(d2);
                if (!menu) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (menu)
            {
                int mx = 0, my = 0;
                Window c;
                XTranslateCoordinates(d2, menu, DefaultRootWindow(d2), 0, 0, &mx, &my, &c);
                const int itemY = x11::MenuMetrics::kBorder + 2 * x11::MenuMetrics::kItemHeight +
                                  x11::MenuMetrics::kItemHeight / 2;
                XTestFakeMotionEvent(d2, DefaultScreen(d2), mx + 30, my + itemY, CurrentTime);
                XSync(d2, False);
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
                XTestFakeButtonEvent(d2, 1, True, CurrentTime);
                XSync(d2, False);
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                XTestFakeButtonEvent(d2, 1, False, CurrentTime);
                XSync(d2, False);
                chose = true;
            }
            XCloseDisplay(d2);
        });
    moveTo(260, 54);
    idleFor(30);
    button(true);
    idleFor(30);
    button(false);
    const bool grooveSet = idleUntil([&] { return effect->getParameter(effect, 870) == 2.f; });
    chooser.join();
    EXPECT_TRUE(chose.load());
    EXPECT_TRUE(grooveSet);

    // Closing and opening twenty times leaves one child window each time and none after.
    for (int round = 0; round < 20; ++round)
    {
        effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0);
        XSync(d, False);
        ASSERT_EQ(firstChildOf(d, parent), 0u) << round;
        ASSERT_EQ(
            effect->dispatcher(effect, effEditOpen, 0, (VstIntPtr)d, (void*)(uintptr_t)parent, 0),
            1);
        XSync(d, False);
        ASSERT_NE(firstChildOf(d, parent), 0u) << round;
        idleFor(5);
    }
    // A screenshot of the editor in the host's window, for people to look at.
    idleFor(300);
    cairo_surface_t* shot = grabWindow(d, firstChildOf(d, parent));
    ASSERT_NE(shot, nullptr);
    writeSurface(shot, "editor-in-host.png");
    cairo_surface_destroy(shot);
    effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0);
    XDestroyWindow(d, parent);
    XCloseDisplay(d);
}
