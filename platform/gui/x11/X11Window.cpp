/*
 * Connects a frame to its X window: handleEvent turns X events into frame calls with the toolkit's
 * mouse and key words, and blit copies the frame's screen image to the window. create makes either
 * a child or a top-level window, and finishSetup must follow, since it creates the graphics
 * context that blit uses, registers the handler and maps the window. Once DestroyNotify has set
 * destroyed, drawing, cursor, menu and text box requests return early. Closed text boxes wait in
 * the retired list until no box handler is running.
 */
#include "platform/gui/x11/X11Window.h"

#include "platform/gui/GuiFrame.h"
#include "platform/gui/GuiKeys.h"
#include "platform/gui/x11/X11Image.h"
#include "platform/gui/x11/X11Menu.h"
#include "platform/gui/x11/X11TextBox.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo.h>

#include <cmath>
#include <cstring>

namespace x11
{

namespace
{
// Handed from requestToplevel to the next create on the same thread. It is a bare pointer, so the
// options must stay alive until create has run.
thread_local const ToplevelOptions* pendingToplevel = nullptr;

using namespace guikeys;

// Returns 0 for a key without a virtual code, which makes onKey fall back to the typed character.
// Return and keypad Enter stay distinct.
unsigned char virtualKey(KeySym sym)
{
    switch (sym)
    {
    case XK_BackSpace:
        return vkBack;
    case XK_Tab:
        return vkTab;
    case XK_Return:
        return vkReturn;
    case XK_Escape:
        return vkEscape;
    case XK_space:
        return vkSpace;
    case XK_End:
        return vkEnd;
    case XK_Home:
        return vkHome;
    case XK_Left:
        return vkLeft;
    case XK_Up:
        return vkUp;
    case XK_Right:
        return vkRight;
    case XK_Down:
        return vkDown;
    case XK_Page_Up:
        return vkPageUp;
    case XK_Page_Down:
        return vkPageDown;
    case XK_KP_Enter:
        return vkEnter;
    case XK_Insert:
        return vkInsert;
    case XK_Delete:
        return vkDelete;
    case XK_Shift_L:
    case XK_Shift_R:
        return vkShift;
    case XK_Control_L:
    case XK_Control_R:
        return vkControl;
    case XK_Alt_L:
    case XK_Alt_R:
        return vkAlt;
    default:
        break;
    }
    // Relies on both F-key ranges being consecutive: XK_F3 gives vkF1 + 2.
    if (sym >= XK_F1 && sym <= XK_F12) return (unsigned char)(vkF1 + (sym - XK_F1));
    return 0;
}

} // namespace

void requestToplevel(const ToplevelOptions* options)
{
    pendingToplevel = options;
}

long X11Window::modifierWord(unsigned state)
{
    long word = 0;
    if (state & ShiftMask) word |= kShift;
    if (state & ControlMask) word |= kControl;
    if (state & Mod1Mask) word |= kAlt;
    return word;
}

// Gives 0 for the wheel buttons 4 to 7 and for unknown ones; onButton handles the wheel before
// asking and ignores a 0.
long X11Window::buttonBit(unsigned button)
{
    switch (button)
    {
    case Button1:
        return kLButton;
    case Button2:
        return kMButton;
    case Button3:
        return kRButton;
    case 8:
        return kButton4;
    case 9:
        return kButton5;
    default:
        return 0;
    }
}

// The X state word has no bits for buttons 8 and 9, so those two show up in their own press word
// but not as held buttons later.
long X11Window::heldButtons(unsigned state)
{
    long word = 0;
    if (state & Button1Mask) word |= kLButton;
    if (state & Button2Mask) word |= kMButton;
    if (state & Button3Mask) word |= kRButton;
    return word;
}

X11Window* X11Window::create(CFrame* frame, void* parent)
{
    if (!frame || !parent) return nullptr;
    const ToplevelOptions* options = pendingToplevel;
    // Taken before the checks that follow, so the request is used up even if this window becomes a
    // child or its creation fails.
    pendingToplevel = nullptr;
    if (parent == kToplevelParent && !options) return nullptr;
    Connection* conn = Connection::acquire();
    if (!conn) return nullptr;
    auto* w = new X11Window(frame, conn);
    bool ok = parent == kToplevelParent ? w->makeToplevel(*options)
                                        : w->makeChild((Window)(uintptr_t)parent);
    // On failure window and gc are still null; the destructor skips both and releases the
    // connection acquired above.
    if (!ok)
    {
        delete w;
        return nullptr;
    }
    w->finishSetup();
    return w;
}

X11Window::X11Window(CFrame* f, Connection* c) : frame(f), conn(c)
{
    const CRect& size = frame->getViewSize();
    // Rounded up so that a fractional view is not cut off (300.2 gives 301), and at least 1
    // because X rejects a window of size zero.
    width = std::max(1, (int)std::ceil(size.getWidth()));
    height = std::max(1, (int)std::ceil(size.getHeight()));
}

X11Window::~X11Window()
{
    // Text boxes go first: they are children of this window and reach the connection through it.
    // The connection is released last, as every step before it uses the display.
    if (textBox) textBox->destroy();
    textBox.reset();
    retired.clear();
    dndReset();
    Display* d = conn->display;
    if (window)
    {
        conn->remove(window);
        if (!destroyed && ownsWindow)
        {
            ErrorTrap trap(*conn);
            XDestroyWindow(d, window);
        }
    }
    if (gc) XFreeGC(d, gc);
    XFlush(d);
    conn->release();
}

bool X11Window::makeChild(Window parent)
{
    Display* d = conn->display;
    XWindowAttributes attrs{};
    {
        // The parent handle comes from the caller and may not name an existing window; the trap
        // turns the X error into a false return.
        ErrorTrap trap(*conn);
        Status ok = XGetWindowAttributes(d, parent, &attrs);
        if (trap.failed() || !ok) return false;
    }
    if (attrs.c_class == InputOnly) return false;
    // The child is created with CopyFromParent, so the parent's visual and depth are also the ones
    // blit has to push images in.
    visual = attrs.visual;
    depth = attrs.depth;
    XSetWindowAttributes set{};
    set.background_pixel = BlackPixel(d, conn->screen);
    set.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                     EnterWindowMask | LeaveWindowMask | KeyPressMask | KeyReleaseMask |
                     StructureNotifyMask | FocusChangeMask;
    set.bit_gravity = NorthWestGravity;
    ErrorTrap trap(*conn);
    window =
        XCreateWindow(d, parent, 0, 0, (unsigned)width, (unsigned)height, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWBackPixel | CWEventMask | CWBitGravity, &set);
    // XCreateWindow hands out an id on the client side even if the server refuses the request, so
    // a nonzero id alone proves nothing.
    if (trap.failed())
    {
        window = 0;
        return false;
    }
    return window != 0;
}

bool X11Window::makeToplevel(const ToplevelOptions& options)
{
    Display* d = conn->display;
    visual = DefaultVisual(d, conn->screen);
    depth = DefaultDepth(d, conn->screen);
    // Centred across, with a third of the spare height above: a 480 high window on a 1080 high
    // screen starts at y = 200. If the queries for the transientFor window fail, this position
    // stays.
    int x = (DisplayWidth(d, conn->screen) - width) / 2;
    int y = (DisplayHeight(d, conn->screen) - height) / 3;
    if (options.transientFor)
    {
        ErrorTrap trap(*conn);
        XWindowAttributes a{};
        Window child;
        int rx = 0, ry = 0;
        if (XGetWindowAttributes(d, options.transientFor, &a) &&
            XTranslateCoordinates(d, options.transientFor, conn->root, 0, 0, &rx, &ry, &child))
        {
            // The same rule relative to the other window: at x 100 and 800 wide, it places a 400
            // wide dialog at x = 300.
            x = rx + (a.width - width) / 2;
            y = ry + (a.height - height) / 3;
        }
        trap.failed();
    }
    x = std::max(0, x);
    y = std::max(0, y);
    XSetWindowAttributes set{};
    set.background_pixel = BlackPixel(d, conn->screen);
    set.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                     EnterWindowMask | LeaveWindowMask | KeyPressMask | KeyReleaseMask |
                     StructureNotifyMask | FocusChangeMask;
    window = XCreateWindow(d, conn->root, x, y, (unsigned)width, (unsigned)height, 0, depth,
                           InputOutput, visual, CWBackPixel | CWEventMask, &set);
    if (!window) return false;
    const char* title = options.title ? options.title : "";
    XStoreName(d, window, title);
    // The same title again as UTF-8 for window managers that read _NET_WM_NAME; XStoreName sets
    // the older WM_NAME.
    XChangeProperty(d, window, conn->atoms.netWmName, conn->atoms.utf8String, 8, PropModeReplace,
                    (const unsigned char*)title, (int)std::strlen(title));
    // With this protocol set, the window manager asks by ClientMessage when the user closes the
    // dialog, instead of cutting the X connection.
    XSetWMProtocols(d, window, &conn->atoms.wmDeleteWindow, 1);
    Atom type = conn->atoms.netWmWindowTypeDialog;
    XChangeProperty(d, window, conn->atoms.netWmWindowType, XA_ATOM, 32, PropModeReplace,
                    (const unsigned char*)&type, 1);
    if (options.modal)
    {
        // Writing the state property directly works because the window is not mapped yet; for a
        // mapped window, a change must be requested from the window manager by message.
        Atom state = conn->atoms.netWmStateModal;
        XChangeProperty(d, window, conn->atoms.netWmState, XA_ATOM, 32, PropModeReplace,
                        (const unsigned char*)&state, 1);
    }
    if (options.transientFor) XSetTransientForHint(d, window, options.transientFor);
    XSizeHints* hints = XAllocSizeHints();
    if (hints)
    {
        hints->flags = PPosition | PMinSize | PMaxSize;
        hints->x = x;
        hints->y = y;
        // Equal minimum and maximum sizes tell the window manager that the dialog cannot be
        // resized.
        hints->min_width = hints->max_width = width;
        hints->min_height = hints->max_height = height;
        XSetWMNormalHints(d, window, hints);
        XFree(hints);
    }
    XClassHint* cls = XAllocClassHint();
    if (cls)
    {
        cls->res_name = const_cast<char*>("morva");
        cls->res_class = const_cast<char*>("Morva");
        XSetClassHint(d, window, cls);
        XFree(cls);
    }
    return true;
}

void X11Window::finishSetup()
{
    Display* d = conn->display;
    gc = XCreateGC(d, window, 0, nullptr);
    // Xlib reads properties of format 32 as an array of long, even where long has 64 bits, so the
    // type matters here.
    long version = 5;
    XChangeProperty(d, window, conn->atoms.xdndAware, XA_ATOM, 32, PropModeReplace,
                    (const unsigned char*)&version, 1);
    // Registered before mapping, so that a handler is in place for the first Expose.
    conn->add(window, this);
    XMapWindow(d, window);
    XFlush(d);
}

// Climbs until the parent is the root window. Under a window manager that reparents, the result is
// therefore its frame window, not the host's own. If a query fails, the last window reached is
// returned; 64 levels bound the climb.
Window X11Window::getToplevel() const
{
    Display* d = conn->display;
    Window w = window;
    ErrorTrap trap(*conn);
    for (int guard = 0; guard < 64 && w; ++guard)
    {
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d, w, &rootReturn, &parent, &children, &count)) break;
        if (children) XFree(children);
        if (!parent || parent == rootReturn) break;
        w = parent;
    }
    return w;
}

