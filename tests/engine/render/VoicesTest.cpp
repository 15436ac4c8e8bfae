// Voices: interpolation, envelope fitting, slices, choke groups, reverse
// reads, fade-in and the retrigger crossfade.
#include <gtest/gtest.h>

#include <cmath>

#include "common/SampleInterpolation.h"
#include "tests/engine/render/SoundKit.h"

using namespace morva;
using namespace morva::test;

namespace
{

// Output gain of a centred pad: 2 x cosTable[16383] on the left.
float centreLeft(const MorvaDSP& e)
{
    // Tests that read channel 0 scale their expected value by this. Those that read channel 1 of a
    // centred pad expect the sample unscaled.
    return 2.f * e.cosTable[16383];
}

} // namespace

// b and c are the frames on either side of the wanted position, a and d their outer neighbours, t
// the fraction from b to c. The x^2 row tells a curve from a straight line: halfway between 0 and
// 1 it wants 0.25, where a line would give 0.5.
TEST(Voices, InterpolationHitsTheFramesAndReproducesQuadratics)
{
    struct Case
    {
        float t, a, b, c, d, expect;
    };
    const Case cases[] = {
        {0.0f, 5, 1, 7, 3, 1},       // at the frame
        {1.0f, 5, 1, 7, 3, 7},       // at the next frame
        {0.3f, 0, 1, 2, 3, 1.3f},    // a line
        {0.5f, 1, 0, 1, 4, 0.25f},   // x^2 sampled at -1, 0, 1, 2
        {0.25f, -1, -1, -1, -1, -1}, // a constant
    };
    for (const Case& c : cases)
        EXPECT_NEAR(interpolateSample(c.t, c.a, c.b, c.c, c.d), c.expect, 1e-6)
            << "t " << c.t << " b " << c.b;
}

// The end limit is the sum of the four stages in frames, for example 0 + 400 + 100 + 32 = 532. In
// the first row it is the sum before scaling, 400 + 400 + 199 + 400 = 1399, while the stage
// lengths are the scaled ones.
TEST(Voices, EnvelopeIsFittedIntoTheSample)
{
    struct Case
    {
        const char* what;
        int frames, atk, dec, hld, rel;
        float gate, pitch;
        int attack, decay, hold, release, endLimit;
    };
    // The small addition keeps float rounding from dropping the product just below 24, which the
    // floor would turn into 23 and so into +11.
    const float octaveUp = 24.f / 24.99f + 0.0001f; // floor(24.99 p) - 12 = +12
    const Case cases[] = {
        {"all 400 in 1000 frames: hold cut to 199, then all scaled by 1399/1798", 1000, 400, 400,
         400, 400, 1.f, 0.5f, 311, 311, 154, 311, 1399},
        {"an attack below 16 frames is none", 1000, 10, 400, 100, 100, 1.f, 0.5f, 0, 400, 100, 100,
         600},
        {"release at least 32", 1000, 0, 400, 100, 10, 1.f, 0.5f, 0, 400, 100, 32, 532},
        {"the default kit's lengths fit a 22050-frame sample", 22050, 0, 400, 21417, 182, 1.f, 0.5f,
         0, 400, 21417, 182, 21999},
        {"gate 0.5 halves every stage", 1000, 400, 400, 400, 400, 0.5f, 0.5f, 200, 200, 200, 200,
         800},
        {"an octave up plays the envelope in half the frames", 1000, 400, 400, 400, 400, 1.f,
         octaveUp, 200, 200, 200, 200, 800},
    };
    for (const Case& c : cases)
    {
        SoundInstance in;
        MorvaDSP& e = *in.effect;
        installSample(e, 0, constant(c.frames, 0.5f));
        e.padAttack[0] = c.atk;
        e.padDecay[0] = c.dec;
        e.padHold[0] = c.hld;
        e.padRelease[0] = c.rel;
        e.padGateValue[0] = c.gate;
        // Pitch goes through the parameter because that also derives the pad's playback rate; the
        // other settings are plain fields and can be written directly.
        e.setParameter(kParamPitch, c.pitch);
        e.startSliceVoice(0, (float)c.frames / 16.f, true, 127);
        EXPECT_EQ(e.envAttackLen[0], c.attack) << c.what;
        EXPECT_EQ(e.envDecayLen[0], c.decay) << c.what;
        EXPECT_EQ(e.envHoldLeft[0], c.hold) << c.what;
        EXPECT_EQ(e.envReleaseLen[0], c.release) << c.what;
        EXPECT_EQ(e.voiceEndLimit[0], c.endLimit) << c.what;
        EXPECT_EQ(e.voiceLength[0], c.frames) << c.what;
        EXPECT_FLOAT_EQ(e.voiceVelocity[0], 1.f) << c.what;
    }
}

