/*
 * Lays out, paints and steers a chain of open pop-up menus, while the caller supplies pointer,
 * button and key events and a Windows object that opens, redraws and closes the real windows.
 * levels holds the chain from the root menu to the deepest open submenu, and start must have
 * opened the first level before events have anything to act on. Events move the hot item of a
 * level, openSubmenuOf makes the next level match it, and choose stores the picked menu and index
 * and sets done. Cancelling sets done alone.
 */
#include "platform/gui/GuiPopupMenu.h"

#include "platform/gui/GuiGraphics.h"
#include "platform/gui/GuiOptionMenu.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace
{

using M = PopupMenuMetrics;

// layout measures with this font and draw paints with it, so the column width fits the text.
CFontDesc& menuFont()
{
    static CFontDesc font("Arial", 12);
    return font;
}

} // namespace

int PopupMenuLevel::itemAt(int screenX, int screenY) const
{
    if (!contains(screenX, screenY)) return -1;
    // Items are stored relative to the menu's corner, so the screen position is shifted first. A
    // point on the border is in the menu but in no item and gives -1.
    CPoint p(screenX - x, screenY - y);
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].pointInside(p)) return (int)i;
    return -1;
}

// Accepts -1, so callers can pass a hot index or an itemAt result unchecked. Entries with a
// submenu count as selectable.
bool PopupMenuLevel::selectable(int i) const
{
    return i >= 0 && i < menu->getNbEntries() && !menu->isSeparator(i) && menu->isEnabled(i);
}

