// The state-variable filter, the cutoff mapper, the envelope curves and the LFO.
#include <gtest/gtest.h>

#include <cmath>

#include "state/Filters.h"
#include "tests/engine/EngineHarness.h"

using namespace morva;
using morva::test::Instance;

TEST(Filter, CoefficientClamps)
{
    StateVariableFilter f;
    f.initForEngine();
    f.setCoefficients(20, 0.5f, 44100);
    EXPECT_EQ(f.cutoff, 31.f);
    f.setCoefficients(50000, 0.5f, 44100);
    EXPECT_EQ(f.cutoff, 44100.f);
    const float x = 0.25f * 3.1415925f;
    EXPECT_FLOAT_EQ(f.f, 2 * x * (1 + x * x * (0.00761f * x * x - 0.16605f)));
    f.setCoefficients(std::nanf(""), 0.5f, 44100);
    EXPECT_EQ(f.cutoff, 31.f);
    f.setCoefficients(1000, 0.5f, 0); // a zero rate never divides by zero into NaN
    EXPECT_TRUE(std::isfinite(f.f));
    // Damping: min(2/f - f/2, 2, 2(1 - r^0.25)).
    f.setCoefficients(1000, 0.0f, 44100);
    EXPECT_FLOAT_EQ(f.damping, 2.f);
    f.setCoefficients(1000, 1.0f, 44100);
    EXPECT_FLOAT_EQ(f.damping, 0.f);
}

TEST(Filter, LowPassPassesLowAndStopsHigh)
{
    // Twice per sample, as the engine runs it.
    auto gainAt = [](float hz)
    {
        StateVariableFilter f;
        f.initForEngine();
        f.setCoefficients(1000, 0.1f, 44100);
        double peak = 0;
        for (int i = 0; i < 44100; ++i)
        {
            const float in = 0.5f * std::sin(2 * 3.14159265f * hz * i / 44100.f);
            f.tick(in);
            f.tick(in);
            if (i > 22050) peak = std::max(peak, (double)std::fabs(f.low));
        }
        return peak / 0.5;
    };
    EXPECT_GT(gainAt(100), 0.8);
    EXPECT_LT(gainAt(10000), 0.05);
}

TEST(Filter, TickClampsItsInput)
{
    StateVariableFilter a, b;
    a.initForEngine();
    b.initForEngine();
    a.setCoefficients(2000, 0.3f, 44100);
    b.setCoefficients(2000, 0.3f, 44100);
    for (int i = 0; i < 100; ++i)
    {
        a.tick(5.0f);
        b.tick(0.9999f);
    }
    EXPECT_EQ(a.low, b.low);
    EXPECT_EQ(a.band, b.band);
}

TEST(CutoffMapper, MapsExponentially)
{
    Tarnwick::Utility::CExpMapper m(21.533201f, 14700.f, 0.9166667f);
    EXPECT_NEAR(m.map(0.f), 21.533201f, 1e-3f);
    EXPECT_NEAR(m.map(1.f), 14700.f, 0.1f);
    EXPECT_NEAR(m.map(0.5f), std::sqrt(21.533201f * 14700.f), 0.05f);
    EXPECT_EQ(m.map(2.f), 14700.f); // clamped
    Tarnwick::Utility::CExpMapper guarded(0.f, 100.f, 0.f);
    EXPECT_EQ(guarded.min, 1.0f);
}

TEST(FilterMode, RoundsTypeToFourModes)
{
    Instance in;
    struct Case
    {
        float type;
        int mode;
    } cases[] = {{0.f, 0}, {0.16f, 0}, {0.17f, 1}, {0.5f, 2}, {0.84f, 3}, {1.f, 3}, {-1.f, 0}};
    for (const Case& c : cases)
    {
        in->padFilterType[0] = c.type;
        in->updateFilterMode(0);
        EXPECT_EQ(in->padFilterMode[0], c.mode) << c.type;
        EXPECT_EQ(in->padFilterOn[0], c.mode != 0) << c.type;
    }
}

