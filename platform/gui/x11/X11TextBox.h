// The frame's in-place text box on X11 (the pad rename box): a child window of the
// frame's window at the box's rectangle, one pixel wider and higher, drawn by the
// toolkit (white field, black text centred, scrolled to the caret when it does not
// fit) with the keyboard focus. The whole text starts selected. Typing printable ASCII
// replaces the selection (up to the box's limit), BackSpace / Delete remove, Left /
// Right / Home / End move the caret (with Shift they extend the selection), Control+A
// selects all. Every change goes to the frame (textEditSetText); Return (or keypad
// Enter) calls the frame's textEditReturn; losing the keyboard focus calls
// textEditLooseFocus.
#pragma once

#include "platform/gui/x11/X11Connection.h"

#include "platform/gui/GuiBase.h"

#include <string>

class CFontDesc;

namespace x11
{

class X11Window;

class TextBox : public EventHandler
{
public:
    TextBox(X11Window& owner, const CRect& rect, const char* text, long maxChars,
            const CFontDesc* font);
    ~TextBox() override;

    bool isOpen() const { return window != 0; }
    void destroy();
    void handleEvent(XEvent& event) override;
    Window getWindow() const { return window; }
    const std::string& getText() const { return text; }

    // Handlers of boxes on the stack (a box is freed only when none runs).
    static thread_local int activeHandlers;

private:
    void draw();
    void changed();
    void onKey(XKeyEvent& e);
    void removeSelection();

    X11Window& owner;
    Window window = 0;
    int width = 0;
    int height = 0;
    std::string text;
    size_t caret = 0;
    size_t anchor = 0;
    long maxChars;
    double fontSize = 10;
    std::string fontName = "Arial";
    long fontStyle = 0;
    bool focused = false;
};

} // namespace x11
