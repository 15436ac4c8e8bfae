/*
 * Shows message boxes, file pickers and folder pickers through one interface and decides which
 * implementation answers. dialogs() hands out the installed replacement if there is one, else the
 * platform object. On Windows that object calls the system's dialogs; elsewhere it runs a desktop
 * dialog program, then tries the fallback object, then gives a fixed answer. Paths found by this
 * code go through copyPath, so an empty path and one that does not fit both come back as false.
 * The replaceable objects are held in atomic pointers and never deleted here, so whoever installs
 * one must keep it alive while it can be used.
 */
#include "platform/os/OsDialogs.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#if !defined(_WIN32)
#include "platform/os/OsDialogsLinux.h"
#include <cstdint>
#endif

#if defined(_WIN32)
// clang-format off
#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>
#include <shellapi.h>
// clang-format on
#endif

namespace os
{

namespace
{

// Clears the result first, so a refused path leaves an empty string and not a truncated one that
// could name another file. The size check counts the terminator: 259 characters fit a buffer of
// 260, 260 do not.
bool copyPath(const std::string& s, char* path, size_t size)
{
    if (!path || size == 0) return false;
    path[0] = 0;
    if (s.empty() || s.size() + 1 > size) return false;
    std::memcpy(path, s.c_str(), s.size() + 1);
    return true;
}

// Maps null to an empty string, because building a std::string from null is undefined.
const char* safe(const char* s)
{
    return s ? s : "";
}

#if defined(_WIN32)

// The shell calls this while the folder dialog is open. data is the lParam set in chooseFolder, a
// pointer to its start buffer, which stays valid because SHBrowseForFolderA returns only after the
// dialog has closed.
int CALLBACK folderCallback(HWND dialog, UINT message, LPARAM param, LPARAM data)
{
    if (message == BFFM_INITIALIZED)
    {
        // No context-help button.
        SetWindowLongA(dialog, GWL_STYLE, GetWindowLongA(dialog, GWL_STYLE) & ~DS_CONTEXTHELP);
        SetWindowLongA(dialog, GWL_EXSTYLE,
                       GetWindowLongA(dialog, GWL_EXSTYLE) & ~WS_EX_CONTEXTHELP);
        // TRUE tells the dialog that data is a path string; FALSE would mean an item list.
        if (data && *(const char*)data) SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, data);
        // A roomier dialog: 40 pixels wider and 30 higher, OK and Cancel in the
        // bottom-right corner, the folder tree above them.
        HWND tree = FindWindowExA(dialog, nullptr, "SysTreeView32", nullptr);
        HWND ok = GetDlgItem(dialog, IDOK), cancel = GetDlgItem(dialog, IDCANCEL);
        // If one of the controls is not found, the dialog keeps the system's layout and is not
        // half rearranged.
        if (tree && ok && cancel)
        {
            RECT w{}, c{}, okRect{}, cancelRect{};
            GetWindowRect(dialog, &w);
            MoveWindow(dialog, w.left, w.top, w.right - w.left + 40, w.bottom - w.top + 30, TRUE);
            // Read after the window has grown, so the positions below refer to the new client
            // area. GetWindowRect gives screen coordinates, so the button rectangles serve only
            // for their sizes.
            GetClientRect(dialog, &c);
            GetWindowRect(ok, &okRect);
            GetWindowRect(cancel, &cancelRect);
            const int cw = cancelRect.right - cancelRect.left,
                      ch = cancelRect.bottom - cancelRect.top;
            const int ow = okRect.right - okRect.left, oh = okRect.bottom - okRect.top;
            // With a client area of 360 by 330 and buttons of 75 by 23, Cancel goes to (280, 302)
            // and OK to (195, 302). The tree is then 350 by 292 from (5, 5) and ends 5 pixels
            // above the buttons.
            const int cx = c.right - 5 - cw, cy = c.bottom - 5 - ch;
            MoveWindow(cancel, cx, cy, cw, ch, TRUE);
            MoveWindow(ok, cx - 10 - ow, cy, ow, oh, TRUE);
            MoveWindow(tree, 5, 5, c.right - 10, cy - 10, TRUE);
        }
    }
    else if (message == BFFM_SELCHANGED)
    {
        // Only an existing file-system folder that is not a shortcut can be chosen.
        auto item = (LPCITEMIDLIST)param;
        char path[MAX_PATH] = {};
        // The order matters: a virtual item has no path, and the attributes are asked for only
        // once there is a path to check.
        bool usable = item && SHGetPathFromIDListA(item, path) && path[0] &&
                      GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
        SHFILEINFOA info{};
        // SHGFI_PIDL makes the first argument an item list, hence the cast. If the query fails the
        // item stays usable; only a reported link attribute rules it out.
        if (usable &&
            SHGetFileInfoA((LPCSTR)item, 0, &info, sizeof info, SHGFI_PIDL | SHGFI_ATTRIBUTES) &&
            (info.dwAttributes & SFGAO_LINK))
            usable = false;
        if (!usable) EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
    }
    return 0;
}

class PlatformDialogs : public Dialogs
{
public:
    MessageAnswer messageBox(const char* caption, const char* text, MessageButtons buttons,
                             void* owner) override
    {
        UINT type = buttons == MessageButtons::yesNo ? MB_YESNO : MB_OK;
        int r = MessageBoxA((HWND)owner, safe(text), safe(caption), type);
        // An OK box answers ok whatever the call returned. For Yes/No, everything but IDYES
        // becomes no, including the 0 that MessageBoxA returns on failure.
        if (buttons == MessageButtons::ok) return MessageAnswer::ok;
        return r == IDYES ? MessageAnswer::yes : MessageAnswer::no;
    }

