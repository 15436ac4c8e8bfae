// Pop-up menus on X11: each open (sub)menu is an override-redirect window drawn by the
// toolkit, the first one under the control's rectangle (above it, or moved left, when
// the screen ends), a submenu beside its entry. A modal loop grabs pointer and keyboard:
// moving over an entry highlights it (and opens its submenu), a release on an enabled
// entry chooses it (press-drag-release and click-move-click both work), a press outside
// every menu window cancels. Keys: Up / Down move through the enabled entries, Right
// or Return on a submenu entry opens it, Left or Escape close the innermost submenu
// (Escape on the first menu cancels), Return or space choose. Ticks (the entry's
// check flag, or the current entry with kCheckStyle) show as a check mark; separators
// as a line; disabled entries and titles in grey. setNbItemsPerColumn(n) breaks the
// entries into columns of n; a menu taller than the screen breaks into columns too.
#pragma once

#include "platform/gui/GuiBase.h"

class COptionMenu;

namespace x11
{

class X11Window;

struct MenuMetrics
{
    static constexpr int kItemHeight = 18;
    static constexpr int kSeparatorHeight = 7;
    static constexpr int kBorder = 1;
    static constexpr int kTickWidth = 18;
    static constexpr int kArrowWidth = 16;
    static constexpr int kTextPad = 6;
};

bool runPopupMenu(X11Window& owner, COptionMenu* menu, const CRect& frameRect,
                  COptionMenu*& chosenMenu, long& chosenIndex);

} // namespace x11
