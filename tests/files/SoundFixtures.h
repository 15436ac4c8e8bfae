// Sound files written byte by byte for the import tests, with the float
// values a reader must give for each of their frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morva::test
{

using Bytes = std::vector<uint8_t>;

// Integer samples of `bits` bits (8..32) for frames x channels, and the
// matching floats (v / 2^(bits - 1)).
struct IntSignal
{
    int bits = 16;
    int channels = 2;
    int frames = 0;
    std::vector<int32_t> samples; // interleaved
    float value(int frame, int channel) const
    {
        return (float)samples[(size_t)frame * channels + channel] / (float)(1u << (bits - 1));
    }
};
IntSignal makeIntSignal(int bits, int channels, int frames, uint32_t seed = 1);

// Float samples (all within [-1, 1] unless `wild`) and doubles.
struct FloatSignal
{
    int channels = 2;
    int frames = 0;
    std::vector<double> samples; // interleaved
    float value(int frame, int channel) const
    {
        return (float)samples[(size_t)frame * channels + channel];
    }
};
FloatSignal makeFloatSignal(int channels, int frames, bool wild = false, uint32_t seed = 7);

Bytes wavPcm(const IntSignal& s, int rate, bool extensible = false);
Bytes wavFloat(const FloatSignal& s, int rate, int bits, bool extensible = false); // 32 or 64
Bytes aiffPcm(const IntSignal& s, int rate);                                       // big-endian
Bytes aifcFloat(const FloatSignal& s, int rate);                                   // "fl32"
Bytes aifcSowt(const IntSignal& s, int rate); // 16-bit little-endian
Bytes auPcm(const IntSignal& s, int rate);    // 16/24/32-bit
Bytes cafPcm(const IntSignal& s, int rate);   // big-endian lpcm
Bytes cafFloat(const FloatSignal& s, int rate);
Bytes w64Pcm(const IntSignal& s, int rate);
Bytes rf64Pcm(const IntSignal& s, int rate);

// AKAI MPC sample: type 2 or 4, the samples of each channel one after the
// other (left block, then right block).
Bytes akaiSample(int type, const std::vector<int16_t>& left, const std::vector<int16_t>& right,
                 int rate, const char* name = "TESTSAMPLE");

void writeFile(const std::string& path, const Bytes& bytes);
Bytes readFile(const std::string& path);

} // namespace morva::test