void X11Window::blit(int x, int y, int w, int h)
{
    if (!window || destroyed) return;
    cairo_surface_t* screen = frame->getScreenSurface();
    if (!screen) return;
    ImagePusher pusher(conn->display, visual, depth);
    // Source and destination coordinates are equal, as the frame's image maps one to one onto the
    // window.
    pusher.put(window, gc, screen, x, y, w, h, x, y);
}

void X11Window::screenUpdated(const CRect& rect)
{
    // Rounds outward so that partly covered pixels are updated too: left 10.4 and right 20.2 give
    // x = 10 and a width of 11.
    int x = (int)std::floor(rect.left), y = (int)std::floor(rect.top);
    int r = (int)std::ceil(rect.right), b = (int)std::ceil(rect.bottom);
    blit(x, y, r - x, b - y);
    XFlush(conn->display);
}

void X11Window::setCursor(CCursorType type)
{
    if (!window || destroyed) return;
    Cursor c = conn->cursor(type);
    if (c)
        XDefineCursor(conn->display, window, c);
    else
        XUndefineCursor(conn->display, window);
    XFlush(conn->display);
}

bool X11Window::popupMenu(COptionMenu* menu, const CRect& rect, COptionMenu*& chosenMenu,
                          long& chosenIndex)
{
    if (!window || destroyed) return false;
    return runPopupMenu(*this, menu, rect, chosenMenu, chosenIndex);
}

