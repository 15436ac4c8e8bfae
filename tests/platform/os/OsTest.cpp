// OS services: scripted and default dialogs, the shell, folder searches, per-user
// folders and path helpers.
#include "platform/os/OsDialogs.h"
#include "platform/os/OsFiles.h"
#include "platform/os/OsShell.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

std::string tmpDir()
{
    return morva::testsupport::testFolder("/tmp/morva-os-tests");
}

void writeFile(const std::string& path, size_t bytes)
{
    // Opening truncates an older file, and the stream closes on return, so the size is exact when
    // a search reads it.
    std::ofstream f(path, std::ios::binary);
    f << std::string(bytes, 'x');
}

// Collects a whole search, in the order the search gives. A first() that fails yields an empty
// list, so a missing folder and a pattern without matches look the same to the caller.
std::vector<std::string> list(const std::string& pattern, std::vector<bool>* folders = nullptr)
{
    os::FolderSearch search;
    os::FindData d;
    std::vector<std::string> names;
    for (bool ok = search.first(pattern.c_str(), d); ok; ok = search.next(d))
    {
        names.push_back(d.name);
        // Filled in step with names, so equal indexes describe the same entry.
        if (folders) folders->push_back(d.isFolder);
    }
    return names;
}

#if !defined(_WIN32)
// Sets or clears an environment variable for one scope.
struct EnvGuard
{
    // A null value unsets the variable. Guards on the same name may be nested, since they are
    // destroyed in reverse order and each one puts back what it found.
    EnvGuard(const char* name, const char* value) : name(name)
    {
        // The old value is copied before the change, because setenv() may invalidate the pointer
        // from getenv().
        if (const char* old = std::getenv(name)) saved = old, had = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvGuard()
    {
        if (had)
            setenv(name, saved.c_str(), 1);
        else
            unsetenv(name);
    }
    // Kept as a bare pointer, so the name must outlive the guard; the tests pass string literals.
    const char* name;
    std::string saved;
    // Tells a variable that was set but empty from one that was not set, which must be removed
    // again.
    bool had = false;
};
#endif

} // namespace

TEST(OsDialogs, HeadlessAnswersFromItsQueues)
{
    os::HeadlessDialogs d;
    // With nothing queued, an ok box answers ok and a yes/no box answers no, so an unscripted
    // question is never confirmed.
    EXPECT_EQ(d.messageBox("Caption", "Text", os::MessageButtons::ok), os::MessageAnswer::ok);
    EXPECT_EQ(d.messageBox("Are you Sure?", "...", os::MessageButtons::yesNo),
              os::MessageAnswer::no);
    d.queueAnswer(os::MessageAnswer::yes);
    EXPECT_EQ(d.messageBox("Are you Sure?", "...", os::MessageButtons::yesNo),
              os::MessageAnswer::yes);
    d.queueAnswer(os::MessageAnswer::yes);
    // The queued yes does not fit a box that has just an ok button, so the answer is ok.
    EXPECT_EQ(d.messageBox("OK box", "never yes", os::MessageButtons::ok), os::MessageAnswer::ok);
    // Calls answered by default are logged as well as the scripted ones.
    ASSERT_EQ(d.calls.size(), 4u);
    EXPECT_EQ(d.calls[1].caption, "Are you Sure?");
    EXPECT_EQ(d.calls[1].buttons, os::MessageButtons::yesNo);

    const os::FileFilter filters[] = {{"Wave File", "wav"}, {"AIFF File", "aif"}};
    os::FileRequest request;
    request.title = "Load Loop to 3";
    request.initialFolder = "/samples";
    request.filters = filters;
    request.filterCount = 2;
    // Preset so that the check below proves a cancel clears the buffer and leaves no old path in
    // it.
    char path[64] = "junk";
    EXPECT_FALSE(d.selectFile(request, path, sizeof(path)));
    EXPECT_EQ(path[0], 0);
    d.queueFile("/samples/kick.wav");
    d.queueFile(""); // a cancel
    EXPECT_TRUE(d.selectFile(request, path, sizeof(path)));
    EXPECT_STREQ(path, "/samples/kick.wav");
    EXPECT_FALSE(d.selectFile(request, path, sizeof(path)));
    // The log keeps the extensions in the order of the request's filters.
    EXPECT_EQ(d.calls.back().extensions, (std::vector<std::string>{"wav", "aif"}));
    d.queueFile("/a/path/longer/than/the/buffer.wav");
    // The queued path has 34 characters and does not fit in 8 bytes. The call then fails with an
    // empty string instead of handing out a cut-off path that could name another file.
    char small[8];
    EXPECT_FALSE(d.selectFile(request, small, sizeof(small)));
    EXPECT_EQ(small[0], 0);

    EXPECT_FALSE(d.chooseFolder(nullptr, "/start", path, sizeof(path)));
    d.queueFolder("/content/MorvaData");
    EXPECT_TRUE(d.chooseFolder(nullptr, "/start", path, sizeof(path)));
    EXPECT_STREQ(path, "/content/MorvaData");
    // For a folder choice, the logged text holds the starting folder.
    EXPECT_EQ(d.calls.back().text, "/start");
}

