/*
 * Turns a REX2 loop into the audio, slice points and optional step pattern of one pad, using a
 * library loaded for that import. loadRexFile reads the file into memory, lets the library open
 * it, and checks the loop's description before it touches the pad. It then walks the slices twice,
 * once to learn how many fit and how long they are together, and once to render and place them.
 * The finished source pair is copied to the play pair and rendered last. Around this stand the
 * library path lookup, the error texts and a progress percentage that the library's callback
 * updates during the import.
 */
#include "files/RexImport.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common/TextFormat.h"
#include "files/EditorHooks.h"
#include "files/FileEngine.h"
#include "files/FileIo.h"
#include "files/PreCalcRenderer.h"
#include "platform/rex/RexLibrary.h"
#include "state/ParamIndex.h"

namespace morva
{

namespace
{

std::string libraryPathSetting;
// Atomic, so that another thread can poll the percentage while an import is running.
std::atomic<int32_t> progressPercent{0};

// Answers "continue" each time, so an import is not cancelled from here; the callback only records
// progress.
REXCallbackResult REX_CALL rexProgressCallback(int32_t percent, void*)
{
    progressPercent.store(percent);
    return kREXCallbackContinue;
}

struct ErrorText
{
    int32_t code;
    const char* text;
};

// Searched by code in rexErrorText, so the order is free and gaps are allowed; a code without an
// entry gets the fallback text there.
const ErrorText kErrorTexts[] = {
    {1, "No Error. (you should never see this message!)"},
    {2, "Operation was aborted by user. (You shouldn't show an error text in this case!)"},
    {3, "There is no optional creator-supplied information in this file. (You shouldn't show an "
        "error text in this case!)"},
    {100, "Couldn't load the REX DLL because there is too little free memory. Quit some other "
          "application, then try again."},
    {101, "Couldn't load the REX DLL. The DLL file may be corrupt. Please re-install REX, then try "
          "again. If it still doesn't work after that, call tech support."},
    {102,
     "Couldn't load the REX DLL because it is too old. Please update the DLL, then try again."},
    {103, "The REX DLL could not be found. Maybe REX is not installed on this system?"},
    {104, "The REX DLL could not be used because it is newer than this application is expecting. "
          "Please update the application, or install an older version of the REX DLL."},
    {105, "The operation could not be completed because there is too little free memory. Quit "
          "some other application, then try again."},
    {106, "The format of this file is unknown or the file is corrupt."},
    {107, "This REX2 file was created by a later version of ReCycle and cannot be loaded with "
          "this version of the REX DLL. Please update the DLL, then try again."},
    {108, "This ReCycle file cannot be used because its \"Bars\" and \"Beats\" settings have not "
          "been set."},
    {109, "Couldn't load the REX DLL because it requires a newer version of Windows or Mac OS "
          "than is installed on this machine."},
    {200, "The REX DLL has not been loaded. You must call REXLoadDLL() before any other function "
          "in the REX API."},
    {201, "The REX DLL is already loaded. You may not nest calls to REXLoadDLL()."},
    {203, "Invalid size. The fSize field of the REXInfo or REXSliceInfo structure was not set up "
          "correctly. Please set the field to \"sizeof(REXInfo)\" or \"sizeof(REXSliceInfo)\" "
          "prior to the function call."},
    {204, "Invalid argument. One of the parameters you supplied is out of range. Please check the "
          "documentation on this function for more specific help."},
    {205, "Invalid slice. The slice number you have supplied is out of range. Check the "
          "fSliceCount member of the REXInfo structure for this REX object, to see how many "
          "slices this object has."},
    {206, "Invalid sample rate. The sample rate must be in the range 11025 Hz - 1000000 Hz, "
          "inclusive."},
    {207, "The buffer you have supplied is too small for this slice. Check the documentation on "
          "REXRenderSlice() for an example on how to calculate the needed buffer size."},
    {208, "This REX object is being previewed. You must stop the preview by calling "
          "REXStopPreview() before previewing can be restarted or before changing the output "
          "sample rate."},
    {209, "This object is not currently being previewed. You must not call REXRenderBatch() or "
          "REXStopPreview() on a REX object unless preview has been started."},
    {210, "Invalid tempo. The preview tempo must be in the range 20 BPM - 450 BPM, inclusive."},
    {666, "Undefined error. If this happens, you've found a bug in the REX DLL."},
};

// The whole file, or nothing: missing, unreadable, empty or above the cap.
struct FileBytes
{
    std::unique_ptr<char[]> data;
    size_t size = 0;
};

enum class ReadResult
{
    ok,
    missing,
    tooLarge,
    noMemory,
};

// Go by the result, not by out: after a short read, data and size are already filled although the
// answer is missing. The same answer covers a file that cannot be opened, measured or fully read.
ReadResult readWholeFile(const char* path, FileBytes& out)
{
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return ReadResult::missing;
    ReadResult result = ReadResult::ok;
    // Stays -1 when the seek to the end fails, so a failed seek and a failed ftell are caught by
    // the same test.
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    // The negative size must be ruled out first: cast to unsigned long, -1 would become a huge
    // number and be reported as too large.
    if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0)
        result = ReadResult::missing;
    else if ((unsigned long)size > kRexMaxFileBytes)
        result = ReadResult::tooLarge;
    else
    {
        // The nothrow form returns null instead of throwing, which is what makes the noMemory
        // answer possible.
        out.data.reset(new (std::nothrow) char[(size_t)size + 1]);
        if (!out.data)
            result = ReadResult::noMemory;
        else
        {
            out.size = std::fread(out.data.get(), 1, (size_t)size, f);
            if (out.size != (size_t)size) result = ReadResult::missing;
        }
    }
    std::fclose(f);
    return result;
}

// The channel buffers of the import, released on every exit.
struct ChannelBuffers
{
    // Null from the start, so the destructor may run when allocate was not called or got only one
    // of the two buffers.
    float* channel[2] = {nullptr, nullptr};
    size_t frames = 0;
    // For one call per object, since the pointers are overwritten without being freed. After a
    // false result one channel may still be held; the destructor releases it.
    bool allocate(size_t n)
    {
        frames = n;
        // calloc may return null for zero elements, which would look like a failed allocation, so
        // at least one is requested.
        for (float*& c : channel)
            c = static_cast<float*>(std::calloc(n ? n : 1, sizeof(float)));
        return channel[0] && channel[1];
    }
    ~ChannelBuffers()
    {
        std::free(channel[0]);
        std::free(channel[1]);
    }
};

// Copies at most size - 1 characters and terminates the result; size must be at least 1. A null
// src gives an empty string.
void copyText(char* dst, size_t size, const char* src)
{
    size_t n = 0;
    while (src && n + 1 < size && src[n])
        ++n;
    if (n) std::memcpy(dst, src, n);
    dst[n] = 0;
}

} // namespace

