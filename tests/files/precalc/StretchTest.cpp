// Time stretch and pitch: exactly with the pass-through stand-in (what the
// stages do around the stretcher), and within tolerances with SoundTouch
// (frequency, length).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/MorvaDSP.h"
#include "files/PreCalcStages.h"
#include "tests/files/precalc/StageFixture.h"

using namespace morva;
using namespace morva::test;

namespace
{

// The phase of pi/2 turns the sine into a cosine, so frame 0 is already 0.5. A stage that drops a
// quiet start then has nothing to drop, and output frame i can be compared with input frame i.
const Signal kTone = sine(440, 44100, 0.5f, M_PI / 2); // loud from its first frame

// The preferred sequence, window and overlap in milliseconds. They reach the stretcher as settings
// 3, 4 and 5, in this order, after the stage has limited them.
void setTimings(MorvaDSP& d, int seq, int win, int ovl)
{
    d.fftLengthMs = seq;
    d.fftWindowMs = win;
    d.fftOverlapMs = ovl;
}

} // namespace

TEST(PitchStretchPassThrough, TheStageAroundTheStretcher)
{
    StageJob j(5000);
    j.fill(kTone, noise(2, 0.5f));
    setTimings(j.dsp(), 50, 25, 12);
    j.settings().pitch = 0.75f; // k = 24
    const std::vector<float> inL = j.left(), inR = j.right();
    PassThroughStretcher st;
    ASSERT_TRUE(preCalcPitchStretch(j.job, st));

    EXPECT_EQ(st.sampleRate, 44100u);
    EXPECT_EQ(st.channels, 2u);
    // 24 semitones are two octaves: 2^(24/12) = 4. Stretch is neutral, so the tempo stays 1.
    EXPECT_EQ(st.pitch, 4.f);
    EXPECT_EQ(st.tempo, 1.f);
    // The sequence of 50 ms is cut to a quarter of the sample: 5000 / 4 = 1250 frames, and 1250 /
    // 44 gives 28 ms. Window and overlap already fit below it and stay.
    EXPECT_EQ(st.settings, (std::map<int32_t, int32_t>{{2, 0}, {3, 28}, {4, 25}, {5, 12}}));
    EXPECT_EQ(st.flushes, 1);

    // Everything comes back in place; the last 198 frames fade along a quarter cosine.
    ASSERT_EQ(j.job.len.N, 5000);
    for (int i = 0; i < 4802; ++i)
    {
        ASSERT_EQ(j.job.left[i], inL[(size_t)i]) << i;
        ASSERT_EQ(j.job.right[i], inR[(size_t)i]) << i;
    }
    for (int k = 0; k < 198; ++k)
        ASSERT_FLOAT_EQ(j.job.left[4802 + k],
                        inL[(size_t)(4802 + k)] * std::cos((float)k / 198.f * (float)M_PI / 2.f))
            << k;
}

// Each limit rests on the one before: the sequence is held to a quarter of the sample, the window
// must fit the sequence, and the overlap must fit the window. For 400 frames, 100 / 44 gives 2 ms,
// raised to 4; the window becomes half of that, 2, and the overlap half again, 1.
TEST(PitchStretchPassThrough, TimingsFollowTheSampleLength)
{
    struct Case
    {
        int32_t frames;
        float rate;
        int seq, win, ovl;    // preferences
        int eSeq, eWin, eOvl; // what the stretcher gets
    } cases[] = {
        {100000, 44100, 50, 25, 12, 50, 25, 12},
        {5000, 44100, 50, 25, 12, 28, 25, 12}, // a quarter of the sample: 1250 / 44 ms
        {400, 44100, 50, 25, 12, 4, 2, 1},     // never below 4 ms; window, overlap follow
        {15000, 48000, 82, 14, 4, 78, 14, 4},  // 48 samples a millisecond
        {15744, 48000, 82, 14, 4, 82, 14, 4},
        {100000, 44100, 50, 20, 20, 50, 20, 10}, // the overlap stays below the window
    };
    for (const Case& c : cases)
    {
        StageJob j(c.frames, c.rate);
        j.fill(kTone);
        setTimings(j.dsp(), c.seq, c.win, c.ovl);
        j.settings().pitch = 0.6f;
        PassThroughStretcher st;
        ASSERT_TRUE(preCalcPitchStretch(j.job, st));
        EXPECT_EQ(st.settings[3], c.eSeq) << c.frames;
        EXPECT_EQ(st.settings[4], c.eWin) << c.frames;
        EXPECT_EQ(st.settings[5], c.eOvl) << c.frames;
        EXPECT_EQ(st.sampleRate, (uint32_t)c.rate);
    }
    // A negative overlap ends the render.
    StageJob j(5000);
    setTimings(j.dsp(), 50, 25, -3);
    j.settings().pitch = 0.6f;
    PassThroughStretcher st;
    EXPECT_FALSE(preCalcPitchStretch(j.job, st));
}

