// The real plug-in library in a Linux host's window: effEditOpen with the host's
// parent window gives the editor's frame an X11 child window of 597 x 700, the host's
// idle calls draw it, effEditClose takes it away.
#include "tests/platform/x11/PluginSupport.h"

#include "platform/gui/x11/X11Connection.h"
#include "platform/gui/x11/X11Menu.h"
#include "platform/vst/VstAbi.h"

#include <X11/Xutil.h>
#include <dlfcn.h>

#include <X11/extensions/XTest.h>
#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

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
    giveContentRoot(effect, guitest::testTmp() + "/plugin-content");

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
Window findNamed(Display* d, const char* wanted, int skip = 0);
Window findMenu(Display* d)
{
    return findNamed(d, "morva-menu");
}

// The topmost mapped child of the root with that name (skip: how many to pass over).
Window findNamed(Display* d, const char* wanted, int skip)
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
            if (std::strcmp(name, wanted) == 0 && skip-- == 0) found = children[i];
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
    AEffect* effect = openPlugin();
    ASSERT_NE(effect, nullptr);
    giveContentRoot(effect, guitest::testTmp() + "/plugin-content");

    Display* d = x11::openDisplayRetrying();
    ASSERT_NE(d, nullptr);
    Window parent = 0;
    const Window editor = openInHostWindow(d, effect, 20, parent);
    ASSERT_NE(editor, 0u);

    auto idleFor = [&](int ms) { idleEditor(effect, ms); };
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

namespace
{

// What the user sees around the editor (the screen's pixels, pop-ups included).
void writeScreen(Display* d, int x, int y, int w, int h, const std::string& name)
{
    cairo_surface_t* screen = grabWindow(d, DefaultRootWindow(d));
    if (!screen) return;
    const int sw = cairo_image_surface_get_width(screen);
    const int sh = cairo_image_surface_get_height(screen);
    x = std::max(0, x), y = std::max(0, y);
    w = std::min(w, sw - x), h = std::min(h, sh - y);
    cairo_surface_t* part = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* c = cairo_create(part);
    cairo_set_source_surface(c, screen, -x, -y);
    cairo_paint(c);
    cairo_destroy(c);
    writeSurface(part, name);
    cairo_surface_destroy(part);
    cairo_surface_destroy(screen);
}

void tapKey(Display* d, KeySym sym, bool shift = false)
{
    if (shift) XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Shift_L), True, CurrentTime);
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), True, CurrentTime);
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), False, CurrentTime);
    if (shift) XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Shift_L), False, CurrentTime);
    XSync(d, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
}

Window waitForNamed(Display* d, const char* name, int skip = 0)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    Window w = 0;
    while (!(w = findNamed(d, name, skip)) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return w;
}

// In the editor's own file dialog of that title: the name typed into its name
// field and one Return; true when the dialog closed. Screenshots before and
// after typing (shot-dialog.png, shot-typed.png).
bool typeIntoDialog(Display* d2, const char* title, const char* name, const std::string& shot)
{
    Window dialog = waitForNamed(d2, title);
    if (!dialog) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int dx = 0, dy = 0;
    Window c;
    XTranslateCoordinates(d2, dialog, DefaultRootWindow(d2), 0, 0, &dx, &dy, &c);
    XWindowAttributes a{};
    XGetWindowAttributes(d2, dialog, &a);
    writeScreen(d2, dx, dy, a.width, a.height, shot + "-dialog.png");
    XTestFakeMotionEvent(d2, DefaultScreen(d2), dx + 200, dy + 352, CurrentTime);
    XSync(d2, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    XTestFakeButtonEvent(d2, 1, True, CurrentTime);
    XSync(d2, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    XTestFakeButtonEvent(d2, 1, False, CurrentTime);
    XSync(d2, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (const char* p = name; *p; ++p)
    {
        char one[2] = {*p, 0};
        tapKey(d2, *p == '.' ? XK_period : XStringToKeysym(one));
    }
    writeScreen(d2, dx, dy, a.width, a.height, shot + "-typed.png");
    tapKey(d2, XK_Return); // one Return opens the file
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (findNamed(d2, title) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return !findNamed(d2, title);
}

// A mono 16-bit WAV file of a sine tone.
void writeToneWav(const std::string& path, int frames)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + 2 * (uint32_t)frames);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16), u16(1), u16(1), u32(44100), u32(88200), u16(2), u16(16);
    std::fwrite("data", 1, 4, f);
    u32(2 * (uint32_t)frames);
    for (int i = 0; i < frames; ++i)
        u16((uint16_t)(int16_t)(20000 * std::sin(2 * 3.14159265 * 440 * i / 44100.0)));
    std::fclose(f);
}

// Pad 1's note (60) played through the host interface: the loudest sample of
// the first output in about 0.1 s.
float playPadOne(AEffect* effect)
{
    sendNote(effect, 60, 127);
    std::vector<std::vector<float>> out(16, std::vector<float>(512));
    std::vector<float*> ptrs;
    for (auto& o : out)
        ptrs.push_back(o.data());
    float peak = 0;
    for (int b = 0; b < 8; ++b)
    {
        effect->processReplacing(effect, nullptr, ptrs.data(), 512);
        for (float v : out[0])
            peak = std::max(peak, std::fabs(v));
    }
    return peak;
}

} // namespace

