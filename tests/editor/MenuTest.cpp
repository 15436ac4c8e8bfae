// The main menu, the copy menu and the Load Loop button on the open window,
// with scripted dialogs: which dialog each entry opens (title, file type,
// folder) and which engine calls follow.
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "controls/DrumPad.h"
#include "controls/MyCKickstepseq.h"
#include "engine/MorvaDSP.h"
#include "platform/os/OsDialogs.h"
#include "state/ParamIndex.h"
#include "tests/editor/MenuHarness.h"
#include "tests/files/FilesHarness.h"
#include "tests/files/SoundFixtures.h"

using namespace wintest;

namespace
{

struct FileEntry
{
    // A pointer to member, so that the table names the submenu and the loop finds it in the open
    // window's editor with ->*.
    COptionMenu* ADEditor::*menu;
    long entry;
    // Runs from 0 to 6 for loads and from 7 to 14 for saves. It picks the folder query (819) and
    // the final command, 300 + code: Save Score has code 10 and sends 310.
    int32_t code;
    const char* title;
    const char* extension;
    const char* folder; // below the content root
    bool save;
};

} // namespace

TEST_F(MenuTest, LoadAndSaveEntriesOpenTheirDialogAndSendThePathThenTheCommand)
{
    MenuWindow w(root);
    const FileEntry table[] = {
        {&ADEditor::loadMenu, 0, 0, "Load Drumkit", "vdk", "/Kits/", false},
        {&ADEditor::loadMenu, 1, 1, "Load Pattern (all pages on Current Seq to Selected Pad)",
         "vpa", "/Pad Patterns/", false},
        {&ADEditor::loadMenu, 2, 2, "Load Pattern Seq (all pads on current Seq)", "vpq",
         "/Kit Patterns/", false},
        {&ADEditor::loadMenu, 3, 3, "Load Score (All Patterns to All Pads)", "vps", "/Scores/",
         false},
        {&ADEditor::loadMenu, 4, 4, "Load Groove", "vgr", "/Grooves/", false},
        {&ADEditor::loadMenu, 5, 5, "Load Machine State - Cubase Preset (.fxp)", "fxp", "/Presets/",
         false},
        {&ADEditor::loadMenu, 6, 6, "Load Midi Out Map (.vmo)", "vmo", "/MIDI Out Maps/", false},
        {&ADEditor::saveMenu, 0, 7, "Save Drumkit (samples and their settings) last0.v", "vdk",
         "/Kits/", true},
        {&ADEditor::saveMenu, 1, 8, "Save Pattern (Current Seq, one Pad) last1.v", "vpa",
         "/Pad Patterns/", true},
        {&ADEditor::saveMenu, 2, 9, "Save Pattern Seq (all pads of Current Seq) last2.v", "vpq",
         "/Kit Patterns/", true},
        {&ADEditor::saveMenu, 3, 10, "Save Score (all Pattern Memory) last3.v", "vps", "/Scores/",
         true},
        {&ADEditor::saveMenu, 4, 11, "Save Groove last4.v", "vgr", "/Grooves/", true},
        {&ADEditor::saveMenu, 5, 12, "Save Machine State (.fxp) last5.v", "fxp", "/Presets/", true},
        {&ADEditor::saveMenu, 6, 13, "Save Midi Out Map", "vmo", "/MIDI Out Maps/", true},
        {&ADEditor::saveMenu, 7, 14, "Export Midi File", "mid", "", true},
    };
    for (const FileEntry& e : table)
    {
        SCOPED_TRACE(e.title);
        COptionMenu* sub = w.editor->*e.menu;
        const std::string chosen = root + "/chosen" + std::to_string(e.code);
        // The title of a save names the last file of its kind (loads above remember too).
        if (e.code >= 7 && e.code <= 12)
            std::snprintf(w.dsp()->rememberedFileNames[e.code - 7], 64, "last%d.v", e.code - 7);
        // The folder is read back (the kind's, or the root for MIDI files); a
        // cancelled dialog sends nothing more.
        const Call folder =
            S(819, e.code == 6 || e.code == 13 || e.code == 14 ? 666.f : (float)e.code);
        dialogs.queueFile("");
        auto calls = w.record([&] { ASSERT_TRUE(w.editor->mainMenu->chooseEntry(e.entry, sub)); });
        // After a cancel the folder query is the one call made. Codes 6, 13 and 14 ask with 666,
        // the others with their own code, so Load Groove sends 819 with 4.
        EXPECT_EQ(calls, std::vector<Call>{folder});
        ASSERT_FALSE(dialogs.calls.empty());
        const auto& d = dialogs.calls.back();
        EXPECT_EQ(d.kind, os::HeadlessDialogs::Call::file);
        EXPECT_EQ(d.caption, e.title);
        EXPECT_EQ(forwardSlashes(d.text), root + e.folder);
        EXPECT_EQ(d.save, e.save);
        EXPECT_EQ(d.extensions, std::vector<std::string>{e.extension});

        dialogs.queueFile(chosen.c_str());
        calls = w.record([&] { w.editor->mainMenu->chooseEntry(e.entry, sub); });
        // The whole buffer of 255 characters is expected though the path is shorter: the text ends
        // at the first 0 and the count goes on.
        EXPECT_EQ(sentPaths(calls), std::vector<std::string>{chosen + " 255"});
        EXPECT_EQ(afterPaths(calls), (std::vector<Call>{folder, S(818, 300.f + (float)e.code)}));
    }
}

