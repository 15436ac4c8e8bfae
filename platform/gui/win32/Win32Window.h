// The frame's window on Windows: a WS_CHILD window of the host's window (the HWND
// that effEditOpen passes) that shows the frame's screen image and feeds the frame its
// mouse, wheel, keyboard and drop events. Its window class is registered with the
// module's own handle (win32::moduleHandle) while one of its windows exists.
//
// Painting: WM_PAINT and every screenUpdated copy the frame's image into the window
// (through a DIB section of the window's size).
// Mouse words: left, middle and right buttons and the extra buttons 4 and 5 (XBUTTON1,
// XBUTTON2) give kLButton, kMButton, kRButton, kButton4, kButton5; Shift, Control and
// Alt (read when the event is handled) give kShift, kControl and kAlt. A press word
// holds the buttons down after the press, a release word the buttons still down, a
// move word the buttons down. The system's double click (the window class has
// CS_DBLCLKS) adds kDoubleClick to the second press. The window holds the mouse
// capture while a button is down, so a drag goes on outside it; leaving the window
// (TrackMouseEvent) reaches the frame as onMouseExited, held back until the release
// while a button is down. A press takes the keyboard focus. The wheel (WM_MOUSEWHEEL,
// +1 a notch up; WM_MOUSEHWHEEL, +1 a notch right) goes to the frame at the pointer.
// Keys: WM_KEYDOWN / WM_KEYUP (and their WM_SYS forms) become VstKeyCodes: the VST
// virtual keys, or the character of a printable ASCII key, with the modifiers.
// Cursors: the system's arrow, wait, size, hand, no and cross (copy) cursors.
//
// Pop-up menus are the toolkit's own (GuiPopupMenu.h) in pop-up windows, the rename box
// is an EDIT child window (Win32TextBox), drops come through OLE (the window is a drop
// target while OLE can be initialised on its thread) and dragFileOut runs OLE's drag
// loop with the toolkit's own data object (Win32Dnd.h).
#pragma once

#include "platform/gui/GuiPlatform.h"
#include "platform/vst/VstAbi.h"

#include <memory>

#include <windows.h>

class CFrame;

namespace win32
{

class TextBox;
class DropTarget;

// The class of the frame windows (registered with the module's handle, so two modules
// with this toolkit do not share it).
inline constexpr const char* kFrameWindowClass = "CFrameWindow";

class Win32Window : public IPlatformWindow
{
public:
    static Win32Window* create(CFrame* frame, void* parent);
    ~Win32Window() override;

    bool isHeadless() const override { return false; }
    void* getNativeHandle() const override { return hwnd; }
    void screenUpdated(const CRect& rect) override;
    void setCursor(CCursorType type) override;
    bool popupMenu(COptionMenu* menu, const CRect& rect, COptionMenu*& chosenMenu,
                   long& chosenIndex) override;
    bool openTextEdit(const CRect& rect, const char* text, long maxChars,
                      const CFontDesc* font) override;
    void closeTextEdit() override;
    int dragFileOut(const char* path) override;
    bool queryPointer(CPoint& where, long& buttons) const override;

    HWND getWindow() const { return hwnd; }
    CFrame* getFrame() const { return frame; }

    // Mouse word of a message's key state (wParam of a mouse message), for the mapping
    // tests too; alt is whether Alt is down.
    static long mouseWord(WPARAM keyState, bool alt);
    // A VST key code of a virtual key (0 virt and 0 character: not a key for the frame).
    static VstKeyCode keyCode(UINT virtualKey, UINT scanCode, bool shift, bool control, bool alt);

private:
    Win32Window(CFrame* frame);
    bool make(HWND parent);
    void paint(HDC dc, const RECT& area);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void onButton(UINT message, WPARAM wParam, LPARAM lParam);
    void onKey(WPARAM wParam, LPARAM lParam, bool press);
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    CFrame* frame;
    HWND hwnd = nullptr;
    int width = 0;
    int height = 0;
    HDC memoryDC = nullptr;
    HBITMAP dib = nullptr;
    HGDIOBJ previousBitmap = nullptr;
    void* dibBits = nullptr;
    HCURSOR cursor = nullptr;
    bool tracking = false;
    bool exitPending = false;
    bool oleInitialised = false;
    std::unique_ptr<TextBox> textBox;
    DropTarget* dropTarget = nullptr;

    friend class TextBox;
    friend class DropTarget;
};

} // namespace win32
