/*
 * Encodes seeded pseudo-random signals as complete sound files in memory, one function per
 * container format. Apart from akaiSample, a format function first encodes the samples into one
 * Writer and then lays headers and payload into a second, because the headers need the payload's
 * length. RIFF, AIFF, W64 and RF64 sizes that cover the whole file are written as zero and patched
 * once everything, padding included, is in place. Equal seeds and arguments give equal bytes, so a
 * test can rebuild its expected values.
 */
#include "tests/files/SoundFixtures.h"

#include <cstdio>
#include <cstring>

namespace morva::test
{

namespace
{

// Grows by appending; the set methods only overwrite, so their bytes must already exist. Values
// are split by shifts, which makes the output independent of the machine's byte order.
struct Writer
{
    Bytes b;
    void raw(const char* s) { b.insert(b.end(), s, s + std::strlen(s)); }
    void bytes(const uint8_t* p, size_t n) { b.insert(b.end(), p, p + n); }
    void le(uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            b.push_back((uint8_t)(v >> (8 * i)));
    }
    void be(uint64_t v, int n)
    {
        for (int i = n - 1; i >= 0; --i)
            b.push_back((uint8_t)(v >> (8 * i)));
    }
    // Counts from the start of the buffer, not of the chunk: 41 bytes padded to 2 gain one zero,
    // 42 gain none.
    void pad(size_t align)
    {
        while (b.size() % align)
            b.push_back(0);
    }
    void setLe32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b[at + i] = (uint8_t)(v >> (8 * i));
    }
    void setBe32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b[at + i] = (uint8_t)(v >> (8 * (3 - i)));
    }
    void setLe64(size_t at, uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            b[at + i] = (uint8_t)(v >> (8 * i));
    }
};

// Xorshift step that advances the caller's state in place. A state of 0 would stay 0 forever.
uint32_t next(uint32_t& x)
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

uint64_t doubleBits(double d)
{
    uint64_t u;
    std::memcpy(&u, &d, 8);
    return u;
}

uint32_t floatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// 80-bit extended of an integer rate.
void extended(Writer& w, int rate)
{
    uint64_t r = (uint64_t)rate;
    int bitsUsed = 0;
    // Finds the highest set bit, which the format stores explicitly at the top of the mantissa.
    // For 44100 that is bit 15, giving exponent 16398 and mantissa 0xAC44 followed by 48 zero
    // bits.
    while ((r >> bitsUsed) > 1)
        ++bitsUsed;
    w.be(16383 + bitsUsed, 2);
    w.be(r << (63 - bitsUsed), 8);
}

// The two tables differ only in the first byte, which equals the format tag that selects them.
const uint8_t kPcmGuid[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
const uint8_t kFloatGuid[16] = {3, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};

// Writes 16 bytes, or 40 when extensible; the callers put that length in front, so both must
// change together.
void fmtBody(Writer& w, int tag, int channels, int rate, int bits, bool extensible)
{
    const int block = channels * ((bits + 7) / 8);
    w.le(extensible ? 0xFFFE : tag, 2);
    w.le(channels, 2);
    w.le(rate, 4);
    // Widened before multiplying, so the product is not computed in int.
    w.le((uint64_t)rate * block, 4);
    w.le(block, 2);
    w.le(bits, 2);
    if (extensible)
    {
        // Counts the bytes that follow it: 2 + 4 + 16.
        w.le(22, 2);
        w.le(bits, 2);
        // Speaker mask: front left and right for stereo, front centre otherwise.
        w.le(channels == 2 ? 3 : 4, 4);
        w.bytes(tag == 3 ? kFloatGuid : kPcmGuid, 16);
    }
}

void pcmData(Writer& w, const IntSignal& s, bool little)
{
    const int bytes = (s.bits + 7) / 8;
    for (int32_t v : s.samples)
    {
        // Only the low bytes are kept, so -1 in 24 bits becomes FF FF FF. The 8-bit little-endian
        // shift maps -128 to 0 and 127 to 255.
        uint32_t u = (uint32_t)v;
        if (s.bits == 8 && little) u = (uint32_t)(v + 128); // WAV 8-bit is unsigned
        if (little)
            w.le(u, bytes);
        else
            w.be(u, bytes);
    }
}

Bytes riffWave(int tag, int channels, int rate, int bits, bool extensible, const Bytes& data)
{
    Writer w;
    w.raw("RIFF");
    w.le(0, 4);
    w.raw("WAVE");
    w.raw("fmt ");
    w.le(extensible ? 40 : 16, 4);
    fmtBody(w, tag, channels, rate, bits, extensible);
    if (tag == 3)
    {
        w.raw("fact");
        w.le(4, 4);
        // Frames per channel: 8000 bytes of 32-bit stereo are 1000.
        w.le(data.size() / (size_t)(channels * bits / 8), 4);
    }
    w.raw("data");
    // The data size leaves out the pad byte, while the RIFF size patched below includes it.
    w.le(data.size(), 4);
    w.bytes(data.data(), data.size());
    w.pad(2);
    w.setLe32(4, (uint32_t)(w.b.size() - 8));
    return w.b;
}

} // namespace

