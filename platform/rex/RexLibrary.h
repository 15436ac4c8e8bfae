// Loads the REX shared library at run time, checks its file version, resolves
// its five entry points and unloads it again. Meant to be loaded for one import
// and unloaded at its end. Without a library (the normal case on Linux) load()
// answers kREXErrorLibraryNotFound and every call answers
// kREXErrorLibraryNotLoaded.
//
// One object must not be used from two threads at once; separate objects are
// independent (the system loader counts references to a shared file).
#pragma once

#include "platform/rex/RexApi.h"

#include <cstdint>

struct RexVersion
{
    uint16_t major = 0, minor = 0, revision = 0, build = 0;
};

// Total order of versions; negative, 0 or positive.
int compareRexVersions(const RexVersion& a, const RexVersion& b);

class RexLibrary
{
public:
    // The file looked for when no path is given.
    static const char* defaultFileName();
    // Versions accepted by load(path): 1.0.0.0 up to 1.65535.65535.65535.
    static RexVersion oldestAccepted();
    static RexVersion newestAccepted();

    RexLibrary() = default;
    ~RexLibrary(); // unloads
    RexLibrary(const RexLibrary&) = delete;
    RexLibrary& operator=(const RexLibrary&) = delete;

    // kREXErrorNoError when loaded; kREXErrorLibraryAlreadyLoaded (and still loaded)
    // when this object holds a library already; otherwise kREXErrorLibraryNotFound,
    // kREXErrorLibraryCorrupt (cannot be loaded, or states no version),
    // kREXErrorLibraryTooOld, kREXErrorLibraryTooNew or kREXErrorLibraryNotLoaded
    // (an entry point is missing), with nothing kept loaded.
    REXError load(const char* path);
    REXError load(const char* path, const RexVersion& oldest, const RexVersion& newest);
    void unload();

    bool isLoaded() const { return module != nullptr; }
    RexVersion version() const { return loadedVersion; }
    // Why the last load failed ("" after a successful one).
    const char* errorText() const { return lastErrorText; }

    // The entry points; kREXErrorLibraryNotLoaded when nothing is loaded.
    REXError REXCreate(REXHandle* handle, const char* buffer, int32_t size,
                       REXCreateCallback callback, void* userData);
    void REXDelete(REXHandle* handle);
    REXError REXGetInfo(REXHandle handle, int32_t infoSize, REXInfo* info);
    REXError REXGetSliceInfo(REXHandle handle, int32_t sliceIndex, int32_t sliceInfoSize,
                             REXSliceInfo* sliceInfo);
    REXError REXRenderSlice(REXHandle handle, int32_t sliceIndex, int32_t bufferFrameLength,
                            float* outputBuffers[2]);

private:
    REXError fail(REXError code, const char* what, const char* detail);

    void* module = nullptr;
    RexVersion loadedVersion;
    REXCreateProc create = nullptr;
    REXDeleteProc destroy = nullptr;
    REXGetInfoProc getInfo = nullptr;
    REXGetSliceInfoProc getSliceInfo = nullptr;
    REXRenderSliceProc renderSlice = nullptr;
    char lastErrorText[512] = {};
};
