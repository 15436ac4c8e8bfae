// The editor channel: paths one character at a time, folder strings read
// back, the file command, the browser load, the value display and the pad
// texts.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "common/TextFormat.h"
#include "engine/MorvaDSP.h"
#include "files/SampleImport.h"

using namespace morva;

namespace
{

struct FileKind
{
    const char* name;
    // Holds the dot as well as three letters, because fileOfKind appends it as it stands and looks
    // for a dot four characters from the end of a path.
    const char* extension;
};

// The row number is the file kind used by loadFileOfKind and saveFileOfKind, and a save code minus
// kFileCodeFirstSave. Moving a row would put the wrong extension on saved files.
const FileKind kFileKinds[8] = {
    {"kit", ".vdk"},    {"pad pattern", ".vpa"}, {"kit pattern", ".vpq"},  {"score", ".vps"},
    {"groove", ".vgr"}, {"preset", ".fxp"},      {"MIDI-out map", ".vmo"}, {"MIDI file", ".mid"},
};

// The position after the last '/' or '\' of a path (0 when it has none).
size_t baseNameStart(const char* path)
{
    size_t start = 0;
    // For "/a/b.wav" the start moves to 1 and then to 3, where "b.wav" begins. A path that ends in
    // a separator gives its own length, so the base name is empty.
    for (size_t i = 0; path[i]; ++i)
        if (path[i] == '/' || path[i] == '\\') start = i + 1;
    return start;
}

bool hasSeparator(const char* path)
{
    return std::strchr(path, '/') != nullptr || std::strchr(path, '\\') != nullptr;
}

// Writes the first `count` characters of a formatted float at `at`.
void putFloat(char* line, size_t at, size_t count, float value)
{
    // The copy stops at the first NUL and adds none of its own. The line must therefore already be
    // terminated and have blanks from `at` onwards, and a short number leaves the remaining blanks
    // in place.
    char f[16] = "        ";
    formatFloat(value, f);
    for (size_t i = 0; i < count && f[i]; ++i)
        line[at + i] = f[i];
}

bool validPad(int32_t p)
{
    return p >= 0 && p < kNumPads;
}

} // namespace

// ------------------------------------------------------------ dispatch

void MorvaDSP::setChannelIndex(int32_t index, float v)
{
    // Strings cross this channel in two directions. A cursor command followed by a character
    // command writes one position of currentFile, while a select command rewinds a folder string
    // that getChannelIndex then hands out one character per call.
    switch (index)
    {
    case kCmdPathCursor:
    {
        const int32_t at = truncToInt(v);
        // A position outside the buffer becomes 0 instead of being refused, so a character sent
        // after a bad position overwrites the start of the path.
        pathWriteCursor = (at >= 0 && at < kPathLength) ? at : 0;
        // This runs for each cursor command, whatever the position, so sending a path also makes
        // the selected pad's folder list stale.
        padListStale[selectedPad] = 1;
        padFileLists.clear(selectedPad, 1);
        break;
    }
    case kCmdPathChar:
        if (pathWriteCursor < 0 || pathWriteCursor >= kPathLength) pathWriteCursor = 0;
        // The cursor stays where it is after the write, so the sender has to set the position
        // again before the next character. A 0 sent as a character ends the path.
        currentFile[pathWriteCursor] = (char)truncToInt(v);
        break;
    case kCmdSelectReadString:
    {
        const int32_t s = truncToInt(v);
        // Each selection starts again at the first character, so the same string can be read twice
        // by selecting it twice.
        pathReadCursor = 0;
        // Seven save codes map to folders 0 to 6, and the content root is folder 7. Other values
        // go through unchanged, even out of range ones, because getChannelIndex checks the
        // selector before it indexes contentFolders.
        if (s >= kFileCodeFirstSave && s <= kFileCodeFirstSave + 6)
            pathReadSelector = s - kFileCodeFirstSave;
        else if (s == kFolderContentRoot)
            pathReadSelector = 7;
        else if (s == kFolderWav)
            pathReadSelector = 6;
        else
            pathReadSelector = s;
        break;
    }
    case kCmdFileOperation:
        fileOperation(v);
        break;
    case kCmdShowValue:
        displayTrigger(truncToInt(v));
        break;
    case kCmdBrowserLoad:
        browserLoad(v);
        break;
    default:
        break;
    }
}

