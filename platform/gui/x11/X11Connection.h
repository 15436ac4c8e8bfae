// The X11 display connection of one GUI thread.
//
// Every window of the toolkit on a thread (the frames' child windows, pop-up menus,
// the toolkit's own dialogs) shares one Display, opened from $DISPLAY by the first
// window and closed with the last one (Connection::acquire / release). The connection
// routes each event to the handler registered for its window (add / remove) and is
// driven from the thread's timer dispatch (CVSTGUITimer::dispatch runs pump(), so a
// host's editor idle handles the window's events), and from the modal loops of menus,
// dialogs and drags (waitForEvent + handle, and CVSTGUITimer::dispatch for the ticks).
//
// Modal scope: while a modal loop runs, pointer, keyboard and drop events for windows
// outside the loop's own are dropped (exposes still repaint), as a modal dialog on
// another system disables its owner.
//
// X errors of our requests are caught: an error handler chained in front of the one
// that was installed records errors on our displays (lastError) and hands every other
// display's errors to the previous handler. ErrorTrap syncs and reports whether an
// error happened in its scope.
#pragma once

#include "platform/gui/GuiBase.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

namespace x11
{

struct Atoms
{
    Atom xdndAware, xdndEnter, xdndPosition, xdndStatus, xdndLeave, xdndDrop, xdndFinished,
        xdndSelection, xdndTypeList, xdndActionCopy, xdndActionMove, xdndActionPrivate, xdndProxy,
        uriList, textPlain, textPlainUtf8, targets, utf8String, wmProtocols, wmDeleteWindow,
        netWmName, netWmWindowType, netWmWindowTypeDialog, netWmWindowTypePopupMenu, netWmState,
        netWmStateModal, transfer;
};

class EventHandler
{
public:
    virtual ~EventHandler() = default;
    virtual void handleEvent(XEvent& event) = 0;
};

class Connection
{
public:
    // The calling thread's connection, opened when needed (null without a display).
    static Connection* acquire();
    // The calling thread's connection if it is open, without taking a reference.
    static Connection* current();
    void release();

    Display* display = nullptr;
    int screen = 0;
    Window root = 0;
    Atoms atoms{};
    Time lastTime = CurrentTime;

    void add(Window window, EventHandler* handler);
    void remove(Window window);
    EventHandler* handlerOf(Window window) const;

    // Handles every pending event.
    void pump();
    // Waits up to timeoutMs (-1 for ever) for an event; true when one is pending.
    bool waitForEvent(int timeoutMs);
    // Routes one event to its window's handler (within the modal scope).
    void handle(XEvent& event);
    // Waits for events and handles them until done() or timeoutMs passed, firing the
    // thread's timers meanwhile; true when done() became true.
    template <class Done> bool runUntil(Done done, int timeoutMs);

    // Modal scope: only `allowed` windows (and windows added to it later) take input.
    void beginModal(const std::vector<Window>& allowed);
    void allowInModal(Window window);
    void endModal();
    bool isModal() const { return !modalStack.empty(); }

    Cursor cursor(CCursorType type);

    // Recorded by the error handler for this display (error code, 0 none).
    int lastError = 0;
    unsigned long errorSerialFloor = 0;

private:
    Connection() = default;
    ~Connection();
    bool open();
    bool inputAllowed(const XEvent& event) const;
    static uint64_t nowMs();
    bool waitAndDispatch(uint64_t deadline);

    struct Entry
    {
        Window window;
        EventHandler* handler;
    };
    std::vector<Entry> handlers;
    std::vector<std::vector<Window>> modalStack;
    Cursor cursors[16] = {};
    int references = 0;
};

int chainedErrorHandler(Display* display, XErrorEvent* error);

// Syncs at the end of its scope; failed() tells whether one of the requests made in
// the scope gave an X error.
class ErrorTrap
{
public:
    explicit ErrorTrap(Connection& connection);
    ~ErrorTrap();
    bool failed();

private:
    Connection& c;
    int saved;
    XErrorHandler replaced = nullptr;
    bool checked = false;
    bool result = false;
};

// XOpenDisplay(nullptr), tried a few times.
Display* openDisplayRetrying();

template <class Done> bool Connection::runUntil(Done done, int timeoutMs)
{
    uint64_t deadline = timeoutMs < 0 ? UINT64_MAX : nowMs() + (uint64_t)timeoutMs;
    while (!done())
    {
        if (nowMs() >= deadline) return false;
        if (!waitAndDispatch(deadline)) return done();
    }
    return true;
}

} // namespace x11
