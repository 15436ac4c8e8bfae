// What the benchmarks share: a host that answers the version, the rate and
// the block size, and preferences of their own in a folder of their own.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/PrefsFile.h"
#include "files/UserFolders.h"
#include "platform/vst/VstAbi.h"

namespace benchhost
{

constexpr int kRate = 44100;

inline VstIntPtr VSTCALLBACK host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    switch (opcode)
    {
    case audioMasterVersion:
        return 2400;
    case audioMasterGetSampleRate:
        return kRate;
    case audioMasterGetBlockSize:
        return 512;
    default:
        return 0;
    }
}

// Points the per-user folder at `dir` and writes default preferences there
// with room for `seconds` of sample per pad.
inline void usePrefsIn(const std::string& dir, int seconds)
{
    morva::makeFoldersIfMissing(dir.c_str());
    setenv("MORVA_USER_DIR", dir.c_str(), 1);
    char prefs[256];
    getPrefsFilePath(prefs);
    std::string text(morva::defaultPrefsText(), morva::kDefaultPrefsTextLength);
    char value[16];
    std::snprintf(value, sizeof value, "[%d]", seconds);
    text.replace(text.find("[9] MaxBuffer"), 3, value);
    if (FILE* f = std::fopen(prefs, "wb"))
    {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

} // namespace benchhost
