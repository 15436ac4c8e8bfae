/*
 * Hosts the frame in a native child window: input messages become frame calls, and the frame's
 * cairo image is copied to the screen through a memory bitmap of fixed size. create() makes the
 * object and make() its window; windowProc then finds the object through the window's user data
 * and passes messages to handle(). The window can end through the destructor or through WM_DESTROY
 * when the host's window goes first. Both paths clear hwnd and the user data, so the class count
 * and the drop target are given up once.
 */
#include "platform/gui/win32/Win32Window.h"

#include "platform/gui/GuiFrame.h"
#include "platform/gui/GuiKeys.h"
#include "platform/gui/win32/Win32Dnd.h"
#include "platform/gui/win32/Win32Menu.h"
#include "platform/gui/win32/Win32Module.h"
#include "platform/gui/win32/Win32TextBox.h"

#include <cairo.h>
#include <ole2.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace win32
{

namespace
{

using namespace guikeys;

// The frame window class, registered while one of its windows exists.
struct FrameClass
{
    char name[48] = {};
    // Successful acquireClass calls not yet matched by releaseClass.
    int windows = 0;
};

FrameClass& frameClass()
{
    static FrameClass c;
    return c;
}

bool acquireClass(WNDPROC proc)
{
    FrameClass& c = frameClass();
    // Only the first window registers the class. The count goes up before the attempt and is taken
    // back below if registration fails.
    if (c.windows++ > 0) return true;
    std::snprintf(c.name, sizeof c.name, "%s", kFrameWindowClass);
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = proc;
    wc.hInstance = moduleHandle();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = c.name;
    // A class of this name already registered under the module's handle counts as success, and the
    // count stays raised.
    if (RegisterClassExA(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS) return true;
    --c.windows;
    return false;
}

void releaseClass()
{
    FrameClass& c = frameClass();
    // The first test keeps an unmatched call from driving the count below zero. With two windows,
    // the first release goes from 2 to 1 and returns; the second reaches 0 and goes on to
    // unregister.
    if (c.windows <= 0 || --c.windows > 0) return;
    UnregisterClassA(c.name, moduleHandle());
}

// Returns 0 for keys without a case here, such as letters and digits; keyCode() then looks for a
// character instead. The left and right variants of Shift, Control and Alt fold into one code
// each.
unsigned char virtualKeyOf(UINT vk)
{
    switch (vk)
    {
    case VK_BACK:
        return vkBack;
    case VK_TAB:
        return vkTab;
    case VK_RETURN:
        return vkReturn;
    case VK_ESCAPE:
        return vkEscape;
    case VK_SPACE:
        return vkSpace;
    case VK_END:
        return vkEnd;
    case VK_HOME:
        return vkHome;
    case VK_LEFT:
        return vkLeft;
    case VK_UP:
        return vkUp;
    case VK_RIGHT:
        return vkRight;
    case VK_DOWN:
        return vkDown;
    case VK_PRIOR:
        return vkPageUp;
    case VK_NEXT:
        return vkPageDown;
    case VK_INSERT:
        return vkInsert;
    case VK_DELETE:
        return vkDelete;
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT:
        return vkShift;
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
        return vkControl;
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
        return vkAlt;
    default:
        break;
    }
    // This relies on both sets numbering the function keys in sequence: VK_F5 is VK_F1 + 4 and
    // becomes vkF1 + 4.
    if (vk >= VK_F1 && vk <= VK_F12) return (unsigned char)(vkF1 + (vk - VK_F1));
    return 0;
}

// GetKeyState sets the top bit of its signed result while a key is down, so a negative value means
// down.
bool altDown()
{
    return GetKeyState(VK_MENU) < 0;
}

// The buttons and modifiers held now, as a mouse message's key state.
WPARAM keyStateNow()
{
    return (GetKeyState(VK_LBUTTON) < 0 ? MK_LBUTTON : 0) |
           (GetKeyState(VK_MBUTTON) < 0 ? MK_MBUTTON : 0) |
           (GetKeyState(VK_RBUTTON) < 0 ? MK_RBUTTON : 0) |
           (GetKeyState(VK_SHIFT) < 0 ? MK_SHIFT : 0) |
           (GetKeyState(VK_CONTROL) < 0 ? MK_CONTROL : 0);
}

long heldButtonsOf(WPARAM keyState)
{
    long word = 0;
    if (keyState & MK_LBUTTON) word |= kLButton;
    if (keyState & MK_MBUTTON) word |= kMButton;
    if (keyState & MK_RBUTTON) word |= kRButton;
    if (keyState & MK_XBUTTON1) word |= kButton4;
    if (keyState & MK_XBUTTON2) word |= kButton5;
    return word;
}

// The macros sign-extend the 16-bit halves. During a captured drag the pointer can be left of or
// above the window, and x must then come out as -5, not 65531.
CPoint pointOf(LPARAM lParam)
{
    return CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
}

} // namespace

// The key state of a mouse message has no flag for Alt, so the caller passes it separately.
long Win32Window::mouseWord(WPARAM keyState, bool alt)
{
    long word = heldButtonsOf(keyState);
    if (keyState & MK_SHIFT) word |= kShift;
    if (keyState & MK_CONTROL) word |= kControl;
    if (alt) word |= kAlt;
    return word;
}

// Tries the virtual key table first, then a character. With Control or Alt down the character
// comes straight from the key code, because ToAscii would turn Ctrl+S into control code 19; this
// way Ctrl+S gives 's' and Ctrl+Shift+S gives 'S'. Space is the one key that gets both a virtual
// code and a character.
VstKeyCode Win32Window::keyCode(UINT vk, UINT scanCode, bool shift, bool control, bool alt)
{
    VstKeyCode key{};
    key.virt = virtualKeyOf(vk);
    // Bit 8 is the extended-key flag that onKey() leaves above the scan code; it tells the
    // keypad's Enter from the main Return, which share VK_RETURN.
    if (vk == VK_RETURN && (scanCode & 0x100)) key.virt = vkEnter; // keypad Enter
    if (key.virt == vkSpace)
        key.character = ' ';
    else if (!key.virt && !control && !alt)
    {
        // The state is built from nothing, so only Shift and Caps Lock shape the character. 0x80
        // marks a key as down, 1 marks a toggle as on.
        BYTE state[256] = {};
        if (shift) state[VK_SHIFT] = 0x80;
        if (GetKeyState(VK_CAPITAL) & 1) state[VK_CAPITAL] = 1;
        WORD chars[2] = {};
        // Only a single printable ASCII character is taken. A dead key returns a negative count,
        // and control or accented characters fall outside 32 to 126; character then stays 0.
        if (ToAscii(vk, scanCode & 0xFF, state, chars, 0) == 1 && chars[0] >= 32 && chars[0] < 127)
            key.character = chars[0];
    }
    else if (!key.virt && (vk >= 'A' && vk <= 'Z'))
        key.character = shift ? (int)vk : (int)(vk - 'A' + 'a');
    else if (!key.virt && (vk >= '0' && vk <= '9'))
        key.character = (int)vk;
    if (shift) key.modifier |= modShift;
    if (alt) key.modifier |= modAlt;
    if (control) key.modifier |= modControl;
    return key;
}

// Returns null without a frame, with a parent that is no existing window, or when the native
// window cannot be made. Otherwise the caller owns the new object.
Win32Window* Win32Window::create(CFrame* frame, void* parent)
{
    if (!frame || !parent || !IsWindow((HWND)parent)) return nullptr;
    auto* w = new Win32Window(frame);
    if (!w->make((HWND)parent))
    {
        delete w;
        return nullptr;
    }
    return w;
}

Win32Window::Win32Window(CFrame* f) : frame(f)
{
    const CRect& size = frame->getViewSize();
    // Rounded up so a fractional edge still has a pixel (200.5 gives 201), and at least 1 because
    // a bitmap section cannot have a zero side.
    width = std::max(1, (int)std::ceil(size.getWidth()));
    height = std::max(1, (int)std::ceil(size.getHeight()));
    cursor = LoadCursor(nullptr, IDC_ARROW);
}

bool Win32Window::make(HWND parent)
{
    if (!acquireClass(windowProc)) return false;
    // The object travels as the creation parameter and windowProc stores it at WM_NCCREATE, so
    // messages sent during creation already reach handle(). A paint arriving before the bitmap
    // exists returns early.
    hwnd = CreateWindowExA(0, frameClass().name, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                           width, height, parent, nullptr, moduleHandle(), this);
    if (!hwnd)
    {
        // Given back here because the destructor releases the class only when hwnd is set.
        releaseClass();
        return false;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down, as the frame's image
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screenDC = GetDC(hwnd);
    memoryDC = CreateCompatibleDC(screenDC);
    dib = CreateDIBSection(screenDC, &info, DIB_RGB_COLORS, &dibBits, nullptr, 0);
    ReleaseDC(hwnd, screenDC);
    if (memoryDC && dib) previousBitmap = SelectObject(memoryDC, dib);
    // A drop target needs OLE on this thread (hosts normally have it already).
    HRESULT ole = OleInitialize(nullptr);
    // S_FALSE, meaning OLE was already initialised on this thread, also counts as success and also
    // needs its own OleUninitialize. If this fails, the window still works, without drops or file
    // drags.
    oleInitialised = SUCCEEDED(ole);
    if (oleInitialised) dropTarget = DropTarget::registerOn(*this);
    return true;
}

Win32Window::~Win32Window()
{
    // The text box goes first, while its parent window and the frame reference it uses are still
    // there.
    textBox.reset();
    if (dropTarget) DropTarget::revoke(*this, dropTarget);
    dropTarget = nullptr;
    if (hwnd)
    {
        // With the user data cleared, the WM_DESTROY sent by DestroyWindow goes to DefWindowProc
        // and not to handle(), which would release the class a second time.
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        if (GetCapture() == hwnd) ReleaseCapture();
        DestroyWindow(hwnd);
        hwnd = nullptr;
        releaseClass();
    }
    if (memoryDC)
    {
        // GDI does not delete a bitmap that is selected into a device context, so the original one
        // goes back before dib is deleted.
        if (previousBitmap) SelectObject(memoryDC, previousBitmap);
        DeleteDC(memoryDC);
    }
    if (dib) DeleteObject(dib);
    // Comes after the drop target is revoked, as that still needs OLE on this thread.
    if (oleInitialised) OleUninitialize();
}

// Clips the area to the window and the image, copies those rows into the bitmap, then blits the
// same rectangle. It draws nothing if the image or the bitmap is absent or the clipped area is
// empty.
void Win32Window::paint(HDC dc, const RECT& area)
{
    cairo_surface_t* screen = frame->getScreenSurface();
    if (!screen || !memoryDC || !dibBits) return;
    int x = std::max(0, (int)area.left), y = std::max(0, (int)area.top);
    int r = std::min(width, (int)area.right), b = std::min(height, (int)area.bottom);
    if (r <= x || b <= y) return;
    // Cairo may hold back drawing; its pixels may be read directly only after a flush.
    cairo_surface_flush(screen);
    const unsigned char* src = cairo_image_surface_get_data(screen);
    int stride = cairo_image_surface_get_stride(screen);
    int sw = cairo_image_surface_get_width(screen), sh = cairo_image_surface_get_height(screen);
    // The image can differ in size from the window, so the copy must stay within both.
    r = std::min(r, sw);
    b = std::min(b, sh);
    if (!src || r <= x || b <= y) return;
    // GDI batches its calls; an earlier blit from this bitmap must be finished before its memory
    // is overwritten.
    GdiFlush();
    auto* dst = (unsigned char*)dibBits;
    // Bitmap rows are exactly width * 4 bytes, while cairo's rows use its own stride. With width
    // 200, row 3 and x 10, the destination offset is 3 * 200 * 4 + 40 = 2440.
    for (int row = y; row < b; ++row)
        std::memcpy(dst + (size_t)row * width * 4 + (size_t)x * 4,
                    src + (size_t)row * stride + x * 4, (size_t)(r - x) * 4);
    BitBlt(dc, x, y, r - x, b - y, memoryDC, x, y, SRCCOPY);
}

// Draws at once instead of invalidating and waiting for WM_PAINT. The rectangle is rounded
// outwards, so 10.4 to 20.2 covers pixels 10 up to 21 and no partly changed pixel is left stale.
void Win32Window::screenUpdated(const CRect& rect)
{
    if (!hwnd) return;
    RECT area{(LONG)std::floor(rect.left), (LONG)std::floor(rect.top), (LONG)std::ceil(rect.right),
              (LONG)std::ceil(rect.bottom)};
    HDC dc = GetDC(hwnd);
    if (!dc) return;
    paint(dc, area);
    ReleaseDC(hwnd, dc);
}

void Win32Window::setCursor(CCursorType type)
{
    LPCSTR shape = IDC_ARROW;
    switch (type)
    {
    case kCursorWait:
        shape = IDC_WAIT;
        break;
    case kCursorHSize:
        shape = IDC_SIZEWE;
        break;
    case kCursorVSize:
        shape = IDC_SIZENS;
        break;
    case kCursorSizeAll:
        shape = IDC_SIZEALL;
        break;
    case kCursorNESWSize:
        shape = IDC_SIZENESW;
        break;
    case kCursorNWSESize:
        shape = IDC_SIZENWSE;
        break;
    case kCursorCopy:
        shape = IDC_CROSS;
        break;
    case kCursorNotAllowed:
        shape = IDC_NO;
        break;
    case kCursorHand:
        shape = IDC_HAND;
        break;
    default:
        break;
    }
    // Kept for later WM_SETCURSOR messages. The shape on screen changes at once only when the
    // pointer is over this window, so another window's cursor is left alone.
    cursor = LoadCursorA(nullptr, shape);
    if (!hwnd) return;
    POINT p;
    if (GetCursorPos(&p) && WindowFromPoint(p) == hwnd) SetCursor(cursor);
}

bool Win32Window::popupMenu(COptionMenu* menu, const CRect& rect, COptionMenu*& chosenMenu,
                            long& chosenIndex)
{
    if (!hwnd) return false;
    return runPopupMenu(hwnd, menu, rect, chosenMenu, chosenIndex);
}

bool Win32Window::openTextEdit(const CRect& rect, const char* text, long maxChars,
                               const CFontDesc* font)
{
    if (!hwnd) return false;
    textBox.reset();
    // textBox is still empty while the constructor runs, so a WM_COMMAND the new control sends
    // meanwhile is not taken for a change by the user.
    textBox = std::make_unique<TextBox>(*this, rect, text, maxChars, font);
    if (!textBox->isOpen())
    {
        textBox.reset();
        return false;
    }
    return true;
}

void Win32Window::closeTextEdit()
{
    // The box may be closing from inside its own window procedure (Return, focus
    // loss): it goes when that has returned.
    if (textBox) textBox->close();
}

int Win32Window::dragFileOut(const char* path)
{
    if (!hwnd || !oleInitialised) return 0;
    return win32::dragFileOut(path);
}

// Gives the position in window coordinates, which may be negative or beyond the size when the
// pointer is elsewhere. On failure both outputs stay untouched.
bool Win32Window::queryPointer(CPoint& where, long& buttons) const
{
    POINT p;
    if (!hwnd || !GetCursorPos(&p) || !ScreenToClient(hwnd, &p)) return false;
    where = CPoint(p.x, p.y);
    buttons = mouseWord(keyStateNow(), altDown());
    return true;
}

void Win32Window::onButton(UINT message, WPARAM wParam, LPARAM lParam)
{
    CPoint p = pointOf(lParam);
    long mods = mouseWord(wParam, altDown()) & (kShift | kControl | kAlt);
    long held = heldButtonsOf(wParam);
    long bit = 0;
    bool press = false, isDouble = false;
    // The cases build on each other by falling through: a double click is also a press, and both
    // end by choosing the button's bit.
    switch (message)
    {
    case WM_LBUTTONDBLCLK:
        isDouble = true;
        [[fallthrough]];
    case WM_LBUTTONDOWN:
        press = true;
        [[fallthrough]];
    case WM_LBUTTONUP:
        bit = kLButton;
        break;
    case WM_MBUTTONDBLCLK:
        isDouble = true;
        [[fallthrough]];
    case WM_MBUTTONDOWN:
        press = true;
        [[fallthrough]];
    case WM_MBUTTONUP:
        bit = kMButton;
        break;
    case WM_RBUTTONDBLCLK:
        isDouble = true;
        [[fallthrough]];
    case WM_RBUTTONDOWN:
        press = true;
        [[fallthrough]];
    case WM_RBUTTONUP:
        bit = kRButton;
        break;
    case WM_XBUTTONDBLCLK:
        isDouble = true;
        [[fallthrough]];
    case WM_XBUTTONDOWN:
        press = true;
        [[fallthrough]];
    case WM_XBUTTONUP:
        bit = GET_XBUTTON_WPARAM(wParam) == XBUTTON2 ? kButton5 : kButton4;
        break;
    default:
        return;
    }
    if (press)
    {
        if (GetFocus() != hwnd && !textBox) SetFocus(hwnd);
        // Capture starts with the first button; further presses during the drag find it already
        // set.
        if (GetCapture() != hwnd) SetCapture(hwnd);
        long word = held | bit | mods;
        if (isDouble) word |= kDoubleClick;
        frame->onMouseDown(p, word);
        return;
    }
    // The released button is masked out whatever the message says. With left and right down,
    // releasing left leaves kRButton in the word, so the capture stays until right goes up too.
    long word = (held & ~bit) | mods;
    if (!(word & (kLButton | kMButton | kRButton | kButton4 | kButton5)) && GetCapture() == hwnd)
        ReleaseCapture();
    frame->onMouseUp(p, word);
    // The right and bottom edges are exclusive: in a window 200 wide, x 199 is inside and x 200
    // outside.
    bool inside = p.x >= 0 && p.y >= 0 && p.x < width && p.y < height;
    if (!inside && !(word & (kLButton | kMButton | kRButton)))
    {
        exitPending = false;
        tracking = false;
        frame->onMouseExited(p, word);
    }
}

void Win32Window::onKey(WPARAM wParam, LPARAM lParam, bool press)
{
    bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
    // Takes the scan code and the extended flag above it: an lParam of 0x011C0001 gives 0x11C,
    // which keyCode() reads as keypad Enter.
    UINT scan = (UINT)((lParam >> 16) & 0x1FF);
    VstKeyCode key = keyCode((UINT)wParam, scan, shift, control, altDown());
    // Keys with neither a virtual code nor a character do not reach the frame.
    if (!key.virt && !key.character) return;
    if (press)
        frame->onKeyDown(key);
    else
        frame->onKeyUp(key);
}

LRESULT Win32Window::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_PAINT:
    {
        PAINTSTRUCT ps;
        // BeginPaint also validates the update region; without it Windows would keep sending
        // WM_PAINT.
        HDC dc = BeginPaint(hwnd, &ps);
        if (dc) paint(dc, ps.rcPaint);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        // Claims the background as erased, so no blank fill flashes up before the image is copied.
        return 1;
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT)
        {
            // Returning TRUE stops further processing, which could put the class's arrow back.
            // Outside the client area the default handling applies.
            SetCursor(cursor);
            return TRUE;
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP:
    case WM_XBUTTONDBLCLK:
        onButton(message, wParam, lParam);
        // Windows expects TRUE for a handled extra-button message, unlike the other buttons.
        return message >= WM_XBUTTONDOWN && message <= WM_XBUTTONDBLCLK ? TRUE : 0;
    case WM_MOUSEMOVE:
    {
        if (!tracking)
        {
            // A leave request is good for one WM_MOUSELEAVE, so it is made again on the first move
            // after each leave. If it fails, tracking stays false and the next move retries.
            TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, hwnd, 0};
            tracking = TrackMouseEvent(&t) != FALSE;
            exitPending = false;
        }
        CPoint p = pointOf(lParam);
        frame->onMouseMoved(p, mouseWord(wParam, altDown()));
        return 0;
    }
    case WM_MOUSELEAVE:
    {
        tracking = false;
        POINT sp;
        // WM_MOUSELEAVE carries neither position nor key state, so both are read at this moment.
        GetCursorPos(&sp);
        ScreenToClient(hwnd, &sp);
        CPoint p(sp.x, sp.y);
        long word = mouseWord(keyStateNow(), altDown());
        if (GetCapture() == hwnd && (word & (kLButton | kMButton | kRButton)))
            exitPending = true;
        else
            frame->onMouseExited(p, word);
        return 0;
    }
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    {
        // Wheel messages give screen coordinates, unlike the other mouse messages here, and must
        // be converted.
        POINT sp{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(hwnd, &sp);
        // The delta is signed and 120 to a notch: -120 gives -1.0, and a fine-grained wheel
        // sending 60 gives 0.5.
        float distance = (float)GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        CMouseWheelAxis axis = message == WM_MOUSEWHEEL ? kMouseWheelAxisY : kMouseWheelAxisX;
        frame->onWheel(CPoint(sp.x, sp.y), axis, distance,
                       mouseWord(GET_KEYSTATE_WPARAM(wParam), altDown()));
        return 0;
    }
    case WM_CAPTURECHANGED:
        if (exitPending)
        {
            exitPending = false;
            POINT sp;
            GetCursorPos(&sp);
            ScreenToClient(hwnd, &sp);
            if (sp.x < 0 || sp.y < 0 || sp.x >= width || sp.y >= height)
            {
                CPoint p(sp.x, sp.y);
                frame->onMouseExited(p, 0);
            }
        }
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        onKey(wParam, lParam, true);
        // Returning 0 for the WM_SYS forms too keeps DefWindowProc from acting on Alt
        // combinations, such as turning Alt+F4 into a close command.
        return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        onKey(wParam, lParam, false);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTALLKEYS;
    case WM_COMMAND:
        // A control notification has the sender's handle in lParam and the code in the high word
        // of wParam; the handle test ignores other children.
        if (textBox && (HWND)lParam == textBox->getWindow() && HIWORD(wParam) == EN_CHANGE)
        {
            textBox->changed();
            return 0;
        }
        break;
    case WM_CTLCOLOREDIT:
        break;
    case WM_DESTROY:
        // The host destroyed its window (and ours with it) before closing the editor.
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        // A parent gets WM_DESTROY before its children, and Windows destroys the EDIT control
        // itself. Forgetting the handle leaves the TextBox only its font to delete.
        if (textBox) textBox->forgetWindow();
        if (dropTarget) DropTarget::revoke(*this, dropTarget);
        dropTarget = nullptr;
        // From here screenUpdated, popupMenu, openTextEdit and queryPointer return early, and the
        // destructor skips its window part.
        hwnd = nullptr;
        releaseClass();
        return 0;
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK Win32Window::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE)
    {
        auto* cs = (CREATESTRUCTA*)lParam;
        auto* self = (Win32Window*)cs->lpCreateParams;
        // Must happen before handle() sees this message: handle() passes it on to DefWindowProc
        // with the hwnd member, and creation fails if that is not answered properly.
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, (LONG_PTR)self);
        self->hwnd = hwnd;
    }
    auto* self = (Win32Window*)GetWindowLongPtrA(hwnd, GWLP_USERDATA);
    // Reached by messages that come before WM_NCCREATE or after the user data was cleared, when no
    // object may be touched.
    if (!self) return DefWindowProcA(hwnd, message, wParam, lParam);
    return self->handle(message, wParam, lParam);
}

} // namespace win32

IPlatformWindow* createSystemWindow(CFrame* frame, void* parentWindow)
{
    return win32::Win32Window::create(frame, parentWindow);
}

void installSystemDialogs() {}