    bool selectFile(const FileRequest& request, char* path, size_t pathSize) override
    {
        if (!path || pathSize == 0) return false;
        path[0] = 0;
        // Name and pattern pairs, each string ended by a zero and the whole list by one more. Name
        // Kit with extension vdk gives Kit, zero, *.vdk, zero, zero. The zeros need push_back
        // because += on a C string stops before its terminator.
        std::string filter;
        for (int i = 0; i < request.filterCount && request.filters; ++i)
        {
            filter += safe(request.filters[i].name);
            filter.push_back(0);
            filter += "*.";
            filter += safe(request.filters[i].extension);
            filter.push_back(0);
        }
        filter.push_back(0);
        // lpstrFile is input as well as output: its first byte must be zero, or the content would
        // be taken as the initial file name.
        std::string buffer(32768, '\0');
        OPENFILENAMEA ofn{};
        ofn.lStructSize = sizeof(ofn);
        ofn.hwndOwner = (HWND)request.owner;
        ofn.lpstrFilter = filter.c_str();
        ofn.lpstrFile = buffer.data();
        ofn.nMaxFile = (DWORD)buffer.size();
        ofn.lpstrInitialDir = safe(request.initialFolder);
        ofn.lpstrTitle = safe(request.title);
        // The dialog appends this extension when the user types a name without one.
        if (request.filterCount > 0 && request.filters)
            ofn.lpstrDefExt = safe(request.filters[0].extension);
        ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY |
                    (request.save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
        BOOL ok = request.save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
        if (!ok) return false;
        return copyPath(buffer.c_str(), path, pathSize);
    }

    bool chooseFolder(void* owner, const char* startFolder, char* path, size_t pathSize) override
    {
        // Refused before a dialog opens, so that a folder the user has picked cannot fail for lack
        // of room.
        if (!path || pathSize < MAX_PATH) return false;
        path[0] = 0;
        // The start folder, or the process's current directory.
        char start[520] = {0};
        if (startFolder && *startFolder)
            std::snprintf(start, sizeof start, "%s", startFolder);
        else
            GetCurrentDirectoryA((DWORD)sizeof start - 1, start);
        BROWSEINFOA info{};
        info.hwndOwner = (HWND)owner;
        info.ulFlags = BIF_RETURNONLYFSDIRS;
        info.lpfn = folderCallback;
        info.lParam = (LPARAM)start;
        LPITEMIDLIST item = SHBrowseForFolderA(&info);
        if (!item) return false;
        char buffer[MAX_PATH] = {0};
        bool ok = SHGetPathFromIDListA(item, buffer) != FALSE;
        // The shell allocated the item list and the caller must free it, so it goes back through
        // the shell's allocator whether or not it yielded a path.
        IMalloc* shellMalloc = nullptr;
        if (SUCCEEDED(SHGetMalloc(&shellMalloc)) && shellMalloc)
        {
            shellMalloc->Free(item);
            shellMalloc->Release();
        }
        return ok && copyPath(buffer, path, pathSize);
    }
};

#else

std::atomic<Dialogs*> fallback{nullptr};

// Each method tries the dialog program, then the fallback object, then a fixed answer. A cancel in
// the program is an answer and ends the sequence; only a status that answered() rejects moves on,
// so a user who cancels is not asked a second time.
class PlatformDialogs : public Dialogs
{
public:
    MessageAnswer messageBox(const char* caption, const char* text, MessageButtons buttons,
                             void* owner) override
    {
        DialogProgram program = findDialogProgram();
        if (program.kind != DialogProgram::none)
        {
            DialogRequest r;
            r.kind =
                buttons == MessageButtons::yesNo ? DialogKind::messageYesNo : DialogKind::messageOk;
            r.title = safe(caption);
            r.text = safe(text);
            // owner carries a numeric window id in a pointer and is not dereferenced here. Null
            // becomes 0, for which dialogArguments adds no attach option.
            r.owner = (unsigned long)(uintptr_t)owner;
            std::string out;
            int status = runDialogProgram(program.path, dialogArguments(program.kind, r), out);
            if (answered(status))
            {
                // The status matters only for Yes/No: 0 is yes, 1 to 127 is no.
                if (buttons == MessageButtons::ok) return MessageAnswer::ok;
                return status == 0 ? MessageAnswer::yes : MessageAnswer::no;
            }
        }
        if (Dialogs* d = fallback.load()) return d->messageBox(caption, text, buttons, owner);
        std::fprintf(stderr, "\n%s\n%s\n", safe(caption), safe(text));
        std::fflush(stderr);
        return buttons == MessageButtons::yesNo ? MessageAnswer::no : MessageAnswer::ok;
    }