TEST_F(MenuTest, ExportsInitEntriesAndLabels)
{
    MenuWindow w(root);
    ADEditor* e = w.editor;
    // Indexed by entry - 8, so entry 10 sends 844 with 3.5.
    const float exports[4] = {3.0f, 2.0f, 3.5f, 4.5f};
    for (long n = 8; n <= 11; ++n)
    {
        auto calls = w.record([&] { e->mainMenu->chooseEntry(n, e->saveMenu); });
        EXPECT_EQ(calls, std::vector<Call>{S(844, exports[n - 8])}) << n;
    }
    const float inits[7] = {200.0f, 200.7f, 201.0f, 201.1f, 201.2f, 201.3f, 201.6f};
    for (long n = 0; n < 7; ++n)
    {
        auto calls = w.record([&] { e->mainMenu->chooseEntry(n, e->initMenu); });
        ASSERT_FALSE(calls.empty());
        // The first call alone is checked, because an init entry may send others after it.
        EXPECT_EQ(calls.front(), S(818, inits[n])) << n;
    }

    struct Labels
    {
        long entry;
        std::vector<std::pair<int, std::string>> names;
    } labels[] = {
        {9, {{0, "Kick 1"}, {13, "Shaker"}, {15, "Cym 2"}}},
        {10, {{0, "Pad 1 "}, {8, "Pad 9 "}, {9, "Pad 10"}, {15, "Pad 16"}}},
        {11, {{0, ""}, {15, ""}}},
        {12, {{0, "C  1"}, {1, "C -2"}, {2, "G  8"}, {3, "A# 3"}}},
    };
    // The octave is note / 12 - 2: 36 is C 1 and 0 is C -2; 127 is 10 * 12 + 7, so G 8; 70 is 5 *
    // 12 + 10, so A# 3.
    w.dsp()->padInputNote[0] = 36;
    w.dsp()->padInputNote[1] = 0;
    w.dsp()->padInputNote[2] = 127;
    w.dsp()->padInputNote[3] = 70;
    for (const Labels& l : labels)
    {
        e->mainMenu->chooseEntry(l.entry, e->initMenu);
        for (const auto& [pad, name] : l.names)
        {
            // The name is held in three places, the engine, the pad and the step sequencer. An
            // entry has to update them together, or the window shows an old label.
            EXPECT_EQ(std::string(w.dsp()->padNames[pad]), name) << l.entry << " " << pad;
            EXPECT_EQ(std::string(e->pads[pad]->shownName), name) << l.entry << " " << pad;
            EXPECT_EQ(std::string(e->stepSequencer->padNames[pad]), name) << l.entry;
        }
    }
    // File names: the pad's short sample name, two blanks without one.
    std::snprintf(w.dsp()->padPaths[4], 256, "%s", "/s/VN_Big-Snare_01.wav");
    // The path loses its folder, the VN_ prefix, the separators, the leading zero and the
    // extension, which leaves BigSnare1.
    e->mainMenu->chooseEntry(13, e->initMenu);
    EXPECT_EQ(std::string(w.dsp()->padNames[4]), "BigSnare1");
    EXPECT_EQ(std::string(w.dsp()->padNames[5]), "  ");

    // Init Everything: the engine's command, then the options' ticks follow the engine.
    w.dsp()->autoNamePads = 0;
    auto calls = w.record([&] { e->mainMenu->chooseEntry(7, e->initMenu); });
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), S(818, 201.7f));
    // Entry 3 shows autoNamePads, which was cleared above without going through the menu, so the
    // tick has to be set from the flag again.
    EXPECT_FALSE(e->optionsMenu->isCheckEntry(3));
}

