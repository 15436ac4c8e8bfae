// Morva.dll's editor in a Windows host's window: effEditOpen with the host's HWND gives
// the editor's frame a child window of 597 x 700 that the host's message loop alone
// keeps drawn; clicks, drags and the pop-up menus reach the engine; closing leaves no
// window and no GDI object behind.
#include "tests/platform/windows/WindowHost.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

using namespace winhost;

namespace
{

// Pixels of the grid that are not black.
int litPixels(HWND w)
{
    int width = 0, height = 0;
    std::vector<uint32_t> pixels = grab(w, width, height);
    int lit = 0;
    for (int y = 0; y < height; y += 20)
        for (int x = 0; x < width; x += 20)
            if (pixels[(size_t)y * width + x] & 0xFFFFFF) ++lit;
    return lit;
}

// The visible pop-up menu window of the editor, or null.
HWND findMenu()
{
    HWND w = nullptr;
    while ((w = FindWindowExA(nullptr, w, "CFrameMenu", nullptr)))
        if (IsWindowVisible(w)) return w;
    return nullptr;
}

} // namespace

TEST(EditorWindow, OpensDrawsAndClosesInTheHostsWindow)
{
    SKIP_WITHOUT_WINDOWS();
    PluginHost host;
    ASSERT_TRUE(host.load());
    ASSERT_TRUE(host.effect->flags & effFlagsHasEditor);
    ERect* rect = nullptr;
    ASSERT_EQ(host.dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 597);
    EXPECT_EQ(rect->bottom - rect->top, 700);

    ASSERT_TRUE(host.openEditor());
    HWND editor = host.editorWindow();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(GetParent(editor), host.parent);
    EXPECT_TRUE(GetWindowLongA(editor, GWL_STYLE) & WS_CHILD);
    RECT client{};
    GetClientRect(editor, &client);
    EXPECT_EQ(client.right, 597);
    EXPECT_EQ(client.bottom, 700);

    // Messages alone (no idle calls) run the timer that draws the window.
    EXPECT_TRUE(pumpUntil([&] { return litPixels(editor) > 300; }));
    pump(300);
    InvalidateRect(editor, nullptr, FALSE);
    pump(100);
    int width = 0, height = 0;
    std::vector<uint32_t> shot = grab(editor, width, height);
    const std::string png = tmpPath("editor-in-window.png");
    ASSERT_TRUE(writePng(png, shot, width, height));
    std::printf("editor in the host's window: %s\n", png.c_str());
    // The same pixels as the Linux build's headless window of a new plug-in, when
    // the Linux build's snapshot is at hand (the CI step names it).
    if (const char* reference = std::getenv("MORVA_REFERENCE_WINDOW_PNG"); reference && *reference)
    {
        long differing = differingPixels(reference, shot, width, height, 8);
        EXPECT_GE(differing, 0) << reference;
        EXPECT_LE(differing, (long)width * height / 500) << "against " << reference;
        std::printf("%ld pixels differ from %s\n", differing, reference);
    }

    host.closeEditor();
    EXPECT_EQ(host.editorWindow(), nullptr);
    EXPECT_FALSE(IsWindow(editor));
}

