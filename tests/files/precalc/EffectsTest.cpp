// Known results of the waveform, filter and level effects on signals whose
// answer can be worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "files/PreCalcStages.h"
#include "tests/files/precalc/StageFixture.h"

using namespace morva;
using namespace morva::test;

namespace
{

// Half-cycles of 100 frames: +0.5, then -0.25.
float square100(int32_t i)
{
    return (i / 100) % 2 == 0 ? 0.5f : -0.25f;
}

// A sine whose half-cycles are exactly 100 frames (no sample at 0).
float sine200(int32_t i)
{
    return 0.8f * (float)std::sin(2.0 * M_PI * ((double)i + 0.5) / 200.0);
}

// Amplitude of the tone at hz within frames [from, to) (a whole number of cycles).
double toneAmplitude(const std::vector<float>& x, double hz, int from, int to)
{
    double re = 0, im = 0;
    for (int i = from; i < to; ++i)
    {
        const double a = 2.0 * M_PI * hz * i / 44100.0;
        re += x[(size_t)i] * std::cos(a);
        im += x[(size_t)i] * std::sin(a);
    }
    return 2.0 * std::sqrt(re * re + im * im) / (to - from);
}

int zeroCrossings(const std::vector<float>& x, int from, int to)
{
    int n = 0;
    for (int i = from + 1; i < to; ++i)
        n += (x[(size_t)i - 1] < 0.f) != (x[(size_t)i] < 0.f);
    return n;
}

} // namespace

TEST(HalfCycleShapes, EachHalfCycleBecomesItsShape)
{
    struct Case
    {
        const char* name;
        float PreCalcSettings::*value;
        float setting;
        float (*input)(int32_t);
        // Expected frame k of a half-cycle of n frames with the given peak and input sample.
        float (*expect)(int k, int n, float peak, float in);
    } cases[] = {
        {"Saw 1: rising ramp, negative ramp back to 0", &PreCalcSettings::saw, 1.f, square100,
         [](int k, int n, float peak, float)
         { return (peak > 0 ? (float)k / (float)n : 1.f - (float)k / (float)n) * peak; }},
        {"Saw 0: dry plus the inverted ramp", &PreCalcSettings::saw, 0.f, square100,
         [](int k, int n, float peak, float in)
         { return in - (peak > 0 ? (float)k / (float)n : 1.f - (float)k / (float)n) * peak; }},
        {"Tri 1", &PreCalcSettings::triangle, 1.f, sine200,
         [](int k, int n, float peak, float)
         { return (1.f - std::fabs(2.f * (float)k / (float)n - 1.f)) * peak; }},
        {"Sqr 1", &PreCalcSettings::square, 1.f, sine200,
         [](int, int, float peak, float) { return peak; }},
        {"Sin 1 on a square", &PreCalcSettings::sine, 1.f, square100,
         [](int k, int n, float peak, float)
         { return peak * (float)std::sin(M_PI * (double)k / (double)n); }},
        {"Sqr 0.75: half dry, half square", &PreCalcSettings::square, 0.75f, sine200,
         [](int, int, float peak, float in) { return 0.5f * in + 0.5f * peak; }},
    };
    for (const Case& c : cases)
    {
        StageJob j(1000);
        j.fill(c.input);
        j.settings().*c.value = c.setting;
        preCalcHalfCycleShapes(j.job);
        const std::vector<float> out = j.left();
        // The last 80 frames fade out first; their half-cycles differ.
        for (int run = 0; run < 9; ++run)
        {
            float peak = 0;
            for (int k = 1; k < 100; ++k)
            {
                const float v = c.input(run * 100 + k);
                peak = v >= 0 ? std::max(peak, v) : std::min(peak, v);
            }
            for (int k = 0; k < 100; ++k)
            {
                const int i = run * 100 + k;
                ASSERT_NEAR(out[(size_t)i], c.expect(k, 100, peak, c.input(i)), 2e-6)
                    << c.name << " frame " << i;
            }
        }
        EXPECT_EQ(j.right(), out) << c.name;
        EXPECT_EQ(out[999], 0.f) << c.name; // the fade ends at 0
    }
}

