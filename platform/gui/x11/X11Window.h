// The frame's window on X11: a child window of the host's parent window (or, for the
// toolkit's own dialogs, a top-level window) that shows the frame's screen image and
// feeds the frame its mouse, wheel, keyboard and drop events.
//
// Mouse words: buttons 1, 2, 3 are kLButton, kMButton, kRButton, buttons 8 and 9
// (back, forward) kButton4 and kButton5; Shift, Control and Mod1 (Alt) give kShift,
// kControl and kAlt. A press word holds the buttons down after the press; a release
// word the buttons still down after it; a move word the buttons down. A press of the
// same button within kDoubleClickMs and kDoubleClickPixels of the previous press adds
// kDoubleClick (once: the third press is a plain one again). Buttons 4 and 5 are the
// vertical wheel (+1 up, -1 down), 6 and 7 the horizontal one (-1 left, +1 right), at
// the pointer position with the modifier word.
// Enter is a move (the frame updates the view under the mouse); leave reaches the
// frame as onMouseExited, held back while a button is down until the release.
//
// Drops: the window is XdndAware (version 5). A drag offering text/uri-list is
// accepted (copy); its file:// entries arrive as kFile items of a CDragContainer
// (percent-decoded paths), other entries as kText; the frame gets onDragEnter once the
// data is in, onDragMove, onDragLeave and onDrop. dragFileOut runs the source side.
#pragma once

#include "platform/gui/GuiPlatform.h"
#include "platform/gui/x11/X11Connection.h"

#include <memory>
#include <string>
#include <vector>

class CFrame;
class CDragContainer;

namespace x11
{

// What a top-level frame window needs (the toolkit's dialogs).
struct ToplevelOptions
{
    const char* title = "";
    Window transientFor = 0;
    bool modal = true;
};

// The frame created next on this thread with parent kToplevelParent becomes a top-level
// window described by options.
void requestToplevel(const ToplevelOptions* options);
inline void* const kToplevelParent = reinterpret_cast<void*>(~(uintptr_t)0);

class TextBox;

class X11Window : public IPlatformWindow, public EventHandler
{
public:
    static constexpr unsigned kDoubleClickMs = 500;
    static constexpr int kDoubleClickPixels = 4;

    static X11Window* create(CFrame* frame, void* parent);
    ~X11Window() override;

    bool isHeadless() const override { return false; }
    void* getNativeHandle() const override { return (void*)(uintptr_t)window; }
    void screenUpdated(const CRect& rect) override;
    void setCursor(CCursorType type) override;
    bool popupMenu(COptionMenu* menu, const CRect& rect, COptionMenu*& chosenMenu,
                   long& chosenIndex) override;
    bool openTextEdit(const CRect& rect, const char* text, long maxChars,
                      const CFontDesc* font) override;
    void closeTextEdit() override;
    int dragFileOut(const char* path) override;
    bool queryPointer(CPoint& where, long& buttons) const override;

    void handleEvent(XEvent& event) override;

    Window getWindow() const { return window; }
    Window getToplevel() const;
    Connection* getConnection() const { return conn; }
    CFrame* getFrame() const { return frame; }
    bool wasCloseRequested() const { return closeRequested; }
    void clearCloseRequest() { closeRequested = false; }

    // Mouse word of an X button / modifier state (for tests of the mapping too).
    static long modifierWord(unsigned state);
    static long buttonBit(unsigned button);
    static long heldButtons(unsigned state);

private:
    X11Window(CFrame* frame, Connection* conn);
    bool makeChild(Window parent);
    bool makeToplevel(const ToplevelOptions& options);
    void finishSetup();
    void blit(int x, int y, int w, int h);
    CPoint pointOf(int x, int y) const { return CPoint(x, y); }
    void onButton(XButtonEvent& e, bool press);
    void onMotion(XMotionEvent& e);
    void onKey(XKeyEvent& e, bool press);
    void onClientMessage(XClientMessageEvent& e);
    void onSelectionNotify(XSelectionEvent& e);

    // Drop target.
    void dndReset();
    void dndSendStatus(bool accept);
    void dndSendFinished(bool accepted);
    void dndDeliver();

    CFrame* frame;
    Connection* conn;
    Window window = 0;
    bool ownsWindow = true;
    bool destroyed = false;
    bool closeRequested = false;
    Visual* visual = nullptr;
    int depth = 0;
    int width = 0;
    int height = 0;
    XImage* image = nullptr;
    GC gc = nullptr;
    unsigned long redMask = 0, greenMask = 0, blueMask = 0;
    int redShift = 0, greenShift = 0, blueShift = 0;
    int redBits = 0, greenBits = 0, blueBits = 0;
    unsigned long extraBits = 0; // bits of the pixel outside the colour masks (alpha)
    bool directCopy = false;

    // Mouse.
    unsigned lastPressButton = 0;
    Time lastPressTime = 0;
    int lastPressX = 0, lastPressY = 0;
    bool lastPressWasDouble = false;
    bool exitPending = false;
    bool pointerInside = false;

    // Rename box.
    std::unique_ptr<TextBox> textBox;
    std::vector<std::unique_ptr<TextBox>> retired;

    // Drop target state.
    Window dndSource = 0;
    long dndVersion = 0;
    bool dndHasUris = false;
    bool dndRequested = false;
    bool dndDataReady = false;
    bool dndEntered = false;
    bool dndDropPending = false;
    bool dndAccepted = false;
    CPoint dndPoint;
    CDragContainer* dndDrag = nullptr;

    friend class TextBox;
    friend class DragSource;
};

// text/uri-list: file URIs to paths (percent-decoded; "file:/p", "file:///p" and
// "file://localhost/p" or this host's name), other lines as they are. Comment lines
// (#) and blank lines are skipped. kind of each entry: 0 file, 1 text.
struct UriEntry
{
    int kind;
    std::string text;
};
std::vector<UriEntry> decodeUriList(const std::string& list);
// One path as a text/uri-list ("file://" + percent-encoded path + CR LF).
std::string encodeUriList(const char* path);

} // namespace x11
