// A stand-in for the REX shared library, for the loader and import tests: the
// five entry points over the made-up format of RexStandInFormat.h. Built in
// variants (see CMakeLists.txt): STANDIN_VERSION_* set the stated file
// version, STANDIN_NO_VERSION leaves it out, STANDIN_NO_RENDER leaves out one
// entry point.
//
// With REX_STANDIN_LOG set in the environment, the library appends a line to
// that file when it is loaded ("load") and unloaded ("unload"), and for each
// REXCreate ("create") and REXDelete ("delete") call, so that the tests see
// that every import loads and unloads it. A file whose bit-depth field is 99
// makes REXGetSliceInfo claim a length of 0x7FFFFFF0 frames for slice 1.
#include "platform/rex/RexApi.h"
#include "tests/platform/rex/RexStandInFormat.h"

#include <cstdio>
#include <cstdlib>

// The C linkage keeps the names unmangled, so a loader can look them up as plain strings. The
// visibility attribute exports them even if the build hides symbols by default.
#define EXPORT extern "C" __attribute__((visibility("default")))

#ifndef STANDIN_NO_VERSION
// A const at namespace scope normally has internal linkage; the extern "C" inside EXPORT makes
// this one an external symbol. The four parts read as major.minor.0.7, for example 1.6.0.7.
EXPORT const uint16_t REXLibraryFileVersion[4] = {STANDIN_VERSION_MAJOR, STANDIN_VERSION_MINOR, 0,
                                                  7};
#endif

namespace
{

// What a REXHandle points to. It is allocated zeroed, and info.fSliceCount must match the number
// of filled entries in data at each point where freeLoop may run.
struct Loop
{
    REXInfo info;
    REXSliceInfo* slices;
    float** data; // per slice, interleaved
};

void logLine(const char* what)
{
    // The file is opened for appending and closed again on each call, so lines survive an unload
    // and loads in one process add to the same log. An unset or empty variable turns logging off.
    const char* path = getenv("REX_STANDIN_LOG");
    if (path == nullptr || path[0] == 0) return;
    FILE* f = fopen(path, "a");
    if (f == nullptr) return;
    fprintf(f, "%s\n", what);
    fclose(f);
}

// Runs when the dynamic loader brings the library in. Loading it again while it is still held does
// not run this again, so one "load" line stands for one real load.
__attribute__((constructor)) void onLoad()
{
    logLine("load");
}

__attribute__((destructor)) void onUnload()
{
    logLine("unload");
}

// Reads a little-endian int32 from an address of any alignment. The cast to uint8_t matters: in
// 44100 (bytes 44 AC 00 00) the AC would otherwise be sign-extended where char is signed, and
// would set all the higher bits.
int32_t get(const char* p)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(uint8_t(p[i])) << (8 * i);
    return int32_t(v);
}

// Also accepts a half-built loop: null arrays are skipped, and just the first fSliceCount sample
// buffers are freed.
void freeLoop(Loop* loop)
{
    if (loop == nullptr) return;
    for (int32_t i = 0; loop->data != nullptr && i < loop->info.fSliceCount; ++i)
        free(loop->data[i]);
    free(loop->data);
    free(loop->slices);
    free(loop);
}

} // namespace

