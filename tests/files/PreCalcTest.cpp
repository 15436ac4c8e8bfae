// The PreCalc renderer: lengths and the loop fit, the modes and guards, and
// what a render leaves in the engine.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/MorvaDSP.h"
#include "files/PreCalcRenderer.h"
#include "tests/files/FilesHarness.h"

using namespace morva;
using namespace morva::test;

namespace
{

constexpr int32_t kBar = 88200; // one bar at 120 BPM and 44.1 kHz

float sourceValue(int i)
{
    return std::sin(0.01f * (float)i) * 0.5f + 0.001f * (float)(i % 7);
}

// A pad holding `frames` frames of a known signal (right = -left) at `rate`.
void putSource(MorvaDSP& d, int pad, int frames, int rate, bool loop = false)
{
    d.resizeSourceBuffer(pad, frames, 6);
    for (int i = 0; i < frames; ++i)
    {
        d.sourceBuffers[pad].left[i] = sourceValue(i);
        d.sourceBuffers[pad].right[i] = -sourceValue(i);
    }
    d.padSourceFrames[pad] = frames;
    d.padSourceRate[pad] = rate;
    d.padHasSample[pad] = 1;
    d.padSampleKind[pad] = 1;
    d.padMode[pad] = loop ? 1.f : 0.f;
}

std::vector<float> playLeft(MorvaDSP& d, int pad)
{
    const float* p = d.playBuffers[pad].left;
    return std::vector<float>(p, p + d.padPlayLength[pad]);
}

PreCalcLengthInput loopInput(int32_t frames, float bpm, float s = 44100, float e = 44100)
{
    PreCalcLengthInput in;
    in.kind = PreCalcKind::Loop;
    in.sourceRate = s;
    in.engineRate = e;
    in.sourceFrames = frames;
    in.bar = kBar;
    in.loopBpm = bpm;
    in.maxBufferFrames = 396900;
    return in;
}

} // namespace

// ------------------------------------------------------------ lengths

TEST(PreCalcLengths, LoopFitToTheBar)
{
    struct Case
    {
        const char* what;
        PreCalcLengthInput in;
        float f;
        int64_t m, c;
        int32_t N;
        double step;
    } cases[] = {
        {"one bar at 1x", loopInput(kBar, 0.66f), 1.f, 1, 1, kBar, 1.0},
        {"four bars: first bar", loopInput(4 * kBar, 0.66f), 1.f, 4, 1, kBar, 1.0},
        {"half a bar: twice", loopInput(kBar / 2, 0.66f), 1.f, 1, 2, kBar / 2, 1.0},
        {"one bar at 2x", loopInput(kBar, 0.75f), 2.f, 1, 2, kBar / 2, 2.0},
        {"one bar at 1/2x", loopInput(kBar, 0.5f), 0.5f, 2, 1, kBar, 0.5},
        {"no multiplier: no halving", loopInput(4 * kBar, 0.05f), 0.f, 1, 1, kBar, 4.0},
        {"no multiplier: copies", loopInput(kBar / 2, 0.05f), 0.f, 1, 2, kBar / 2, 1.0},
        {"half-rate source", loopInput(kBar / 2, 0.66f, 22050, 44100), 1.f, 1, 1, kBar, 0.5},
    };
    for (const Case& k : cases)
    {
        const PreCalcLengths L = computePreCalcLengths(k.in);
        EXPECT_EQ(L.f, k.f) << k.what;
        EXPECT_EQ(L.m, k.m) << k.what;
        EXPECT_EQ(L.c, k.c) << k.what;
        EXPECT_EQ(L.N, k.N) << k.what;
        EXPECT_DOUBLE_EQ(L.step, k.step) << k.what;
        EXPECT_FALSE(L.tooShort) << k.what;
    }
}