TEST(Sub, ASineGainsItsOctaveBelow)
{
    const double rate = 44100;
    for (float value : {1.f, 0.f})
    {
        StageJob j(44100);
        j.fill(sine(110, rate, 0.6f));
        j.settings().sub = value;
        preCalcSub(j.job);
        const std::vector<float> out = j.left();
        // Amount 1: no dry signal, only the sub: 55 Hz, two crossings a cycle.
        EXPECT_NEAR(zeroCrossings(out, 4410, 44100 - 4410), 0.8 * 110, 3) << value;
        EXPECT_NEAR(risingCrossingHz(out, 4410, 40000, rate), 55.0, 0.5) << value;
        EXPECT_GT(peakOf(out), 0.2f) << value;
        EXPECT_LE(std::fabs(out[44099]), 1.f / 400.f) << value; // the closing fade
    }
    // Amount 0.5: the dry sine stays, scaled by cos(pi / 4), beside the sub.
    StageJob j(44100);
    j.fill(sine(110, rate, 0.6f));
    j.settings().sub = 0.75f;
    preCalcSub(j.job);
    EXPECT_NEAR(toneAmplitude(j.left(), 110, 4410, 39690), 0.6 * std::cos(M_PI / 4), 0.03);
    EXPECT_GT(toneAmplitude(j.left(), 55, 4410, 39690), 0.05);
}

TEST(SnapAndFuzz, AttackAndSaturation)
{
    const int onset = 100;
    auto burst = [](int32_t i) {
        return i < onset ? 0.f : 0.7f * (float)std::cos(2.0 * M_PI * 200.0 * (i - onset) / 44100.0);
    };

    // Snap 1 at 44.1 kHz: M = 286, so frames onset .. onset + 572 change and no other.
    {
        StageJob j(5000);
        j.fill(burst);
        j.settings().snap = 1.f;
        preCalcSnap(j.job);
        const std::vector<float> out = j.left();
        for (int i = 0; i < onset; ++i)
            ASSERT_EQ(out[(size_t)i], 0.f) << i;
        for (int i = onset + 572; i < 5000; ++i)
            ASSERT_EQ(out[(size_t)i], burst(i)) << i;
        int changed = 0;
        for (int i = onset; i < onset + 572; ++i)
            changed += out[(size_t)i] != burst(i);
        EXPECT_GT(changed, 500);
        EXPECT_LE(peakOf(out), 1.f);
    }
    // Snap 0: D = -1, the attack is expanded away entirely, then fades back in.
    {
        StageJob j(5000);
        j.fill(burst);
        j.settings().snap = 0.f;
        preCalcSnap(j.job);
        const std::vector<float> out = j.left();
        for (int i = onset; i < onset + 286; ++i)
            ASSERT_EQ(out[(size_t)i], 0.f) << i;
        for (int i = onset + 286; i < onset + 572; ++i)
        {
            const float g = (float)(i - onset - 286) / 286.f;
            ASSERT_NEAR(out[(size_t)i], g * burst(i), 1e-6) << i;
        }
    }
    // Fuzz 1: K = 398, nearly a square wave of the high-passed signal.
    {
        StageJob j(44100);
        j.fill(sine(100, 44100, 0.5f));
        j.settings().fuzz = 1.f;
        preCalcFuzz(j.job);
        const std::vector<float> out = j.left();
        int loud = 0;
        for (int i = 4410; i < 44100; ++i)
            loud += std::fabs(out[(size_t)i]) > 0.9f;
        EXPECT_GT(loud, (44100 - 4410) * 8 / 10);
        EXPECT_LE(peakOf(out), 1.f);
        EXPECT_NEAR(risingCrossingHz(out, 4410, 44100, 44100), 100.0, 0.5);
    }
}