EXPORT REXError REXCreate(REXHandle* handle, const char* buffer, int32_t size,
                          REXCreateCallback callback, void* userData)
{
    logLine("create");
    if (handle == nullptr || buffer == nullptr || size < 0) return kREXErrorInvalidArgument;
    *handle = nullptr;
    // The size check has to come first, since the magic and the header fields below are read
    // without further bounds checks.
    if (size < kStandInHeaderBytes || memcmp(buffer, "MRXT", 4) != 0) return kREXErrorFileCorrupt;
    if (get(buffer + 4) > kStandInNewestFormat) return kREXErrorFileTooNew;
    // Asked before anything is allocated, so an abort here has nothing to release.
    if (callback != nullptr && callback(0, userData) == kREXCallbackAbort)
        return kREXErrorOperationAborted;

    Loop* loop = static_cast<Loop*>(calloc(1, sizeof(Loop)));
    if (loop == nullptr) return kREXErrorOutOfMemory;
    REXInfo& in = loop->info;
    in.fChannels = get(buffer + 8);
    in.fSampleRate = get(buffer + 12);
    const int32_t count = get(buffer + 16);
    in.fTempo = get(buffer + 20);
    in.fSourceTempo = get(buffer + 24);
    in.fPPQLength = get(buffer + 28);
    in.fTimeSignNumerator = get(buffer + 32);
    in.fTimeSignDenominator = get(buffer + 36);
    in.fBitDepth = get(buffer + 40);
    // fSliceCount is still 0 at this point, with the count kept in a local, so freeLoop does not
    // look for slices that were never read.
    if (in.fChannels < 1 || in.fChannels > 2 || count < 0 || count > 4096)
    {
        freeLoop(loop);
        return kREXErrorFileCorrupt;
    }
    if (in.fPPQLength <= 0)
    {
        freeLoop(loop);
        return kREXErrorFileHasZeroLoopLength;
    }
    // One entry more than needed, so a file without slices does not ask calloc for zero bytes,
    // which may return null and would look like running out of memory.
    loop->slices = static_cast<REXSliceInfo*>(calloc(size_t(count) + 1, sizeof(REXSliceInfo)));
    loop->data = static_cast<float**>(calloc(size_t(count) + 1, sizeof(float*)));
    if (loop->slices == nullptr || loop->data == nullptr)
    {
        freeLoop(loop);
        return kREXErrorOutOfMemory;
    }
    int64_t at = kStandInHeaderBytes;
    for (int32_t i = 0; i < count; ++i)
    {
        in.fSliceCount = i; // freeLoop releases the slices read so far
        if (at + 8 > size)
        {
            freeLoop(loop);
            return kREXErrorFileCorrupt;
        }
        const int32_t frames = get(buffer + at + 4);
        // Worked out in 64 bits: a claimed length near 2^31 frames in stereo is about 17 GB, which
        // would overflow an int32 and could slip past the size check below.
        const int64_t bytes = int64_t(frames) * in.fChannels * 4;
        if (frames <= 0 || at + 8 + bytes > size)
        {
            freeLoop(loop);
            return kREXErrorFileCorrupt;
        }
        loop->slices[i].fPPQPos = get(buffer + at);
        loop->slices[i].fSampleLength = frames;
        loop->data[i] = static_cast<float*>(malloc(size_t(bytes)));
        if (loop->data[i] == nullptr)
        {
            freeLoop(loop);
            return kREXErrorOutOfMemory;
        }
        memcpy(loop->data[i], buffer + at + 8, size_t(bytes));
        at += 8 + bytes;
        // Dividing by count + 1 keeps these reports below 100: three slices give 25, 50 and 75.
        // The 100 is sent after the loop.
        if (callback != nullptr &&
            callback(int32_t(100 * (i + 1) / (count + 1)), userData) == kREXCallbackAbort)
        {
            // Slice i is stored by now, so it must be counted or freeLoop would leak its samples.
            in.fSliceCount = i + 1;
            freeLoop(loop);
            return kREXErrorOperationAborted;
        }
    }
    in.fSliceCount = count;
    // The answer is ignored here: an abort at 100 comes too late, and the import succeeds.
    if (callback != nullptr) callback(100, userData);
    *handle = loop;
    return kREXErrorNoError;
}

EXPORT void REXDelete(REXHandle* handle)
{
    logLine("delete");
    if (handle == nullptr) return;
    // A null handle value is fine, as freeLoop returns at once. Clearing the handle afterwards
    // makes a second REXDelete on it do nothing.
    freeLoop(static_cast<Loop*>(*handle));
    *handle = nullptr;
}

EXPORT REXError REXGetInfo(REXHandle handle, int32_t infoSize, REXInfo* info)
{
    if (handle == nullptr || info == nullptr) return kREXErrorInvalidArgument;
    if (infoSize != int32_t(sizeof(REXInfo))) return kREXErrorInvalidSize;
    *info = static_cast<Loop*>(handle)->info;
    return kREXErrorNoError;
}

EXPORT REXError REXGetSliceInfo(REXHandle handle, int32_t sliceIndex, int32_t sliceInfoSize,
                                REXSliceInfo* sliceInfo)
{
    if (handle == nullptr || sliceInfo == nullptr) return kREXErrorInvalidArgument;
    if (sliceInfoSize != int32_t(sizeof(REXSliceInfo))) return kREXErrorInvalidSize;
    const Loop* loop = static_cast<Loop*>(handle);
    if (sliceIndex < 0 || sliceIndex >= loop->info.fSliceCount) return kREXErrorInvalidSlice;
    *sliceInfo = loop->slices[sliceIndex];
    // Changes only the caller's copy. The stored length stays true, so REXRenderSlice still works
    // with the real number of frames.
    if (loop->info.fBitDepth == 99 && sliceIndex == 1) sliceInfo->fSampleLength = 0x7FFFFFF0;
    return kREXErrorNoError;
}

#ifndef STANDIN_NO_RENDER
EXPORT REXError REXRenderSlice(REXHandle handle, int32_t sliceIndex, int32_t bufferFrameLength,
                               float* outputBuffers[2])
{
    if (handle == nullptr || outputBuffers == nullptr) return kREXErrorInvalidArgument;
    const Loop* loop = static_cast<Loop*>(handle);
    if (sliceIndex < 0 || sliceIndex >= loop->info.fSliceCount) return kREXErrorInvalidSlice;
    const int32_t chans = loop->info.fChannels;
    const int32_t frames = loop->slices[sliceIndex].fSampleLength;
    if (bufferFrameLength < frames) return kREXErrorBufferTooSmall;
    // Checks the needed pointers before writing any sample. For a mono loop the second pointer is
    // not looked at and may be null.
    for (int32_t c = 0; c < chans; ++c)
        if (outputBuffers[c] == nullptr) return kREXErrorInvalidArgument;
    const float* src = loop->data[sliceIndex];
    for (int32_t i = 0; i < frames; ++i)
        for (int32_t c = 0; c < chans; ++c)
            outputBuffers[c][i] = src[i * chans + c];
    return kREXErrorNoError;
}
#endif