// The stretcher's 700 frames of latency and the 300 frames at 0.0005 must both go, so that output
// frame 0 is input frame 300.
TEST(PitchStretchPassThrough, LatencyAndQuietStartAreDropped)
{
    StageJob j(5000);
    auto in = [](int32_t i) { return i < 300 ? 0.0005f : kTone(i); };
    j.fill(in);
    j.settings().stretch = 0.4f;
    PassThroughStretcher st;
    st.latency = 700;
    ASSERT_TRUE(preCalcPitchStretch(j.job, st));
    // Stretch 0.4 lies 0.1 below neutral, and 0.1 * 64 = 6.4 semitones' worth of speed, so the
    // tempo is above 1.
    EXPECT_NEAR(st.tempo, std::pow(2.0, 6.4 / 12.0), 1e-5);
    // 4700 loud frames and the 120 silent ones of the last block; then the fade.
    for (int i = 0; i < 4622; ++i)
        ASSERT_EQ(j.job.left[i], in(300 + i)) << i;
    // The sound ends at 4700 + 120 = 4820, which puts the start of the 198-frame fade at 4622,
    // where the loop above stops. Beyond 4820 the stage must leave silence, not the old input.
    for (int i = 4820; i < 5000; ++i)
        ASSERT_EQ(j.job.left[i], 0.f) << i;
}

// A slower one-shot needs a longer pair, so the stage must replace the buffers and update the
// job's length and the pad's lengths together.
TEST(PitchStretchPassThrough, ASlowedOneShotGrows)
{
    StageJob j(5000);
    j.fill(kTone);
    j.settings().stretch = 1.f; // T = 2^(-32/12)
    PassThroughStretcher st;
    ASSERT_TRUE(preCalcPitchStretch(j.job, st));
    // 5000 * 2^(32/12) is about 31748 frames. The tempo is computed in float and only then widened
    // to double, since a different rounding could move the truncated length by a frame.
    const int32_t grown = (int32_t)(5000.0 / (double)(1.f / std::pow(2.f, 32.f / 12.f)));
    EXPECT_EQ(j.job.len.N, grown);
    EXPECT_GE(j.job.capacity, grown);
    EXPECT_EQ(j.dsp().padSampleLength[0], (float)grown);
    EXPECT_EQ(j.dsp().padPlayLength[0], grown);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(j.job.left[i], kTone(i)) << i;
    for (int i = 5000; i < grown; ++i)
        ASSERT_EQ(j.job.left[i], 0.f) << i;

    // Limited by the buffers.
    StageJob k(5000);
    // Set before the stage runs, as the limit has to cut the wanted 31748 frames to 20000. Only
    // lengths are checked from here on, so reusing the stretcher does no harm.
    k.dsp().maxBufferFrames = 20000;
    k.fill(kTone);
    k.settings().stretch = 1.f;
    ASSERT_TRUE(preCalcPitchStretch(k.job, st));
    EXPECT_EQ(k.job.len.N, 20000);

    // A loop pad keeps its length.
    StageJob l(5000);
    l.job.kind = PreCalcKind::Loop;
    l.fill(kTone);
    l.settings().stretch = 1.f;
    ASSERT_TRUE(preCalcPitchStretch(l.job, st));
    EXPECT_EQ(l.job.len.N, 5000);
}

