/*
 * Runs a small plug-in editor on a real X server and plays the parts of its host, its user and a
 * second application. Host owns the parent window and the effect, sends VST opcodes to open, idle
 * and close the editor, and fakes pointer and key input through XTest. The views and the editor
 * append what they receive to logs that a test can compare. Each Host::idle runs the due timers,
 * and with them Script steps, before the frame. OtherClient speaks XDND over its own connection as
 * drag source or drop target; its pump methods handle only what has arrived, so they are called
 * repeatedly.
 */
#include "tests/platform/x11/X11TestSupport.h"

#include "platform/gui/x11/X11Connection.h"
#include "platform/vst/AudioEffect.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <cairo.h>
#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

using namespace guitest;

namespace x11test
{

// An unset or empty DISPLAY answers without trying to connect; otherwise only a connection that
// really opens counts, and it is closed again at once.
bool haveDisplay()
{
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) return false;
    Display* dpy = x11::openDisplayRetrying();
    if (!dpy) return false;
    XCloseDisplay(dpy);
    return true;
}

// ------------------------------------------------------------------ probe view

void ProbeView::draw(CDrawContext* context)
{
    context->setFillColor(MakeCColor(40, 90, 160));
    context->drawRect(size, kDrawFilled);
    setDirty(false);
}

// The press is recorded before onPress runs, so the hook can already read it, and the hook's
// result replaces the default one.
CMouseEventResult ProbeView::onMouseDown(CPoint& where, const long& buttons)
{
    downs.push_back(buttons);
    lastDown = where;
    if (onPress) return onPress(where, buttons);
    return kMouseEventHandled;
}

CMouseEventResult ProbeView::onMouseUp(CPoint& where, const long& buttons)
{
    ups.push_back(buttons);
    return kMouseEventHandled;
}

CMouseEventResult ProbeView::onMouseMoved(CPoint& where, const long& buttons)
{
    return kMouseEventHandled;
}

CMouseEventResult ProbeView::onMouseEntered(CPoint& where, const long& buttons)
{
    log.push_back("enter");
    return kMouseEventHandled;
}

CMouseEventResult ProbeView::onMouseExited(CPoint& where, const long& buttons)
{
    log.push_back("exit");
    return kMouseEventHandled;
}

// The distance is cut to a whole number: 1.0 on the vertical axis with no buttons logs "wheel 1 y
// 0", and 0.5 would log as 0.
bool ProbeView::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                        const long& buttons)
{
    log.push_back("wheel " + std::to_string((int)distance) +
                  (axis == kMouseWheelAxisY ? " y" : " x") + " " + std::to_string(buttons));
    return true;
}

bool ProbeView::onDrop(CDragContainer* drag, const CPoint& where)
{
    long size = 0, type = 0;
    // Each call writes the item's size and type and returns null after the last item. The text is
    // copied up to its first NUL, and dropped and droppedTypes stay parallel.
    for (void* item = drag->first(size, type); item; item = drag->next(size, type))
    {
        dropped.emplace_back((const char*)item);
        droppedTypes.push_back(type);
    }
    log.push_back("drop");
    return true;
}

void ProbeView::onDragEnter(CDragContainer* drag, const CPoint& where)
{
    log.push_back("drag enter " + std::to_string(drag->getCount()));
}

void ProbeView::onDragLeave(CDragContainer* drag, const CPoint& where)
{
    log.push_back("drag leave");
}

// Character, virtual key and modifier are logged as decimal numbers, so a plain 'a' with no
// virtual key or modifier gives "key 97 0 0". Returning 1 reports the key as used.
long ProbeView::onKeyDown(VstKeyCode& key)
{
    log.push_back("key " + std::to_string(key.character) + " " + std::to_string(key.virt) + " " +
                  std::to_string(key.modifier));
    return 1;
}

void ProbeView::looseFocus()
{
    if (onLooseFocus) onLooseFocus();
}

// ------------------------------------------------------------------ editor

