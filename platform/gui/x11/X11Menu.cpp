/*
 * Shows a pop-up menu in X11 windows and blocks until an entry is chosen or the menu is cancelled.
 * PopupMenuSession holds the menu logic and calls back into MenuLoop to open, redraw and close one
 * window per level. Each window has a LevelWindow as its event handler, which paints on Expose and
 * sends other events through MenuLoop back to the session. Modal mode must begin before the first
 * level opens, and the pointer and keyboard are grabbed once that level exists.
 */
#include "platform/gui/x11/X11Menu.h"

#include "platform/gui/GuiOptionMenu.h"
#include "platform/gui/x11/X11Image.h"
#include "platform/gui/x11/X11Window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo.h>

#include <memory>
#include <vector>

namespace x11
{

namespace
{

// The X11 window of one open level.
struct LevelWindow : EventHandler
{
    LevelWindow(class MenuLoop& loop, PopupMenuLevel& level) : loop(loop), level(level) {}
    void handleEvent(XEvent& event) override;
    void draw();

    class MenuLoop& loop;
    PopupMenuLevel& level;
    Window window = 0;
    GC gc = nullptr;
};

class MenuLoop : public PopupMenuSession::Windows
{
public:
    MenuLoop(X11Window& owner) : owner(owner), c(*owner.getConnection()) {}

    bool run(COptionMenu* menu, const CRect& frameRect, COptionMenu*& chosenMenu,
             long& chosenIndex);
    void onEvent(XEvent& e);

    bool openWindow(PopupMenuLevel& level) override;
    void closeWindow(PopupMenuLevel& level) override;
    void redraw(PopupMenuLevel& level) override { static_cast<LevelWindow*>(level.window)->draw(); }