TEST(PreCalcLengths, OneShotLengthsAndRePitch)
{
    PreCalcLengthInput in;
    in.sourceRate = 44100;
    in.engineRate = 48000;
    in.sourceFrames = 1000;
    in.maxBufferFrames = 432000;
    PreCalcLengths L = computePreCalcLengths(in);
    EXPECT_EQ(L.Lc, 1088);
    EXPECT_EQ(L.N, 1088);
    EXPECT_DOUBLE_EQ(L.step, 0.91875);

    in.engineRate = 44100;
    in.sourceFrames = 16000;
    in.rePitch = 1.0f; // k = 48: sixteen times shorter
    L = computePreCalcLengths(in);
    EXPECT_EQ(L.P, 16.f);
    EXPECT_EQ(L.N, 1000);
    EXPECT_DOUBLE_EQ(L.step, 16.0);

    in.rePitch = 0.f; // k = -47, not -48
    L = computePreCalcLengths(in);
    EXPECT_FLOAT_EQ(L.P, 1.f / std::pow(2.f, 47.f / 12.f));

    // A loop keeps its length under RePitch; only the read step changes.
    PreCalcLengthInput loop = loopInput(kBar, 0.66f);
    loop.rePitch = 0.5f + 12.f / 96.f;
    L = computePreCalcLengths(loop);
    EXPECT_EQ(L.N, kBar);
    EXPECT_DOUBLE_EQ(L.step, 2.0);
}

TEST(PreCalcLengths, LimitsAndFaults)
{
    PreCalcLengthInput in;
    in.sourceFrames = 1000;
    in.maxBufferFrames = 500;
    PreCalcLengths L = computePreCalcLengths(in);
    EXPECT_TRUE(L.limited);
    EXPECT_EQ(L.LcUnlimited, 1000);
    EXPECT_EQ(L.Lc, 499);
    EXPECT_EQ(L.N, 500);

    in.sourceFrames = 9;
    EXPECT_TRUE(computePreCalcLengths(in).tooShort);

    // A loop of 0 frames ends (the copies never loop forever).
    EXPECT_TRUE(computePreCalcLengths(loopInput(0, 0.66f)).tooShort);
    EXPECT_TRUE(computePreCalcLengths(loopInput(1, 0.66f)).tooShort);

    // A bar beyond the buffers: the fitted length, copies included, fits.
    for (float bpm : {0.05f, 0.5f, 0.66f, 0.75f, 1.0f, 100.f})
    {
        PreCalcLengthInput big = loopInput(3000000, bpm);
        big.bar = 10000000;
        L = computePreCalcLengths(big);
        EXPECT_LE((int64_t)L.N * L.c, big.maxBufferFrames) << bpm;
        EXPECT_GE(L.N, 1) << bpm;
        EXPECT_LE(L.f, 8.f) << bpm;
    }
}

// ------------------------------------------------------------ renders

TEST(PreCalcRender, OneShotAtTheEngineRate)
{
    FilesInstance inst;
    MorvaDSP& d = inst.dsp();
    putSource(d, 2, 1000, 44100);
    renderPreCalc(d, inst.worker->preCalc, 2, 0, &inst.hooks);

    ASSERT_EQ(d.padPlayLength[2], 1000);
    const std::vector<float> play = playLeft(d, 2);
    // The last 80 frames carry the closing fade.
    for (int i = 0; i <= 1000 - 80; ++i)
        ASSERT_EQ(play[i], sourceValue(i)) << i;
    for (int i = 1000 - 79; i < 997; ++i)
        ASSERT_EQ(play[i], sourceValue(i) * ((float)(1000 - i) * 0.0125f)) << i;
    for (int i = 997; i < 1000; ++i)
        EXPECT_EQ(play[i], 0.f) << i;
    EXPECT_EQ(d.playBuffers[2].right[10], -sourceValue(10));
    EXPECT_EQ(d.padHasSample[2], 1);
    EXPECT_EQ(d.padEndFrame[2], 1000);
    EXPECT_EQ(d.padSampleLength[2], 1000.f);
    EXPECT_EQ(inst.hooks.count(kMsgShowParameter), 1);
    EXPECT_GE(inst.hooks.count(kMsgRefresh), 1);
    // Mode 0 sets the envelope values again (the editor sees them pass).
    for (int32_t base : {kParamSampleStart, kParamAttack, kParamDecay, kParamHold, kParamRelease})
        EXPECT_EQ(inst.hooks.count(base + 2), 1) << base;
}

