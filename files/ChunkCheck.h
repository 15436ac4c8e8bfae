// Reads a host chunk completely before anything of the engine is touched:
// the record stream must inflate to its end exactly where the trailer says
// the sample block begins, and a sample block must inflate to exactly the
// frames its record announces and end exactly at the trailer. A chunk that
// fails any of this is damaged and is refused as a whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "state/EngineTypes.h"

namespace morva
{

struct CheckedChunk
{
    struct Free
    {
        void operator()(void* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t, Free> record; // kStateRecordSize bytes, zero beyond what inflated
    size_t inflated = 0;                   // record bytes the stream gave
    size_t z1 = 0;                         // where the sample block begins; 0: one stream
    bool embedded = false;                 // the record announces a sample block
    // The sample block, inflated (null when the chunk carries none, or when
    // it is larger than the pad buffers allow: `tooLarge`).
    std::unique_ptr<float, Free> samples;
    int64_t storedFrames[kNumPads] = {}; // frames per pad in the block
    int64_t totalFrames = 0;
    bool tooLarge = false;
    bool missingSamples = false; // announced, but the chunk ends with the record
};

// 0 when the chunk is whole (out filled), else a negative zlib code (a damaged
// stream, Z_DATA_ERROR for a trailer that does not match, Z_MEM_ERROR).
// maxPadFrames limits the sample block to what the pads can hold.
int checkChunk(const uint8_t* chunk, size_t size, int32_t maxPadFrames, CheckedChunk& out);

} // namespace morva
