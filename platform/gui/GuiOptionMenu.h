// COptionMenu: a pop-up menu shown closed as the text of its current entry.
//
//   COptionMenu(size, listener, tag, background = null, bgWhenClick = null, style = 0)
//   COptionMenu()                       a menu used only as a submenu
//   addEntry(text, index = -1, flags)   index -1 appends, otherwise inserts at index;
//                                       the text "-" makes a separator
//   addEntry(submenu, title)            the menu remembers the submenu (one reference,
//                                       released when the entry goes or the menu dies)
//   addSeparator(), removeEntry(index), removeAllEntry(), getNbEntries()
//   getEntry(index, text, size), getEntryText(index), setEntry(index, text)
//   getSubMenu(index), isSeparator(index)
//   checkEntry(index, state), checkEntryAlone(index) (ticks index, unticks all others;
//   an index outside the entries unticks all), isCheckEntry(index)
//   isEntryTickShown(index): what a pop-up shows: the tick flag, and with kCheckStyle
//   but not kMultipleCheckStyle also the current entry
//   setCurrent(index), getCurrent(text = null) (the value as an entry index)
//   getLastItemMenu(idxInMenu): the menu (this one or a submenu) that held the last
//   choice, with the entry's index in it; getLastResult()
//   popup(): runs the pop-up through the frame's window system and applies a choice
//   chooseEntry(index, inMenu = null): applies a choice as the pop-up does: the menu's
//   value becomes the entry's index within inMenu (this menu when null), the last item
//   menu becomes inMenu, and valueChanged is reported between beginEdit and endEdit.
//   Separators, disabled entries, submenu entries and indices out of range are refused.
//   A left press pops the menu up (result 3).
// Styles: kCheckStyle 1024, kMultipleCheckStyle 1025, kNoTextStyle; the closed menu
// draws like CParamDisplay (font, font/back/frame colours; zero alpha draws nothing).
#pragma once

#include "platform/gui/GuiParamDisplay.h"

#include <string>
#include <vector>

class COptionMenu : public CParamDisplay
{
public:
    enum ItemFlags
    {
        kMenuItemNoFlags = 0,
        kMenuItemDisabled = 1 << 0,
        kMenuItemTitle = 1 << 1,
        kMenuItemChecked = 1 << 2,
        kMenuItemSeparator = 1 << 3,
    };

    COptionMenu(const CRect& size, CControlListener* listener, long tag,
                CBitmap* background = nullptr, CBitmap* bgWhenClick = nullptr,
                const long style = 0);
    COptionMenu();
    ~COptionMenu() override;

    bool addEntry(COptionMenu* subMenu, const char* title);
    bool addEntry(const char* text, long index = -1, long itemFlags = kMenuItemNoFlags);
    bool addSeparator();
    bool removeEntry(long index);
    bool removeAllEntry();
    long getNbEntries() const { return (long)entries.size(); }

    bool getEntry(long index, char* text, long size = 256) const;
    const char* getEntryText(long index) const;
    bool setEntry(long index, const char* text);
    COptionMenu* getSubMenu(long index) const;
    bool isSeparator(long index) const;
    bool isEnabled(long index) const;
    bool setEntryEnabled(long index, bool state);

    bool checkEntry(long index, bool state);
    bool checkEntryAlone(long index);
    bool isCheckEntry(long index) const;
    bool isEntryTickShown(long index) const;

    bool setCurrent(long index, bool countSeparator = true);
    long getCurrent(char* text = nullptr, bool countSeparator = true) const;

    COptionMenu* getLastItemMenu(long& idxInMenu) const;
    long getLastResult() const { return lastResult; }

    bool popup();
    bool chooseEntry(long index, COptionMenu* inMenu = nullptr);
    // True when menu is this menu or one of its submenus, at any depth.
    bool holdsMenu(const COptionMenu* menu) const;

    void setNbItemsPerColumn(long count) { nbItemsPerColumn = count; }
    long getNbItemsPerColumn() const { return nbItemsPerColumn; }
    CBitmap* getBackgroundWhenClick() const { return bgWhenClick; }

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    bool isTypeOf(const char* type) const override;

private:
    struct Entry
    {
        std::string text;
        COptionMenu* submenu = nullptr;
        long flags = 0;
    };
    std::vector<Entry> entries;
    CBitmap* bgWhenClick = nullptr;
    COptionMenu* lastMenu = nullptr;
    long lastResult = -1;
    long lastIndexInMenu = -1;
    long nbItemsPerColumn = -1;
};