// Pad 0 sounds first and pad 1 is the hit that may choke it. Group 0 chokes nothing, not even
// another pad in group 0.
TEST(Voices, ChokeGroups)
{
    struct Case
    {
        int hitGroup, otherGroup;
        bool choked;
    };
    const Case cases[] = {
        {5, 1, true},  // groups 5..8 choke groups 1..4
        {1, 1, true},  // a group chokes its own members
        {1, 5, false}, // but not the group that chokes it
        {6, 2, true},  {2, 1, false}, {0, 0, false},
    };
    for (const Case& c : cases)
    {
        SoundInstance in;
        MorvaDSP& e = *in.effect;
        installSample(e, 0, constant(4000, 0.5f));
        installSample(e, 1, constant(4000, 0.5f));
        e.padGroupNumber[0] = (uint8_t)c.otherGroup;
        e.padGroupNumber[1] = (uint8_t)c.hitGroup;
        e.triggerPad(0, 1.f);
        // The first voice must really be playing, or its negative position would later pass for a
        // choke.
        ASSERT_GE(e.voicePosition[0], 0);
        e.triggerPad(1, 1.f);
        EXPECT_EQ(e.voicePosition[0] < 0, c.choked) << c.hitGroup << " hits " << c.otherGroup;
        EXPECT_GE(e.voicePosition[1], 0);
    }
}

// Notes 60 and 61 play pads 0 and 1. The second hit comes at frame 100, so frame 99 is the last
// one at full level, and the fade is measured from there.
TEST(Voices, ChokedVoiceFadesOutInsteadOfStopping)
{
    SoundInstance in;
    MorvaDSP& e = *in.effect;
    installSample(e, 0, constant(20000, 0.5f));
    installSample(e, 1, constant(20000, 0.5f));
    in.settle(0);
    in.settle(1);
    // Moves the choking pad to outputs 2 and 3, leaving only the choked voice on channel 0.
    e.outputPair[1] = 2;
    e.padGroupNumber[0] = e.padGroupNumber[1] = 1;
    MidiBatch().noteOn(1, 60, 127, 0).noteOn(1, 61, 127, 100).sendTo(e);
    Outputs out(512);
    runBlock(e, out);
    const float full = out.ch[0][99];
    ASSERT_GT(full, 0.4f);
    EXPECT_GT(out.ch[0][101], 0.9f * full); // no step at the choke
    EXPECT_LT(out.ch[0][100 + e.gateDecaySamples / 2], 0.9f * full);
    // The fade must be complete two frames after its nominal length, with exact silence from
    // there.
    EXPECT_EQ(out.ch[0][100 + e.gateDecaySamples + 2], 0.f);
    EXPECT_GT(out.ch[2][300], 0.4f); // the choking pad plays on its own pair
}

// Step levels fit floor(15.1 x level): 4/16 gives 3.775 and so slice 3. Notes divide the range
// differently, as velocity 64 gives slice 8.
TEST(Voices, LoopSliceChoice)
{
    // A loop of 1600 frames: slices of 100 frames, slice points all 0.
    struct Case
    {
        const char* what;
        bool fromNote;
        float value; // velocity x 127 from a note, else the step level
        int slice;
    };
    const Case cases[] = {
        {"velocity 127 plays slice 15", true, 127, 15},
        {"velocity 64 plays slice 8", true, 64, 8},
        {"step level 1.0 plays slice 15", false, 1.0f, 15},
        {"a step level above 1 still plays slice 15", false, 3.0f, 15},
        {"step level 4/16 plays slice 3", false, 4.f / 16.f, 3},
        {"step level 0 plays slice 0", false, 0.f, 0},
    };
    for (const Case& c : cases)
    {
        SoundInstance in;
        MorvaDSP& e = *in.effect;
        installSample(e, 0, constant(1600, 0.5f));
        e.padMode[0] = 1.f;
        e.padStep[0] = 2;
        // The source that is not under test is set to 0, which would select slice 0. A voice that
        // read the wrong source would therefore fail in the rows that expect a higher slice.
        e.currentPattern(0).lanes[kLaneLevel][2] = c.fromNote ? 0.f : c.value;
        e.startSliceVoice(0, 100.f, c.fromNote, c.fromNote ? c.value : 0.f);
        EXPECT_EQ(e.voiceStart[0], c.slice * 100) << c.what;
        EXPECT_EQ(e.voicePosition[0], c.slice * 100) << c.what;
        EXPECT_EQ(e.voiceSliceEnd[0], c.slice == 15 ? 1600 : (c.slice + 1) * 100) << c.what;
    }
}

