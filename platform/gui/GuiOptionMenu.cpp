/*
 * Keeps a list of entries, some of which hold a reference to a submenu, and turns a pick from that
 * tree into a control value. A left press runs popup, which gets a menu and an index from the
 * frame and hands them to chooseEntry, where the pick is checked, stored and reported. Adding and
 * removing entries keeps vmax at the last index, so value can serve as an entry index. lastMenu is
 * a plain pointer into the tree without a reference of its own, so removing entries has to clear
 * it.
 */
#include "platform/gui/GuiOptionMenu.h"

#include "platform/gui/GuiFrame.h"

#include <cmath>
#include <cstring>

COptionMenu::COptionMenu(const CRect& size, CControlListener* l, long t, CBitmap* background,
                         CBitmap* whenClick, const long style)
    : CParamDisplay(size, background, style)
{
    // The base constructor takes no listener or tag and passes null and 0 on, so both are filled
    // in here.
    listener = l;
    tag = t;
    if (whenClick)
    {
        whenClick->remember();
        bgWhenClick = whenClick;
    }
    value = 0.f;
    defaultValue = 0.f;
    vmax = 0.f;
}

COptionMenu::COptionMenu() : COptionMenu(CRect(0, 0, 0, 0), nullptr, 0) {}

COptionMenu::~COptionMenu()
{
    removeAllEntry();
    if (bgWhenClick) bgWhenClick->forget();
}

bool COptionMenu::addEntry(COptionMenu* subMenu, const char* title)
{
    // Refusing a submenu that already holds this menu keeps the tree free of cycles. With a cycle,
    // holdsMenu could recurse without end and the menus would keep each other referenced.
    if (!subMenu || subMenu == this || subMenu->holdsMenu(this)) return false;
    subMenu->remember();
    entries.push_back({title ? title : "", subMenu, kMenuItemNoFlags});
    vmax = (float)(entries.size() - 1);
    return true;
}

bool COptionMenu::addEntry(const char* text, long index, long itemFlags)
{
    Entry e{text ? text : "", nullptr, itemFlags};
    if (e.text == "-") e.flags |= kMenuItemSeparator;
    // With three entries, -1 and 3 both append, while 1 inserts before the old second entry.
    if (index < 0 || index >= (long)entries.size())
        entries.push_back(e);
    else
        entries.insert(entries.begin() + index, e);
    vmax = (float)(entries.size() - 1);
    return true;
}

bool COptionMenu::addSeparator()
{
    return addEntry("-");
}

bool COptionMenu::removeEntry(long index)
{
    if (index < 0 || index >= (long)entries.size()) return false;
    COptionMenu* sub = entries[(size_t)index].submenu;
    entries.erase(entries.begin() + index);
    if (sub)
    {
        // This has to come before forget, which may destroy the submenu that holdsMenu walks
        // through. The last choice may lie several levels below the removed entry.
        if (lastMenu && sub->holdsMenu(lastMenu)) lastMenu = nullptr;
        sub->forget();
    }
    vmax = entries.empty() ? 0.f : (float)(entries.size() - 1);
    return true;
}

bool COptionMenu::removeAllEntry()
{
    std::vector<Entry> old;
    // The swap empties this menu first, so it no longer lists any submenu by the time their
    // references are released.
    old.swap(entries);
    lastMenu = nullptr;
    for (Entry& e : old)
        if (e.submenu) e.submenu->forget();
    vmax = 0.f;
    return true;
}

bool COptionMenu::getEntry(long index, char* text, long size) const
{
    const char* t = getEntryText(index);
    // Without a usable buffer the call only tells whether the entry exists.
    if (!text || size <= 0) return t != nullptr;
    text[0] = 0;
    if (!t) return false;
    std::strncpy(text, t, (size_t)size - 1);
    // strncpy writes no terminator when the text fills the space: size 4 turns "Open" into "Ope"
    // plus this zero.
    text[size - 1] = 0;
    return true;
}

// The pointer leads into the entry's own string, so it must not be kept across a change to that
// entry or to the list.
const char* COptionMenu::getEntryText(long index) const
{
    if (index < 0 || index >= (long)entries.size()) return nullptr;
    return entries[(size_t)index].text.c_str();
}

bool COptionMenu::setEntry(long index, const char* text)
{
    if (index < 0 || index >= (long)entries.size()) return false;
    entries[(size_t)index].text = text ? text : "";
    setDirty(true);
    return true;
}

COptionMenu* COptionMenu::getSubMenu(long index) const
{
    if (index < 0 || index >= (long)entries.size()) return nullptr;
    return entries[(size_t)index].submenu;
}

bool COptionMenu::isSeparator(long index) const
{
    if (index < 0 || index >= (long)entries.size()) return false;
    return (entries[(size_t)index].flags & kMenuItemSeparator) != 0;
}

bool COptionMenu::isEnabled(long index) const
{
    if (index < 0 || index >= (long)entries.size()) return false;
    return (entries[(size_t)index].flags & (kMenuItemDisabled | kMenuItemTitle)) == 0;
}

bool COptionMenu::setEntryEnabled(long index, bool state)
{
    if (index < 0 || index >= (long)entries.size()) return false;
    long& f = entries[(size_t)index].flags;
    f = state ? (f & ~kMenuItemDisabled) : (f | kMenuItemDisabled);
    return true;
}

