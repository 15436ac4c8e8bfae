// A test host on a real X display: a top-level "host" window that serves as the
// editor's parent, a test editor with stock controls on a test effect, XTest input
// (its own connection, as a user's input would come from outside the program), and
// pumping in the way a host does it (editor idle calls).
#pragma once

// GoogleTest first: Xlib defines macros (None, Bool) that clash with its names.
#include <gtest/gtest.h>

#include "tests/platform/gui/TestSupport.h"
#include "tests/support/HostAnswers.h"

#include <X11/Xlib.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace x11test
{

bool haveDisplay();

#define SKIP_WITHOUT_DISPLAY()                                                                     \
    do                                                                                             \
    {                                                                                              \
        if (!x11test::haveDisplay()) GTEST_SKIP() << "no X display (run under xvfb-run)";          \
    } while (0)

// A view that records what reaches it.
class ProbeView : public CView
{
public:
    explicit ProbeView(const CRect& r) : CView(r) {}
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const long& buttons) override;
    bool onDrop(CDragContainer* drag, const CPoint& where) override;
    void onDragEnter(CDragContainer* drag, const CPoint& where) override;
    void onDragLeave(CDragContainer* drag, const CPoint& where) override;
    void looseFocus() override;
    long onKeyDown(VstKeyCode& key) override;

    std::vector<long> downs, ups;
    std::vector<std::string> log; // "enter", "exit", "wheel 1 y", "drag enter 2", ...
    std::vector<std::string> dropped;
    std::vector<long> droppedTypes;
    CPoint lastDown;
    // What a press does besides recording (rename box, drag-out).
    std::function<CMouseEventResult(CPoint&, long)> onPress;
    std::function<void()> onLooseFocus;
};

class TestEditor : public AEffGUIEditor, public CControlListener
{
public:
    explicit TestEditor(AudioEffect* effect);
    ~TestEditor() override;
    bool open(void* ptr) override;
    void close() override;
    void idle() override;

    bool onFilesDragged(CControl*, CDragContainer*, bool) override { return false; }
    void onFilesDragHover(CControl*, CDragContainer*, bool) override {}
    void valueChanged(CControl* control) override;
    void onControlHovered(CControl*) override {}

    // Builds the test controls into a frame (also used for the headless twin).
    void addControls(CFrame* f);

    COnOffButton* button = nullptr;
    CKnob* knob = nullptr;
    COptionMenu* menu = nullptr;
    COptionMenu* submenu = nullptr;
    ProbeView* probe = nullptr;
    CParamDisplay* display = nullptr;
    std::vector<std::string> changes; // "tag value word"
    int opens = 0;
};

// The host: a display connection of its own, a parent window, the test effect and
// editor, XTest input.
class Host
{
public:
    Host();
    ~Host();
    Display* display() const { return dpy; }
    Window parent() const { return parentWindow; }
    // The host destroys its window before closing the editor (some hosts do).
    void destroyParent();
    TestEditor& editor() const { return *ed; }
    AudioEffect& effect() const { return *fx; }

    bool openEditor();
    void closeEditor();
    Window editorWindow() const;
    // Root coordinates of a point of the editor's frame.
    void frameToRoot(CCoord x, CCoord y, int& rx, int& ry) const;

    // One host idle: the editor's idle (which dispatches the timers and so the window
    // events) and this connection's own events.
    void idle();
    // Idles until done() or timeoutMs; true when done() became true.
    bool idleUntil(const std::function<bool()>& done, int timeoutMs = 3000);

    // XTest on this connection.
    void moveTo(int rx, int ry);
    void moveToFrame(CCoord x, CCoord y);
    void button(unsigned b, bool press);
    void click(unsigned b = 1);
    void key(unsigned long keysym, bool press);
    void tap(unsigned long keysym);
    void typeText(const char* text);
    void sync();

    // The mapped override-redirect windows named name (pop-up menus), top first.
    std::vector<Window> findPopups(const char* name) const;
    bool windowGeometry(Window w, int& rx, int& ry, int& width, int& height) const;

    // The editor window's pixels (XGetImage) as an ARGB32 surface (caller destroys).
    cairo_surface_t* grabEditor() const;

private:
    Display* dpy = nullptr;
    Window parentWindow = 0;
    AudioEffect* fx = nullptr;
    TestEditor* ed = nullptr;
};

// A window's pixels (XGetImage) as an RGB24 surface (caller destroys).
cairo_surface_t* grabWindow(Display* dpy, Window w);

// A timer that runs a script step by step on the GUI thread (also inside modal loops):
// each step is called on every tick until it returns true.
class Script : public CBaseObject
{
public:
    explicit Script(int periodMs = 15);
    ~Script() override;
    void then(std::function<bool()> step) { steps.push_back(std::move(step)); }
    bool finished() const { return next >= steps.size(); }
    CMessageResult notify(CBaseObject* sender, const char* message) override;

private:
    CVSTGUITimer* timer;
    std::vector<std::function<bool()>> steps;
    size_t next = 0;
};

// A second X client: drags files onto a window (as the source of an XDND drag), or
// takes a file dragged out (as a drop target at (800, 100), 200 x 200). Used from one
// thread at a time.
class OtherClient
{
public:
    OtherClient();
    ~OtherClient();
    Atom atom(int i) const { return atoms[i]; }
    // A client message of type to window to; l0 is this client's window.
    void send(Window to, int type, long l1, long l2, long l3, long l4);
    bool next(XEvent& e);
    // Answers a request for the selection with data (8-bit, of the asked type).
    void answer(XSelectionRequestEvent& r, const std::string& data);

    // As a drag source over target at root point (rx, ry): owns the selection and
    // sends the entry (offering text/uri-list) and one position.
    void beginDrag(Window target, int rx, int ry);
    // Handles what the target sent: a selection request gets list; its status and
    // its finish are noted.
    void pumpSource(const std::string& list);
    bool accepted = false;     // the target's last status accepted the drag
    bool dropFinished = false; // the target finished the drop
    bool dropTaken = false;    // and took it

    // As a drop target: XdndAware (version 5), mapped on top.
    void becomeDropTarget();
    // Handles what a drag source sent: every position is accepted (copy), a drop
    // asks for the text/uri-list, and its arrival finishes the drop (accepted).
    void pumpReceiver();
    Window dragSource = 0;   // the source window of the drag (its XdndEnter)
    bool positioned = false; // a position arrived and was accepted
    bool received = false;   // the list arrived
    std::string receivedList;

    Display* d;
    Window window;
    Atom atoms[11];
    enum
    {
        aware,
        enter,
        position,
        status,
        leave,
        drop,
        finished,
        selection,
        uriList,
        copy,
        property
    };
};

// A test with the host's editor open, mapped and drawn (skipped without a display).
class OpenEditorTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override { host.reset(); }
    TestEditor& ed() { return host->editor(); }

    std::unique_ptr<Host> host;
};

void writeSurface(cairo_surface_t* surface, const std::string& name);
int openFileCount();

// What the real plug-in library asks of a Linux host: the version, the rate (44100),
// the block size (512) and the names; everything else answers 0.
constexpr audioMasterCallback pluginHostCallback = &morva::testsupport::plainHost;
// The first child of a window (the editor's window in the host's), or 0.
Window firstChildOf(Display* d, Window parent);

} // namespace x11test