// Reading has a side effect: each successful call moves the read cursor on by one, so a second
// call returns the next character and not the same one. A wrong index, a bad selector or a cursor
// at the end of the buffer gives 0 and moves nothing.
float MorvaDSP::getChannelIndex(int32_t index)
{
    if (index != kCmdSelectReadString) return 0.f;
    if (pathReadSelector < 0 || pathReadSelector > 7) return 0.f;
    if (pathReadCursor < 0 || pathReadCursor >= kPathLength) return 0.f;
    // Going through signed char gives the same result whether or not plain char is signed. Byte
    // 0xE9 is returned as -23, and -23 sent to kCmdPathChar stores 0xE9 again.
    const signed char c = (signed char)contentFolders[pathReadSelector][pathReadCursor];
    ++pathReadCursor;
    return (float)c;
}

// A command that reads currentFile needs it terminated; a path that fills the
// whole buffer would have been cut and would name the wrong file.
static bool currentFileUsable(const char* file)
{
    // The terminator has to lie within the first kPathLength bytes. The search is bounded because
    // strlen would run past a buffer that has none.
    if (std::memchr(file, 0, kPathLength) != nullptr) return true;
    MorvaDSP::showMessageBox("Morva", "The file's path is too long (more than 255 characters).");
    return false;
}

// The value carries both the command and its argument: per-pad commands are a base plus the pad
// number, others use fractions. The branches form a ladder of ranges, many of which test only an
// upper limit and rely on the earlier branches to have taken the lower values. Keep their order
// when adding a code.
void MorvaDSP::fileOperation(float v)
{
    // NaN is the one value that differs from itself. It ends here, before the path check could put
    // up a message.
    if (!(v == v)) return;
    if (!currentFileUsable(currentFile)) return;
    const int32_t sel = selectedPad;
    if (v <= kFileOpLoadIntoPad)
        loadCurrentFileIntoPad();
    else if (v < kFileOpRandomOfPad)
        nextFile(truncToInt(v - kFileOpNextOfPad));
    else if (v < kFileOpNextSelected)
    {
        // This has to be tested before the pad number is decoded, since the value lies in the same
        // range as the per-pad codes and would otherwise be taken for a pad.
        if (v == kFileOpRandomAll)
            for (int p = 0; p < kNumPads; ++p)
                randomFile(p);
        else
            randomFile(truncToInt(v - kFileOpRandomOfPad));
    }
    else if (v < 99.f)
        nextFile(sel);
    else if (v == kFileOpNextFollowing || v == kFileOpPreviousFollowing)
    {
        // Covers the selected pad and those after it, leaving out pads marked to be skipped. Each
        // step is sent as a separate per-pad command through setParameter rather than as a direct
        // call to nextFile.
        for (int p = sel; p < kNumPads; ++p)
            if (!padSkipInSequence[p])
                setParameter(kCmdFileOperation, v == kFileOpNextFollowing
                                                    ? (float)p + kFileOpNextOfPad
                                                    : (float)p + kFileOpPreviousOfPad);
    }
    else if (v >= kFileOpInitPad && v < 200.9f)
        initialisePads(v);
    else if (v >= kFileOpClearPattern && v <= kFileOpClearAllPatterns)
        clearPatterns(v);
    else if (v == kFileOpInitEverything)
        initialiseAllButGlobals();
    else if (v == 202.f)
    {
        resetEngine();
        initKit();
        setParameter(kParamShuffle, 1.0f);
        // initialisePads reads 200.5 as all pads (above 200.1) with mute, solo and mode included
        // (below 200.8).
        setParameter(kCmdFileOperation, 200.5f);
    }
    else if (v == 203.f)
        collectSamples();
    else if (v >= kFileOpOfKind && v <= 350.f)
        fileOfKind(v);
    else if (v == kFileOpNewContentRoot)
        newContentRoot();
    else if (v >= kFileOpPreviousOfPad)
        previousFile(truncToInt(v - kFileOpPreviousOfPad));
}

// ------------------------------------------------------------ pad files

