/*
 * Lists folders, finds the per-user folders and tests or creates paths, through Win32 or POSIX
 * calls chosen at compile time. A search reads the whole folder at once: first() splits the
 * pattern at its last separator, filters the names, sorts what is left and hands out the first
 * entry, and next() then walks that stored list, so later changes on disk do not show. The
 * user-folder lookup tries the override, then the environment, then the platform's own place. The
 * override is shared by the whole process and guarded by a mutex.
 */
#include "platform/os/OsFiles.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#if defined(_WIN32)
// clang-format off
#include <windows.h>
#include <direct.h>
#include <shlobj.h>
// clang-format on
#else
#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace os
{

namespace
{

std::mutex overrideMutex;
// Empty stands for no override, so null and "" have the same effect in the setter. Read and
// written with overrideMutex held.
std::string overridePath;

// All or nothing: a path that does not fit leaves an empty string in out, not a shortened path
// that would name something else. "/home" needs a size of 6, its 5 characters and the terminator.
bool copyOut(const std::string& s, char* out, size_t size)
{
    if (!out || size == 0) return false;
    if (s.size() + 1 > size)
    {
        out[0] = 0;
        return false;
    }
    std::memcpy(out, s.c_str(), s.size() + 1);
    return true;
}

std::string withoutTrailingSeparator(std::string s)
{
    // Stops at one character so that the root "/" survives; "/music//" becomes "/music".
    while (s.size() > 1 && (s.back() == '/' || s.back() == '\\'))
        s.pop_back();
    return s;
}

std::string nativeCopy(const char* path)
{
    // Null turns into an empty string here, since constructing a std::string from a null pointer
    // is undefined.
    std::string s = path ? path : "";
    for (char& c : s)
        if (c == '/' || c == '\\') c = nativeSeparator();
    return s;
}

int foldCase(int c)
{
    // The cast matters for bytes above 127: where char is signed they would reach tolower as
    // negative values, which is undefined.
    return std::tolower(static_cast<unsigned char>(c));
}

// Going back to the last '*' alone is enough, because an earlier one gains nothing by taking more.
// "*ab" on "aab": 'a' matches, 'b' fails against the second 'a', so the star takes one character,
// and "ab" then matches the rest.
bool matchFrom(const char* w, const char* n)
{
    // Iterative match with backtracking to the last '*'.
    const char* starW = nullptr;
    const char* starN = nullptr;
    while (*n)
    {
        if (*w == '*')
        {
            // The star first takes nothing; starN marks where its text ends and moves on by one
            // with each retry.
            starW = ++w;
            starN = n;
            continue;
        }
        if (*w == '?' || (*w && foldCase(*w) == foldCase(*n)))
        {
            ++w;
            ++n;
            continue;
        }
        if (!starW) return false;
        w = starW;
        n = ++starN;
    }
    // The name is used up, so what remains of the wildcard must be able to match nothing: "kick*"
    // accepts "kick", while "kick?" does not.
    while (*w == '*')
        ++w;
    return *w == 0;
}

// Name order as a file manager shows it: the name before its extension first,
// without regard to case ("Kit" before "Kit 2", though ' ' sorts before '.'),
// then the extension, then the exact bytes so that the order is total.
bool nameBefore(const char* a, const char* b)
{
    auto stemLength = [](const char* n)
    {
        const char* dot = std::strrchr(n, '.');
        // A leading dot starts a name, not an extension.
        return dot && dot != n ? (size_t)(dot - n) : std::strlen(n);
    };
    auto compareFolded = [](const char* x, size_t nx, const char* y, size_t ny)
    {
        for (size_t i = 0; i < nx && i < ny; ++i)
        {
            const int cx = foldCase(x[i]), cy = foldCase(y[i]);
            if (cx != cy) return cx < cy ? -1 : 1;
        }
        return nx == ny ? 0 : (nx < ny ? -1 : 1);
    };
    // "Kit.vdk" and "Kit 2.vdk" give stems of 3 and 5 characters. The first 3 agree, so the
    // shorter stem goes first and the dot is never compared with the space.
    const size_t sa = stemLength(a), sb = stemLength(b);
    if (int c = compareFolded(a, sa, b, sb)) return c < 0;
    // The extensions are compared with their dot; a name without one has length 0 here and
    // precedes the same stem with an extension.
    if (int c = compareFolded(a + sa, std::strlen(a + sa), b + sb, std::strlen(b + sb)))
        return c < 0;
    // Reached when the names differ in case at most: "A.wav" goes before "a.wav" because 'A' has
    // the lower byte value.
    return std::strcmp(a, b) < 0;
}

// The listing order on every platform: the folder's own entries "." and ".."
// first (when present and admitted by the wildcard), then the rest in name
// order (nameBefore).
void orderEntries(std::vector<FindData>& entries, std::vector<FindData>& rest, bool sawDot,
                  bool sawDotDot, const char* wildcard)
{
    for (const char* special : {".", ".."})
    {
        // The second character tells the two names apart: it is the terminator in "." and a dot in
        // "..".
        bool present = special[1] ? sawDotDot : sawDot;
        if (present && wildcardMatch(wildcard, special))
        {
            FindData d{};
            std::strcpy(d.name, special);
            d.isFolder = true;
            entries.push_back(d);
        }
    }
    std::sort(rest.begin(), rest.end(),
              [](const FindData& a, const FindData& b) { return nameBefore(a.name, b.name); });
    entries.insert(entries.end(), rest.begin(), rest.end());
}

// One name of a folder listing: "." and ".." are noted for orderEntries, a name the
// wildcard does not match or that does not fit FindData::name is passed over. True
// for an entry to list, with its name in d.
bool takeEntry(const char* name, const char* wildcard, bool& sawDot, bool& sawDotDot, FindData& d)
{
    if (std::strcmp(name, ".") == 0)
    {
        sawDot = true;
        return false;
    }
    if (std::strcmp(name, "..") == 0)
    {
        sawDotDot = true;
        return false;
    }
    if (!wildcardMatch(wildcard, name)) return false;
    // sizeof includes the terminator, so 259 bytes fit and 260 do not. This test must stay ahead
    // of the unbounded strcpy.
    if (std::strlen(name) >= sizeof(FindData::name)) return false;
    std::strcpy(d.name, name);
    return true;
}
} // namespace

char nativeSeparator()
{
#if defined(_WIN32)
    return '\\';
#else
    return '/';
#endif
}

// Works in place: one character replaces one, so the length stays the same and the buffer needs no
// spare room.
void toNativeSeparators(char* path)
{
    if (!path) return;
    for (char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') *p = nativeSeparator();
}

bool wildcardMatch(const char* wildcard, const char* name)
{
    if (!wildcard || !name) return false;
    // "*.*" needs this shortcut, as matchFrom would insist on a dot and turn down a name such as
    // "README".
    if (std::strcmp(wildcard, "*.*") == 0 || std::strcmp(wildcard, "*") == 0) return true;
    return matchFrom(wildcard, name);
}

// ------------------------------------------------------------------ FolderSearch

struct FolderSearch::State
{
    std::vector<FindData> entries;
    // Index of the entry next() gives out next; equal to entries.size() once the list is used up.
    size_t cursor = 0;
};

FolderSearch::FolderSearch() : state(nullptr) {}

FolderSearch::~FolderSearch()
{
    close();
}

bool FolderSearch::isOpen() const
{
    // Still true after the last entry, and also after a first() that read the folder but found no
    // match, since the state is created before the names are filtered.
    return state != nullptr;
}

void FolderSearch::close()
{
    if (!state) return;
    delete state;
    state = nullptr;
}

#if defined(_WIN32)

// The folder's names through FindFirstFileA/FindNextFileA on "folder\*", matched
// here rather than by the system (whose wildcards also match the short 8.3
// names, so "*.wav" would find "kick.wave").
bool FolderSearch::first(const char* pattern, FindData& out)
{
    // Done before the pattern is checked, so a first() that fails also ends the earlier search.
    close();
    if (!pattern || !*pattern) return false;
    std::string p = nativeCopy(pattern);
    size_t cut = p.find_last_of('\\');
    // The separator stays on the folder so that "*" can be appended directly. Without a separator
    // the folder is empty and the current directory is searched.
    std::string folder = cut == std::string::npos ? std::string() : p.substr(0, cut + 1);
    std::string wildcard = cut == std::string::npos ? p : p.substr(cut + 1);
    if (wildcard.empty()) return false;

    WIN32_FIND_DATAA data;
    HANDLE handle = FindFirstFileA((folder + "*").c_str(), &data);
    if (handle == INVALID_HANDLE_VALUE) return false;
    state = new State;
    std::vector<FindData> rest;
    bool sawDot = false, sawDotDot = false;
    do
    {
        FindData d{};
        // In a do-while loop continue jumps to the condition, so FindNextFileA still moves on to
        // the next name.
        if (!takeEntry(data.cFileName, wildcard.c_str(), sawDot, sawDotDot, d)) continue;
        d.isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        d.isRegular = !d.isFolder && !(data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE);
        // The high half is widened before the shift, because shifting a 32-bit value by 32 is
        // undefined. High 1 and low 5 give 4294967301.
        d.size = d.isFolder ? 0 : ((uint64_t)data.nFileSizeHigh << 32) | data.nFileSizeLow;
        rest.push_back(d);
    } while (FindNextFileA(handle, &data));
    FindClose(handle);
    orderEntries(state->entries, rest, sawDot, sawDotDot, wildcard.c_str());
    return next(out);
}

#else

bool FolderSearch::first(const char* pattern, FindData& out)
{
    close();
    if (!pattern || !*pattern) return false;
    std::string p = nativeCopy(pattern);
    size_t cut = p.find_last_of('/');
    std::string folder = cut == std::string::npos ? std::string(".")
                         : cut == 0 ? std::string(1, '/')
                                    : p.substr(0, cut);
    std::string wildcard = cut == std::string::npos ? p : p.substr(cut + 1);
    if (wildcard.empty()) return false;

    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    state = new State;
    std::vector<FindData> rest;
    bool sawDot = false, sawDotDot = false;
    while (dirent* e = readdir(dir))
    {
        const char* name = e->d_name;
        FindData d{};
        if (!takeEntry(name, wildcard.c_str(), sawDot, sawDotDot, d)) continue;
        std::string full = folder + "/" + name;
        struct stat st;
        // stat follows links, so a link to a folder is listed as a folder. When it fails, as for a
        // dangling link, the entry is still listed, with both flags false and size 0.
        if (stat(full.c_str(), &st) == 0)
        {
            d.isFolder = S_ISDIR(st.st_mode);
            d.isRegular = S_ISREG(st.st_mode);
            d.size = d.isFolder ? 0 : (uint64_t)st.st_size;
        }
        rest.push_back(d);
    }
    closedir(dir);
    orderEntries(state->entries, rest, sawDot, sawDotDot, wildcard.c_str());
    return next(out);
}

#endif

bool FolderSearch::next(FindData& out)
{
    // At the end, or with no search open, out is left as it was.
    if (!state || state->cursor >= state->entries.size()) return false;
    out = state->entries[state->cursor++];
    return true;
}

// ------------------------------------------------------------------ user folders

void setUserFolderOverride(const char* path)
{
    std::lock_guard<std::mutex> lock(overrideMutex);
    overridePath = path ? withoutTrailingSeparator(path) : std::string();
}

bool userFolder(UserFolder kind, char* out, size_t size)
{
    {
        std::lock_guard<std::mutex> lock(overrideMutex);
        // An override that does not fit is a failure; the lookup does not go on to the
        // environment. The copy is made under the lock, so the string cannot change meanwhile.
        if (!overridePath.empty()) return copyOut(overridePath, out, size);
    }
    if (const char* env = std::getenv("MORVA_USER_DIR"); env && *env)
        return copyOut(withoutTrailingSeparator(env), out, size);

#if defined(_WIN32)
    char buf[MAX_PATH] = {0};
    int csidl = kind == UserFolder::appData || kind == UserFolder::data ? CSIDL_APPDATA
                : kind == UserFolder::documents                         ? CSIDL_PERSONAL
                                                                        : CSIDL_PROFILE;
    if (!SHGetSpecialFolderPathA(nullptr, buf, csidl, FALSE))
    {
        if (out && size) out[0] = 0;
        return false;
    }
    return copyOut(withoutTrailingSeparator(buf), out, size);
#else
    std::string home;
    // An unset or empty HOME leaves home empty, and the cases below that depend on it break out to
    // the common failure at the end.
    if (const char* h = std::getenv("HOME"); h && *h) home = withoutTrailingSeparator(h);
    switch (kind)
    {
    case UserFolder::appData:
        // A relative value is ignored and the folder under home is used instead; the other XDG
        // variables are treated alike.
        if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x && x[0] == '/')
            return copyOut(withoutTrailingSeparator(x), out, size);
        if (home.empty()) break;
        return copyOut(home + "/.config", out, size);
    case UserFolder::documents:
        if (const char* x = std::getenv("XDG_DOCUMENTS_DIR"); x && *x && x[0] == '/')
            return copyOut(withoutTrailingSeparator(x), out, size);
        if (home.empty()) break;
        return copyOut(home + "/Documents", out, size);
    case UserFolder::home:
        if (home.empty()) break;
        return copyOut(home, out, size);
    case UserFolder::data:
        if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x && x[0] == '/')
            return copyOut(withoutTrailingSeparator(x), out, size);
        if (home.empty()) break;
        return copyOut(home + "/.local/share", out, size);
    }
    if (out && size) out[0] = 0;
    return false;
#endif
}

