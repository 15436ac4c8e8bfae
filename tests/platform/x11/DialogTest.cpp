// Dialogs on Linux: the desktop's dialog program gets an argument vector (a fake
// zenity / kdialog on PATH records it), its answers and cancels reach the caller; the
// toolkit's own dialogs answer by their buttons, keys and lists.
#include "tests/platform/x11/X11TestSupport.h"

#include "platform/gui/x11/X11Dialogs.h"
#include "platform/os/OsDialogsLinux.h"

#include <X11/keysym.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace x11test;

namespace
{

// A missing file gives an empty string, the same as an empty file.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& text)
{
    // The temporary stream closes at the end of the statement, so a script written here is
    // complete before it is started.
    std::ofstream(path, std::ios::binary) << text;
}

// A final newline adds no empty line: "a\nb\n" gives "a" and "b". An argument that itself holds a
// newline would come back as two lines.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);)
        out.push_back(line);
    return out;
}

// Changes environment variables and puts them back when it is destroyed. One name may be set many
// times: if FAKE_EXIT was unset and then became "0" and "1", undoing from the newest entry
// restores "0" first and ends with it unset.
class Env
{
public:
    void set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        // had tells a variable that was not set from one that was set to an empty string. The old
        // value is copied before setenv can replace it.
        saved.push_back({name, old ? old : "", old != nullptr});
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~Env()
    {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
            if (it->had)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
    }

private:
    struct Saved
    {
        std::string name, value;
        bool had;
    };
    std::vector<Saved> saved;
};

class DesktopDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = guitest::testTmp() + "/fakebin";
        mkdir(dir.c_str(), 0755);
        log = dir + "/args.txt";
        // Removes the programs an earlier test left behind, so that a test finds just the ones it
        // makes with fake().
        for (const char* name : {"zenity", "kdialog"})
        {
            std::string path = dir + "/" + name;
            std::remove(path.c_str());
        }
        // PATH holds this folder alone, so an installed zenity or kdialog cannot be picked up.
        // Scripts must therefore use shell built-ins or full paths.
        env.set("PATH", dir.c_str());
        env.set("DISPLAY", ":97");
        env.set("WAYLAND_DISPLAY", nullptr);
        env.set("XDG_CURRENT_DESKTOP", "GNOME");
        env.set("MORVA_DIALOGS", nullptr);
        env.set("FAKE_LOG", log.c_str());
        os::setDialogs(nullptr);
    }
    // One test registers a fallback that lives on its own stack. Clearing the pointer here keeps a
    // later test from calling an object that is gone.
    void TearDown() override { os::setFallbackDialogs(nullptr); }
    // A stand-in program: logs its arguments one per line, prints FAKE_OUT, exits FAKE_EXIT.
    void fake(const char* name)
    {
        std::string path = dir + "/" + name;
        // "$@" in quotes writes each argument on its own line with its spaces intact. The log is
        // overwritten at each start, so args() shows the latest run.
        writeFile(path, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$FAKE_LOG\"\n"
                        "printf '%s' \"$FAKE_OUT\"\nexit \"${FAKE_EXIT:-0}\"\n");
        chmod(path.c_str(), 0755);
    }
    std::vector<std::string> args()
    {
        std::vector<std::string> a = lines(readFile(log));
        if (!a.empty()) a.erase(a.begin()); // $0, the program's path
        return a;
    }

    Env env;
    std::string dir, log;
};

} // namespace