namespace
{
// The version query gets 2400 and every other opcode 0, so the effect runs without any host
// service.
VstIntPtr VSTCALLBACK hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    if (opcode == audioMasterVersion) return 2400;
    return 0;
}

// One program and eight parameters, with silent processing that leaves the output buffers
// untouched. It exists to carry the editor.
class TestEffect : public AudioEffectX
{
public:
    TestEffect() : AudioEffectX(hostCallback, 1, 8) {}
    void processReplacing(float**, float**, VstInt32) override {}
};

std::vector<unsigned char> buttonPng()
{
    return bandsPng(40, 24, {MakeCColor(90, 90, 90), MakeCColor(40, 200, 80)});
}
} // namespace

// The size set here must agree with the frame made in open and with the check in Host::openEditor.
// The bitmap is registered now because addControls looks it up by the same number, 9001.
TestEditor::TestEditor(AudioEffect* effect) : AEffGUIEditor(effect)
{
    rect.right = 597;
    rect.bottom = 700;
    addResource(9001, buttonPng());
}

TestEditor::~TestEditor()
{
    // Releases a frame still open; after an earlier close the pointer is null and nothing is
    // released twice.
    close();
}

// The frame takes over the views added to it, so the member pointers are plain references that
// hold only while the frame lives.
void TestEditor::addControls(CFrame* f)
{
    f->setBackgroundColor(MakeCColor(30, 30, 38));
    CBitmap* onOff = new CBitmap(9001);
    button = new COnOffButton(CRect(20, 20, 60, 44), this, 1, onOff);
    // The button keeps its own reference to the bitmap, so the creator's one is dropped here. The
    // submenu below is handled the same way.
    onOff->forget();
    f->addView(button);
    knob = new CKnob(CRect(100, 20, 140, 60), this, 2, nullptr, nullptr);
    knob->setValue(0.5f);
    f->addView(knob);
    menu = new COptionMenu(CRect(200, 20, 300, 40), this, 3);
    menu->setFont(kNormalFont);
    menu->setFontColor(kWhiteCColor);
    menu->setBackColor(MakeCColor(60, 60, 70));
    menu->addEntry("First");
    menu->addEntry("Second");
    menu->addEntry("Third");
    menu->addSeparator();
    submenu = new COptionMenu();
    submenu->addEntry("Deep one");
    submenu->addEntry("Deep two");
    menu->addEntry(submenu, "More");
    submenu->forget();
    menu->addEntry("Last");
    menu->checkEntry(1, true);
    f->addView(menu);
    probe = new ProbeView(CRect(20, 100, 220, 200));
    f->addView(probe);
    display = new CParamDisplay(CRect(300, 100, 380, 120));
    display->setValue(0.25f);
    f->addView(display);
}

// The base class gets the parent handle first, then the frame is built inside that parent. The
// controls are added before the first idle so that it already covers them.
bool TestEditor::open(void* ptr)
{
    AEffGUIEditor::open(ptr);
    frame = new CFrame(CRect(0, 0, 597, 700), ptr, this);
    addControls(frame);
    frame->idle();
    ++opens;
    return true;
}

// The frame goes before the base class closes, and the null pointer makes a later idle skip it.
void TestEditor::close()
{
    if (frame)
    {
        frame->forget();
        frame = nullptr;
    }
    AEffGUIEditor::close();
}

// Timers run first, so what they change can be handled by the frame in the same pass. The frame is
// tested only afterwards, because a timer callback may have closed the editor.
void TestEditor::idle()
{
    CVSTGUITimer::dispatch();
    if (frame) frame->idle();
}

// Each change becomes one line of tag, value and mouse buttons: the knob, tag 2, at 0.5 with
// buttons 0 gives "2 0.500 0".
void TestEditor::valueChanged(CControl* control)
{
    char line[96];
    std::snprintf(line, sizeof line, "%ld %.3f %d", control->getTag(), control->getValue(),
                  (int)control->lastMouseButtons);
    changes.emplace_back(line);
}

// ------------------------------------------------------------------ host

