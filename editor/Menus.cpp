// The main menu (Load, Save, Init, Options, Commands), the copy menu and the
// Load Loop button: the file dialogs and what each entry asks of the engine.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "controls/DrumPad.h"
#include "controls/MyCKickstepseq.h"
#include "editor/ADEditor.h"
#include "engine/MorvaDSP.h"
#include "files/ContentBrowser.h"
#include "platform/gui/GuiFileSelector.h"
#include "platform/os/OsFiles.h"
#include "state/ParamIndex.h"

using namespace morva;

namespace
{

// One row for each file code, which is the entry number for loads and the entry number plus
// kFileCodeFirstSave for saves. The rows must therefore keep the order of the Load and Save menus.
struct FileKind
{
    const char* entry;
    const char* title;
    int32_t type;     // row of kFileTypes
    // For a saved file this is also the index of its remembered name when the file is looked up in
    // the browser.
    int32_t category; // browser category, -1 none
};

// By file code: what the Load and Save entries open.
const FileKind kFileKinds[15] = {
    {"Load Drumkit", "Load Drumkit", 0, 0},
    {"Load Pattern  (this pad)", "Load Pattern (all pages on Current Seq to Selected Pad)", 1, 1},
    {"Load Pattern  (all pads)", "Load Pattern Seq (all pads on current Seq)", 2, 2},
    {"Load Score (all pattern data)", "Load Score (All Patterns to All Pads)", 3, 3},
    {"Load Swing Groove ", "Load Groove", 4, 4},
    {"Load Preset ", "Load Machine State - Cubase Preset (.fxp)", 5, 5},
    {"Load MIDI Out Map", "Load Midi Out Map (.vmo)", 6, -1},
    {"Save Drumkit", "Save Drumkit (samples and their settings)", 0, 0},
    {"Save Pad Pattern (this pad)", "Save Pattern (Current Seq, one Pad)", 1, 1},
    {"Save Kit Pattern", "Save Pattern Seq (all pads of Current Seq)", 2, 2},
    {"Save Score (all patterns)", "Save Score (all Pattern Memory)", 3, 3},
    {"Save Swing Groove", "Save Groove", 4, 4},
    {"Save Preset (Machine State)", "Save Machine State (.fxp)", 5, 5},
    {"Save MIDI Out Map", "Save Midi Out Map", 6, -1},
    {"Export Pattern as MIDI", "Export Midi File", 7, -1},
};

struct TypeRow
{
    const char* name;
    const char* extension;
};

// The row number is the type in kFileKinds, so the order is fixed; row 7, the MIDI file, is used
// by code 14 alone.
const TypeRow kFileTypes[8] = {
    {"Morva Drumkit", "vdk"},       {"Morva Pattern", "vpa"},      {"Morva Pattern Seq", "vpq"},
    {"Morva Pattern Score", "vps"}, {"Morva Groove", "vgr"},       {"Morva Preset", "fxp"},
    {"Morva MIDI Out Map", "vmo"},  {"Standard MIDI File", "mid"},
};

const char* const kSuggestedLabels[16] = {
    "Kick 1", "Kick 2", "Snare 1", "Snare 2", "Clap",   "Hat Cl", "Hat Ha", "Hat Op",
    "Prc Lo", "Prc Md", "Prc Hi",  "Perc 1",  "Perc 2", "Shaker", "Cym 1",  "Cym 2",
};

// Two characters each, the naturals padded with a blank, so that the octave put behind them starts
// in the same column.
const char* const kNoteNames[12] = {"C ", "C#", "D ", "D#", "E ", "F ",
                                    "F#", "G ", "G#", "A ", "A#", "B "};

// Cuts what does not fit and still ends the field with a zero; size is the whole field, so one of
// 32 bytes holds 31 characters.
void copyField(char* to, size_t size, const char* from)
{
    std::snprintf(to, size, "%s", from);
}

void fileType(VstFileType& t, const char* name, const char* mac, const char* dos, const char* unix,
              const char* mime1, const char* mime2)
{
    std::memset(&t, 0, sizeof t);
    copyField(t.name, sizeof t.name, name);
    copyField(t.macType, sizeof t.macType, mac);
    copyField(t.dosType, sizeof t.dosType, dos);
    copyField(t.unixType, sizeof t.unixType, unix);
    copyField(t.mimeType1, sizeof t.mimeType1, mime1);
    copyField(t.mimeType2, sizeof t.mimeType2, mime2);
}

void realSleep(int32_t ms)
{
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

constexpr const char* kPathTooLong = "The file's path is too long (at most 255 characters).";

} // namespace

// Pauses go through this pointer, so the waiting can be exchanged without touching the callers.
void (*ADEditor::sleepMs)(int32_t ms) = realSleep;

// ------------------------------------------------------------ path channel

void ADEditor::sendPath(const char* path, int32_t count)
{
    // Each character takes two writes, first its position and then its value. The cast to unsigned
    // char sends bytes above 127 as 128 to 255 and not as negative numbers. The loop does not stop
    // at the closing zero, so the zeros behind a short path overwrite the rest of a longer one
    // sent before.
    for (int32_t i = 0; i < count; ++i)
    {
        set(kCmdPathCursor, (float)i);
        set(kCmdPathChar, (float)(unsigned char)path[i]);
    }
}

void ADEditor::readFolder(int32_t selector, char* out, int32_t size)
{
    std::memset(out, 0, (size_t)size);
    set(kCmdSelectReadString, (float)selector);
    // Each read hands over the next character of the string selected above, so another read of
    // this index in between would tear the text. The loop leaves the last byte of out untouched,
    // and it is already zero.
    for (int32_t i = 0; i < size - 1 && i < 255; ++i)
    {
        const char c = (char)(int32_t)get(kCmdSelectReadString);
        if (!c) break;
        out[i] = c;
    }
    os::toNativeSeparators(out);
}

// ------------------------------------------------------------ main menu

void ADEditor::routeMainMenu()
{
    long n = -1;
    COptionMenu* menu = mainMenu ? mainMenu->getLastItemMenu(n) : nullptr;
    if (!menu || n < 0) return;
    // Together these two calls leave the submenu without a tick: the first clears all but entry 0,
    // the second clears that one. This also wipes the option ticks, which routeOptionsMenu puts
    // back.
    menu->checkEntryAlone(0);
    menu->checkEntry(0, false);
    if (menu == loadMenu)
        runFileDialog((int32_t)n);
    else if (menu == saveMenu)
    {
        // Adding the first save code turns the eight dialog entries into file codes: entry 7,
        // Export Pattern as MIDI, gives 14, the last row of kFileKinds.
        if (n <= 7)
            runFileDialog((int32_t)n + kFileCodeFirstSave);
        else
        {
            const float exports[4] = {kExportThisWave, kExportAllWaves, kExportThisWavePreCalc,
                                      kExportAllWavesPreCalc};
            if (n <= 11) set(kCmdExportWaves, exports[n - 8]);
        }
    }
    else if (menu == initMenu)
        routeInitMenu((int32_t)n);
    else if (menu == optionsMenu)
        routeOptionsMenu((int32_t)n);
    else if (menu == commandsMenu)
        routeCommandsMenu((int32_t)n);
}

// Runs one load or save from start to end: fill the record, find the start folder, show the
// dialog, send the chosen path, then start the operation. The last two happen after a file has
// been chosen, so a cancelled dialog loads and saves nothing.
void ADEditor::runFileDialog(int32_t code)
{
    if (code < 0 || code > 14) return;
    const FileKind& kind = kFileKinds[code];
    const TypeRow& row = kFileTypes[kind.type];
    // The extension in capitals, vdk as VDK, for the Mac type. At most seven characters are
    // copied, so the last byte stays zero.
    char upper[8] = {};
    for (int i = 0; i < 7 && row.extension[i]; ++i)
        upper[i] =
            (char)(row.extension[i] >= 'a' && row.extension[i] <= 'z' ? row.extension[i] - 'a' + 'A'
                                                                      : row.extension[i]);
    // Lives on the stack while the record points to it; runFileSelector takes the pointer out
    // again after the dialog.
    VstFileType type;
    fileType(type, row.name, upper, row.extension, row.extension, "", "");

    std::memset(&fileSelectRecord, 0, sizeof fileSelectRecord);
    fileSelectRecord.command = code < kFileCodeFirstSave ? kVstFileLoad : kVstFileSave;
    fileSelectRecord.type = kVstFileType;
    fileSelectRecord.nbFileTypes = 1;
    fileSelectRecord.fileTypes = &type;
    copyField(fileSelectRecord.title, sizeof fileSelectRecord.title, kind.title);

    // These three codes start from the content root; the others use their own code as the folder
    // selector.
    const bool midiFolder = code == 6 || code == 13 || code == 14;
    readFolder(midiFolder ? kFolderContentRoot : code, fileFolder, (int32_t)sizeof fileFolder);
    if (code == 6 || code == 13)
    {
        char sub[32];
        std::snprintf(sub, sizeof sub, "%cMIDI Out Maps%c", os::nativeSeparator(),
                      os::nativeSeparator());
        const size_t at = std::strlen(fileFolder);
        // A root that already ends in a separator does not get a second one.
        const char* add =
            at && (fileFolder[at - 1] == '/' || fileFolder[at - 1] == '\\') ? sub + 1 : sub;
        std::snprintf(fileFolder + at, sizeof fileFolder - at, "%s", add);
    }
    // These six save codes map to 0 to 5, the slots of the remembered names, and show that name
    // behind the title. The MIDI out map and the MIDI export keep their plain title.
    if (code >= kFileCodeFirstSave && code <= 12)
    {
        const int32_t k = code - kFileCodeFirstSave;
        char name[64];
        const size_t n = strnlen(engine->rememberedFileNames[k], sizeof name - 1);
        std::memcpy(name, engine->rememberedFileNames[k], n);
        name[n] = 0;
        const size_t at = std::strlen(fileSelectRecord.title);
        std::snprintf(fileSelectRecord.title + at, sizeof fileSelectRecord.title - at, " %s", name);
    }
    // Queued jobs and pending redraws are done before the modal dialog.
    onTimer();
    if (!runFileSelector()) return;
    // The path has to be complete in the engine before the operation that uses it starts. 255
    // characters is the longest path that runFileSelector lets through.
    sendPath(fileReturnPath, 255);
    set(kCmdFileOperation, kFileOpOfKind + (float)code);
    if (kind.category >= 0) markBrowserAfterDialog(kind.category, code >= kFileCodeFirstSave);
}

// The dialog of fileSelectRecord, starting in fileFolder: true when a file of
// a path that the channel can carry (255 characters at most) was chosen.
bool ADEditor::runFileSelector()
{
    fileSelectRecord.initialPath = fileFolder;
    // sendPath sends a fixed count, so characters left from an earlier, longer path would
    // otherwise follow the new one.
    std::memset(fileReturnPath, 0, sizeof fileReturnPath);
    fileSelectRecord.returnPath = fileReturnPath;
    fileSelectRecord.sizeReturnPath = (VstInt32)sizeof fileReturnPath;
    CFileSelector selector(frame);
    const long chosen = selector.run(&fileSelectRecord);
    // The types are on the caller's stack; a pointer kept in this member record would outlive
    // them.
    fileSelectRecord.fileTypes = nullptr;
    if (chosen <= 0) return false;
    // A path of 255 characters passes and one of 256 is refused, because the cut path would name
    // another file or none.
    if (strnlen(fileReturnPath, sizeof fileReturnPath) > 255)
    {
        showMessage("Morva", kPathTooLong);
        return false;
    }
    return true;
}

// The category's marks go; a saved file is found by its title and marked,
// among the root files first, then in the subfolders.
void ADEditor::markBrowserAfterDialog(int32_t category, bool saved)
{
    browser.clearCategoryMarks(category);
    if (saved)
    {
        char name[64];
        const size_t n = strnlen(engine->rememberedFileNames[category], sizeof name - 1);
        std::memcpy(name, engine->rememberedFileNames[category], n);
        // Drops the last four characters, a dot and a three-letter extension: Kit.vdk has n = 7
        // and becomes Kit. A name of four characters or fewer becomes empty.
        name[n > 4 ? n - 4 : 0] = 0;
        // Rebuilt first so that the counts and names read below include the file just saved.
        buildBrowserMenu(category);
        bool found = false;
        const int32_t subs = browser.subfolderCount(category);
        for (int32_t i = 0; i < browser.rootCount(category) && !found; ++i)
            if (morva::fileTitle(browser.rootFile(category, i)) == name)
            {
                // A root mark is set by menu position: two head entries, then the subfolders, then
                // the root files. With 3 subfolders the first root file is 2 + 3 + 0 = 5.
                browser.setRootMark(category, 2 + subs + i, 1);
                buildBrowserMenu(category);
                found = true;
            }
        for (int32_t s = 0; s < subs && !found; ++s)
            for (int32_t j = 0; j < browser.entryCount(s) && !found; ++j)
                if (morva::fileTitle(browser.entry(s, j)) == name)
                {
                    browser.setEntryMark(category, s, j, 1);
                    found = true;
                }
    }
    buildBrowserMenu(category);
}

// ------------------------------------------------------------ Init

void ADEditor::routeInitMenu(int32_t n)
{
    // Indexed by entry number, so it must follow the first eight texts of the Init menu.
    const float commands[8] = {kFileOpInitPad,          kFileOpInitAllPads,
                               kFileOpClearPattern,     kFileOpClearPatternAllPads,
                               kFileOpClearPage,        kFileOpClearPageAllPads,
                               kFileOpClearAllPatterns, kFileOpInitEverything};
    if (n >= 0 && n <= 7)
    {
        set(kCmdFileOperation, commands[n]);
        // Init Everything also changes what the editor itself shows, so the browser, the option
        // ticks and the groove menu are brought in line again.
        if (n == 7)
        {
            clearBrowserTables(true);
            buildBrowserMenu(0);
            updateOptionChecks();
            if (grooveMenu) grooveMenu->setValue(get(kCmdGrooveType));
        }
        return;
    }
    if (n < 9 || n > 13) return;
    for (int32_t p = 0; p < kNumPads; ++p)
    {
        // Starts empty, so the blank entry and a pad with a note outside 0 to 127 end with an
        // empty label.
        char name[32] = {};
        switch (n)
        {
        case 9:
            copyField(name, sizeof name, kSuggestedLabels[p]);
            break;
        case 10:
            // The 7 bytes include the closing zero. Index 0 gives Pad 1 with a trailing blank and
            // index 9 gives Pad 10, so both forms are six characters long.
            std::memcpy(name, "Pad 0 ", 7);
            if (p < 9)
                name[4] = (char)('1' + p);
            else
            {
                name[4] = (char)('0' + (p + 1) / 10);
                name[5] = (char)('0' + (p + 1) % 10);
            }
            break;
        case 11:
            break;
        case 12:
        {
            const int32_t note = engine->padInputNote[p];
            if (note < 0 || note > 127) break;
            char octave[16];
            // Right-aligned in seven places, so that the last two characters hold the octave with
            // its sign or a blank. Note 61 gives 61 / 12 - 2 = 3 and the label C# 3; note 1 gives
            // C#-2.
            std::snprintf(octave, sizeof octave, "%7d", (int)(note / 12 - 2));
            std::snprintf(name, sizeof name, "%s%s", kNoteNames[note % 12],
                          octave + std::strlen(octave) - 2);
            break;
        }
        case 13:
        {
            char text[256] = {};
            engine->getParameterDisplay(kQueryPadFileName + p, text);
            text[31] = 0;
            copyField(name, sizeof name, text);
            break;
        }
        }
        // The label is kept in three places, the pad control, the step grid and the engine, and
        // all are written so that they agree. The two controls are tested because they are null
        // while the window is closed.
        if (pads[p])
        {
            copyField(pads[p]->shownName, sizeof pads[p]->shownName, name);
            pads[p]->setDirty();
        }
        if (stepSequencer)
            copyField(stepSequencer->padNames[p], sizeof stepSequencer->padNames[p], name);
        std::memset(engine->padNames[p], 0, sizeof engine->padNames[p]);
        copyField(engine->padNames[p], sizeof engine->padNames[p], name);
    }
    setParameter(kMsgRefresh, kRefreshAfterEdit);
}

// ------------------------------------------------------------ Options

void ADEditor::routeOptionsMenu(int32_t n)
{
    auto flip = [](uint8_t& flag) { flag = flag == 0 ? 1 : 0; };
    switch (n)
    {
    case 0:
        flip(engine->doubleTempo);
        break;
    case 1:
        flip(engine->linearEnvelopes);
        refreshPadControls();
        break;
    case 2:
        flip(rexScoreToBlankPatternOnly);
        break;
    case 3:
        flip(engine->autoNamePads);
        break;
    case 4:
        flip(engine->saveWaveDataInPreset);
        break;
    case 5:
        flip(engine->triggerPadOnClick);
        break;
    case 6:
        flip(engine->stepTooltips);
        break;
    default:
        return;
    }
    // Needed for the changed flag and also because routeMainMenu has just removed the ticks of
    // this menu.
    updateOptionChecks();
}

// ------------------------------------------------------------ Commands

// The checks before a crop, in their order: 0 when the pad may be cropped,
// else which check refused (1 rate, 2 bend, 3 pitch, 4 stretch, 5 LFO start).
int32_t ADEditor::cropRefusal(int32_t p) const
{
    if ((int32_t)engine->engineRate != engine->padSourceRate[p]) return 1;
    const PreCalcSettings& s = engine->padPreCalc[p];
    // The tests from here on take 0.5 as the neutral setting. It is exact in binary, so comparing
    // for equality works, and the smallest departure from it refuses the crop. The first check
    // that fails decides the number.
    if (s.bend != 0.5f) return 2;
    if (s.pitch != 0.5f) return 3;
    if (s.stretch != 0.5f) return 4;
    if (engine->padLfo[p].toStart != 0.5f) return 5;
    return 0;
}

void ADEditor::routeCommandsMenu(int32_t n)
{
    const int32_t sel = selectedPad & 15;
    if (n == 0)
    {
        if (!engine->padHasSample[sel]) return;
        // An index within the list takes the path from the pad's file list; otherwise the path
        // stored with the pad is shown.
        const int32_t i = engine->padFileIndex[sel];
        if (i >= 0 && i < morva::kMaxPadFiles)
        {
            const char* entry = engine->padFileLists.entry(sel, i);
            // A first byte from 1 to 127 counts as a filled entry. An empty entry, or one that
            // starts with another byte, falls back to the stored path.
            if ((unsigned char)entry[0] >= 1 && (unsigned char)entry[0] <= 127)
                showMessage(entry, "this is the path");
            else
                showMessage(engine->padPaths[sel],
                            "this is the path (saved in preset, not located here)");
        }
        else
            showMessage(engine->padPaths[sel],
                        "this is the path (saved in preset and located on disk)");
    }
    else if (n == 1)
    {
        if (!engine->padHasSample[sel]) return;
        // Indexed by the refusal number. Rows 0 and 1 stay null, as 0 crops and 1 has its own
        // message with the sample rate.
        static const char* const kRefused[6][2] = {
            {nullptr, nullptr},
            {nullptr, nullptr},
            {"aborting crop, because Precalc Bend is in use (result would sound different)",
             "Reset Precalc bend parameter and try again"},
            {"aborting crop, because Precalc Pitch is in use (result would sound different)",
             "Reset Precalc Pitch parameter and try again"},
            {"aborting crop, because Precalc Stretch is in use (result would sound different)",
             "Reset Precalc Stretch parameter and try again"},
            {"aborting crop, because LFO->Start is in use (result would sound different)",
             "Reset LFO->Start parameter and try again"},
        };
        const int32_t refusal = cropRefusal(sel);
        if (refusal == 1)
            showNumberMessage("Sorry, not permitted as host samplerate does not match. This "
                              "ability should be available in an update! this file SR is:",
                              engine->padSourceRate[sel]);
        else if (refusal > 1)
            showMessage(kRefused[refusal][0], kRefused[refusal][1]);
        else
            set(kCmdCropPad, (float)sel);
    }
    else if (n == 2)
    {
        if (!askYesNo("Are you Sure?", "This doesn't destroy any audiofiles, but it does "
                                       "(likely) make all sounds shorter!"))
            return;
        static const char* const kSkipped[6] = {
            nullptr,
            nullptr,
            "skipping this pad because Precalc Bend is in use:",
            "skipping this pad because Precalc Pitch is in use:",
            "skipping this pad because Precalc Stretch is in use:",
            "skipping this pad because LFO->Start is in use:",
        };
        // Each pad is judged on its own: a refused one gets its message and the loop goes on to
        // the next.
        for (int32_t p = 0; p < kNumPads; ++p)
        {
            if (!engine->padHasSample[p]) continue;
            const int32_t refusal = cropRefusal(p);
            if (refusal == 1)
                showNumberMessage("Sorry, not permitted as host samplerate does not match file, "
                                  "this ability should be available in an update! this file SR "
                                  "is:",
                                  engine->padSourceRate[p]);
            else if (refusal > 1)
                showNumberMessage(kSkipped[refusal], p + 1);
            else
                set(kCmdCropPad, (float)p);
        }
    }
    else if (n == 3)
    {
        // Writes each parameter back with the value it already has, so that the host is told of it
        // while the setting stays the same.
        for (int32_t i = 0; i < kNumGlobalParams; ++i)
            automate(i, get(i));
    }
    else if (n == 4)
    {
        const int32_t p = sel;
        const int32_t bases[17] = {kParamSampleStart, kParamMute,  kParamSolo,   kParamCutoff,
                                   kParamResonance,   kParamPitch, kParamFine,   kParamGate,
                                   kParamSend,        kParamPan,   kParamVolume, kParamPadPattern,
                                   kParamAttack,      kParamDecay, kParamHold,   kParamSustain,
                                   kParamRelease};
        for (int32_t b : bases)
            automate(b + p, get(b + p));
        // The LFO fields are grouped by pad, unlike the runs above with one parameter for each
        // pad: pad index 2 begins at kParamLfo + 2 * kNumLfoFields.
        const int32_t lfo = kParamLfo + kNumLfoFields * p;
        for (int32_t k = kLfoDelay; k <= kLfoBpmSync; ++k)
            automate(lfo + k, get(lfo + k));
    }
}

// ------------------------------------------------------------ copy menu

void ADEditor::routeCopyMenu(COptionMenu* menu, float v)
{
    const int32_t n = (int32_t)v;
    if (n < 0 || n >= kNumCopyMenuKinds) return;
    // Kind and lane travel in one number: the lane times kCopyLaneStride is added to the kind, so
    // the stride has to be larger than the highest kind number. Without a grid, lane 0 is used.
    const int32_t lane = stepSequencer ? stepSequencer->lane : 0;
    set(kCmdCopy, (float)(n + kCopyGraph) + kCopyLaneStride * (float)lane);
    menu->checkEntry(n, true);
    sleepMs(20);
    if (frame) frame->redrawAll();
}

// ------------------------------------------------------------ Load Loop

void ADEditor::runSampleDialog()
{
    VstFileType types[3];
    fileType(types[0], "Wave File", "WAV", "wav", "wav", "audio/wav", "audio/x-wav");
    fileType(types[1], "AIFF File", "AIFF", "aif", "aiff", "audio/aiff", "audio/x-aiff");
    fileType(types[2], "REX File", "REX", "rx2", "rx2", "audio/rex", "audio/x-rex");
    std::memset(&fileSelectRecord, 0, sizeof fileSelectRecord);
    fileSelectRecord.command = kVstFileLoad;
    fileSelectRecord.type = kVstFileType;
    fileSelectRecord.nbFileTypes = 3;
    fileSelectRecord.fileTypes = types;

    // Counted from 0, so the title shows one more: pad 0 is announced as 1.
    const int32_t pad = (int32_t)get(kQuerySelectedPad);
    const CControl* mode = control(kParamPadMode);
    // A pad mode below about one half makes the title say Shot; without the control it says Loop.
    const bool shot = mode && mode->getValue() < 0.4999989867f;
    std::snprintf(fileSelectRecord.title, sizeof fileSelectRecord.title, "Load %s to %d",
                  shot ? "Shot" : "Loop", (int)pad + 1);
    readFolder(kFolderWav, fileFolder, 256);
    if (!runFileSelector()) return;
    // Copying 255 bytes into a zeroed buffer of 256 leaves the last byte zero, so the 256
    // characters sent below end with a zero even for the longest path.
    char path[256] = {};
    std::memcpy(path, fileReturnPath, 255);
    sendPath(path, 256);
    set(kCmdFileOperation, kFileOpLoadIntoPad);
}