TEST_F(DesktopDialogs, ZenityGetsEachTextAsOneArgumentAndNoShellSeesIt)
{
    fake("zenity");
    std::string marker = dir + "/touched";
    // Quotes, a command substitution, backticks and shell operators in one text. Had a shell
    // parsed it, touch would have created the marker file.
    std::string text = "It's \"quoted\"; $(touch " + marker + ") `touch " + marker + "` & | <>";
    env.set("FAKE_EXIT", "0");
    EXPECT_EQ(
        os::dialogs().messageBox("Caption with  spaces", text.c_str(), os::MessageButtons::ok),
        os::MessageAnswer::ok);
    // The two spaces in the caption must survive, and the text must arrive as one argument with
    // nothing escaped.
    EXPECT_EQ(args(), (std::vector<std::string>{"--info", "--no-markup",
                                                "--title=Caption with  spaces", "--text=" + text}));
    struct stat st;
    EXPECT_NE(stat(marker.c_str(), &st), 0); // nothing ran the text as a command

    env.set("FAKE_EXIT", "0");
    EXPECT_EQ(os::dialogs().messageBox("Q", "Replace?", os::MessageButtons::yesNo),
              os::MessageAnswer::yes);
    EXPECT_EQ(args(),
              (std::vector<std::string>{"--question", "--no-markup", "--title=Q", "--text=Replace?",
                                        "--ok-label=Yes", "--cancel-label=No"}));
    // With a yes/no box the program's exit status is the answer: 0 is Yes, 1 is No.
    env.set("FAKE_EXIT", "1");
    EXPECT_EQ(os::dialogs().messageBox("Q", "Replace?", os::MessageButtons::yesNo),
              os::MessageAnswer::no);
    // A box with an owner window is attached to it.
    env.set("FAKE_EXIT", "0");
    // The owner pointer carries a window number, not an address, and it reaches the program in
    // decimal.
    os::dialogs().messageBox("Note", "Saved.", os::MessageButtons::ok, (void*)(uintptr_t)42);
    EXPECT_EQ(args(), (std::vector<std::string>{"--info", "--no-markup", "--title=Note",
                                                "--text=Saved.", "--attach=42"}));
}

TEST_F(DesktopDialogs, FileAndFolderAnswersAndCancelsReachTheCaller)
{
    fake("zenity");
    // An extension given in either case must yield both patterns: "vdk" gives "*.vdk *.VDK", and
    // "WAV" gives "*.wav *.WAV".
    os::FileFilter filters[] = {{"Morva Drumkit", "vdk"}, {"Wave", "WAV"}};
    os::FileRequest request;
    request.title = "Load Drumkit";
    request.initialFolder = "/home/user/kits";
    request.filters = filters;
    request.filterCount = 2;
    // 0x400007 is 4194304 + 7, the 4194311 expected after --attach below.
    request.owner = (void*)(uintptr_t)0x400007;
    char path[64];

    // The newline that ends the program's output must not become part of the path, while the space
    // inside the name must stay.
    env.set("FAKE_OUT", "/home/user/kits/my kit.vdk\n");
    env.set("FAKE_EXIT", "0");
    ASSERT_TRUE(os::dialogs().selectFile(request, path, sizeof path));
    EXPECT_STREQ(path, "/home/user/kits/my kit.vdk");
    // The start folder gets a slash at its end, which marks it as a folder and not as a file name
    // to propose.
    EXPECT_EQ(args(),
              (std::vector<std::string>{
                  "--file-selection", "--title=Load Drumkit", "--filename=/home/user/kits/",
                  "--file-filter=Morva Drumkit | *.vdk *.VDK", "--file-filter=Wave | *.wav *.WAV",
                  "--file-filter=All files | *", "--attach=4194311", "--modal"}));

    request.save = true;
    ASSERT_TRUE(os::dialogs().selectFile(request, path, sizeof path));
    EXPECT_EQ(args()[1], "--save");

    // Cancel, and an answer that does not fit the caller's buffer.
    env.set("FAKE_EXIT", "1");
    // After a cancel the buffer must be empty, not still hold the path from the call before.
    EXPECT_FALSE(os::dialogs().selectFile(request, path, sizeof path));
    EXPECT_STREQ(path, "");
    env.set("FAKE_EXIT", "0");
    // This path has 66 characters and the buffer takes 63 plus the terminator, so the call must
    // fail, not hand back a cut path.
    env.set("FAKE_OUT", "/a/path/that/is/far/too/long/for/the/buffer/the/caller/gave/us.vdk\n");
    EXPECT_FALSE(os::dialogs().selectFile(request, path, sizeof path));

    env.set("FAKE_OUT", "/home/user/Samples\n");
    ASSERT_TRUE(os::dialogs().chooseFolder(nullptr, "/home/user", path, sizeof path));
    EXPECT_STREQ(path, "/home/user/Samples");
    // The folder question has --directory, no filters and no --attach; the start folder again ends
    // in a slash.
    EXPECT_EQ(args(), (std::vector<std::string>{"--file-selection", "--directory",
                                                "--title=Choose a folder", "--filename=/home/user/",
                                                "--modal"}));
}

