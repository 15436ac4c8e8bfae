// Audio out as ExportWave files: a pad's sample (its source pair as loaded,
// or its play pair after PreCalc) into a folder, and the offline pre-render
// of one pad or the whole kit through the engine's own render loop
// (MorvaDSP::prerenderToWave in the engine, FileEngine::writeWaveFile).
//
// ExportWave: RIFF WAVE, 32-bit IEEE float little-endian, two channels
// interleaved, the engine rate truncated to an integer (a pad's source pair:
// the rate it was loaded at), the comment
// "exported from Morva (" + kMorvaWebAddress + ")", data size frames x 8.
// Every file is written under a temporary name beside its path and renamed
// over it at the end: a failed export leaves no partial file in place of an
// existing one.
#pragma once

#include <cstddef>
#include <cstdint>

class FileEngine;

namespace morva
{

// The address the files' comment names.
extern const char* const kMorvaWebAddress;

// The comment of every exported file.
const char* exportWaveComment();

// Writes the two channels (frames each) at `rate`; false when the file could
// not be created, written or moved into place (the caller reports).
bool writeExportWave(const float* left, const float* right, int32_t frames, int32_t rate,
                     const char* path);

// The file name a pad's export takes: the part of its sample path after the
// last '\' or '/', with ".wav" in place of another extension (a pad loaded
// from "loop.aif" exports "loop.wav"); for a path without either, the pad's
// name and "_NN.wav"
// with NN the 1-based pad number. A name that came from a kit or a chunk
// never leads out of the folder: '/', '\', ':' and leading dots are left out
// of it, and an empty result becomes "Pad N". False when nothing is left.
bool padExportFileName(const FileEngine& dsp, int32_t pad, char* out, size_t size);

// ADEditor::exportPadWave: a pad without a sample is skipped (true); the
// file is folder + "/" + padExportFileName. False (with a message) when the
// file could not be written.
bool exportPadWave(FileEngine& dsp, int32_t pad, bool withPreCalc, const char* folder);

// The wave export command (844) into a folder: one exportPadWave per pad
// concerned, with PreCalc for 3.5 and 4.5; other values do nothing. The
// number of pads whose file could not be written.
int32_t exportWaves(FileEngine& dsp, float value, const char* folder);

} // namespace morva
