// What the benchmarks share: a host that answers the version, the rate and
// the block size, and preferences of their own in a folder of their own.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "state/EngineTypes.h"
#include "tests/support/HostAnswers.h"
#include "tests/support/UserPrefs.h"

namespace benchhost
{

constexpr int kRate = 44100;

constexpr audioMasterCallback host = &morva::testsupport::plainHost;

// Points the per-user folder at a folder of the benchmark's own and writes
// default preferences there with room for `seconds` of sample per pad.
using morva::testsupport::usePrefsIn;

// Writes a stereo PCM WAV of `frames` frames at kRate, `bits` 16 or 24, its
// frames from sample(i, channel) in -1..1; returns the path.
template <typename Sample>
std::string writeStereoWav(const std::string& path, int32_t frames, int bits, Sample sample)
{
    const uint32_t bytes = (uint32_t)bits / 8;
    std::vector<uint8_t> b;
    auto put = [&b](uint32_t v, uint32_t n)
    {
        for (uint32_t i = 0; i < n; ++i)
            b.push_back((uint8_t)(v >> (8 * i)));
    };
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    put(36 + (uint32_t)frames * 2 * bytes, 4);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4);
    put(1, 2); // PCM
    put(2, 2); // channels
    put(kRate, 4);
    put(kRate * 2 * bytes, 4);
    put(2 * bytes, 2);
    put((uint32_t)bits, 2);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put((uint32_t)frames * 2 * bytes, 4);
    const double full = bits == 24 ? 8388607.0 : 32767.0;
    for (int32_t i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            put((uint32_t)(int32_t)(sample(i, c) * full), bytes);
    if (FILE* f = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(b.data(), 1, b.size(), f);
        std::fclose(f);
    }
    return path;
}

// A pad's sample effects all on (a render of the whole PreCalc chain).
inline void everyEffectOn(PreCalcSettings& s)
{
    s.pitch = 0.5f + 7.f / 96.f;
    s.stretch = 0.45f;
    s.bend = 0.4f;
    s.sine = 0.6f;
    s.saw = 0.55f;
    s.square = 0.45f;
    s.triangle = 0.6f;
    s.snap = 0.8f;
    s.fuzz = 0.6f;
    s.sub = 0.7f;
    s.ringMod = 0.3f;
    s.softClip = 0.2f;
    s.bits = 0.4f;
    s.sampleRate = 0.3f;
    s.pwm = 0.7f;
    s.spread = 0.8f;
    s.reverse = 1;
    s.normalise = 1;
}

} // namespace benchhost