bool X11Window::openTextEdit(const CRect& rect, const char* text, long maxChars,
                             const CFontDesc* font)
{
    if (!window || destroyed) return false;
    if (textBox) closeTextEdit();
    textBox = std::make_unique<TextBox>(*this, rect, text, maxChars, font);
    if (!textBox->isOpen())
    {
        textBox.reset();
        return false;
    }
    return true;
}

// The X window goes at once, the object later: the call may come from within the box's own
// handler, which still uses its members after the frame returns.
void X11Window::closeTextEdit()
{
    if (!textBox) return;
    textBox->destroy();
    retired.push_back(std::move(textBox));
}

void X11Window::handleEvent(XEvent& event)
{
    // The count covers the boxes of all windows on this thread, so a handler running in another
    // frame also postpones the freeing.
    if (TextBox::activeHandlers == 0) retired.clear();
    switch (event.type)
    {
    case Expose:
        blit(event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height);
        if (event.xexpose.count == 0) XFlush(conn->display);
        break;
    case ButtonPress:
        onButton(event.xbutton, true);
        break;
    case ButtonRelease:
        onButton(event.xbutton, false);
        break;
    case MotionNotify:
        onMotion(event.xmotion);
        break;
    case EnterNotify:
        // A grab starting is not a real pointer move. The event at the end of a grab does count,
        // as it tells that the pointer is back in this window.
        if (event.xcrossing.mode == NotifyGrab) break;
        pointerInside = true;
        // Coming back with the button still down cancels the exit that was held back.
        exitPending = false;
        {
            CPoint p = pointOf(event.xcrossing.x, event.xcrossing.y);
            frame->onMouseMoved(p, heldButtons(event.xcrossing.state) |
                                       modifierWord(event.xcrossing.state));
        }
        break;
    case LeaveNotify:
        // The mirror case of EnterNotify: losing the pointer to a grab counts as leaving, the end
        // of a grab does not.
        if (event.xcrossing.mode == NotifyUngrab) break;
        if (event.xcrossing.detail == NotifyInferior) break; // into the rename box
        pointerInside = false;
        {
            CPoint p = pointOf(event.xcrossing.x, event.xcrossing.y);
            long word = heldButtons(event.xcrossing.state) | modifierWord(event.xcrossing.state);
            if (heldButtons(event.xcrossing.state))
                exitPending = true;
            else
                frame->onMouseExited(p, word);
        }
        break;
    case KeyPress:
        onKey(event.xkey, true);
        break;
    case KeyRelease:
        onKey(event.xkey, false);
        break;
    case ClientMessage:
        onClientMessage(event.xclient);
        break;
    case SelectionNotify:
        onSelectionNotify(event.xselection);
        break;
    case DestroyNotify:
        // Destroying the host's parent window destroys this one as well; the flag keeps the
        // destructor from destroying it a second time.
        if (event.xdestroywindow.window == window) destroyed = true;
        break;
    default:
        break;
    }
}

