// The user's own files beside the host chunk: kits (".vdk"), pad patterns
// (".vpa"), kit patterns (".vpq"), scores (".vps"), single patterns, grooves
// (".vgr"), program files (".fxp") and MIDI-out maps (".vmo"). The engine's
// file commands read and write them through FileEngine (loadKitFile and the
// others); this header holds what those share with the worker, the tests and
// the tools.
//
// Every reader takes the whole file within a size cap, inflates within an
// output limit and checks that the file is of its kind before it changes
// anything: a file that cannot be opened, is truncated, fails to inflate or
// holds another record leaves the engine exactly as it was. Every writer is
// the exact inverse of its reader and replaces the target through a
// temporary file in the same folder.
#pragma once

#include <cstddef>
#include <cstdint>

class FileEngine;

namespace morva
{

// Size caps of the files a reader takes.
constexpr size_t kPatternFileLimit = (size_t)4 << 20;
constexpr size_t kSinglePatternFileLimit = 64 << 10;
constexpr size_t kGrooveFileLimit = 64 << 10;
constexpr size_t kMidiOutMapLimit = 64 << 10;
constexpr size_t kMidiOutGridLimit = 16384; // bytes of a grid file read
constexpr int32_t kProgramHeaderSize = 60;
constexpr int32_t kProgramChunkLimit = 40048576;
// The largest kit file taken with pad buffers of `maxBufferFrames` frames.
uint64_t kitFileLimit(int32_t maxBufferFrames);

constexpr int32_t kSinglePatternSize = 1228;

// Groove files, for the editor's worker: the 32 values of the user groove
// table. The reader does not look at the version.
bool readGrooveFile(FileEngine& d, const char* path);
bool writeGrooveFile(FileEngine& d, const char* path);

// The MIDI-out map text scan: every run of one to three digits is a number
// (clamped to 127), other characters separate numbers. Fills `cells` in
// order until `count` are filled or the text ends; returns how many it set.
int32_t scanMidiNumbers(const char* text, size_t size, int32_t* cells, int32_t count);

} // namespace morva
