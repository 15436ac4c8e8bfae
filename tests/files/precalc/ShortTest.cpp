// Every stage on short and odd lengths (down to one frame), extreme values
// and wild samples: no access outside the buffers (the working pair is
// allocated to its exact size, so the address sanitizer sees any), lengths
// stay within the buffers, and Snap and Fuzz never give a NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/MorvaDSP.h"
#include "files/PreCalcStages.h"
#include "tests/files/precalc/StageFixture.h"

using namespace morva;
using namespace morva::test;

namespace
{

const int32_t kLengths[] = {1,  2,   3,   5,   10,  31,   32,   33,   79,  80,
                            81, 100, 399, 400, 401, 1000, 4095, 4096, 4097};

// The effect values of one profile.
void setAll(PreCalcSettings& s, float v, float shapes)
{
    s.pitch = s.stretch = v;
    s.softClip = s.ringMod = s.bits = s.sampleRate = v;
    s.pwm = s.spread = v;
    s.sine = s.saw = s.square = s.triangle = shapes;
    s.sub = s.fuzz = s.snap = v;
    s.normalise = s.reverse = v > 0.5f;
}

// The effect stages in the renderer's order, on the job as it is.
void runChain(PreCalcJob& job)
{
    ASSERT_TRUE(preCalcPitchStretch(job));
    ASSERT_GE(job.len.N, 1);
    ASSERT_LE(job.len.N, job.capacity);
    preCalcHalfCycleShapes(job);
    preCalcSnap(job);
    preCalcFuzz(job);
    preCalcSub(job);
    preCalcRingMod(job);
    preCalcSoftClip(job);
    preCalcBits(job);
    preCalcSampleRateReduce(job);
    preCalcPulseWidth(job);
    preCalcSpread(job);
    if (job.settings.reverse)
        preCalcReverse(job);
    else
        preCalcClosingFade(job);
    preCalcNormalise(job);
}

float wildValue(int32_t i)
{
    switch (i % 7)
    {
    case 0:
        return 8.f;
    case 1:
        return -3.5f;
    case 2:
        return 1e30f;
    case 3:
        return -1e30f;
    default:
        return noise(5, 1.2f)(i);
    }
}

} // namespace

TEST(ShortBuffers, EveryStageOnEveryLength)
{
    struct Profile
    {
        const char* name;
        float value, shapes;
    } profiles[] = {{"all 0", 0.f, 0.f},
                    {"all 1", 1.f, 1.f},
                    {"mixed", 0.8f, 0.3f},
                    {"near neutral", 0.51f, 0.49f}};
    for (const Profile& p : profiles)
        for (int32_t n : kLengths)
            for (int oneShot = 0; oneShot < 2; ++oneShot)
            {
                SCOPED_TRACE(testing::Message() << p.name << ", " << n << " frames");
                StageJob j(n);
                if (!oneShot) j.job.kind = PreCalcKind::Loop;
                j.fill(noise(1), noise(2));
                setAll(j.settings(), p.value, p.shapes);
                runChain(j.job);
                ASSERT_LE(j.job.len.N, j.job.capacity);
                ASSERT_LE(j.dsp().padPlayLength[0], j.dsp().maxBufferFrames);
            }
}

TEST(ShortBuffers, WildSamples)
{
    for (int32_t n : {1, 33, 81, 401, 5000})
        for (float v : {0.f, 0.3f, 1.f})
        {
            SCOPED_TRACE(testing::Message() << n << " frames, value " << v);
            StageJob j(n);
            j.fill(wildValue, [](int32_t i) { return wildValue(i + 3); });
            setAll(j.settings(), v, v);
            j.settings().pitch = j.settings().stretch = 0.5f;
            runChain(j.job);
        }
    // Snap and Fuzz on values far beyond 1, infinities and NaNs: finite,
    // within -1..1, at every setting (Snap 0 is the D = -1 expander).
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto awful = [=](int32_t i)
    {
        const float v[] = {nan, inf, -inf, 1e30f, -1e30f, 1.f, -1.f, 0.999f, 0.003f};
        return i < 40 ? 0.5f : v[i % 9];
    };
    for (float v : {0.f, 0.001f, 0.25f, 0.499f, 0.501f, 0.75f, 1.f})
        for (void (*stage)(PreCalcJob&) : {preCalcSnap, preCalcFuzz})
        {
            StageJob j(3000);
            j.fill(awful);
            j.settings().snap = j.settings().fuzz = v;
            stage(j.job);
            // Snap (onset at 0, M at least 96) shapes frames 0..95 and blends
            // 96..191 back into the input; it leaves the rest as it was.
            const bool snap = stage == preCalcSnap;
            for (int i = 0; i < (snap ? 192 : 3000); ++i)
            {
                ASSERT_TRUE(std::isfinite(j.job.left[i])) << v << " frame " << i;
                if (!snap || i < 96)
                {
                    ASSERT_LE(std::fabs(j.job.left[i]), 1.f) << v << " frame " << i;
                }
            }
        }
    // Snap on a short sample at a high source rate: its length M stays at
    // least one frame (no division by zero, no negative range).
    for (int32_t n : {33, 40, 100})
    {
        StageJob j(n, 192000.f, 192000.f);
        j.fill(noise(8));
        j.settings().snap = 1.f;
        preCalcSnap(j.job);
        for (float x : j.left())
            ASSERT_TRUE(std::isfinite(x));
    }
}