Host::Host()
{
    dpy = x11::openDisplayRetrying();
    // Without a display no window, effect or editor is made, and the destructor tests for each of
    // them.
    if (!dpy) return;
    int screen = DefaultScreen(dpy);
    XSetWindowAttributes set{};
    set.background_pixel = WhitePixel(dpy, screen);
    // The loop below blocks until MapNotify arrives, and this mask is what makes the server send
    // it; without it the constructor would hang.
    set.event_mask = StructureNotifyMask;
    parentWindow = XCreateWindow(dpy, RootWindow(dpy, screen), 40, 30, 640, 760, 0, CopyFromParent,
                                 InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &set);
    XStoreName(dpy, parentWindow, "test host");
    XMapWindow(dpy, parentWindow);
    // Wait for the map.
    for (;;)
    {
        XEvent e;
        XNextEvent(dpy, &e);
        if (e.type == MapNotify && e.xmap.window == parentWindow) break;
    }
    XSync(dpy, False);
    // The editor needs the effect at construction and belongs to it afterwards, so only the effect
    // is deleted.
    fx = new TestEffect;
    ed = new TestEditor(fx);
}

// Teardown runs from the inside out: the editor closes while its parent window still exists, then
// the effect goes, then the window and the connection.
Host::~Host()
{
    if (fx)
    {
        fx->dispatcher(effEditClose, 0, 0, nullptr, 0);
        delete fx; // and the editor
    }
    if (dpy)
    {
        if (parentWindow) XDestroyWindow(dpy, parentWindow);
        XCloseDisplay(dpy);
    }
}

// Destroys the parent under an open editor; the server destroys the child windows with it. The
// sync makes this complete before the return, and the zero keeps the destructor from destroying
// the window again.
void Host::destroyParent()
{
    XDestroyWindow(dpy, parentWindow);
    XSync(dpy, False);
    parentWindow = 0;
}

// Fails if the reported size is not 597 by 700, if the effect does not answer 1, or if the frame
// has no real X window. The parent's window id travels in the pointer argument.
bool Host::openEditor()
{
    ERect* r = nullptr;
    if (!fx->dispatcher(effEditGetRect, 0, 0, &r, 0) || !r) return false;
    if (r->right - r->left != 597 || r->bottom - r->top != 700) return false;
    if (fx->dispatcher(effEditOpen, 0, 0, (void*)(uintptr_t)parentWindow, 0) != 1) return false;
    return editorWindow() != 0;
}

void Host::closeEditor()
{
    fx->dispatcher(effEditClose, 0, 0, nullptr, 0);
}

// Gives 0 without a frame, without a platform window, or for a headless one.
Window Host::editorWindow() const
{
    CFrame* f = ed->getFrame();
    if (!f || !f->getPlatformWindow() || f->getPlatformWindow()->isHeadless()) return 0;
    return (Window)(uintptr_t)f->getPlatformWindow()->getNativeHandle();
}

// The server does the translation, so the result holds wherever a window manager has placed the
// parent. Fractions of a pixel are cut off.
void Host::frameToRoot(CCoord x, CCoord y, int& rx, int& ry) const
{
    Window child;
    XTranslateCoordinates(dpy, editorWindow(), DefaultRootWindow(dpy), (int)x, (int)y, &rx, &ry,
                          &child);
}

// After the editor's idle, the events on the host's own connection are read and thrown away so
// that they do not pile up.
void Host::idle()
{
    fx->dispatcher(effEditIdle, 0, 0, nullptr, 0);
    while (XPending(dpy))
    {
        XEvent e;
        XNextEvent(dpy, &e);
    }
}

// The condition is tested before the clock, so one that already holds needs no idle and one that
// comes true during the last round still counts. A slow idle can overrun the timeout, since the
// clock is read only between rounds.
bool Host::idleUntil(const std::function<bool()>& done, int timeoutMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end) return false;
        idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    return true;
}

// The flush sends the request without waiting for the server; button and key do the same. Use sync
// when the server must have processed the input first.
void Host::moveTo(int rx, int ry)
{
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), rx, ry, CurrentTime);
    XFlush(dpy);
}

