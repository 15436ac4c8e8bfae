/*
 * Lists category folders into tables of paths and keeps the marks attached to files rather than to
 * positions. scan() collects the paths of the marked files, rescan() rebuilds the tables, and
 * scan() then sets the marks again wherever those paths turn up. The entries table is shared by
 * the categories and belongs to the one in lastScanned, so scanning another category replaces it,
 * while each category has its own marks. The lookups check their indices and answer with an empty
 * string, 0 or false when nothing is stored there.
 */
#include "files/ContentBrowser.h"

#include <algorithm>
#include <cstring>

#include "platform/os/OsFiles.h"
#include "state/EngineTypes.h"

namespace morva
{

namespace
{

// Lookups return references, so an index out of range needs a string that outlives the call.
const std::string kNone;

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

} // namespace

void fileTitleFromPath(char* path)
{
    if (!path) return;
    const std::string title = fileTitle(path);
    // The title is a part of the path, so it fits with its terminator where the path stood.
    std::memcpy(path, title.c_str(), title.size() + 1);
}

std::string fileTitle(const std::string& path)
{
    const size_t length = path.size();
    if (length <= 4) return std::string();
    const size_t m = length - 4;
    size_t nameStart = std::string::npos;
    for (size_t i = 0; i < length; ++i)
        if (isSeparator(path[i])) nameStart = i + 1;
    // No separator, or one inside the last four characters: no room for a
    // title before the extension.
    if (nameStart == std::string::npos || nameStart >= m) return std::string();
    // For "/a/Kick.wav" the length is 11, m is 7 and nameStart is 3, which gives the four
    // characters "Kick".
    return path.substr(nameStart, std::min<size_t>(m - nameStart, kBrowserTitleLength));
}

std::string withSeparator(const char* folder)
{
    // A null or empty folder stays empty instead of becoming the root "/"; rescan() relies on this
    // to stop early.
    std::string f = folder ? folder : "";
    if (!f.empty() && !isSeparator(f.back())) f += os::nativeSeparator();
    return f;
}

bool listedPath(const std::string& folder, const char* name, std::string& out)
{
    if (!name || !*name || !std::strcmp(name, ".") || !std::strcmp(name, "..")) return false;
#if !defined(_WIN32)
    if (std::strchr(name, '\\')) return false;
#endif
    const size_t n = std::strlen(name);
    // The names are joined as they are, so the folder must already end with a separator. One of
    // the kPathLength characters is left for the terminator.
    if (folder.size() + n > (size_t)kPathLength - 1) return false;
    out = folder + name;
    return true;
}

ContentBrowserTables::ContentBrowserTables()
{
    // Full size from the start (128 * 500 marks per category), so the range checks on s and j are
    // enough to index it.
    for (auto& m : entryMarks)
        m.assign((size_t)kBrowserMaxSubfolders * kBrowserMaxFiles, 0);
}

void ContentBrowserTables::scan(const char* folderPath, int32_t category)
{
    if (!validCategory(category)) return;
    // The marked files, by path: a file added to or removed from the folder
    // since the last scan moves the others, and the marks move with them.
    std::vector<std::string> markedRoots, markedEntries;
    // A root file's mark index counts the subfolders before it, so the old count is needed until
    // rescan() replaces the list. With 3 subfolders the first root file is entry 5; with a fourth
    // it becomes entry 6.
    const size_t oldSubs = subfolders[category].size();
    for (size_t i = 0; i < rootFiles[category].size(); ++i)
        if (rootMark(category, (int32_t)(2 + oldSubs + i)))
            markedRoots.push_back(rootFiles[category][i]);
    // Must be read before rescan() sets lastScanned; afterwards it would be true for any category,
    // and the paths in entries could belong to another one.
    const bool entriesKnown = lastScanned == category;
    if (entriesKnown)
        for (size_t s = 0; s < entries.size(); ++s)
            for (size_t j = 0; j < entries[s].size(); ++j)
                if (entryMark(category, (int32_t)s, (int32_t)j))
                    markedEntries.push_back(entries[s][j]);
    rescan(folderPath, category);
    rootMarks[category].fill(0);
    const size_t subs = subfolders[category].size();
    for (size_t i = 0; i < rootFiles[category].size(); ++i)
        for (const std::string& m : markedRoots)
            if (rootFiles[category][i] == m) setRootMark(category, (int32_t)(2 + subs + i), 1);
    if (!entriesKnown) return; // the marks of another category's entries stay as they are
    std::fill(entryMarks[category].begin(), entryMarks[category].end(), 0);
    for (size_t s = 0; s < entries.size(); ++s)
        for (size_t j = 0; j < entries[s].size(); ++j)
            for (const std::string& m : markedEntries)
                if (entries[s][j] == m) setEntryMark(category, (int32_t)s, (int32_t)j, 1);
}

void ContentBrowserTables::rescan(const char* folderPath, int32_t category)
{
    // Cleared before the early returns below: after a failed scan the root files remain, but no
    // entries of another category can pass for this one's.
    subfolders[category].clear();
    entries.clear();
    lastScanned = category;
    const std::string folder = withSeparator(folderPath);
    if (folder.empty()) return;

    os::FolderSearch search;
    os::FindData d{};
    if (!search.first((folder + "*.*").c_str(), d)) return;
    // Collected aside and moved in after the search, so a folder that cannot be opened leaves the
    // earlier root files in place.
    std::vector<std::string> files;
    std::string path;
    do
    {
        // In a do-while loop, continue goes on to the condition, so a skipped name still advances
        // the search.
        if (!listedPath(folder, d.name, path)) continue;
        // The whole folder is read: subfolders that sort after the 500th file
        // are listed too.
        if (d.isFolder)
        {
            // A subfolder's files need room for a separator and a name.
            if ((int32_t)subfolders[category].size() < kBrowserMaxSubfolders &&
                path.size() + 2 < (size_t)kPathLength)
                subfolders[category].push_back(d.name);
        }
        else if (d.isRegular && (int32_t)files.size() < kBrowserMaxFiles &&
                 !fileTitle(path).empty())
            files.push_back(path);
    } while (search.next(d));
    search.close();
    rootFiles[category] = std::move(files);

    const char* wildcard = category == 5 ? "*.fxp" : "*.v*";
    // One list per subfolder, in the same order; a subfolder that cannot be opened keeps an empty
    // list, so the later ones hold their index.
    entries.resize(subfolders[category].size());
    for (size_t s = 0; s < subfolders[category].size(); ++s)
    {
        // A subfolder's path takes the separator its folder's path ends with.
        const std::string sub = folder + subfolders[category][s] + folder.back();
        if (!search.first((sub + wildcard).c_str(), d)) continue;
        do
        {
            if (!d.isRegular || !listedPath(sub, d.name, path) || fileTitle(path).empty()) continue;
            entries[s].push_back(path);
        } while ((int32_t)entries[s].size() < kBrowserMaxFiles && search.next(d));
        search.close();
    }
}

int32_t ContentBrowserTables::rootCount(int32_t category) const
{
    return validCategory(category) ? (int32_t)rootFiles[category].size() : 0;
}

int32_t ContentBrowserTables::subfolderCount(int32_t category) const
{
    return validCategory(category) ? (int32_t)subfolders[category].size() : 0;
}

const std::string& ContentBrowserTables::rootFile(int32_t category, int32_t i) const
{
    // rootCount() is 0 for an invalid category, so this one test covers both arguments.
    if (i < 0 || i >= rootCount(category)) return kNone;
    return rootFiles[category][(size_t)i];
}

const std::string& ContentBrowserTables::subfolderName(int32_t category, int32_t s) const
{
    if (s < 0 || s >= subfolderCount(category)) return kNone;
    return subfolders[category][(size_t)s];
}

int32_t ContentBrowserTables::entryCount(int32_t s) const
{
    return s >= 0 && s < (int32_t)entries.size() ? (int32_t)entries[(size_t)s].size() : 0;
}

const std::string& ContentBrowserTables::entry(int32_t s, int32_t j) const
{
    // The returned reference points into entries, which the next scan of any category clears; copy
    // the string if it must last longer.
    if (j < 0 || j >= entryCount(s)) return kNone;
    return entries[(size_t)s][(size_t)j];
}

bool ContentBrowserTables::entryPath(int32_t category, int32_t code, char* out, int32_t size) const
{
    if (!out || size <= 0 || !validCategory(category)) return false;
    const std::string* path = nullptr;
    if (code >= 10000)
    {
        if (category != lastScanned) return false;
        const int32_t s = code / 10000 - 1, j = code % 10000;
        if (j >= entryCount(s)) return false;
        path = &entries[(size_t)s][(size_t)j];
    }
    else
    {
        // Unlike a mark index, a load code does not count the subfolders: code 2 is root file 0
        // however many there are. Codes 0 and 1 give a negative index and are refused.
        const int32_t i = code - 2;
        if (i < 0 || i >= rootCount(category)) return false;
        path = &rootFiles[category][(size_t)i];
    }
    // The terminator counts too: a path of 10 characters needs a size of 11. On failure out is
    // left untouched.
    if (path->size() + 1 > (size_t)size) return false;
    std::memcpy(out, path->c_str(), path->size() + 1);
    return true;
}

uint8_t ContentBrowserTables::rootMark(int32_t category, int32_t e) const
{
    if (!validCategory(category) || e < 0 || e >= kBrowserMaxMenuEntries) return 0;
    return rootMarks[category][(size_t)e];
}

void ContentBrowserTables::setRootMark(int32_t category, int32_t e, uint8_t on)
{
    if (!validCategory(category) || e < 0 || e >= kBrowserMaxMenuEntries) return;
    rootMarks[category][(size_t)e] = on;
}

uint8_t ContentBrowserTables::entryMark(int32_t category, int32_t s, int32_t j) const
{
    if (!validCategory(category) || s < 0 || s >= kBrowserMaxSubfolders || j < 0 ||
        j >= kBrowserMaxFiles)
        return 0;
    // One row of 500 marks per subfolder: s = 1, j = 4 is mark 504.
    return entryMarks[category][(size_t)s * kBrowserMaxFiles + (size_t)j];
}

void ContentBrowserTables::setEntryMark(int32_t category, int32_t s, int32_t j, uint8_t on)
{
    if (!validCategory(category) || s < 0 || s >= kBrowserMaxSubfolders || j < 0 ||
        j >= kBrowserMaxFiles)
        return;
    entryMarks[category][(size_t)s * kBrowserMaxFiles + (size_t)j] = on;
}

void ContentBrowserTables::clearCategoryMarks(int32_t category)
{
    if (!validCategory(category)) return;
    rootMarks[category].fill(0);
    // Overwrites the marks without changing the vector's size, which the index checks depend on.
    std::fill(entryMarks[category].begin(), entryMarks[category].end(), 0);
}

void ContentBrowserTables::clearMarks(bool all)
{
    for (int32_t c = 0; c <= (all ? 5 : 4); ++c)
        clearCategoryMarks(c);
}

} // namespace morva
