// AKAI MPC sample files (".snd"): MPC60 (type 2) and MPC2000/3000/4000
// (type 4). A 42-byte header, then 16-bit little-endian signed samples; a
// stereo file holds all left samples, then all right samples. The MPC60's
// data starts 19 samples later than the header's end.
//
// Pure functions over the file's bytes: nothing is read beyond `size`.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morva
{

constexpr size_t kAkaiHeaderBytes = 42;

struct AkaiSampleHeader
{
    int32_t type = 0;       // 2 = MPC60, 4 = MPC2000/3000/4000
    char name[17] = {};     // the 16 name bytes, NUL-terminated (only logged)
    int32_t channels = 0;   // stereo flag + 1
    int32_t storedRate = 0; // the rate field (meaningful for type 4)
    int32_t sampleRate = 0; // the rate the samples play at: 40000 for type 2
    size_t dataOffset = 0;  // byte of the first sample
    int64_t frames = 0;     // frames per channel held by the file
};

// False when the bytes are not an AKAI sample: shorter than the header, a
// type other than 2 or 4, or a stereo flag other than 0 or 1. A valid header
// may still hold 0 frames or a rate of 0; the caller decides.
bool parseAkaiHeader(const uint8_t* data, size_t size, AkaiSampleHeader& out);

// Frames [first, first + count) of one channel as floats (sample / 32768)
// into out[outIndex ...]; frames the file does not hold are 0.
void readAkaiFrames(const uint8_t* data, size_t size, const AkaiSampleHeader& header,
                    int32_t channel, int64_t first, int64_t count, float* out);

} // namespace morva