// Covers equal and unequal rates. Only the unequal pair may call setRate, with source over engine
// rate: 22050 / 44100 = 0.5.
TEST(LoopStretchPassThrough, SourceStreamedWithLeadInAndFade)
{
    struct Case
    {
        float s, e;
        bool rateSet;
        float rate;
    } cases[] = {{44100, 44100, false, 0}, {22050, 44100, true, 0.5f}};
    for (const Case& c : cases)
    {
        StageJob j(4000, c.e, c.s);
        j.job.kind = PreCalcKind::Loop;
        j.job.loopMode = 2;
        j.job.len.F = 3400;
        j.job.len.Lc = 3000;
        j.job.len.t = 0.75;
        j.source(3400, kTone, noise(9, 0.4f));
        j.dsp().padStretchSemitones[0] = -5;
        setTimings(j.dsp(), 50, 25, 12);
        // A new stretcher for each case, because rateSet and rate must start out untouched for the
        // first case to prove that setRate was not called.
        PassThroughStretcher st;
        preCalcLoopTimeStretch(j.job, st);

        EXPECT_EQ(st.sampleRate, (uint32_t)c.s);
        EXPECT_EQ(st.rateSet, c.rateSet);
        EXPECT_EQ(st.rate, c.rate);
        EXPECT_EQ(st.tempo, 0.75f);
        EXPECT_EQ(st.semitones, -5);
        // The sequence stays at 50 ms here: unlike the pitch stage, this one does not cut it to a
        // quarter of the sample.
        EXPECT_EQ(st.settings, (std::map<int32_t, int32_t>{{2, 0}, {3, 50}, {4, 25}, {5, 12}}));
        // 682 lead-in frames (512 / t), then the source; more comes than the
        // pair holds, and the fade covers its last frames (within the pair).
        const int lead = 682;
        for (int i = 0; i < lead; ++i)
            ASSERT_EQ(j.job.left[i], 0.f) << i;
        for (int i = lead; i < 3805; ++i)
        {
            ASSERT_EQ(j.job.left[i], j.sourceLeft[(size_t)(i - lead)]) << i;
            ASSERT_EQ(j.job.right[i], j.sourceRight[(size_t)(i - lead)]) << i;
        }
        // This fade is linear, not a cosine. Its slope is set for 198 frames but only 195 lie
        // within the pair, so the last factor is 1 - 194 / 198, about 0.02, and not 0.
        for (int k = 0; k < 195; ++k)
            ASSERT_FLOAT_EQ(j.job.left[3805 + k],
                            j.sourceLeft[(size_t)(3805 + k - lead)] * (1.f - (float)k / 198.f))
                << k;
    }
}

TEST(LoopStretchPassThrough, TheRendererUsesTheInstalledStretcher)
{
    ScopedStretcherFactory pass([]() -> std::unique_ptr<TimeStretcher>
                                { return std::make_unique<PassThroughStretcher>(); });
    FilesInstance inst;
    MorvaDSP& d = inst.dsp();
    // The bar is as long as the sample, so t is 1 and the lead-in is exactly 512 frames.
    d.samplesPerBar = 88200;
    const int n = 88200;
    d.resizeSourceBuffer(0, n, 6);
    for (int i = 0; i < n; ++i)
        d.sourceBuffers[0].left[i] = d.sourceBuffers[0].right[i] = kTone(i);
    d.padSourceFrames[0] = n;
    d.padSourceRate[0] = 44100;
    d.padHasSample[0] = 1;
    d.padMode[0] = 1.f;
    d.padLoopMode[0] = 2;
    renderPreCalc(d, inst.worker->preCalc, 0, 3);
    ASSERT_EQ(d.padPlayLength[0], n);
    EXPECT_EQ(inst.worker->preCalc.stretchJobPad, -1);
    for (int i = 512; i < 1000; ++i) // t = 1: 512 lead-in frames
        ASSERT_EQ(d.playBuffers[0].left[i], kTone(i - 512)) << i;
}

// ------------------------------------------------------------ SoundTouch

namespace
{

struct Measured
{
    double hz;
    int32_t end;
};

// Takes the frequency from the middle three fifths of the sound only, which keeps the stretcher's
// start and the closing fade out of the mean. For an end at 44100 that is frames 8820 to 35280.
// The rate is fixed, so the output must be at 44100 Hz.
Measured measure(const std::vector<float>& x)
{
    const int32_t end = soundEnd(x, 0.05f);
    return {risingCrossingHz(x, end / 5, end * 4 / 5, 44100), end};
}

} // namespace

