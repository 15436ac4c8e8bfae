// The content browser's folder scan and the pad sample folder lists, over
// generated folders with hostile names: more files and subfolders than the
// limits, names too long for a path, empty titles, backslashes, bytes that
// are no UTF-8, a FIFO and folders named like files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "engine/MorvaDSP.h"
#include "files/ContentBrowser.h"
#include "platform/os/OsFiles.h"
#include "tests/files/FilesHarness.h"
#include "tests/files/SoundFixtures.h"

using namespace morva;
using namespace morva::test;

namespace
{

std::string fresh(const std::string& name)
{
    std::string dir = tempDir("listings-" + name);
    std::error_code error;
    std::filesystem::remove_all(dir, error);
    std::filesystem::create_directories(dir, error);
    return dir;
}

void touch(const std::string& path)
{
    writeFile(path, Bytes{'x'});
}

// A named pipe where the system has them (a file that a listing must never open).
void makeFifo(const std::string& path)
{
#if defined(_WIN32)
    (void)path;
#else
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
#endif
}

void makeDir(const std::string& path)
{
    ASSERT_TRUE(os::makeFolder(path.c_str())) << path;
}

bool isRegular(const std::string& path)
{
    struct stat st
    {
    };
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

char number[16];
const char* n3(int i)
{
    std::snprintf(number, sizeof number, "%03d", i);
    return number;
}

} // namespace

TEST(FileTitle, IsTheNameWithoutItsExtension)
{
    struct Case
    {
        const char* path;
        const char* title;
    } cases[] = {
        {"/data/Kits/Big Room.vdk", "Big Room"},
        {"C:\\Morva\\Kits\\808.vdk", "808"},
        {"/data/Kits/a.vdk", "a"},
        {"/data/Kits/.vdk", ""}, // nothing before the extension
        {"/data/Kits/abc", ""},  // too short to have one
        {"no-folder.vdk", ""},   // no separator
        {"/a/b\\c.vdk", "c"},    // either separator
        {"", ""},
        {"/data/Kits/0123456789012345678901234567890123456789012345678.vdk",
         "0123456789012345678901234567890123456789012"}, // 43 characters at most
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(fileTitle(c.path), c.title) << c.path;
        char inPlace[256];
        std::snprintf(inPlace, sizeof inPlace, "%s", c.path);
        fileTitleFromPath(inPlace);
        EXPECT_STREQ(inPlace, c.title) << c.path;
    }
}

TEST(ContentBrowserScan, KeepsItsLimitsAndListsOnlyWhatCanLoad)
{
    const std::string root = fresh("hostile");
    const std::string kits = root + "/Kits/";
    makeDir(kits);
    for (int i = 0; i < 600; ++i)
        touch(kits + "kit" + n3(i) + ".vdk");
    for (int i = 0; i < 200; ++i)
        makeDir(kits + "sub" + n3(i));
    touch(kits + "abc");  // empty title
    touch(kits + ".vdk"); // empty title
#if !defined(_WIN32)
    touch(kits + "back\\slash.vdk"); // a backslash, no separator here
#endif
    touch(kits + "caf\xe9 \xff.vdk"); // not UTF-8
    makeFifo(kits + "pipe.vdk");
    const std::string longName = std::string(255 - kits.size() - 4 + 1, 'z') + ".vdk";
    touch(kits + longName); // one character too long for a path
    const std::string sub0 = kits + "sub000/";
    for (const char* f : {"a.vdk", "B.VPA", "c.txt", ".vdk"})
        touch(sub0 + f);
    makeFifo(sub0 + "fifo.vdk");
    makeDir(sub0 + "folder.vdk");
    for (int i = 0; i < 600; ++i)
        touch(kits + "sub001/x" + n3(i) + ".vpa");

    ContentBrowserTables t;
    t.scan(kits.c_str(), 0);
    ASSERT_EQ(t.rootCount(0), kBrowserMaxFiles);
    EXPECT_EQ(t.subfolderCount(0), kBrowserMaxSubfolders); // also those after the 500th file
    EXPECT_EQ(t.subfolderName(0, 0), "sub000");
    EXPECT_EQ(t.subfolderName(0, 127), "sub127");
    // Name order without regard to case; the unreadable and unloadable are left out.
    EXPECT_EQ(t.rootFile(0, 0), kits + "caf\xe9 \xff.vdk");
    EXPECT_EQ(t.rootFile(0, 1), kits + "kit000.vdk");
    EXPECT_EQ(t.rootFile(0, 499), kits + "kit498.vdk");
    for (int i = 0; i < t.rootCount(0); ++i)
    {
        const std::string& p = t.rootFile(0, i);
        EXPECT_LE(p.size(), 255u);
        EXPECT_TRUE(isRegular(p)) << p;
        EXPECT_FALSE(fileTitle(p).empty()) << p;
        EXPECT_EQ(p.find('\\'), std::string::npos) << p;
    }
    EXPECT_EQ(t.entryCount(0), 2);
    EXPECT_EQ(t.entry(0, 0), sub0 + "a.vdk");
    EXPECT_EQ(t.entry(0, 1), sub0 + "B.VPA");
    EXPECT_EQ(t.entryCount(1), kBrowserMaxFiles);
    EXPECT_EQ(t.entryCount(2), 0);

    // Codes of the browser load: root file n - 2, file n mod 10000 of subfolder n / 10000 - 1.
    struct Code
    {
        int32_t code;
        std::string path; // "" = refused
    } codes[] = {
        {0, ""},
        {1, ""},
        {2, kits + "caf\xe9 \xff.vdk"},
        {501, kits + "kit498.vdk"},
        {502, ""},
        {10000, sub0 + "a.vdk"},
        {10001, sub0 + "B.VPA"},
        {10002, ""},
        {20499, kits + "sub001/x499.vpa"},
        {20500, ""},
        {30000, ""},   // an empty subfolder
        {1290000, ""}, // subfolder 128: none
        {-5, ""},
    };
    for (const Code& c : codes)
    {
        char out[256] = "untouched";
        const bool ok = t.entryPath(0, c.code, out, sizeof out);
        EXPECT_EQ(ok, !c.path.empty()) << c.code;
        if (ok)
        {
            EXPECT_EQ(std::string(out), c.path) << c.code;
        }
    }
    // The subfolder tables belong to the category scanned last.
    char out[256];
    EXPECT_FALSE(t.entryPath(1, 10000, out, sizeof out));
    EXPECT_FALSE(t.entryPath(0, 2, out, 8)); // does not fit

    // Presets list only program files in their subfolders, every file at the root.
    const std::string presets = root + "/Presets/";
    makeDir(presets);
    makeDir(presets + "Mine");
    for (const char* f : {"Mine/one.fxp", "Mine/two.vdk", "top.fxp", "top.txt"})
        touch(presets + f);
    t.scan(presets.c_str(), 5);
    ASSERT_EQ(t.entryCount(0), 1);
    EXPECT_EQ(t.entry(0, 0), presets + "Mine/one.fxp");
    EXPECT_EQ(t.rootCount(5), 2);
    // An unreadable folder keeps the earlier root list; the kits' stays as it was.
    t.scan((root + "/none/").c_str(), 5);
    EXPECT_EQ(t.rootCount(5), 2);
    EXPECT_EQ(t.subfolderCount(5), 0);
    EXPECT_EQ(t.rootCount(0), kBrowserMaxFiles);
}

TEST(ContentBrowserMarks, AreWrittenOnlyInsideTheirTables)
{
    ContentBrowserTables t;
    // Menu entries reach 2 + 128 + 500 = 629: every one of them has a mark.
    t.setRootMark(0, kBrowserMaxMenuEntries - 1, 1);
    EXPECT_EQ(t.rootMark(0, kBrowserMaxMenuEntries - 1), 1);
    for (int32_t bad : {-1, kBrowserMaxMenuEntries, 100000})
    {
        t.setRootMark(0, bad, 1);
        EXPECT_EQ(t.rootMark(0, bad), 0);
    }
    t.setEntryMark(2, 127, 499, 1);
    EXPECT_EQ(t.entryMark(2, 127, 499), 1);
    t.setEntryMark(2, 128, 0, 1);
    t.setEntryMark(2, 0, 500, 1);
    t.setEntryMark(9, 0, 0, 1);
    EXPECT_EQ(t.entryMark(2, 128, 0), 0);
    EXPECT_EQ(t.entryMark(2, 0, 500), 0);
    EXPECT_EQ(t.entryMark(9, 0, 0), 0);
    t.setRootMark(5, 3, 1);
    t.clearMarks(false); // keeps the presets'
    EXPECT_EQ(t.rootMark(0, kBrowserMaxMenuEntries - 1), 0);
    EXPECT_EQ(t.entryMark(2, 127, 499), 0);
    EXPECT_EQ(t.rootMark(5, 3), 1);
    t.clearMarks(true);
    EXPECT_EQ(t.rootMark(5, 3), 0);
}

TEST(PadSampleFolderList, ListsWavThenAifThenRexInNameOrder)
{
    const std::string dir = fresh("pad") + "/";
    for (const char* f :
         {"b.wav", "A.WAV", "c.wav", "loop.aif", "z.rx2", "y.RX2", "song.aiff", "notes.txt"})
        touch(dir + f);
    makeFifo(dir + "fifo.wav");
    makeDir(dir + "folder.wav");

    FilesInstance fx;
    TessiberEdit& d = fx.dsp();
    fx.worker->listSampleFolder((dir + "c.wav").c_str(), 0, 3);
    const std::vector<std::string> expected = {"A.WAV",    "b.wav", "c.wav",
                                               "loop.aif", "y.RX2", "z.rx2"};
    ASSERT_EQ(d.padFileCount[3], (int32_t)expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(std::string(d.padFileLists[3][i]), dir + expected[i]) << i;
    EXPECT_EQ(d.padFileLists[3][expected.size()][0], 0);
    EXPECT_EQ(d.padFileIndex[3], 2); // c.wav
    EXPECT_EQ(d.padListStale[3], 0);

    // A built list is kept; value 0 queues nothing.
    fx.worker->listSampleFolder((dir + "b.wav").c_str(), 0, 3);
    EXPECT_EQ(d.padFileIndex[3], 2);
    EXPECT_EQ(fx.worker->sampleLoadRequests.flag[3], 0);

    // Next, previous and random through the engine's file commands, in the sorted order.
    d.padHasSample[3] = 1;
    d.selectedPad = 3;
    d.setParameter(818, 3 + 1.5f); // next of pad 3
    char path[kRequestPathLength];
    int32_t value = 0;
    ASSERT_TRUE(fx.worker->sampleLoadRequests.take(3, path, value));
    EXPECT_EQ(std::string(path), dir + "loop.aif");
    d.setParameter(818, 10003.f); // previous
    d.setParameter(818, 10003.f);
    ASSERT_TRUE(fx.worker->sampleLoadRequests.take(3, path, value));
    EXPECT_EQ(std::string(path), dir + "b.wav");
    EXPECT_EQ(value, 51);
    for (int i = 0; i < 3; ++i)
        d.setParameter(818, 10003.f); // b -> A -> z (wraps) -> y
    ASSERT_TRUE(fx.worker->sampleLoadRequests.take(3, path, value));
    EXPECT_EQ(std::string(path), dir + "y.RX2");
    d.setParameter(818, 53.f); // random: another entry of the list
    ASSERT_TRUE(fx.worker->sampleLoadRequests.take(3, path, value));
    EXPECT_NE(std::string(path), dir + "y.RX2");
    EXPECT_EQ(std::string(path).rfind(dir, 0), 0u);
}

TEST(PadSampleFolderList, KeepsFiveHundredAndTheLongNameRule)
{
    const std::string dir = fresh("many") + "/";
    for (int i = 0; i < 520; ++i)
        touch(dir + "s" + n3(i) + ".wav");
    const std::string longName = std::string(36, 'n') + ".wav"; // 40 characters
    touch(dir + longName);
    FilesInstance fx;
    TessiberEdit& d = fx.dsp();
    d.padFileIndex[0] = 7;
    fx.worker->listSampleFolder((dir + "s001.wav").c_str(), 0, 0);
    EXPECT_EQ(d.padFileCount[0], kMaxPadFiles);
    EXPECT_EQ(std::string(d.padFileLists[0][0]), dir + longName);
    EXPECT_EQ(std::string(d.padFileLists[0][499]), dir + "s498.wav");
    EXPECT_EQ(d.padFileIndex[0], 2);
    // A name of more than 38 characters is never the current entry.
    std::memset(d.padFileLists[1], 0, sizeof d.padFileLists[1]);
    d.padFileIndex[1] = 7;
    fx.worker->listSampleFolder((dir + longName).c_str(), 0, 1);
    EXPECT_EQ(d.padFileIndex[1], 7);
    // A folder with nothing to list: count 0, nothing chained.
    const std::string empty = fresh("empty") + "/";
    fx.worker->listSampleFolder((empty + "gone.wav").c_str(), 51, 2);
    EXPECT_EQ(d.padFileCount[2], 0);
    EXPECT_EQ(fx.worker->sampleListRequests.flag[2], 0);
}

TEST(PadSampleFolderList, AChainedListingLoadsTheCurrentEntryTwoTicksLater)
{
    const std::string dir = fresh("chain") + "/";
    const IntSignal s = makeIntSignal(16, 1, 2000);
    writeFile(dir + "hit.wav", wavPcm(s, 44100));
    touch(dir + "other.wav");
    FilesInstance fx;
    TessiberEdit& d = fx.dsp();
    // Asked with 51 for a pad whose list is empty: lists now, loads nothing now.
    fx.worker->queueSampleListing((dir + "hit.wav").c_str(), 0, 5);
    fx.worker->queueSampleListing((dir + "hit.wav").c_str(), 51, 5); // replaces the first
    EXPECT_EQ(d.padFileCount[5], 0);
    fx.worker->runQueuedJobs(); // tick 1: the listing, which queues itself again
    EXPECT_EQ(d.padFileCount[5], 2);
    EXPECT_EQ(d.padFileIndex[5], 0);
    EXPECT_EQ(d.padHasSample[5], 0);
    EXPECT_EQ(fx.worker->sampleLoadRequests.flag[5], 0);
    fx.worker->runQueuedJobs(); // tick 2: the list is there, the load is queued and runs
    EXPECT_EQ(fx.worker->sampleLoadRequests.flag[5], 0);
    EXPECT_EQ(d.padSourceFrames[5], 2000);
}
