// File-system services of the operating system: folder searches in the style of
// FindFirstFile/FindNextFile, the per-user folders, and small path helpers.
//
//   os::FolderSearch search;            // one open search at a time per object
//   os::FindData d;
//   for (bool ok = search.first("/some/folder/*.wav", d); ok; ok = search.next(d)) ...
//   search.close();                      // also done by the destructor
//
// Patterns are a folder, a separator ('/' or '\', both accepted everywhere) and a
// wildcard name with '*' and '?', matched without regard to case; "*.*" and "*"
// match every name. As on Windows, the entries "." and ".." come first when the
// wildcard admits them (so "*.*" always yields them first); the rest follow in
// name order without regard to case, the part before the extension first ("Kit.vdk"
// before "Kit 2.vdk", as a file manager lists them), then the extension. A folder
// that cannot be read makes first() return false.
//
//   os::userFolder(os::UserFolder::appData, buf, size)   per-user settings base:
//       Linux $XDG_CONFIG_HOME, else $HOME/.config; Windows CSIDL_APPDATA.
//   os::UserFolder::documents, os::UserFolder::home       the other per-user folders;
//   os::UserFolder::data   per-user data: Linux $XDG_DATA_HOME, else $HOME/.local/share;
//       Windows CSIDL_APPDATA.
//   MORVA_USER_DIR (environment) or os::setUserFolderOverride(path) replaces every
//   per-user folder by that one path (tests use it); the setter wins over the variable.
//
//   os::pathExists, os::isFolder, os::makeFolder (one level), os::makeFolders (all
//   levels), os::toNativeSeparators (rewrites '\' and '/' to the platform's own).
#pragma once

#include <cstddef>
#include <cstdint>

namespace os
{

struct FindData
{
    char name[260]; // file or folder name without its folder
    bool isFolder;  // true for a folder (".", ".." included)
    bool isRegular; // true for a plain file (not a folder, pipe, device or socket)
    uint64_t size;  // bytes, 0 for folders
};

class FolderSearch
{
public:
    FolderSearch();
    ~FolderSearch();
    FolderSearch(const FolderSearch&) = delete;
    FolderSearch& operator=(const FolderSearch&) = delete;

    // Starts a search; closes a search still open. False when nothing matches or
    // the folder cannot be read.
    bool first(const char* pattern, FindData& out);
    // The next match; false at the end (the search stays open until close()).
    bool next(FindData& out);
    void close();
    bool isOpen() const;

private:
    struct State;
    State* state;
};

enum class UserFolder
{
    appData,
    documents,
    home,
    data,
};

// Writes the folder (no trailing separator) into out; false when it is unknown
// or does not fit.
bool userFolder(UserFolder kind, char* out, size_t size);
// Null or "" removes the override (MORVA_USER_DIR applies again).
void setUserFolderOverride(const char* path);

bool pathExists(const char* path);
bool isFolder(const char* path);
// True when the folder exists afterwards.
bool makeFolder(const char* path);
bool makeFolders(const char* path);
void toNativeSeparators(char* path);
char nativeSeparator();

// Wildcard match of a single name ('*', '?', no case); "*.*" matches everything.
bool wildcardMatch(const char* wildcard, const char* name);

} // namespace os