void MorvaDSP::loadCurrentFileIntoPad()
{
    if (!currentFile[0]) return;
    const int32_t sel = selectedPad;
    // A file that does not load (a folder, a FIFO, no sound file) leaves the pad as
    // it was: its folder list, list position and remembered path with its sample.
    struct PadFiles
    {
        // Must match the memory behind padFileLists[sel], because the whole block is copied out
        // and back in a single memcpy.
        char list[kMaxPadFiles][kPathLength];
        char path[kPathLength];
        int32_t stretch, index, count;
        uint8_t stale;
    };
    // If the allocation fails the pointer is null. The load still goes ahead, but a file that does
    // not load then has nothing to be restored from.
    std::unique_ptr<PadFiles> before(new (std::nothrow) PadFiles);
    if (before)
    {
        std::memcpy(before->list, padFileLists[sel], sizeof before->list);
        std::memcpy(before->path, prefsPadPaths[sel], kPathLength);
        before->stretch = padStretchSemitones[sel];
        before->index = padFileIndex[sel];
        before->count = padFileCount[sel];
        before->stale = padListStale[sel];
    }
    padStretchSemitones[sel] = 0;
    padFileIndex[sel] = 0;
    padListStale[sel] = 1;
    // The path is stored before the worker is called, because loadSampleFile below reads it from
    // prefsPadPaths and not from currentFile.
    std::memcpy(prefsPadPaths[sel], currentFile, kPathLength);
    padFileLists.clear(sel);
    // Stays false without a worker too, so in that case the saved state is put back just as after
    // a failed load.
    bool loaded = false;
    if (worker)
    {
        worker->listSampleFolder(sel);
        loaded = worker->loadSampleFile(prefsPadPaths[sel], sel, 51);
    }
    // Only a sample that really arrived makes the pad play.
    if (loaded)
        padHasSample[sel] = 1;
    else if (before)
    {
        // padHasSample is not touched on this path, so a pad that had a sample still counts as
        // having one, and its list and path match it again.
        std::memcpy(padFileLists[sel], before->list, sizeof before->list);
        std::memcpy(prefsPadPaths[sel], before->path, kPathLength);
        padStretchSemitones[sel] = before->stretch;
        padFileIndex[sel] = before->index;
        padFileCount[sel] = before->count;
        padListStale[sel] = before->stale;
    }
}

void MorvaDSP::nextFile(int32_t p)
{
    if (!validPad(p)) return;
    // Reset ahead of the sample test, so the stretch goes back to 0 even for a pad that has no
    // file to step to.
    padStretchSemitones[p] = 0;
    if (!padHasSample[p] || padFileCount[p] <= 0) return;
    int32_t i = padFileIndex[p] + 1;
    // Wraps at the end: with 5 files, index 4 becomes 5 and then 0. An index left over from a
    // longer list also lands on 0.
    if (i >= padFileCount[p] || i < 0) i = 0;
    padFileIndex[p] = i;
    if (worker && i < kMaxPadFiles) worker->queueSampleLoad(padFileLists.entry(p, i), 1, p);
}

void MorvaDSP::previousFile(int32_t p)
{
    if (!validPad(p)) return;
    if (!padHasSample[p] || padFileCount[p] <= 0) return;
    int32_t i = padFileIndex[p] - 1;
    padStretchSemitones[p] = 0;
    // Index 0 becomes -1 and wraps to the last file. An index beyond the current count goes there
    // too.
    if (i < 0 || i >= padFileCount[p]) i = padFileCount[p] - 1;
    // The count may be larger than the number of entries the list can hold, so the index is cut to
    // the last stored entry before entry() is called.
    if (i >= kMaxPadFiles) i = kMaxPadFiles - 1;
    padFileIndex[p] = i;
    if (worker) worker->queueSampleLoad(padFileLists.entry(p, i), 51, p);
}

void MorvaDSP::randomFile(int32_t p)
{
    if (!validPad(p)) return;
    // Only stored entries can be drawn. Unlike nextFile and previousFile, this does not ask for
    // padHasSample, so a pad with a list but no sample can get one here.
    const int32_t count = padFileCount[p] < kMaxPadFiles ? padFileCount[p] : kMaxPadFiles;
    if (count <= 0) return;
    int32_t i = std::rand() % count;
    // Avoids loading the current file again: with 4 files and index 2, a draw of 2 becomes 3. With
    // a single file the result is 0 again and that file is reloaded.
    if (i == padFileIndex[p]) i = (i + 1) % count;
    padFileIndex[p] = i;
    if (worker) worker->queueSampleLoad(padFileLists.entry(p, i), 1, p);
}

// ------------------------------------------------------------ initialising

