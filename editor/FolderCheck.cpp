// The content folder check at the first idle after each opening of the
// window: when the engine knows no existing content folder, the user is told
// and chooses one in the folder chooser; the chosen root gets its category
// subfolders, goes to the engine (which stores it in the preferences) and the
// browser is rebuilt.
#include <cstdio>
#include <cstring>

#include "editor/ADEditor.h"
#include "engine/MorvaDSP.h"
#include "platform/gui/GuiFrame.h"
#include "platform/os/OsDialogs.h"
#include "platform/os/OsFiles.h"
#include "state/ParamIndex.h"

namespace
{

// The folders a content root holds, one per kind of file.
const char* const kCategoryFolders[8] = {
    "Kits", "Pad Patterns", "Kit Patterns", "Scores", "Grooves", "Presets", "Wav", "MIDI Out Maps"};

} // namespace

int browseForFolder(void* owner, const char* start, char* result, size_t size)
{
    if (!result || size < 260) return 0;
    result[0] = 0;
    char path[1024] = {};
    if (!os::dialogs().chooseFolder(owner, start ? start : "", path, sizeof path)) return 0;
    const size_t n = strnlen(path, sizeof path);
    if (!n || n >= size) return 0;
    std::memset(result, 0, size);
    std::memcpy(result, path, n);
    return 1;
}

bool defaultContentRoot(char* out, size_t size)
{
    if (!out || !size) return false;
    out[0] = 0;
#if defined(_WIN32)
    return false; // the chooser opens at the current directory
#else
    char base[512];
    if (!os::userFolder(os::UserFolder::data, base, sizeof base)) return false;
    const int n = std::snprintf(out, size, "%s/Morva/MorvaData", base);
    if (n <= 0 || (size_t)n >= size)
    {
        out[0] = 0;
        return false;
    }
    return true;
#endif
}

bool ADEditor::contentRootKnown(char* root, int32_t size)
{
    readFolder(morva::kFolderContentRoot, root, size);
    return root[0] && os::isFolder(root);
}

void ADEditor::locateDataFolder()
{
    char root[256];
    if (contentRootKnown(root, (int32_t)sizeof root)) return;
    showMessage("Folder Location for MorvaData not found",
                "please choose the MorvaData directory in the following dialog");

    char start[512] = {};
    // A new user's default place: made, so that the chooser can open in it.
    if (defaultContentRoot(start, sizeof start) && !os::isFolder(start)) os::makeFolders(start);
    char chosen[518] = {};
    if (!browseForFolder(dialogOwner(), start, chosen, sizeof chosen))
    {
        showMessage("Alert!", "you clicked cancel - BUT - you need to select Morva's installed "
                              "directory for things to work correctly! Thus, you will be asked "
                              "to locate the directory next time you open the plugin window.");
        return;
    }
    if (strnlen(chosen, sizeof chosen) > 255)
    {
        showMessage("Alert!", "The chosen folder's path is too long (at most 255 characters); "
                              "please choose another folder next time you open the plugin window.");
        return;
    }
    // The category folders that the browser and the file dialogs start in.
    for (const char* sub : kCategoryFolders)
    {
        char folder[600];
        const size_t n = std::strlen(chosen);
        const bool endsWithSeparator = n && (chosen[n - 1] == '/' || chosen[n - 1] == '\\');
        std::snprintf(folder, sizeof folder, "%s%s%s", chosen, endsWithSeparator ? "" : "/", sub);
        if (!os::isFolder(folder)) os::makeFolder(folder);
    }
    sendPath(chosen, 256);
    set(morva::kCmdFileOperation, morva::kFileOpNewContentRoot);
    // Asked once per opening: a root the engine did not take is reported, not asked again.
    if (!contentRootKnown(root, (int32_t)sizeof root))
        showMessage("Alert!", "Morva could not use the chosen folder; you will be asked to locate "
                              "the directory next time you open the plugin window.");
    buildBrowserMenu(0);
}
