// The editor channel as the editor uses it: paths one character at a time,
// the file command's codes, the browser load, folder strings read back, the
// value display and the pad texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/engine/EngineHarness.h"

using namespace morva;
using morva::test::Instance;

namespace
{

// What the editor does: all 256 positions, zeros after the terminator.
void sendPath(Instance& in, const std::string& path)
{
    // Each character takes two calls, cursor first and then the character written at it. Running
    // through all 256 positions also wipes the tail of a longer path sent earlier.
    for (int i = 0; i < 256; ++i)
    {
        in->setParameter(kCmdPathCursor, (float)i);
        // The cast through unsigned char sends bytes above 127 as 128 to 255 and not as negative
        // floats.
        in->setParameter(kCmdPathChar,
                         i < (int)path.size() ? (float)(unsigned char)path[(size_t)i] : 0.f);
    }
}

// Fills in a pad's list as if a folder had been listed. padFileIndex is left alone, so a test that
// needs a particular current file sets it separately. An empty vector gives a pad that has a
// sample but a file count of 0.
void giveFileList(Instance& in, int pad, std::vector<std::string> files)
{
    in->padHasSample[pad] = 1;
    in->padFileCount[pad] = (int32_t)files.size();
    for (size_t i = 0; i < files.size(); ++i)
        std::snprintf(in->padFileLists[pad][i], kPathLength, "%s", files[i].c_str());
}

} // namespace

// The cursor arrives as a float from outside, so values that are no valid index, including NaN and
// 1e30, must fall back to 0 and not be converted into a wild offset. 255 is the last accepted
// position.
TEST(Channel, PathCursorStaysInsideTheBuffer)
{
    Instance in;
    struct Case
    {
        float cursor;
        int position;
    } cases[] = {{0.f, 0},  {17.f, 17}, {255.f, 255},      {300.f, 0},
                 {-4.f, 0}, {1e30f, 0}, {std::nanf(""), 0}};
    for (const Case& c : cases)
    {
        // The buffer is refilled for each case, so an 'A' left by the previous case cannot satisfy
        // the check.
        std::memset(in->currentFile, 'x', sizeof in->currentFile);
        in->setParameter(kCmdPathCursor, c.cursor);
        in->setParameter(kCmdPathChar, (float)'A');
        EXPECT_EQ(in->currentFile[c.position], 'A') << c.cursor;
    }
    // A new path marks the selected pad's list for a new listing.
    in->padListStale[0] = 0;
    // The stale flag and the first entry are set to the opposite of what is expected, so both
    // changes must come from the cursor returning to 0.
    in->padFileLists[0][0][0] = 'q';
    in->setParameter(kCmdPathCursor, 0.f);
    EXPECT_EQ(in->padListStale[0], 1);
    EXPECT_EQ(in->padFileLists[0][0][0], 0);
}

// One float parameter carries the command, and its range selects the operation and often the pad.
// For next file, 3.5 gives trunc(3.5 - 1.5) = pad 2, while 40 gives pad 38 and is dropped. For
// previous file the pad is the value minus 10000.
TEST(Channel, FileCommandCodes)
{
    struct Case
    {
        float value;
        std::vector<std::string> jobs; // what the editor worker is asked, in order
    } cases[] = {
        // Load currentFile into the selected pad (0 and 1, as dropped files send).
        {0.f, {"list 0 0 ", "load 0 51 /kit/kick.wav"}},
        {1.f, {"list 0 0 ", "load 0 51 /kit/kick.wav"}},
        // Next file of pad trunc(v - 1.5) and of the selected pad; previous file.
        {3.5f, {"queueLoad 2 1 /kit/b.wav"}},
        {85.f, {"queueLoad 0 1 /kit/b.wav"}},
        {10002.f, {"queueLoad 2 51 /kit/c.wav"}},
        // Pads beyond 15 from a value are ignored.
        {40.f, {}},
        {10020.f, {}},
        // Unused codes do nothing.
        {99.5f, {}},
        {318.f, {}},
        {321.f, {}},
        // Groove files go to the editor worker.
        {304.f, {"loadGroove -1 0 /kit/kick.wav"}},
        {311.f, {"saveGroove -1 0 /kit/kick.wav"}}, // already has a 4-character extension
    };
    for (const Case& c : cases)
    {
        // A new instance for each case puts the file indexes back to the first file, so "next"
        // yields b.wav and "previous" wraps round to c.wav.
        Instance in;
        for (int p : {0, 2})
            giveFileList(in, p, {"/kit/a.wav", "/kit/b.wav", "/kit/c.wav"});
        sendPath(in, "/kit/kick.wav");
        // Jobs queued while the path was being sent are discarded, so only those caused by the
        // command are compared.
        in.worker->jobs.clear();
        in->setParameter(kCmdFileOperation, c.value);
        EXPECT_EQ(in.worker->jobs, c.jobs) << c.value;
    }
}