void MorvaDSP::initialisePads(float v)
{
    // Up to 200.1 only the selected pad is reset, above that all of them. From 200.8 on, mute,
    // solo and pad mode are left alone.
    const bool onlySel = v <= 200.1f;
    const int32_t first = onlySel ? selectedPad : 0;
    const int32_t last = onlySel ? selectedPad : kNumPads - 1;
    if (!onlySel) dynamicsKeyPad = -1;
    // The audio thread must not read a buffer while it is cleared.
    const uint8_t wasLoading = loading;
    loading = 1;
    for (int32_t p = first; p <= last; ++p)
    {
        padFileIndex[p] = 0;
        padFileCount[p] = 0;
        padHasSample[p] = 0;
        std::memset(padPaths[p], 0, sizeof padPaths[p]);
        padFileLists.clear(p);
        // The smaller of the two lengths is cleared. A play length greater than the capacity would
        // otherwise write past the end of the buffers.
        const int32_t n =
            padPlayLength[p] < playBuffers[p].capacity ? padPlayLength[p] : playBuffers[p].capacity;
        if (n > 0 && playBuffers[p].left)
        {
            std::memset(playBuffers[p].left, 0, sizeof(float) * (size_t)n);
            std::memset(playBuffers[p].right, 0, sizeof(float) * (size_t)n);
        }
        std::snprintf(padNames[p], kPadNameLength, "Pad %d", (int)p + 1);
        setParameter(kParamSampleStart + p, 0.f);
        padSustain[p] = 1.0f;
        envSustain[p] = 1.0f;
        padAttack[p] = 0;
        padDecay[p] = 400;
        padRelease[p] = 182;
        // The hold ends 32 before the play length, so 1000 gives 968. A length below 32 would go
        // negative and gets 32 instead, so 10 gives 32.
        padHold[p] = padPlayLength[p] - 32 < 0 ? 32 : padPlayLength[p] - 32;
        padDynamicsOn[p] = 1;
        padRepeatFlag[p] = 1;
        if (v < 200.8f)
        {
            setParameter(kParamMute + p, 0.f);
            setParameter(kParamSolo + p, 0.f);
            // The mode is taken before padMode is written and compared afterwards. Step lanes are
            // swapped only if the pad really changed between one-shot and loop; swapping an
            // unchanged pad would give it the other mode's lanes.
            const bool wasLoop = isLoopPad(p);
            padMode[p] = defaultPadModes[p] >= 0.499999f ? 1.f : 0.f;
            if (wasLoop != isLoopPad(p)) swapStepLanes(p);
        }
        setParameter(kParamCutoff + p, 0.5f);
        setParameter(kParamResonance + p, 0.5f);
        setParameter(kParamPitch + p, 0.5f);
        setParameter(kParamFine + p, 0.5f);
        setParameter(kParamGate + p, 1.0f);
        setParameter(kParamSend + p, 0.f);
        setParameter(kParamVolume + p, 0.7937005f);
        setParameter(kParamPan + p, 0.5f);
        padGroupValue[p] = 0;
        padGroupNumber[p] = 0;
        padFilterType[p] = 0;
        updateFilterMode(p);
        // This parameter takes no pad offset, unlike those above, so it is sent only when a single
        // pad is initialised. The same holds for the filter smoothing below.
        if (onlySel) setParameter(kParamFilterType, 0.f);
        padFilterSmooth[p] = 0.5f;
        cutoffSmoothing[p] = 0.87325f;
        if (onlySel) setParameter(kParamFilterSmooth, 0.5f);
        resetPreCalcSettings(p);
        initPadLfo(p);
    }
    loading = wasLoading;
    if (worker) worker->setParameter(kMsgRefresh, kRefreshPads);
}

