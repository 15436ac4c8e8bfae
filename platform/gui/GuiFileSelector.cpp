/*
 * Turns a file-select record into a call of the system's dialogs and writes the answer back into
 * the same record. A directory request passes just the owner, start path and buffer; other
 * commands also pass a title and filters.
 */
#include "platform/gui/GuiFileSelector.h"

#include "platform/gui/GuiFrame.h"
#include "platform/os/OsDialogs.h"

#include <cstring>
#include <string>
#include <vector>

long CFileSelector::run(VstFileSelect* select)
{
    if (!select || !select->returnPath || select->sizeReturnPath <= 0) return 0;
    // Cleared before the dialog runs, so a cancelled one leaves a count of 0.
    select->returnPath[0] = 0;
    select->nbReturnPath = 0;
    void* owner = nullptr;
    if (frame && frame->getPlatformWindow()) owner = frame->getPlatformWindow()->getNativeHandle();

    bool ok;
    if (select->command == kVstDirectorySelect)
    {
        ok = os::dialogs().chooseFolder(owner, select->initialPath, select->returnPath,
                                        (size_t)select->sizeReturnPath);
    }
    else
    {
        std::vector<os::FileFilter> filters;
        for (VstInt32 i = 0; select->fileTypes && i < select->nbFileTypes; ++i)
        {
            const VstFileType& t = select->fileTypes[i];
            // The Unix type stands in when the DOS type is empty.
            filters.push_back({t.name, t.dosType[0] ? t.dosType : t.unixType});
        }
        // The title may fill its array without an ending zero, so the copy has one byte more.
        char title[sizeof(select->title) + 1];
        std::memcpy(title, select->title, sizeof(select->title));
        title[sizeof(select->title)] = 0;
        os::FileRequest request;
        request.save = select->command == kVstFileSave;
        request.title = title;
        request.initialFolder = select->initialPath ? select->initialPath : "";
        request.filters = filters.empty() ? nullptr : filters.data();
        request.filterCount = (int)filters.size();
        request.owner = owner;
        ok = os::dialogs().selectFile(request, select->returnPath, (size_t)select->sizeReturnPath);
    }
    if (!ok)
    {
        select->returnPath[0] = 0;
        return 0;
    }
    select->nbReturnPath = 1;
    return 1;
}
