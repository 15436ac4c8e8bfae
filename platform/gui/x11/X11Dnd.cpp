// XDND (version 5): the frame window as a drop target, and dragFileOut as a source.
#include "platform/gui/GuiDragContainer.h"
#include "platform/gui/GuiFrame.h"
#include "platform/gui/x11/X11Window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <unistd.h>

#include <cstring>

namespace x11
{

namespace
{

// Gives 0 to 15 for a hex digit of either case and -1 for anything else; percentDecode uses the
// negative value to spot a malformed escape.
int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoding; false for an encoded NUL (no path holds one).
bool percentDecode(const std::string& in, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < in.size(); ++i)
    {
        char c = in[i];
        // An escape needs two more characters. A "%" too close to the end, or one not followed by
        // two hex digits, is copied as it stands. "%41" gives 4 * 16 + 1 = 65, the letter A.
        if (c == '%' && i + 2 < in.size())
        {
            int hi = hexValue(in[i + 1]);
            int lo = hexValue(in[i + 2]);
            if (hi >= 0 && lo >= 0)
            {
                char v = (char)(hi * 16 + lo);
                if (v == 0) return false;
                out.push_back(v);
                // Steps over the two digits; the loop's own increment steps over the "%".
                i += 2;
                continue;
            }
        }
        out.push_back(c);
    }
    return true;
}

// Decides whether a file URI's host part means this machine. The comparison with the system's host
// name is exact, and when that name cannot be read the host counts as a foreign one.
bool isThisHost(const std::string& host)
{
    if (host.empty() || host == "localhost") return true;
    // The buffer is zeroed and its last byte held back, so even a truncated name ends in a NUL.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return false;
    return host == name;
}

// Sends one client message carrying five longs, the form all XDND messages take. With an empty
// event mask the server delivers it to the client that created the window, whatever events that
// client selected.
void sendClient(Connection& c, Window to, Atom type, long l0, long l1, long l2, long l3, long l4)
{
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.display = c.display;
    ev.xclient.window = to;
    ev.xclient.message_type = type;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = l0;
    ev.xclient.data.l[1] = l1;
    ev.xclient.data.l[2] = l2;
    ev.xclient.data.l[3] = l3;
    ev.xclient.data.l[4] = l4;
    // The receiving window usually belongs to another program and can vanish at any moment; the
    // trap is there for the X error this raises.
    ErrorTrap trap(c);
    XSendEvent(c.display, to, False, NoEventMask, &ev);
}

// Reads a whole property of window (at most 4 MB); false when it is missing.
bool readProperty(Connection& c, Window window, Atom property, std::string& out, Atom& type)
{
    out.clear();
    unsigned char* data = nullptr;
    int format = 0;
    unsigned long count = 0, after = 0;
    ErrorTrap trap(c);
    // The length is counted in 32-bit units, so 1 << 20 units are the 4 MB limit. The True asks
    // the server to delete the property once it has been read to its end, leaving the transfer
    // property free for the next drop.
    int r = XGetWindowProperty(c.display, window, property, 0, 1 << 20, True, AnyPropertyType,
                               &type, &format, &count, &after, &data);
    if (trap.failed() || r != Success)
    {
        if (data) XFree(data);
        return false;
    }
    if (data && format == 8) out.assign((const char*)data, count);
    if (data) XFree(data);
    // XGetWindowProperty also reports Success for a property that does not exist; a type of None
    // is what tells the two apart.
    return type != None;
}

} // namespace