// ------------------------------------------------------------------ paths

bool pathExists(const char* path)
{
    if (!path || !*path) return false;
    std::string p = nativeCopy(path);
#if defined(_WIN32)
    return GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
    struct stat st;
    return stat(p.c_str(), &st) == 0;
#endif
}

bool isFolder(const char* path)
{
    if (!path || !*path) return false;
    std::string p = withoutTrailingSeparator(nativeCopy(path));
#if defined(_WIN32)
    DWORD a = GetFileAttributesA(p.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
#else
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
#endif
}

bool makeFolder(const char* path)
{
    if (!path || !*path) return false;
    std::string p = withoutTrailingSeparator(nativeCopy(path));
    if (isFolder(p.c_str())) return true;
#if defined(_WIN32)
    _mkdir(p.c_str());
#else
    mkdir(p.c_str(), 0755);
#endif
    // The result comes from looking again, not from the mkdir call: a folder that someone else
    // created in between counts as success, and a plain file of that name does not.
    return isFolder(p.c_str());
}

bool makeFolders(const char* path)
{
    if (!path || !*path) return false;
    std::string p = withoutTrailingSeparator(nativeCopy(path));
    // Starts at 1 to pass over a leading root separator. "/a/b/c" makes "/a", then "/a/b", and the
    // last call below makes the full path.
    for (size_t i = 1; i < p.size(); ++i)
    {
        if (p[i] != nativeSeparator()) continue;
        std::string part = p.substr(0, i);
        if (part.size() == 2 && part[1] == ':') continue; // a drive letter
        // A failure here needs no check of its own, since the final makeFolder cannot succeed
        // while a parent is missing.
        if (!isFolder(part.c_str())) makeFolder(part.c_str());
    }
    return makeFolder(p.c_str());
}

} // namespace os