void MorvaDSP::clearPatterns(float v)
{
    // 201.0 clears one pattern of the selected pad and 201.1 that pattern on all pads. 201.2
    // clears all patterns of the pad's chain, 201.3 does so on all pads, and 201.6 adds all
    // chains. The tests are for equality, so the sender must use exactly these float values.
    const bool allPads = v == 201.1f || v == 201.3f || v == 201.6f;
    const bool allChains = v == 201.6f;
    const bool allPatterns = v >= 201.2f;
    const int32_t sel = selectedPad;
    // Chain and pattern numbers come from the selected pad and apply to each pad being cleared.
    // They are clamped because they index the pattern store and the chain arrays.
    const int32_t selChain = truncClamped(padChain[sel], 0, kNumChains - 1);
    const int32_t selPattern = truncClamped(padPattern[sel], 0, kNumPatternsPerChain - 1);
    for (int32_t p = allPads ? 0 : sel; p <= (allPads ? kNumPads - 1 : sel); ++p)
        for (int32_t c = allChains ? 0 : selChain; c <= (allChains ? kNumChains - 1 : selChain);
             ++c)
            for (int32_t k = allPatterns ? 0 : selPattern;
                 k <= (allPatterns ? kNumPatternsPerChain - 1 : selPattern); ++k)
            {
                clearPattern(p, c, k);
                if (allPatterns)
                {
                    // With all its patterns cleared, the chain also goes back to length 0, no
                    // random play and pattern 0.
                    chainLength[c][p] = 0;
                    chainRandom[c][p] = 0;
                    chainCurrentPattern[c][p] = 0;
                    padPattern[p] = 0;
                }
            }
    if (allChains)
        for (int p = 0; p < kNumPads; ++p)
            padQueuedPattern[p] = 0;
    setParameter(kMsgRefresh, kRefreshAfterEdit);
}

void MorvaDSP::initialiseAllButGlobals()
{
    // Taken before the reset and sent back after initKit; read any later, they would be whatever
    // the reset left behind.
    const float keepShuffle = shuffle, keepSend = repeatSendLevel, keepVolume = masterVolume;
    const uint8_t keepViewAll = viewAll, keepRecord = recordOn;
    resetEngine();
    initKit();
    hostTempo = 111.91919;
    setParameter(kParamShuffle, keepShuffle);
    setParameter(kParamRepeatSend, keepSend);
    setParameter(kParamRepeatTriplet, getParameter(kParamRepeatTriplet));
    setParameter(kParamRepeatDotted, getParameter(kParamRepeatDotted));
    setParameter(kParamMasterVolume, keepVolume);
    setParameter(kParamViewAll, (float)keepViewAll);
    setParameter(kParamRecord, keepRecord ? 1.f : 0.f);
    for (int p = 0; p < kNumPads; ++p)
    {
        setParameter(kParamMute + p, 0.f);
        setParameter(kParamSolo + p, 0.f);
    }
    setParameter(kMsgRefresh, kRefreshAfterInit);
}

void MorvaDSP::collectSamples()
{
    int copied = 0;
    for (int p = 0; p < kNumPads; ++p)
    {
        if (!padHasSample[p] || !padPaths[p][0]) continue;
        // Built afresh for each pad, because the file name is appended to it further down.
        char dest[kPathLength];
        std::memcpy(dest, collectFolder, kPathLength);
        dest[kPathLength - 1] = 0;
        for (int i = 4; i < 250 && dest[i]; ++i)
            if (dest[i] == '\\') dest[i] = '/';

        const char* path = padPaths[p];
        const size_t len = strnlen(path, kPathLength - 1);
        size_t lastSep = 0, dot = 0;
        for (size_t i = 3; i < len; ++i)
        {
            if (path[i] == '/' || path[i] == '\\') lastSep = i;
            if (!dot && path[i] == '.' && i + 1 < len &&
                (path[i + 1] == 'w' || path[i + 1] == 'W' || path[i + 1] == 'a' ||
                 path[i + 1] == 'A'))
                dot = i;
        }
        // A name we cannot make sense of is skipped; the others still go.
        if (!dot || dot <= lastSep || dot - lastSep - 1 > 49) continue;
        const char* name = path + lastSep + (hasSeparator(path) ? 1 : 0);
        char file[40];
        std::snprintf(file, sizeof file, "%s", name);
        const size_t destLen = std::strlen(dest);
        // Folder and name are joined with nothing in between, so collectFolder has to end in a
        // separator. The test keeps one byte free for the terminator.
        if (destLen + std::strlen(file) >= kPathLength) continue;
        std::memcpy(dest + destLen, file, std::strlen(file) + 1);
        // A nonzero result counts as success. Only then does the pad switch to the copy; after a
        // failed copy it keeps its old path.
        if (morva::copyFile(path, dest) != 0)
        {
            std::memcpy(padPaths[p], dest, kPathLength);
            ++copied;
        }
    }
    if (copied == 0)
        showMessageBox("didn't find any files to copy", "hrm!");
    else
        setParameter(kMsgRefresh, kRefreshAfterEdit);
}

// ------------------------------------------------------------ file kinds