IntSignal makeIntSignal(int bits, int channels, int frames, uint32_t seed)
{
    IntSignal s;
    s.bits = bits;
    s.channels = channels;
    s.frames = frames;
    uint32_t x = seed * 2654435761u + 12345;
    // For 16 bits, lo is -32768 and span 65536, so values run from -32768 to 32767. At 32 bits the
    // span needs the 64-bit type.
    const int64_t lo = -((int64_t)1 << (bits - 1));
    const uint64_t span = (uint64_t)1 << bits;
    for (int i = 0; i < frames * channels; ++i)
        s.samples.push_back((int32_t)(lo + (int64_t)(next(x) % span)));
    // The extremes, so that the scale is checked at both ends.
    if (frames > 10)
    {
        // Frames 5 and 6 of the first channel; for 16 bits they become -32768 and 32767.
        s.samples[(size_t)5 * channels] = (int32_t)lo;
        s.samples[(size_t)6 * channels] = (int32_t)(-lo - 1);
    }
    return s;
}

FloatSignal makeFloatSignal(int channels, int frames, bool wild, uint32_t seed)
{
    FloatSignal s;
    s.channels = channels;
    s.frames = frames;
    uint32_t x = seed * 2654435761u + 99;
    for (int i = 0; i < frames * channels; ++i)
    {
        // The remainder runs from 0 to 2000000, so both -1 and 1 can occur.
        double v = ((double)(next(x) % 2000001) - 1000000.0) / 1000000.0;
        if (wild) v *= 3.0;
        s.samples.push_back(v);
    }
    return s;
}

Bytes wavPcm(const IntSignal& s, int rate, bool extensible)
{
    Writer d;
    pcmData(d, s, true);
    return riffWave(1, s.channels, rate, s.bits, extensible, d.b);
}

// The 32-bit form rounds as FloatSignal::value does, so a reader's floats can be compared exactly.
Bytes wavFloat(const FloatSignal& s, int rate, int bits, bool extensible)
{
    Writer d;
    for (double v : s.samples)
        if (bits == 64)
            d.le(doubleBits(v), 8);
        else
            d.le(floatBits((float)v), 4);
    return riffWave(3, s.channels, rate, bits, extensible, d.b);
}

namespace
{
Bytes aiffCommon(bool aifc, const char* compression, int channels, int frames, int bits, int rate,
                 const Bytes& data)
{
    Writer w;
    w.raw("FORM");
    w.be(0, 4);
    w.raw(aifc ? "AIFC" : "AIFF");
    if (aifc)
    {
        w.raw("FVER");
        w.be(4, 4);
        w.be(0xA2805140u, 4);
    }
    w.raw("COMM");
    // The common fields take 2 + 4 + 2 + 10 = 18 bytes; the compression tag and empty name add 6.
    w.be(aifc ? 24 : 18, 4);
    w.be(channels, 2);
    w.be(frames, 4);
    w.be(bits, 2);
    extended(w, rate);
    if (aifc)
    {
        w.raw(compression);
        w.be(0, 2); // empty name, padded
    }
    w.raw("SSND");
    // The extra 8 bytes are the offset and block size fields, both zero, ahead of the samples.
    w.be(8 + data.size(), 4);
    w.be(0, 4);
    w.be(0, 4);
    w.bytes(data.data(), data.size());
    w.pad(2);
    w.setBe32(4, (uint32_t)(w.b.size() - 8));
    return w.b;
}
} // namespace

Bytes aiffPcm(const IntSignal& s, int rate)
{
    Writer d;
    pcmData(d, s, false);
    return aiffCommon(false, "", s.channels, s.frames, s.bits, rate, d.b);
}

Bytes aifcFloat(const FloatSignal& s, int rate)
{
    Writer d;
    for (double v : s.samples)
        d.be(floatBits((float)v), 4);
    return aiffCommon(true, "fl32", s.channels, s.frames, 32, rate, d.b);
}

Bytes aifcSowt(const IntSignal& s, int rate)
{
    Writer d;
    pcmData(d, s, true);
    return aiffCommon(true, "sowt", s.channels, s.frames, s.bits, rate, d.b);
}

Bytes auPcm(const IntSignal& s, int rate)
{
    Writer d;
    pcmData(d, s, false);
    Writer w;
    w.raw(".snd");
    // Offset of the samples, which is the length of the six 4-byte header fields.
    w.be(24, 4);
    w.be(d.b.size(), 4);
    // Encoding numbers for linear 16, 24 and 32 bits; a depth other than 16 or 24 is labelled 5.
    w.be(s.bits == 16 ? 3 : s.bits == 24 ? 4 : 5, 4);
    w.be(rate, 4);
    w.be(s.channels, 4);
    w.bytes(d.b.data(), d.b.size());
    return w.b;
}