std::vector<UriEntry> decodeUriList(const std::string& list)
{
    std::vector<UriEntry> entries;
    size_t pos = 0;
    while (pos < list.size())
    {
        size_t end = list.find('\n', pos);
        // The last line may come without a line end; it then runs to the end of the text.
        if (end == std::string::npos) end = list.size();
        std::string line = list.substr(pos, end - pos);
        pos = end + 1;
        // Lines end in CR LF and some lists carry a closing NUL, so both are trimmed along with
        // spaces; otherwise they would become part of the file name.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == 0))
            line.pop_back();
        size_t start = 0;
        while (start < line.size() && line[start] == ' ')
            ++start;
        line.erase(0, start);
        if (line.empty() || line[0] == '#') continue;
        if (line.compare(0, 5, "file:") == 0)
        {
            std::string rest = line.substr(5);
            std::string host;
            if (rest.compare(0, 2, "//") == 0)
            {
                size_t slash = rest.find('/', 2);
                if (slash == std::string::npos)
                {
                    entries.push_back({1, line});
                    continue;
                }
                host = rest.substr(2, slash - 2);
                rest = rest.substr(slash);
            }
            std::string path;
            if (!rest.empty() && rest[0] == '/' && isThisHost(host) && percentDecode(rest, path))
            {
                // "file:///p?query" and fragments are not part of a path.
                entries.push_back({0, path});
                continue;
            }
        }
        entries.push_back({1, line});
    }
    return entries;
}