// A user in a Linux host without a dialog program: MENU opens the main menu,
// "Load Drumkit" opens the editor's own file dialog in the kits folder, the
// kit's name typed there and one Return load it; the browser menu lists the
// kits. Screenshots of both menus are written for people to look at.
TEST(PluginWindow, TheMainMenuLoadsADrumkitThroughTheOwnFileDialog)
{
    SKIP_WITHOUT_DISPLAY();
    OwnDialogsInScope ownDialogs;
    AEffect* effect = openPlugin();
    ASSERT_NE(effect, nullptr);
    const std::string root = guitest::testTmp() + "/menu-content";
    std::system(("rm -rf '" + root + "'").c_str());
    giveContentRoot(effect, root);
    std::system(("mkdir -p '" + root + "/Wav'").c_str());
    // The fixture kit: saved by the plug-in itself, with pad 1's volume at 0.25.
    const std::string kit = root + "/Kits/fixture.vdk";
    constexpr int32_t kPadOneVolume = 152;
    effect->setParameter(effect, kPadOneVolume, 0.25f);
    sendPath(effect, kit);
    effect->setParameter(effect, 818, 307);
    effect->setParameter(effect, kPadOneVolume, 0.9f);
    std::fclose(std::fopen((root + "/Kits/other.vdk").c_str(), "wb"));

    Display* d = x11::openDisplayRetrying();
    ASSERT_NE(d, nullptr);
    Window parent = 0;
    const Window editor = openInHostWindow(d, effect, 30, parent);
    ASSERT_NE(editor, 0u);
    auto idleFor = [&](int ms) { idleEditor(effect, ms); };
    idleFor(200);
    int ex = 0, ey = 0;
    Window child;
    XTranslateCoordinates(d, editor, DefaultRootWindow(d), 0, 0, &ex, &ey, &child);
    auto clickAt = [&](int x, int y)
    {
        XTestFakeMotionEvent(d, DefaultScreen(d), ex + x, ey + y, CurrentTime);
        XSync(d, False);
        idleFor(30);
        // Pressed and released before the next idle: the pop-up that the press
        // opens runs its loop inside that idle call.
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XSync(d, False);
    };

    // The menus and the dialogs run their own loops inside the host's idle call: a
    // second connection acts as the user while the host idles after the click.
    auto asUser = [&](int x, int y, int seconds, const std::function<bool(Display*)>& act)
    {
        std::atomic<bool> done{false}, ok{false};
        std::thread user(
            [&]
            {
                if (Display* d2 = x11::openDisplayRetrying())
                {
                    ok = act(d2);
                    XCloseDisplay(d2);
                }
                done = true;
            });
        clickAt(x, y);
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done && std::chrono::steady_clock::now() < end)
            idleFor(20);
        user.join();
        idleFor(50);
        return ok.load();
    };

    // MENU, then "Load" and its first entry "Load Drumkit", then the kit's name.
    EXPECT_TRUE(asUser(110, 54, 15,
                       [&](Display* d2)
                       {
                           if (!waitForNamed(d2, "morva-menu")) return false;
                           tapKey(d2, XK_Down);  // "Load"
                           tapKey(d2, XK_Right); // its submenu, "Load Drumkit" first
                           if (!waitForNamed(d2, "morva-menu", 1)) return false;
                           std::this_thread::sleep_for(std::chrono::milliseconds(150));
                           writeScreen(d2, ex, ey, 597 + 260, 420, "main-menu-open.png");
                           tapKey(d2, XK_Return);
                           return typeIntoDialog(d2, "Load Drumkit", "fixture.vdk", "load-drumkit");
                       }));
    EXPECT_NEAR(effect->getParameter(effect, kPadOneVolume), 0.25f, 1e-6f); // the kit is back

    // The browser menu: the kits folder's files.
    EXPECT_TRUE(asUser(95, 24, 5,
                       [&](Display* d2)
                       {
                           if (!waitForNamed(d2, "morva-menu")) return false;
                           std::this_thread::sleep_for(std::chrono::milliseconds(150));
                           writeScreen(d2, ex, ey, 597, 300, "browser-menu-open.png");
                           tapKey(d2, XK_Escape);
                           return true;
                       }));

    // LOAD: the sample dialog of the selected pad; the chosen WAV plays from pad 1's note.
    writeToneWav(root + "/Wav/tone.wav", 8000);
    EXPECT_TRUE(asUser(526, 566, 10,
                       [&](Display* d2) {
                           return typeIntoDialog(d2, "Load Shot to 1", "tone.wav", "load-sample");
                       }));
    effect->setParameter(effect, kPadOneVolume, 0.7937005f); // the kit had turned it down
    EXPECT_GT(playPadOne(effect), 0.05f);

    effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0);
    XDestroyWindow(d, parent);
    XCloseDisplay(d);
}