TEST_F(DesktopDialogs, KdialogOnAKdeDesktopAndTheFallbackWhenTheProgramFails)
{
    // Both programs are present, so the choice between them rests on the desktop's name.
    fake("zenity");
    fake("kdialog");
    env.set("XDG_CURRENT_DESKTOP", "KDE");
    env.set("FAKE_OUT", "/k/kit.vdk\n");
    env.set("FAKE_EXIT", "0");
    os::FileFilter filters[] = {{"Kit", "vdk"}};
    os::FileRequest request;
    request.title = "Open";
    request.initialFolder = "/k";
    request.filters = filters;
    request.filterCount = 1;
    char path[64];
    ASSERT_TRUE(os::dialogs().selectFile(request, path, sizeof path));
    // The arguments differ from zenity's: options and values are separate, the folder gets no
    // extra slash, and a filter has its patterns before its name.
    EXPECT_EQ(args(), (std::vector<std::string>{"--title", "Open", "--getopenfilename", "/k",
                                                "*.vdk *.VDK|Kit"}));

    // A program that fails (255) leaves the question to the fallback dialogs.
    os::HeadlessDialogs fallback;
    // The answer is queued before the box is opened, because the call returns with it. The call
    // count below shows that the fallback was asked exactly once.
    fallback.queueAnswer(os::MessageAnswer::yes);
    os::setFallbackDialogs(&fallback);
    env.set("FAKE_EXIT", "255");
    EXPECT_EQ(os::dialogs().messageBox("C", "T", os::MessageButtons::yesNo),
              os::MessageAnswer::yes);
    ASSERT_EQ(fallback.calls.size(), 1u);

    // No display named: no program at all.
    env.set("DISPLAY", nullptr);
    // SetUp has already cleared WAYLAND_DISPLAY, so now neither window system is named, although
    // both programs are still on PATH.
    EXPECT_EQ(os::findDialogProgram().kind, os::DialogProgram::none);
}

TEST_F(DesktopDialogs, TheGuiThreadsTimersTickWhileTheProgramRuns)
{
    std::string path = dir + "/zenity";
    // sleep is not built into every shell and PATH holds just the fake folder, so it is called by
    // its full path.
    writeFile(path, "#!/bin/sh\n/bin/sleep 0.4\nprintf '/picked'\n");
    chmod(path.c_str(), 0755);
    installSystemDialogs(); // the window system's modal hook (an editor installs it)
    int ticks = 0;
    // A step that returns false is run again at the next tick. This one returns false each time,
    // so it counts the ticks for as long as the dialog program runs.
    Script script(10);
    script.then(
        [&]
        {
            ++ticks;
            return false;
        });
    char out[32];
    ASSERT_TRUE(os::dialogs().chooseFolder(nullptr, "/", out, sizeof out));
    EXPECT_STREQ(out, "/picked");
    // The limit is far below the expected 40, so that a busy machine does not fail the test.
    EXPECT_GE(ticks, 10); // about 40 in 0.4 s
}

// ------------------------------------------------------------------ own dialogs