void MorvaDSP::rememberFileName(int32_t type, const char* path)
{
    // A name without any separator is ignored, as are types outside the 14 slots.
    if (type < 0 || type >= 14 || !path || !hasSeparator(path)) return;
    const char* base = path + baseNameStart(path);
    const size_t n = std::strlen(base);
    // At most 63 characters fit with the terminator. A longer name is dropped rather than cut, and
    // the slot keeps what it had.
    if (n >= 64) return;
    std::memcpy(rememberedFileNames[type], base, n + 1);
}

void MorvaDSP::loadFileOfKind(int32_t kind)
{
    // The case numbers are the rows of kFileKinds and must agree with saveFileOfKind, as one
    // number selects the loader, the saver and the remembered name. A groove goes through the
    // worker, so nothing happens without one.
    switch (kind)
    {
    case 0:
        loadKitFile();
        break;
    case 1:
        loadPatternFile(selectedPad, false);
        break;
    case 2:
        loadPatternFile(17, false);
        break;
    case 3:
        loadPatternFile(17, true);
        break;
    case 4:
        if (worker) worker->loadGrooveFile(currentFile);
        break;
    case 5:
        loadFxpFile();
        break;
    case 6:
        loadMidiOutMap();
        break;
    default:
        break;
    }
}

void MorvaDSP::saveFileOfKind(int32_t kind)
{
    switch (kind)
    {
    case 0:
        saveKitFile();
        break;
    case 1:
        savePatternFile(selectedPad, false);
        break;
    case 2:
        savePatternFile(17, false);
        break;
    case 3:
        savePatternFile(17, true);
        break;
    case 4:
        if (worker) worker->saveGrooveFile(currentFile);
        break;
    case 5:
        saveFxpFile();
        break;
    case 6:
        saveMidiOutMap();
        break;
    default:
        break;
    }
}

void MorvaDSP::fileOfKind(float v)
{
    if (!currentFile[0]) return;
    // Codes below kFileCodeFirstSave load, those from there up to 14 save, and 19 and 20 render to
    // a wave file. Anything else does nothing.
    const int32_t n = truncToInt(v - kFileOpOfKind);
    if (n >= 0 && n < kFileCodeFirstSave)
    {
        rememberFileName(n, currentFile);
        loadFileOfKind(n);
        if (worker) worker->setParameter(kMsgRefresh, kRefreshAfterLoad);
    }
    else if (n == 19 || n == 20)
    {
        // For code 19 the pad number sits in the hundredths: 0.07 above kFileOpRenderPad means 7.
        // A float near 300 may hold that as 6.998, so 0.5 is added before truncating.
        prerenderToWave(n == 20 ? 17 : truncToInt((v - kFileOpRenderPad) * 100.f + 0.5f));
    }
    else if (n >= kFileCodeFirstSave && n <= 14)
    {
        const size_t len = strnlen(currentFile, kPathLength - 1);
        // A dot four characters from the end counts as an extension, whichever it is: "beat.mid"
        // stays as it is, "beat" gets one. The length test comes first so that the index cannot go
        // below 0.
        if (len < 4 || currentFile[len - 4] != '.')
        {
            const char* ext = kFileKinds[n - kFileCodeFirstSave].extension;
            if (len + std::strlen(ext) >= (size_t)kPathLength)
            {
                showMessageBox("Morva", "The file's path is too long to add its extension.");
                return;
            }
            std::memcpy(currentFile + len, ext, std::strlen(ext) + 1);
        }
        if (n == 14)
            exportMidiFile();
        else
            saveFileOfKind(n - kFileCodeFirstSave);
        // Done after the extension was added, so the remembered name includes it. Loading and
        // saving a kind share one slot; the MIDI export, code 14, has none.
        if (n <= 13) rememberFileName(n - kFileCodeFirstSave, currentFile);
    }
}

void MorvaDSP::newContentRoot()
{
    // Any folder the editor's check accepted, short roots such as /opt too.
    if (!currentFile[0]) return;
    // Folder 7 is the one that kFolderContentRoot selects for reading back. It is set before the
    // prefs are written, and they are read again only after that.
    std::memcpy(contentFolders[7], currentFile, kPathLength);
    contentFolders[7][kPathLength - 1] = 0;
    writeDefaultPrefs(1);
    readPrefs();
}

