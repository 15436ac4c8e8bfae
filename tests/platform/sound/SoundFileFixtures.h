// Helpers that make sound files for the tests: through libsndfile directly (so
// the reader is checked against an independent writer) and by hand, byte by
// byte, for headers that libsndfile would not write.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tests/support/TestFolder.h"

inline std::string testDir()
{
    return morva::testsupport::testFolder("/tmp/morva-sound-test");
}

inline std::string testPath(const std::string& name)
{
    return testDir() + "/" + name;
}

inline std::vector<uint8_t> readBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr) return bytes;
    uint8_t buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    fclose(f);
    return bytes;
}

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

inline void putLe(std::vector<uint8_t>& b, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

inline void putBe(std::vector<uint8_t>& b, uint64_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        b.push_back(uint8_t(v >> (8 * i)));
}

inline void putTag(std::vector<uint8_t>& b, const char* tag)
{
    b.insert(b.end(), tag, tag + 4);
}

inline void patchLe(std::vector<uint8_t>& b, size_t at, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

inline void patchBe(std::vector<uint8_t>& b, size_t at, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b[at + i] = uint8_t(v >> (8 * (bytes - 1 - i)));
}

// A canonical 44-byte-header PCM WAV; samples are interleaved integers of
// `bits` bits (8-bit stored unsigned as WAV does).
inline std::vector<uint8_t> handWav(int channels, int rate, int bits,
                                    const std::vector<int32_t>& samples)
{
    const int bytesPer = bits / 8;
    const uint32_t dataBytes = uint32_t(samples.size() * bytesPer);
    std::vector<uint8_t> b;
    putTag(b, "RIFF");
    putLe(b, 36 + dataBytes, 4);
    putTag(b, "WAVE");
    putTag(b, "fmt ");
    putLe(b, 16, 4);
    putLe(b, 1, 2);
    putLe(b, channels, 2);
    putLe(b, rate, 4);
    putLe(b, uint32_t(rate * channels * bytesPer), 4);
    putLe(b, channels * bytesPer, 2);
    putLe(b, bits, 2);
    putTag(b, "data");
    putLe(b, dataBytes, 4);
    for (int32_t s : samples)
        putLe(b, bits == 8 ? uint32_t(s + 128) : uint32_t(s), bytesPer);
    return b;
}

// WAVE_FORMAT_EXTENSIBLE with the PCM sub-format.
inline std::vector<uint8_t> handWavExtensible(int channels, int rate, int bits,
                                              const std::vector<int32_t>& samples)
{
    const int bytesPer = bits / 8;
    const uint32_t dataBytes = uint32_t(samples.size() * bytesPer);
    std::vector<uint8_t> b;
    putTag(b, "RIFF");
    putLe(b, 4 + 48 + 8 + dataBytes, 4);
    putTag(b, "WAVE");
    putTag(b, "fmt ");
    putLe(b, 40, 4);
    putLe(b, 0xFFFE, 2);
    putLe(b, channels, 2);
    putLe(b, rate, 4);
    putLe(b, uint32_t(rate * channels * bytesPer), 4);
    putLe(b, channels * bytesPer, 2);
    putLe(b, bits, 2);
    putLe(b, 22, 2);                    // extension size
    putLe(b, bits, 2);                  // valid bits
    putLe(b, channels == 2 ? 3 : 4, 4); // speaker mask
    const uint8_t pcmGuid[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    b.insert(b.end(), pcmGuid, pcmGuid + 16);
    putTag(b, "data");
    putLe(b, dataBytes, 4);
    for (int32_t s : samples)
        putLe(b, uint32_t(s), bytesPer);
    return b;
}

// A minimal big-endian AIFF (COMM + SSND) of 16-bit samples at 44100 Hz.
inline std::vector<uint8_t> handAiff16(int channels, const std::vector<int32_t>& samples)
{
    const uint32_t frames = uint32_t(samples.size() / channels);
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::vector<uint8_t> b;
    putTag(b, "FORM");
    putBe(b, 4 + 26 + 16 + dataBytes, 4);
    putTag(b, "AIFF");
    putTag(b, "COMM");
    putBe(b, 18, 4);
    putBe(b, channels, 2);
    putBe(b, frames, 4);
    putBe(b, 16, 2);
    // 44100 as an 80-bit extended float.
    const uint8_t rate[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    b.insert(b.end(), rate, rate + 10);
    putTag(b, "SSND");
    putBe(b, 8 + dataBytes, 4);
    putBe(b, 0, 4);
    putBe(b, 0, 4);
    for (int32_t s : samples)
        putBe(b, uint32_t(s), 2);
    return b;
}

// NeXT/Sun AU, 16-bit big-endian linear, 24-byte header.
inline std::vector<uint8_t> handAu16(int channels, int rate, const std::vector<int32_t>& samples)
{
    std::vector<uint8_t> b;
    putTag(b, ".snd");
    putBe(b, 24, 4);
    putBe(b, uint32_t(samples.size() * 2), 4);
    putBe(b, 3, 4);
    putBe(b, rate, 4);
    putBe(b, channels, 4);
    for (int32_t s : samples)
        putBe(b, uint32_t(s), 2);
    return b;
}

// An AKAI sample: the 42-byte header and 16-bit little-endian data, all the
// left samples first, then the right ones.
inline std::vector<uint8_t> handAkai(int type, bool stereo, int rate, const char* name,
                                     const std::vector<int32_t>& samples)
{
    std::vector<uint8_t> b(42, 0);
    b[0] = 1;
    b[1] = uint8_t(type);
    const size_t len = strlen(name);
    for (size_t i = 0; i < 16; ++i)
        b[2 + i] = i < len ? uint8_t(name[i]) : ' ';
    b[21] = stereo ? 1 : 0;
    patchLe(b, 40, uint32_t(rate), 2);
    for (int32_t s : samples)
        putLe(b, uint32_t(s), 2);
    return b;
}

// Finds a RIFF chunk; returns its offset (of the id) or -1.
inline long findChunk(const std::vector<uint8_t>& b, const char* id)
{
    size_t at = 12;
    while (at + 8 <= b.size())
    {
        uint32_t size =
            b[at + 4] | (b[at + 5] << 8) | (b[at + 6] << 16) | (uint32_t(b[at + 7]) << 24);
        if (memcmp(&b[at], id, 4) == 0) return long(at);
        at += 8 + size + (size & 1);
    }
    return -1;
}