TEST(Envelope, CurveCoefficients)
{
    Instance in;
    in->envDecayLen[0] = 1000;
    in->envReleaseLen[0] = 500;
    in->envelopeCurves[0][1] = 0.5f; // nearly linear
    in->envelopeCurves[0][2] = 0.1f;
    in->computeEnvelopeCurves(0);
    // The product starts at 1 and reaches the floor after `length` steps.
    for (int s = 1; s <= 2; ++s)
    {
        const double len = s == 1 ? 1000 : 500;
        EXPECT_NEAR(std::pow(in->envCurveMultiplier[0][s], len), in->envCurveFloor[0][s], 1e-9);
        EXPECT_EQ(in->envCurveProduct[0][s], 1.0);
    }
    // c = 0.49999999999999 gives K close to pi / ln(1) -> huge: an almost straight line.
    EXPECT_GT(std::fabs(in->envCurveK[0][1]), 1e10);
    // Zero lengths and NaN curves stay finite.
    in->envDecayLen[0] = 0;
    in->envelopeCurves[0][2] = std::nanf("");
    in->computeEnvelopeCurves(0);
    EXPECT_TRUE(std::isfinite(in->envCurveMultiplier[0][1]));
    EXPECT_TRUE(std::isfinite(in->envCurveMultiplier[0][2]));
    // Attack exponent.
    in->envelopeCurves[0][0] = 0.25f;
    in->computeEnvelopeCurves(0);
    EXPECT_FLOAT_EQ(in->envAttackExponent[0], 5.f);
    in->envelopeCurves[0][0] = 1.0f;
    in->computeEnvelopeCurves(0);
    EXPECT_FLOAT_EQ(in->envAttackExponent[0], 0.25f);
}

TEST(Lfo, RateSteps)
{
    Instance in;
    LfoRecord& l = in->padLfo[0];
    struct Case
    {
        float rate;
        uint8_t triplet, dotted, free;
        float cycles;
    } cases[] = {
        {0.5f, 1, 1, 0, 2.f},                    // b 21, n 7, 21.5 mod 3 = 0
        {0.0f, 1, 1, 0, 1.f / 64.f},             // slowest
        {1.0f, 1, 1, 0, 16384.f / 64.f},         // fastest
        {20.f / 42.f, 1, 1, 0, 128 * 1.5f / 64}, // step 20: triplet
        {20.f / 42.f, 0, 1, 0, 128 * 1.33333f / 64},
        {20.f / 42.f, 0, 0, 0, 2.f},
        {0.5f, 1, 1, 1, 0.125f * 96.f}, // free: v^3 x 96
    };
    for (const Case& c : cases)
    {
        l.rate = c.rate;
        l.tripletSteps = c.triplet;
        l.dottedSteps = c.dotted;
        l.freeRate = c.free;
        in->updateLfoRate(0);
        EXPECT_FLOAT_EQ(l.cyclesPerBeat, c.cycles) << c.rate;
    }
}

TEST(Lfo, ShapesAndRouting)
{
    Instance in;
    LfoRecord& l = in->padLfo[1];
    in->padSongPos[1] = 0.25; // a quarter of a cycle at one cycle per beat
    l.cyclesPerBeat = 1.f;
    in->voicePosition[1] = 100;
    in->voiceStart[1] = 0;
    in->voiceLength[1] = 1000;

    // All routing at 0.5: skipped, nothing changes.
    l.output = 0.123f;
    in->updateLfo(1);
    EXPECT_EQ(l.output, 0.123f);

    l.toPan = 0.7f;
    in->updateLfoActive(1);
    struct Case
    {
        int shape;
        float output;
    } cases[] = {{0, 0.75f}, {1, 0.5f}, {2, 1.0f}, {3, 0.5f}, {4, 1.f}, {6, 0.5f}};
    for (const Case& c : cases)
    {
        l.shape = c.shape;
        in->updateLfo(1);
        EXPECT_NEAR(l.output, c.output, 1e-3f) << c.shape;
    }
    EXPECT_FLOAT_EQ(l.phase, 0.25f);

    // Delay longer than the elapsed fraction holds the centre.
    l.shape = 0;
    l.delay = 0.5f;
    in->updateLfo(1);
    EXPECT_EQ(l.output, 0.5f);
    // Rise scales the depth linearly: 10% into a 20% rise is half depth.
    l.delay = 0;
    l.rise = 0.2f;
    in->updateLfo(1);
    EXPECT_NEAR(l.output, 0.5f + 0.25f * 0.5f, 1e-5f);

    // Pitch routing moves the voice rate around the base rate.
    l.rise = 0;
    l.toPitch = 1.0f;
    in->padBaseRate[1] = 1.f;
    in->updateLfo(1);
    EXPECT_GT(in->voiceRate[1], 1.f);
    l.shape = 1; // triangle at h 0.25: output 0.5, g = 0: the rate stays
    const float kept = in->voiceRate[1];
    in->updateLfo(1);
    EXPECT_EQ(in->voiceRate[1], kept);
}
