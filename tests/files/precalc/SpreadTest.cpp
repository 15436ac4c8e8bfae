// The spectral spread: the per-bin blend on tie-free bins, and the whole
// stage (4096-point frames, overlap-add, limiter) on signals whose answer is
// known: a mono sample, channels in opposite phase, short and odd lengths.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "files/PreCalcStages.h"
#include "platform/fft/FFTReal.h"
#include "tests/files/precalc/StageFixture.h"

using namespace morva;
using namespace morva::test;

namespace
{

// One bin (re, im) in a spectrum of 8 floats (4 bins: slot i and 4 + i).
struct Bin
{
    float re, im;
};

struct Blend
{
    Bin l, r;
};

Blend blendOne(Bin l, Bin r, int slot, float a, float b, float c)
{
    float L[8] = {}, R[8] = {}, oL[8] = {}, oR[8] = {};
    L[slot] = l.re;
    L[4 + slot] = l.im;
    R[slot] = r.re;
    R[4 + slot] = r.im;
    const float* spectra[2] = {L, R};
    float* blended[2] = {oL, oR};
    blendSpectra(spectra, blended, 8, a, b, c);
    return {{oL[slot], oL[4 + slot]}, {oR[slot], oR[4 + slot]}};
}

} // namespace

TEST(BlendSpectra, CommonPartWeightedByPhaseAgreement)
{
    const float v = 0.25f, a = v, b = 1 - v, c = v;
    const float W90 = std::pow(1.f - 0.125f, 24.f); // phase difference pi/2: d = 0.5
    struct Case
    {
        const char* name;
        Bin l, r;
        int slot;
        Blend expect;
    } cases[] = {
        // In phase, right quieter: F = R; left keeps a share of what it has more.
        {"in phase", {1, 0}, {0.5f, 0}, 1, {{b * 0.5f + a * 0.5f, 0}, {b * 0.5f, 0}}},
        // Left quieter: F = L.
        {"left quieter", {0, 0.3f}, {0, 1}, 2, {{0, b * 0.3f}, {0, b * 0.3f + c * 0.7f}}},
        // Opposite phase: W = 0, no common part.
        {"opposite", {1, 0}, {-0.5f, 0}, 1, {{a * 1, 0}, {c * -0.5f, 0}}},
        // A quarter turn apart: W = (1 - 1/8)^24 of the quieter bin.
        {"quarter turn",
         {0, 1},
         {0.9f, 0},
         3,
         {{b * W90 * 0.9f - a * W90 * 0.9f, a * 1}, {b * W90 * 0.9f + c * (0.9f - W90 * 0.9f), 0}}},
        // Slot 0 pairs DC (real) with the highest bin (in the imaginary slot):
        // (1, 1) against (0.5, -0.5) are a quarter turn apart too.
        {"DC with the highest bin",
         {1, 1},
         {0.5f, -0.5f},
         0,
         {{b * W90 * 0.5f + a * (1 - W90 * 0.5f), -b * W90 * 0.5f + a * (1 + W90 * 0.5f)},
          {b * W90 * 0.5f + c * (0.5f - W90 * 0.5f), -b * W90 * 0.5f + c * (-0.5f + W90 * 0.5f)}}},
    };
    for (const Case& k : cases)
    {
        const Blend got = blendOne(k.l, k.r, k.slot, a, b, c);
        EXPECT_NEAR(got.l.re, k.expect.l.re, 1e-5) << k.name;
        EXPECT_NEAR(got.l.im, k.expect.l.im, 1e-5) << k.name;
        EXPECT_NEAR(got.r.re, k.expect.r.re, 1e-5) << k.name;
        EXPECT_NEAR(got.r.im, k.expect.r.im, 1e-5) << k.name;
    }
}

TEST(FFTLayerForTheSpread, PackingAndUnscaledInverse)
{
    // What the spread reads: real parts in 0..2048, imaginary parts of bins
    // 1..2047 from 2049 on, an inverse that returns 4096 times the input.
    FFTReal<float> fft(4096);
    std::vector<float> x(4096), f(4096), y(4096);
    for (int i = 0; i < 4096; ++i)
        x[(size_t)i] = 0.5f * (float)std::cos(2 * M_PI * 10 * i / 4096.0) +
                       0.25f * (float)std::sin(2 * M_PI * 20 * i / 4096.0) + 0.125f;
    fft.do_fft(f.data(), x.data());
    EXPECT_NEAR(f[10], 0.5f * 2048, 0.01);
    EXPECT_NEAR(f[2048 + 20], -0.25f * 2048, 0.01);
    EXPECT_NEAR(f[0], 0.125f * 4096, 0.01);
    EXPECT_NEAR(f[2048 + 10], 0.f, 0.01);
    fft.do_ifft(f.data(), y.data());
    for (int i = 0; i < 4096; ++i)
        ASSERT_NEAR(y[(size_t)i] / 4096.f, x[(size_t)i], 1e-5) << i;
}

namespace
{

// Output over input where both are known, frame by frame.
void expectScaled(const std::vector<float>& out, const Signal& in, float gain, int from, int to,
                  const char* what)
{
    for (int i = from; i < to; ++i)
        ASSERT_NEAR(out[(size_t)i], gain * in(i), 2e-4) << what << " frame " << i;
}

} // namespace