// A user in a Linux host whose plug-in knows no content folder: at the window's
// first idle the question, then (after a cancelled chooser) the alert open over
// the editor as boxes of its window, so that the window manager keeps them above
// the editor that waits for them.
TEST(PluginWindow, TheContentFolderQuestionsOpenOverTheEditor)
{
    SKIP_WITHOUT_DISPLAY();
    OwnDialogsInScope ownDialogs;
    AEffect* effect = openPlugin();
    ASSERT_NE(effect, nullptr);
    Display* d = x11::openDisplayRetrying();
    ASSERT_NE(d, nullptr);
    // A root that is no folder: the first idle asks for another.
    const std::string missing = guitest::testTmp() + "/no-such-content-root";
    std::system(("rm -rf '" + missing + "'").c_str());
    sendPath(effect, missing); // not giveContentRoot, which makes the folder
    effect->setParameter(effect, 818, 399);

    struct Seen
    {
        bool found = false;
        Window transientFor = 0;
        int x = 0, y = 0;
    };
    Seen question, alert;
    auto look = [](Display* d2, const char* title, Seen& seen)
    {
        const Window w = waitForNamed(d2, title);
        if (!w) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        seen.found = true;
        XGetTransientForHint(d2, w, &seen.transientFor);
        Window child;
        XTranslateCoordinates(d2, w, DefaultRootWindow(d2), 0, 0, &seen.x, &seen.y, &child);
        return true;
    };
    std::atomic<bool> done{false};
    std::thread user(
        [&]
        {
            if (Display* d2 = x11::openDisplayRetrying())
            {
                if (look(d2, "Folder Location for MorvaData not found", question))
                {
                    tapKey(d2, XK_Return);
                    if (waitForNamed(d2, "Choose a folder"))
                    {
                        std::this_thread::sleep_for(std::chrono::milliseconds(200));
                        tapKey(d2, XK_Escape);
                    }
                    if (look(d2, "Alert!", alert)) tapKey(d2, XK_Return);
                }
                XCloseDisplay(d2);
            }
            done = true;
        });
    Window parent = 0;
    const Window editor = openInHostWindow(d, effect, 30, parent);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done && std::chrono::steady_clock::now() < end)
        idleEditor(effect, 20);
    user.join();
    idleEditor(effect, 50);
    // The preferences are shared with the other tests: they get a content root back,
    // so that no later window asks.
    giveContentRoot(effect, guitest::testTmp() + "/plugin-content");
    ASSERT_NE(editor, 0u);
    int ex = 0, ey = 0;
    Window child;
    XTranslateCoordinates(d, editor, DefaultRootWindow(d), 0, 0, &ex, &ey, &child);
    for (const Seen* s : {&question, &alert})
    {
        EXPECT_TRUE(s->found);
        EXPECT_EQ(s->transientFor, editor);
        EXPECT_EQ(s->x, ex + (597 - 380) / 2); // centred across the editor
        EXPECT_GT(s->y, ey);
        EXPECT_LT(s->y, ey + 700);
    }

    effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0);
    XDestroyWindow(d, parent);
    XCloseDisplay(d);
}