TEST(ShortBuffers, SliceAndLoopStretchOnShortLoops)
{
    for (int32_t lc : {1, 2, 3, 10, 100, 399, 401, 3999, 4001})
        for (int32_t n : {1, lc / 3 + 1, lc, 2 * lc + 1})
        {
            SCOPED_TRACE(testing::Message() << "Lc " << lc << ", N " << n);
            StageJob j(std::max(lc, n));
            j.fill(noise(3));
            j.job.kind = PreCalcKind::Loop;
            j.job.len.Lc = lc;
            j.job.len.N = n;
            preCalcSliceResequence(j.job);

            StageJob k(n);
            k.job.kind = PreCalcKind::Loop;
            k.source(lc, noise(4), noise(5));
            k.job.len.F = lc;
            k.job.len.Lc = lc;
            k.job.len.t = (double)lc / (double)n;
            preCalcLoopTimeStretch(k.job);
            // A source that claims more frames than it has reads silence.
            k.job.len.F = lc + 5000;
            preCalcLoopTimeStretch(k.job);
        }
}

namespace
{

void putSource(MorvaDSP& d, int pad, int frames, bool loop, int loopMode)
{
    d.resizeSourceBuffer(pad, frames, 6);
    for (int i = 0; i < frames; ++i)
    {
        d.sourceBuffers[pad].left[i] = noise(6, 0.9f)(i);
        d.sourceBuffers[pad].right[i] = noise(7, 0.9f)(i);
    }
    d.padSourceFrames[pad] = frames;
    d.padSourceRate[pad] = 44100;
    d.padHasSample[pad] = 1;
    d.padSampleKind[pad] = 1;
    d.padMode[pad] = loop ? 1.f : 0.f;
    d.padLoopMode[pad] = loopMode;
}

} // namespace

TEST(ShortBuffers, WholeRendersOfShortAndLongSamples)
{
    FilesInstance inst;
    MorvaDSP& d = inst.dsp();
    PreCalcState& st = inst.worker->preCalc;
    for (int32_t frames : {10, 11, 40, 81, 399, 401, 3000})
        for (int kind = 0; kind < 4; ++kind) // one-shot, loop resampled, sliced, stretched
            for (float v : {0.f, 1.f, 0.3f})
            {
                SCOPED_TRACE(testing::Message() << frames << " frames, kind " << kind << ", " << v);
                d.samplesPerBar = kind == 0 ? 88200 : 64 + frames * 3;
                putSource(d, 0, frames, kind > 0, kind > 0 ? kind - 1 : 0);
                setAll(d.padPreCalc[0], v, v);
                d.padPreCalc[0].bend = v;
                // (RePitch up would make the shortest ones too short to render.)
                d.padPreCalc[0].rePitch = v == 0.3f && frames >= 40 ? 0.7f : 0.5f;
                renderPreCalc(d, st, 0, 0);
                EXPECT_EQ(d.padHasSample[0], 1);
                EXPECT_LE(d.padPlayLength[0], d.maxBufferFrames);
                EXPECT_EQ(st.preCalcRunning[0], 0);
                EXPECT_EQ(st.stretchJobPad, -1);
            }

    // A long one-shot slowed to the buffer limit, with everything on.
    const int32_t frames = 3 * 44100;
    putSource(d, 1, frames, false, 0);
    setAll(d.padPreCalc[1], 1.f, 0.8f);
    d.padPreCalc[1].pitch = 0.6f;
    renderPreCalc(d, st, 1, 0);
    EXPECT_EQ(d.padHasSample[1], 1);
    ASSERT_LT(d.maxBufferFrames, frames * 6);
    EXPECT_EQ(d.padPlayLength[1], d.maxBufferFrames);
}