TEST(SpreadStage, MonoAndOppositePhase)
{
    const Signal in = noise(21, 0.4f);
    const Signal neg = [in](int32_t i) { return -in(i); };
    // 20000 frames: frames at 0, 2048, ..., 14336; two frames overlap up to
    // 16384, the last one's falling half reaches 18432, silence after.
    struct Case
    {
        const char* name;
        bool opposite;
        float spread, gain;
    } cases[] = {
        {"mono 0.25", false, 0.25f, 1.5f}, // 2 (1 - spread)
        {"mono 1", false, 1.f, 0.f},
        {"opposite 0.25", true, 0.25f, 0.5f}, // 2 spread
        {"opposite 0", true, 0.f, 0.f},
    };
    for (const Case& c : cases)
    {
        StageJob j(20000);
        j.fill(in, c.opposite ? neg : in);
        j.settings().spread = c.spread;
        preCalcSpread(j.job);
        const std::vector<float> l = j.left(), r = j.right();
        expectScaled(l, in, c.gain, 0, 16384, c.name);
        expectScaled(r, c.opposite ? neg : in, c.gain, 0, 16384, c.name);
        for (int i = 16384; i < 18432; ++i)
        {
            const float w = 1.f - std::cos((float)(i - 14336) / 4096.f * 2.f * (float)M_PI);
            ASSERT_NEAR(l[(size_t)i], w * c.gain / 2.f * in(i), 2e-4) << c.name << " " << i;
        }
        for (int i = 18432; i < 20000; ++i)
            ASSERT_EQ(l[(size_t)i], 0.f) << c.name << " " << i;
    }
}

TEST(SpreadStage, LengthsAndLimiter)
{
    // 4096 frames or fewer: one frame, its first half at weight 2.
    for (int n : {100, 2048, 4096})
    {
        const Signal in = noise(22, 0.3f);
        StageJob j(n);
        j.fill(in);
        j.settings().spread = 0.25f;
        preCalcSpread(j.job);
        expectScaled(j.left(), in, 1.5f, 0, std::min(n, 2048), "short");
        for (int i = 2048; i < n; ++i)
        {
            const float w = 1.f - std::cos((float)i / 4096.f * 2.f * (float)M_PI);
            ASSERT_NEAR(j.left()[(size_t)i], w * 0.75f * in(i), 2e-4) << i;
        }
    }
    // 10000 frames: frames at 0, 2048 and 4096; silence from 8192 on.
    {
        StageJob j(10000);
        j.fill(noise(23, 0.3f));
        j.settings().spread = 0.3f;
        preCalcSpread(j.job);
        for (int i = 8192; i < 10000; ++i)
            ASSERT_EQ(j.job.left[i], 0.f) << i;
        EXPECT_GT(peakOf(j.left()), 0.1f);
    }
    // Spread 0 on a mono sample doubles it: beyond 1, so the limiter scales
    // the whole sample back to a peak of exactly 1.
    {
        const Signal in = noise(24, 0.9f);
        StageJob j(9000);
        j.fill(in);
        j.settings().spread = 0.f;
        preCalcSpread(j.job);
        EXPECT_NEAR(peakOf(j.left()), 1.f, 1e-6);
        // Before the limiter: 2 x up to 6144, then the last frame's falling half.
        std::vector<float> raw(8192);
        float rawPeak = 0;
        for (int i = 0; i < 8192; ++i)
        {
            const float w =
                i < 6144 ? 2.f : 1.f - std::cos((float)(i - 4096) / 4096.f * 2.f * (float)M_PI);
            raw[(size_t)i] = w * in(i);
            rawPeak = std::max(rawPeak, std::fabs(raw[(size_t)i]));
        }
        for (int i = 0; i < 8192; ++i)
            ASSERT_NEAR(j.job.left[i], raw[(size_t)i] / rawPeak, 2e-4) << i;
    }
}

TEST(SpreadStage, WidensAStereoPair)
{
    // Two unrelated noises: spread 1 keeps only what they do not share, so
    // the channels grow less alike; spread 0 makes them more alike.
    auto correlation = [](const std::vector<float>& a, const std::vector<float>& b)
    {
        double ab = 0, aa = 0, bb = 0;
        for (size_t i = 2048; i < 16384; ++i)
        {
            ab += a[i] * b[i];
            aa += a[i] * a[i];
            bb += b[i] * b[i];
        }
        return ab / std::sqrt(aa * bb);
    };
    const Signal common = noise(31, 0.3f), l = noise(32, 0.2f), r = noise(33, 0.2f);
    auto left = [&](int32_t i) { return common(i) + l(i); };
    auto right = [&](int32_t i) { return common(i) + r(i); };
    StageJob base(20000);
    base.fill(left, right);
    const double before = correlation(base.left(), base.right());
    StageJob wide(20000), narrow(20000);
    wide.fill(left, right);
    narrow.fill(left, right);
    wide.settings().spread = 1.f;
    narrow.settings().spread = 0.f;
    preCalcSpread(wide.job);
    preCalcSpread(narrow.job);
    EXPECT_LT(correlation(wide.left(), wide.right()), before - 0.2);
    EXPECT_GT(correlation(narrow.left(), narrow.right()), before + 0.1);
}