std::string encodeUriList(const char* path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "file://";
    for (const char* p = path ? path : ""; *p; ++p)
    {
        // The unsigned type matters for bytes above 127: a negative char would give a bad index
        // into hex below. The byte 0xC3 becomes "%C3", so UTF-8 names are escaped byte by byte.
        unsigned char c = (unsigned char)*p;
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain)
            out.push_back((char)c);
        else
        {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    out += "\r\n";
    return out;
}

// ------------------------------------------------------------------ drop target

void X11Window::dndReset()
{
    // Gives up the window's own reference to the container. Since this also clears dndSource, any
    // answer to the source must be sent before the reset.
    if (dndDrag) dndDrag->forget();
    dndDrag = nullptr;
    dndSource = 0;
    dndVersion = 0;
    dndHasUris = false;
    dndRequested = false;
    dndDataReady = false;
    dndEntered = false;
    dndDropPending = false;
    dndAccepted = false;
}

void X11Window::dndSendStatus(bool accept)
{
    dndAccepted = accept;
    // Bit 0 of the second value says whether a drop would be taken; bit 1 asks for further
    // position messages. Hence 3 for yes and 2 for no. The two zeros are an empty rectangle, so
    // there is no area in which the source may stay silent.
    sendClient(*conn, dndSource, conn->atoms.xdndStatus, (long)window, accept ? 3 : 2, 0, 0,
               accept ? (long)conn->atoms.xdndActionCopy : (long)None);
}

void X11Window::dndSendFinished(bool accepted)
{
    sendClient(*conn, dndSource, conn->atoms.xdndFinished, (long)window, accepted ? 1 : 0,
               accepted ? (long)conn->atoms.xdndActionCopy : (long)None, 0, 0);
}

// Passes the drag on to the frame as far as it has got. The data and the drop message arrive
// independently, so both handlers call this, and whichever comes second completes the drop. The
// frame sees onDragEnter before onDrop even if the data came after the button was released.
void X11Window::dndDeliver()
{
    if (!dndDataReady || !dndDrag) return;
    if (!dndEntered)
    {
        dndEntered = true;
        frame->onDragEnter(dndDrag, dndPoint);
    }
    if (!dndDropPending) return;
    CDragContainer* drag = dndDrag;
    // The extra reference keeps the container alive through onDrop, even if the member's reference
    // is released by a dndReset in the meantime.
    drag->remember();
    bool accepted = frame->onDrop(drag, dndPoint);
    drag->forget();
    // The source hears whether the drop was taken, not what the position answer said.
    dndSendFinished(accepted);
    dndReset();
}

// Handles the window manager's close request and the target side of XDND: enter, then positions,
// then leave or drop. Enter records the source and whether it offers a URI list, the first
// position asks for the data, and onSelectionNotify receives it.
void X11Window::onClientMessage(XClientMessageEvent& e)
{
    const Atoms& a = conn->atoms;
    if (e.message_type == a.wmProtocols && (Atom)e.data.l[0] == a.wmDeleteWindow)
    {
        // The request is just noted here; the window is not destroyed inside its own event
        // handler.
        closeRequested = true;
        return;
    }
    if (e.message_type == a.xdndEnter)
    {
        // A new enter while a drag is still recorded means its source went away without a leave,
        // so the frame is told before the old state is dropped.
        if (dndEntered && dndDrag) frame->onDragLeave(dndDrag, dndPoint);
        dndReset();
        dndSource = (Window)e.data.l[0];
        // The top byte of the second value is the protocol version: 0x05000000 gives 5.
        dndVersion = (e.data.l[1] >> 24) & 0xFF;
        // Bit 0 is set when the source offers more than three types. They are then listed in a
        // property on the source window; otherwise they are in the message's last three values.
        if (e.data.l[1] & 1)
        {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            ErrorTrap trap(*conn);
            if (XGetWindowProperty(conn->display, dndSource, a.xdndTypeList, 0, 1024, False,
                                   XA_ATOM, &type, &format, &count, &after, &data) == Success &&
                data && format == 32)
            {
                // Xlib hands out format 32 data as an array of longs, which is the size of Atom,
                // even where a long has 64 bits.
                const Atom* types = (const Atom*)data;
                for (unsigned long i = 0; i < count; ++i)
                    if (types[i] == a.uriList) dndHasUris = true;
            }
            if (data) XFree(data);
        }
        else
        {
            for (int i = 2; i < 5; ++i)
                if ((Atom)e.data.l[i] == a.uriList) dndHasUris = true;
        }
        return;
    }
    // Each XDND message from a source starts with its window. Messages from anyone but the source
    // of the current enter are ignored, as are those that arrive when no drag is recorded.
    if ((Window)e.data.l[0] != dndSource || !dndSource) return;
    if (e.message_type == a.xdndPosition)
    {
        // Root coordinates come packed in one value, x in the upper 16 bits: 19661000 is 300 *
        // 65536 + 200, so x = 300 and y = 200.
        int rx = (int)((e.data.l[2] >> 16) & 0xFFFF), ry = (int)(e.data.l[2] & 0xFFFF);
        int x = 0, y = 0;
        Window child;
        {
            ErrorTrap trap(*conn);
            XTranslateCoordinates(conn->display, conn->root, window, rx, ry, &x, &y, &child);
        }
        dndPoint = CPoint(x, y);
        if (dndHasUris && !dndRequested)
        {
            // The data is requested once per drag. The conversion is asynchronous: the result
            // arrives later as a SelectionNotify event. The source's own timestamp is used where
            // the protocol version provides one.
            dndRequested = true;
            Time t = dndVersion >= 1 ? (Time)e.data.l[3] : CurrentTime;
            XConvertSelection(conn->display, a.xdndSelection, a.uriList, a.transfer, window, t);
        }
        // The answer depends on the offered types alone, because the data may not have arrived
        // yet.
        dndSendStatus(dndHasUris);
        if (dndDataReady && dndEntered) frame->onDragMove(dndDrag, dndPoint);
        XFlush(conn->display);
        return;
    }
    if (e.message_type == a.xdndLeave)
    {
        if (dndEntered && dndDrag) frame->onDragLeave(dndDrag, dndPoint);
        dndReset();
        return;
    }
    if (e.message_type == a.xdndDrop)
    {
        // Without a URI list there is nothing to hand to the frame, but the source still waits for
        // a finished message and must get one.
        if (!dndHasUris)
        {
            dndSendFinished(false);
            dndReset();
            return;
        }
        dndDropPending = true;
        // Covers a drop that comes before any position message has triggered the request.
        if (!dndRequested)
        {
            dndRequested = true;
            Time t = dndVersion >= 1 ? (Time)e.data.l[2] : CurrentTime;
            XConvertSelection(conn->display, a.xdndSelection, a.uriList, a.transfer, window, t);
        }
        // Completes the drop if the data is already here; otherwise dndDropPending stays set and
        // onSelectionNotify completes it.
        dndDeliver();
        XFlush(conn->display);
    }
}

// Receives the dragged list, fills the container from it and lets dndDeliver continue. A reply
// that arrives after the drag has been reset is ignored, as dndSource is 0 by then.
void X11Window::onSelectionNotify(XSelectionEvent& e)
{
    const Atoms& a = conn->atoms;
    if (e.selection != a.xdndSelection || !dndSource) return;
    std::string text;
    Atom type = None;
    // A property of None is the source's way of saying that it could not convert the selection.
    if (e.property == None || !readProperty(*conn, window, a.transfer, text, type))
    {
        // The source could not give the list: refuse.
        if (dndDropPending)
        {
            dndSendFinished(false);
            dndReset();
        }
        else
            dndHasUris = false;
        return;
    }
    if (dndDrag) dndDrag->forget();
    dndDrag = new CDragContainer;
    for (const UriEntry& entry : decodeUriList(text))
    {
        if (entry.kind == 0)
            dndDrag->addFile(entry.text.c_str());
        else
            dndDrag->addText(entry.text.c_str());
    }
    dndDataReady = true;
    dndDeliver();
}

// ------------------------------------------------------------------ drag source

class DragSource : public EventHandler
{
public:
    // Prepares both forms of the path, the URI list and the plain text, before the drag starts, so
    // answer() can serve requests at any time. path must not be null.
    DragSource(X11Window& owner, const char* path) : w(owner), c(*owner.conn)
    {
        data = encodeUriList(path);
        plain = path;
    }

    // Runs the whole drag and returns when it is over: 0 when nothing was dropped or the target
    // refused, 1 for a copy, 2 for a move. It takes the selection and the pointer, follows the
    // pointer until release or Escape, sends drop or leave, then puts the event handler back.
    int run()
    {
        Display* d = c.display;
        const Atoms& a = c.atoms;
        Time t = c.lastTime;
        XSetSelectionOwner(d, a.xdndSelection, w.window, t);
        // The server silently ignores a selection request whose timestamp is too old, so ownership
        // is confirmed by asking.
        if (XGetSelectionOwner(d, a.xdndSelection) != w.window) return 0;
        unsigned mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
        if (XGrabPointer(d, w.window, False, mask, GrabModeAsync, GrabModeAsync, None,
                         c.cursor(kCursorCopy), t) != GrabSuccess)
            return 0;
        XGrabKeyboard(d, w.window, False, GrabModeAsync, GrabModeAsync, t);
        c.beginModal({w.window});
        // This object takes over the window's events during the drag and keeps the former handler
        // to pass the rest on to. It lives on the caller's stack, so the former handler must be
        // back in place before run returns.
        previous = c.handlerOf(w.window);
        c.add(w.window, this);

        // Start where the pointer is now.
        Window r, ch;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned state = 0;
        XQueryPointer(d, c.root, &r, &ch, &rx, &ry, &wx, &wy, &state);
        moveTo(rx, ry, t);
        // If the button went up before the grab took hold, no release event will follow and the
        // loop below would have nothing to end it.
        if (!(state & (Button1Mask | Button2Mask | Button3Mask))) released = true;

        c.runUntil([&] { return released || cancelled; }, -1);
        if (cancelled || !target || !accepted)
        {
            if (target) sendClient(c, target, a.xdndLeave, (long)w.window, 0, 0, 0, 0);
        }
        else
        {
            sendClient(c, target, a.xdndDrop, (long)w.window, 0, (long)c.lastTime, 0, 0);
            XFlush(d);
            // From here on motion, release and Escape are ignored; the drop has been sent and can
            // no longer be taken back.
            waitingFinish = true;
            // The target reads the data during this wait, through answer(). The wait is limited,
            // so a target that does not reply leaves finished unset and the result is 0.
            c.runUntil([&] { return finished; }, 5000);
        }
        XUngrabKeyboard(d, CurrentTime);
        XUngrabPointer(d, CurrentTime);
        c.add(w.window, previous);
        c.endModal();
        // Another program may have taken the selection meanwhile; it is cleared only while this
        // window still owns it.
        if (XGetSelectionOwner(d, a.xdndSelection) == w.window)
            XSetSelectionOwner(d, a.xdndSelection, None, CurrentTime);
        XFlush(d);
        if (!finished || !finishedOk) return 0;
        if (finishAction == a.xdndActionMove) return 2;
        return 1;
    }

    void handleEvent(XEvent& e) override
    {
        const Atoms& a = c.atoms;
        switch (e.type)
        {
        case MotionNotify:
            if (!waitingFinish) moveTo(e.xmotion.x_root, e.xmotion.y_root, e.xmotion.time);
            break;
        case ButtonRelease:
            if (!waitingFinish) released = true;
            break;
        case KeyPress:
            if (XLookupKeysym(&e.xkey, 0) == XK_Escape && !waitingFinish) cancelled = true;
            break;
        case SelectionRequest:
            answer(e.xselectionrequest);
            break;
        case ClientMessage:
            if (e.xclient.message_type == a.xdndStatus && (Window)e.xclient.data.l[0] == target)
            {
                // The status permits the next position message. If the pointer moved in the
                // meantime, its latest place is sent now.
                awaitingStatus = false;
                accepted = (e.xclient.data.l[1] & 1) != 0;
                if (pendingMove) moveTo(pendingX, pendingY, c.lastTime);
            }
            else if (e.xclient.message_type == a.xdndFinished &&
                     (Window)e.xclient.data.l[0] == target)
            {
                finished = true;
                // Before version 5 the finished message carries neither a result nor an action, so
                // the last status stands in for the result and the action is taken to be a copy.
                finishedOk = targetVersion < 5 ? accepted : (e.xclient.data.l[1] & 1) != 0;
                finishAction = targetVersion < 5 ? a.xdndActionCopy : (Atom)e.xclient.data.l[2];
            }
            else if (previous)
                previous->handleEvent(e);
            break;
        default:
            // Exposes and the window's own drop-target messages go on.
            if (previous) previous->handleEvent(e);
            break;
        }
    }

private:
    // The deepest XdndAware window under (x, y) and its protocol version.
    Window findTarget(int x, int y, long& version, Window& proxy)
    {
        Display* d = c.display;
        const Atoms& a = c.atoms;
        Window found = 0;
        Window current = c.root;
        ErrorTrap trap(c);
        // Walks down from the root through the child under the point. The search goes on past
        // windows without XdndAware, since a window manager's frame often encloses the program's
        // real window. The limit of 32 levels bounds the number of server round trips.
        for (int depth = 0; depth < 32; ++depth)
        {
            long v = awareVersion(current, proxy);
            if (v > 0)
            {
                found = current;
                version = v;
            }
            Window child = 0;
            int cx = 0, cy = 0;
            if (!XTranslateCoordinates(d, c.root, current, x, y, &cx, &cy, &child) || !child) break;
            current = child;
        }
        (void)a;
        return found;
    }

    // Gives the version stored in XdndAware, or 0 when the property is missing.
    long awareVersion(Window window, Window& proxy)
    {
        Display* d = c.display;
        const Atoms& a = c.atoms;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        proxy = 0;
        long version = 0;
        if (XGetWindowProperty(d, window, a.xdndProxy, 0, 1, False, XA_WINDOW, &type, &format,
                               &count, &after, &data) == Success &&
            data && count == 1)
            proxy = *(const Window*)data;
        if (data) XFree(data);
        data = nullptr;
        Window probe = proxy ? proxy : window;
        if (XGetWindowProperty(d, probe, a.xdndAware, 0, 1, False, XA_ATOM, &type, &format, &count,
                               &after, &data) == Success &&
            data && count == 1)
            version = (long)*(const Atom*)data;
        if (data) XFree(data);
        return version;
    }

    // Tells the window under (x, y) about the pointer. On a change of window the old one gets a
    // leave and the new one an enter, and the status bookkeeping starts afresh.
    void moveTo(int x, int y, Time t)
    {
        const Atoms& a = c.atoms;
        long version = 0;
        Window proxy = 0;
        Window found = findTarget(x, y, version, proxy);
        if (found == w.window) found = 0; // no drop onto the window the drag came from
        if (found != targetWindow)
        {
            if (target) sendClient(c, target, a.xdndLeave, (long)w.window, 0, 0, 0, 0);
            targetWindow = found;
            target = found ? (proxy ? proxy : found) : 0;
            // Both sides speak the lower of the two versions, at most 5 here.
            targetVersion = std::min<long>(version, 5);
            accepted = false;
            awaitingStatus = false;
            pendingMove = false;
            if (target)
                sendClient(c, target, a.xdndEnter, (long)w.window, targetVersion << 24,
                           (long)a.uriList, (long)a.textPlain, 0);
        }
        if (!target) return;
        // One position message is outstanding at a time. Moves to 10, 20 and 30 during the wait
        // overwrite each other, and just 30 is sent when the status arrives, so a slow target is
        // not flooded.
        if (awaitingStatus)
        {
            pendingMove = true;
            pendingX = x;
            pendingY = y;
            return;
        }
        pendingMove = false;
        awaitingStatus = true;
        sendClient(c, target, a.xdndPosition, (long)w.window, 0, ((long)x << 16) | (y & 0xFFFF),
                   (long)t, (long)a.xdndActionCopy);
        XFlush(c.display);
    }

    // Serves the target's request for the selection: writes the data to a property on the
    // requestor's window, then notifies it. The property in the reply stays None, which means
    // refused, unless one of the branches below has stored something.
    void answer(XSelectionRequestEvent& r)
    {
        const Atoms& a = c.atoms;
        Display* d = c.display;
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = d;
        reply.xselection.requestor = r.requestor;
        reply.xselection.selection = r.selection;
        reply.xselection.target = r.target;
        reply.xselection.time = r.time;
        reply.xselection.property = None;
        // Old clients may leave the property empty; by convention the target atom then names it.
        Atom property = r.property ? r.property : r.target;
        ErrorTrap trap(c);
        if (r.selection == a.xdndSelection)
        {
            if (r.target == a.uriList)
            {
                XChangeProperty(d, r.requestor, property, a.uriList, 8, PropModeReplace,
                                (const unsigned char*)data.data(), (int)data.size());
                reply.xselection.property = property;
            }
            else if (r.target == a.textPlain || r.target == a.textPlainUtf8 ||
                     r.target == a.utf8String || r.target == XA_STRING)
            {
                XChangeProperty(d, r.requestor, property, r.target, 8, PropModeReplace,
                                (const unsigned char*)plain.data(), (int)plain.size());
                reply.xselection.property = property;
            }
            else if (r.target == a.targets)
            {
                Atom list[] = {a.targets, a.uriList, a.textPlain, a.utf8String};
                XChangeProperty(d, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                                (const unsigned char*)list, 4);
                reply.xselection.property = property;
            }
        }
        XSendEvent(d, r.requestor, False, NoEventMask, &reply);
        XFlush(d);
    }

    X11Window& w;
    Connection& c;
    EventHandler* previous = nullptr;
    std::string data;
    std::string plain;
    Window target = 0;
    Window targetWindow = 0;
    long targetVersion = 0;
    bool accepted = false;
    bool awaitingStatus = false;
    bool pendingMove = false;
    int pendingX = 0, pendingY = 0;
    bool released = false;
    bool cancelled = false;
    bool waitingFinish = false;
    bool finished = false;
    bool finishedOk = false;
    Atom finishAction = None;
};

// Reads the pointer straight from the server rather than from the last event. It returns false,
// leaving both outputs alone, when the window is gone or the pointer is on another screen.
bool X11Window::queryPointer(CPoint& where, long& buttons) const
{
    if (!window || destroyed) return false;
    Window r = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned state = 0;
    ErrorTrap trap(*conn);
    if (!XQueryPointer(conn->display, window, &r, &child, &rx, &ry, &wx, &wy, &state) ||
        trap.failed())
        return false;
    where = pointOf(wx, wy);
    buttons = heldButtons(state) | modifierWord(state);
    return true;
}

// Blocks until the drag ends and returns the result of DragSource::run; a missing window or an
// empty path gives 0.
int X11Window::dragFileOut(const char* path)
{
    if (!window || destroyed || !path || !*path) return 0;
    DragSource source(*this, path);
    return source.run();
}

} // namespace x11
