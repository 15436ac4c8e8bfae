/*
 * Gives builds without a window system a null window and no extra dialogs, and plays back queued
 * pop-up choices.
 */
#include "platform/gui/GuiPlatform.h"

#include "platform/gui/GuiFrame.h"

#if !defined(MORVA_HAVE_X11) && !defined(MORVA_HAVE_WIN32)
IPlatformWindow* createSystemWindow(CFrame*, void*)
{
    return nullptr;
}

void installSystemDialogs() {}
#endif

bool HeadlessWindow::popupMenu(COptionMenu* menu, const CRect&, COptionMenu*& chosenMenu,
                               long& chosenIndex)
{
    ++popupCount;
    lastPopupMenu = menu;
    if (menuChoices.empty()) return false;
    Choice c = menuChoices.front();
    // A cancelling choice is used up too; the output arguments are written only on success.
    menuChoices.pop_front();
    if (c.index < 0) return false;
    chosenMenu = c.menu ? c.menu : menu;
    chosenIndex = c.index;
    return true;
}
