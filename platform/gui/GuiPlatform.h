// The window system behind a frame, as one small interface.
//
// A CFrame draws into its own RGBA screen image and asks its IPlatformWindow only
// for what a window system must do: show changed parts of that image, set the
// cursor, run pop-up menus and host the in-place text box. Events go the other way:
// the window system calls the frame's mouse, wheel, drag and text-box entry points
// (CFrame::onMouseDown ... CFrame::textEditReturn).
//
// HeadlessWindow is the form without a display (used when the frame's parent window
// is null, and for now for every frame): it remembers the cursor, answers pop-up
// menus from a queue of scripted choices (an empty queue cancels), and records the
// text box. Tests reach it through CFrame::getHeadlessWindow().
//
// CFrame::setPlatformWindowFactory(fn) installs fn(frame, parent) -> IPlatformWindow*
// for frames created afterwards; fn may return null to fall back to HeadlessWindow.
#pragma once

#include "GuiBase.h"

#include <deque>
#include <string>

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
};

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

private:
    struct Choice
    {
        COptionMenu* menu;
        long index;
    };
    std::deque<Choice> menuChoices;
};
