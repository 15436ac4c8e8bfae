// The preferences file: its built-in template, the bytes written for it, and
// the reader that takes the slot values, pad paths and content folders from
// its text. FileEngine::readPrefs and FileEngine::writeDefaultPrefs
// (PrefsFile.cpp) join these to the file and the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "state/EngineTypes.h"

namespace morva
{

constexpr size_t kDefaultPrefsTextLength = 3654;
constexpr size_t kPrefsFileLength = 3728; // with the blank tail and the NUL
constexpr size_t kPrefsReadLimit = 16384;

// The template text, kDefaultPrefsTextLength characters (NUL-terminated).
const char* defaultPrefsText();

// The whole file as it is written: the template, the content root (or a
// blank) and ']', a blank, blanks up to character 3726 and a NUL.
std::string prefsFileBytes(const char* root);

enum class PrefsVersion
{
    Current,  // used silently
    OldUsed,  // warned about, used as it is
    OldRenew, // warned about and rewritten from the template
};

// The version characters after '$' (bytes 1 to 3) against 3, 2, 1.
PrefsVersion prefsVersion(const char* data, size_t size);

// Takes slot values, pad paths and folders from the text. Slots whose field
// is missing or holds no digit keep what they hold; the paths and folders are
// cleared first, so a missing block leaves them empty. A blank first folder
// with a content root set gives the seven folders below the root.
void parsePrefsText(const char* data, size_t size, float* slots, char (*padPaths)[kPathLength],
                    char (*folders)[kPathLength]);

} // namespace morva