namespace
{

// Fixture for the toolkit's own dialogs. A dialog call does not return until it is answered, so a
// test first queues its clicks and keys as Script steps and then opens the dialog; the steps run
// one after another from a timer while the call waits.
class OwnDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        host = std::make_unique<Host>();
        ASSERT_NE(host->display(), nullptr);
        folder = guitest::testTmp() + "/dialog";
        // Starts from an empty folder, since the tests click on rows by number and a file left
        // over would shift them.
        std::system(("rm -rf '" + folder + "'").c_str());
        mkdir(folder.c_str(), 0755);
        mkdir((folder + "/sub").c_str(), 0755);
        // The set has a matching name in each case, one with another extension, a hidden one and
        // one inside the subfolder.
        for (const char* f : {"/b.vdk", "/a.VDK", "/c.txt", "/.hidden.vdk", "/sub/d.vdk"})
            writeFile(folder + f, "x");
    }
    void TearDown() override { host.reset(); }

    // Waits for the top-level window with that title; gives its position.
    std::function<bool()> waitFor(const char* title, int& x, int& y)
    {
        // x and y are held by reference and filled when the window is found, so they must outlive
        // the script. Until the window exists the step returns false and is tried again.
        return [this, title, &x, &y]
        {
            auto found = host->findPopups(title);
            int w, h;
            return !found.empty() && host->windowGeometry(found.front(), x, y, w, h);
        };
    }
    std::function<bool()> clickAt(int& x, int& y, int dx, int dy, bool twice = false)
    {
        // x and y are references here as well: the step is queued before the window has a position
        // and reads it when it runs. dx and dy are fixed offsets and are copied.
        return [this, &x, &y, dx, dy, twice]
        {
            host->moveTo(x + dx, y + dy);
            host->click();
            if (twice) host->click();
            return true;
        };
    }
    std::function<bool()> pause(int ticks)
    {
        // The count is shared, so that copies of the function object go on counting the same
        // number. pause(3) returns false twice and true at the third call.
        auto left = std::make_shared<int>(ticks);
        return [left] { return --*left <= 0; };
    }

    // An open dialog for kits, starting in the fixture's folder.
    os::FileRequest loadKitRequest()
    {
        // The request points into the fixture's folder and kitFilter, so it can be used while the
        // fixture lives and folder is not changed.
        os::FileRequest request;
        request.title = "Load kit";
        request.initialFolder = folder.c_str();
        request.filters = kitFilter;
        request.filterCount = 1;
        return request;
    }

    std::unique_ptr<Host> host;
    std::string folder;
    os::FileFilter kitFilter[1] = {{"Kit", "vdk"}};
};

// The middle of a list row, measured from the top of the window: rows are 18 high, so row 0 gives
// 46 and row 1 gives 64.
int rowY(int row)
{
    return 36 + 1 + row * 18 + 9;
}

} // namespace

TEST_F(OwnDialogs, AMessageBoxAnswersByItsButtonsAndKeys)
{
    struct Case
    {
        const char* button; // "yes", "no", "return", "ok"
        os::MessageButtons buttons;
        os::MessageAnswer expected;
    };
    // Return must act as Yes and Escape as No, so that the keys agree with the buttons.
    const Case cases[] = {
        {"yes", os::MessageButtons::yesNo, os::MessageAnswer::yes},
        {"no", os::MessageButtons::yesNo, os::MessageAnswer::no},
        {"return", os::MessageButtons::yesNo, os::MessageAnswer::yes},
        {"escape", os::MessageButtons::yesNo, os::MessageAnswer::no},
        {"ok", os::MessageButtons::ok, os::MessageAnswer::ok},
    };
    for (const Case& c : cases)
    {
        int x = 0, y = 0;
        Script script;
        script.then(waitFor("Question", x, y));
        // Leaves the new window a few ticks before input is sent to it.
        script.then(pause(3));
        // One line of text: the window is 106 high, the buttons 40 from its bottom.
        std::string which = c.button;
        script.then(
            [&, which]
            {
                if (which == "return" || which == "escape")
                    host->tap(which == "return" ? XK_Return : XK_Escape);
                else
                {
                    // Horizontal offsets that fall on the buttons; a single OK button sits in the
                    // middle of the 380 wide box, at 190.
                    int bx = which == "yes" ? 230 : which == "no" ? 320 : 190;
                    // 106 - 40 = 66 is the top edge of the buttons, and 13 more lands inside them.
                    host->moveTo(x + bx, y + 66 + 13);
                    host->click();
                }
                return true;
            });
        os::MessageAnswer a =
            x11::toolkitDialogs().messageBox("Question", "Replace the kit?", c.buttons);
        EXPECT_EQ(a, c.expected) << c.button;
        // Shows that the script got through its steps, so the answer was not given before the
        // input was sent.
        EXPECT_TRUE(script.finished());
    }
}