#if !defined(_WIN32)
// Linux only: the Windows defaults are the system dialogs.
TEST(OsDialogs, LinuxDefaultsWriteToStderrAndCancel)
{
    // Null selects the platform's default, in case another test left a replacement installed.
    os::setDialogs(nullptr);
    testing::internal::CaptureStderr();
    os::MessageAnswer ok =
        os::dialogs().messageBox("Alert!", "you clicked cancel", os::MessageButtons::ok);
    os::MessageAnswer yn =
        os::dialogs().messageBox("Are you Sure?", "sure?", os::MessageButtons::yesNo);
    // Ends the capture, so it has to come after both boxes and before the text is searched.
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ok, os::MessageAnswer::ok);
    EXPECT_EQ(yn, os::MessageAnswer::no);
    EXPECT_NE(err.find("Alert!"), std::string::npos);
    EXPECT_NE(err.find("you clicked cancel"), std::string::npos);
    EXPECT_NE(err.find("Are you Sure?"), std::string::npos);

    char path[300] = "x";
    os::FileRequest request;
    EXPECT_FALSE(os::dialogs().selectFile(request, path, sizeof(path)));
    EXPECT_EQ(path[0], 0);
    EXPECT_FALSE(os::dialogs().chooseFolder(nullptr, "", path, sizeof(path)));

    // A replacement takes over until it is removed.
    os::HeadlessDialogs scripted;
    os::setDialogs(&scripted);
    os::dialogs().messageBox("c", "t", os::MessageButtons::ok);
    EXPECT_EQ(scripted.calls.size(), 1u);
    // Must happen before scripted goes out of scope, or dialogs() would refer to a destroyed
    // object.
    os::setDialogs(nullptr);
    EXPECT_NE(&os::dialogs(), &scripted);
}
#endif