TEST(Voices, LastSlicePlaysToTheEndOfTheLoop)
{
    // 16000 frames, slices of 1000: slice 15 plays from 15000 until the
    // tail's room before the end (80 frames), then fades over 42 frames.
    SoundInstance in;
    MorvaDSP& e = *in.effect;
    // On a ramp each frame's value tells its position, so an output sample shows which frame was
    // read.
    installSample(e, 0, ramp(16000, 0.f, 1.f));
    in.settle(0);
    e.padMode[0] = 1.f;
    e.padStep[0] = 0;
    e.currentPattern(0).lanes[kLaneLevel][0] = 1.0f;
    e.startSliceVoice(0, 1000.f, false, 0);
    EXPECT_EQ(e.voiceStart[0], 15000);
    EXPECT_EQ(e.voiceSliceEnd[0], 16000);
    EXPECT_EQ(e.voiceEndLimit[0], 16000 - e.gateDecaySamples);
    Outputs out(1024);
    e.renderBlock(out.ptrs, 1024);
    // Frame 40 is already past the 32-frame fade-in and 900 is still before the tail, which starts
    // at 16000 - 80 - 15000 = 920. By frame 1000 the 42-frame fade is over.
    for (int k : {40, 500, 900})
        EXPECT_NEAR(out.ch[1][k], (15000.f + k + 1) / 15999.f, 1e-5) << k;
    EXPECT_EQ(out.ch[1][1000], 0.f);
    EXPECT_LT(e.voicePosition[0], 0);
}

// Slice points are offsets added to the slice's regular start. Velocity 127 selects slice 15,
// whose start then falls outside the loop, and the voice must not begin at all.
TEST(Voices, SliceStartBeyondTheLoopPlaysNothing)
{
    SoundInstance in;
    MorvaDSP& e = *in.effect;
    installSample(e, 0, constant(1600, 0.5f));
    e.padMode[0] = 1.f;
    e.padSlicePoints[0][15] = 1000; // 1500 + 1000 > 1600
    e.startSliceVoice(0, 100.f, true, 127);
    EXPECT_LT(e.voicePosition[0], 0);
}

// An LFO at full depth asks for a later start, but a sample this short has no room to move it. The
// start has to stay at 0 and the pad must still sound, in one-shot and in loop mode.
TEST(Voices, ShortSamplesStillPlayWithTheLfoMovingTheStart)
{
    for (float mode : {0.f, 1.f})
    {
        SoundInstance in;
        MorvaDSP& e = *in.effect;
        installSample(e, 0, constant(64, 0.5f)); // below the 128-frame margin
        in.settle(0);
        e.padMode[0] = mode;
        LfoRecord& l = e.padLfo[0];
        l.shape = 4; // square: output 1 at phase 0
        l.toStart = 1.0f;
        // The LFO record was written directly, so its active state has to be refreshed by hand
        // before the voice starts.
        e.updateLfoActive(0);
        e.startSliceVoice(0, 4.f, true, 100);
        EXPECT_EQ(e.voiceStart[0], 0) << "mode " << mode;
        EXPECT_EQ(e.voicePosition[0], 0) << "mode " << mode;
        Outputs out(32);
        e.renderBlock(out.ptrs, 32);
        EXPECT_GT(out.peak(0), 0.f) << "mode " << mode;
    }
}