// A box given the editor's window as its owner opens over that window and is
// marked as belonging to it, so that the window manager keeps it above the
// editor; without an owner it goes where the window system puts it.
TEST_F(OwnDialogs, AMessageBoxOpensOverItsOwner)
{
    ASSERT_TRUE(host->openEditor());
    // The condition is false throughout, so this simply runs the editor for 100 ms before its
    // geometry is read.
    host->idleUntil([] { return false; }, 100);
    const Window owner = host->editorWindow();
    ASSERT_NE(owner, 0u);
    int ox = 0, oy = 0, ow = 0, oh = 0;
    ASSERT_TRUE(host->windowGeometry(owner, ox, oy, ow, oh));
    int x = 0, y = 0;
    Window transientFor = 0;
    Script script;
    script.then(waitFor("Owned", x, y));
    script.then(
        [&]
        {
            auto found = host->findPopups("Owned");
            // The hint has to be read while the box is open; the Return sent next closes it.
            if (!found.empty()) XGetTransientForHint(host->display(), found.front(), &transientFor);
            host->tap(XK_Return);
            return true;
        });
    EXPECT_EQ(x11::toolkitDialogs().messageBox("Owned", "Over the editor.", os::MessageButtons::ok,
                                               (void*)(uintptr_t)owner),
              os::MessageAnswer::ok);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(transientFor, owner);
    // Centred across the editor, a third of the way down (380 wide, 106 high).
    EXPECT_EQ(x, ox + (ow - 380) / 2);
    // With an editor 406 high this is oy + (406 - 106) / 3 = oy + 100.
    EXPECT_EQ(y, oy + (oh - 106) / 3);
}

TEST_F(OwnDialogs, TheFileSelectorListsMatchingFilesAndOpensByDoubleClick)
{
    int x = 0, y = 0;
    Script script;
    script.then(waitFor("Load kit", x, y));
    script.then(pause(3));
    // Folders come before files in the list, so row 0 is "sub/" although "a.VDK" and "b.vdk" match
    // the filter as well.
    script.then(clickAt(x, y, 100, rowY(0), true)); // "sub/"
    // Gives the list time to show the subfolder. Its one file is then row 0, at the same place as
    // the row clicked before.
    script.then(pause(3));
    script.then(clickAt(x, y, 100, rowY(0), true)); // "d.vdk"
    const os::FileRequest request = loadKitRequest();
    char path[512];
    ASSERT_TRUE(x11::toolkitDialogs().selectFile(request, path, sizeof path));
    EXPECT_EQ(std::string(path), folder + "/sub/d.vdk");
}

// A path typed into the name field opens its file at the first Return.
TEST_F(OwnDialogs, ATypedPathOpensAtTheFirstReturn)
{
    int x = 0, y = 0;
    Script script;
    script.then(waitFor("Load kit", x, y));
    script.then(pause(3));
    script.then(clickAt(x, y, 200, 352)); // the name field
    script.then(pause(5));
    // The path leads into a folder that the list is not showing, so the answer can come from the
    // typed text alone.
    const std::string typed = folder + "/sub/d.vdk";
    script.then(
        [&]
        {
            host->typeText(typed.c_str());
            host->tap(XK_Return);
            return true;
        });
    const os::FileRequest request = loadKitRequest();
    char path[512];
    ASSERT_TRUE(x11::toolkitDialogs().selectFile(request, path, sizeof path));
    EXPECT_EQ(std::string(path), typed);
    EXPECT_TRUE(script.finished());
}