void Host::moveToFrame(CCoord x, CCoord y)
{
    int rx = 0, ry = 0;
    frameToRoot(x, y, rx, ry);
    moveTo(rx, ry);
}

void Host::button(unsigned b, bool press)
{
    XTestFakeButtonEvent(dpy, b, press ? True : False, CurrentTime);
    XFlush(dpy);
}

// XTest presses at the pointer's current place, so move there first. Press and release are both
// sent before the editor is idled again.
void Host::click(unsigned b)
{
    button(b, true);
    button(b, false);
}

// XTest takes key codes, not symbols, so the symbol is mapped to its physical key. Any Shift it
// needs must be pressed separately.
void Host::key(unsigned long keysym, bool press)
{
    KeyCode code = XKeysymToKeycode(dpy, keysym);
    XTestFakeKeyEvent(dpy, code, press ? True : False, CurrentTime);
    XFlush(dpy);
}

void Host::tap(unsigned long keysym)
{
    key(keysym, true);
    key(keysym, false);
}

void Host::typeText(const char* text)
{
    for (const char* p = text; *p; ++p)
    {
        char name[2] = {*p, 0};
        // Letters and digits are their own X key names, but punctuation is not, so these four
        // characters are mapped by hand.
        KeySym sym = *p == '/'   ? XK_slash
                     : *p == '.' ? XK_period
                     : *p == '-' ? XK_minus
                     : *p == ' ' ? XK_space
                                 : XStringToKeysym(name);
        // A capital shares its key with the small letter, so Shift is held around it: "A-1"
        // presses Shift, taps A, releases Shift, then taps minus and 1.
        bool upper = *p >= 'A' && *p <= 'Z';
        if (upper) key(XK_Shift_L, true);
        tap(sym);
        if (upper) key(XK_Shift_L, false);
    }
}

void Host::sync()
{
    XSync(dpy, False);
}

// Searches only direct children of the root window, where menus that bypass the window manager
// stay. Windows that are not viewable are skipped.
std::vector<Window> Host::findPopups(const char* name) const
{
    std::vector<Window> found;
    Window rootReturn, parentReturn, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &rootReturn, &parentReturn, &children, &count))
        return found;
    // The server lists children from bottom to top, so counting down puts the topmost match first.
    for (unsigned i = count; i-- > 0;)
    {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable) continue;
        char* wname = nullptr;
        if (XFetchName(dpy, children[i], &wname) && wname)
        {
            if (std::strcmp(wname, name) == 0) found.push_back(children[i]);
            XFree(wname);
        }
    }
    if (children) XFree(children);
    return found;
}

bool Host::windowGeometry(Window w, int& rx, int& ry, int& width, int& height) const
{
    XWindowAttributes a{};
    if (!XGetWindowAttributes(dpy, w, &a)) return false;
    Window child;
    // The attributes give a position relative to the parent window, so the place on the screen
    // needs this translation.
    XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &rx, &ry, &child);
    width = a.width;
    height = a.height;
    return true;
}

cairo_surface_t* Host::grabEditor() const
{
    return grabWindow(dpy, editorWindow());
}

// Copies the window into a new surface that the caller must destroy, or returns null if the window
// is 0 or cannot be read.
cairo_surface_t* grabWindow(Display* dpy, Window w)
{
    XWindowAttributes a{};
    if (!w || !XGetWindowAttributes(dpy, w, &a)) return nullptr;
    XImage* image =
        XGetImage(dpy, w, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap);
    if (!image) return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, a.width, a.height);
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    Visual* v = a.visual;
    // Shifts the channel's mask down to bit 0 and scales the value to 0..255. For mask 0xF800 the
    // shift is 11 and the mask becomes 31, so a value of 16 gives 16 * 255 / 31 = 131. An empty
    // mask gives 0, and the divisor 1 avoids dividing by zero.
    auto channel = [](unsigned long pixel, unsigned long mask)
    {
        int shift = 0;
        while (mask && !(mask & 1))
        {
            mask >>= 1;
            ++shift;
        }
        unsigned long value = (pixel >> shift) & mask;
        return mask == 255 ? (uint32_t)value : (uint32_t)(value * 255 / (mask ? mask : 1));
    };
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
        {
            unsigned long p = XGetPixel(image, x, y);
            uint32_t rgb = 0xFF000000u | channel(p, v->red_mask) << 16 |
                           channel(p, v->green_mask) << 8 | channel(p, v->blue_mask);
            ((uint32_t*)(data + (size_t)y * (size_t)stride))[x] = rgb;
        }
    // Cairo must be told that the pixels were written behind its back; the flush above is the
    // other half of that rule.
    cairo_surface_mark_dirty(s);
    XDestroyImage(image);
    return s;
}

