// The toolkit's own dialogs on X11, for desktops without a dialog program: a message
// box (OK, or Yes and No), a file selector (open and save) and a folder chooser, each a
// modal top-level window holding a frame drawn by the toolkit.
//
// Message box: the text wrapped to the window; Return answers OK / Yes, Escape and the
// window's close button OK / No.
// File selector: the current folder's path, an "Up" button, a list of its subfolders
// (shown with a trailing "/") and of the files whose extension matches one of the
// filters (any case; every file without filters); hidden entries are left out. A
// click selects, a double click opens a folder or takes a file; the wheel scrolls; Up
// and Down move the selection, Return takes it, Escape cancels. The name field below
// (click it to type; its text box is the frame's) holds the chosen name; saving
// appends the first filter's extension to a name without one, and asks before it
// replaces an existing file. Opening needs an existing file.
// Folder chooser: the same list with folders only; "Choose" takes the selected
// subfolder, or the folder shown when none is selected.
//
// While a dialog runs, the frames behind it repaint but take no input, and the GUI
// thread's timers tick. Without a display the dialogs answer as a headless run does
// (ok / no / cancelled).
#pragma once

#include "platform/os/OsDialogs.h"

namespace x11
{

class ToolkitDialogs : public os::Dialogs
{
public:
    os::MessageAnswer messageBox(const char* caption, const char* text, os::MessageButtons buttons,
                                 void* owner = nullptr) override;
    bool selectFile(const os::FileRequest& request, char* path, size_t pathSize) override;
    bool chooseFolder(void* owner, const char* startFolder, char* path, size_t pathSize) override;
};

ToolkitDialogs& toolkitDialogs();

} // namespace x11