TEST(Voices, ZeroVoiceLengthGivesNoNaN)
{
    SoundInstance in;
    MorvaDSP& e = *in.effect;
    installSample(e, 0, constant(1600, 0.5f));
    e.padMode[0] = 1.f;
    // Sets up a state that wrapping cannot resolve: the position lies beyond the slice end and the
    // length to subtract is 0.
    e.voiceLength[0] = 0;
    e.voiceSliceEnd[0] = 100;
    e.voicePosition[0] = 5000;
    e.readPadSampleLooped(0, 5000.0); // holds at the slice end, no endless reduction
    EXPECT_FLOAT_EQ(e.sampleL, 0.5f);
    e.padLfo[0].toPitch = 0.7f;
    e.updateLfoActive(0);
    e.updateLfo(0);
    EXPECT_TRUE(std::isfinite(e.padLfo[0].output));
    EXPECT_TRUE(std::isfinite(e.voiceRate[0]));
    // A zero gate gives the shortest slice, not a zero-length voice.
    e.padGate[0] = 0.f;
    e.startSliceVoice(0, 100.f, true, 64);
    EXPECT_GT(e.voiceLength[0], 0);
    Outputs out(512);
    e.renderBlock(out.ptrs, 512);
    for (int i = 0; i < 512; ++i)
        ASSERT_TRUE(std::isfinite(out.ch[0][i]));
}

// The huge values and NaN matter because converting them to an integer index is undefined in C++,
// so they have to be caught before the conversion. The others lie around the two ends of the
// 100-frame buffer.
TEST(Voices, SampleReadsStayInsideTheBuffers)
{
    SoundInstance in;
    MorvaDSP& e = *in.effect;
    installSample(e, 0, constant(100, 0.5f));
    const double positions[] = {-1e300, -5.5, 0, 97.9, 98, 99.5, 101, 1e9, 1e300, std::nan("")};
    for (float mode : {0.f, 1.f})
    {
        e.padMode[0] = mode;
        e.voiceLength[0] = 10;
        e.voiceSliceEnd[0] = 50;
        for (double x : positions)
        {
            e.readPadSample(0, x);
            EXPECT_TRUE(std::isfinite(e.sampleL)) << x;
            e.readPadSampleLooped(0, x);
            EXPECT_TRUE(std::isfinite(e.sampleL)) << x;
        }
    }
    // A one-shot pad is silent from two frames before its end.
    e.padMode[0] = 0.f;
    e.readPadSample(0, 97.5);
    EXPECT_FLOAT_EQ(e.sampleL, 0.5f);
    e.readPadSample(0, 98.0);
    EXPECT_EQ(e.sampleL, 0.f);
}

// 20001 frames make the ramp rise by exactly 1/20000 a frame. Interpolation reproduces a line, so
// the expected value at a fractional position is simply position / 20000.
TEST(Voices, PitchedPlaybackInterpolatesBetweenFrames)
{
    SoundInstance in;
    MorvaDSP& e = *in.effect;
    installSample(e, 0, ramp(20001, 0.f, 1.f)); // frame i holds i / 20000
    in.settle(0);
    e.setParameter(kParamPitch, 19.f / 24.99f + 0.0001f); // +7 semitones
    const float rate = e.padBaseRate[0];
    EXPECT_NEAR(rate, std::pow(2.f, 7.f / 12.f), 1e-5);
    e.triggerPad(0, 1.f);
    Outputs out(256);
    e.renderBlock(out.ptrs, 256);
    const float gain = centreLeft(e);
    for (int k : {3, 50, 255})
    {
        // The position has already advanced once for the first output frame: at a rate of about
        // 1.4983, frame 3 reads position 5.993.
        const double pos = (k + 1) * (double)rate;
        EXPECT_NEAR(out.ch[0][k], pos / 20000.0 * gain, 1e-5) << "frame " << k;
    }
}