TEST(PreCalcRender, SourceRatesAreConverted)
{
    FilesInstance inst;
    MorvaDSP& d = inst.dsp();
    putSource(d, 0, 1000, 22050);
    renderPreCalc(d, inst.worker->preCalc, 0, 0);
    ASSERT_EQ(d.padPlayLength[0], 2000);
    for (int i = 0; 2 * i <= 2000 - 80; ++i) // before the closing fade
        ASSERT_EQ(d.playBuffers[0].left[2 * i], sourceValue(i)) << i;

    putSource(d, 1, 1000, 48000);
    renderPreCalc(d, inst.worker->preCalc, 1, 0);
    EXPECT_EQ(d.padPlayLength[1], 919);

    // Rates below 8192 count as the engine rate.
    putSource(d, 3, 1000, 4000);
    renderPreCalc(d, inst.worker->preCalc, 3, 0);
    EXPECT_EQ(d.padPlayLength[3], 1000);
}

TEST(PreCalcRender, GuardsAndModes)
{
    FilesInstance inst;
    MorvaDSP& d = inst.dsp();
    PreCalcState& st = inst.worker->preCalc;
    putSource(d, 4, 1000, 44100);
    renderPreCalc(d, st, 4, 0);
    const std::vector<float> before = playLeft(d, 4);

    // Protected or empty pads are left alone outside mode 100.
    putSource(d, 4, 3000, 44100);
    d.padStretchProtect[4] = 1;
    renderPreCalc(d, st, 4, 3);
    EXPECT_EQ(playLeft(d, 4), before);
    d.padStretchProtect[4] = 0;
    d.padHasSample[4] = 0;
    renderPreCalc(d, st, 4, 4);
    EXPECT_EQ(playLeft(d, 4), before);
    EXPECT_EQ(d.padHasSample[4], 0);
    renderPreCalc(d, st, 4, 100);
    EXPECT_EQ(d.padPlayLength[4], 3000);
    EXPECT_EQ(d.padHasSample[4], 1);

    // Mode 4 with an unchanged length keeps the envelope counts; mode 0 sets them.
    inst.hooks.params.clear();
    renderPreCalc(d, st, 4, 4);
    EXPECT_EQ(inst.hooks.count(kParamAttack + 4), 0);
    renderPreCalc(d, st, 4, 0);
    EXPECT_EQ(inst.hooks.count(kParamAttack + 4), 1);

    // A protected loop pad in mode 100 renders as it is: no fit, slices kept.
    putSource(d, 5, 50000, 44100, true);
    d.samplesPerBar = kBar;
    d.padStretchProtect[5] = 1;
    d.padFilePart[5] = 77;
    d.padSlicePoints[5][3] = 123;
    renderPreCalc(d, st, 5, 100);
    EXPECT_EQ(d.padPlayLength[5], 50000);
    EXPECT_EQ(d.padFilePart[5], 77.f);
    EXPECT_EQ(d.padSlicePoints[5][3], 123);

    // A REX loop mode takes the preference's method.
    putSource(d, 6, 5000, 44100);
    d.padLoopMode[6] = 666;
    d.loopLoadMethod = 2;
    renderPreCalc(d, st, 6, 3);
    EXPECT_EQ(d.padLoopMode[6], 2);
}

TEST(PreCalcRender, TooShortLeavesNoPlayableSample)
{
    FilesInstance inst;
    MorvaDSP& d = inst.dsp();
    putSource(d, 0, 1000, 44100);
    renderPreCalc(d, inst.worker->preCalc, 0, 0);
    const std::vector<float> before = playLeft(d, 0);
    putSource(d, 0, 9, 44100);
    renderPreCalc(d, inst.worker->preCalc, 0, 0);
    EXPECT_EQ(d.padHasSample[0], 0);
    EXPECT_EQ(playLeft(d, 0), before);
}

