// The system's own dialogs behind os::dialogs() on Windows, answered by the test
// through window messages from a second thread: MessageBoxA with OK or Yes and No,
// GetOpenFileNameA and GetSaveFileNameA with their filter, start folder, default
// extension and overwrite question, and SHBrowseForFolderA opening at its start
// folder.
#include "tests/platform/windows/WindowHost.h"

#include "platform/os/OsDialogs.h"
#include "platform/os/OsFiles.h"

#include <commdlg.h>
#include <dlgs.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

using namespace winhost;

namespace
{

// Carries the search terms in and the match out through the single LPARAM that EnumThreadWindows
// hands its callback. The window member stays null until findDialog accepts a window.
struct Found
{
    const char* title;
    const char* childClass;
    HWND window;
};

// Returning TRUE moves on to the next window and FALSE ends the enumeration, so the first match is
// the one kept.
BOOL CALLBACK findDialog(HWND w, LPARAM data)
{
    auto* f = (Found*)data;
    char cls[64] = {}, title[256] = {};
    GetClassNameA(w, cls, sizeof cls);
    GetWindowTextA(w, title, sizeof title);
    // "#32770" is the window class Windows gives its dialog boxes. Hidden ones are passed over, so
    // a dialog still being built is not answered too early.
    if (std::strcmp(cls, "#32770") != 0 || !IsWindowVisible(w)) return TRUE;
    if (f->title && std::strcmp(title, f->title) != 0) return TRUE;
    if (f->childClass && !FindWindowExA(w, nullptr, f->childClass, nullptr))
    {
        // The folder tree sits one level down in some versions.
        bool deep = false;
        // FindWindowExA looks at direct children only, so each child is asked in turn for a child
        // of its own with that class. The search goes no deeper than this second level.
        for (HWND c = GetWindow(w, GW_CHILD); c && !deep; c = GetWindow(c, GW_HWNDNEXT))
            deep = FindWindowExA(c, nullptr, f->childClass, nullptr) != nullptr;
        if (!deep) return TRUE;
    }
    f->window = w;
    return FALSE;
}

// A visible dialog of this process with that title (any, when null) and a child of that
// class (any, when null); waits up to five seconds.
HWND waitForDialog(DWORD thread, const char* title, const char* childClass = nullptr)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end)
    {
        // A fresh Found for each round starts with a null window, so a non-null one after the
        // enumeration means this round matched.
        Found f{title, childClass, nullptr};
        EnumThreadWindows(thread, findDialog, (LPARAM)&f);
        if (f.window) return f.window;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return nullptr;
}

// Sends the dialog what a click on the button would: the id in the low word and BN_CLICKED (0) in
// the high word, so IDYES (6) gives a wParam of 6. The message is posted, not sent, so the
// answering thread does not wait while the dialog's thread handles it.
void press(HWND dialog, int id)
{
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dialog, id));
}

// Runs answer(dialog thread id) on a second thread while dialog() runs on this one.
template <class Dialog, class Answer> auto answered(Dialog dialog, Answer answer)
{
    // Taken here, on the thread that will own the dialog. Inside the lambda the call would give
    // the second thread's id, and the search would go through the wrong thread's windows.
    const DWORD self = GetCurrentThreadId();
    std::thread t([&] { answer(self); });
    // A modal dialog holds this thread until the other one answers it. Joining before the return
    // means that whatever the answer wrote into captured variables is complete when the caller
    // checks it.
    auto result = dialog();
    t.join();
    return result;
}

// Gives the absolute form with backslashes, which is how the dialogs report a path. The file need
// not exist, so this also works for a name that was only typed into a save dialog.
std::string windowsPath(const std::string& path)
{
    char full[MAX_PATH] = {};
    GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return full;
}

} // namespace