    bool selectFile(const FileRequest& request, char* path, size_t pathSize) override
    {
        if (path && pathSize) path[0] = 0;
        if (!path || !pathSize) return false;
        DialogProgram program = findDialogProgram();
        if (program.kind != DialogProgram::none)
        {
            DialogRequest r;
            r.kind = request.save ? DialogKind::saveFile : DialogKind::openFile;
            r.title = safe(request.title);
            r.folder = safe(request.initialFolder);
            for (int i = 0; i < request.filterCount && request.filters; ++i)
                r.filters.push_back(request.filters[i]);
            r.owner = (unsigned long)(uintptr_t)request.owner;
            std::string out;
            int status = runDialogProgram(program.path, dialogArguments(program.kind, r), out);
            // Status 0 with the output /tmp/kit.vdk and a newline yields the path without the
            // newline. Status 1 returns false with path still empty.
            if (answered(status)) return status == 0 && copyPath(firstLine(out), path, pathSize);
        }
        if (Dialogs* d = fallback.load()) return d->selectFile(request, path, pathSize);
        return false;
    }

    bool chooseFolder(void* owner, const char* startFolder, char* path, size_t pathSize) override
    {
        if (path && pathSize) path[0] = 0;
        if (!path || !pathSize) return false;
        DialogProgram program = findDialogProgram();
        if (program.kind != DialogProgram::none)
        {
            DialogRequest r;
            r.kind = DialogKind::folder;
            r.title = "Choose a folder";
            r.folder = safe(startFolder);
            r.owner = (unsigned long)(uintptr_t)owner;
            std::string out;
            int status = runDialogProgram(program.path, dialogArguments(program.kind, r), out);
            if (answered(status)) return status == 0 && copyPath(firstLine(out), path, pathSize);
        }
        if (Dialogs* d = fallback.load())
            return d->chooseFolder(owner, startFolder, path, pathSize);
        return false;
    }

private:
    // A program that could not run, or failed (zenity's 255), leaves the question open.
    static bool answered(int status) { return status >= 0 && status < 128; }
    // The newline that ends the program's output is not part of the path. Output without one is
    // returned whole.
    static std::string firstLine(const std::string& s)
    {
        size_t end = s.find('\n');
        return end == std::string::npos ? s : s.substr(0, end);
    }
};

#endif

PlatformDialogs platformDialogs;
std::atomic<Dialogs*> current{nullptr};

} // namespace

Dialogs& dialogs()
{
    // Loaded once, so the test and the dereference see the same object even if setDialogs runs in
    // between.
    Dialogs* d = current.load();
    return d ? *d : platformDialogs;
}

void setDialogs(Dialogs* replacement)
{
    current.store(replacement);
}

namespace
{
std::atomic<void (*)(ModalPhase)> modalHook{nullptr};
}

void setFallbackDialogs(Dialogs* replacement)
{
#if !defined(_WIN32)
    fallback.store(replacement);
#else
    (void)replacement;
#endif
}

void setModalHook(void (*hook)(ModalPhase phase))
{
    modalHook.store(hook);
}

// Runs the hook on the calling thread. During a dialog program that is the thread reading its
// output, so a hook that blocks also delays the answer.
void callModalHook(ModalPhase phase)
{
    if (auto hook = modalHook.load()) hook(phase);
}

// ------------------------------------------------------------------ headless

MessageAnswer HeadlessDialogs::messageBox(const char* caption, const char* text,
                                          MessageButtons buttons, void*)
{
    // Recorded before the queue is looked at, so calls also holds the dialogs that got the default
    // answer.
    Call c{Call::message, safe(caption), safe(text), buttons, false, {}};
    calls.push_back(c);
    MessageAnswer fallback =
        buttons == MessageButtons::yesNo ? MessageAnswer::no : MessageAnswer::ok;
    if (answers.empty()) return fallback;
    // The entry is used up even by an OK box, so tests must queue answers for every message box in
    // order. In a Yes/No box a queued ok reads as no.
    MessageAnswer a = answers.front();
    answers.pop_front();
    // An OK box has no Yes or No to give.
    if (buttons == MessageButtons::ok) return MessageAnswer::ok;
    return a == MessageAnswer::yes ? MessageAnswer::yes : MessageAnswer::no;
}

bool HeadlessDialogs::selectFile(const FileRequest& request, char* path, size_t pathSize)
{
    Call c{Call::file,         safe(request.title), safe(request.initialFolder),
           MessageButtons::ok, request.save,        {}};
    for (int i = 0; i < request.filterCount && request.filters; ++i)
        c.extensions.emplace_back(safe(request.filters[i].extension));
    calls.push_back(c);
    if (path && pathSize) path[0] = 0;
    if (files.empty()) return false;
    // The entry leaves the queue before copyPath judges it, so a queued cancel or a path too long
    // for the buffer is not offered again to the next call.
    std::string chosen = files.front();
    files.pop_front();
    return copyPath(chosen, path, pathSize);
}

bool HeadlessDialogs::chooseFolder(void*, const char* startFolder, char* path, size_t pathSize)
{
    // The start folder is stored in text; the caption is empty because chooseFolder takes no
    // title.
    Call c{Call::folder, "", safe(startFolder), MessageButtons::ok, false, {}};
    calls.push_back(c);
    if (path && pathSize) path[0] = 0;
    if (folders.empty()) return false;
    std::string chosen = folders.front();
    folders.pop_front();
    return copyPath(chosen, path, pathSize);
}

} // namespace os
