// The content browser's tables: what a scan of one category folder of the
// content folder found (its files, its subfolders and, for the category
// scanned last, the files of each subfolder), and which entry of each
// category was loaded last (the marks). The editor builds its browser menu
// from these tables and the engine's browser load asks them for the path of
// a chosen entry; nothing here knows a window.
//
//   ContentBrowserTables t;
//   t.scan("/data/MorvaData/Kits/", 0);   // root files, subfolders, their files
//   t.entryPath(0, 3, path, 256);         // root file 1 (codes below 10000: n - 2)
//   t.entryPath(0, 20004, path, 256);     // file 4 of subfolder 1
//
// Listings are in name order without regard to case (the folder search's
// order), so that the menu does not depend on the file system. Only regular
// files are listed (never a pipe or a device), "." and ".." are skipped by
// name, a name whose full path would exceed 255 characters is skipped, and a
// file whose title comes out empty is not stored, so that every stored file
// has a menu entry and the positions of menu and tables agree.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace morva
{

constexpr int32_t kBrowserCategoryCount = 8; // 6 used: kits .. presets
constexpr int32_t kBrowserMaxFiles = 500;    // per category folder and per subfolder
constexpr int32_t kBrowserMaxSubfolders = 128;
// Title, separator, the submenus and the root files.
constexpr int32_t kBrowserMaxMenuEntries = 2 + kBrowserMaxSubfolders + kBrowserMaxFiles;
constexpr int32_t kBrowserTitleLength = 43;

// The file title of a path, in place: the last four characters are taken as
// the extension; the title is what lies between the last '/' or '\' and the
// extension, at most 43 characters. Empty when the name after the path's
// last separator is four characters or shorter, or when there is no
// separator.
void fileTitleFromPath(char* path);
std::string fileTitle(const std::string& path);

// folder + name as a stored path, for the listings of this file and of the
// pad sample folders: false when it would exceed 255 characters, for "." and
// "..", and, where a backslash is no separator of the system, for a name
// holding one (the program's paths take it as a separator).
bool listedPath(const std::string& folder, const char* name, std::string& out);
// The folder with a separator at its end ('/' added when it has none).
std::string withSeparator(const char* folder);

class ContentBrowserTables
{
public:
    ContentBrowserTables();

    // Rescans one category folder: its subfolders (at most 128) and files (at
    // most 500), then the files of each subfolder ("*.fxp" for the presets,
    // the program's own "*.v*" types for the others, at most 500 each). A
    // folder that cannot be read keeps the category's earlier root files and
    // has no subfolders. The marks stay on their files: a file that moved in
    // the listing keeps its mark at its new place, a file that is gone loses it.
    void scan(const char* folder, int32_t category);

    int32_t rootCount(int32_t category) const;
    int32_t subfolderCount(int32_t category) const;
    const std::string& rootFile(int32_t category, int32_t i) const;
    const std::string& subfolderName(int32_t category, int32_t s) const;
    // The files of subfolder s of the category scanned last.
    int32_t entryCount(int32_t s) const;
    const std::string& entry(int32_t s, int32_t j) const;
    int32_t scannedCategory() const { return lastScanned; }

    // The path of a browser load code: below 10000 root file code - 2 of the
    // category; from 10000 on file code mod 10000 of subfolder code / 10000 - 1
    // (of the category scanned last). False when the code names no stored file
    // or the path does not fit.
    bool entryPath(int32_t category, int32_t code, char* out, int32_t size) const;

    // Marks: per category and root-menu entry index, and per category,
    // subfolder and entry index; 1 = loaded last. Out-of-range indices read 0
    // and are never written.
    uint8_t rootMark(int32_t category, int32_t menuEntry) const;
    void setRootMark(int32_t category, int32_t menuEntry, uint8_t on);
    uint8_t entryMark(int32_t category, int32_t s, int32_t j) const;
    void setEntryMark(int32_t category, int32_t s, int32_t j, uint8_t on);
    void clearCategoryMarks(int32_t category);
    // Categories 0..5 (all) or 0..4 (keeping the presets' marks).
    void clearMarks(bool all);

private:
    void rescan(const char* folder, int32_t category);
    static bool validCategory(int32_t c) { return c >= 0 && c < kBrowserCategoryCount; }

    std::vector<std::string> rootFiles[kBrowserCategoryCount];
    std::vector<std::string> subfolders[kBrowserCategoryCount];
    std::vector<std::vector<std::string>> entries;
    int32_t lastScanned = -1;
    std::array<uint8_t, kBrowserMaxMenuEntries> rootMarks[kBrowserCategoryCount] = {};
    std::vector<uint8_t> entryMarks[kBrowserCategoryCount];
};

} // namespace morva