TEST_F(MenuTest, OptionsFlipTheirFlagAndTicks)
{
    MenuWindow w(root);
    ADEditor* e = w.editor;
    MorvaDSP* d = w.dsp();
    // The order has to match the entries of the options menu, since n indexes both. The third flag
    // lives in the editor, the others in the engine.
    uint8_t* flags[7] = {&d->doubleTempo,  &d->linearEnvelopes,      &e->rexScoreToBlankPatternOnly,
                         &d->autoNamePads, &d->saveWaveDataInPreset, &d->triggerPadOnClick,
                         &d->stepTooltips};
    for (long n = 0; n < 7; ++n)
    {
        *flags[n] = 5; // anything but 0 is on: it becomes 0
        // Starting from 5 shows that the flag is tested against 0 and not inverted bit by bit: 5
        // becomes 0, then 0 becomes 1.
        e->mainMenu->chooseEntry(n, e->optionsMenu);
        EXPECT_EQ(*flags[n], 0) << n;
        EXPECT_FALSE(e->optionsMenu->isCheckEntry(n)) << n;
        e->mainMenu->chooseEntry(n, e->optionsMenu);
        EXPECT_EQ(*flags[n], 1) << n;
        EXPECT_TRUE(e->optionsMenu->isCheckEntry(n)) << n;
    }
    // The last flag, stepTooltips, was left at 1, and the step sequencer keeps its own copy that
    // has to follow.
    EXPECT_TRUE(e->stepSequencer->tooltipsEnabled);
}

