// The real plug-in library in a Linux host's window: effEditOpen with the host's
// parent window gives the editor's frame an X11 child window of 597 x 700, the host's
// idle calls draw it, effEditClose takes it away.
#include "X11TestSupport.h"

#include "VstAbi.h"
#include "X11Connection.h"

#include <X11/Xutil.h>
#include <dlfcn.h>

#include <chrono>
#include <thread>

using namespace x11test;

namespace
{

VstIntPtr VSTCALLBACK pluginHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    switch (opcode)
    {
    case audioMasterVersion:
        return 2400;
    case audioMasterGetSampleRate:
        return 44100;
    case audioMasterGetBlockSize:
        return 512;
    default:
        return 0;
    }
}

Window childOf(Display* d, Window parent)
{
    Window rootReturn, parentReturn, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(d, parent, &rootReturn, &parentReturn, &children, &count) && count > 0)
        found = children[0];
    if (children) XFree(children);
    return found;
}

} // namespace

TEST(PluginWindow, TheEditorOpensDrawsAndClosesInTheHostsWindow)
{
    SKIP_WITHOUT_DISPLAY();
    // Kept loaded: the library's own singletons stay reachable for the leak check.
    void* library = dlopen(MORVA_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    using Entry = AEffect* (*)(audioMasterCallback);
    auto entry = (Entry)dlsym(library, "VSTPluginMain");
    ASSERT_NE(entry, nullptr);
    AEffect* effect = entry(pluginHost);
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
        Window editor = childOf(d, parent);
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
        EXPECT_EQ(childOf(d, parent), 0u);
    }

    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0);
    XDestroyWindow(d, parent);
    XCloseDisplay(d);
}
