/*
 * Wraps the platform's module calls in a small set of helpers with one signature per job, so that
 * loading is written once for Windows and for dlopen systems. load() opens the module, reads its
 * version, compares that with the accepted range and resolves the entry points, closing the module
 * again when a step after the opening fails. The members are filled in at the end of that path, so
 * the forwarding calls can use their own function pointer as the test for a loaded library.
 */
#include "platform/rex/RexLibrary.h"

#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <sys/stat.h>
#endif

namespace
{

#if defined(_WIN32)

void* openModule(const char* path, char* error, size_t size)
{
    HMODULE h = LoadLibraryA(path);
    if (h == nullptr) snprintf(error, size, "LoadLibrary failed (error %lu)", GetLastError());
    return reinterpret_cast<void*>(h);
}

void closeModule(void* module)
{
    FreeLibrary(reinterpret_cast<HMODULE>(module));
}

void* findSymbol(void* module, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(module), name));
}

// A folder passes this test as well; load() then gets past its "not found" answer, and the
// loader's refusal is reported as a corrupt library.
bool fileExists(const char* path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

// The file version from the library's version resource.
bool readFileVersion(const char* path, void*, RexVersion* out)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    if (size == 0) return false;
    // fixed will point into this block, so the numbers are copied to out before the block is
    // freed, and a failed query still runs through the HeapFree below.
    void* data = HeapAlloc(GetProcessHeap(), 0, size);
    if (data == nullptr) return false;
    bool ok = false;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    if (GetFileVersionInfoA(path, 0, size, data) &&
        VerQueryValueA(data, "\\", reinterpret_cast<void**>(&fixed), &fixedSize) &&
        fixed != nullptr && fixedSize >= sizeof(VS_FIXEDFILEINFO))
    {
        // Each 32-bit word packs two numbers, the more significant in its upper half: 0x00010009
        // in dwFileVersionMS gives major 1 and minor 9.
        out->major = HIWORD(fixed->dwFileVersionMS);
        out->minor = LOWORD(fixed->dwFileVersionMS);
        out->revision = HIWORD(fixed->dwFileVersionLS);
        out->build = LOWORD(fixed->dwFileVersionLS);
        ok = true;
    }
    HeapFree(GetProcessHeap(), 0, data);
    return ok;
}

#else

void* openModule(const char* path, char* error, size_t size)
{
    // RTLD_NOW makes unresolved symbols fail here rather than in a later call; RTLD_LOCAL keeps
    // the library's symbols out of the lookups of modules loaded afterwards.
    void* h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr)
    {
        // dlerror() clears its message when read, so it is called once and the pointer kept.
        const char* why = dlerror();
        snprintf(error, size, "%s", why != nullptr ? why : "dlopen failed");
    }
    return h;
}

void closeModule(void* module)
{
    dlclose(module);
}

void* findSymbol(void* module, const char* name)
{
    return dlsym(module, name);
}

bool fileExists(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0;
}

// The version the library exports as four 16-bit numbers.
bool readFileVersion(const char*, void* module, RexVersion* out)
{
    // The symbol is the array itself, so its address is that of the major number. It lies in the
    // module's memory and has to be read before the module is closed.
    const uint16_t* v = static_cast<const uint16_t*>(findSymbol(module, REX_VERSION_SYMBOL));
    if (v == nullptr) return false;
    out->major = v[0];
    out->minor = v[1];
    out->revision = v[2];
    out->build = v[3];
    return true;
}

#endif

} // namespace

int compareRexVersions(const RexVersion& a, const RexVersion& b)
{
    const uint64_t x = (uint64_t(a.major) << 48) | (uint64_t(a.minor) << 32) |
                       (uint64_t(a.revision) << 16) | a.build;
    const uint64_t y = (uint64_t(b.major) << 48) | (uint64_t(b.minor) << 32) |
                       (uint64_t(b.revision) << 16) | b.build;
    return x < y ? -1 : x > y ? 1 : 0;
}

const char* RexLibrary::defaultFileName()
{
#if defined(_WIN32)
    return "REX Shared Library.dll";
#else
    return "REX Shared Library.so";
#endif
}

RexVersion RexLibrary::oldestAccepted()
{
    RexVersion v;
    v.major = 1;
    return v;
}

RexVersion RexLibrary::newestAccepted()
{
    RexVersion v;
    v.major = 1;
    v.minor = v.revision = v.build = 0xFFFF;
    return v;
}

RexLibrary::~RexLibrary()
{
    unload();
}

// Builds "what: detail", leaving the colon out when detail is null or empty, and hands the code
// back so that a caller can return it in the same statement. Longer texts are cut to the buffer.
REXError RexLibrary::fail(REXError code, const char* what, const char* detail)
{
    snprintf(lastErrorText, sizeof lastErrorText, "%s%s%s", what,
             detail != nullptr && detail[0] != 0 ? ": " : "", detail != nullptr ? detail : "");
    return code;
}

