// The binary interface of the REX shared library: the records it fills, its
// result codes and the five entry points, as they are called through
// RexLibrary. All records are plain 32-bit integers (no padding).
#pragma once

#include <cstdint>

#if defined(_WIN32)
#define REX_CALL __cdecl
#else
#define REX_CALL
#endif

// Results of the library's operations (and of loading it); 1 is success.
enum REXError : int32_t
{
    kREXErrorNoError = 1,
    kREXErrorOperationAborted = 2, // the progress callback asked to stop
    kREXErrorNoCreatorInfo = 3,
    kREXErrorNotEnoughMemoryForLibrary = 100,
    kREXErrorLibraryCorrupt = 101, // cannot be loaded, or is not the REX library
    kREXErrorLibraryTooOld = 102,
    kREXErrorLibraryNotFound = 103,
    kREXErrorLibraryTooNew = 104,
    kREXErrorOutOfMemory = 105,
    kREXErrorFileCorrupt = 106,
    kREXErrorFileTooNew = 107, // made by a later version than the library reads
    kREXErrorFileHasZeroLoopLength = 108,
    kREXErrorOSVersionNotSupported = 109,
    kREXErrorLibraryNotLoaded = 200, // also: an entry point is missing
    kREXErrorLibraryAlreadyLoaded = 201,
    kREXErrorInvalidSize = 203, // record size argument does not match
    kREXErrorInvalidArgument = 204,
    kREXErrorInvalidSlice = 205,
    kREXErrorInvalidSampleRate = 206,
    kREXErrorBufferTooSmall = 207,
    kREXErrorIsBeingPreviewed = 208,
    kREXErrorNotBeingPreviewed = 209,
    kREXErrorInvalidTempo = 210,
    kREXErrorUndefined = 666,
};

// Pulses per quarter note of the positions in the slice records (3840 per sixteenth).
constexpr int32_t kREXPPQ = 15360;

struct REXInfo
{
    int32_t fChannels;   // 1 or 2
    int32_t fSampleRate; // Hz
    int32_t fSliceCount;
    int32_t fTempo;       // thousandths of a beat per minute
    int32_t fSourceTempo; // the tempo the loop was made at, thousandths of BPM
    int32_t fPPQLength;   // loop length in pulses
    int32_t fTimeSignNumerator;
    int32_t fTimeSignDenominator;
    int32_t fBitDepth;
};
static_assert(sizeof(REXInfo) == 36, "REXInfo is 9 int32");

struct REXSliceInfo
{
    int32_t fPPQPos;       // start in pulses from the loop start
    int32_t fSampleLength; // length in frames at the file's rate
};
static_assert(sizeof(REXSliceInfo) == 8, "REXSliceInfo is 2 int32");

typedef void* REXHandle;

enum REXCallbackResult : int32_t
{
    kREXCallbackAbort = 1,
    kREXCallbackContinue = 2,
};

// Progress during REXCreate: percentFinished 0..100.
typedef REXCallbackResult(REX_CALL* REXCreateCallback)(int32_t percentFinished, void* userData);

// The entry points, resolved by these names.
typedef REXError(REX_CALL* REXCreateProc)(REXHandle* handle, const char* buffer, int32_t size,
                                          REXCreateCallback callback, void* userData);
typedef void(REX_CALL* REXDeleteProc)(REXHandle* handle);
typedef REXError(REX_CALL* REXGetInfoProc)(REXHandle handle, int32_t infoSize, REXInfo* info);
typedef REXError(REX_CALL* REXGetSliceInfoProc)(REXHandle handle, int32_t sliceIndex,
                                                int32_t sliceInfoSize, REXSliceInfo* sliceInfo);
typedef REXError(REX_CALL* REXRenderSliceProc)(REXHandle handle, int32_t sliceIndex,
                                               int32_t bufferFrameLength, float* outputBuffers[2]);

// On systems without file-version resources the library states its version in
// an exported array of four 16-bit numbers (major, minor, revision, build)
// under this name.
#define REX_VERSION_SYMBOL "REXLibraryFileVersion"