void MorvaDSP::browserLoad(float v)
{
    // Written as a negated comparison so that NaN is turned away along with small values.
    if (!(v >= 0.5f)) return;
    const int32_t n = truncToInt(v);
    // Limited to the seven kinds that loadFileOfKind handles, since the category also serves as
    // the kind.
    const int32_t category = truncClamped(browserCategory, 0, 6);
    char path[kPathLength] = {};
    // The path is fetched into a local buffer, so a failed lookup leaves currentFile as it was.
    if (!worker || !worker->browserEntryPath(category, n, path, kPathLength)) return;
    path[kPathLength - 1] = 0;
    std::memcpy(currentFile, path, kPathLength);
    rememberFileName(category, currentFile);
    loadFileOfKind(category);
    worker->setParameter(kMsgRefresh, kRefreshAfterLoad);
}

// ------------------------------------------------------------ value display

void MorvaDSP::padInfoLine(char* text)
{
    const int32_t sel = selectedPad;
    // A host that has not given a rate yet would make the lengths and tempos below divide by or
    // multiply with 0.
    const float hostRate = getSampleRate() > 0 ? getSampleRate() : 44100.f;
    char line[48];
    if (!padHasSample[sel])
    {
        std::strcpy(text, " (no file loaded) ");
        return;
    }
    // The order decides which text wins: a one-shot shows its length, a loop shows a saved host
    // tempo first, then the REX tempo, and otherwise a tempo worked out from its length. `text`
    // needs room for 48 characters.
    if (!isLoopPad(sel))
    {
        std::strcpy(line, "oneshot length (seconds):           ");
        putFloat(line, 28, 6, padSampleLength[sel] / hostRate);
    }
    else if (padSavedTempo[sel] > 0)
    {
        std::strcpy(line, "from host preset (BPM:         )            ");
        putFloat(line, 23, 6, padSavedTempo[sel]);
    }
    else if (padSampleKind[sel] == 666 || padLoopMode[sel] == 666)
    {
        std::strcpy(line, "REX File - Orig. BPM:      ");
        putFloat(line, 21, 6, padFilePart[sel]);
    }
    else
    {
        std::memset(line, ' ', 36);
        line[36] = 0;
        std::memcpy(line, "BPM: ", 5);
        const float range = padSampleLength[sel] > 0 ? padSampleLength[sel] : 1.f;
        // The tempo at which four beats fill the sample: 88200 frames at 44100 Hz last 2 seconds,
        // and 240 / 2 is 120 BPM. Results above 380 are halved once, so half a second gives 480
        // and shows 240.
        float b = 240.f * hostRate / range + 0.0049f;
        if (b > 380.f) b *= 0.5f;
        putFloat(line, 5, 5, b);
        std::memcpy(line + 11, "file%:1/", 8);
        char digits[16];
        // Clamped to 99 because the field has two columns. The copies count below is capped for
        // the same reason.
        std::snprintf(digits, sizeof digits, "%d", (int)truncClamped(padFilePart[sel], 0, 99));
        std::memcpy(line + 19, digits, std::strlen(digits) < 2 ? std::strlen(digits) : 2);
        const int32_t copies = truncToInt(padCopies[sel]);
        if (copies > 1)
        {
            std::memcpy(line + 25, "copies: ", 8);
            std::snprintf(digits, sizeof digits, "%d", (int)(copies > 99 ? 99 : copies));
            std::memcpy(line + 33, digits, std::strlen(digits) < 2 ? std::strlen(digits) : 2);
        }
        // A NUL within the 36 columns would end the text early when it is copied; the real
        // terminator at line[36] is outside the loop.
        for (int i = 0; i < 36; ++i)
            if (line[i] == 0) line[i] = ' ';
    }
    std::strcpy(text, line);
}

void MorvaDSP::padPathLine(char* text)
{
    const int32_t sel = selectedPad;
    const char* path = padPaths[sel];
    // sprintf returns the length of the prefix, so n is the column where the path or message
    // begins.
    int n = std::sprintf(text, "pad %2d:  ", (int)sel + 1);
    const size_t len = strnlen(path, kPathLength - 1);
    if (len == 0)
        std::strcpy(text + n, " (no path ) ");
    else if (!hasSeparator(path))
    {
        // Without a separator the text is taken as a bare name and shown only at 3 to 75
        // characters; otherwise a fixed message appears.
        if (len >= 3 && len <= 75)
        {
            std::memcpy(text + n, path, len);
            text[n + len] = 0;
        }
        else
            std::strcpy(text + n, "pad wav is embedded or missing! ");
    }
    else
    {
        size_t i = baseNameStart(path);
        for (; i < len && i <= 153; ++i)
            text[n++] = path[i];
        text[n] = 0;
    }
}

