// Files dropped on the pads (the hover marks, one file a pad in order, what
// is refused) and the drag-out's offers (the sample file, the renders with
// their names, the chains as MIDI), in the open headless window.
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "controls/DrumPad.h"
#include "engine/MorvaDSP.h"
#include "platform/os/OsDialogs.h"
#include "platform/sound/SoundFile.h"
#include "tests/editor/MenuHarness.h"
#include "tests/engine/export/SmfReader.h"
#include "tests/files/SoundFixtures.h"

using namespace wintest;

namespace
{

// Pads count from 0, eight to a row, 72 pixels apart across and 27 down. Pad 13 is in column 5 of
// row 1, so its centre is (12 + 360 + 34, 329 + 27 + 11) = (406, 367). The numbers must follow the
// editor's layout, or presses land elsewhere.
CPoint padCentre(int i)
{
    return CPoint(12 + 72 * (i % 8) + 34, 329 + 27 * (i / 8) + 11);
}

std::string wavFile(const std::string& folder, const std::string& name, int frames = 600)
{
    std::string path = folder + "/" + name;
    morva::test::writeFile(path,
                           morva::test::wavPcm(morva::test::makeIntSignal(16, 2, frames), 44100));
    return path;
}

bool fileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<uint8_t> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The pads selected and the files loaded, as the calls show them.
std::vector<Call> loadCalls(const std::vector<Call>& calls)
{
    std::vector<Call> out;
    // 745 selects a pad by its index / 16. 818 carries several commands told apart by their value
    // (1 after a dropped file, 319 and a fraction for a pad's render, 320 for the kit's, 314 for
    // MIDI), so the tests compare values too.
    for (const Call& c : calls)
        if (c.index == 745 || c.index == 818) out.push_back(c);
    return out;
}

// Replaces the editor's clock so that render names can be predicted. std::tm counts years from
// 1900 and months from 0, so month 11 appears as 12 in the expected names.
bool fixedClock(std::tm& t)
{
    t = {};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 17;
    t.tm_hour = 9;
    t.tm_min = 31;
    t.tm_sec = 5;
    return true;
}

struct FileDropsTest : MenuTest
{
    // The base class must run first: it sets MORVA_USER_DIR, and the last line builds a string
    // from that variable, which needs a non-null pointer.
    void SetUp() override
    {
        MenuTest::SetUp();
        files = freshFolder(std::string("drops-") +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // localClock is a static of ADEditor and outlives the window. The old function is kept
        // here and put back in TearDown, or later tests would run on the fixed time.
        savedClock = ADEditor::localClock;
        ADEditor::localClock = fixedClock;
        base = std::string(std::getenv("MORVA_USER_DIR")) + "/Vund/Morva";
    }
    void TearDown() override
    {
        ADEditor::localClock = savedClock;
        MenuTest::TearDown();
    }
    std::string files;
    std::string base;
    bool (*savedClock)(std::tm&) = nullptr;
};

} // namespace

// The offered paths with forward slashes (the Windows build joins the per-user
// folder's files with backslashes).
static std::vector<std::string> offered(const std::vector<std::string>& paths)
{
    std::vector<std::string> out;
    for (const std::string& p : paths)
        out.push_back(wintest::forwardSlashes(p));
    return out;
}

TEST_F(FileDropsTest, AHoverMarksThePadsTheDragWouldFill)
{
    MenuWindow w("");
    for (int first : {0, 13, 15})
        for (int count : {1, 3, 20})
        {
            CDragContainer drag;
            for (int k = 0; k < count; ++k)
                drag.addFile(("/x/" + std::to_string(k) + ".wav").c_str());
            w.frame->idle(); // every pad drawn: nothing dirty
            const CPoint at = padCentre(first);
            w.frame->onDragEnter(&drag, at);
            for (int i = 0; i < 16; ++i)
            {
                // Files past pad 15 have no pad to mark. With first 13, three files light pads 13
                // to 15, and twenty files light the same three.
                const bool lit = i >= first && i < first + count;
                EXPECT_EQ(w.editor->pads[i]->dropHover, lit) << first << " " << count << " " << i;
                EXPECT_EQ(w.editor->pads[i]->isDirty(), lit) << first << " " << count << " " << i;
            }
            // Draws the lit pads, which clears their dirty flags. Without it the check after the
            // leave could not tell an old redraw request from a new one.
            w.frame->idle();
            w.frame->onDragLeave(&drag, at);
            for (int i = 0; i < 16; ++i)
            {
                EXPECT_FALSE(w.editor->pads[i]->dropHover);
                EXPECT_FALSE(w.editor->pads[i]->isDirty()) << "leaving asks for no redraw";
            }
        }

    // A drag moving on from pad 1 to pad 14 marks what it would fill there.
    CDragContainer three;
    for (int k = 0; k < 3; ++k)
        three.addFile("/x/y.wav");
    w.frame->onDragEnter(&three, padCentre(0));
    w.frame->onDragMove(&three, padCentre(13));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(w.editor->pads[i]->dropHover, i >= 13) << i;
    w.frame->onDragLeave(&three, padCentre(13));
}

TEST_F(FileDropsTest, DroppedFilesLoadOneAPadFromThePadUnderTheDrop)
{
    std::vector<std::string> paths;
    for (int k = 0; k < 20; ++k)
        paths.push_back(wavFile(files, "s" + std::to_string(k) + ".wav"));
    for (int first : {0, 13, 15})
        for (int count : {1, 3, 20})
        {
            MenuWindow w("");
            CDragContainer drag;
            for (int k = 0; k < count; ++k)
                drag.addFile(paths[k].c_str());
            // Set by hand because no onDragEnter comes before this drop; the drop itself has to
            // clear the mark.
            w.editor->pads[first]->dropHover = true;
            bool accepted = false;
            const auto calls =
                w.record([&] { accepted = w.frame->onDrop(&drag, padCentre(first)); });
            // Index of the last pad filled: first 13 with 20 files gives min(33, 16) - 1 = 15, and
            // first 0 with 3 files gives 2.
            const int last = std::min(first + count, 16) - 1;
            std::vector<Call> expected;
            for (int q = first; q <= last; ++q)
            {
                // The pad is selected before its file is loaded, since the load command names no
                // pad. Pad 13 is sent as 13 / 16 = 0.8125, which a float holds exactly.
                expected.push_back(S(745, q / 16.f));
                expected.push_back(S(818, 1));
            }
            EXPECT_EQ(loadCalls(calls), expected) << first << " " << count;
            EXPECT_TRUE(accepted);
            for (int q = 0; q < 16; ++q)
            {
                const bool filled = q >= first && q <= last;
                EXPECT_EQ(w.effect->padHasSample[q] != 0, filled) << q;
                if (filled)
                {
                    EXPECT_EQ(w.effect->padPaths[q], paths[q - first]);
                }
                EXPECT_FALSE(w.editor->pads[q]->dropHover);
            }
            EXPECT_EQ(w.effect->selectedPad, last) << "the last loaded pad stays selected";
        }
}

TEST_F(FileDropsTest, WhatDoesNotLoadIsRefusedAndThePadKeepsItsSample)
{
    MenuWindow w("");
    const std::string kept = wavFile(files, "kept.wav");
    const std::string other = wavFile(files, "other.wav");
    const std::string notSound = files + "/notes.wav";
    // The name ends in .wav, so the refusal has to come from the content.
    std::ofstream(notSound) << "not a sound file at all";
    const std::string fifo = files + "/pipe.wav";
#if !defined(_WIN32)
    // A plain blocking open of a pipe waits for a writer, and none comes here. The drop must
    // refuse it before such an open, or the test hangs.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
#endif // (Windows has no named pipes in folders: there it is one more missing file)
    const std::string folder = files + "/folder.wav";
    makeFolder(folder);

    // Pad 2 holds a sample and its folder's list.
    CDragContainer first;
    first.addFile(kept.c_str());
    ASSERT_TRUE(w.frame->onDrop(&first, padCentre(2)));
    const int index = w.effect->padFileIndex[2];
    const int count = w.effect->padFileCount[2];
    ASSERT_GT(count, 0);
    const std::string entry = w.effect->padFileLists[2][index];
    const std::string prefsPath = w.effect->prefsPadPaths[2];

    for (const std::string& bad : {folder, fifo, notSound, files + "/missing.wav"})
    {
        CDragContainer drag;
        drag.addFile(bad.c_str());
        const uint32_t loads = w.editor->samplesLoaded;
        // With nothing loaded from the drop, onDrop returns false. The mixed drop further down
        // loads one of its items and returns true.
        EXPECT_FALSE(w.frame->onDrop(&drag, padCentre(2))) << bad;
        EXPECT_EQ(w.editor->samplesLoaded, loads);
        EXPECT_TRUE(w.effect->padHasSample[2]);
        EXPECT_EQ(w.effect->padPaths[2], kept) << bad;
        EXPECT_EQ(w.effect->prefsPadPaths[2], prefsPath) << bad;
        EXPECT_EQ(w.effect->padFileIndex[2], index) << bad;
        EXPECT_EQ(w.effect->padFileCount[2], count) << bad;
        EXPECT_EQ(w.effect->padFileLists[2][index], entry) << bad;
    }

    // A path the engine cannot hold whole is refused with a message, never cut;
    // the next file still goes to the next pad. A text item ends the drop.
    const std::string longPath = "/" + std::string(300, 'a') + ".wav";
    // The path above has 1 + 300 + 4 = 305 characters. Though refused, it still uses up pad index
    // 5, so other.wav lands on 6, and the text item keeps kept.wav from reaching 7.
    CDragContainer mixed;
    mixed.addFile(longPath.c_str());
    mixed.addFile(other.c_str());
    mixed.addText("http://example.org/x.wav");
    mixed.addFile(kept.c_str());
    dialogs.calls.clear();
    const auto calls = w.record([&] { EXPECT_TRUE(w.frame->onDrop(&mixed, padCentre(5))); });
    EXPECT_EQ(loadCalls(calls), (std::vector<Call>{S(745, 6 / 16.f), S(818, 1)}));
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_NE(dialogs.calls[0].text.find("too long"), std::string::npos);
    EXPECT_FALSE(w.effect->padHasSample[5]);
    EXPECT_EQ(w.effect->padPaths[6], other);
    EXPECT_FALSE(w.effect->padHasSample[7]);
}

TEST_F(FileDropsTest, RenderNamesCarryTheLocalTimeAndThePadNumber)
{
    struct Case
    {
        // The pad counts from 1 here, and 0 stands for the whole kit, which puts mix where the pad
        // number goes.
        int year, month, day, hour, minute, second, pad;
        const char* name;
    };
    const Case cases[] = {
        {2026, 12, 17, 9, 31, 5, 7, "Mrv_261217093105_07.wav"},
        {2027, 2, 3, 7, 4, 9, 10, "Mrv_270203070409_10.wav"},
        {2000, 1, 1, 0, 0, 0, 16, "Mrv_000101000000_16.wav"},
        {2099, 12, 31, 23, 59, 59, 1, "Mrv_991231235959_01.wav"},
        {2026, 12, 17, 9, 31, 5, 0, "Mrv_261217093105_mix.wav"},
    };
    for (const Case& c : cases)
    {
        std::tm t{};
        t.tm_year = c.year - 1900;
        t.tm_mon = c.month - 1;
        t.tm_mday = c.day;
        t.tm_hour = c.hour;
        t.tm_min = c.minute;
        t.tm_sec = c.second;
        char name[64];
        ASSERT_TRUE(ADEditor::renderFileName(t, c.pad, name, sizeof name));
        EXPECT_STREQ(name, c.name);
        // A name takes 4 + 12 + 3 + 4 = 23 characters and a terminator. Ten bytes are too few, so
        // the call returns false and empties the buffer, which still held the full name from the
        // call above.
        EXPECT_FALSE(ADEditor::renderFileName(t, c.pad, name, 10)) << "never cut";
        EXPECT_STREQ(name, "");
    }
}

TEST_F(FileDropsTest, APadDraggedOutOfTheWindowOffersItsSampleOrARender)
{
    MenuWindow w("");
    HeadlessWindow* window = w.frame->getHeadlessWindow();
    ASSERT_NE(window, nullptr);
    std::vector<int> guiOpenDuring;
    // Runs while the drag-out is under way. guiOpen must be 0 during it and 1 again afterwards;
    // the checks below read the first from this list.
    window->duringDragOut = [&](const char*) { guiOpenDuring.push_back(w.editor->guiOpen); };
    const std::string sample =
        wavFile(files, "a-sample-with-a-name-longer-than-the-list-compares.wav", 4410);
    // Sorts before the sample, so the sample is not the first entry of the pad's folder list, and
    // offering the first entry by mistake would fail. It has to exist before the drop.
    wavFile(files, "0-first-in-its-folder.wav");
    CDragContainer drop;
    drop.addFile(sample.c_str());
    ASSERT_TRUE(w.frame->onDrop(&drop, padCentre(3)));

    auto dragOut = [&](int pad, long word)
    {
        window->dragOuts.clear();
        guiOpenDuring.clear();
        return w.record(
            [&]
            {
                w.frame->mouseDown(padCentre(pad).x, padCentre(pad).y, word);
                w.frame->mouseMoved(padCentre(pad).x, 702, word);
                w.frame->mouseUp(padCentre(pad).x, 702, 0);
            });
    };

    // A plain press: the file the pad plays.
    dragOut(3, kLButton);
    EXPECT_EQ(window->dragOuts, std::vector<std::string>{sample});
    EXPECT_EQ(guiOpenDuring, std::vector<int>{0});
    EXPECT_EQ(w.editor->guiOpen, 1);
    // A pad without a sample offers nothing.
    dragOut(4, kLButton);
    EXPECT_TRUE(window->dragOuts.empty());
    EXPECT_EQ(w.editor->guiOpen, 1);

    // Control+Alt: a render of the pad, named by the selected pad (pad 7 here).
    w.effect->setParameter(745, 6 / 16.f);
    const std::string renders = base + "/Renders";
    ASSERT_FALSE(fileExists(renders + "/x")) << "no Renders folder yet";
    auto calls = dragOut(3, kControl | kAlt | kLButton);
    const std::string padRender = renders + "/Mrv_261217093105_07.wav";
    EXPECT_EQ(offered(window->dragOuts), std::vector<std::string>{padRender});
    EXPECT_EQ(guiOpenDuring, std::vector<int>{0});
    // The dragged pad rides in the fraction: 3 * 0.01 + 319 = 319.03. No 745 call is expected, so
    // the drag leaves the selection alone.
    EXPECT_EQ(loadCalls(calls), std::vector<Call>{S(818, 3 * 0.01f + 319)});
    EXPECT_EQ(forwardSlashes(w.effect->currentFile), padRender);
    EXPECT_EQ(w.editor->pads[3]->padDragMode, 0);
    EXPECT_EQ(w.editor->guiOpen, 1);
    SoundReader reader;
    ASSERT_EQ(reader.open(padRender.c_str()), kSoundOk);
    EXPECT_EQ(reader.channels(), 2);
    EXPECT_GT(reader.frames(), 0);

    // Shift+Control+Alt: a render of the kit.
    calls = dragOut(3, kShift | kControl | kAlt | kLButton);
    const std::string kitRender = renders + "/Mrv_261217093105_mix.wav";
    EXPECT_EQ(offered(window->dragOuts), std::vector<std::string>{kitRender});
    EXPECT_EQ(loadCalls(calls), std::vector<Call>{S(818, 320)});
    SoundReader kit;
    EXPECT_EQ(kit.open(kitRender.c_str()), kSoundOk);

    // Other words offer nothing, also when a caller asks with them.
    window->dragOuts.clear();
    for (int32_t word : {0, 34, 66, 82})
    {
        // The handler is called directly, with the button word set on the pad beforehand, so that
        // these words are tried without a mouse gesture.
        w.editor->pads[3]->lastMouseButtons = word;
        w.editor->onFilesDragged(w.editor->pads[3], nullptr, true);
    }
    EXPECT_TRUE(window->dragOuts.empty());
    EXPECT_EQ(w.editor->guiOpen, 1);
}

TEST_F(FileDropsTest, ACopyDragBroughtBackOverTheWindowStaysTheCopy)
{
    MenuWindow w("");
    HeadlessWindow* window = w.frame->getHeadlessWindow();
    CDragContainer drop;
    drop.addFile(wavFile(files, "one.wav").c_str());
    ASSERT_TRUE(w.frame->onDrop(&drop, padCentre(1)));
    // The drag-out ends with the pointer released over pad 9.
    window->duringDragOut = [&](const char*)
    {
        // Puts the pointer inside the window, over pad 9 with no button held, by the time the
        // drag-out returns, so that the gesture can end as a copy between pads.
        window->pointerKnown = true;
        window->pointer = padCentre(9);
        window->pointerButtons = 0;
    };
    const auto calls = w.record(
        [&]
        {
            w.frame->mouseDown(padCentre(1).x, padCentre(1).y, kControl | kAlt | kLButton);
            // x = -2 lies left of the window, which starts the drag-out. No mouseUp is sent,
            // because the release already took place during the drag.
            w.frame->mouseMoved(-2, 300, kControl | kAlt | kLButton);
        });
    window->pointerKnown = false;
    ASSERT_EQ(window->dragOuts.size(), 1u);
    std::vector<Call> copy;
    for (const Call& c : calls)
        if (c.index == 745 || c.index == 825 || c.index == 827) copy.push_back(c);
    // Source pad 1 is selected (0.0625) before 825, and target pad 9 (0.5625) before 827. The
    // order matters: each command follows the selection of its pad.
    EXPECT_EQ(copy, (std::vector<Call>{S(745, 1 / 16.f), S(825, 6), S(745, 9 / 16.f), S(827, 1)}));
}

TEST_F(FileDropsTest, TheSequenceSelectorDraggedOutOffersTheChainsAsMidi)
{
    MenuWindow w("");
    HeadlessWindow* window = w.frame->getHeadlessWindow();
    CControl* selector = w.at(3);
    ASSERT_NE(selector, nullptr);
    const CPoint at = selector->getViewSize().getCenter();
    const std::string midi = base + "/temp.mid";
    std::ofstream(midi) << "an old offer";
    for (int round = 0; round < 2; ++round)
    {
        window->dragOuts.clear();
        const auto calls = w.record(
            [&]
            {
                w.frame->mouseDown(at.x, at.y, kLButton);
                // No mouseUp follows, so the second round begins with a new press and relies on
                // the drag-out having ended the first gesture.
                w.frame->mouseMoved(at.x, -4, kLButton);
            });
        EXPECT_EQ(offered(window->dragOuts), std::vector<std::string>{midi});
        // 314 is 300 + 14, the same command the menu's "Export Midi File" entry sends.
        EXPECT_EQ(loadCalls(calls), std::vector<Call>{S(818, 314)});
        const smf::File file = smf::read(fileBytes(midi));
        EXPECT_TRUE(file.ok) << file.error;
        EXPECT_EQ(file.tracks, 1);
        EXPECT_EQ(w.editor->guiOpen, 1);
    }
}
