/*
 * Shows an option menu as pop-up windows and blocks until an item is chosen or the menu is
 * cancelled. runPopupMenu creates a MenuLoop, whose run pumps the thread's messages: mouse and key
 * input goes to the PopupMenuSession, the rest is dispatched as usual. The session calls back
 * through openWindow, closeWindow and redraw as submenus come and go. Each window carries a
 * pointer to its level, which paint uses to draw it. The first window holds the mouse capture, and
 * losing it ends the menu.
 */
#include "platform/gui/win32/Win32Menu.h"

#include "platform/gui/GuiOptionMenu.h"
#include "platform/gui/GuiPopupMenu.h"
#include "platform/gui/win32/Win32Module.h"

#include <cairo.h>
#include <windowsx.h>

namespace win32
{

namespace
{

class MenuLoop : public PopupMenuSession::Windows
{
public:
    explicit MenuLoop(HWND owner) : owner(owner) {}

    bool run(COptionMenu* menu, const CRect& frameRect, COptionMenu*& chosenMenu,
             long& chosenIndex);

    bool openWindow(PopupMenuLevel& level) override;
    void closeWindow(PopupMenuLevel& level) override;
    void redraw(PopupMenuLevel& level) override
    {
        if (level.window) InvalidateRect((HWND)level.window, nullptr, FALSE);
    }

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    bool handleInput(const MSG& msg);
    static void paint(HWND hwnd, const PopupMenuLevel& level);

    HWND owner;
    HWND captureWindow = nullptr;
    // Points to the session on run's stack and is set only while run is active; handleInput relies
    // on it.
    PopupMenuSession* session = nullptr;
};

void MenuLoop::paint(HWND hwnd, const PopupMenuLevel& level)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, level.w, level.h);
    level.draw(surface);
    cairo_surface_flush(surface);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    // The width comes from the stride, at 4 bytes per pixel, so that rows line up even if cairo
    // pads them.
    info.bmiHeader.biWidth = cairo_image_surface_get_stride(surface) / 4;
    // A negative height marks the rows as top-down, the order in which cairo stores them.
    info.bmiHeader.biHeight = -level.h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    if (dc)
        StretchDIBits(dc, 0, 0, level.w, level.h, 0, 0, level.w, level.h,
                      cairo_image_surface_get_data(surface), &info, DIB_RGB_COLORS, SRCCOPY);
    cairo_surface_destroy(surface);
    // Needed even when nothing was drawn: it validates the window, and without it WM_PAINT would
    // keep coming.
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK MenuLoop::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null for messages that arrive before WM_NCCREATE and after closeWindow has cleared it, so it
    // is checked before use.
    auto* level = (PopupMenuLevel*)GetWindowLongPtrA(hwnd, GWLP_USERDATA);
    switch (message)
    {
    case WM_NCCREATE:
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, (LONG_PTR)((CREATESTRUCTA*)lParam)->lpCreateParams);
        break;
    case WM_PAINT:
        if (level)
        {
            paint(hwnd, *level);
            return 0;
        }
        break;
    case WM_ERASEBKGND:
        // Claims the background is erased, which avoids flicker; paint covers the whole window
        // anyway.
        return 1;
    case WM_MOUSEACTIVATE:
        // A click must not take the activation away from the owner's window.
        return MA_NOACTIVATE;
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

bool MenuLoop::openWindow(PopupMenuLevel& level)
{
    HWND top = GetAncestor(owner, GA_ROOT);
    // The level's address travels as the creation parameter and is stored by WM_NCCREATE, so the
    // level must not move in memory while its window exists.
    HWND w = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, kMenuWindowClass,
                             "", WS_POPUP, level.x, level.y, level.w, level.h, top, nullptr,
                             moduleHandle(), &level);
    if (!w) return false;
    level.window = w;
    ShowWindow(w, SW_SHOWNOACTIVATE);
    // Paints at once instead of waiting for the loop to reach the WM_PAINT message.
    UpdateWindow(w);
    return true;
}

void MenuLoop::closeWindow(PopupMenuLevel& level)
{
    if (!level.window) return;
    HWND w = (HWND)level.window;
    // Cleared before the window goes, so a repeated close or a redraw in the meantime finds
    // nothing to act on.
    level.window = nullptr;
    if (w == captureWindow)
    {
        captureWindow = nullptr;
        ReleaseCapture();
    }
    // Destroying the window still sends it messages; with the pointer cleared they cannot reach
    // the level.
    SetWindowLongPtrA(w, GWLP_USERDATA, 0);
    DestroyWindow(w);
}