TEST(LevelEffects, SoftClipBitsAndRingMod)
{
    struct Clip
    {
        float value, in, out;
    } clips[] = {
        {0.5f, 0.1f, 0.6875f}, // g = 5, y = 0.5
        {0.5f, 0.3f, 1.f},     // y above 1
        {0.5f, -0.3f, -1.f},   // y below -1
        {0.01f, 1.f, 1.f},     // g = 1.000032: just beyond 1
        {0.01f, 0.5f, 1.5f * (0.500016f - 0.500016f * 0.500016f * 0.500016f / 3.f)},
        {1.f, 0.02f, 1.5f * (0.66f - 0.66f * 0.66f * 0.66f / 3.f)}, // g = 33
    };
    for (const Clip& c : clips)
    {
        StageJob j(4);
        j.fill([&](int32_t) { return c.in; });
        j.settings().softClip = c.value;
        preCalcSoftClip(j.job);
        EXPECT_NEAR(j.left()[0], c.out, 2e-6) << c.value << " " << c.in;
    }

    // Bits on a ramp from -1.5 to 1.5: value 1 leaves -1, 0 and 1; 0.5 gives
    // steps of 1/32768; samples far beyond 1 at 31 bits overflow nothing.
    struct Bits
    {
        float value;
        double h;
        float scale;
    } bits[] = {{1.f, 1, 1.f},
                {0.99f, 1, 1.f},
                {0.5f, 32768, 1.f},
                {0.75f, 128, 1.f},
                {0.001f, 1073741824.0, 1e6f}};
    for (const Bits& b : bits)
    {
        StageJob j(301);
        auto ramp = [&](int32_t i) { return b.scale * (-1.5f + 0.01f * (float)i); };
        j.fill(ramp);
        j.settings().bits = b.value;
        preCalcBits(j.job);
        const std::vector<float> out = j.left();
        for (int i = 0; i < 301; ++i)
        {
            const double expect = std::trunc(b.h * (double)ramp(i)) / b.h;
            ASSERT_NEAR(out[(size_t)i], expect, std::fabs(expect) * 1e-6 + 1e-9)
                << b.value << " frame " << i;
        }
    }

    // RingMod 1: a = 1, a 5200 Hz modulator starting at its maximum.
    StageJob j(44100);
    j.fill([](int32_t) { return 1.f; });
    j.settings().ringMod = 1.f;
    preCalcRingMod(j.job);
    const std::vector<float> out = j.left();
    EXPECT_NEAR(out[0], 1.f, 1e-6);
    EXPECT_NEAR(risingCrossingHz(out, 0, 44100, 44100), 5200.0, 5.0);
    // RingMod 0.5: 52 x 0.25 / 0.76 = 17.1 Hz.
    StageJob k(44100);
    k.fill([](int32_t) { return 1.f; });
    k.settings().ringMod = 0.5f;
    preCalcRingMod(k.job);
    EXPECT_NEAR(risingCrossingHz(k.left(), 0, 44100, 44100), 52.0 * 0.25 / 0.76, 0.2);
}

TEST(LevelEffects, SampleRateReductionOnARamp)
{
    auto ramp = [](int32_t i) { return 0.0005f * (float)i; };
    // 88200 Hz engine: no resampling, runs of 128 frames hold their first.
    {
        StageJob j(1000, 88200.f);
        j.fill(ramp);
        j.settings().sampleRate = 1.f;
        preCalcSampleRateReduce(j.job);
        const std::vector<float> out = j.left();
        for (int k = 0; k < 1000; ++k)
            ASSERT_EQ(out[(size_t)k], ramp(k - k % 128)) << k;
    }
    // 44100 Hz: up to 88200, runs of trunc(0.25 x 128 + 0.5) = 32 held, back
    // down: every 16 frames hold one value.
    {
        StageJob j(1000);
        j.fill(ramp);
        j.settings().sampleRate = 0.5f;
        preCalcSampleRateReduce(j.job);
        const std::vector<float> out = j.left();
        for (int k = 0; k < 990; ++k)
            ASSERT_NEAR(out[(size_t)k], ramp(k - k % 16), 1e-6) << k;
    }
}