TEST(Channel, LoadMarksThePadOnlyWhenTheLoadSucceeded)
{
    Instance in;
    // Held as a std::string copy, because comparing the array with itself later would prove
    // nothing.
    const std::string before = in->prefsPadPaths[0];
    sendPath(in, "/kit/kick.wav");
    in.worker->loadSucceeds = false;
    in->setParameter(kCmdFileOperation, 0.f);
    EXPECT_EQ(in->padHasSample[0], 0);
    // A load that fails leaves the pad's remembered path as it was.
    EXPECT_EQ(in->prefsPadPaths[0], before);
    // The path is not sent again: currentFile survives the failed load, so the same command can be
    // retried.
    in.worker->loadSucceeds = true;
    in->setParameter(kCmdFileOperation, 0.f);
    EXPECT_EQ(in->padHasSample[0], 1);
    EXPECT_STREQ(in->prefsPadPaths[0], "/kit/kick.wav");
    // An empty path does nothing.
    sendPath(in, "");
    // The jobs of the two earlier loads are removed, so an empty list means that the empty path
    // queued nothing.
    in.worker->jobs.clear();
    in->setParameter(kCmdFileOperation, 0.f);
    EXPECT_TRUE(in.worker->jobs.empty());
}

TEST(Channel, NextPreviousAndRandomFiles)
{
    Instance in;
    giveFileList(in, 4, {"/a.wav", "/b.wav", "/c.wav"});
    // Starting on the last of three files makes the very next step wrap.
    in->padFileIndex[4] = 2;
    in->setParameter(kCmdFileOperation, 5.5f); // next of pad 4 wraps to 0
    EXPECT_EQ(in->padFileIndex[4], 0);
    in->setParameter(kCmdFileOperation, 10004.f); // previous of pad 4 wraps to 2
    EXPECT_EQ(in->padFileIndex[4], 2);
    // With three files a picker that allowed repeats would pass all 20 rounds with a chance of
    // about 0.0003, (2/3) to the power 20. The value 54 is 50 plus pad 4.
    for (int i = 0; i < 20; ++i)
    {
        const int before = in->padFileIndex[4];
        in->setParameter(kCmdFileOperation, 54.f); // random never repeats the file
        EXPECT_NE(in->padFileIndex[4], before);
        EXPECT_GE(in->padFileIndex[4], 0);
        EXPECT_LT(in->padFileIndex[4], 3);
    }
    // An empty list does nothing.
    giveFileList(in, 6, {});
    // The three commands below are next, random and previous for pad 6. With a count of 0 there is
    // no index to wrap or draw, so each must return before queueing a job.
    in.worker->jobs.clear();
    in->setParameter(kCmdFileOperation, 7.5f);
    in->setParameter(kCmdFileOperation, 56.f);
    in->setParameter(kCmdFileOperation, 10006.f);
    EXPECT_TRUE(in.worker->jobs.empty());
}

TEST(Channel, NextFileForAllFollowingPadsSkipsMarkedPads)
{
    Instance in;
    for (int p = 0; p < 16; ++p)
        giveFileList(in, p, {"/a.wav", "/b.wav"});
    // The selected pad is sent as pad / 16, so 13/16 selects pad 13.
    in->setParameter(kParamSelectedPad, 13.f / 16.f);
    in->padSkipInSequence[14] = 1;
    in.worker->jobs.clear();
    // Code 100 walks from the selected pad to the last one. Pad 14 is marked and left out, which
    // leaves 13 and 15; pads before 13 are not touched.
    in->setParameter(kCmdFileOperation, 100.f);
    EXPECT_EQ(in.worker->jobs,
              (std::vector<std::string>{"queueLoad 13 1 /b.wav", "queueLoad 15 1 /b.wav"}));
}