void X11Window::onButton(XButtonEvent& e, bool press)
{
    CPoint p = pointOf(e.x, e.y);
    long mods = modifierWord(e.state);
    if (e.button >= 4 && e.button <= 7)
    {
        // One wheel step arrives as a press and a release, so counting both would scroll twice.
        if (!press) return;
        float distance = (e.button == 4 || e.button == 7) ? 1.f : -1.f;
        CMouseWheelAxis axis = e.button <= 5 ? kMouseWheelAxisY : kMouseWheelAxisX;
        frame->onWheel(p, axis, distance, heldButtons(e.state) | mods);
        return;
    }
    long bit = buttonBit(e.button);
    if (!bit) return;
    // X reports the state from before the event. Pressing left while right is held gives kRButton
    // here, so the press adds its own bit; on release the button is still included and has to be
    // masked out.
    long held = heldButtons(e.state);
    if (press)
    {
        long word = held | bit | mods;
        // A double click cannot start another one: presses at 1000, 1300, 1500 and 1700 ms on one
        // spot count as single, double, single, double.
        bool isDouble = !lastPressWasDouble && e.button == lastPressButton &&
                        e.time - lastPressTime <= kDoubleClickMs &&
                        std::abs(e.x - lastPressX) <= kDoubleClickPixels &&
                        std::abs(e.y - lastPressY) <= kDoubleClickPixels;
        lastPressWasDouble = isDouble;
        lastPressButton = e.button;
        lastPressTime = e.time;
        lastPressX = e.x;
        lastPressY = e.y;
        if (isDouble) word |= kDoubleClick;
        frame->onMouseDown(p, word);
        return;
    }
    long word = (held & ~bit) | mods;
    frame->onMouseUp(p, word);
    // Sends the exit held back by LeaveNotify once no left, middle or right button is down. In a
    // window 300 wide, x = 299 is still inside and 300 is not.
    bool inside = e.x >= 0 && e.y >= 0 && e.x < width && e.y < height;
    if (exitPending && !inside && !(word & (kLButton | kMButton | kRButton)))
    {
        exitPending = false;
        frame->onMouseExited(p, word);
    }
}