TEST(PitchStretchSoundTouch, PitchMovesTheFrequencyNotTheLength)
{
    struct Case
    {
        float pitch;
        double hz;
    } cases[] = {
        {0.5f + 12.f / 96.f, 880},
        // Truncation toward zero after adding 0.5: -11.5 gives 11 semitones down.
        {0.5f - 12.f / 96.f, 440 * std::pow(2.0, -11.0 / 12.0)},
        {0.5f + 7.f / 96.f, 440 * std::pow(2.0, 7.0 / 12.0)},
    };
    for (const Case& c : cases)
    {
        StageJob j(44100);
        j.fill(kTone);
        j.settings().pitch = c.pitch;
        ASSERT_TRUE(preCalcPitchStretch(j.job));
        ASSERT_EQ(j.job.len.N, 44100);
        const Measured m = measure(j.left());
        // One percent is far less than a semitone (about 6 percent), so 11 and 12 semitones down
        // cannot be confused.
        EXPECT_NEAR(m.hz, c.hz, c.hz * 0.01) << c.pitch;
        EXPECT_GT(m.end, 44100 * 9 / 10) << c.pitch;
        EXPECT_LE(peakOf(j.left()), 1.f);
    }
}

TEST(PitchStretchSoundTouch, StretchMovesTheLengthNotTheFrequency)
{
    struct Case
    {
        float stretch;
        int32_t N;     // render length after the stage
        int32_t sound; // frames that hold sound
    } cases[] = {
        {0.5f + 12.f / 64.f, 88200, 88200}, // T = 1/2: twice as long, the pair grows
        {0.5f - 12.f / 64.f, 44100, 22050}, // T = 2: half as long in the same pair
    };
    for (const Case& c : cases)
    {
        StageJob j(44100);
        j.fill(kTone);
        j.settings().stretch = c.stretch;
        ASSERT_TRUE(preCalcPitchStretch(j.job));
        // N is the render length and not the length of the sound: at T = 2 the pair keeps its
        // 44100 frames and the second half is silent.
        ASSERT_EQ(j.job.len.N, c.N);
        const Measured m = measure(j.left());
        EXPECT_NEAR(m.hz, 440.0, 4.4) << c.stretch;
        EXPECT_NEAR(m.end, c.sound, c.sound * 0.05) << c.stretch;
    }
}

// The loop has to last 105840 / 88200 = 1.2 times as long while its pitch follows the semitones
// alone: 440 Hz at 0 and 880 Hz at 12.
TEST(LoopStretchSoundTouch, ALoopFitsANewTempoAtItsPitch)
{
    for (int semitones : {0, 12})
    {
        FilesInstance inst;
        MorvaDSP& d = inst.dsp();
        const int n = 88200; // one bar at 120 BPM
        d.resizeSourceBuffer(0, n, 6);
        for (int i = 0; i < n; ++i)
            d.sourceBuffers[0].left[i] = d.sourceBuffers[0].right[i] = kTone(i);
        d.padSourceFrames[0] = n;
        d.padSourceRate[0] = 44100;
        d.padHasSample[0] = 1;
        d.padMode[0] = 1.f;
        d.padLoopMode[0] = 2;
        d.padStretchSemitones[0] = semitones;
        d.samplesPerBar = 105840; // 100 BPM
        renderPreCalc(d, inst.worker->preCalc, 0, 3);
        ASSERT_EQ(d.padPlayLength[0], 105840);
        const std::vector<float> out(d.playBuffers[0].left, d.playBuffers[0].left + 105840);
        const Measured m = measure(out);
        const double hz = 440.0 * std::pow(2.0, semitones / 12.0);
        EXPECT_NEAR(m.hz, hz, hz * 0.01) << semitones;
        // The sound must fill at least 95 percent of the bar, 100548 frames, so a loop that kept
        // its old length of 88200 would fail.
        EXPECT_GT(m.end, 105840 * 95 / 100) << semitones;
    }
}