// A user in a Windows host: clicking a pad selects it in the engine, dragging a knob
// changes its parameter, a pop-up menu's entry reaches the engine, and the editor
// opens and closes twenty times without leaving a window or a GDI object.
TEST(EditorWindow, ClicksKnobsAndMenusReachTheEngine)
{
    SKIP_WITHOUT_WINDOWS();
    PluginHost host;
    ASSERT_TRUE(host.load());
    const long gdiBefore = PluginHost::liveGdiObjects();
    const long systemBefore = PluginHost::systemGdiObjects();
    const int windowsBefore = PluginHost::windowsOfThread(host.parent);
    ASSERT_TRUE(host.openEditor());
    HWND editor = host.editorWindow();
    ASSERT_NE(editor, nullptr);
    pumpUntil([&] { return litPixels(editor) > 300; });
    pump(100);

    // Pad 3 (the third of the top row).
    moveTo(editor, 12 + 72 * 2 + 34, 329 + 11);
    pump(30);
    leftButton(true);
    pump(30);
    leftButton(false);
    EXPECT_TRUE(pumpUntil([&] { return host.parameter(745) == 2 * 0.0625f; }));

    // The master volume knob, dragged upwards.
    const float before = host.parameter(1);
    moveTo(editor, 553 + 16, 10 + 16);
    pump(30);
    leftButton(true);
    pump(30);
    for (int k = 1; k <= 6; ++k)
    {
        moveTo(editor, 553 + 16, 10 + 16 - 6 * k);
        pump(15);
    }
    leftButton(false);
    EXPECT_TRUE(pumpUntil([&] { return host.parameter(1) > before + 0.05f; }));

    // The groove menu: its pop-up runs its own loop inside the press's message, so a
    // second thread chooses the third entry once the pop-up is shown.
    std::atomic<bool> chose{false};
    std::thread chooser(
        [&]
        {
            HWND menu = nullptr;
            auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!menu && std::chrono::steady_clock::now() < end)
            {
                menu = findMenu();
                if (!menu) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (!menu) return;
            RECT r{};
            GetWindowRect(menu, &r);
            const int itemY = 1 + 2 * 18 + 9; // border, two entries, half an entry
            SetCursorPos(r.left + 30, r.top + itemY);
            INPUT in{};
            in.type = INPUT_MOUSE;
            in.mi.dwFlags = MOUSEEVENTF_MOVE;
            SendInput(1, &in, sizeof in);
            std::this_thread::sleep_for(std::chrono::milliseconds(80));
            leftButton(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            leftButton(false);
            chose = true;
        });
    moveTo(editor, 260, 54);
    pump(30);
    leftButton(true);
    leftButton(false);
    const bool grooveSet = pumpUntil([&] { return host.parameter(870) == 2.f; });
    chooser.join();
    EXPECT_TRUE(chose.load());
    EXPECT_TRUE(grooveSet);
    pumpUntil([] { return findMenu() == nullptr; });
    EXPECT_EQ(findMenu(), nullptr);

    // Twenty closes and opens: one child window while open, none after.
    for (int round = 0; round < 20; ++round)
    {
        host.closeEditor();
        pump(5);
        ASSERT_EQ(host.editorWindow(), nullptr) << round;
        ASSERT_TRUE(host.openEditor()) << round;
        ASSERT_NE(host.editorWindow(), nullptr) << round;
        pump(20);
    }
    host.closeEditor();
    pump(50);
    EXPECT_EQ(host.editorWindow(), nullptr);
    EXPECT_EQ(GetWindow(host.parent, GW_CHILD), nullptr);
    EXPECT_EQ(PluginHost::windowsOfThread(host.parent), windowsBefore);
    EXPECT_EQ(PluginHost::liveGdiObjects(), gdiBefore);
    if (systemBefore > 0)
    {
        EXPECT_EQ(PluginHost::systemGdiObjects(), systemBefore);
    }
}

// The rename box: a right press on a pad opens the system's EDIT box over it with the
// pad's name selected; a text set through window messages and Return rename the pad.
TEST(EditorWindow, ThePadsRenameBoxIsAnEditWindowAnsweredByMessages)
{
    SKIP_WITHOUT_WINDOWS();
    PluginHost host;
    ASSERT_TRUE(host.load());
    ASSERT_TRUE(host.openEditor());
    HWND editor = host.editorWindow();
    ASSERT_NE(editor, nullptr);
    pumpUntil([&] { return litPixels(editor) > 300; });
    pump(100);

    const int padX = 12 + 72 * 4, padY = 329; // the fifth pad, 68 x 23
    auto padPixels = [&]
    {
        int width = 0, height = 0;
        std::vector<uint32_t> all = grab(editor, width, height), pad;
        for (int y = padY; y < padY + 23; ++y)
            for (int x = padX; x < padX + 68; ++x)
                pad.push_back(all[(size_t)y * width + x]);
        return pad;
    };
    const std::vector<uint32_t> before = padPixels();
    moveTo(editor, padX + 34, padY + 11);
    pump(30);
    rightButton(true);
    pump(30);
    rightButton(false);
    HWND edit = nullptr;
    EXPECT_TRUE(pumpUntil(
        [&] { return (edit = FindWindowExA(editor, nullptr, "EDIT", nullptr)) != nullptr; }));
    ASSERT_NE(edit, nullptr);
    char text[64] = {};
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_EQ(std::string(text).rfind("Pad 5", 0), 0u) << text;
    RECT r{};
    GetWindowRect(edit, &r);
    POINT origin{r.left, r.top};
    ScreenToClient(editor, &origin);
    EXPECT_EQ(origin.x, padX);
    EXPECT_EQ(origin.y, padY);
    EXPECT_EQ(r.right - r.left, 69); // the pad's width and height + 1
    EXPECT_EQ(r.bottom - r.top, 24);
    const LONG style = GetWindowLongA(edit, GWL_STYLE), ex = GetWindowLongA(edit, GWL_EXSTYLE);
    EXPECT_TRUE(style & WS_CHILD);
    EXPECT_TRUE(style & ES_CENTER);
    EXPECT_TRUE(style & ES_AUTOHSCROLL);
    EXPECT_TRUE(ex & WS_EX_CLIENTEDGE);
    EXPECT_EQ(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0), 32);
    DWORD from = 99, to = 0;
    SendMessageA(edit, EM_GETSEL, (WPARAM)&from, (LPARAM)&to);
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, (DWORD)std::strlen(text));
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(SendMessageA(edit, WM_GETDLGCODE, 0, 0), DLGC_WANTALLKEYS);

    SendMessageA(edit, WM_SETTEXT, 0, (LPARAM) "Snare Two");
    SendMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
    pump(50);
    EXPECT_FALSE(IsWindow(edit));
    // The pad shows its new name.
    EXPECT_TRUE(pumpUntil(
        [&]
        {
            std::vector<uint32_t> now = padPixels();
            int changed = 0;
            for (size_t i = 0; i < now.size(); ++i)
                changed += now[i] != before[i];
            return changed > 40;
        }));
}