namespace
{
Bytes cafCommon(bool isFloat, int channels, int bits, int rate, const Bytes& data)
{
    Writer w;
    w.raw("caff");
    w.be(1, 2);
    w.be(0, 2);
    w.raw("desc");
    // The 8-byte rate plus six 4-byte fields.
    w.be(32, 8);
    w.be(doubleBits((double)rate), 8);
    w.raw("lpcm");
    w.be(isFloat ? 1 : 0, 4); // big-endian
    w.be(channels * bits / 8, 4);
    w.be(1, 4);
    w.be(channels, 4);
    w.be(bits, 4);
    w.raw("data");
    // The 4 counts the edit number, written as zero before the samples.
    w.be(4 + data.size(), 8);
    w.be(0, 4);
    w.bytes(data.data(), data.size());
    return w.b;
}
} // namespace

Bytes cafPcm(const IntSignal& s, int rate)
{
    Writer d;
    pcmData(d, s, false);
    return cafCommon(false, s.channels, s.bits, rate, d.b);
}

Bytes cafFloat(const FloatSignal& s, int rate)
{
    Writer d;
    for (double v : s.samples)
        d.be(floatBits((float)v), 4);
    return cafCommon(true, s.channels, 32, rate, d.b);
}

Bytes w64Pcm(const IntSignal& s, int rate)
{
    static const uint8_t riff[16] = {'r',  'i',  'f',  'f',  0x2E, 0x91, 0xCF, 0x11,
                                     0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
    static const uint8_t wave[16] = {'w',  'a',  'v',  'e',  0xF3, 0xAC, 0xD3, 0x11,
                                     0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
    static const uint8_t fmt[16] = {'f',  'm',  't',  ' ',  0xF3, 0xAC, 0xD3, 0x11,
                                    0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
    static const uint8_t data[16] = {'d',  'a',  't',  'a',  0xF3, 0xAC, 0xD3, 0x11,
                                     0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
    Writer d;
    pcmData(d, s, true);
    Writer w;
    w.bytes(riff, 16);
    w.le(0, 8);
    w.bytes(wave, 16);
    w.bytes(fmt, 16);
    // W64 chunk sizes include their own header, a 16-byte GUID and 8-byte size, so this is 40.
    w.le(24 + 16, 8);
    fmtBody(w, 1, s.channels, rate, s.bits, false);
    w.pad(8);
    w.bytes(data, 16);
    w.le(24 + d.b.size(), 8);
    w.bytes(d.b.data(), d.b.size());
    w.pad(8);
    // Unlike RIFF, the size here covers the whole file, its first 24 bytes included.
    w.setLe64(16, w.b.size());
    return w.b;
}

Bytes rf64Pcm(const IntSignal& s, int rate)
{
    Writer d;
    pcmData(d, s, true);
    Writer w;
    w.raw("RF64");
    // All ones sends the reader to the 64-bit sizes in ds64; the data chunk below does the same.
    w.le(0xFFFFFFFFu, 4);
    w.raw("WAVE");
    w.raw("ds64");
    w.le(28, 4);
    const size_t riffSizeAt = w.b.size();
    w.le(0, 8);
    w.le(d.b.size(), 8);
    w.le((uint64_t)s.frames, 8);
    w.le(0, 4);
    w.raw("fmt ");
    w.le(16, 4);
    fmtBody(w, 1, s.channels, rate, s.bits, false);
    w.raw("data");
    w.le(0xFFFFFFFFu, 4);
    w.bytes(d.b.data(), d.b.size());
    w.pad(2);
    w.setLe64(riffSizeAt, w.b.size() - 8);
    return w.b;
}

Bytes akaiSample(int type, const std::vector<int16_t>& left, const std::vector<int16_t>& right,
                 int rate, const char* name)
{
    Writer w;
    w.b.assign(42, 0);
    w.b[0] = 1;
    w.b[1] = (uint8_t)type;
    // Exactly 16 characters: longer names are cut, shorter ones filled with spaces, and a null
    // name is all spaces.
    for (int i = 0; i < 16; ++i)
        w.b[2 + i] = (uint8_t)(name && i < (int)std::strlen(name) ? name[i] : ' ');
    w.b[21] = right.empty() ? 0 : 1;
    w.b[40] = (uint8_t)(rate & 0xFF);
    w.b[41] = (uint8_t)((rate >> 8) & 0xFF);
    if (type == 2) w.b.resize(42 + 38, 0); // the MPC60's longer header
    for (int16_t v : left)
        w.le((uint16_t)v, 2);
    for (int16_t v : right)
        w.le((uint16_t)v, 2);
    return w.b;
}

void writeFile(const std::string& path, const Bytes& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    // An empty vector may have a null data pointer, so the write is skipped, but the file is still
    // created or emptied.
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

Bytes readFile(const std::string& path)
{
    Bytes b;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return b;
    uint8_t block[65536];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0)
        b.insert(b.end(), block, block + n);
    std::fclose(f);
    return b;
}

} // namespace morva::test