// The reverse mark belongs to the step, so the voice is started as a step hit and not as a note.
// Reading begins at the end of the envelope, 24 + 1000 + 44 = 1068 frames, and runs down from
// there.
TEST(Voices, ReversedStepPlaysBackwards)
{
    SoundInstance in;
    MorvaDSP& e = *in.effect;
    installSample(e, 0, ramp(2000, 0.f, 1.f));
    in.settle(0);
    e.padAttack[0] = 0;
    e.padDecay[0] = 24;
    e.padHold[0] = 1000;
    e.padRelease[0] = 44;
    e.padStep[0] = 0;
    PatternRecord& r = e.currentPattern(0);
    r.lanes[kLaneLevel][0] = 1.f;
    r.stepTypes[0] = kStepReverse;
    e.startSliceVoice(0, 125.f, false, 0); // a step hit
    EXPECT_EQ(e.padReverse[0], 1);
    EXPECT_EQ(e.envAttackLen[0], 44); // attack and release change places
    EXPECT_EQ(e.envReleaseLen[0], 0);
    Outputs out(1200);
    e.renderBlock(out.ptrs, 1200);
    // Frame k reads the sample at 1068 - (k + 1), downwards.
    const float gain = centreLeft(e);
    EXPECT_NEAR(out.ch[0][100], (1068.f - 101.f) / 1999.f * gain, 1e-4);
    // Starts after the 44-frame attack. From there the falling read position alone shapes the
    // output, so each frame must be lower than the one before.
    for (int k = 60; k < 1000; ++k)
        ASSERT_LT(out.ch[0][k], out.ch[0][k - 1]) << k;
}

// The gain rises in 32 equal steps, from 1/32 at frame 0 to 1 at frame 31. Velocity 8 only selects
// the slice here; it does not lower the level, which still reaches 1.0.
TEST(Voices, LoopVoiceFromSilenceFadesIn)
{
    SoundInstance in;
    MorvaDSP& e = *in.effect;
    installSample(e, 0, constant(32000, 1.0f));
    in.settle(0);
    e.padMode[0] = 1.f;
    e.startSliceVoice(0, 2000.f, true, 8); // slice 1
    Outputs out(64);
    e.renderBlock(out.ptrs, 64);
    const float full = out.ch[1][50];
    EXPECT_NEAR(full, 1.0f, 1e-5);
    for (int k = 0; k < 32; ++k)
        EXPECT_NEAR(out.ch[1][k], (k + 1) / 32.f, 1e-5) << k;
}

// Both slices hold the same constant, so the output stays at 0.5 only if the gains of the old and
// the new voice add up to 1 throughout the crossfade. Frames before 40 are left out because of the
// first note's fade-in.
TEST(Voices, LoopRetriggerCrossfadesWithoutAStep)
{
    SoundInstance in;
    MorvaDSP& e = *in.effect;
    installSample(e, 0, constant(32000, 0.5f));
    in.settle(0);
    e.padMode[0] = 1.f;
    MidiBatch().noteOn(1, 60, 20, 0).noteOn(1, 60, 90, 200).sendTo(e);
    Outputs out(600);
    runBlock(e, out);
    for (int k = 40; k < 600; ++k)
        ASSERT_NEAR(out.ch[1][k], 0.5f, 1e-4) << k;
    // Velocity 90 selects slice 11, which shows that the second note really moved the voice.
    EXPECT_EQ(e.voiceStart[0], 11 * 2000);
}

TEST(Voices, OneShotEndsWithItsEnvelope)
{
    SoundInstance in;
    MorvaDSP& e = *in.effect;
    installSample(e, 0, constant(1000, 0.5f));
    in.settle(0);
    e.padDecay[0] = 100;
    e.padHold[0] = 100;
    e.padRelease[0] = 100;
    e.padSustain[0] = 0.5f;
    e.triggerPad(0, 1.f);
    Outputs out(512);
    e.renderBlock(out.ptrs, 512);
    EXPECT_NEAR(out.ch[1][150], 0.25f, 1e-4); // holding at the sustain level
    EXPECT_GT(out.ch[1][250], 0.f);
    EXPECT_LT(out.ch[1][250], 0.25f); // releasing
    EXPECT_LT(e.voicePosition[0], 0);
    EXPECT_EQ(out.ch[1][301], 0.f);
}

// Whole pad lengths are taken off until the position fits: 3002 becomes 2. Negative positions come
// back unchanged.
TEST(Voices, WrapToPadLength)
{
    SoundInstance in;
    MorvaDSP& e = *in.effect;
    installSample(e, 0, constant(1000, 0.5f));
    const double cases[][2] = {{10, 10}, {999.5, 999.5}, {1005, 5}, {3002, 2}, {-4, -4}};
    for (auto& c : cases)
        EXPECT_DOUBLE_EQ(e.wrapToPadLength(c[0], 0), c[1]) << c[0];
}
