// The Linux half of the dialogs: the desktop's dialog program (zenity or kdialog)
// started with an argument vector (posix_spawn, never a shell), its standard output
// read back as the answer.
//
//   findDialogProgram()   the program to use: none unless a display is named
//                         (DISPLAY or WAYLAND_DISPLAY); kdialog first when
//                         XDG_CURRENT_DESKTOP names KDE, else zenity first; each looked
//                         up as an executable file on PATH. The environment variable
//                         MORVA_DIALOGS=own skips the programs (the toolkit's own
//                         dialogs are used).
//   dialogArguments(...)  the argument vector for one dialog (tests read it back)
//   runDialogProgram(argv, output) -> exit status (-1 when it could not run); while
//                         the program runs, the modal hook is called about every 20 ms.
#pragma once

#include "platform/os/OsDialogs.h"

#include <string>
#include <vector>

namespace os
{

struct DialogProgram
{
    enum Kind
    {
        none,
        zenity,
        kdialog,
    } kind = none;
    std::string path;
};

DialogProgram findDialogProgram();

enum class DialogKind
{
    messageOk,
    messageYesNo,
    openFile,
    saveFile,
    folder,
};

struct DialogRequest
{
    DialogKind kind = DialogKind::messageOk;
    std::string title;
    std::string text;   // message text
    std::string folder; // start folder
    std::vector<FileFilter> filters;
    unsigned long owner = 0; // native window id, 0 none
};

std::vector<std::string> dialogArguments(DialogProgram::Kind program, const DialogRequest& request);
int runDialogProgram(const std::string& path, const std::vector<std::string>& argv,
                     std::string& output);

} // namespace os
