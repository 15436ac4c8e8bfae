// Writes a small seed corpus for fuzz_sound into the folder given as argument:
// one short file for each writable type and data format, plus hand-made AKAI
// and AU headers.
#include "platform/sound/SoundFile.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

bool writeRaw(const std::string& path, const std::vector<unsigned char>& bytes)
{
    // The payloads are around a hundred bytes, so they normally sit in the stdio buffer until
    // fclose flushes them; its result is therefore part of the answer.
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    fwrite(bytes.data(), 1, bytes.size(), f);
    return fclose(f) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The exit status is 2 for wrong usage, 1 when at least one seed failed and 0 when all were
    // written.
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    struct Seed
    {
        const char* name;
        SoundHeaderType type;
        SoundDataFormat format;
        int channels;
    } seeds[] = {
        {"riff_f32.wav", kSoundHeaderRiff, kSoundDataFloat32Le, 2},
        {"riff_16.wav", kSoundHeaderRiff, kSoundDataPcm16Le, 1},
        {"riff_24.wav", kSoundHeaderRiff, kSoundDataPcm24Le, 2},
        {"riff_u8.wav", kSoundHeaderRiff, kSoundDataPcmU8, 1},
        {"riff_f64.wav", kSoundHeaderRiff, kSoundDataFloat64Le, 1},
        {"riff_ulaw.wav", kSoundHeaderRiff, kSoundDataMuLaw, 1},
        {"rf64_32.rf64", kSoundHeaderRf64, kSoundDataPcm32Le, 2},
        {"w64_16.w64", kSoundHeaderWave64, kSoundDataPcm16Le, 2},
        {"aiff_16.aiff", kSoundHeaderAiff, kSoundDataPcm16Be, 2},
        {"aifc_f32.aifc", kSoundHeaderAifc, kSoundDataFloat32Be, 1},
        {"au_16.au", kSoundHeaderNext, kSoundDataPcm16Be, 1},
        {"caf_24.caf", kSoundHeaderCaf, kSoundDataPcm24Be, 2},
        {"flac_16.flac", kSoundHeaderFlac, kSoundDataPcm16Le, 2},
    };
    const int frames = 64;
    std::vector<float> a(frames), b(frames);
    for (int i = 0; i < frames; ++i)
    {
        a[size_t(i)] = float(std::sin(i * 0.3));
        // The second channel is a repeating seven-step ramp from -0.5 to about 0.357, so the two
        // channels of a stereo seed differ.
        b[size_t(i)] = float(i % 7) / 7.0f - 0.5f;
    }
    // Only two channel pointers exist, so the channel count of a table entry must be 1 or 2;
    // one-channel seeds get the sine.
    const float* chans[2] = {a.data(), b.data()};
    int failures = 0;
    for (const Seed& s : seeds)
    {
        SoundWriter w;
        const std::string path = dir + "/" + s.name;
        // The chain stops at the first failing step, and the message comes from that same writer.
        // A failure is only counted, so the remaining formats still get their seeds.
        if (w.open(path.c_str(), 22050, s.channels, s.format, s.type, "seed") != kSoundOk ||
            w.write(0, frames - 1, s.channels, chans) != kSoundOk || w.close() != kSoundOk)
        {
            fprintf(stderr, "%s: %s\n", s.name, w.errorText());
            ++failures;
        }
    }

    // AKAI MPC2000 stereo and AU with an open-ended data size.
    std::vector<unsigned char> akai(42, 0);
    akai[0] = 1;
    akai[1] = 4;
    akai[21] = 1;
    // Low byte first: 0x44, 0xAC reads as 0xAC44, which is 44100. The AU header below stores the
    // same number high byte first.
    akai[40] = 0x44;
    akai[41] = 0xAC;
    for (int i = 0; i < 64; ++i)
        akai.push_back((unsigned char)(i * 5));
    if (!writeRaw(dir + "/akai.snd", akai)) ++failures;
    // AU fields are big-endian 32-bit words: the magic, data offset 24, size 0xFFFFFFFF for
    // unknown, encoding 3 (16-bit linear PCM), rate 44100 and one channel.
    std::vector<unsigned char> au = {'.', 's', 'n', 'd', 0, 0, 0,    24,   0xFF, 0xFF, 0xFF, 0xFF,
                                     0,   0,   0,   3,   0, 0, 0xAC, 0x44, 0,    0,    0,    1};
    // 64 bytes make 32 mono frames of 16 bits.
    for (int i = 0; i < 64; ++i)
        au.push_back((unsigned char)(i * 3));
    if (!writeRaw(dir + "/open.au", au)) ++failures;
    return failures == 0 ? 0 : 1;
}
