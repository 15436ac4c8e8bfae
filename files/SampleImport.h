// Sample import: sound files (every type the sound-file layer reads: WAV in
// all its integer and float forms, AIFF/AIFC, AU, CAF, W64, RF64, FLAC, ...)
// and AKAI MPC ".snd" samples into a pad's source pair, then the PreCalc
// render of the pad. These are the editor object's loading operations without
// any window: the editor's methods call them with its PreCalcState and itself
// as the EditorHooks.
//
// The source pair holds the file's frames at the file's rate (no rate
// conversion here; the renderer converts), laid out as two silent frames, the
// file's first frames - 3 frames, and one silent frame.
//
// Bad input loses nothing: a file that is missing, not a sound file, damaged,
// cut short, claims more data than it holds, holds no frames, or has an
// unusable rate or channel count leaves the pad exactly as it was and is
// reported (FileEngine::showMessageBox, or a diagnostic line for a missing file).
#pragma once

#include <cstddef>
#include <cstdint>

class FileEngine;
class SoundReader;

namespace morva
{

class EditorHooks;
struct PreCalcState;

constexpr int32_t kSampleKindRex = 666;      // a REX2 slice set
constexpr int32_t kSampleKindAkai = 667;     // an AKAI sample
constexpr int32_t kLoadValueNoFallback = 50; // values from here on never try the fallback folder
constexpr int32_t kLoadValueChunk = 51;      // loads queued by the host chunk

// ADEditor::loadSampleFile: loads a file by path into the pad; value becomes
// the pad's sample kind (667 for AKAI files). A missing file with a value
// below 50 is looked for in the fallback folder. Dispatch by name: REX2
// (".rx2", ".rex", ...) to loadRexFile (files/RexImport.h), ".snd" holding an AKAI header
// to the AKAI reader, everything else to the sound-file layer. True when the
// pad got the sample.
bool loadSampleFile(FileEngine& dsp, PreCalcState& state, EditorHooks* hooks, const char* path,
                    int32_t value, int32_t pad);

// ADEditor::loadSoundFile: reads the file that `opened` holds open into the
// pad (with opened null and value 667: the AKAI sample at path), renders it
// (mode 0), stores the path and refreshes the editor.
bool loadSoundFile(FileEngine& dsp, PreCalcState& state, EditorHooks* hooks, const char* path,
                   int32_t value, SoundReader* opened, int32_t pad);

// The stored path's file name in the fallback folder: the first '.' from
// position 4 on followed by 'w', 'a' or 'r' ends the name, which must be
// shorter than 49 characters. False when there is no usable name.
bool fallbackSamplePath(const char* path, char* out, size_t size);

bool isRexFileName(const char* path);  // '.', 'r', then 'x' in one of the last two places
bool isAkaiFileName(const char* path); // ends in ".snd" (any case)

// A sample value as the pads keep it: limited to -1..1, NaN as silence.
float clampSample(float v);

// ---- file utilities

// Copies a whole file; 0 when either file cannot be opened, else 1.
int32_t copyFile(const char* from, const char* to);
int32_t readBigEndian32(const uint8_t* bytes);
// Every '/' becomes '\'; the length of the text.
int32_t toBackslashes(char* text);
// The text after the last '/' or '\', without a 4-character extension, at
// most 43 characters (out holds 44 bytes).
void fileTitleFromPath(const char* path, char* out);
float floatMax(float a, float b);
float floatMin(float a, float b);

} // namespace morva
