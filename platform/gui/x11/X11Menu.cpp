#include "platform/gui/x11/X11Menu.h"

#include "platform/gui/GuiGraphics.h"
#include "platform/gui/GuiOptionMenu.h"
#include "platform/gui/GuiViews.h"
#include "platform/gui/x11/X11Image.h"
#include "platform/gui/x11/X11Window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace x11
{

namespace
{

using M = MenuMetrics;

CFontDesc& menuFont()
{
    static CFontDesc font("Arial", 12);
    return font;
}

class MenuLoop;

class MenuLevel : public EventHandler
{
public:
    MenuLevel(MenuLoop& loop, COptionMenu* menu) : loop(loop), menu(menu) {}
    ~MenuLevel() override;

    bool open(Connection& c, Visual* visual, int depth, const CRect& anchor, bool beside);
    void draw();
    int itemAt(int rootX, int rootY) const;
    bool contains(int rootX, int rootY) const
    {
        return rootX >= x && rootY >= y && rootX < x + w && rootY < y + h;
    }
    bool selectable(int i) const
    {
        return i >= 0 && i < menu->getNbEntries() && !menu->isSeparator(i) && menu->isEnabled(i);
    }
    void handleEvent(XEvent& event) override;

    MenuLoop& loop;
    COptionMenu* menu;
    Window window = 0;
    Connection* conn = nullptr;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    int x = 0, y = 0, w = 0, h = 0;
    std::vector<CRect> items; // in the window's coordinates
    int hot = -1;
};

class MenuLoop
{
public:
    MenuLoop(X11Window& owner, COptionMenu* menu)
        : owner(owner), c(*owner.getConnection()), root(menu)
    {
    }

    bool run(const CRect& frameRect, COptionMenu*& chosenMenu, long& chosenIndex);
    void onEvent(XEvent& e);

private:
    bool openLevel(COptionMenu* menu, const CRect& anchor, bool beside);
    void closeAfter(size_t level);
    void setHot(size_t level, int index);
    void openSubmenuOf(size_t level);
    void moveHot(int step);
    void choose(size_t level, int index);
    int levelAt(int rootX, int rootY) const;

    X11Window& owner;
    Connection& c;
    COptionMenu* root;
    std::vector<std::unique_ptr<MenuLevel>> levels;
    bool done = false;
    bool armed = false;
    COptionMenu* result = nullptr;
    long resultIndex = -1;
    Visual* visual = nullptr;
    int depth = 0;
};

MenuLevel::~MenuLevel()
{
    if (!conn) return;
    if (window)
    {
        conn->remove(window);
        XDestroyWindow(conn->display, window);
    }
    if (gc) XFreeGC(conn->display, gc);
}

bool MenuLevel::open(Connection& c, Visual* vis, int dep, const CRect& anchor, bool beside)
{
    conn = &c;
    visual = vis;
    depth = dep;
    Display* d = c.display;
    int screenW = DisplayWidth(d, c.screen), screenH = DisplayHeight(d, c.screen);

    // Measure.
    cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    CCoord textWidth = 40;
    {
        CDrawContext context(nullptr, probe);
        context.setFont(&menuFont());
        for (long i = 0; i < menu->getNbEntries(); ++i)
            if (!menu->isSeparator(i))
                textWidth = std::max(textWidth, context.getStringWidth(menu->getEntryText(i)));
    }
    cairo_surface_destroy(probe);
    int columnWidth = (int)std::ceil(textWidth) + M::kTickWidth + M::kArrowWidth + 2 * M::kTextPad;
    long perColumn = menu->getNbItemsPerColumn();
    int maxRows = std::max(1, (screenH - 2 * M::kBorder - 8) / M::kItemHeight);
    if (perColumn <= 0 || perColumn > maxRows) perColumn = maxRows;

    items.clear();
    int column = 0, row = 0, cy = M::kBorder, tallest = 0;
    for (long i = 0; i < menu->getNbEntries(); ++i)
    {
        if (row >= perColumn)
        {
            ++column;
            row = 0;
            cy = M::kBorder;
        }
        int ih = menu->isSeparator(i) ? M::kSeparatorHeight : M::kItemHeight;
        int cx = M::kBorder + column * columnWidth;
        items.emplace_back(cx, cy, cx + columnWidth, cy + ih);
        cy += ih;
        tallest = std::max(tallest, cy);
        ++row;
    }
    if (items.empty()) tallest = M::kBorder + M::kItemHeight;
    w = (column + 1) * columnWidth + 2 * M::kBorder;
    h = tallest + M::kBorder;

    // Place.
    if (beside)
    {
        x = (int)anchor.right;
        y = (int)anchor.top - M::kBorder;
        if (x + w > screenW) x = (int)anchor.left - w;
    }
    else
    {
        x = (int)anchor.left;
        y = (int)anchor.bottom;
        if (y + h > screenH && anchor.top - h >= 0) y = (int)anchor.top - h;
        if (x + w > screenW) x = screenW - w;
    }
    if (y + h > screenH) y = screenH - h;
    x = std::max(0, x);
    y = std::max(0, y);

    XSetWindowAttributes set{};
    set.override_redirect = True;
    set.save_under = True;
    set.background_pixel = WhitePixel(d, c.screen);
    set.event_mask =
        ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask;
    window = XCreateWindow(d, c.root, x, y, (unsigned)w, (unsigned)h, 0, depth, InputOutput, visual,
                           CWOverrideRedirect | CWSaveUnder | CWBackPixel | CWEventMask, &set);
    if (!window) return false;
    Atom type = c.atoms.netWmWindowTypePopupMenu;
    XChangeProperty(d, window, c.atoms.netWmWindowType, XA_ATOM, 32, PropModeReplace,
                    (const unsigned char*)&type, 1);
    XStoreName(d, window, "morva-menu");
    gc = XCreateGC(d, window, 0, nullptr);
    c.add(window, this);
    c.allowInModal(window);
    XMapRaised(d, window);
    return true;
}

int MenuLevel::itemAt(int rootX, int rootY) const
{
    if (!contains(rootX, rootY)) return -1;
    CPoint p(rootX - x, rootY - y);
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].pointInside(p)) return (int)i;
    return -1;
}

