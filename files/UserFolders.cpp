/*
 * Works out where the per-user files live, in buffers the caller owns, and creates the folders on
 * the way. The settings and home bases come from the environment override when it is set,
 * otherwise from the platform, and pass through copyFolder, which trims them; append then adds the
 * levels below. Both helpers check the full length before they copy, so a path that does not fit
 * is refused, not cut short. Nothing is cached: each call reads the environment again.
 */
#include "files/UserFolders.h"

#include "platform/os/OsFiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#if defined(_WIN32)
#include <direct.h>
#include <shlobj.h>
#include <windows.h>
#endif

namespace morva
{

namespace
{

#if defined(_WIN32)
constexpr char kSep = '\\';
#else
constexpr char kSep = '/';
#endif

// Copies text without trailing separators; false when it does not fit.
bool copyFolder(const char* text, char* out, size_t size)
{
    if (!out || size == 0) return false;
    out[0] = 0;
    if (!text || !*text) return false;
    size_t n = std::strlen(text);
    // The bound n > 1 keeps the root folder: "/" stays "/", while "/home/u//" becomes "/home/u".
    while (n > 1 && (text[n - 1] == '/' || text[n - 1] == '\\'))
        --n;
    if (n + 1 > size) return false;
    std::memcpy(out, text, n);
    out[n] = 0;
    return true;
}

// An empty variable counts as unset. The pointer belongs to the environment, so callers copy the
// text at once and do not keep it.
const char* userOverride()
{
    const char* env = std::getenv("MORVA_USER_DIR");
    return env && *env ? env : nullptr;
}

// Appends sep + part; false (buffer unchanged) when it does not fit.
bool append(char* buf, size_t size, const char* part, bool withSep)
{
    const size_t n = std::strlen(buf);
    const size_t m = std::strlen(part);
    // The sum includes the terminator: "/home/u" plus a separator and ".config" needs 7 + 1 + 7 +
    // 1 = 16 bytes.
    const size_t need = n + (withSep ? 1 : 0) + m + 1;
    if (need > size) return false;
    char* p = buf + n;
    if (withSep) *p++ = kSep;
    std::memcpy(p, part, m + 1);
    return true;
}

} // namespace

bool userSettingsBase(char* out, size_t size)
{
    if (const char* o = userOverride()) return copyFolder(o, out, size);
#if defined(_WIN32)
    char buf[MAX_PATH] = {};
    if (SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, buf) != S_OK)
    {
        if (out && size) out[0] = 0;
        return false;
    }
    return copyFolder(buf, out, size);
#else
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative value is passed over in favour of HOME, so the settings never depend on the
    // current folder.
    if (xdg && xdg[0] == '/') return copyFolder(xdg, out, size);
    const char* home = std::getenv("HOME");
    if (!home || !*home)
    {
        if (out && size) out[0] = 0;
        return false;
    }
    if (!copyFolder(home, out, size)) return false;
    if (!append(out, size, ".config", true))
    {
        // A refused append leaves the bare home folder in the buffer, which must not pass for the
        // settings base.
        out[0] = 0;
        return false;
    }
    return true;
#endif
}

bool userHomeFolder(char* out, size_t size)
{
    if (const char* o = userOverride()) return copyFolder(o, out, size);
#if defined(_WIN32)
    const char* profile = std::getenv("USERPROFILE");
    return copyFolder(profile, out, size);
#else
    return copyFolder(std::getenv("HOME"), out, size);
#endif
}

bool sampleFallbackFolder(char* out, size_t size)
{
#if defined(_WIN32)
    // copyFolder trims the final slash, so append puts it back.
    if (!userOverride()) return copyFolder("c:/Morva/", out, size) && append(out, size, "/", false);
#endif
    if (!userHomeFolder(out, size)) return false;
    if (!append(out, size, "/Morva/", false))
    {
        out[0] = 0;
        return false;
    }
    return true;
}

bool makeFolderIfMissing(const char* path)
{
    if (!path || !*path) return false;
    struct stat st;
    if (stat(path, &st) == 0) return (st.st_mode & S_IFMT) == S_IFDIR;
#if defined(_WIN32)
    _mkdir(path);
#else
    mkdir(path, 0755);
#endif
    // The second look decides, not the result of the creation call: a folder that another process
    // made in between counts as success.
    return stat(path, &st) == 0 && (st.st_mode & S_IFMT) == S_IFDIR;
}

bool makeFoldersIfMissing(const char* path)
{
    if (!path || !*path) return false;
    char buf[1024];
    const size_t n = std::strlen(path);
    if (n >= sizeof buf) return false;
    std::memcpy(buf, path, n + 1);
    // Cuts the path at each separator in turn: "/a/b/c" creates "/a", then "/a/b", and the call
    // after the loop creates "/a/b/c". Starting at 1 skips a leading separator. Failures on the
    // way are ignored, because the last level can only exist if those above it do.
    for (size_t i = 1; i < n; ++i)
    {
        if (buf[i] != '/' && buf[i] != '\\') continue;
        if (buf[i - 1] == ':') continue; // a drive, "c:/"
        const char keep = buf[i];
        buf[i] = 0;
        makeFolderIfMissing(buf);
        buf[i] = keep;
    }
    return makeFolderIfMissing(buf);
}

bool isRegularFile(const char* path)
{
    if (!path || !*path) return false;
    struct stat st;
    return stat(path, &st) == 0 && (st.st_mode & S_IFMT) == S_IFREG;
}

} // namespace morva

void makePrefsPath(char* buffer, int32_t kind, size_t size)
{
    using namespace morva;
    if (!buffer || size == 0) return;
    buffer[0] = 0;
    // The folder (kind 0) holds files that hosts keep references to (the drag-out's
    // renders and MIDI file): on Linux the per-user data folder, not the settings.
    const bool base = kind == 0 ? os::userFolder(os::UserFolder::data, buffer, size)
                                : userSettingsBase(buffer, size);
    if (!base) return;
    makeFoldersIfMissing(buffer); // only an overridden or new base can be missing
    if (!append(buffer, size, "Vund", true))
    {
        buffer[0] = 0;
        return;
    }
    makeFolderIfMissing(buffer);
    if (!append(buffer, size, "Morva", true))
    {
        buffer[0] = 0;
        return;
    }
    makeFolderIfMissing(buffer);
    // Only kind 2 names a file, and the file itself is not created here.
    if (kind == 2 && !append(buffer, size, "Morva.cfg", true)) buffer[0] = 0;
}

void getPrefsFilePath(char* buffer, size_t size)
{
    makePrefsPath(buffer, 2, size);
}