TEST(PreCalcRender, LoopFitsItsTempo)
{
    FilesInstance inst;
    MorvaDSP& d = inst.dsp();
    PreCalcState& st = inst.worker->preCalc;
    d.samplesPerBar = kBar;

    // One bar at 2x: twice per bar at double speed.
    putSource(d, 7, kBar, 44100, true);
    d.padLoopBpm[7] = 0.75f;
    d.padLoopMode[7] = 0;
    renderPreCalc(d, st, 7, 3);
    ASSERT_EQ(d.padPlayLength[7], kBar);
    EXPECT_EQ(d.padCopies[7], 2.f);
    EXPECT_EQ(d.padFilePart[7], 1.f);
    const float* p = d.playBuffers[7].left;
    for (int i = 0; 2 * i < kBar - 3; i += 97)
        ASSERT_EQ(p[i], sourceValue(2 * i)) << i;
    for (int i = 0; i < kBar / 2 - 80; i += 89) // the second copy ends in the closing fade
        ASSERT_EQ(p[kBar / 2 + i], p[i]) << i;

    // A new tempo re-renders the loop to the new bar.
    d.samplesPerBar = kBar * 3 / 4;
    renderPreCalc(d, st, 7, 3);
    EXPECT_EQ(d.padPlayLength[7], kBar * 3 / 4);

    // Four bars at 1x in slice mode: the first bar, at its own speed.
    d.samplesPerBar = kBar;
    putSource(d, 8, 4 * kBar, 44100, true);
    d.padLoopMode[8] = 1;
    renderPreCalc(d, st, 8, 3);
    ASSERT_EQ(d.padPlayLength[8], kBar);
    EXPECT_EQ(d.padFilePart[8], 4.f);
    // At its own speed the slices are the DC-blocked loop, frame for frame.
    std::vector<float> h(kBar);
    const float c = 1.f - 126.f / d.engineRate;
    h[0] = sourceValue(0);
    for (int i = 1; i < kBar; ++i)
        h[i] = sourceValue(i) - sourceValue(i - 1) + c * h[i - 1];
    for (int i = 0; i < kBar - 80; i += 101)
        ASSERT_EQ(d.playBuffers[8].left[i], h[i]) << i;
}

TEST(PreCalcRender, SlicePointsFollowTheLength)
{
    FilesInstance inst;
    MorvaDSP& d = inst.dsp();
    PreCalcState& st = inst.worker->preCalc;
    d.samplesPerBar = kBar;
    putSource(d, 9, kBar / 2, 44100, true);
    d.padLoopMode[9] = 0;
    d.padLoopBpm[9] = 0.05f; // no multiplier: plays the half bar once per half bar
    renderPreCalc(d, st, 9, 3);
    const int32_t oldLength = d.padPlayLength[9];
    ASSERT_EQ(oldLength, kBar / 2 * 2);

    // Twice the source at half the tempo: the play length doubles, and a
    // slice's offset from its sixteenth doubles with it.
    putSource(d, 9, kBar, 44100, true);
    d.samplesPerBar = 2 * kBar;
    d.padSlicePoints[9][1] = 100;
    d.padSlicePoints[9][15] = (int32_t)d.padSampleLength[9]; // beyond the sample
    renderPreCalc(d, st, 9, 3);
    EXPECT_EQ(d.padPlayLength[9], 2 * oldLength);
    EXPECT_EQ(d.padSlicePoints[9][1], 200);
    EXPECT_EQ(d.padSlicePoints[9][15], (int32_t)(d.padSampleLength[9] * 4.f + 0.5f));
}