TEST_F(OwnDialogs, SavingAppendsTheExtensionAndAsksBeforeReplacing)
{
    os::FileFilter filters[] = {{"Kit", "vdk"}};
    os::FileRequest request;
    request.save = true;
    request.title = "Save kit";
    request.initialFolder = folder.c_str();
    request.filters = filters;
    request.filterCount = 1;
    // In round 0 there is no new.vdk and the name is taken at once. In round 1 the file written at
    // the end of round 0 exists, so the question has to be answered first.
    for (int round = 0; round < 2; ++round)
    {
        int x = 0, y = 0, qx = 0, qy = 0;
        (void)qx;
        Script script;
        script.then(waitFor("Save kit", x, y));
        script.then(pause(3));
        script.then(clickAt(x, y, 200, 352)); // the name field
        script.then(pause(5));
        // Return in the name field saves at once: no second Return, no click on Save.
        script.then(
            [&]
            {
                host->typeText("new");
                host->tap(XK_Return);
                return true;
            });
        if (round == 1)
        {
            script.then(waitFor("Save", qx, qy)); // the question
            script.then(pause(3));
            script.then(
                [&]
                {
                    int rx, ry, w, h;
                    Window q = host->findPopups("Save").front();
                    if (!host->windowGeometry(q, rx, ry, w, h)) return false;
                    // Measured from the bottom edge of the box, whose height is read just before,
                    // so the click still hits the button when the question takes more than one
                    // line.
                    host->moveTo(rx + 230, ry + h - 40 + 13); // Yes
                    host->click();
                    return true;
                });
        }
        char path[512];
        ASSERT_TRUE(x11::toolkitDialogs().selectFile(request, path, sizeof path)) << round;
        EXPECT_EQ(std::string(path), folder + "/new.vdk");
        EXPECT_TRUE(script.finished());
        // Creates the file the dialog named, which is what makes the next round ask.
        writeFile(path, "saved");
    }
}

TEST_F(OwnDialogs, TheFolderChooserTakesTheSelectedFolderAndCancelAnswersNothing)
{
    int x = 0, y = 0;
    {
        Script script;
        script.then(waitFor("Choose a folder", x, y));
        script.then(pause(3));
        // A single click selects the folder without entering it; the next click confirms. The
        // answer is the selected folder, with no slash at its end.
        script.then(clickAt(x, y, 100, rowY(0)));
        script.then(pause(2));
        script.then(clickAt(x, y, 460, 392));
        char path[512];
        ASSERT_TRUE(x11::toolkitDialogs().chooseFolder(nullptr, folder.c_str(), path, sizeof path));
        EXPECT_EQ(std::string(path), folder + "/sub");
    }
    {
        Script script;
        script.then(waitFor("Choose a folder", x, y));
        script.then(pause(3));
        script.then(clickAt(x, y, 370, 392)); // Cancel
        // Filled beforehand, so that the empty string below proves that a cancel clears the
        // buffer.
        char path[512] = "old";
        EXPECT_FALSE(
            x11::toolkitDialogs().chooseFolder(nullptr, folder.c_str(), path, sizeof path));
        EXPECT_STREQ(path, "");
    }
}

TEST_F(OwnDialogs, TheEditorBehindADialogRepaintsButTakesNoInput)
{
    ASSERT_TRUE(host->openEditor());
    host->idleUntil([] { return false; }, 100);
    int x = 0, y = 0;
    int ticks = 0;
    Script script;
    script.then(waitFor("Note", x, y));
    // Clicks the editor's button while the box is open. The click must be dropped, not kept for
    // later.
    script.then(
        [&]
        {
            host->moveToFrame(40, 32); // the editor's button
            host->click();
            return true;
        });
    // Ten more ticks before the box is closed give a click that wrongly got through time to act,
    // and show that timers still run behind the dialog.
    script.then([&] { return ++ticks >= 10; }); // the timers keep ticking
    script.then(
        [&]
        {
            host->moveTo(x + 190, y + 66 + 13);
            host->click();
            return true;
        });
    EXPECT_EQ(x11::toolkitDialogs().messageBox("Note", "Saved.", os::MessageButtons::ok),
              os::MessageAnswer::ok);
    // Runs the editor once more after the box has closed, so that a click held back until now
    // would show in the value or in the list of changes.
    host->idleUntil([] { return false; }, 100);
    EXPECT_EQ(host->editor().button->getValue(), 0.f);
    EXPECT_TRUE(host->editor().changes.empty());
}