REXError RexLibrary::load(const char* path)
{
    return load(path, oldestAccepted(), newestAccepted());
}

REXError RexLibrary::load(const char* path, const RexVersion& oldest, const RexVersion& newest)
{
    // Leaves through a plain return, so the stored error text and the loaded library stay as they
    // were.
    if (module != nullptr) return kREXErrorLibraryAlreadyLoaded;
    if (path == nullptr || path[0] == 0) path = defaultFileName();

    // A name with a folder must exist as a file; a bare name is searched for by
    // the system loader, whose failure then also means "not found".
    const bool bare = strchr(path, '/') == nullptr && strchr(path, '\\') == nullptr;
    if (!bare && !fileExists(path))
        return fail(kREXErrorLibraryNotFound, "no REX library at", path);

    char why[300] = {};
    void* m = openModule(path, why, sizeof why);
    if (m == nullptr)
        return fail(bare ? kREXErrorLibraryNotFound : kREXErrorLibraryCorrupt, path, why);

    RexVersion v;
    if (!readFileVersion(path, m, &v))
    {
        closeModule(m);
        return fail(kREXErrorLibraryCorrupt, "the library states no file version", path);
    }
    char text[64];
    snprintf(text, sizeof text, "%u.%u.%u.%u", v.major, v.minor, v.revision, v.build);
    // Both limits are inclusive: a version equal to oldest or newest goes on to the entry points.
    if (compareRexVersions(v, oldest) < 0)
    {
        closeModule(m);
        return fail(kREXErrorLibraryTooOld, "the REX library is too old", text);
    }
    if (compareRexVersions(v, newest) > 0)
    {
        closeModule(m);
        return fail(kREXErrorLibraryTooNew, "the REX library is too new", text);
    }

    // Addresses are gathered in a local table first, so a missing entry point leaves the members
    // null. The order of the names must match the indexes used in the assignments below.
    struct Entry
    {
        const char* name;
        void* address;
    } entries[] = {{"REXCreate", nullptr},
                   {"REXDelete", nullptr},
                   {"REXGetInfo", nullptr},
                   {"REXGetSliceInfo", nullptr},
                   {"REXRenderSlice", nullptr}};
    for (Entry& e : entries)
    {
        e.address = findSymbol(m, e.name);
        if (e.address == nullptr)
        {
            closeModule(m);
            return fail(kREXErrorLibraryNotLoaded, "the library lacks the entry point", e.name);
        }
    }
    create = reinterpret_cast<REXCreateProc>(entries[0].address);
    destroy = reinterpret_cast<REXDeleteProc>(entries[1].address);
    getInfo = reinterpret_cast<REXGetInfoProc>(entries[2].address);
    getSliceInfo = reinterpret_cast<REXGetSliceInfoProc>(entries[3].address);
    renderSlice = reinterpret_cast<REXRenderSliceProc>(entries[4].address);
    module = m;
    loadedVersion = v;
    lastErrorText[0] = 0;
    return kREXErrorNoError;
}

// May be called with nothing loaded. Handles should be deleted before this, since REXDelete does
// nothing once destroy is null. The last error text is kept.
void RexLibrary::unload()
{
    if (module != nullptr) closeModule(module);
    module = nullptr;
    loadedVersion = RexVersion();
    create = nullptr;
    destroy = nullptr;
    getInfo = nullptr;
    getSliceInfo = nullptr;
    renderSlice = nullptr;
}

REXError RexLibrary::REXCreate(REXHandle* handle, const char* buffer, int32_t size,
                               REXCreateCallback callback, void* userData)
{
    if (create == nullptr) return kREXErrorLibraryNotLoaded;
    return create(handle, buffer, size, callback, userData);
}

void RexLibrary::REXDelete(REXHandle* handle)
{
    // There is no result to report through, so without a library the call is dropped and the
    // handle left untouched.
    if (destroy != nullptr) destroy(handle);
}

REXError RexLibrary::REXGetInfo(REXHandle handle, int32_t infoSize, REXInfo* info)
{
    if (getInfo == nullptr) return kREXErrorLibraryNotLoaded;
    return getInfo(handle, infoSize, info);
}

REXError RexLibrary::REXGetSliceInfo(REXHandle handle, int32_t sliceIndex, int32_t sliceInfoSize,
                                     REXSliceInfo* sliceInfo)
{
    if (getSliceInfo == nullptr) return kREXErrorLibraryNotLoaded;
    return getSliceInfo(handle, sliceIndex, sliceInfoSize, sliceInfo);
}

REXError RexLibrary::REXRenderSlice(REXHandle handle, int32_t sliceIndex, int32_t bufferFrameLength,
                                    float* outputBuffers[2])
{
    if (renderSlice == nullptr) return kREXErrorLibraryNotLoaded;
    return renderSlice(handle, sliceIndex, bufferFrameLength, outputBuffers);
}
