// Modal dialogs of the operating system behind one small interface:
//
//   os::dialogs().messageBox(caption, text, os::MessageButtons::ok, owner) -> answer
//   os::dialogs().selectFile(request, path, pathSize)   -> true when a file was chosen
//   os::dialogs().chooseFolder(owner, start, path, size) -> true when a folder was chosen
//
// os::dialogs() is the platform's implementation unless os::setDialogs(other)
// replaced it (null restores it). Platform defaults:
//   Windows: MessageBoxA, GetOpenFileNameA / GetSaveFileNameA, SHBrowseForFolderA.
//   Linux: the desktop's dialog program, zenity or kdialog, when a display is named
//   and one is installed (OsDialogsLinux.h: started with an argument vector, never
//   through a shell; its answer read from its output, cancel from its exit status);
//   else the fallback dialogs that the window system installed
//   (os::setFallbackDialogs: the GUI toolkit's own dialogs, drawn by the toolkit);
//   else a message box writes its caption and text to the standard error stream and
//   answers ok (OK box) or no (Yes/No box), and file and folder dialogs answer
//   "cancelled" (false).
//   While a dialog program runs, the modal hook (os::setModalHook) gets begin, then
//   wait about every 20 ms, then end, so that the window system can keep its windows
//   painted, hold back their input and let the GUI thread's timers tick.
//
// os::HeadlessDialogs is the scripted form for tests: it records every call and
// answers from queues (queueAnswer, queueFile, queueFolder); with an empty queue it
// answers like the Linux default without writing anything.
//
// owner is the native parent window or null. A result path is always terminated
// and cut to pathSize - 1 characters; a chosen path that does not fit is refused.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace os
{

enum class MessageButtons
{
    ok,
    yesNo,
};

enum class MessageAnswer
{
    ok,
    yes,
    no,
};

struct FileFilter
{
    const char* name;      // "Morva Drumkit"
    const char* extension; // "vdk" (no dot)
};

struct FileRequest
{
    bool save = false;
    const char* title = "";
    const char* initialFolder = "";
    const FileFilter* filters = nullptr;
    int filterCount = 0;
    void* owner = nullptr;
};

class Dialogs
{
public:
    virtual ~Dialogs() = default;
    virtual MessageAnswer messageBox(const char* caption, const char* text, MessageButtons buttons,
                                     void* owner = nullptr) = 0;
    virtual bool selectFile(const FileRequest& request, char* path, size_t pathSize) = 0;
    virtual bool chooseFolder(void* owner, const char* startFolder, char* path,
                              size_t pathSize) = 0;
};

Dialogs& dialogs();
void setDialogs(Dialogs* replacement);

enum class ModalPhase
{
    begin,
    wait,
    end,
};
void setFallbackDialogs(Dialogs* fallback);
void setModalHook(void (*hook)(ModalPhase phase));
void callModalHook(ModalPhase phase);

class HeadlessDialogs : public Dialogs
{
public:
    struct Call
    {
        enum Kind
        {
            message,
            file,
            folder,
        } kind;
        std::string caption; // message caption, or dialog title
        std::string text;    // message text, or initial/start folder
        MessageButtons buttons = MessageButtons::ok;
        bool save = false;
        std::vector<std::string> extensions; // file dialogs
    };

    MessageAnswer messageBox(const char* caption, const char* text, MessageButtons buttons,
                             void* owner = nullptr) override;
    bool selectFile(const FileRequest& request, char* path, size_t pathSize) override;
    bool chooseFolder(void* owner, const char* startFolder, char* path, size_t pathSize) override;

    void queueAnswer(MessageAnswer answer) { answers.push_back(answer); }
    // An empty path queues a cancel.
    void queueFile(const char* path) { files.emplace_back(path ? path : ""); }
    void queueFolder(const char* path) { folders.emplace_back(path ? path : ""); }

    std::vector<Call> calls;

private:
    std::deque<MessageAnswer> answers;
    std::deque<std::string> files;
    std::deque<std::string> folders;
};

} // namespace os