TEST(LevelEffects, PulseWidthMovesTheSplitOfEachCycle)
{
    // 10 leading negative frames, then cycles of 30 positive and 70 negative frames.
    auto pulse = [](int32_t i) { return i < 10 ? -0.5f : ((i - 10) % 100 < 30 ? 0.5f : -0.5f); };
    struct Case
    {
        float value;
        int lo, hi; // positive frames per cycle
    } cases[] = {
        {0.25f, 15, 16}, // P' = trunc(30 x 0.5 + 0.5)
        {1.f, 97, 99},   // the whole cycle but its last frame (the edge interpolates)
        {0.75f, 63, 65}, // P' = trunc(0.5 x 69 + 0.5) + 30
        {0.f, 0, 1},     // p = 0.00001: the positive part vanishes
    };
    for (const Case& c : cases)
    {
        StageJob j(1010);
        j.fill(pulse);
        j.settings().pwm = c.value;
        preCalcPulseWidth(j.job);
        const std::vector<float> out = j.left();
        for (int i = 0; i < 10; ++i)
            ASSERT_EQ(out[(size_t)i], -0.5f) << c.value;
        for (int cycle = 0; cycle < 9; ++cycle)
        {
            const int s0 = 10 + 100 * cycle;
            int positive = 0;
            for (int i = s0; i < s0 + 100; ++i)
                positive += out[(size_t)i] > 0.f;
            EXPECT_GE(positive, c.lo) << c.value << " cycle " << cycle;
            EXPECT_LE(positive, c.hi) << c.value << " cycle " << cycle;
            EXPECT_EQ(out[(size_t)s0 + 99], -0.5f) << "the cycle's last frame is kept";
            EXPECT_LE(peakOf(out), 1.f);
        }
    }
}

TEST(LevelEffects, ReverseFadeAndNormalise)
{
    auto ramp = [](int32_t i) { return 0.001f * (float)i - 0.2f; };
    {
        StageJob j(500);
        j.fill(ramp, [](int32_t i) { return (float)i; });
        j.settings().reverse = 1;
        preCalcReverse(j.job);
        for (int i = 0; i < 500; ++i)
        {
            ASSERT_EQ(j.job.left[i], ramp(499 - i));
            ASSERT_EQ(j.job.right[i], (float)(499 - i));
        }
    }
    {
        // The closing fade: frame N - m times m / 80, limited first.
        StageJob j(500);
        j.fill([](int32_t) { return 2.f; });
        preCalcClosingFade(j.job);
        EXPECT_EQ(j.job.left[420], 2.f);
        EXPECT_EQ(j.job.left[421], 79 * 0.0125f);
        EXPECT_EQ(j.job.left[499], 0.0125f);
        StageJob k(80); // 80 frames or fewer: no fade
        k.fill([](int32_t) { return 2.f; });
        preCalcClosingFade(k.job);
        EXPECT_EQ(k.left(), std::vector<float>(80, 2.f));
    }
    struct Norm
    {
        float hi, lo, gain;
    } norms[] = {
        {0.5f, -0.1f, 2.f},  // doubled
        {0.1f, -0.25f, 4.f}, // the negative peak counts
        {2.f, -0.5f, 1.f},   // already beyond 1: kept
        {0.f, 0.f, 1e6f},    // silence times 1 / 0.000001
    };
    for (const Norm& n : norms)
    {
        StageJob j(100);
        j.fill([&](int32_t i) { return i == 10 ? n.hi : (i == 20 ? n.lo : 0.01f * n.hi); },
               [&](int32_t i) { return i == 30 ? n.lo : 0.f; });
        const std::vector<float> l = j.left();
        j.settings().normalise = 1;
        preCalcNormalise(j.job);
        for (int i = 0; i < 100; ++i)
            ASSERT_NEAR(j.job.left[i], l[(size_t)i] * n.gain,
                        std::fabs(l[(size_t)i] * n.gain) * 1e-6)
                << n.hi;
    }
}