// ------------------------------------------------------------------ script

Script::Script(int periodMs) : timer(new CVSTGUITimer(this, periodMs))
{
    timer->start();
}

Script::~Script()
{
    delete timer;
}

// At most one step runs per tick. A step that returns false is tried again on the next tick, so it
// can wait for a condition; once all steps are done, ticks have no effect.
CMessageResult Script::notify(CBaseObject*, const char* message)
{
    if (message != CVSTGUITimer::kMsgTimer) return kMessageUnknown;
    if (next < steps.size() && steps[next]()) ++next;
    return kMessageNotified;
}

void writeSurface(cairo_surface_t* surface, const std::string& name)
{
    std::string path = testTmp() + "/" + name;
    cairo_surface_write_to_png(surface, path.c_str());
}

// The count includes "." and ".." and the descriptor of the listing itself: five open files give
// 8. Compare two calls rather than reading one as an exact number.
int openFileCount()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd"))
    {
        while (readdir(d))
            ++n;
        closedir(d);
    }
    return n;
}

void OpenEditorTest::SetUp()
{
    SKIP_WITHOUT_DISPLAY();
    host = std::make_unique<Host>();
    ASSERT_NE(host->display(), nullptr);
    ASSERT_TRUE(host->openEditor());
    // Mapping completes on the server some time after the open call returns, and an unmapped
    // window can neither be grabbed nor receive the pointer.
    ASSERT_TRUE(host->idleUntil(
        [&]
        {
            XWindowAttributes a{};
            return XGetWindowAttributes(host->display(), host->editorWindow(), &a) &&
                   a.map_state == IsViewable;
        }));
    host->idle();
}

// Returns the bottommost child, or 0 if there is none or the query fails.
Window firstChildOf(Display* d, Window parent)
{
    Window rootReturn, parentReturn, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(d, parent, &rootReturn, &parentReturn, &children, &count) && count > 0)
        found = children[0];
    if (children) XFree(children);
    return found;
}

// ------------------------------------------------------------------ OtherClient

OtherClient::OtherClient()
{
    d = x11::openDisplayRetrying();
    XSetWindowAttributes set{};
    set.event_mask = PropertyChangeMask;
    window = XCreateWindow(d, DefaultRootWindow(d), 800, 100, 200, 200, 0, CopyFromParent,
                           InputOutput, CopyFromParent, CWEventMask, &set);
    // The order must match the index names used with atoms, such as enter or status, and the count
    // of 11 passed below must match the list.
    const char* names[] = {"XdndAware",     "XdndEnter",      "XdndPosition", "XdndStatus",
                           "XdndLeave",     "XdndDrop",       "XdndFinished", "XdndSelection",
                           "text/uri-list", "XdndActionCopy", "TEST_PROPERTY"};
    XInternAtoms(d, const_cast<char**>(names), 11, False, atoms);
}

OtherClient::~OtherClient()
{
    XDestroyWindow(d, window);
    XCloseDisplay(d);
}

// The first data word carries this client's window, which XDND uses to name the sender; the
// recipient stands in the event's window field. With no event mask, the event goes to the client
// that created the target window.
void OtherClient::send(Window to, int type, long l1, long l2, long l3, long l4)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = to;
    e.xclient.message_type = atoms[type];
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)window;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(d, to, False, NoEventMask, &e);
    XFlush(d);
}

