// The frame's in-place text box on Windows (the pad rename box): an "EDIT" child window
// of the frame's window at the box's rectangle (the pad asks for its own rectangle one
// pixel wider and higher), with a client edge and window edge, centred text that scrolls sideways,
// no margins, the frame font's face at the box's height less two (at most the font's size), the
// whole text selected, the box's character limit and the keyboard focus. Its window procedure is
// replaced: it asks for every key, Return calls the frame's textEditReturn, losing the keyboard
// focus its textEditLooseFocus; every change of the text goes to the frame (textEditSetText, from
// the parent's EN_CHANGE).
#pragma once

#include "platform/gui/GuiBase.h"

#include <windows.h>

class CFontDesc;

namespace win32
{

class Win32Window;

class TextBox
{
public:
    TextBox(Win32Window& owner, const CRect& rect, const char* text, long maxChars,
            const CFontDesc* font);
    ~TextBox();

    bool isOpen() const { return edit != nullptr && !closing; }
    HWND getWindow() const { return edit; }
    // The text changed (EN_CHANGE): the frame gets it.
    void changed();
    // Destroys the box (later, when called from inside the box's own procedure).
    void close();
    // The window went with its parent.
    void forgetWindow() { edit = nullptr; }

private:
    static LRESULT CALLBACK editProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void destroyNow();

    Win32Window& owner;
    HWND edit = nullptr;
    HFONT font = nullptr;
    WNDPROC previous = nullptr;
    int depth = 0;
    bool closing = false;
};

} // namespace win32
