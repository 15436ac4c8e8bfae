// What the chunk fuzzer and its seed writer share: an engine with the
// window-less worker and a small buffer limit, a state with samples to take
// chunks from, and the two input forms.
//
// Input forms (the first byte chooses):
//   even  the rest is a chunk, handed to setChunk as it is
//   odd   the rest is patches over the base state record: 3 bytes offset
//         (little-endian, taken modulo the record size), 4 bytes written
//         there; bit 1 of the first byte appends the base sample block, bit 2
//         leaves the trailer out (the chunk is then one stream)
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class MorvaDSP;
class TessiberEdit;

namespace morva::fuzz
{

using Bytes = std::vector<uint8_t>;

// Creates the engine (once): preferences with a one-second buffer in a
// private temporary folder, a FileWorker as its worker.
TessiberEdit& engine();
// Loads generated samples into a few pads and sets patterns, LFOs, PreCalc
// values and names: the state the base chunk is taken from.
void buildBaseState(TessiberEdit& e);

// Aborts (a finding) unless ok.
void require(bool ok);
// Every value the engine indexes with, counts with or computes with is usable.
void checkSafe(const MorvaDSP& d);
// Every pad played for three blocks; the output must stay finite.
void playAllPads(TessiberEdit& e);

Bytes takeChunk(TessiberEdit& e);
Bytes recordOf(const Bytes& chunk);  // empty when it does not inflate
Bytes samplesOf(const Bytes& chunk); // the sample block's inflated bytes, or empty
Bytes deflateBytes(const uint8_t* data, size_t size);

// The chunk an input stands for (see the forms above).
Bytes chunkFromInput(const uint8_t* data, size_t size, const Bytes& baseRecord,
                     const Bytes& baseSamples);

} // namespace morva::fuzz