// Pads 3 and 4 get the same altered state. Only pad 3 is selected, so pad 4 shows whether code 200
// reaches too far, and then serves for the code that resets all pads.
TEST(Channel, InitialisingPads)
{
    Instance in;
    in->setParameter(kParamSelectedPad, 3.f / 16.f);
    for (int p : {3, 4})
    {
        in->padHasSample[p] = 1;
        std::strcpy(in->padNames[p], "Kick");
        in->padVol[p] = 0.2f;
        in->padFilterType[p] = 1.f;
        // padFilterOn is derived from padFilterType and is not updated by the plain assignment
        // above. Without this call the later check for 0 would not show a reset.
        in->updateFilterMode(p);
        in->padMute[p] = 1;
    }
    in.worker->params.clear();
    in->setParameter(kCmdFileOperation, 200.f);
    EXPECT_EQ(in->padHasSample[3], 0);
    // This name has no padding, unlike the six-character "Pad 4 " of a fresh kit.
    EXPECT_STREQ(in->padNames[3], "Pad 4");
    EXPECT_FLOAT_EQ(in->padVol[3], 0.7937005f);
    EXPECT_EQ(in->padFilterOn[3], 0);
    EXPECT_EQ(in->padMute[3], 0);
    EXPECT_EQ(in->padHasSample[4], 1); // only the selected pad
    EXPECT_EQ(in.worker->count(kMsgRefresh), 1);
    EXPECT_EQ(in.worker->count(kParamFilterType), 1);

    // The fraction matters: 200.0 resets the selected pad including its mute, 200.8 resets all
    // pads but leaves pad 4's mute at 1.
    in->setParameter(kCmdFileOperation, 200.8f); // all pads, mute and mode kept
    EXPECT_EQ(in->padHasSample[4], 0);
    EXPECT_EQ(in->padMute[4], 1);
    EXPECT_EQ(in->dynamicsKeyPad, -1);
}

// The fraction after 201 widens the scope. With .0 only the selected pad's current pattern is
// cleared; .1 adds the other pads, .2 the other patterns of the chain, .3 both, and .6 the other
// chains as well.
TEST(Channel, ClearingPatterns)
{
    struct Case
    {
        float value;
        bool otherPad;     // pad 1 cleared too
        bool otherPattern; // pattern 5 of the selected chain cleared too
        bool otherChain;   // chain 3 cleared too
    } cases[] = {
        {201.0f, false, false, false}, {201.1f, true, false, false}, {201.2f, false, true, false},
        {201.3f, true, true, false},   {201.6f, true, true, true},
    };
    for (const Case& c : cases)
    {
        Instance in;
        // Marks eight patterns, two pads by two chains by two patterns, with a value that is not a
        // default: step 2 of lane 0 is 0 or 3/16 in a fresh kit. A pattern still holding 0.9 was
        // therefore not cleared.
        for (int p : {0, 1})
            for (int ch : {0, 3})
                for (int k : {0, 5})
                    in->pattern(p, ch, k).lanes[0][2] = 0.9f;
        in->chainLength[0][0] = 3;
        in->setParameter(kCmdFileOperation, c.value);
        EXPECT_NE(in->pattern(0, 0, 0).lanes[0][2], 0.9f) << c.value;
        EXPECT_EQ(in->pattern(1, 0, 0).lanes[0][2] != 0.9f, c.otherPad) << c.value;
        EXPECT_EQ(in->pattern(0, 0, 5).lanes[0][2] != 0.9f, c.otherPattern) << c.value;
        EXPECT_EQ(in->pattern(0, 3, 0).lanes[0][2] != 0.9f, c.otherChain) << c.value;
        // The chain length returns to 0 only when all patterns of the chain are cleared; clearing
        // a single pattern leaves the 3 in place.
        EXPECT_EQ(in->chainLength[0][0] == 0, c.otherPattern) << c.value;
    }
}

// The kind's extension is added only if the path has no four-character one yet, so ".abc" is kept
// although it is not a groove extension. The path "ab" is shorter than an extension, and the test
// for one must cope with that.
TEST(Channel, SaveAppendsTheKindsExtension)
{
    struct Case
    {
        const char* path;
        float value;
        const char* saved;
    } cases[] = {
        {"/g/swing", 311.f, "saveGroove -1 0 /g/swing.vgr"},
        {"/g/swing.vgr", 311.f, "saveGroove -1 0 /g/swing.vgr"},
        {"/g/swing.abc", 311.f, "saveGroove -1 0 /g/swing.abc"},
        {"ab", 311.f, "saveGroove -1 0 ab.vgr"},
    };
    for (const Case& c : cases)
    {
        Instance in;
        sendPath(in, c.path);
        in->setParameter(kCmdFileOperation, c.value);
        ASSERT_EQ(in.worker->jobs.size(), 1u) << c.path;
        EXPECT_EQ(in.worker->jobs[0], c.saved);
    }
    // A kit save remembers the base name for the browser.
    Instance in;
    // The extension is written back into currentFile itself, and the remembered name is what
    // follows the last slash, spaces included.
    sendPath(in, "/Kits/My Kit");
    in->setParameter(kCmdFileOperation, 307.f);
    EXPECT_STREQ(in->currentFile, "/Kits/My Kit.vdk");
    EXPECT_STREQ(in->rememberedFileNames[0], "My Kit.vdk");
}