bool COptionMenu::checkEntry(long index, bool state)
{
    if (index < 0 || index >= (long)entries.size()) return false;
    long& f = entries[(size_t)index].flags;
    f = state ? (f | kMenuItemChecked) : (f & ~kMenuItemChecked);
    return true;
}

bool COptionMenu::checkEntryAlone(long index)
{
    for (size_t i = 0; i < entries.size(); ++i)
    {
        long& f = entries[i].flags;
        f = ((long)i == index) ? (f | kMenuItemChecked) : (f & ~kMenuItemChecked);
    }
    return index >= 0 && index < (long)entries.size();
}

bool COptionMenu::isCheckEntry(long index) const
{
    if (index < 0 || index >= (long)entries.size()) return false;
    return (entries[(size_t)index].flags & kMenuItemChecked) != 0;
}

bool COptionMenu::isEntryTickShown(long index) const
{
    if (isCheckEntry(index)) return true;
    // kMultipleCheckStyle (1025) contains the kCheckStyle bit (1024), so only a comparison with
    // the whole mask tells the two styles apart.
    bool single = (style & kCheckStyle) && (style & kMultipleCheckStyle) != kMultipleCheckStyle;
    return single && index == getCurrent();
}

bool COptionMenu::setCurrent(long index, bool countSeparator)
{
    if (!countSeparator)
    {
        // Finds the position of the index-th entry that is not a separator. For A, separator, B,
        // index 1 gives position 2.
        long n = -1, found = -1;
        for (size_t i = 0; i < entries.size() && found < 0; ++i)
            if (!isSeparator((long)i) && ++n == index) found = (long)i;
        if (found < 0) return false;
        index = found;
    }
    if (index < 0 || index >= (long)entries.size()) return false;
    value = (float)index;
    return true;
}

long COptionMenu::getCurrent(char* text, bool countSeparator) const
{
    // Converting NaN or infinity to long is undefined, so those values count as no entry.
    long index = std::isfinite(value) ? (long)value : -1;
    if (index < 0 || index >= (long)entries.size())
    {
        if (text) text[0] = 0;
        return -1;
    }
    if (text) getEntry(index, text);
    if (countSeparator) return index;
    // The reverse of the search in setCurrent: for A, separator, B, a value of 2 gives 1.
    long n = 0;
    for (long i = 0; i < index; ++i)
        if (!isSeparator(i)) ++n;
    return n;
}

bool COptionMenu::holdsMenu(const COptionMenu* menu) const
{
    if (!menu) return false;
    if (menu == this) return true;
    for (const Entry& e : entries)
        if (e.submenu && e.submenu->holdsMenu(menu)) return true;
    return false;
}

COptionMenu* COptionMenu::getLastItemMenu(long& idxInMenu) const
{
    // holdsMenu only compares addresses with lastMenu, so a menu that has left the tree at a
    // deeper level is noticed without being read.
    if (!lastMenu || !holdsMenu(lastMenu))
    {
        idxInMenu = -1;
        return nullptr;
    }
    idxInMenu = lastIndexInMenu;
    return lastMenu;
}

bool COptionMenu::chooseEntry(long index, COptionMenu* inMenu)
{
    COptionMenu* menu = inMenu ? inMenu : this;
    if (!holdsMenu(menu)) return false;
    if (index < 0 || index >= menu->getNbEntries()) return false;
    if (menu->isSeparator(index) || !menu->isEnabled(index) || menu->getSubMenu(index))
        return false;
    // All of the choice is stored before the report, so a listener can already ask for the last
    // item menu and result inside valueChanged.
    lastMenu = menu;
    lastIndexInMenu = index;
    lastResult = index;
    // A submenu also keeps its own value, which lets isEntryTickShown mark its current entry.
    // Picking entry 2 of a submenu sets both values to 2, so value alone doesn't say which menu
    // was meant.
    if (menu != this) menu->value = (float)index;
    value = (float)index;
    beginEdit();
    if (listener) listener->valueChanged(this);
    endEdit();
    return true;
}

bool COptionMenu::popup()
{
    CFrame* frame = getFrame();
    if (!frame) return false;
    COptionMenu* chosenMenu = nullptr;
    long chosenIndex = -1;
    if (!frame->popupMenu(this, getFrameRect(), chosenMenu, chosenIndex)) return false;
    return chooseEntry(chosenIndex, chosenMenu);
}

CMouseEventResult COptionMenu::onMouseDown(CPoint& where, const long& buttons)
{
    if (!(buttons & kLButton)) return kMouseEventNotHandled;
    popup();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void COptionMenu::draw(CDrawContext* context)
{
    long index = getCurrent();
    // A value that names no entry, or names a separator, gives empty text; drawText still paints
    // the background and frame.
    const char* text = (index >= 0 && !isSeparator(index)) ? getEntryText(index) : "";
    drawText(context, text ? text : "", pBackground);
    setDirty(false);
}

bool COptionMenu::isTypeOf(const char* type) const
{
    return (type && std::strcmp(type, "COptionMenu") == 0) || CParamDisplay::isTypeOf(type);
}