void MenuLevel::draw()
{
    if (!window) return;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    {
        CDrawContext g(nullptr, surface);
        g.setFont(&menuFont());
        g.setFillColor(MakeCColor(242, 242, 242));
        g.drawRect(CRect(0, 0, w, h), kDrawFilled);
        g.setFrameColor(MakeCColor(110, 110, 110));
        g.drawRect(CRect(0, 0, w, h), kDrawStroked);
        for (size_t i = 0; i < items.size(); ++i)
        {
            const CRect& r = items[i];
            long index = (long)i;
            if (menu->isSeparator(index))
            {
                g.setFrameColor(MakeCColor(190, 190, 190));
                CCoord my = std::floor((r.top + r.bottom) / 2);
                g.moveTo(CPoint(r.left + 4, my));
                g.lineTo(CPoint(r.right - 5, my));
                continue;
            }
            bool enabled = menu->isEnabled(index);
            bool isHot = (int)i == hot && enabled;
            if (isHot)
            {
                g.setFillColor(MakeCColor(51, 120, 210));
                g.drawRect(r, kDrawFilled);
            }
            CColor ink = !enabled ? MakeCColor(150, 150, 150) : isHot ? kWhiteCColor : kBlackCColor;
            g.setFontColor(ink);
            g.setFrameColor(ink);
            g.setFillColor(ink);
            CRect textRect(r.left + M::kTickWidth, r.top, r.right - M::kArrowWidth, r.bottom);
            g.drawString(menu->getEntryText(index), textRect, false, kLeftText);
            if (menu->isEntryTickShown(index))
            {
                CCoord cx = r.left + 5, cy = r.top + 9;
                g.setLineWidth(2);
                g.setDrawMode(kAntialias);
                g.moveTo(CPoint(cx, cy));
                g.lineTo(CPoint(cx + 3, cy + 4));
                g.lineTo(CPoint(cx + 9, cy - 4));
                g.setLineWidth(1);
                g.setDrawMode(kCopyMode);
            }
            if (menu->getSubMenu(index))
            {
                CCoord ax = r.right - 11, ay = r.top + 5;
                CPoint arrow[3] = {CPoint(ax, ay), CPoint(ax + 5, ay + 4), CPoint(ax, ay + 8)};
                g.drawPolygon(arrow, 3, kDrawFilled);
            }
        }
    }
    ImagePusher(conn->display, visual, depth).put(window, gc, surface, 0, 0, w, h, 0, 0);
    cairo_surface_destroy(surface);
    XFlush(conn->display);
}