// Without a terminator in the 256 bytes, any string function would read past the buffer. Both a
// load and a save must therefore refuse before using the path, report it on stderr and queue no
// job.
TEST(Channel, OverlongPathsAreRefused)
{
    Instance in;
    std::memset(in->currentFile, 'a', sizeof in->currentFile); // no terminator anywhere
    testing::internal::CaptureStderr();
    in->setParameter(kCmdFileOperation, 0.f);
    in->setParameter(kCmdFileOperation, 307.f);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(in.worker->jobs.empty());
    EXPECT_NE(err.find("too long"), std::string::npos);
}

// The value minus 2 is the index into the browser's paths: 3 loads entry 1, b.vgr; 1 gives -1, the
// root; 4 gives 2, past the two entries. The category decides which kind of job is queued and
// which remembered name is updated.
TEST(Channel, BrowserLoad)
{
    Instance in;
    in.worker->browserPaths = {"/MorvaData/Grooves/a.vgr", "/MorvaData/Grooves/b.vgr"};
    in->browserCategory = 4; // grooves
    struct Case
    {
        float value;
        std::vector<std::string> jobs;
    } cases[] = {
        {0.2f, {}}, // below 0.5
        {1.f, {}},  // root entry -1
        {3.f, {"loadGroove -1 0 /MorvaData/Grooves/b.vgr"}},
        {4.f, {}}, // beyond the browser's table
    };
    for (const Case& c : cases)
    {
        in.worker->jobs.clear();
        in.worker->params.clear();
        in->setParameter(kCmdBrowserLoad, c.value);
        EXPECT_EQ(in.worker->jobs, c.jobs) << c.value;
        // The editor is refreshed only when something was loaded.
        EXPECT_EQ(in.worker->count(kMsgRefresh), c.jobs.empty() ? 0 : 1) << c.value;
    }
    EXPECT_STREQ(in->rememberedFileNames[4], "b.vgr");
}

TEST(Channel, FolderStringsReadBackOneCharacterAtATime)
{
    Instance in;
    std::strcpy(in->contentFolders[3], "/data/Scores/");
    std::strcpy(in->contentFolders[4], "/data/Grooves/");
    std::strcpy(in->contentFolders[7], "/data");
    std::strcpy(in->contentFolders[6], "/wav/\xC3\xA9");
    // Setting the selector rewinds to the first character, and each getParameter then returns the
    // next one, so reading has a side effect and the order of calls matters.
    auto read = [&](float selector, int n)
    {
        in->setParameter(kCmdSelectReadString, selector);
        std::string s;
        for (int i = 0; i < n; ++i)
            s += (char)(int)in->getParameter(kCmdSelectReadString);
        return s;
    };
    EXPECT_EQ(read(10.f, 5), "/data");
    EXPECT_EQ(read(11.f, 14), "/data/Grooves/");
    EXPECT_EQ(read(666.f, 5), "/data");
    // Five reads pass over "/wav/". The sixth byte is 0xC3, 195 as unsigned and -61 as signed.
    in->setParameter(kCmdSelectReadString, 668.f);
    for (int i = 0; i < 5; ++i)
        in->getParameter(kCmdSelectReadString);
    EXPECT_LT(in->getParameter(kCmdSelectReadString), 0.f); // a byte above 127 reads negative
    in->contentFolders[5][0] = 0;
    in->setParameter(kCmdSelectReadString, 12.f);
    EXPECT_EQ(in->getParameter(kCmdSelectReadString), 0.f); // folder 5 is empty
    in->setParameter(kCmdSelectReadString, 99.f);
    EXPECT_EQ(in->getParameter(kCmdSelectReadString), 0.f); // no such folder
}

