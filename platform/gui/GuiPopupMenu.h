// The toolkit's own pop-up menus, the same on every window system: how a menu is laid
// out, drawn and driven. A window system gives each open (sub)menu a window of its
// own (PopupMenuSession::Windows) and feeds the session the pointer and key events in
// screen coordinates; the session tells it when to open, close and redraw windows.
//
// Layout: the first menu opens under the anchor (the control's rectangle on the
// screen), above it or moved left when the screen ends; a submenu beside its entry
// (left of it when the screen ends on the right). setNbItemsPerColumn(n) breaks the
// entries into columns of n; a menu taller than the screen breaks into columns too.
// Drawing: a light grey field with a dark border; the hot entry white on blue; ticks
// (the entry's check flag, or the current entry with kCheckStyle) as a check mark,
// separators as a line, disabled entries and titles in grey, submenu entries with an
// arrow.
// Behaviour: moving over an entry highlights it (and opens its submenu); a release on
// an enabled entry chooses it once the pointer has been over an entry or pressed
// inside a menu (press-drag-release and click-move-click both work); a press outside
// every menu cancels. Keys: Up / Down move through the enabled entries, Right or
// Return on a submenu entry opens it, Left or Escape close the innermost submenu
// (Escape on the first menu cancels), Return or space choose.
#pragma once

#include "platform/gui/GuiBase.h"

#include <memory>
#include <vector>

class COptionMenu;
typedef struct _cairo_surface cairo_surface_t;

struct PopupMenuMetrics
{
    static constexpr int kItemHeight = 18;
    static constexpr int kSeparatorHeight = 7;
    static constexpr int kBorder = 1;
    static constexpr int kTickWidth = 18;
    static constexpr int kArrowWidth = 16;
    static constexpr int kTextPad = 6;
};

// One open (sub)menu: its place on the screen and its entries' rectangles in its own
// coordinates.
struct PopupMenuLevel
{
    COptionMenu* menu = nullptr;
    int x = 0, y = 0, w = 0, h = 0;
    std::vector<CRect> items;
    int hot = -1;
    void* window = nullptr; // the window system's

    bool contains(int screenX, int screenY) const
    {
        return screenX >= x && screenY >= y && screenX < x + w && screenY < y + h;
    }
    int itemAt(int screenX, int screenY) const;
    bool selectable(int index) const;

    // Measures the entries and places the level at anchor (beside: a submenu's entry).
    void layout(const CRect& anchor, bool beside, int screenWidth, int screenHeight);
    // Draws the level into surface (an image surface of w x h).
    void draw(cairo_surface_t* surface) const;
};

class PopupMenuSession
{
public:
    enum Key
    {
        kKeyUp,
        kKeyDown,
        kKeyLeft,
        kKeyRight,
        kKeyEscape,
        kKeyChoose, // Return, keypad Enter, space
    };

    class Windows
    {
    public:
        virtual ~Windows() = default;
        // Makes and shows the window of a laid-out level (level.window); false fails.
        virtual bool openWindow(PopupMenuLevel& level) = 0;
        virtual void closeWindow(PopupMenuLevel& level) = 0;
        virtual void redraw(PopupMenuLevel& level) = 0;
    };

    PopupMenuSession(Windows& windows, COptionMenu* menu, int screenWidth, int screenHeight);
    ~PopupMenuSession();

    // Opens the first menu at anchor (screen coordinates); false when it could not.
    bool start(const CRect& anchor);
    void pointerMoved(int screenX, int screenY);
    void buttonPressed(int screenX, int screenY);
    void buttonReleased(int screenX, int screenY);
    void key(Key key);
    // Ends the session without a choice (a lost grab, a closed owner).
    void cancel() { done = true; }
    // Closes every window (the destructor does too).
    void closeAll();

    bool isDone() const { return done; }
    COptionMenu* chosenMenu() const { return result; }
    long chosenIndex() const { return resultIndex; }
    const std::vector<std::unique_ptr<PopupMenuLevel>>& openLevels() const { return levels; }

private:
    bool openLevel(COptionMenu* menu, const CRect& anchor, bool beside);
    void closeAfter(size_t level);
    void setHot(size_t level, int index);
    void openSubmenuOf(size_t level);
    void moveHot(int step);
    void choose(size_t level, int index);
    int levelAt(int screenX, int screenY) const;

    Windows& windows;
    COptionMenu* root;
    int screenWidth, screenHeight;
    std::vector<std::unique_ptr<PopupMenuLevel>> levels;
    bool done = false;
    bool armed = false;
    COptionMenu* result = nullptr;
    long resultIndex = -1;
};