void setRexLibraryPath(const char* path)
{
    libraryPathSetting = path ? path : "";
}

const char* rexLibraryPath()
{
    // The pointer returned here belongs to the setting and is valid only until setRexLibraryPath
    // changes it, so callers should not keep it.
    if (!libraryPathSetting.empty()) return libraryPathSetting.c_str();
    const char* env = std::getenv("MORVA_REX_LIBRARY");
    // A variable that is set but empty counts as not set.
    if (env && env[0]) return env;
#if defined(_WIN32)
    return RexLibrary::defaultFileName();
#else
    return "";
#endif
}

int32_t rexProgressPercent()
{
    return progressPercent.load();
}

void rexErrorText(int32_t code, char* buffer, int32_t size)
{
    if (!buffer || size <= 0) return;
    const char* text = "Unknown error..";
    // Runs through the whole table without stopping, which is harmless as the codes are distinct.
    for (const ErrorText& e : kErrorTexts)
        if (e.code == code) text = e.text;
    copyText(buffer, (size_t)size, text);
}

void showRexError(int32_t code)
{
    char text[256];
    rexErrorText(code, text, sizeof text);
    report("\n ******MORVA - REX ERROR %s", text);
    FileEngine::showMessageBox("REX ERROR", text);
}

// The exits that return false all come before the first write to the pad; keep new checks above
// that point. Once REXCreate has been called, each exit deletes the handle before unloading the
// library, because REXDelete is itself a function of that library.
bool loadRexFile(FileEngine& dsp, PreCalcState& state, EditorHooks* hooks, const char* path,
                 int32_t value, int32_t pad, bool makePattern)
{
    (void)value;
    if (!path || !path[0] || pad < 0 || pad >= kNumPads) return false;

    // Only a blank pattern takes the slices, when the option says so.
    PatternRecord& pattern = dsp.currentPattern(pad);
    // One step with a level above zero is enough to keep the existing pattern; the audio is
    // imported all the same. Without hooks the option cannot be asked, and makePattern stands as
    // passed.
    if (makePattern && hooks && hooks->rexScoreToBlankOnly())
        for (int s = 0; s < kNumSteps; ++s)
            if (pattern.lanes[kLaneLevel][s] > 0.f) makePattern = false;

    // The whole file.
    const int32_t m =
        dsp.maxBufferFrames > kMinBufferFrames ? dsp.maxBufferFrames : kMinBufferFrames;
    FileBytes file;
    switch (readWholeFile(path, file))
    {
    case ReadResult::ok:
        break;
    case ReadResult::missing:
        report("\n MORVA: REX file not found: %s", path);
        return false;
    case ReadResult::tooLarge:
        report("\n MORVA: REX file larger than %u MB, not loaded: %s",
               (unsigned)(kRexMaxFileBytes >> 20), path);
        FileEngine::showMessageBox("REX ERROR", "The REX file is too large to load.");
        return false;
    case ReadResult::noMemory:
        report("\n MORVA Memory error, unable to allocate RAM for REX load %i", (int)pad);
        return false;
    }

    // The library, for this import only.
    RexLibrary library;
    const char* libraryPath = rexLibraryPath();
    // With no path known, load is not tried and the result is set directly, so this case takes the
    // same error route as a failed load.
    REXError result = libraryPath[0] ? library.load(libraryPath) : kREXErrorLibraryNotFound;
    if (result == kREXErrorLibraryAlreadyLoaded)
        report("\n MORVA non-critical warning: Rex DLL already loaded, continuing to load REX "
               "file");
    else if (result != kREXErrorNoError)
    {
        if (library.errorText()[0]) report("\n MORVA: %s", library.errorText());
        showRexError(result);
        return false;
    }

    // The loop.
    REXHandle handle = nullptr;
    // Cleared so that the percentage of an earlier import is not shown for this one.
    progressPercent.store(0);
    // The cast to int32_t cannot overflow, as readWholeFile refused anything above
    // kRexMaxFileBytes (64 MB).
    result = library.REXCreate(&handle, file.data.get(), (int32_t)file.size, rexProgressCallback,
                               nullptr);
    if (result != kREXErrorNoError)
    {
        showRexError(result);
        library.REXDelete(&handle);
        library.unload();
        return false;
    }

    // What the loop is; a record the import cannot use ends it like a
    // failed create.
    REXInfo info{};
    result = library.REXGetInfo(handle, (int32_t)sizeof(REXInfo), &info);
    // Later steps rest on these limits: there are two output buffers, the sample rate is a
    // divisor, and the slice count bounds the loops. A count of 0 passes.
    if (result == kREXErrorNoError &&
        (info.fChannels < 1 || info.fChannels > 2 || info.fSampleRate < 1 ||
         info.fSampleRate > 1000000 || info.fSliceCount < 0))
        result = kREXErrorFileCorrupt;
    if (result != kREXErrorNoError)
    {
        showRexError(result);
        library.REXDelete(&handle);
        library.unload();
        return false;
    }
    report("\n --REX: %s, SR: %i, Chans: %i, PPQLen: %i, tempo: %i, slicecount: %i ", path,
           (int)info.fSampleRate, (int)info.fChannels, (int)info.fPPQLength, (int)info.fTempo,
           (int)info.fSliceCount);
    // Slices beyond the sixteenth are left out, since the pad has 16 slice points.
    const int32_t sliceCount = std::min(info.fSliceCount, kRexMaxSlices);
    const int32_t channels = info.fChannels;
    ChannelBuffers buffers;
    // Twice m because a render is asked for length * channels frames: a slice is at most m long
    // and has at most two channels.
    if (!buffers.allocate((size_t)m * 2))
    {
        report("\n MORVA Memory error, unable to allocate RAM for REX load %i", (int)pad);
        library.REXDelete(&handle);
        library.unload();
        return false;
    }

    // A REX loop pad with a sample from here on. Not before: an import that
    // fails (no file, no library, a file the library refuses) leaves the pad
    // as it was, its kind and loop mode too, so that its sample plays and
    // renders as before.
    dsp.padLoopMode[pad] = kRexSampleKind;
    dsp.padSampleKind[pad] = kRexSampleKind;
    dsp.padHasSample[pad] = 1;
    if (hooks && hooks->isGuiOpen()) hooks->padSampleLoaded(pad);

    // Room for the slices.
    dsp.resizePlayBuffer(pad, m);
    dsp.resizeSourceBuffer(pad, m, 666);
    StereoBufferPair& src = dsp.sourceBuffers[pad];
    const int32_t room = std::min(m, src.capacity); // the pair may be smaller than asked
    if (pad == dsp.selectedPad)
        dsp.setParameter(kParamPadMode, 1.2f);
    else
        dsp.padMode[pad] = 1.0f;
    // Interim values: by the end of the import all 16 points are written again, the placed slices
    // by the render loop and the rest after it.
    for (int s = 0; s < 16; ++s)
        dsp.padSlicePoints[pad][s] = dsp.padSlicePointsBackup[pad][s] = dsp.samplesPerBar;

    // The pattern: cleared, then one step per slice.
    if (makePattern)
        for (int s = 0; s < kNumSteps; ++s)
        {
            // Level 0 marks a step as empty for the tests below, and 0.5 in lane 7 is the value a
            // slice exactly on its step gets.
            pattern.lanes[kLaneLevel][s] = 0.f;
            pattern.lanes[7][s] = 0.5f;
        }

    // The tempo the loop was made at, shown by the pad's info line.
    dsp.padFilePart[pad] = (float)info.fSourceTempo / 1000.f;

    // Which slices fit, and their total length. A slice whose length is
    // negative, or longer than the room, ends the loop there.
    int32_t fitting = 0, total = 0;
    // This pass has to finish before any slice is placed, because the slice points need the total.
    // Lengths of 100 and 5000 take slots of 301 and 5000, so total is 5301; a length of exactly
    // 300 takes 300.
    for (int32_t j = 0; j < sliceCount; ++j)
    {
        REXSliceInfo slice{};
        if (library.REXGetSliceInfo(handle, j, (int32_t)sizeof(REXSliceInfo), &slice) !=
                kREXErrorNoError ||
            slice.fSampleLength < 0 || slice.fSampleLength > room)
            break;
        const int32_t slot =
            slice.fSampleLength < kRexShortSlice ? kRexShortSlice + 1 : slice.fSampleLength;
        // Summed in 64 bits so that the comparison itself cannot overflow.
        if ((int64_t)total + slot > room) break;
        total += slot;
        ++fitting;
    }
    // A sixteenth of the total length: the spacing the slices would have if all 16 were equally
    // long.
    const float step = (float)total * 0.0625f;
    // Converts frames at the file's rate to frames at the engine's rate.
    const float r = dsp.engineRate / (float)info.fSampleRate;

    // The slices, end to end (a library that answers otherwise the
    // second time cannot make them pass the room either).
    int32_t p = 0, placed = 0;
    for (int32_t j = 0; j < fitting; ++j)
    {
        REXSliceInfo slice{};
        if (library.REXGetSliceInfo(handle, j, (int32_t)sizeof(REXSliceInfo), &slice) !=
            kREXErrorNoError)
            break;
        const int32_t length = slice.fSampleLength;
        const int32_t slot = length < kRexShortSlice ? kRexShortSlice + 1 : length;
        if (length < 0 || (int64_t)p + slot > room) break;
        ++placed;

        // The point is not a position but the slice's distance from an even grid of sixteenths, in
        // engine frames. With total 32000, step is 2000; if slice 3 starts at p = 6100 and r is 2,
        // the point is (6100 - 6000) * 2 = 200. A slice that starts ahead of its grid line gets a
        // negative point.
        int32_t point = truncToInt((double)(((float)p - (float)j * step) * r));
        if (j == 0 && point < 0) point = 0;
        dsp.padSlicePoints[pad][j] = dsp.padSlicePointsBackup[pad][j] = point;

        // The library writes at most the frame count it is given into each
        // buffer; what it leaves is silence, never the slice before.
        const int64_t asked = (int64_t)length * channels;
        // One frame more than asked is cleared, within the buffer: a mono slice of 1000 frames
        // clears 1001, a stereo one 2001 in each channel.
        const size_t clear = (size_t)std::min<int64_t>(asked + 1, (int64_t)buffers.frames);
        std::memset(buffers.channel[0], 0, clear * sizeof(float));
        std::memset(buffers.channel[1], 0, clear * sizeof(float));
        float* outputs[2] = {buffers.channel[0], buffers.channel[1]};
        // The result is not tested; frames the library did not write stay zero from the clearing
        // above, and the slice keeps its place in the loop.
        library.REXRenderSlice(handle, j,
                               (int32_t)std::min<int64_t>(asked, (int64_t)buffers.frames), outputs);
        const float* left = buffers.channel[0];
        // A mono loop feeds both sides from the first buffer.
        const float* right = channels == 2 ? buffers.channel[1] : buffers.channel[0];
        // The library renders the slice from its first frame: a slice's
        // frames land whole, so a sound running across a slice point goes on
        // without a dropped frame at the join.
        for (int32_t i = 0; i < length; ++i)
        {
            src.left[p + i] = left[i];
            src.right[p + i] = right[i];
        }
        p += length;

        if (makePattern)
        {
            // A step spans 3840 units. Position 9600 gives step 2 with f = 0.5, so lane 7 gets
            // 0.75.
            int32_t s = slice.fPPQPos / 3840;
            float f = (float)(slice.fPPQPos % 3840) / 3840.f;
            // Needed because integer division rounds toward zero: -100 / 3840 is 0 and would land
            // on the first step.
            if (slice.fPPQPos < 0) s = -1; // before the loop: no step
            // A slice in the later half of an occupied step moves to the next one, and one past
            // 0.98 moves in any case: position 7650 is step 1 with f = 0.992 and becomes step 2
            // with f = 0. A slice in the earlier half stays and replaces what the step held.
            if (s >= 0 && s < kNumSteps &&
                ((f > 0.5f && pattern.lanes[kLaneLevel][s] > 0.f) || f > 0.98f))
            {
                ++s;
                f = 0.f;
            }
            // Tested again because the move may have gone past the last step; such a slice keeps
            // its audio but gets no step.
            if (s >= 0 && s < kNumSteps)
            {
                // The level carries the slice number in sixteenths: slice 0 gives 0.0625, slice 15
                // gives 1. It is never 0, so a filled step always reads as occupied.
                pattern.lanes[kLaneLevel][s] = (float)(j + 1) * 0.0625f;
                pattern.lanes[7][s] = 0.5f + f * 0.5f;
            }
        }

        if (length < kRexShortSlice)
        {
            // Fills the slot up to the 301 frames counted for it: a slice of 100 frames gets 201
            // of silence. Without this p would drift from the total of the first pass, and old
            // buffer contents would sound.
            const int32_t gap = kRexShortSlice + 1 - length;
            std::memset(src.left + p, 0, (size_t)gap * sizeof(float));
            std::memset(src.right + p, 0, (size_t)gap * sizeof(float));
            p += gap;
        }
    }

    // The slice points after the last slice, the length, the path.
    for (int32_t j = placed; j < 16; ++j)
        dsp.padSlicePoints[pad][j] = dsp.padSlicePointsBackup[pad][j] = p;
    dsp.padSampleLength[pad] = (float)p;
    dsp.padEndFrame[pad] = p;
    copyText(dsp.padPaths[pad], kPathLength, path);
    dsp.padHasSample[pad] = 1;
    if (hooks && hooks->isGuiOpen()) hooks->padSampleLoaded(pad);

    // The source pair at the loop's length, copied into the play pair.
    dsp.resizePlayBuffer(pad, p);
    // The slices already lie in this pair, so the import relies on the resize keeping its first p
    // frames.
    dsp.resizeSourceBuffer(pad, p, 667);
    dsp.padSourceRate[pad] = info.fSampleRate;
    // The pairs are looked up after the resizes, so that the pointers and capacities used are the
    // current ones.
    StereoBufferPair& fitted = dsp.sourceBuffers[pad];
    StereoBufferPair& play = dsp.playBuffers[pad];
    // The smallest of the three, so that neither copy runs past a pair that came out smaller than
    // requested.
    const int32_t frames = std::min({p, fitted.capacity, play.capacity});
    dsp.padSourceFrames[pad] = frames;
    std::memcpy(play.left, fitted.left, (size_t)frames * sizeof(float));
    std::memcpy(play.right, fitted.right, (size_t)frames * sizeof(float));

    // Done: the editor refreshes, the library goes, the play pair is rendered.
    if (hooks) hooks->setParameter(kMsgRefresh, 10.f);
    library.REXDelete(&handle);
    library.unload();
    // Comes last because the play pair, the lengths and the slice points must be in place; the
    // library is no longer needed by then.
    renderPreCalc(dsp, state, pad, kRexSampleKind, hooks);
    return true;
}

} // namespace morva
