// The content browser on the open window over generated content folders, and
// the content folder check with a scripted folder chooser.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/MorvaDSP.h"
#include "files/ContentBrowser.h"
#include "tests/editor/MenuHarness.h"

using namespace wintest;

namespace
{

void touch(const std::string& path)
{
    std::ofstream(path) << "x";
}

// Kits: subfolders A, B, C (B with five kits) and two kits at the root.
void smallKits(const std::string& root)
{
    const std::string kits = root + "/Kits/";
    for (const char* sub : {"A", "B", "C"})
        makeFolder(kits + sub);
    touch(kits + "A/only.vdk");
    for (const char* f : {"b1.vdk", "b2.vdk", "b3.vdk", "b4.vdk", "A long kit name.vdk"})
        touch(kits + "B/" + f);
    touch(kits + "first.vdk");
    touch(kits + "second.vdk");
}

std::string currentFile(MorvaDSP* d)
{
    return std::string(d->currentFile, strnlen(d->currentFile, 256));
}

long tickedEntry(COptionMenu* m)
{
    for (long i = 0; i < m->getNbEntries(); ++i)
        if (m->isCheckEntry(i)) return i;
    return -1;
}

} // namespace

TEST_F(MenuTest, BrowserListsSubfoldersThenFilesAndLoadsTheChosenEntry)
{
    smallKits(root);
    MenuWindow w(root);
    ADEditor* e = w.editor;
    COptionMenu* m = e->browserMenu;
    ASSERT_EQ(m->getNbEntries(), 2 + 3 + 2);
    EXPECT_STREQ(m->getEntryText(0), " Drumkits ");
    EXPECT_TRUE(m->isSeparator(1));
    EXPECT_STREQ(m->getEntryText(2), "A");
    ASSERT_NE(m->getSubMenu(3), nullptr);
    EXPECT_EQ(m->getSubMenu(3)->getNbEntries(), 5);
    EXPECT_EQ(m->getSubMenu(4)->getNbEntries(), 0); // an empty subfolder
    EXPECT_STREQ(m->getEntryText(5), "first");
    EXPECT_STREQ(m->getEntryText(6), "second");
    // Nothing ticked: the step buttons are lit.
    EXPECT_EQ(w.at(803)->getValue(), 1.f);

    // Menu position -> what the engine loads.
    const std::string kits = root + "/Kits/";
    struct Choice
    {
        long subfolder; // -1: the root list
        long entry;
        float sent;
        std::string path;
    } choices[] = {
        {-1, 6, 3.f, kits + "second.vdk"},
        {-1, 5, 2.f, kits + "first.vdk"},
        {0, 0, 10000.f, kits + "A/only.vdk"},
        {1, 4, 20004.f, kits + "B/b4.vdk"},
        {1, 0, 20000.f, kits + "B/A long kit name.vdk"},
    };
    for (const Choice& c : choices)
    {
        COptionMenu* in = c.subfolder < 0 ? nullptr : e->browserSubmenus[c.subfolder];
        auto calls = w.record([&] { ASSERT_TRUE(e->browserMenu->chooseEntry(c.entry, in)); });
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.front(), S(871, c.sent)) << c.path;
        EXPECT_EQ(currentFile(w.dsp()), c.path);
    }
    // The last choice is ticked, and the closed menu shows its name for 24 ticks.
    m = e->browserMenu;
    EXPECT_EQ(e->browserSelection, 1);
    EXPECT_EQ(tickedEntry(e->browserSubmenus[1]), 0);
    EXPECT_STREQ(m->getEntryText(0), "A long kit name"); // 15 characters
    EXPECT_EQ(w.at(803)->getValue(), 0.f);
    for (int i = 0; i < 23; ++i)
        w.tick();
    EXPECT_STREQ(e->browserMenu->getEntryText(0), "A long kit name");
    w.tick();
    EXPECT_STREQ(e->browserMenu->getEntryText(0), " Drumkits ");
}