TEST_F(MenuTest, CropChecksRunInOrderAndCropAllAsksFirst)
{
    MenuWindow w(root);
    ADEditor* e = w.editor;
    MorvaDSP* d = w.dsp();
    const std::string wav = root + "/Wav/hit.wav";
    morva::test::writeFile(wav,
                           morva::test::wavPcm(morva::test::makeIntSignal(16, 1, 3000), 44100));
    // Pads 0 to 3 get a sample and the other pads stay empty, which bounds what Crop All may touch
    // later.
    for (int p = 0; p < 4; ++p)
        ASSERT_TRUE(e->loadSampleFile(wav.c_str(), p, 51));

    // Pad 1 selected: each check refuses with its box; all passing crops.
    struct Case
    {
        // Changes one setting, so that a single check refuses.
        std::function<void()> spoil;
        const char* caption;
    } cases[] = {
        {[&] { d->padSourceRate[0] = 48000; },
         "Sorry, not permitted as host samplerate does not match. This ability should be "
         "available in an update! this file SR is:"},
        {[&] { d->padPreCalc[0].bend = 0.6f; },
         "aborting crop, because Precalc Bend is in use (result would sound different)"},
        {[&] { d->padPreCalc[0].pitch = 0.6f; },
         "aborting crop, because Precalc Pitch is in use (result would sound different)"},
        {[&] { d->padPreCalc[0].stretch = 0.6f; },
         "aborting crop, because Precalc Stretch is in use (result would sound different)"},
        {[&] { d->padLfo[0].toStart = 0.6f; },
         "aborting crop, because LFO->Start is in use (result would sound different)"},
    };
    for (const Case& c : cases)
    {
        // Kept so that each case spoils one thing. A setting left over could make another check
        // refuse first and show the wrong caption.
        const PreCalcSettings keep = d->padPreCalc[0];
        const LfoRecord keepLfo = d->padLfo[0];
        c.spoil();
        const size_t before = dialogs.calls.size();
        auto calls = w.record([&] { e->mainMenu->chooseEntry(1, e->commandsMenu); });
        EXPECT_TRUE(calls.empty()) << c.caption;
        ASSERT_EQ(dialogs.calls.size(), before + 1);
        EXPECT_EQ(dialogs.calls.back().caption, c.caption);
        d->padPreCalc[0] = keep;
        d->padLfo[0] = keepLfo;
        d->padSourceRate[0] = 44100;
    }
    auto calls = w.record([&] { e->mainMenu->chooseEntry(1, e->commandsMenu); });
    // 782 carries the index of the pad to crop, here 0 for the selected first pad.
    EXPECT_EQ(calls, std::vector<Call>{S(782, 0)});

    // Crop All: No changes nothing; Yes crops every loaded pad that passes.
    dialogs.queueAnswer(os::MessageAnswer::no);
    calls = w.record([&] { e->mainMenu->chooseEntry(2, e->commandsMenu); });
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(dialogs.calls.back().buttons, os::MessageButtons::yesNo);
    EXPECT_EQ(dialogs.calls.back().caption, "Are you Sure?");
    d->padPreCalc[2].pitch = 0.7f;
    dialogs.queueAnswer(os::MessageAnswer::yes);
    calls = w.record([&] { e->mainMenu->chooseEntry(2, e->commandsMenu); });
    // Pad index 2 is passed over because of the pitch set above, and the pads after it go on. Its
    // box counts pads from 1, so it says 3.
    EXPECT_EQ(calls, (std::vector<Call>{S(782, 0), S(782, 1), S(782, 3)}));
    EXPECT_EQ(dialogs.calls.back().caption, "skipping this pad because Precalc Pitch is in use:");
    EXPECT_EQ(dialogs.calls.back().text, "  3");

    // The path of the pad's sample: from its folder list, else the stored one.
    e->mainMenu->chooseEntry(0, e->commandsMenu);
    EXPECT_EQ(dialogs.calls.back().text, "this is the path (saved in preset, not located here)");
    // Gives pad 0 its folder list, after which the path is found there and the text of the box
    // changes.
    e->jobs().listSampleFolder(wav.c_str(), 0, 0);
    e->mainMenu->chooseEntry(0, e->commandsMenu);
    EXPECT_EQ(dialogs.calls.back().caption, wav);
    EXPECT_EQ(dialogs.calls.back().text, "this is the path");
    EXPECT_EQ(e->commandsMenu->getNbEntries(), 3); // no publishing for this host

    // A host that asks for publishing gets the two entries: each parameter is
    // handed to the host again with its value.
    w.close();
    // The extra entries appear when the window opens, so the host's answer has to be set between
    // close and open.
    w.effect->answers[817] = 1;
    w.open();
    e = w.editor;
    ASSERT_EQ(e->commandsMenu->getNbEntries(), 5);
    calls = w.record([&] { e->mainMenu->chooseEntry(3, e->commandsMenu); });
    ASSERT_EQ(calls.size(), 8u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(calls[(size_t)i], A(i, w.effect->getParameter(i)));
    // Selects pad index 2, the offset in the parameter indices checked below.
    w.effect->setParameter(745, 2.f / 16.f);
    calls = w.record([&] { e->mainMenu->chooseEntry(4, e->commandsMenu); });
    // 17 calls for parameters with one value per pad, then 14 from the pad's block of 16 that
    // starts at 264: for pad index 2 it begins at 264 + 32 = 296, and the last call is 309.
    ASSERT_EQ(calls.size(), 17u + 14u);
    EXPECT_EQ(calls[0], A(8 + 2, w.effect->getParameter(8 + 2)));
    EXPECT_EQ(calls[9].index, 168 + 2);
    EXPECT_EQ(calls[11].index, 540 + 2);
    EXPECT_EQ(calls[17].index, 264 + 16 * 2);
    EXPECT_EQ(calls.back().index, 264 + 16 * 2 + 13);
}

TEST_F(MenuTest, CopyMenuSendsKindAndLaneAndTicks)
{
    MenuWindow w(root);
    ADEditor* e = w.editor;
    e->stepSequencer->lane = 3;
    auto calls = w.record([&] { e->copyMenu->chooseEntry(7); });
    // The value joins lane and entry: 3 * 100 + 7 + 1 = 308, while lane 0 with entry 0 gives 1.
    EXPECT_EQ(calls, std::vector<Call>{S(825, 308)});
    EXPECT_TRUE(e->copyMenu->isCheckEntry(7));
    e->stepSequencer->lane = 0;
    calls = w.record([&] { e->copyMenu->chooseEntry(0); });
    EXPECT_EQ(calls, std::vector<Call>{S(825, 1)});
    EXPECT_TRUE(e->copyMenu->isCheckEntry(7)); // earlier ticks stay
}

// A user loads a sample from the window: LOAD opens the sample dialog, and the
// chosen WAV plays from the pad's note.
TEST_F(MenuTest, LoadLoopOpensTheSampleDialogAndTheChosenWavPlays)
{
    MenuWindow w(root);
    const std::string wav = root + "/Wav/tone.wav";
    const auto signal = morva::test::makeIntSignal(16, 1, 8000);
    morva::test::writeFile(wav, morva::test::wavPcm(signal, 44100));

    struct Case
    {
        // Counts from 0 while the titles count from 1: pad 15 with mode 1 gives "Load Loop to 16".
        int32_t pad;
        float mode; // the pad-mode button
        const char* title;
        const char* file; // "" cancels
    } cases[] = {
        {15, 1.f, "Load Loop to 16", ""},
        {3, 0.f, "Load Shot to 4", ""},
        {0, 0.f, "Load Shot to 1", "tone.wav"},
    };
    for (const Case& c : cases)
    {
        w.effect->setParameter(745, (float)c.pad / 16.f);
        w.at(755)->setValue(c.mode);
        const std::string path = *c.file ? root + "/Wav/" + c.file : "";
        dialogs.queueFile(path.c_str());
        auto calls = w.record([&] { w.click(526, 566); });
        const auto& d = dialogs.calls.back();
        EXPECT_EQ(d.caption, c.title);
        EXPECT_EQ(forwardSlashes(d.text), root + "/Wav/");
        EXPECT_EQ(d.extensions, (std::vector<std::string>{"wav", "aif", "rx2"}));
        if (!*c.file)
        {
            // A cancelled dialog leaves the folder query, 819 with 668, and no load command.
            EXPECT_EQ(afterPaths(calls), (std::vector<Call>{S(819, 668)})) << c.title;
            continue;
        }
        // A sample path goes out as 256 characters, one more than the 255 of the load and save
        // entries.
        EXPECT_EQ(sentPaths(calls), std::vector<std::string>{path + " 256"});
        EXPECT_EQ(afterPaths(calls), (std::vector<Call>{S(819, 668), S(818, 1)}));
    }
    MorvaDSP* d = w.dsp();
    ASSERT_EQ(d->padHasSample[0], 1);
    EXPECT_EQ(std::string(d->padPaths[0]), wav);
    const std::vector<float> out = morva::test::playPadOne(*d, 4096);
    float peak = 0;
    for (float s : out)
        peak = std::max(peak, std::fabs(s));
    // A low threshold: it tells sound from silence and says nothing about the level.
    EXPECT_GT(peak, 0.01f);
}

// "Save Drumkit" and "Load Drumkit" end to end: the saved kit comes back through
// the load dialog and through the browser.
TEST_F(MenuTest, LoadDrumkitLoadsTheSavedKitOfTheFixture)
{
    MenuWindow w(root);
    ADEditor* e = w.editor;
    MorvaDSP* d = w.dsp();
    const std::string wav = root + "/Wav/hit.wav";
    morva::test::writeFile(wav,
                           morva::test::wavPcm(morva::test::makeIntSignal(16, 1, 3000), 44100));
    ASSERT_TRUE(e->loadSampleFile(wav.c_str(), 0, 51));
    // Saved as 0.25 and moved to 0.9 before each load below, so a return to 0.25 has to come from
    // the kit file.
    w.effect->setParameter(morva::kParamVolume + 0, 0.25f);
    const std::string kit = root + "/Kits/fixture.vdk";
    dialogs.queueFile((root + "/Kits/fixture").c_str()); // the extension is added
    e->mainMenu->chooseEntry(0, e->saveMenu);
    ASSERT_TRUE(morva::test::readFile(kit).size() > 0);
    // Saving has to refresh the browser: the new kit appears at index 2 without its extension, and
    // the last step loads it through that same entry.
    EXPECT_STREQ(e->browserMenu->getEntryText(2), "fixture");
    EXPECT_TRUE(e->browserMenu->isCheckEntry(2)); // the saved kit is marked

    w.effect->setParameter(morva::kParamVolume + 0, 0.9f);
    dialogs.queueFile(kit.c_str());
    e->mainMenu->chooseEntry(0, e->loadMenu);
    EXPECT_NEAR(w.effect->getParameter(morva::kParamVolume + 0), 0.25f, 1e-6f);
    EXPECT_EQ(d->padHasSample[0], 1);

    w.effect->setParameter(morva::kParamVolume + 0, 0.9f);
    // The browser loads the kit without a dialog, so no file name is queued for it.
    e->browserMenu->chooseEntry(2);
    EXPECT_NEAR(w.effect->getParameter(morva::kParamVolume + 0), 0.25f, 1e-6f);
}
