// The window system behind a frame, as one small interface.
//
// A CFrame draws into its own RGBA screen image and asks its IPlatformWindow only
// for what a window system must do: show changed parts of that image, set the
// cursor, run pop-up menus and host the in-place text box. Events go the other way:
// the window system calls the frame's mouse, wheel, drag and text-box entry points
// (CFrame::onMouseDown ... CFrame::textEditReturn).
//
// HeadlessWindow is the form without a display (used when the frame's parent window
// is null, or when no window can be made on it): it remembers the cursor, answers
// pop-up menus from a queue of scripted choices (an empty queue cancels), records the
// text box and the files offered for dragging out (answering dragOutAnswer), and tells a
// scripted pointer position. Tests
// reach it through CFrame::getHeadlessWindow().
//
// A frame made with a parent window asks the platform window factory for its window.
// The default factory is the window system's (createSystemWindow): on Linux the parent
// is an X11 window id (what a VST host passes to effEditOpen) and the frame gets an
// X11 child window of it (platform/gui/x11); elsewhere, or when no display can be
// opened or the parent is not a window, it answers null and the frame is headless.
// CFrame::setPlatformWindowFactory(fn) installs fn(frame, parent) -> IPlatformWindow*
// for frames created afterwards (null restores the default); fn may return null to
// fall back to HeadlessWindow.
//
// What an editor does for its window (AEffGUIEditor and CVSTGUITimer do the rest):
//   open(ptr)   AEffGUIEditor::open(ptr), then new CFrame(size, ptr, editor): the
//               frame's window is a child of the host's window ptr.
//   idle()      CVSTGUITimer::dispatch(): handles the window's pending events and fires
//               the due timers; redrawing is the frame's idle (from the editor's tick).
//   close()     forget the frame (its window goes with it), then AEffGUIEditor::close().
//   Menus (COptionMenu::popup), the text box (CFrame::openTextEdit), file dialogs
//   (CFileSelector, os::dialogs()) and dragFileOut run their own modal loops on the
//   GUI thread, in which the timers keep firing.
//
// dragFileOut(path) offers one file to other programs by the window system's drag and
// drop and returns when the drag has ended: 1 when the receiver copied it, 2 when it
// moved it, 0 otherwise. It runs its own modal loop on the GUI thread. queryPointer
// tells where the pointer is afterwards and which buttons are still held (a drag that
// ends back over the window it came from is the window's own gesture).
#pragma once

#include "platform/gui/GuiBase.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

class CFrame;
class COptionMenu;
class CFontDesc;

class IPlatformWindow
{
public:
    virtual ~IPlatformWindow() = default;

    virtual bool isHeadless() const = 0;
    // The native window that dialogs use as owner (null without a window).
    virtual void* getNativeHandle() const = 0;
    // The frame drew into its screen image within rect (frame coordinates).
    virtual void screenUpdated(const CRect& rect) = 0;
    virtual void setCursor(CCursorType type) = 0;
    // Runs a pop-up of menu at rect (frame coordinates); true with the chosen menu
    // (menu itself or one of its submenus) and entry index, false when cancelled.
    virtual bool popupMenu(COptionMenu* menu, const CRect& rect, COptionMenu*& chosenMenu,
                           long& chosenIndex) = 0;
    // Shows or hides the in-place text box (its text lives in the frame).
    virtual bool openTextEdit(const CRect& rect, const char* text, long maxChars,
                              const CFontDesc* font) = 0;
    virtual void closeTextEdit() = 0;
    virtual int dragFileOut(const char* path) { return 0; }
    // Where the pointer is now (frame coordinates) and the buttons and modifiers held,
    // as a mouse word; false when the window system cannot tell.
    virtual bool queryPointer(CPoint& where, long& buttons) const { return false; }
};

// The window system's window for a frame on parentWindow, or null (see above).
IPlatformWindow* createSystemWindow(CFrame* frame, void* parentWindow);
// Gives the OS layer's dialogs what the window system adds (AEffGUIEditor calls it):
// on Linux the toolkit's own dialogs for desktops without a dialog program, and the
// modal hook that keeps the windows painted and the timers ticking while a dialog
// program runs. Elsewhere nothing.
void installSystemDialogs();

class HeadlessWindow : public IPlatformWindow
{
public:
    explicit HeadlessWindow(void* parent = nullptr) : parent(parent) {}

    bool isHeadless() const override { return true; }
    void* getNativeHandle() const override { return nullptr; }
    void screenUpdated(const CRect& rect) override { updatedArea.unite(rect); }
    void setCursor(CCursorType type) override
    {
        cursor = type;
        ++cursorChanges;
    }
    bool popupMenu(COptionMenu* menu, const CRect& rect, COptionMenu*& chosenMenu,
                   long& chosenIndex) override;
    bool openTextEdit(const CRect& rect, const char* text, long maxChars,
                      const CFontDesc* font) override
    {
        textEditOpen = true;
        textEditRect = rect;
        return true;
    }
    void closeTextEdit() override { textEditOpen = false; }
    int dragFileOut(const char* path) override
    {
        dragOuts.emplace_back(path ? path : "");
        if (duringDragOut) duringDragOut(dragOuts.back().c_str());
        return dragOutAnswer;
    }
    bool queryPointer(CPoint& where, long& buttons) const override
    {
        if (!pointerKnown) return false;
        where = pointer;
        buttons = pointerButtons;
        return true;
    }

    // Scripted pop-up answers: menu null means the menu that pops up; index -1
    // cancels.
    void queueMenuChoice(COptionMenu* menu, long index) { menuChoices.push_back({menu, index}); }
    size_t pendingMenuChoices() const { return menuChoices.size(); }

    void* parent;
    CCursorType cursor = kCursorDefault;
    int cursorChanges = 0;
    int popupCount = 0;
    COptionMenu* lastPopupMenu = nullptr;
    bool textEditOpen = false;
    CRect textEditRect;
    CRect updatedArea;
    std::vector<std::string> dragOuts;
    int dragOutAnswer = 0;
    std::function<void(const char* path)> duringDragOut; // runs inside each drag-out
    // Scripted pointer: queryPointer answers pointer and pointerButtons while
    // pointerKnown is set.
    bool pointerKnown = false;
    CPoint pointer;
    long pointerButtons = 0;

private:
    struct Choice
    {
        COptionMenu* menu;
        long index;
    };
    std::deque<Choice> menuChoices;
};
