// REX2 import: a loop cut into slices, decoded by the REX shared library of
// another maker, which is loaded at run time for each import and unloaded at
// its end (platform/rex). The slices are laid end to end in the pad's source
// pair (a slice shorter than 300 frames takes a slot of 301, silent after
// it), the pad's slice points are set from them, the pad becomes a loop pad
// of the sample kind 666 and, when asked, its current pattern gets one step
// per slice. The editor's ADEditor::loadRexFile is a thin adapter over this.
//
// Where the library is: the path given to setRexLibraryPath, else the
// environment variable MORVA_REX_LIBRARY, else on Windows the library's own
// file name ("REX Shared Library.dll", found by the system's search); other
// systems have no default, so that an import there reports error 103 (the
// library cannot be found) unless a path is set.
#pragma once

#include <cstddef>
#include <cstdint>

class FileEngine;

namespace morva
{

class EditorHooks;
struct PreCalcState;

constexpr int32_t kRexSampleKind = 666;        // sample kind and loop mode of a REX pad
constexpr int32_t kRexMaxSlices = 16;          // one per step
constexpr int32_t kRexShortSlice = 300;        // slices below this take a slot of 301 frames
constexpr size_t kRexMaxFileBytes = 64u << 20; // larger files are refused unread

// Null or "" removes the setting (the environment or the default apply again).
void setRexLibraryPath(const char* path);
// The library to load; "" when none is known.
const char* rexLibraryPath();

// The percentage the library last reported while it read a file.
int32_t rexProgressPercent();

// The text for a library result code, cut to `size` bytes.
void rexErrorText(int32_t code, char* buffer, int32_t size);
// Prints the code's line and shows the message box "REX ERROR" with its text.
void showRexError(int32_t code);

// ADEditor::loadRexFile: imports the file into the pad; makePattern fills
// the pad's current pattern with the slices (the editor passes it when no
// load is running). True when the pad got the slices; an import that fails
// (no file, no library, a file the library refuses) changes nothing.
bool loadRexFile(FileEngine& dsp, PreCalcState& state, EditorHooks* hooks, const char* path,
                 int32_t value, int32_t pad, bool makePattern);

} // namespace morva
