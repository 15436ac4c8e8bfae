/*
 * Checks the header of an AKAI sample file and turns its 16-bit samples into floats.
 * parseAkaiHeader must succeed first, since readAkaiFrames finds the samples by the offset,
 * channel count and frame count it filled in.
 */
#include "files/AkaiSample.h"

#include <cstring>

namespace morva
{

namespace
{
// The MPC60 keeps 19 more samples' worth of header after the common part.
constexpr size_t kMpc60Skip = 19 * 2;
} // namespace

bool parseAkaiHeader(const uint8_t* data, size_t size, AkaiSampleHeader& out)
{
    out = AkaiSampleHeader();
    if (!data || size < kAkaiHeaderBytes) return false;
    const int32_t type = data[1];
    const int32_t stereo = data[21];
    if ((type != 2 && type != 4) || stereo > 1) return false;
    out.type = type;
    for (int i = 0; i < 16; ++i)
        out.name[i] = (char)(data[2 + i] >= 32 ? data[2 + i] : ' ');
    out.name[16] = 0;
    out.channels = stereo + 1;
    out.storedRate = data[40] | (data[41] << 8);
    out.sampleRate = type == 4 ? out.storedRate : 40000;
    out.dataOffset = kAkaiHeaderBytes + (type == 2 ? kMpc60Skip : 0);
    const size_t bytes = size > out.dataOffset ? size - out.dataOffset : 0;
    // Incomplete frames at the end are dropped: 103 data bytes in stereo give 51 samples, so 25
    // frames per channel.
    out.frames = (int64_t)(bytes / 2) / out.channels;
    return true;
}

void readAkaiFrames(const uint8_t* data, size_t size, const AkaiSampleHeader& h, int32_t channel,
                    int64_t first, int64_t count, float* out)
{
    if (!out || count <= 0) return;
    const bool valid = data && channel >= 0 && channel < h.channels && first >= 0;
    for (int64_t i = 0; i < count; ++i)
    {
        float v = 0.f;
        const int64_t frame = first + i;
        if (valid && frame < h.frames)
        {
            // The right channel starts h.frames samples in: with 25 frames, its frame 3 lies 2 *
            // (25 + 3) = 56 bytes after dataOffset.
            const size_t at = h.dataOffset + 2 * (size_t)(channel * h.frames + frame);
            if (at + 1 < size) v = (float)(int16_t)(data[at] | (data[at + 1] << 8)) / 32768.f;
        }
        out[i] = v;
    }
}

} // namespace morva