// True when the message was the menu's input.
bool MenuLoop::handleInput(const MSG& msg)
{
    switch (msg.message)
    {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    {
        // Positions are relative to the window that got the message and can be negative under
        // capture, hence the signed macros. The session works in screen coordinates, which makes
        // one capture window enough for all levels.
        POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
        ClientToScreen(msg.hwnd, &p);
        if (msg.message == WM_MOUSEMOVE)
            session->pointerMoved(p.x, p.y);
        else if (msg.message == WM_LBUTTONUP || msg.message == WM_RBUTTONUP ||
                 msg.message == WM_MBUTTONUP)
            session->buttonReleased(p.x, p.y);
        else
            session->buttonPressed(p.x, p.y);
        return true;
    }
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
        // A press on a title bar or border is outside the menu, so it closes it, and the press
        // itself is swallowed.
        session->cancel();
        return true;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        switch (msg.wParam)
        {
        case VK_UP:
            session->key(PopupMenuSession::kKeyUp);
            break;
        case VK_DOWN:
            session->key(PopupMenuSession::kKeyDown);
            break;
        case VK_LEFT:
            session->key(PopupMenuSession::kKeyLeft);
            break;
        case VK_RIGHT:
            session->key(PopupMenuSession::kKeyRight);
            break;
        case VK_ESCAPE:
            session->key(PopupMenuSession::kKeyEscape);
            break;
        case VK_RETURN:
        case VK_SPACE:
            session->key(PopupMenuSession::kKeyChoose);
            break;
        default:
            break;
        }
        // Keys without a meaning for the menu are swallowed too, so they do not reach the window
        // behind it.
        return true;
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR:
    case WM_SYSCHAR:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        return true;
    default:
        return false;
    }
}

bool MenuLoop::run(COptionMenu* menu, const CRect& frameRect, COptionMenu*& chosenMenu,
                   long& chosenIndex)
{
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DROPSHADOW;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = moduleHandle();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kMenuWindowClass;
    bool registered = RegisterClassExA(&wc) != 0;
    // A class that is already registered can be used as it is; any other failure means no window
    // could be made.
    if (!registered && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;

    POINT origin{(LONG)frameRect.left, (LONG)frameRect.top};
    // The rectangle is in the owner's client coordinates, while pop-up windows are placed on the
    // screen.
    ClientToScreen(owner, &origin);
    CRect anchor(origin.x, origin.y, origin.x + frameRect.getWidth(),
                 origin.y + frameRect.getHeight());
    PopupMenuSession s(*this, menu, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    session = &s;
    bool quit = false;
    int quitCode = 0;
    if (s.start(anchor))
    {
        captureWindow = (HWND)s.openLevels()[0]->window;
        SetCapture(captureWindow);
        MSG msg;
        while (!s.isDone())
        {
            // Checked before each wait: another window taking the capture, or the owner being
            // destroyed, ends the menu without a choice.
            if (GetCapture() != captureWindow || !IsWindow(owner))
            {
                s.cancel();
                break;
            }
            BOOL got = GetMessageA(&msg, nullptr, 0, 0);
            // GetMessage returns 0 for WM_QUIT and -1 on error; both cancel, but only the first is
            // remembered as a quit.
            if (got <= 0)
            {
                quit = got == 0;
                quitCode = (int)msg.wParam;
                s.cancel();
                break;
            }
            if (handleInput(msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // The windows have to be gone before the class is unregistered below, and closing them goes
    // through this object while the session is still set.
    s.closeAll();
    session = nullptr;
    if (captureWindow && GetCapture() == captureWindow) ReleaseCapture();
    captureWindow = nullptr;
    UnregisterClassA(kMenuWindowClass, moduleHandle());
    // The loop consumed the WM_QUIT, so it is posted again for the application's own loop, which
    // would otherwise keep running.
    if (quit) PostQuitMessage(quitCode);
    // Without a choice the caller's output variables stay untouched.
    if (!s.chosenMenu()) return false;
    chosenMenu = s.chosenMenu();
    chosenIndex = s.chosenIndex();
    return true;
}

} // namespace

bool runPopupMenu(HWND owner, COptionMenu* menu, const CRect& frameRect, COptionMenu*& chosenMenu,
                  long& chosenIndex)
{
    if (!menu || !owner) return false;
    MenuLoop loop(owner);
    return loop.run(menu, frameRect, chosenMenu, chosenIndex);
}

} // namespace win32