void X11Window::onMotion(XMotionEvent& e)
{
    // Only the newest of the queued moves matters.
    XEvent next;
    // Does not block: it drains the moves already queued and overwrites e with each, so the last
    // one is reported.
    while (XCheckTypedWindowEvent(conn->display, window, MotionNotify, &next))
        e = next.xmotion;
    CPoint p = pointOf(e.x, e.y);
    frame->onMouseMoved(p, heldButtons(e.state) | modifierWord(e.state));
}

void X11Window::onKey(XKeyEvent& e, bool press)
{
    char text[8] = {};
    KeySym sym = 0;
    int n = XLookupString(&e, text, sizeof text - 1, &sym, nullptr);
    VstKeyCode key{};
    key.virt = virtualKey(sym);
    // A character is set only for keys without a virtual code, with space as the exception that
    // carries both. Control+A yields byte 1, fails the range test and is dropped below.
    if (n == 1 && (unsigned char)text[0] >= 32 && (unsigned char)text[0] < 127 && key.virt == 0)
        key.character = (unsigned char)text[0];
    else if (key.virt == vkSpace)
        key.character = ' ';
    if (e.state & ShiftMask) key.modifier |= modShift;
    if (e.state & Mod1Mask) key.modifier |= modAlt;
    if (e.state & ControlMask) key.modifier |= modControl;
    if (!key.virt && !key.character) return;
    if (press)
        frame->onKeyDown(key);
    else
        frame->onKeyUp(key);
}

} // namespace x11

// Returns null if the frame or parent is null, no connection is available or the window cannot be
// created. Ownership of the new window passes to the caller.
IPlatformWindow* createSystemWindow(CFrame* frame, void* parentWindow)
{
    return x11::X11Window::create(frame, parentWindow);
}