TEST(PreCalcRender, StandaloneSavedTempo)
{
    HostScript host;
    host.product = "Morva Standalone";
    FilesInstance inst(host);
    MorvaDSP& d = inst.dsp();
    ASSERT_TRUE(d.standalone);
    d.samplesPerBar = kBar;
    putSource(d, 0, kBar, 44100, true);
    d.padLoopMode[0] = 0;

    d.padSavedTempo[0] = 0.f; // no saved tempo: the current bar
    renderPreCalc(d, inst.worker->preCalc, 0, 100);
    EXPECT_EQ(d.padPlayLength[0], kBar);

    d.padSavedTempo[0] = 60.f;
    renderPreCalc(d, inst.worker->preCalc, 0, 100);
    EXPECT_EQ(d.padPlayLength[0], 2 * kBar);

    d.padSavedTempo[0] = 1.f; // a bar of 4 minutes: fitted into the buffers
    renderPreCalc(d, inst.worker->preCalc, 0, 100);
    EXPECT_LE(d.padPlayLength[0], d.maxBufferFrames);
    EXPECT_EQ(d.padHasSample[0], 1);
}

TEST(PreCalcRender, OverlappingStretchAndPitchGuards)
{
    FilesInstance inst;
    MorvaDSP& d = inst.dsp();
    PreCalcState& st = inst.worker->preCalc;
    d.samplesPerBar = kBar;
    putSource(d, 1, kBar, 44100, true);
    d.padLoopMode[1] = 2;

    st.stretchJobPad = 3; // another pad's stretch is running
    testing::internal::CaptureStderr();
    renderPreCalc(d, st, 1, 3);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("could not stretch pad 1 because stretch protection on pad 3"),
              std::string::npos);
    EXPECT_EQ(d.padHasSample[1], 1);
    for (float v : playLeft(d, 1))
        ASSERT_EQ(v, 0.f);
    st.stretchJobPad = -1;

    putSource(d, 2, 1000, 44100);
    d.padPreCalc[2].pitch = 0.7f;
    st.preCalcRunning[2] = 1;
    testing::internal::CaptureStderr();
    renderPreCalc(d, st, 2, 4);
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("ALREADY RUNNING THIS BUFFER 2, ABORTING"), std::string::npos);
    EXPECT_EQ(d.padHasSample[2], 0);

    // Bypass skips the stage (and its guard) but keeps RePitch.
    d.padHasSample[2] = 1;
    d.padPreCalc[2].bypass = 1;
    d.padPreCalc[2].rePitch = 0.5f + 12.f / 96.f;
    renderPreCalc(d, st, 2, 4);
    EXPECT_EQ(d.padHasSample[2], 1);
    EXPECT_EQ(d.padPlayLength[2], 500);
    EXPECT_EQ(d.playBuffers[2].left[100], sourceValue(200));
}

TEST(PreCalcRender, TheShownPadTellsTheEditor)
{
    FilesInstance inst;
    MorvaDSP& d = inst.dsp();
    inst.hooks.open = true;
    inst.hooks.shown = 3;
    putSource(d, 3, 1000, 44100);
    renderPreCalc(d, inst.worker->preCalc, 3, 0, &inst.hooks);
    EXPECT_EQ(inst.hooks.displayChanges, 1);
    EXPECT_EQ(inst.hooks.envelopeScales, 1);

    d.samplesPerBar = kBar;
    putSource(d, 4, kBar, 44100, true);
    renderPreCalc(d, inst.worker->preCalc, 4, 3, &inst.hooks);
    EXPECT_EQ(inst.hooks.displayChanges, 1); // not the shown pad
    EXPECT_EQ(inst.hooks.sliceUpdates, 1);

    // Through the engine's worker pointer, as the engine calls it.
    inst.hooks.params.clear();
    d.getWorker()->renderPreCalc(3, 4);
    EXPECT_EQ(inst.hooks.count(kMsgRefresh), 1);
}