void MorvaDSP::padShortFileName(int32_t p, char* text)
{
    const char* path = padPaths[p];
    if (!path[0])
    {
        std::strcpy(text, "  ");
        return;
    }
    const size_t len = strnlen(path, kPathLength - 1);
    size_t i = baseNameStart(path);
    if (len - i >= 3 && std::strncmp(path + i, "VN_", 3) == 0) i += 3;
    // True at the dot of a wav, aif or rx2 extension in either case. Three letters are compared,
    // so ".aiff" stops the name as well, while a dot elsewhere in the name is kept.
    auto isStop = [&](size_t at)
    {
        if (path[at] != '.' || at + 3 >= len + 1) return false;
        char e[4] = {};
        for (int k = 0; k < 3 && at + 1 + k < len; ++k)
        {
            char c = path[at + 1 + k];
            e[k] = (char)(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
        return std::strcmp(e, "wav") == 0 || std::strcmp(e, "aif") == 0 ||
               std::strcmp(e, "rx2") == 0;
    };
    char out[40];
    size_t n = 0;
    // `taken` also counts the characters that are dropped, so at most 32 are looked at and `out`
    // cannot overflow.
    for (size_t taken = 0; i < len && taken < 32; ++i, ++taken)
    {
        const char c = path[i];
        if (isStop(i)) break;
        if (c == ' ' || c == '-' || c == '_') continue;
        // Drops leading zeros: "Kick_01" becomes "Kick1", while the 0 in "Kick10" follows a digit
        // from 1 to 9 and stays.
        if (c == '0' && !(i > 0 && path[i - 1] >= '1' && path[i - 1] <= '9')) continue;
        out[n++] = c;
    }
    out[n] = 0;
    if (n > 14)
    {
        // Keeps the first ten and last four characters, so that a number at the end survives:
        // "AcousticBassDrum12" becomes "AcousticBaum12". Five bytes move the terminator too, and
        // memmove is needed because the ranges overlap when n is 15 to 18.
        std::memmove(out + 10, out + n - 4, 5);
        n = 14;
    }
    std::strcpy(text, out);
}

// Returns true when `text` was filled and false when the index is not one of its own, in which
// case `text` is untouched.
bool MorvaDSP::channelDisplay(int32_t index, char* text)
{
    if (index >= kQueryPadFileName && index < kQueryPadFileName + 16)
    {
        padShortFileName(index - kQueryPadFileName, text);
        return true;
    }
    if (index >= kQueryPadName && index < kQueryPadName + 16)
    {
        std::strcpy(text, padNames[index - kQueryPadName]);
        return true;
    }
    if (index == kQueryPadPathLine)
    {
        padPathLine(text);
        return true;
    }
    if (index != kMsgShowParameter) return false;

    if (displayIndex >= 1)
    {
        char line[16];
        // Fixed layout of 15 columns: the name is cut to 8 characters and the value to 7, with
        // blanks filling the gaps.
        std::memset(line, ' ', 15);
        line[15] = 0;
        if (displayIndex != kMsgShowParameter) // its text would be built from itself
        {
            char name[64] = {}, value[256] = {};
            getParameterName(displayIndex, name);
            getParameterDisplay(displayIndex, value);
            for (int i = 0; i < 8 && name[i]; ++i)
                line[i] = name[i];
            for (int i = 0; i < 7 && value[i]; ++i)
                line[8 + i] = value[i];
        }
        std::strcpy(text, line);
        return true;
    }
    const int32_t sel = selectedPad;
    const float hostRate = getSampleRate();
    // Each value message belongs to the field message sent just before it, so the pairs must stay
    // together and in this order.
    setParameter(kMsgDisplayField, (float)kDisplayFieldViewLength);
    setParameter(kMsgDisplayValue, (float)padPlayLength[sel]);
    setParameter(kMsgDisplayField, (float)kDisplayFieldSampleRate);
    setParameter(kMsgDisplayValue, hostRate);
    setParameter(kMsgDisplayField, (float)kDisplayFieldEnvelopeFrames);
    setParameter(kMsgDisplayValue, (float)padPlayLength[sel]);
    padInfoLine(text);
    return true;
}