TEST(Channel, ValueDisplayAndItsCountdown)
{
    Instance in;
    // A parameter change also makes that parameter the displayed one; 0.42 is shown as 42,
    // right-aligned in a 15-character line.
    in->setParameter(kParamResonance, 0.42f); // the selected pad's resonance
    EXPECT_EQ(in->displayIndex, kParamResonance);
    EXPECT_EQ(in.display(kMsgShowParameter), "Reso 1:      42");
    EXPECT_EQ(in.display(kMsgShowParameter).size(), 15u);

    in->setParameter(kCmdShowValue, (float)kParamShuffle);
    EXPECT_EQ(in->displayIndex, kParamShuffle);
    EXPECT_EQ(in->displayCountdown, 96000);

    // The block function counts it down; below 1 the display returns to the pad line.
    std::vector<float> buf(512 * 16);
    float* out[16];
    for (int c = 0; c < 16; ++c)
        out[c] = buf.data() + 512 * c;
    AEffect* e = in->getAeffect();
    in.worker->params.clear();
    // 187 blocks leave 96000 - 95744 = 256 frames on the countdown. The next block takes it to
    // -256, below 1, which resets the index to 0 and notifies the editor once.
    for (int block = 0; block < 187; ++block)
        e->processReplacing(e, nullptr, out, 512);
    EXPECT_EQ(in->displayIndex, kParamShuffle); // 187 x 512 = 95744 < 96000
    e->processReplacing(e, nullptr, out, 512);
    EXPECT_EQ(in->displayIndex, 0);
    EXPECT_EQ(in.worker->count(kMsgShowParameter), 1);

    // The idle line tells the editor the pad's length and rate first.
    in.worker->params.clear();
    // Asking for the idle text also sends six parameter messages to the editor, so the list is
    // cleared first to make their positions checkable.
    EXPECT_EQ(in.display(kMsgShowParameter), " (no file loaded) ");
    ASSERT_EQ(in.worker->params.size(), 6u);
    EXPECT_EQ(in.worker->params[0], std::make_pair(kMsgDisplayField, 0.f));
    EXPECT_EQ(in.worker->params[3], std::make_pair(kMsgDisplayValue, 44100.f));

    // 806 never shows itself.
    in->setParameter(kCmdShowValue, (float)kMsgShowParameter);
    EXPECT_EQ(in.display(kMsgShowParameter), std::string(15, ' '));
}

TEST(Channel, PadInfoLines)
{
    Instance in;
    in->displayIndex = 0; // the pad line, not a parameter
    in->padHasSample[0] = 1;
    // 88200 frames at 44100 are 2.0000 seconds. Read as a loop of four beats, the same length
    // gives 4 x 60 / 2 = 120 BPM.
    in->padSampleLength[0] = 88200;
    EXPECT_EQ(in.display(kMsgShowParameter), "oneshot length (seconds):   2.0000  ");
    in->padMode[0] = 1.f; // a loop of 88200 frames at 44.1 kHz: 120 BPM
    in->padFilePart[0] = 1;
    in->padCopies[0] = 2;
    const std::string line = in.display(kMsgShowParameter);
    EXPECT_EQ(line.size(), 36u);
    EXPECT_EQ(line.substr(0, 10), "BPM: 120.0");
    EXPECT_EQ(line.substr(11, 10), "file%:1/1 ");
    EXPECT_EQ(line.substr(25, 10), "copies: 2 ");
    // A saved tempo above zero takes precedence: it replaces the whole loop line, including the
    // file and copies fields.
    in->padSavedTempo[0] = 98.5f;
    EXPECT_EQ(in.display(kMsgShowParameter), "from host preset (BPM: 98.500  )            ");
}

// The short name drops the folder, the extension, separators, the "VN" prefix and the leading zero
// of "01", but keeps the zero of "10". Both slash styles end a folder. The 23 characters of
// "averylongsamplenamehere" are cut to the first ten plus the last four, "averylongs" and "here".
TEST(Channel, PadTexts)
{
    Instance in;
    struct Case
    {
        const char* path;
        const char* shortName; // 696 + p
        const char* pathLine;  // 805
    } cases[] = {
        {"", "  ", "pad  1:   (no path ) "},
        {"/kits/VN_Kick-01_hard.wav", "Kick1hard", "pad  1:  VN_Kick-01_hard.wav"},
        {"C:\\S\\Snare 10.aif", "Snare10", "pad  1:  Snare 10.aif"},
        {"/x/a_very_long_sample_name_here.wav", "averylongshere",
         "pad  1:  a_very_long_sample_name_here.wav"},
        {"embedded.wav", "embedded", "pad  1:  embedded.wav"},
        {"ab", "ab", "pad  1:  pad wav is embedded or missing! "},
    };
    for (const Case& c : cases)
    {
        // The same pad is overwritten for each case, so both texts must be built from the current
        // path at the time of the query.
        std::snprintf(in->padPaths[0], kPathLength, "%s", c.path);
        EXPECT_EQ(in.display(kQueryPadFileName), c.shortName) << c.path;
        EXPECT_EQ(in.display(kQueryPadPathLine), c.pathLine) << c.path;
    }
    std::strcpy(in->padNames[5], "Clap");
    // The pad is encoded in the query index, and the name comes back as stored, without padding.
    EXPECT_EQ(in.display(kQueryPadName + 5), "Clap");
}