// A one-shot renders aside while the audio plays on and is installed under a
// short hold; inside a writer's hold it renders in place. Both leave the pad
// the same, whatever the effects make of its length.
TEST(PreCalcRender, ARenderAsideLeavesThePadAsTheRenderInPlace)
{
    struct Case
    {
        const char* what;
        int frames;
        int mode;
        void (*settings)(PreCalcSettings&);
    };
    const Case cases[] = {
        {"a plain load", 30000, 0, [](PreCalcSettings&) {}},
        {"an edit", 30000, 4, [](PreCalcSettings& s) { s.fuzz = 0.6f; }},
        {"slowed down, longer", 30000, 4, [](PreCalcSettings& s) { s.stretch = 0.6f; }},
        {"faster, shorter", 30000, 4, [](PreCalcSettings& s) { s.stretch = 0.4f; }},
        {"every effect", 30000, 0,
         [](PreCalcSettings& s)
         {
             s.pitch = 0.5f + 7.f / 96.f;
             s.bend = 0.4f;
             s.sine = 0.6f;
             s.snap = 0.8f;
             s.sub = 0.7f;
             s.bits = 0.4f;
             s.spread = 0.8f;
             s.reverse = 1;
             s.normalise = 1;
         }},
        {"too short to render", 6, 4, [](PreCalcSettings&) {}},
    };
    for (const Case& c : cases)
    {
        FilesInstance inPlace, aside;
        for (FilesInstance* inst : {&inPlace, &aside})
        {
            MorvaDSP& d = inst->dsp();
            putSource(d, 2, 20000, 44100);
            renderPreCalc(d, inst->worker->preCalc, 2, 0); // the pad's old render
            d.setParameter(kParamAttack + 2, 0.1f);
            d.setParameter(kParamRelease + 2, 0.3f);
            d.setParameter(kParamSampleStart + 2, 0.05f);
            putSource(d, 2, c.frames, 22050);
            c.settings(d.padPreCalc[2]);
            d.triggerPad(2, 1.f);
            inst->hooks.open = true;
            inst->hooks.shown = 2;
        }
        {
            EngineEdit edit(inPlace->gate);
            renderPreCalc(inPlace.dsp(), inPlace.worker->preCalc, 2, c.mode, &inPlace.hooks);
        }
        renderPreCalc(aside.dsp(), aside.worker->preCalc, 2, c.mode, &aside.hooks);

        MorvaDSP& a = inPlace.dsp();
        MorvaDSP& b = aside.dsp();
        SCOPED_TRACE(c.what);
        ASSERT_EQ(a.playBuffers[2].capacity, b.playBuffers[2].capacity);
        const int n = a.playBuffers[2].capacity + kBufferPadFrames;
        int differing = 0;
        for (int i = 0; i < n; ++i)
            differing += a.playBuffers[2].left[i] != b.playBuffers[2].left[i] ||
                         a.playBuffers[2].right[i] != b.playBuffers[2].right[i];
        EXPECT_EQ(differing, 0) << "frames of the play pair";
        EXPECT_EQ(a.padPlayLength[2], b.padPlayLength[2]);
        EXPECT_EQ(a.padSampleLength[2], b.padSampleLength[2]);
        EXPECT_EQ(a.padEndFrame[2], b.padEndFrame[2]);
        EXPECT_EQ(a.padHasSample[2], b.padHasSample[2]);
        EXPECT_EQ(a.padLoopMode[2], b.padLoopMode[2]);
        EXPECT_EQ(a.padAttack[2], b.padAttack[2]);
        EXPECT_EQ(a.padDecay[2], b.padDecay[2]);
        EXPECT_EQ(a.padHold[2], b.padHold[2]);
        EXPECT_EQ(a.padRelease[2], b.padRelease[2]);
        EXPECT_EQ(a.padSlicePoints[2][0], b.padSlicePoints[2][0]);
        EXPECT_EQ(a.voicePosition[2], b.voicePosition[2]);
        EXPECT_EQ(inPlace.worker->preCalc.preCalcOldPlayLength[2],
                  aside.worker->preCalc.preCalcOldPlayLength[2]);
        EXPECT_EQ(inPlace.hooks.params, aside.hooks.params);
        EXPECT_EQ(inPlace.hooks.displayChanges, aside.hooks.displayChanges);
        EXPECT_EQ(inPlace.hooks.envelopeScales, aside.hooks.envelopeScales);
    }
}