void PopupMenuLevel::layout(const CRect& anchor, bool beside, int screenW, int screenH)
{
    // The tiny surface exists only so that a context can measure text. The inner block ends the
    // context's life before the surface is destroyed.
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
    // If a menu asks for 50 rows and the screen has room for 30, each column gets 30.
    if (perColumn <= 0 || perColumn > maxRows) perColumn = maxRows;

    items.clear();
    int column = 0, row = 0, cy = M::kBorder, tallest = 0;
    for (long i = 0; i < menu->getNbEntries(); ++i)
    {
        // Separators use up a row like any entry, so 7 entries at 3 per column make columns of 3,
        // 3 and 1. Since separators differ in height, tallest tracks the lowest edge over all
        // columns.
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
    // A menu without entries still gets the height of one item.
    if (items.empty()) tallest = M::kBorder + M::kItemHeight;
    w = (column + 1) * columnWidth + 2 * M::kBorder;
    h = tallest + M::kBorder;

    if (beside)
    {
        x = (int)anchor.right;
        // Moving up by the border puts the submenu's first item level with the item that opened
        // it.
        y = (int)anchor.top - M::kBorder;
        if (x + w > screenW) x = (int)anchor.left - w;
    }
    else
    {
        x = (int)anchor.left;
        y = (int)anchor.bottom;
        // Opens upwards only if the menu fits there whole. With an anchor from 500 to 520, a
        // height of 100 and a screen of 600, y becomes 400.
        if (y + h > screenH && anchor.top - h >= 0) y = (int)anchor.top - h;
        if (x + w > screenW) x = screenW - w;
    }
    if (y + h > screenH) y = screenH - h;
    // Clamping to 0 comes last, so a menu larger than the screen keeps its top left corner
    // visible.
    x = std::max(0, x);
    y = std::max(0, y);
}

void PopupMenuLevel::draw(cairo_surface_t* surface) const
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
            // The following items draw with the same context, so the tick's line width and mode
            // must be put back.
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

// ------------------------------------------------------------------ session

PopupMenuSession::PopupMenuSession(Windows& w, COptionMenu* menu, int sw, int sh)
    : windows(w), root(menu), screenWidth(sw), screenHeight(sh)
{
}

PopupMenuSession::~PopupMenuSession()
{
    closeAll();
}

void PopupMenuSession::closeAll()
{
    // closeAfter(0) leaves the root open, so it is closed separately below; windows thus go from
    // the deepest to the root.
    if (!levels.empty()) closeAfter(0);
    if (!levels.empty())
    {
        windows.closeWindow(*levels.back());
        levels.pop_back();
    }
}

bool PopupMenuSession::start(const CRect& anchor)
{
    if (!root || !openLevel(root, anchor, false)) return false;
    // An empty menu offers nothing to pick, so the session is over at once, though start still
    // succeeds.
    if (levels[0]->items.empty()) done = true;
    return true;
}

bool PopupMenuSession::openLevel(COptionMenu* menu, const CRect& anchor, bool beside)
{
    auto level = std::make_unique<PopupMenuLevel>();
    level->menu = menu;
    level->layout(anchor, beside, screenWidth, screenHeight);
    // A level joins the chain only once its window is open, so a failure leaves levels as it was.
    // The unique_ptr keeps the level at the address given to openWindow even when the vector
    // grows.
    if (!windows.openWindow(*level)) return false;
    levels.push_back(std::move(level));
    return true;
}

void PopupMenuSession::closeAfter(size_t level)
{
    // The given level itself stays: with three levels open, closeAfter(0) leaves one.
    while (levels.size() > level + 1)
    {
        windows.closeWindow(*levels.back());
        levels.pop_back();
    }
}

int PopupMenuSession::levelAt(int sx, int sy) const
{
    // Searches from the deepest level, because a submenu can overlap its parents and was opened
    // after them.
    for (size_t i = levels.size(); i-- > 0;)
        if (levels[i]->contains(sx, sy)) return (int)i;
    return -1;
}

void PopupMenuSession::setHot(size_t level, int index)
{
    PopupMenuLevel& l = *levels[level];
    if (l.hot == index) return;
    l.hot = index;
    windows.redraw(l);
}

void PopupMenuSession::openSubmenuOf(size_t level)
{
    PopupMenuLevel& l = *levels[level];
    COptionMenu* sub = l.selectable(l.hot) ? l.menu->getSubMenu(l.hot) : nullptr;
    // The right submenu is already open, so it and anything below it stay; otherwise each small
    // pointer move would close and reopen them.
    if (levels.size() > level + 1 && levels[level + 1]->menu == sub) return;
    closeAfter(level);
    if (!sub) return;
    CRect item = l.items[(size_t)l.hot];
    // Items are relative to their menu, while layout expects the anchor in screen coordinates.
    item.offset(l.x, l.y);
    openLevel(sub, item, true);
}

void PopupMenuSession::moveHot(int step)
{
    PopupMenuLevel& l = *levels.back();
    long n = l.menu->getNbEntries();
    if (n <= 0) return;
    int i = l.hot;
    for (long tries = 0; tries < n; ++tries)
    {
        // With no hot item, down starts at the first entry and up at the last. Adding n keeps the
        // remainder from going negative: with 5 entries, up from 0 gives (0 - 1 + 5) % 5 = 4.
        i = i < 0 ? (step > 0 ? 0 : (int)n - 1) : (int)((i + step + n) % n);
        if (l.selectable(i)) break;
    }
    // After n tries without a selectable entry the hot item stays as it was.
    if (l.selectable(i)) setHot(levels.size() - 1, i);
}

void PopupMenuSession::choose(size_t level, int index)
{
    PopupMenuLevel& l = *levels[level];
    if (!l.selectable(index)) return;
    if (l.menu->getSubMenu(index))
    {
        // An entry with a submenu is never a result; choosing it opens the submenu and the session
        // goes on.
        setHot(level, index);
        openSubmenuOf(level);
        return;
    }
    result = l.menu;
    resultIndex = index;
    done = true;
}

void PopupMenuSession::pointerMoved(int sx, int sy)
{
    if (levels.empty()) return;
    int level = levelAt(sx, sy);
    // Outside all menus nothing changes, so open submenus survive while the pointer crosses a gap.
    if (level < 0) return;
    PopupMenuLevel& l = *levels[(size_t)level];
    int item = l.itemAt(sx, sy);
    // Until the pointer has reached a selectable item or a button was pressed inside a menu,
    // releases are ignored. This keeps the release of the press that opened the menu from picking
    // something.
    if (item >= 0 && l.selectable(item)) armed = true;
    setHot((size_t)level, l.selectable(item) ? item : -1);
    // Over a separator or disabled item the hot item is now -1, so this closes the submenu. On the
    // border it isn't called and the submenu stays.
    if (item >= 0) openSubmenuOf((size_t)level);
}

void PopupMenuSession::buttonPressed(int sx, int sy)
{
    if (levelAt(sx, sy) < 0)
    {
        done = true; // a press outside every menu cancels
        return;
    }
    armed = true;
}

void PopupMenuSession::buttonReleased(int sx, int sy)
{
    int level = levelAt(sx, sy);
    if (level < 0 || !armed) return;
    int item = levels[(size_t)level]->itemAt(sx, sy);
    if (item >= 0) choose((size_t)level, item);
}

void PopupMenuSession::key(Key k)
{
    if (levels.empty()) return;
    size_t last = levels.size() - 1;
    PopupMenuLevel& l = *levels[last];
    switch (k)
    {
    case kKeyUp:
        moveHot(-1);
        break;
    case kKeyDown:
        moveHot(1);
        break;
    case kKeyRight:
        if (l.selectable(l.hot) && l.menu->getSubMenu(l.hot))
        {
            openSubmenuOf(last);
            // moveHot works on the deepest level, which is the submenu once its window has opened,
            // so the keys carry on there.
            moveHot(1);
        }
        break;
    case kKeyLeft:
        // Closes only the deepest menu. At the root, left does nothing, while escape ends the
        // session.
        if (last > 0) closeAfter(last - 1);
        break;
    case kKeyEscape:
        if (last > 0)
            closeAfter(last - 1);
        else
            done = true;
        break;
    case kKeyChoose:
        if (l.hot >= 0)
        {
            // Tells opening a submenu from a final pick, so that the hot item moves into the
            // submenu only in the first case.
            bool sub = l.menu->getSubMenu(l.hot) != nullptr;
            choose(last, l.hot);
            if (sub && !done) moveHot(1);
        }
        break;
    }
}