bool OtherClient::next(XEvent& e)
{
    if (!XPending(d)) return false;
    XNextEvent(d, &e);
    return true;
}

// The data must be in the property before the notification goes out, because the requestor reads
// it on that signal. The reply repeats the request's fields so that it can be matched.
void OtherClient::answer(XSelectionRequestEvent& r, const std::string& data)
{
    XChangeProperty(d, r.requestor, r.property, r.target, 8, PropModeReplace,
                    (const unsigned char*)data.data(), (int)data.size());
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = r.requestor;
    reply.xselection.selection = r.selection;
    reply.xselection.target = r.target;
    reply.xselection.property = r.property;
    reply.xselection.time = r.time;
    XSendEvent(d, r.requestor, False, NoEventMask, &reply);
    XFlush(d);
}

void OtherClient::beginDrag(Window target, int rx, int ry)
{
    // Ownership comes first, since the target may ask for the data as soon as it hears of the
    // drag.
    XSetSelectionOwner(d, atoms[selection], window, CurrentTime);
    // The top byte holds protocol version 5. The low bit stays clear, meaning that the types are
    // listed in the message itself, here just one.
    send(target, enter, 5L << 24, (long)atoms[uriList], 0, 0);
    // The screen position is packed with x in the high 16 bits: 300, 200 becomes 300 * 65536 + 200
    // = 19661000.
    send(target, position, 0, ((long)rx << 16) | ry, CurrentTime, (long)atoms[copy]);
}

// Serves the source's side of a drag: every data request is answered with the list, and bit 0 of
// the status and finished messages tells whether the target accepts or took the drop.
void OtherClient::pumpSource(const std::string& list)
{
    XEvent e;
    while (next(e))
    {
        if (e.type == SelectionRequest)
            answer(e.xselectionrequest, list);
        else if (e.type == ClientMessage && e.xclient.message_type == atoms[status])
            accepted = (e.xclient.data.l[1] & 1) != 0;
        else if (e.type == ClientMessage && e.xclient.message_type == atoms[finished])
        {
            dropFinished = true;
            dropTaken = (e.xclient.data.l[1] & 1) != 0;
        }
    }
}

void OtherClient::becomeDropTarget()
{
    long version = 5;
    // Format 32 data is passed to Xlib as C longs, even where a long has 64 bits, so the version
    // must be a long.
    XChangeProperty(d, window, atoms[aware], XA_ATOM, 32, PropModeReplace,
                    (const unsigned char*)&version, 1);
    XMapRaised(d, window);
    XSync(d, False);
}

void OtherClient::pumpReceiver()
{
    XEvent e;
    while (next(e))
    {
        if (e.type == ClientMessage)
        {
            const Atom type = e.xclient.message_type;
            if (type == atoms[enter]) dragSource = (Window)e.xclient.data.l[0];
            // A position is answered only once an enter message has named the source, which is
            // where the reply goes.
            if (type == atoms[position] && dragSource)
            {
                send(dragSource, status, 1, 0, 0, (long)atoms[copy]);
                positioned = true;
            }
            // The drop message brings no data, so it is requested here with the drop's own
            // timestamp and arrives later as SelectionNotify.
            if (type == atoms[drop])
                XConvertSelection(d, atoms[selection], atoms[uriList], atoms[property], window,
                                  (Time)e.xclient.data.l[2]);
        }
        else if (e.type == SelectionNotify && e.xselection.property != None)
        {
            Atom type;
            int format;
            unsigned long count, after;
            unsigned char* data = nullptr;
            // The length counts 32-bit units, so up to 16384 bytes are read. The property is
            // deleted once it has been read to its end.
            XGetWindowProperty(d, window, atoms[property], 0, 4096, True, AnyPropertyType, &type,
                               &format, &count, &after, &data);
            if (data)
            {
                receivedList.assign((const char*)data, count);
                XFree(data);
            }
            received = true;
            // Sent only after the data has been read, because it tells the source that the
            // transfer is over.
            send(dragSource, finished, 1, (long)atoms[copy], 0, 0);
        }
    }
    XFlush(d);
}

} // namespace x11test