void MenuLevel::handleEvent(XEvent& event)
{
    if (event.type == Expose)
    {
        if (event.xexpose.count == 0) draw();
        return;
    }
    loop.onEvent(event);
}

// ------------------------------------------------------------------ loop

bool MenuLoop::openLevel(COptionMenu* menu, const CRect& anchor, bool beside)
{
    auto level = std::make_unique<MenuLevel>(*this, menu);
    if (!level->open(c, visual, depth, anchor, beside)) return false;
    levels.push_back(std::move(level));
    return true;
}

void MenuLoop::closeAfter(size_t level)
{
    while (levels.size() > level + 1)
        levels.pop_back();
}

int MenuLoop::levelAt(int rootX, int rootY) const
{
    for (size_t i = levels.size(); i-- > 0;)
        if (levels[i]->contains(rootX, rootY)) return (int)i;
    return -1;
}

void MenuLoop::setHot(size_t level, int index)
{
    MenuLevel& l = *levels[level];
    if (l.hot == index) return;
    l.hot = index;
    l.draw();
}

void MenuLoop::openSubmenuOf(size_t level)
{
    MenuLevel& l = *levels[level];
    COptionMenu* sub = l.selectable(l.hot) ? l.menu->getSubMenu(l.hot) : nullptr;
    if (levels.size() > level + 1 && levels[level + 1]->menu == sub) return;
    closeAfter(level);
    if (!sub) return;
    CRect item = l.items[(size_t)l.hot];
    item.offset(l.x, l.y);
    openLevel(sub, item, true);
}

void MenuLoop::moveHot(int step)
{
    MenuLevel& l = *levels.back();
    long n = l.menu->getNbEntries();
    if (n <= 0) return;
    int i = l.hot;
    for (long tries = 0; tries < n; ++tries)
    {
        i = i < 0 ? (step > 0 ? 0 : (int)n - 1) : (int)((i + step + n) % n);
        if (l.selectable(i)) break;
    }
    if (l.selectable(i)) setHot(levels.size() - 1, i);
}

void MenuLoop::choose(size_t level, int index)
{
    MenuLevel& l = *levels[level];
    if (!l.selectable(index)) return;
    if (l.menu->getSubMenu(index))
    {
        setHot(level, index);
        openSubmenuOf(level);
        return;
    }
    result = l.menu;
    resultIndex = index;
    done = true;
}