    X11Window& owner;
    Connection& c;
    Visual* visual = nullptr;
    int depth = 0;
    PopupMenuSession* session = nullptr;
};

void LevelWindow::draw()
{
    // Paints the whole level into a temporary image first and copies it in one go, so no
    // half-drawn menu appears.
    if (!window) return;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, level.w, level.h);
    level.draw(surface);
    ImagePusher(loop.c.display, loop.visual, loop.depth)
        .put(window, gc, surface, 0, 0, level.w, level.h, 0, 0);
    cairo_surface_destroy(surface);
    XFlush(loop.c.display);
}

void LevelWindow::handleEvent(XEvent& event)
{
    if (event.type == Expose)
    {
        // The server splits an exposure into several events; count is 0 on the last one, and one
        // full repaint covers them all.
        if (event.xexpose.count == 0) draw();
        return;
    }
    // Must stay the last statement: the event can lead to closeWindow for this level, which
    // deletes this object.
    loop.onEvent(event);
}

bool MenuLoop::openWindow(PopupMenuLevel& level)
{
    Display* d = c.display;
    auto* lw = new LevelWindow(*this, level);
    XSetWindowAttributes set{};
    // Keeps the window manager from placing or decorating the menu. It will not give such a window
    // the focus either, which is why run grabs the keyboard.
    set.override_redirect = True;
    set.save_under = True;
    set.background_pixel = WhitePixel(d, c.screen);
    set.event_mask =
        ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask;
    lw->window = XCreateWindow(d, c.root, level.x, level.y, (unsigned)level.w, (unsigned)level.h, 0,
                               depth, InputOutput, visual,
                               CWOverrideRedirect | CWSaveUnder | CWBackPixel | CWEventMask, &set);
    if (!lw->window)
    {
        delete lw;
        return false;
    }
    Atom type = c.atoms.netWmWindowTypePopupMenu;
    XChangeProperty(d, lw->window, c.atoms.netWmWindowType, XA_ATOM, 32, PropModeReplace,
                    (const unsigned char*)&type, 1);
    XStoreName(d, lw->window, "morva-menu");
    lw->gc = XCreateGC(d, lw->window, 0, nullptr);
    c.add(lw->window, lw);
    // run has blocked input to the other windows, so each new level has to be admitted explicitly.
    c.allowInModal(lw->window);
    XMapRaised(d, lw->window);
    // The level now holds the LevelWindow; closeWindow deletes it and clears the pointer, so a
    // second close does nothing.
    level.window = lw;
    return true;
}

void MenuLoop::closeWindow(PopupMenuLevel& level)
{
    auto* lw = static_cast<LevelWindow*>(level.window);
    if (!lw) return;
    if (lw->window)
    {
        // The handler is unregistered before it is deleted, so no later event is dispatched to it.
        c.remove(lw->window);
        XDestroyWindow(c.display, lw->window);
    }
    if (lw->gc) XFreeGC(c.display, lw->gc);
    delete lw;
    level.window = nullptr;
}

void MenuLoop::onEvent(XEvent& e)
{
    switch (e.type)
    {
    case MotionNotify:
    {
        // Skips to the newest queued motion, so a slow repaint does not make the highlight trail
        // behind. The event may come from another level's window, which does not matter because
        // root coordinates are used.
        XEvent next;
        while (XCheckTypedEvent(c.display, MotionNotify, &next))
            e = next;
        session->pointerMoved(e.xmotion.x_root, e.xmotion.y_root);
        return;
    }
    case ButtonPress:
        // Buttons 4 to 7 are the scroll wheel; turning it must not count as a click.
        if (e.xbutton.button >= 4 && e.xbutton.button <= 7) return;
        session->buttonPressed(e.xbutton.x_root, e.xbutton.y_root);
        return;
    case ButtonRelease:
        if (e.xbutton.button >= 4 && e.xbutton.button <= 7) return;
        session->buttonReleased(e.xbutton.x_root, e.xbutton.y_root);
        return;
    case KeyPress:
        switch (XLookupKeysym(&e.xkey, 0))
        {
        case XK_Up:
        case XK_KP_Up:
            session->key(PopupMenuSession::kKeyUp);
            break;
        case XK_Down:
        case XK_KP_Down:
            session->key(PopupMenuSession::kKeyDown);
            break;
        case XK_Right:
        case XK_KP_Right:
            session->key(PopupMenuSession::kKeyRight);
            break;
        case XK_Left:
        case XK_KP_Left:
            session->key(PopupMenuSession::kKeyLeft);
            break;
        case XK_Escape:
            session->key(PopupMenuSession::kKeyEscape);
            break;
        case XK_Return:
        case XK_KP_Enter:
        case XK_space:
            session->key(PopupMenuSession::kKeyChoose);
            break;
        default:
            break;
        }
        return;
    default:
        return;
    }
}

bool MenuLoop::run(COptionMenu* menu, const CRect& frameRect, COptionMenu*& chosenMenu,
                   long& chosenIndex)
{
    Display* d = c.display;
    visual = DefaultVisual(d, c.screen);
    depth = DefaultDepth(d, c.screen);
    int rx = 0, ry = 0;
    Window child;
    {
        // The session works in screen coordinates: with the owner at (400, 300), a rectangle at
        // (20, 50) is anchored at (420, 350).
        ErrorTrap trap(c);
        XTranslateCoordinates(d, owner.getWindow(), c.root, (int)frameRect.left, (int)frameRect.top,
                              &rx, &ry, &child);
    }
    CRect anchor(rx, ry, rx + frameRect.getWidth(), ry + frameRect.getHeight());
    PopupMenuSession s(*this, menu, DisplayWidth(d, c.screen), DisplayHeight(d, c.screen));
    session = &s;
    // Comes before start, because start opens the first window and openWindow adds it to this
    // modal state.
    c.beginModal({});
    if (!s.start(anchor))
    {
        c.endModal();
        return false;
    }
    Window grabWindow = static_cast<LevelWindow*>(s.openLevels()[0]->window)->window;
    XSync(d, False);
    // The grab needs the window mapped; retry briefly.
    int grabbed = GrabNotViewable;
    for (int i = 0; i < 100 && grabbed != GrabSuccess; ++i)
    {
        // With owner_events False, pointer events anywhere on the screen are reported to the first
        // level's window, including clicks outside the menu. The session finds the level from the
        // root coordinates.
        grabbed = XGrabPointer(d, grabWindow, False,
                               ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                               GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
        if (grabbed != GrabSuccess) c.waitForEvent(5);
    }
    XGrabKeyboard(d, grabWindow, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    // Without the pointer a click outside could never end the menu: cancel at once.
    if (grabbed != GrabSuccess) s.cancel();

    c.runUntil([&] { return s.isDone(); }, -1);

    XUngrabKeyboard(d, CurrentTime);
    XUngrabPointer(d, CurrentTime);
    // Closes the windows while the session and this loop still exist, as closing calls back into
    // closeWindow.
    s.closeAll();
    c.endModal();
    XFlush(d);
    session = nullptr;
    // After a cancel there is no chosen menu, and the caller's output variables keep their values.
    if (!s.chosenMenu()) return false;
    chosenMenu = s.chosenMenu();
    chosenIndex = s.chosenIndex();
    return true;
}

} // namespace

bool runPopupMenu(X11Window& owner, COptionMenu* menu, const CRect& frameRect,
                  COptionMenu*& chosenMenu, long& chosenIndex)
{
    if (!menu) return false;
    MenuLoop loop(owner);
    return loop.run(menu, frameRect, chosenMenu, chosenIndex);
}

} // namespace x11