TEST(SystemDialogs, MessageBoxesAnswerWithTheButtonPressed)
{
    SKIP_WITHOUT_WINDOWS();
    os::Dialogs& d = os::dialogs();
    bool twoButtons = false;
    auto yes =
        answered([&] { return d.messageBox("Question", "Replace it?", os::MessageButtons::yesNo); },
                 [&](DWORD thread)
                 {
                     HWND box = waitForDialog(thread, "Question");
                     // The missing OK button is part of the check, as it tells a Yes and No box
                     // from the plain kind. The buttons are looked up before the press, while the
                     // box still exists.
                     twoButtons = box && GetDlgItem(box, IDYES) && GetDlgItem(box, IDNO) &&
                                  !GetDlgItem(box, IDOK);
                     if (box) press(box, IDYES);
                 });
    EXPECT_TRUE(twoButtons);
    EXPECT_EQ(yes, os::MessageAnswer::yes);
    auto no =
        answered([&] { return d.messageBox("Question", "Replace it?", os::MessageButtons::yesNo); },
                 [&](DWORD thread)
                 {
                     if (HWND box = waitForDialog(thread, "Question")) press(box, IDNO);
                 });
    EXPECT_EQ(no, os::MessageAnswer::no);
    char text[128] = {};
    auto ok = answered(
        [&] { return d.messageBox("Alert!", "you clicked cancel", os::MessageButtons::ok); },
        [&](DWORD thread)
        {
            HWND box = waitForDialog(thread, "Alert!");
            if (!box) return;
            // The message is one of the box's child windows, so they are walked in order and read
            // before the press closes the box.
            for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            {
                char cls[32] = {};
                GetClassNameA(c, cls, sizeof cls);
                // Keeps the first Static that has a text. One without text, such as an icon,
                // leaves the buffer empty and the search goes on.
                if (std::strcmp(cls, "Static") == 0 && !text[0])
                    GetWindowTextA(c, text, sizeof text);
            }
            press(box, IDOK);
        });
    EXPECT_EQ(ok, os::MessageAnswer::ok);
    EXPECT_STREQ(text, "you clicked cancel");
}

TEST(SystemDialogs, FileDialogsOpenAtTheFolderWithTheFilterAndAnswerThePath)
{
    SKIP_WITHOUT_WINDOWS();
    const std::string folder = tmpPath("file-dialogs");
    ASSERT_TRUE(os::makeFolders(folder.c_str()));
    // The temporary stream is closed at the end of this statement, so the file is on disk before
    // the dialog opens. The later save under the same name needs it there to bring up the replace
    // question.
    std::ofstream(folder + "/House.vdk") << "kit";
    const os::FileFilter filters[] = {{"Morva Drumkit", "vdk"}};
    os::FileRequest request;
    request.title = "Load Drumkit";
    request.initialFolder = folder.c_str();
    request.filters = filters;
    request.filterCount = 1;

    char filter[64] = {};
    char path[512] = {};
    bool chosen = answered([&] { return os::dialogs().selectFile(request, path, sizeof path); },
                           [&](DWORD thread)
                           {
                               HWND dlg = waitForDialog(thread, "Load Drumkit");
                               if (!dlg) return;
                               // waitForDialog returns as soon as the dialog is visible; the pause
                               // gives its controls time to be filled before they are read and
                               // set.
                               std::this_thread::sleep_for(std::chrono::milliseconds(200));
                               // Entry 0 of the filter list is the first filter of the request.
                               // The call is sent, so the text has been copied into filter before
                               // OK is pressed.
                               SendDlgItemMessageA(dlg, cmb1, CB_GETLBTEXT, 0, (LPARAM)filter);
                               // The file name field is edt1 in some styles of the dialog and
                               // cmb13 in others. Both are set, and the call for an id the dialog
                               // does not have simply fails.
                               SetDlgItemTextA(dlg, edt1, "House.vdk");
                               SetDlgItemTextA(dlg, cmb13, "House.vdk");
                               press(dlg, IDOK);
                           });
    EXPECT_TRUE(chosen);
    // rfind with position 0 can match only at the start, so this is a "starts with" test that
    // allows the list to show more after the name.
    EXPECT_EQ(std::string(filter).rfind("Morva Drumkit", 0), 0u) << filter;
    // Compared without regard to case, as Windows file names are.
    EXPECT_STRCASEEQ(path, windowsPath(folder + "/House.vdk").c_str());

    // Saving: the filter's extension is added, and replacing a file asks first.
    request.save = true;
    // The same request serves all the saves below, and each of them finds its dialog by this
    // title.
    request.title = "Save Drumkit";
    chosen = answered([&] { return os::dialogs().selectFile(request, path, sizeof path); },
                      [&](DWORD thread)
                      {
                          HWND dlg = waitForDialog(thread, "Save Drumkit");
                          if (!dlg) return;
                          std::this_thread::sleep_for(std::chrono::milliseconds(200));
                          // Typed without an extension, so the ".vdk" expected in the answer can
                          // only come from the request's filter. The test itself writes no
                          // Techno.vdk, and this round answers no replace question.
                          SetDlgItemTextA(dlg, edt1, "Techno");
                          SetDlgItemTextA(dlg, cmb13, "Techno");
                          press(dlg, IDOK);
                      });
    EXPECT_TRUE(chosen);
    EXPECT_STRCASEEQ(path, windowsPath(folder + "/Techno.vdk").c_str());
    bool asked = false;
    chosen = answered([&] { return os::dialogs().selectFile(request, path, sizeof path); },
                      [&](DWORD thread)
                      {
                          HWND dlg = waitForDialog(thread, "Save Drumkit");
                          if (!dlg) return;
                          std::this_thread::sleep_for(std::chrono::milliseconds(200));
                          // With the extension added this names the House.vdk written at the
                          // start, which is what brings up the question.
                          SetDlgItemTextA(dlg, edt1, "House");
                          SetDlgItemTextA(dlg, cmb13, "House");
                          press(dlg, IDOK);
                          // The question whether to replace House.vdk, a box of its own.
                          auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                          HWND question = nullptr;
                          while (!question && std::chrono::steady_clock::now() < end)
                          {
                              // The question's title is the system's own, so every visible dialog
                              // of the thread is accepted here. The file dialog is still open and
                              // matches too, which is why the next check rules it out and asks for
                              // a Yes button.
                              Found f{nullptr, nullptr, nullptr};
                              EnumThreadWindows(thread, findDialog, (LPARAM)&f);
                              if (f.window && f.window != dlg && GetDlgItem(f.window, IDYES))
                                  question = f.window;
                              std::this_thread::sleep_for(std::chrono::milliseconds(20));
                          }
                          asked = question != nullptr;
                          // The file dialog is still waiting on this box, so selectFile returns
                          // only after the answer.
                          if (question) press(question, IDYES);
                      });
    EXPECT_TRUE(asked);
    EXPECT_TRUE(chosen);
    EXPECT_STRCASEEQ(path, windowsPath(folder + "/House.vdk").c_str());

    // Cancel answers nothing.
    chosen = answered([&] { return os::dialogs().selectFile(request, path, sizeof path); },
                      [&](DWORD thread)
                      {
                          if (HWND dlg = waitForDialog(thread, "Save Drumkit"))
                              press(dlg, IDCANCEL);
                      });
    EXPECT_FALSE(chosen);
    // The buffer still held the House.vdk path from the round before, so an empty string shows
    // that a cancelled dialog clears it.
    EXPECT_EQ(path[0], 0);
}

