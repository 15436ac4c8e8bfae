// Preferences of their own for the tests, benchmarks and fuzz targets: the defaults
// with the sample buffer of each pad cut to a few seconds (loads and renders stay
// small), in a per-user folder the program chooses.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/PrefsFile.h"
#include "files/UserFolders.h"

namespace morva::testsupport
{

// The default preferences text with room for `seconds` of sample per pad.
inline std::string prefsWithBuffer(int seconds)
{
    std::string text(defaultPrefsText(), kDefaultPrefsTextLength);
    char value[16];
    std::snprintf(value, sizeof value, "[%d]", seconds);
    text.replace(text.find("[9] MaxBuffer"), 3, value);
    return text;
}

// Points the per-user folder at `dir` (made when missing) and writes those
// preferences there. False when the file cannot be written.
inline bool usePrefsIn(const std::string& dir, int seconds)
{
    makeFoldersIfMissing(dir.c_str());
    setenv("MORVA_USER_DIR", dir.c_str(), 1);
    char prefs[256];
    getPrefsFilePath(prefs);
    const std::string text = prefsWithBuffer(seconds);
    FILE* f = std::fopen(prefs, "wb");
    if (!f) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && written;
}

} // namespace morva::testsupport