TEST_F(MenuTest, BrowserStepsWrapInASubmenuAndInTheRootList)
{
    smallKits(root);
    MenuWindow w(root);
    ADEditor* e = w.editor;
    const std::string kits = root + "/Kits/";
    auto press = [&](long tag)
    {
        CControl* b = w.at(tag);
        const CRect r = b->getViewSize();
        w.click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    // With nothing ticked the step buttons do nothing.
    auto calls = w.record([&] { press(803); });
    EXPECT_TRUE(afterPaths(calls).empty());

    e->browserMenu->chooseEntry(4, e->browserSubmenus[1]); // b4, the last of B
    press(803);
    EXPECT_EQ(currentFile(w.dsp()), kits + "B/A long kit name.vdk"); // wraps to the first
    press(804);
    EXPECT_EQ(currentFile(w.dsp()), kits + "B/b4.vdk"); // and back to the last
    press(804);
    EXPECT_EQ(currentFile(w.dsp()), kits + "B/b3.vdk");

    e->browserMenu->chooseEntry(6); // "second", the last root file
    press(803);
    EXPECT_EQ(currentFile(w.dsp()), kits + "first.vdk"); // past the subfolders
    EXPECT_EQ(tickedEntry(e->browserMenu), 5);
    press(804);
    EXPECT_EQ(currentFile(w.dsp()), kits + "second.vdk");
    EXPECT_EQ(e->browserSelection, 6666);

    // The category buttons wrap through the six categories.
    press(802);
    EXPECT_EQ(w.dsp()->browserCategory, 5);
    EXPECT_STREQ(e->browserMenu->getEntryText(0), " Presets ");
    press(801);
    press(801);
    EXPECT_EQ(w.dsp()->browserCategory, 1);
    EXPECT_STREQ(e->browserMenu->getEntryText(0), " Pad Patterns ");
}

// The generated hostile folder: the menu keeps the limits and its positions
// agree with the tables, up to the last entry.
TEST_F(MenuTest, BrowserOfAHostileFolderKeepsItsLimitsAndItsPositions)
{
    const std::string kits = root + "/Kits/";
    for (int i = 0; i < 600; ++i)
        touch(kits + "k" + std::to_string(1000 + i) + ".vdk");
    for (int i = 0; i < 200; ++i)
        makeFolder(kits + "s" + std::to_string(1000 + i));
    for (int i = 0; i < 520; ++i)
        touch(kits + "s1000/e" + std::to_string(1000 + i) + ".vdk");
    touch(kits + "abc");
    touch(kits + "caf\xe9.vdk");
    touch(kits + "x\\y.vdk");
    touch(kits + std::string(250 - kits.size(), 'n') + ".vdk");
#if !defined(_WIN32)
    // Windows has neither named pipes in folders nor backslashes inside names.
    ASSERT_EQ(mkfifo((kits + "pipe.vdk").c_str(), 0644), 0);
#endif
    MenuWindow w(root);
    ADEditor* e = w.editor;
    COptionMenu* m = e->browserMenu;
    ASSERT_EQ(m->getNbEntries(), morva::kBrowserMaxMenuEntries);
    EXPECT_EQ(e->browserSubmenuCount, 127);
    EXPECT_EQ(m->getSubMenu(2)->getNbEntries(), 500);
    EXPECT_STREQ(m->getEntryText(130), "caf\xe9");
    // Every root entry's title is the title of the file it loads; the last one too.
    const morva::ContentBrowserTables& t = e->browserTables();
    for (long pos : {130L, 131L, 400L, 629L})
    {
        const std::string title = e->browserMenu->getEntryText(pos);
        e->browserMenu->chooseEntry(pos);
        EXPECT_EQ(morva::fileTitle(currentFile(w.dsp())), title) << pos;
        EXPECT_EQ(currentFile(w.dsp()), t.rootFile(0, (int32_t)pos - 130));
        EXPECT_EQ(tickedEntry(e->browserMenu), pos);
    }
    e->browserMenu->chooseEntry(499, e->browserSubmenus[0]);
    EXPECT_EQ(currentFile(w.dsp()), kits + "s1000/e1499.vdk");
    // Stepping from the last root entry wraps to the first root file.
    e->browserMenu->chooseEntry(629);
    e->browseStep(1);
    EXPECT_EQ(currentFile(w.dsp()), t.rootFile(0, 0));
}

// Each opening of the browser shows the folder as it is now: kits saved or
// copied there since the last rebuild are listed in the order a file manager
// shows them, and the ticked kit keeps its tick, so that stepping goes on from it.
TEST_F(MenuTest, OpeningTheBrowserListsTheFolderAsItIsNowAndKeepsTheTick)
{
    smallKits(root);
    MenuWindow w(root);
    ADEditor* e = w.editor;
    HeadlessWindow* hw = w.frame->getHeadlessWindow();
    ASSERT_NE(hw, nullptr);
    const std::string kits = root + "/Kits/";
    auto press = [&](long tag)
    {
        const CRect r = w.at(tag)->getViewSize();
        w.click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    auto titles = [](COptionMenu* m)
    {
        std::vector<std::string> out;
        for (long i = 0; i < m->getNbEntries(); ++i)
            out.push_back(m->getEntryText(i) ? m->getEntryText(i) : "");
        return out;
    };

    e->browserMenu->chooseEntry(6); // "second", the last root file
    touch(kits + "QA Kit 2.vdk");
    touch(kits + "QA Kit.vdk");
    makeFolder(kits + "D");
    hw->queueMenuChoice(nullptr, -1); // opened and closed without a choice
    press(morva::kCmdBrowserLoad);
    EXPECT_EQ(hw->popupCount, 1);
    EXPECT_EQ(titles(e->browserMenu),
              (std::vector<std::string>{"second", "-", "A", "B", "C", "D", "first", "QA Kit",
                                        "QA Kit 2", "second"}));
    EXPECT_EQ(tickedEntry(e->browserMenu), 9);
    press(803);
    EXPECT_EQ(currentFile(w.dsp()), kits + "first.vdk");
    press(803);
    EXPECT_EQ(currentFile(w.dsp()), kits + "QA Kit.vdk");

    // A kit that came into a subfolder before the ticked one.
    e->browserMenu->chooseEntry(3, e->browserSubmenus[1]); // B/b3
    touch(kits + "B/b0.vdk");
    hw->queueMenuChoice(nullptr, -1);
    press(morva::kCmdBrowserLoad);
    ASSERT_EQ(e->browserSubmenus[1]->getNbEntries(), 6);
    EXPECT_EQ(tickedEntry(e->browserSubmenus[1]), 4);
    press(803);
    EXPECT_EQ(currentFile(w.dsp()), kits + "B/b4.vdk");
    // A ticked kit that is gone leaves nothing ticked: the step buttons light.
    std::remove((kits + "B/b4.vdk").c_str());
    hw->queueMenuChoice(nullptr, -1);
    press(morva::kCmdBrowserLoad);
    EXPECT_EQ(e->browserSelection, -1);
    EXPECT_EQ(w.at(803)->getValue(), 1.f);
}

TEST_F(MenuTest, ASaveIntoASubfolderMarksItsEntry)
{
    smallKits(root);
    const std::string kitPatterns = root + "/Kit Patterns/";
    makeFolder(kitPatterns + "Mine");
    touch(kitPatterns + "Mine/groove one.vpq"); // what the save wrote
    MenuWindow w(root);
    ADEditor* e = w.editor;
    e->browserMenu->chooseEntry(5); // a kit is ticked
    dialogs.queueFile((kitPatterns + "Mine/groove one.vpq").c_str());
    e->mainMenu->chooseEntry(2, e->saveMenu);
    // The browser shows the kit patterns, the saved file ticked in its subfolder.
    EXPECT_EQ(w.dsp()->browserCategory, 2);
    ASSERT_EQ(e->browserSubmenuCount, 0);
    EXPECT_EQ(tickedEntry(e->browserSubmenus[0]), 0);
    EXPECT_EQ(e->browserSelection, 0);
    // A load of a kit clears the kits' marks.
    dialogs.queueFile((root + "/Kits/first.vdk").c_str());
    e->mainMenu->chooseEntry(0, e->loadMenu);
    EXPECT_EQ(w.dsp()->browserCategory, 0);
    EXPECT_EQ(tickedEntry(e->browserMenu), -1);
}

TEST_F(MenuTest, TheFolderCheckAsksOnceCreatesTheFoldersAndRebuildsTheBrowser)
{
    const std::string user = std::getenv("MORVA_USER_DIR");
    const std::string chosen = freshFolder("menus-folder-check-chosen");
    touch(chosen + "/top.vdk");
    {
        // No root: the message, then the chooser at the default place, then the root.
        dialogs.queueFolder(chosen.c_str());
        MenuWindow w("");
        ASSERT_EQ(dialogs.calls.size(), 2u);
        EXPECT_EQ(dialogs.calls[0].caption, "Folder Location for MorvaData not found");
        EXPECT_EQ(dialogs.calls[1].kind, os::HeadlessDialogs::Call::folder);
        struct stat st
        {
        };
#if defined(_WIN32)
        // On Windows the chooser opens at the process's current directory.
        EXPECT_EQ(dialogs.calls[1].text, "");
#else
        EXPECT_EQ(dialogs.calls[1].text, user + "/Morva/MorvaData");
        EXPECT_EQ(stat((user + "/Morva/MorvaData").c_str(), &st), 0);
#endif
        for (const char* sub : {"Kits", "Pad Patterns", "Kit Patterns", "Scores", "Grooves",
                                "Presets", "Wav", "MIDI Out Maps"})
            EXPECT_EQ(stat((chosen + "/" + sub).c_str(), &st), 0) << sub;
        EXPECT_EQ(std::string(w.dsp()->contentFolders[7]), chosen);
        EXPECT_EQ(std::string(w.dsp()->contentFolders[0]), chosen + "/Kits/");
        std::stringstream prefs;
        prefs << std::ifstream(user + "/Vund/Morva/Morva.cfg").rdbuf();
        EXPECT_NE(prefs.str().find("[" + chosen + "]"), std::string::npos);
        EXPECT_STREQ(w.editor->browserMenu->getEntryText(0), " Drumkits ");
        // Asked once: later idles ask nothing.
        w.editor->idle();
        w.editor->idle();
        EXPECT_EQ(dialogs.calls.size(), 2u);
    }
    {
        // A later instance reads the root from the preferences: nothing is asked.
        dialogs.calls.clear();
        MenuWindow w("");
        EXPECT_TRUE(dialogs.calls.empty());
        // A short root is a root too.
        sendContentRoot(w.effect, "/");
        EXPECT_EQ(std::string(w.dsp()->contentFolders[7]), "/");
    }
}

TEST_F(MenuTest, ACancelledFolderCheckAlertsAndAsksAgainAtTheNextOpening)
{
    dialogs.queueFolder("");
    MenuWindow w("");
    ASSERT_EQ(dialogs.calls.size(), 3u);
    EXPECT_EQ(dialogs.calls[2].caption, "Alert!");
    w.editor->idle();
    EXPECT_EQ(dialogs.calls.size(), 3u);
    EXPECT_STREQ(w.editor->browserMenu->getEntryText(0), " Drumkits ");
    w.close();
    w.open();
    dialogs.queueFolder("");
    w.editor->idle();
    EXPECT_EQ(dialogs.calls.size(), 6u);
}
