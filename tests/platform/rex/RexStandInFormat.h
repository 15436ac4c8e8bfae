// The made-up file format of the stand-in REX library used by the tests (it has
// nothing to do with real REX2 files). All numbers little-endian int32:
//
//   0  magic "MRXT"       4  format version (1 is the newest the stand-in reads)
//   8  channels          12  sample rate      16  slice count
//  20  tempo (1/1000 BPM) 24 source tempo     28  length in pulses
//  32  time-signature numerator  36 denominator  40  bit depth
//  44  per slice: position in pulses, length in frames, then length x channels
//      float32 samples, interleaved.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

constexpr int32_t kStandInHeaderBytes = 44;
constexpr int32_t kStandInNewestFormat = 1;

struct StandInSlice
{
    int32_t position;
    std::vector<float> samples; // interleaved
};

inline void standInPut(std::vector<char>& b, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(char(uint32_t(v) >> (8 * i)));
}

inline std::vector<char> standInFile(int32_t version, int32_t channels, int32_t rate, int32_t tempo,
                                     int32_t sourceTempo, int32_t ppqLength,
                                     const std::vector<StandInSlice>& slices)
{
    std::vector<char> b = {'M', 'R', 'X', 'T'};
    standInPut(b, version);
    standInPut(b, channels);
    standInPut(b, rate);
    standInPut(b, int32_t(slices.size()));
    standInPut(b, tempo);
    standInPut(b, sourceTempo);
    standInPut(b, ppqLength);
    standInPut(b, 4);
    standInPut(b, 4);
    standInPut(b, 16);
    for (const StandInSlice& s : slices)
    {
        standInPut(b, s.position);
        standInPut(b, int32_t(s.samples.size() / size_t(channels)));
        for (float f : s.samples)
        {
            int32_t bits;
            memcpy(&bits, &f, 4);
            standInPut(b, bits);
        }
    }
    return b;
}
