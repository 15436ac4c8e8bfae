// Host chunks and state records for the chunk tests: taking a chunk from an
// engine, inflating its record, building chunks from records made by hand,
// and what the engine plays afterwards.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/MorvaDSP.h"
#include "files/StateChunk.h"
#include "files/StateRecord.h"
#include "tests/files/FilesHarness.h"

namespace morva::test
{

using Bytes = std::vector<uint8_t>;

// A copy of what getChunk hands the host.
Bytes takeChunk(MorvaDSP& d);
// The chunk's inflated state record (empty when it does not inflate).
Bytes recordOf(const Bytes& chunk);
// The sample block of a chunk (Z2) inflated to floats; empty when none.
std::vector<float> samplesOf(const Bytes& chunk);
Bytes deflateBytes(const void* data, size_t size);
// Z1 of the record, Z2 of the floats when given, and the trailer.
Bytes makeChunk(const Bytes& record, const std::vector<float>* samples = nullptr);
int32_t restore(MorvaDSP& d, Bytes chunk);

template <class T> void put(Bytes& record, size_t offset, T value)
{
    std::memcpy(record.data() + offset, &value, sizeof value);
}
template <class T> T get(const Bytes& record, size_t offset)
{
    T value;
    std::memcpy(&value, record.data() + offset, sizeof value);
    return value;
}

// The name of the field of `table` that holds the byte at `offset`.
std::string fieldAt(size_t offset, const RecordTable& table = stateRecordTable());
// "field (offset)" for every field whose bytes differ, ignoring the listed offsets.
std::vector<std::string> differences(const Bytes& a, const Bytes& b,
                                     const std::set<size_t>& ignore = {},
                                     const RecordTable& table = stateRecordTable());

// What a restore works out from the stored values, and the rendered play
// buffers, the same in both engines (gtest expectations).
void expectSameDerivedValues(MorvaDSP& a, MorvaDSP& b);

// Version gates: the new behaviour for versions above the constant, from the
// constant on, or a conversion for versions below it.
enum class VersionEdge
{
    Above,
    From,
    Below,
};
// The stored version just on the old side (newer false) or the new side.
float versionBeside(float constant, VersionEdge edge, bool newer);
// One gate of a table of them: the field marked in a record, checked after.
struct VersionGateRow
{
    const char* what;
    float constant;
    VersionEdge edge;
    std::function<void(Bytes&)> mark;
    std::function<void(MorvaDSP&, bool newer)> check;
};
// Every gate on both sides of its boundary: a copy of `base` with the version
// (a float at `versionAt`) just beside the gate's constant and the gate's field
// marked, handed to `load`, which must take it into `target`; then the gate's check.
void checkVersionGates(const std::vector<VersionGateRow>& gates, const Bytes& base,
                       size_t versionAt, MorvaDSP& target,
                       const std::function<bool(const Bytes&)>& load);

// Every byte of the engine's state.
Bytes stateBytes(MorvaDSP& d);

// Plays MIDI notes (note, velocity) at frame 0 and renders `frames` frames
// of all 16 outputs, one after the other.
std::vector<float> play(MorvaDSP& d, const std::vector<std::pair<int, int>>& notes, int frames);
// One block with nothing played (the engine takes in the host's time info).
void idleBlock(MorvaDSP& d);

// A WAV file of the given frames in the test's folder; its path.
std::string writeTestWav(const std::string& name, int channels, int frames, int rate = 44100,
                         uint32_t seed = 1);

// The host script of the chunk tests: stopped transport at 120 BPM.
HostScript chunkHost(int rate = 44100);

// What the tests of a state stored at another rate store: pad 0 with a stereo
// sample of 4000 frames at 44.1 kHz (written as `wav`), the envelope times set and
// a slice point every 101 frames.
void buildRateFixture(FilesInstance& inst, const std::string& wav);

// The pads' sounds, what a kit file holds: samples in pads 0 (stereo
// one-shot), 3 (mono one-shot) and 7 (a loop), and every per-pad value away
// from its default (LFOs, PreCalc values, MIDI-out grids, names, routing).
// The sample files are written under `tag`.
void buildPadSounds(FilesInstance& inst, const std::string& tag);
// buildPadSounds, and something in nearly every other field of the state:
// patterns, chains, the global values, mute, key notes.
void buildRichState(FilesInstance& inst, const std::string& tag);

// Every value the engine indexes with, counts with or computes with is
// usable (gtest expectations), and every pad played gives finite output.
void expectSafe(MorvaDSP& d);
void expectPlaysSafely(MorvaDSP& d);

} // namespace morva::test
