// Pop-up menus on X11: each open (sub)menu of the toolkit's pop-up menu session
// (GuiPopupMenu.h: layout, drawing, behaviour) is an override-redirect window named
// "morva-menu". A modal loop grabs pointer and keyboard and feeds the session.
#pragma once

#include "platform/gui/GuiPopupMenu.h"

class COptionMenu;

namespace x11
{

class X11Window;

using MenuMetrics = PopupMenuMetrics;

bool runPopupMenu(X11Window& owner, COptionMenu* menu, const CRect& frameRect,
                  COptionMenu*& chosenMenu, long& chosenIndex);

} // namespace x11
