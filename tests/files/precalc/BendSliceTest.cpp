// The Bend curve of the first stage and the loop slice re-sequencer.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/MorvaDSP.h"
#include "files/PreCalcStages.h"
#include "tests/files/precalc/StageFixture.h"

using namespace morva;
using namespace morva::test;

TEST(Bend, CurvesTheReadPosition)
{
    StageJob j(10000);
    const int M = 10000;
    struct Case
    {
        float bend, amount, u, y; // y: the share of the sample read at u of the output
        double tolerance;         // frames
    } cases[] = {
        {0.f, 1.f, 0.1f, 0.995f * (1.f - std::pow(0.9f, 31.f)) + 0.005f * 0.1f, 0.05}, // races
        {1.f, 1.f, 0.5f, 0.995f * std::pow(0.5f, 31.f) + 0.005f * 0.5f, 0.05},         // crawls
        {0.25f, 0.f, 0.3f, 0.3f, 1.0}, // Bnd Amt 0 counts as 0.00001: gamma ~ 1, nearly straight
        {0.75f, 0.5f, 0.6f, 0.4975f * std::pow(0.6f, 16.f) + 0.5025f * 0.6f, 0.05},
    };
    for (const Case& c : cases)
    {
        j.settings().bend = c.bend;
        j.settings().bendAmount = c.amount;
        const int i = (int)(c.u * M);
        EXPECT_NEAR(preCalcBendPosition(j.job, i, M), c.y * M, c.tolerance)
            << c.bend << " " << c.amount;
        EXPECT_EQ(preCalcBendPosition(j.job, 0, M), 0.0);
    }
    // Positions beyond the source read silence (F): a source at twice the rate.
    StageJob k(1000, 44100.f, 88200.f);
    k.settings().bend = 0.2f;
    EXPECT_EQ(preCalcBendPosition(k.job, 900, 1000), 1000.0);
    EXPECT_LT(preCalcBendPosition(k.job, 10, 1000), 1000.0);
}

TEST(Bend, ARenderReadsAlongTheCurve)
{
    FilesInstance inst;
    MorvaDSP& d = inst.dsp();
    const int n = 20000;
    d.resizeSourceBuffer(0, n, 6);
    auto src = [](double x) { return (float)(0.5 * std::sin(x * 0.001)); };
    for (int i = 0; i < n; ++i)
        d.sourceBuffers[0].left[i] = d.sourceBuffers[0].right[i] = src(i);
    d.padSourceFrames[0] = n;
    d.padSourceRate[0] = 44100;
    d.padHasSample[0] = 1;
    d.padPreCalc[0].bend = 0.f;
    renderPreCalc(d, inst.worker->preCalc, 0, 0);
    ASSERT_EQ(d.padPlayLength[0], n);
    StageJob j(n);
    j.settings().bend = 0.f;
    for (int i = 0; i < n - 200; i += 37)
    {
        const double p = preCalcBendPosition(j.job, i, n);
        if (p >= n - 3) break;
        ASSERT_NEAR(d.playBuffers[0].left[i], src(p), 1e-4) << i;
    }
}

namespace
{

// A slice job: Lc resampled frames of `in` in the working pair, N output frames.
struct SliceJob : StageJob
{
    std::vector<float> h; // the DC-blocked loop
    int32_t start[18];

    SliceJob(int32_t lc, int32_t n, const Signal& in) : StageJob(std::max(lc, n))
    {
        job.kind = PreCalcKind::Loop;
        job.loopMode = 1;
        job.len.Lc = lc;
        job.len.N = lc;
        fill(in);
        job.len.N = n;
        const float c = 1.f - 126.f / 44100.f;
        h.resize((size_t)lc);
        h[0] = in(0);
        for (int i = 1; i < lc; ++i)
            h[(size_t)i] = in(i)-in(i - 1) + c * h[(size_t)i - 1];
        start[0] = 0;
        for (int k = 1; k < 16; ++k)
            start[k] = k * lc / 16 - 250;
        start[16] = start[17] = lc - 2;
    }
};

float maxStep(const std::vector<float>& x, int to)
{
    float m = 0;
    for (int i = 1; i < to; ++i)
        m = std::max(m, std::fabs(x[(size_t)i] - x[(size_t)i - 1]));
    return m;
}

} // namespace

TEST(SliceResequencer, AtItsOwnSpeedTheLoopIsOnlyDcBlocked)
{
    SliceJob j(20000, 20000, noise(3, 0.5f));
    preCalcSliceResequence(j.job);
    for (int i = 0; i < 20000; ++i)
        ASSERT_EQ(j.job.left[i], j.h[(size_t)i]) << i;
}

TEST(SliceResequencer, FasterSlicesStartOnTheGridAndAreCutShort)
{
    const Signal in = sine(300, 44100, 0.5f);
    SliceJob j(16000, 8000, in); // q = 2
    preCalcSliceResequence(j.job);
    const std::vector<float> out = j.left();
    for (int k = 1; k < 16; ++k)
    {
        int jk = 0;
        while ((double)jk * 2.0 < (double)j.start[k])
            ++jk;
        // The slice plays forward from its start until its fade begins
        // (400 source frames, 200 output frames, before the next start).
        for (int d = 0; d < 250; ++d)
            ASSERT_EQ(out[(size_t)(jk + d)], j.h[(size_t)(j.start[k] + d)]) << k << " " << d;
    }
    EXPECT_LT(maxStep(out, 7990), 0.08f); // 300 Hz at 2x: 0.043 a frame at most
    EXPECT_LE(peakOf(out), 1.f);
}

TEST(SliceResequencer, SlowerSlicesFillMirroredAndCrossfade)
{
    // A seamless loop (110 whole cycles): a path that runs back through the
    // loop's start continues at its end.
    const Signal in = sine(44100.0 * 110 / 16000, 44100, 0.5f);
    SliceJob j(16000, 24000, in); // q = 2/3
    const double q = 16000.0 / 24000.0;
    preCalcSliceResequence(j.job);
    const std::vector<float> out = j.left();
    for (int k = 1; k < 16; ++k)
    {
        // Slice k begins at the first output frame past its place on the grid.
        int jk = 0;
        while ((double)jk * q <= (double)j.start[k])
            ++jk;
        for (int d = 400; d < 450; ++d)
            ASSERT_EQ(out[(size_t)(jk + d)], j.h[(size_t)(j.start[k] + d)]) << k << " " << d;
    }
    // Mirrored at falling zero crossings and crossfaded: no steps.
    // (The sine itself moves up to 0.021 a frame; a mirror just past a
    // crossing can take three times that; a step in the wave would be ~0.5.)
    EXPECT_LT(maxStep(out, 24000 - 8), 0.08f);
    EXPECT_LE(peakOf(out), 1.f);
}