#if !defined(_WIN32)
// Linux only: the Windows default hands the address to the shell.
TEST(OsShell, HeadlessRecordsAndDefaultNeedsADisplay)
{
    os::HeadlessShell scripted;
    os::setShell(&scripted);
    EXPECT_TRUE(os::shell().openUrl("https://example.org/credits"));
    EXPECT_EQ(scripted.opened, std::vector<std::string>{"https://example.org/credits"});
    os::setShell(nullptr);

    // With neither an X11 nor a Wayland display named, the default shell refuses to open a browser
    // and writes the address to stderr, where the user can still read it.
    EnvGuard display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(os::shell().openUrl("https://example.org/"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("https://example.org/"),
              std::string::npos);
    EXPECT_FALSE(os::shell().openUrl(""));
}

// The address reaches xdg-open as its one argument, whatever characters it
// holds: no shell stands between them.
TEST(OsShell, XdgOpenGetsTheAddressWithoutAShell)
{
    const char* tmp = std::getenv("MORVA_TEST_TMP");
    const std::string dir = std::string(tmp ? tmp : "/tmp") + "/fake-xdg-open";
    ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
    const std::string out = dir + "/args.txt", marker = dir + "/marker";
    // Leftovers of an earlier run would mislead: an old args.txt would end the wait below at once,
    // and an old marker would fail the last check.
    std::remove(out.c_str());
    std::remove(marker.c_str());
    {
        // The inner scope closes the script before it is used. Its text is then on disk, and Linux
        // refuses to execute a file that is still open for writing.
        std::ofstream script(dir + "/xdg-open");
        // The script prints the argument count and then its arguments, each followed by a bar. It
        // writes to a .part file and renames it, so the reader below finds either no file or the
        // complete one.
        script << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << out << ".part'\nmv '" << out
               << ".part' '" << out << "'\n";
    }
    ASSERT_EQ(chmod((dir + "/xdg-open").c_str(), 0755), 0);
    const char* path = std::getenv("PATH");
    // The display value lets the request go ahead. The fake's folder comes first on the path, so
    // it is found before a real xdg-open, and the old path stays behind it because the script
    // needs mv.
    EnvGuard display("DISPLAY", ":99"), paths("PATH", (dir + ":" + (path ? path : "")).c_str());
    // A shell would split this address at the space and the semicolon and run the touch commands,
    // and either of them would create the marker.
    const std::string url =
        "https://example.org/a b;touch '" + marker + "';$(touch " + marker + ")&x=`id`";
    EXPECT_TRUE(os::shell().openUrl(url.c_str()));
    std::string args;
    // The script runs in a process of its own, so its output may come after openUrl() returns. The
    // wait is at most 500 times 10 ms, about 5 seconds.
    for (int i = 0; i < 500 && args.empty(); ++i)
    {
        std::ifstream in(out);
        // The file holds no zero byte, so this delimiter reads it whole.
        std::getline(in, args, '\0');
        if (args.empty()) usleep(10000);
    }
    // A count of 1 proves that the address was not split, and the text after it that no character
    // was changed.
    EXPECT_EQ(args, "1|" + url + "|");
    struct stat st;
    EXPECT_NE(stat(marker.c_str(), &st), 0); // nothing ran the address as commands

    // Without the program on the path the request fails.
    EnvGuard nothing("PATH", dir.c_str());
    // The path now names this folder alone, so no xdg-open is found even on a machine that has a
    // real one.
    std::remove((dir + "/xdg-open").c_str());
    EXPECT_FALSE(os::shell().openUrl("https://example.org/"));
}
#endif

TEST(OsFiles, WildcardsMatchWithoutCase)
{
    struct Case
    {
        const char* wildcard;
        const char* name;
        bool match;
    };
    // As in Windows searches, *.* also matches names without a dot. Otherwise a dot in the pattern
    // must be present in the name, the whole name must match (kick.wave fails *.wav), and ? stands
    // for exactly one character, so a?c does not match ac.
    const Case cases[] = {
        {"*.*", "anything", true},
        {"*.*", ".", true},
        {"*", "..", true},
        {"*.wav", "Kick.WAV", true},
        {"*.wav", "kick.wave", false},
        {"*.wav", "wav", false},
        {"*.v*", "House.vdk", true},
        {"*.v*", "a.fxp", false},
        {"*.fxp", "a.FXP", true},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"*ick*", "kick.wav", true},
        {"*.rx2", "loop.rx2", true},
        {"", "x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(os::wildcardMatch(c.wildcard, c.name), c.match) << c.wildcard << " " << c.name;
}

TEST(OsFiles, FolderSearchListsLikeFindFirstFile)
{
    std::string dir = tmpDir() + "/search";
    // Creates the search folder itself as well as the one inside it, so the files below have a
    // place to go.
    os::makeFolders((dir + "/sub folder").c_str());
    writeFile(dir + "/b.wav", 10);
    writeFile(dir + "/A.WAV", 3);
    writeFile(dir + "/c.aif", 1);
    writeFile(dir + "/notes.txt", 1);

    std::vector<bool> folders;
    std::vector<std::string> all = list(dir + "/*.*", &folders);
    std::vector<std::string> expected = {".",     "..",        "A.WAV",     "b.wav",
                                         "c.aif", "notes.txt", "sub folder"};
    EXPECT_EQ(all, expected);
    // The two dot entries count as folders, so a caller that walks down a tree has to skip them.
    EXPECT_EQ(folders, (std::vector<bool>{true, true, false, false, false, false, true}));

    // Backslashes work as separators; matching ignores case.
    std::string back = dir + "\\*.wav";
    EXPECT_EQ(list(back), (std::vector<std::string>{"A.WAV", "b.wav"}));
    EXPECT_TRUE(list(dir + "/*.rx2").empty());
    EXPECT_TRUE(list(dir + "/missing/*.*").empty());

    os::FolderSearch search;
    os::FindData d;
    // The pattern fits b.wav alone, so the size must be the 10 bytes written above.
    ASSERT_TRUE(search.first((dir + "/b.*").c_str(), d));
    EXPECT_EQ(d.size, 10u);
    EXPECT_FALSE(search.next(d));
    EXPECT_FALSE(search.next(d));
    // Running out of entries does not close the search; close() does, and next() keeps failing
    // before and after it.
    EXPECT_TRUE(search.isOpen());
    search.close();
    EXPECT_FALSE(search.isOpen());
    EXPECT_FALSE(search.next(d));
    EXPECT_FALSE(search.first(nullptr, d));
}

// The order a file manager shows: a name before the same name with more words
// ("Kit" before "Kit 2", though ' ' sorts before '.'), case ignored, then the
// extension; a leading dot belongs to the name.
TEST(OsFiles, FolderSearchListsNamesBeforeTheirLongerForms)
{
    const std::string dir = tmpDir() + "/name-order";
    os::makeFolders(dir.c_str());
    // A plain byte comparison would put "QA Kit 2.vdk" before "QA Kit.vdk", since a space sorts
    // before a dot. Comparing the names without their extensions makes "QA Kit" the shorter form,
    // which goes first. "QA Kit 2.vdk.bak" splits at its last dot, so its name is "QA Kit 2.vdk",
    // longer than "QA Kit 2".
    const std::vector<std::string> expected = {
        ".hidden",      "QA Kit.vdk", "QA Kit.vpa", "qa kit 2.vdk", "QA Kit 2.vdk.bak",
        "QA Kit-3.vdk", "QA Kit2",    "Snare",      "snare.wav",    "Snare_b.wav",
    };
    // Written in reverse, so that the order is the listing's own.
    for (auto it = expected.rbegin(); it != expected.rend(); ++it)
        writeFile(dir + "/" + *it, 1);
    std::vector<std::string> all = list(dir + "/*");
    // Guards the erase below, which needs at least the two dot entries to be there.
    ASSERT_GE(all.size(), 2u);
    all.erase(all.begin(), all.begin() + 2); // "." and ".."
    EXPECT_EQ(all, expected);
}

#if !defined(_WIN32)
// Linux only; tests/platform/windows checks the Windows folders.
TEST(OsFiles, UserFoldersFollowXdgAndTheOverride)
{
    char buf[512];
    // The override outranks the environment, so one left by another test would hide the variables
    // set here.
    os::setUserFolderOverride(nullptr);
    {
        // MORVA_USER_DIR has to be unset in the blocks that test the XDG variables, because it
        // wins over them.
        EnvGuard user("MORVA_USER_DIR", nullptr), xdg("XDG_CONFIG_HOME", "/xdg/config"),
            home("HOME", "/home/tester");
        ASSERT_TRUE(os::userFolder(os::UserFolder::appData, buf, sizeof(buf)));
        EXPECT_STREQ(buf, "/xdg/config");
        ASSERT_TRUE(os::userFolder(os::UserFolder::home, buf, sizeof(buf)));
        EXPECT_STREQ(buf, "/home/tester");
    }
    {
        EnvGuard user("MORVA_USER_DIR", nullptr), xdg("XDG_CONFIG_HOME", nullptr),
            home("HOME", "/home/tester/"), noData("XDG_DATA_HOME", nullptr);
        ASSERT_TRUE(os::userFolder(os::UserFolder::appData, buf, sizeof(buf)));
        // Without XDG_CONFIG_HOME the folder is .config under HOME. The trailing slash of HOME is
        // dropped first, so no double slash appears.
        EXPECT_STREQ(buf, "/home/tester/.config");
        ASSERT_TRUE(os::userFolder(os::UserFolder::documents, buf, sizeof(buf)));
        EXPECT_STREQ(buf, "/home/tester/Documents");
        // Per-user data (the content folder's first place): $XDG_DATA_HOME, when absolute.
        ASSERT_TRUE(os::userFolder(os::UserFolder::data, buf, sizeof(buf)));
        EXPECT_STREQ(buf, "/home/tester/.local/share");
        {
            EnvGuard data("XDG_DATA_HOME", "/xdg/data/");
            ASSERT_TRUE(os::userFolder(os::UserFolder::data, buf, sizeof(buf)));
            EXPECT_STREQ(buf, "/xdg/data");
        }
        {
            // A relative value is ignored, and the answer is the same as with the variable unset.
            EnvGuard data("XDG_DATA_HOME", "relative");
            ASSERT_TRUE(os::userFolder(os::UserFolder::data, buf, sizeof(buf)));
            EXPECT_STREQ(buf, "/home/tester/.local/share");
        }
        // Five bytes cannot hold the path, so the call fails and leaves an empty string rather
        // than a shortened folder name.
        char tiny[5];
        EXPECT_FALSE(os::userFolder(os::UserFolder::appData, tiny, sizeof(tiny)));
        EXPECT_EQ(tiny[0], 0);
    }
    {
        // This variable answers for appData and documents alike, ahead of XDG_CONFIG_HOME and
        // without its trailing slash.
        EnvGuard user("MORVA_USER_DIR", "/tmp/morva-user/"), xdg("XDG_CONFIG_HOME", "/xdg");
        ASSERT_TRUE(os::userFolder(os::UserFolder::appData, buf, sizeof(buf)));
        EXPECT_STREQ(buf, "/tmp/morva-user");
        ASSERT_TRUE(os::userFolder(os::UserFolder::documents, buf, sizeof(buf)));
        EXPECT_STREQ(buf, "/tmp/morva-user");
        os::setUserFolderOverride("/set/by/test");
        ASSERT_TRUE(os::userFolder(os::UserFolder::appData, buf, sizeof(buf)));
        EXPECT_STREQ(buf, "/set/by/test");
        os::setUserFolderOverride("");
        ASSERT_TRUE(os::userFolder(os::UserFolder::appData, buf, sizeof(buf)));
        EXPECT_STREQ(buf, "/tmp/morva-user");
    }
    {
        EnvGuard user("MORVA_USER_DIR", nullptr), xdg("XDG_CONFIG_HOME", nullptr),
            home("HOME", nullptr);
        // With the override, both variables and HOME gone there is nothing to build a path from,
        // so the call reports failure instead of guessing a folder.
        EXPECT_FALSE(os::userFolder(os::UserFolder::appData, buf, sizeof(buf)));
    }
}
#endif

TEST(OsFiles, FoldersAndPaths)
{
    std::string base = tmpDir() + "/paths";
    std::string deep = base + "/Vund/Morva/Renders";
    EXPECT_TRUE(os::makeFolders(deep.c_str()));
    EXPECT_TRUE(os::isFolder(deep.c_str()));
    // An existing folder counts as success, so callers need not test for it first.
    EXPECT_TRUE(os::makeFolder(deep.c_str())); // already there
    EXPECT_TRUE(os::pathExists((base + "\\Vund\\Morva").c_str()));
    writeFile(deep + "/temp.mid", 4);
    EXPECT_TRUE(os::pathExists((deep + "/temp.mid").c_str()));
    EXPECT_FALSE(os::isFolder((deep + "/temp.mid").c_str()));
    EXPECT_FALSE(os::pathExists((deep + "/none").c_str()));
    // The parent is a file, so no folder can be made below it.
    EXPECT_FALSE(os::makeFolder((deep + "/temp.mid/x").c_str()));
    EXPECT_FALSE(os::pathExists(""));
    EXPECT_FALSE(os::makeFolders(nullptr));

    char p[] = "c:\\Morva\\Kits/House.vdk";
    // Works in place, which is possible because one separator replaces another and the length
    // stays the same. The input mixes both kinds, so either platform has something to convert.
    os::toNativeSeparators(p);
#if defined(_WIN32)
    EXPECT_STREQ(p, "c:\\Morva\\Kits\\House.vdk");
    EXPECT_EQ(os::nativeSeparator(), '\\');
#else
    EXPECT_STREQ(p, "c:/Morva/Kits/House.vdk");
    EXPECT_EQ(os::nativeSeparator(), '/');
#endif
}