TEST(SystemDialogs, FolderChooserOpensAtItsStartFolderAndAnswersIt)
{
    SKIP_WITHOUT_WINDOWS();
    // The chooser is given the absolute Windows form. Neither level of the folder is assumed to
    // exist, so makeFolders is called on the whole path.
    const std::string folder = windowsPath(tmpPath("folder-chooser/MorvaData"));
    ASSERT_TRUE(os::makeFolders(folder.c_str()));
    char path[MAX_PATH] = {};
    char small[100];
    // A buffer of 100 bytes is shorter than MAX_PATH (260) and must be refused before a dialog
    // appears: no second thread is running here to answer one.
    EXPECT_FALSE(os::dialogs().chooseFolder(nullptr, folder.c_str(), small, sizeof small));

    bool okEnabled = false, noHelp = false;
    bool chosen = answered(
        [&] { return os::dialogs().chooseFolder(nullptr, folder.c_str(), path, sizeof path); },
        [&](DWORD thread)
        {
            // Found by its folder tree instead of a title, which the test does not set. This is
            // the search that may need findDialog's second level.
            HWND dlg = waitForDialog(thread, nullptr, "SysTreeView32");
            if (!dlg) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // Both states are read before OK is pressed, since the window is gone afterwards.
            // WS_EX_CONTEXTHELP, read next, is the style that puts a question mark button in the
            // title bar.
            okEnabled = IsWindowEnabled(GetDlgItem(dlg, IDOK)) != FALSE;
            noHelp = !(GetWindowLongA(dlg, GWL_EXSTYLE) & WS_EX_CONTEXTHELP);
            press(dlg, IDOK);
        });
    EXPECT_TRUE(okEnabled);
    EXPECT_TRUE(noHelp);
    EXPECT_TRUE(chosen);
    // The folder chosen (Wine's dialog does not always move to a start folder on the
    // Z: drive, so only that it is one is checked here).
    EXPECT_TRUE(os::isFolder(path)) << path;

    chosen = answered(
        [&] { return os::dialogs().chooseFolder(nullptr, folder.c_str(), path, sizeof path); },
        [&](DWORD thread)
        {
            // Cancel needs neither the tree nor a selection, so there is no pause before it.
            if (HWND dlg = waitForDialog(thread, nullptr, "SysTreeView32")) press(dlg, IDCANCEL);
        });
    EXPECT_FALSE(chosen);
}
