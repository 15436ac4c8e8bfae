/*
 * Shares one X display connection among the windows of a thread, counted by acquire() and
 * release(), and routes its events to the handler registered for each window. Events come in
 * through pump(), which the toolkit's timers call as their event pump, or through
 * waitAndDispatch(), which suits loops that block. Both end in handle(), where the top entry of
 * the modal stack decides which windows get input. X errors go to one handler for the whole
 * process, which finds the connection in a locked list; ErrorTrap uses that to test a group of
 * requests.
 */
#include "platform/gui/x11/X11Connection.h"

#include "platform/gui/GuiTimer.h"

#include <X11/Xatom.h>
#include <X11/cursorfont.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <mutex>

namespace x11
{

namespace
{

thread_local Connection* threadConnection = nullptr;

// Every open connection (of any thread), for the error handler.
std::mutex openMutex;
std::vector<Connection*> openConnections;
XErrorHandler previousHandler = nullptr;
bool handlerInstalled = false;

} // namespace

// Errors on our own displays are recorded and stop here, since Xlib's default handler would end
// the process; others go to the handler that was there before. An error from before the current
// trap is swallowed but not recorded: with a floor of 120, serial 118 leaves lastError alone.
int chainedErrorHandler(Display* display, XErrorEvent* error)
{
    {
        std::lock_guard<std::mutex> lock(openMutex);
        for (Connection* c : openConnections)
            if (c->display == display)
            {
                if (error->serial >= c->errorSerialFloor) c->lastError = error->error_code;
                return 0;
            }
    }
    return previousHandler ? previousHandler(display, error) : 0;
}

namespace
{

void pumpCurrentThread()
{
    // The pump stays set after a thread's connection has closed, so there may be none.
    if (Connection* c = Connection::current()) c->pump();
}

} // namespace

Connection* Connection::current()
{
    return threadConnection;
}

// Each successful call needs one release() on the same thread. A failed open leaves nothing
// behind, so a later call tries again.
Connection* Connection::acquire()
{
    if (!threadConnection)
    {
        auto* c = new Connection;
        if (!c->open())
        {
            delete c;
            return nullptr;
        }
        threadConnection = c;
        CVSTGUITimer::setEventPump(pumpCurrentThread);
    }
    ++threadConnection->references;
    return threadConnection;
}

void Connection::release()
{
    if (--references > 0) return;
    // threadConnection is per thread, so a release on another thread would not clear the owner's
    // pointer.
    if (threadConnection == this) threadConnection = nullptr;
    delete this;
}

Display* openDisplayRetrying()
{
    // Some systems fail the connection set-up now and then with a spurious EAGAIN:
    // try a few times before giving up.
    for (int attempt = 0; attempt < 8; ++attempt)
        if (Display* d = XOpenDisplay(nullptr)) return d;
    return nullptr;
}

bool Connection::open()
{
    display = openDisplayRetrying();
    if (!display) return false;
    screen = DefaultScreen(display);
    root = RootWindow(display, screen);
    {
        std::lock_guard<std::mutex> lock(openMutex);
        if (!handlerInstalled)
        {
            previousHandler = XSetErrorHandler(chainedErrorHandler);
            handlerInstalled = true;
        }
        // Listed before the first requests below, so the error handler already knows this display.
        openConnections.push_back(this);
    }
    // The order must match the fields of Atoms, because the values are copied over them as a plain
    // array. The assertion checks only the number, so two swapped names would go unnoticed.
    const char* names[] = {"XdndAware",
                           "XdndEnter",
                           "XdndPosition",
                           "XdndStatus",
                           "XdndLeave",
                           "XdndDrop",
                           "XdndFinished",
                           "XdndSelection",
                           "XdndTypeList",
                           "XdndActionCopy",
                           "XdndActionMove",
                           "XdndActionPrivate",
                           "XdndProxy",
                           "text/uri-list",
                           "text/plain",
                           "text/plain;charset=utf-8",
                           "TARGETS",
                           "UTF8_STRING",
                           "WM_PROTOCOLS",
                           "WM_DELETE_WINDOW",
                           "_NET_WM_NAME",
                           "_NET_WM_WINDOW_TYPE",
                           "_NET_WM_WINDOW_TYPE_DIALOG",
                           "_NET_WM_WINDOW_TYPE_POPUP_MENU",
                           "_NET_WM_STATE",
                           "_NET_WM_STATE_MODAL",
                           "MORVA_TRANSFER"};
    constexpr int count = sizeof(names) / sizeof(names[0]);
    static_assert(count * sizeof(Atom) == sizeof(Atoms), "one name per atom");
    Atom values[count];
    XInternAtoms(display, const_cast<char**>(names), count, False, values);
    std::copy(values, values + count, reinterpret_cast<Atom*>(&atoms));
    return true;
}

Connection::~Connection()
{
    if (!display) return;
    for (Cursor& c : cursors)
        if (c) XFreeCursor(display, c);
    // Closing syncs with the server and can call the error handler, which takes openMutex. The
    // lock is therefore taken only afterwards, and the connection stays listed until then so its
    // last errors are still recognised.
    XCloseDisplay(display);
    std::lock_guard<std::mutex> lock(openMutex);
    openConnections.erase(std::remove(openConnections.begin(), openConnections.end(), this),
                          openConnections.end());
    if (openConnections.empty() && handlerInstalled)
    {
        // Give the previous handler back unless someone installed another since.
        XErrorHandler ours = XSetErrorHandler(previousHandler);
        if (ours != chainedErrorHandler) XSetErrorHandler(ours);
        handlerInstalled = false;
        previousHandler = nullptr;
    }
}

void Connection::add(Window window, EventHandler* handler)
{
    // Keeps one handler per window: adding a window again replaces its handler. A window added
    // during a modal loop joins the innermost allowed list, so it can take input.
    remove(window);
    handlers.push_back({window, handler});
    if (!modalStack.empty()) modalStack.back().push_back(window);
}

void Connection::remove(Window window)
{
    handlers.erase(std::remove_if(handlers.begin(), handlers.end(),
                                  [&](const Entry& e) { return e.window == window; }),
                   handlers.end());
}

EventHandler* Connection::handlerOf(Window window) const
{
    for (const Entry& e : handlers)
        if (e.window == window) return e.handler;
    return nullptr;
}

// Modal loops nest, and only the innermost list counts: a window allowed by the outer loop gets no
// input until the inner one ends, unless it is listed there too.
void Connection::beginModal(const std::vector<Window>& allowed)
{
    modalStack.push_back(allowed);
}

void Connection::allowInModal(Window window)
{
    if (!modalStack.empty()) modalStack.back().push_back(window);
}

void Connection::endModal()
{
    if (!modalStack.empty()) modalStack.pop_back();
}

// Limits input and client messages to the allowed windows. Other events, such as Expose, pass, so
// windows behind a modal loop keep repainting.
bool Connection::inputAllowed(const XEvent& event) const
{
    if (modalStack.empty()) return true;
    switch (event.type)
    {
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
    case KeyPress:
    case KeyRelease:
    case EnterNotify:
    case LeaveNotify:
    case ClientMessage:
        break;
    default:
        return true;
    }
    const std::vector<Window>& allowed = modalStack.back();
    return std::find(allowed.begin(), allowed.end(), event.xany.window) != allowed.end();
}

void Connection::handle(XEvent& event)
{
    switch (event.type)
    {
    case ButtonPress:
    case ButtonRelease:
        lastTime = event.xbutton.time;
        break;
    case MotionNotify:
        lastTime = event.xmotion.time;
        break;
    case KeyPress:
    case KeyRelease:
        lastTime = event.xkey.time;
        break;
    case EnterNotify:
    case LeaveNotify:
        lastTime = event.xcrossing.time;
        break;
    case PropertyNotify:
        lastTime = event.xproperty.time;
        break;
    default:
        break;
    }
    // Tested after lastTime is updated, so blocked input still moves the time on. The blocked
    // event itself is dropped, not queued for later.
    if (!inputAllowed(event))
    {
        // A close request of a window behind a modal loop waits: nothing to do.
        return;
    }
    Window target = event.xany.window;
    if (event.type == SelectionRequest) target = event.xselectionrequest.owner;
    // The handler is looked up before the call and the list is not used afterwards, so handleEvent
    // may add or remove windows.
    if (EventHandler* h = handlerOf(target)) h->handleEvent(event);
}

void Connection::pump()
{
    while (display && XPending(display) > 0)
    {
        XEvent event;
        XNextEvent(display, &event);
        handle(event);
    }
}

bool Connection::waitForEvent(int timeoutMs)
{
    // Events may already sit in Xlib's own queue, where poll() on the socket cannot see them.
    // XPending also sends buffered requests, without which the awaited answer might never come.
    if (XPending(display) > 0) return true;
    pollfd p{ConnectionNumber(display), POLLIN, 0};
    int r = poll(&p, 1, timeoutMs);
    if (r <= 0) return false;
    // Readable data may be only a reply or an error, so the queue is checked again.
    return XPending(display) > 0;
}

// A steady clock, so changes to the system time do not shift deadlines; those given to
// waitAndDispatch must come from here.
uint64_t Connection::nowMs()
{
    using namespace std::chrono;
    return (uint64_t)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool Connection::waitAndDispatch(uint64_t deadline)
{
    long long due = CVSTGUITimer::nextDueIn();
    uint64_t now = nowMs();
    // Handles at most one event, then the due timers. With the deadline 30 ms away and a timer due
    // in 12, it waits up to 12 ms; without a deadline (UINT64_MAX) the cap is 50. The result does
    // not tell whether the deadline has passed, so the caller compares times itself.
    long long left = deadline == UINT64_MAX ? 50 : (long long)(deadline > now ? deadline - now : 0);
    long long wait = std::min<long long>(left, 50);
    if (due >= 0) wait = std::min(wait, due);
    if (waitForEvent((int)std::max<long long>(wait, 0)))
    {
        XEvent event;
        XNextEvent(display, &event);
        handle(event);
    }
    // Timers only: the window events are ours to handle here.
    CVSTGUITimer::dispatch();
    return true;
}

Cursor Connection::cursor(CCursorType type)
{
    int index = (int)type;
    // Types outside 1 to 15 give None, which for a window means its parent's cursor. Others are
    // created on first use, kept in cursors and freed by the destructor.
    if (index <= 0 || index >= 16) return None;
    if (cursors[index]) return cursors[index];
    unsigned shape = XC_left_ptr;
    switch (type)
    {
    case kCursorWait:
        shape = XC_watch;
        break;
    case kCursorHSize:
        shape = XC_sb_h_double_arrow;
        break;
    case kCursorVSize:
        shape = XC_sb_v_double_arrow;
        break;
    case kCursorSizeAll:
        shape = XC_fleur;
        break;
    case kCursorNESWSize:
        shape = XC_bottom_left_corner;
        break;
    case kCursorNWSESize:
        shape = XC_bottom_right_corner;
        break;
    case kCursorCopy:
        shape = XC_plus;
        break;
    case kCursorNotAllowed:
        shape = XC_X_cursor;
        break;
    case kCursorHand:
        shape = XC_hand2;
        break;
    default:
        break;
    }
    cursors[index] = XCreateFontCursor(display, shape);
    return cursors[index];
}

ErrorTrap::ErrorTrap(Connection& connection) : c(connection), saved(connection.lastError)
{
    c.lastError = 0;
    // Errors arrive late, so one from a request sent before the trap may still be under way; only
    // serials from the next request on count.
    c.errorSerialFloor = NextRequest(c.display);
    // A host may have put its own handler in front of ours since: ours is the one
    // that counts within the trap.
    replaced = XSetErrorHandler(chainedErrorHandler);
}

bool ErrorTrap::failed()
{
    if (!checked)
    {
        // Waits until the server has worked through all requests so far, so their errors have
        // arrived; False keeps queued events. The answer is kept, so requests sent after the first
        // call do not change it.
        XSync(c.display, False);
        result = c.lastError != 0;
        checked = true;
    }
    return result;
}

ErrorTrap::~ErrorTrap()
{
    // Syncs first if nobody asked, so late errors of the trapped requests still meet our handler
    // and do not spill into the restored lastError.
    failed();
    c.lastError = saved;
    c.errorSerialFloor = 0;
    if (replaced != chainedErrorHandler) XSetErrorHandler(replaced);
}

} // namespace x11
