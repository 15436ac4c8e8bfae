// Every effect at its neutral value leaves the sample exactly as it is,
// and a render that is bypassed, or has only neutral values, passes the
// resampled sample through (the closing fade aside).
#include <gtest/gtest.h>

#include <vector>

#include "engine/MorvaDSP.h"
#include "files/PreCalcStages.h"
#include "tests/files/precalc/StageFixture.h"

using namespace morva;
using namespace morva::test;

namespace
{

// Beyond -1..1 on purpose: a neutral stage must not even limit.
Signal wild(uint32_t seed)
{
    return noise(seed, 1.6f);
}

using Stage = void (*)(PreCalcJob&);

void pitchStretch(PreCalcJob& job)
{
    PassThroughStretcher st;
    EXPECT_TRUE(preCalcPitchStretch(job, st));
    EXPECT_EQ(st.clears, 0) << "the stretcher was used";
}

} // namespace

TEST(StageIdentity, NeutralValuesLeaveTheSampleBitExact)
{
    struct Case
    {
        const char* name;
        Stage stage;
        void (*set)(PreCalcSettings&);
    } cases[] = {
        {"Pitch/Stretch 0.5", pitchStretch, [](PreCalcSettings&) {}},
        {"shapes 0.5", preCalcHalfCycleShapes, [](PreCalcSettings&) {}},
        {"Snap 0.5", preCalcSnap, [](PreCalcSettings&) {}},
        {"Fuzz 0.5", preCalcFuzz, [](PreCalcSettings&) {}},
        {"Sub 0.5", preCalcSub, [](PreCalcSettings&) {}},
        {"RingMod 0", preCalcRingMod, [](PreCalcSettings&) {}},
        {"RingMod 0.049", preCalcRingMod, [](PreCalcSettings& s) { s.ringMod = 0.049f; }},
        {"SoftClip 0", preCalcSoftClip, [](PreCalcSettings&) {}},
        {"SoftClip 0.0099", preCalcSoftClip, [](PreCalcSettings& s) { s.softClip = 0.0099f; }},
        {"Bits 0", preCalcBits, [](PreCalcSettings&) {}},
        {"SR 0", preCalcSampleRateReduce, [](PreCalcSettings&) {}},
        {"PWM 0.5", preCalcPulseWidth, [](PreCalcSettings&) {}},
        {"Spread 0.5", preCalcSpread, [](PreCalcSettings&) {}},
        {"Reverse off", preCalcReverse, [](PreCalcSettings&) {}},
        {"Norm off", preCalcNormalise, [](PreCalcSettings&) {}},
        {"not a number", preCalcSub, [](PreCalcSettings& s) { s.sub = __builtin_nanf(""); }},
    };
    for (const Case& c : cases)
    {
        StageJob j(6000);
        j.fill(wild(1), wild(2));
        c.set(j.settings());
        const std::vector<float> l = j.left(), r = j.right();
        c.stage(j.job);
        EXPECT_EQ(j.job.len.N, 6000) << c.name;
        EXPECT_EQ(j.left(), l) << c.name;
        EXPECT_EQ(j.right(), r) << c.name;
    }
}

TEST(StageIdentity, ValuesThatActButChangeNothing)
{
    // Snap on silence: no onset.
    {
        StageJob j(3000);
        j.settings().snap = 1.f;
        preCalcSnap(j.job);
        EXPECT_EQ(j.left(), std::vector<float>(3000, 0.f));
    }
    // SR at an engine rate of 88200 without a hold (value^2 x 128 < 1.5):
    // the resampling there and back is exact.
    {
        StageJob j(3000, 88200.f);
        j.fill(noise(3), noise(4));
        const std::vector<float> l = j.left();
        j.settings().sampleRate = 0.1f;
        preCalcSampleRateReduce(j.job);
        EXPECT_EQ(j.left(), l);
    }
    // Reverse twice.
    {
        StageJob j(777);
        j.fill(noise(5), noise(6));
        const std::vector<float> l = j.left();
        j.settings().reverse = 1;
        preCalcReverse(j.job);
        EXPECT_NE(j.left(), l);
        preCalcReverse(j.job);
        EXPECT_EQ(j.left(), l);
    }
    // Norm on a sample that already peaks at 1 or above.
    {
        StageJob j(500);
        j.fill(wild(7), wild(8));
        const std::vector<float> l = j.left();
        j.settings().normalise = 1;
        preCalcNormalise(j.job);
        EXPECT_EQ(j.left(), l);
    }
}

namespace
{

void putSource(MorvaDSP& d, int pad, int frames, const Signal& l, const Signal& r)
{
    d.resizeSourceBuffer(pad, frames, 6);
    for (int i = 0; i < frames; ++i)
    {
        d.sourceBuffers[pad].left[i] = l(i);
        d.sourceBuffers[pad].right[i] = r(i);
    }
    d.padSourceFrames[pad] = frames;
    d.padSourceRate[pad] = 44100;
    d.padHasSample[pad] = 1;
    d.padSampleKind[pad] = 1;
    d.padMode[pad] = 0.f;
}

} // namespace

TEST(StageIdentity, NeutralAndBypassedRenders)
{
    FilesInstance inst;
    MorvaDSP& d = inst.dsp();
    const Signal l = noise(11, 0.8f), r = noise(12, 0.8f);
    const int n = 5000;

    // Every value neutral: the source, with the closing fade over the last 79 frames.
    putSource(d, 0, n, l, r);
    renderPreCalc(d, inst.worker->preCalc, 0, 0);
    ASSERT_EQ(d.padPlayLength[0], n);
    for (int i = 0; i <= n - 80; ++i)
    {
        ASSERT_EQ(d.playBuffers[0].left[i], l(i)) << i;
        ASSERT_EQ(d.playBuffers[0].right[i], r(i)) << i;
    }
    for (int m = 4; m < 80; ++m)
        ASSERT_EQ(d.playBuffers[0].left[n - m], l(n - m) * ((float)m * 0.0125f)) << m;

    // Bypass: every effect off, the closing fade too; the last three
    // frames are the resampler's silence.
    putSource(d, 1, n, l, r);
    PreCalcSettings& s = d.padPreCalc[1];
    s.bypass = 1;
    s.pitch = 0.9f;
    s.bend = 0.1f;
    s.sub = s.fuzz = s.snap = s.saw = 0.f;
    s.ringMod = s.softClip = s.bits = s.sampleRate = 1.f;
    s.pwm = s.spread = 0.f;
    s.normalise = s.reverse = 1;
    renderPreCalc(d, inst.worker->preCalc, 1, 0);
    ASSERT_EQ(d.padPlayLength[1], n);
    for (int i = 0; i < n - 3; ++i)
    {
        ASSERT_EQ(d.playBuffers[1].left[i], l(i)) << i;
        ASSERT_EQ(d.playBuffers[1].right[i], r(i)) << i;
    }
}
