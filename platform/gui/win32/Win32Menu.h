// Pop-up menus on Windows: each open (sub)menu of the toolkit's pop-up menu session
// (GuiPopupMenu.h: the same layout, drawing and behaviour as on Linux) is a pop-up
// window of the class kMenuWindowClass that never takes the activation. A modal message
// loop holds the mouse capture and feeds the session the pointer and key messages;
// every other message is dispatched (the windows repaint, the timers fire). Losing
// the capture cancels.
#pragma once

#include "platform/gui/GuiBase.h"

#include <windows.h>

class COptionMenu;

namespace win32
{

// The class of the menu windows (registered with the module's handle).
inline constexpr const char* kMenuWindowClass = "CFrameMenu";

bool runPopupMenu(HWND owner, COptionMenu* menu, const CRect& frameRect, COptionMenu*& chosenMenu,
                  long& chosenIndex);

} // namespace win32