void MenuLoop::onEvent(XEvent& e)
{
    switch (e.type)
    {
    case MotionNotify:
    {
        XEvent next;
        while (XCheckTypedEvent(c.display, MotionNotify, &next))
            e = next;
        int rx = e.xmotion.x_root, ry = e.xmotion.y_root;
        int level = levelAt(rx, ry);
        if (level < 0) return;
        int item = levels[(size_t)level]->itemAt(rx, ry);
        if (item >= 0 && levels[(size_t)level]->selectable(item)) armed = true;
        setHot((size_t)level, levels[(size_t)level]->selectable(item) ? item : -1);
        if (item >= 0) openSubmenuOf((size_t)level);
        return;
    }
    case ButtonPress:
    {
        int rx = e.xbutton.x_root, ry = e.xbutton.y_root;
        if (e.xbutton.button >= 4 && e.xbutton.button <= 7) return;
        if (levelAt(rx, ry) < 0)
        {
            done = true; // a press outside every menu cancels
            return;
        }
        armed = true;
        return;
    }
    case ButtonRelease:
    {
        if (e.xbutton.button >= 4 && e.xbutton.button <= 7) return;
        int rx = e.xbutton.x_root, ry = e.xbutton.y_root;
        int level = levelAt(rx, ry);
        if (level < 0 || !armed) return;
        int item = levels[(size_t)level]->itemAt(rx, ry);
        if (item >= 0) choose((size_t)level, item);
        return;
    }
    case KeyPress:
    {
        KeySym sym = XLookupKeysym(&e.xkey, 0);
        size_t last = levels.size() - 1;
        switch (sym)
        {
        case XK_Up:
        case XK_KP_Up:
            moveHot(-1);
            break;
        case XK_Down:
        case XK_KP_Down:
            moveHot(1);
            break;
        case XK_Right:
        case XK_KP_Right:
            if (levels[last]->selectable(levels[last]->hot) &&
                levels[last]->menu->getSubMenu(levels[last]->hot))
            {
                openSubmenuOf(last);
                moveHot(1);
            }
            break;
        case XK_Left:
        case XK_KP_Left:
            if (last > 0) closeAfter(last - 1);
            break;
        case XK_Escape:
            if (last > 0)
                closeAfter(last - 1);
            else
                done = true;
            break;
        case XK_Return:
        case XK_KP_Enter:
        case XK_space:
            if (levels[last]->hot >= 0)
            {
                bool sub = levels[last]->menu->getSubMenu(levels[last]->hot) != nullptr;
                choose(last, levels[last]->hot);
                if (sub && !done) moveHot(1);
            }
            break;
        default:
            break;
        }
        return;
    }
    default:
        return;
    }
}

bool MenuLoop::run(const CRect& frameRect, COptionMenu*& chosenMenu, long& chosenIndex)
{
    Display* d = c.display;
    visual = DefaultVisual(d, c.screen);
    depth = DefaultDepth(d, c.screen);
    int rx = 0, ry = 0;
    Window child;
    {
        ErrorTrap trap(c);
        XTranslateCoordinates(d, owner.getWindow(), c.root, (int)frameRect.left, (int)frameRect.top,
                              &rx, &ry, &child);
    }
    CRect anchor(rx, ry, rx + frameRect.getWidth(), ry + frameRect.getHeight());
    c.beginModal({});
    if (!openLevel(root, anchor, false))
    {
        c.endModal();
        return false;
    }
    Window grabWindow = levels[0]->window;
    XSync(d, False);
    // The grab needs the window mapped; retry briefly.
    int grabbed = GrabNotViewable;
    for (int i = 0; i < 100 && grabbed != GrabSuccess; ++i)
    {
        grabbed = XGrabPointer(d, grabWindow, False,
                               ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                               GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
        if (grabbed != GrabSuccess) c.waitForEvent(5);
    }
    XGrabKeyboard(d, grabWindow, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    // Without the pointer a click outside could never end the menu: cancel at once.
    if (grabbed != GrabSuccess || levels[0]->items.empty()) done = true;

    c.runUntil([&] { return done; }, -1);

    XUngrabKeyboard(d, CurrentTime);
    XUngrabPointer(d, CurrentTime);
    levels.clear();
    c.endModal();
    XFlush(d);
    if (!result) return false;
    chosenMenu = result;
    chosenIndex = resultIndex;
    return true;
}

} // namespace

bool runPopupMenu(X11Window& owner, COptionMenu* menu, const CRect& frameRect,
                  COptionMenu*& chosenMenu, long& chosenIndex)
{
    if (!menu) return false;
    MenuLoop loop(owner, menu);
    return loop.run(frameRect, chosenMenu, chosenIndex);
}

} // namespace x11
