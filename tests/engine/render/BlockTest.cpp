// Block processing: host time information, tempo changes, double tempo,
// the stopped reset, the loading and offline guards.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/engine/render/SoundKit.h"

using namespace morva;
using namespace morva::test;

namespace
{
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
} // namespace

// Each case plays one block at 120 BPM and then one at its own tempo, in a fresh instance, so a
// tempo the engine refuses shows as the values of that first block and not of an earlier case.
TEST(Block, HostTempo)
{
    struct Case
    {
        double tempo;
        double hostTempo, beatsPerSample; // 0: as after the 120 BPM block
    };
    // Beats per sample is the tempo over 60 and over the 44100 Hz rate: 120 BPM gives 2 / 44100 =
    // 1 / 22050, and 0.5 BPM is raised to 1 before the division.
    const Case cases[] = {
        {120, 120, 1.0 / 22050},
        {0.5, 1, 1.0 / (60.0 * 44100)}, // at least 1 BPM
        {90, 90, 90.0 / 60 / 44100},
        {0, 0, 0}, // no usable tempo: the last one stays
        {-120, 0, 0},
        {kNaN, 0, 0},
        {kInf, 0, 0},
    };
    for (const Case& c : cases)
    {
        SoundInstance in;
        MorvaDSP& e = *in.effect;
        Outputs out(64);
        setTransport(false, 120);
        runBlock(e, out);
        setTransport(false, c.tempo);
        runBlock(e, out);
        EXPECT_DOUBLE_EQ(e.hostTempo, c.hostTempo ? c.hostTempo : 120) << c.tempo;
        const double bps = c.beatsPerSample ? c.beatsPerSample : 1.0 / 22050;
        EXPECT_NEAR(e.beatsPerSample, bps, bps * 1e-12) << c.tempo;
        for (int p = 0; p < kNumPads; ++p)
        {
            ASSERT_TRUE(std::isfinite(e.padTempoSeen[p])) << c.tempo;
            // Pads have a floor of their own, 15 BPM, so in the 0.5 BPM case the host tempo reads
            // 1 while the pads must see at least 15.
            ASSERT_GE(e.padTempoSeen[p], 15.0) << c.tempo;
        }
        EXPECT_GT(e.samplesPerBar, 0);
        EXPECT_LE(e.samplesPerBar, e.maxBufferFrames);
    }
}

TEST(Block, SongPositionFromTheHost)
{
    struct Case
    {
        double ppq, expect; // expect NaN: the last position stays
    };
    // Positions wrap into a range of 256 quarters: -3.25 + 256 = 252.75, and -600.5 + 768 = 167.5.
    // The value -1e300 is finite but still refused, so a check for NaN and infinity alone does not
    // cover it.
    const Case cases[] = {
        {10.5, 10.5}, {-3.25, 252.75}, {-256, 0},    {-600.5, 167.5},
        {kNaN, kNaN}, {-1e300, kNaN},  {kInf, kNaN},
    };
    for (const Case& c : cases)
    {
        SoundInstance in;
        MorvaDSP& e = *in.effect;
        Outputs out(64);
        setTransport(false, 120, 4.0);
        runBlock(e, out);
        setTransport(false, 120, c.ppq);
        runBlock(e, out);
        // isnan picks the fallback because NaN never compares equal to itself. The transport is
        // stopped in both blocks, so a refused position must leave exactly 4.0, with nothing added
        // for the 64 frames.
        EXPECT_DOUBLE_EQ(e.songPosition, std::isnan(c.expect) ? 4.0 : c.expect) << c.ppq;
    }
}

// Doubling acts on rate and position together: 120 BPM counts as 240, which is 4 / 44100 beats per
// sample, position 3 becomes 6, and a bar of four quarters takes 4 * 11025 = 44100 samples.
TEST(Block, DoubleTempo)
{
    SoundInstance in;
    MorvaDSP& e = *in.effect;
    e.doubleTempo = 1;
    setTransport(false, 120, 3.0);
    Outputs out(64);
    runBlock(e, out);
    EXPECT_DOUBLE_EQ(e.beatsPerSample, 2.0 / 22050);
    EXPECT_DOUBLE_EQ(e.songPosition, 6.0);
    EXPECT_DOUBLE_EQ(e.padTempoSeen[0], 240.0);
    EXPECT_EQ(e.samplesPerBar, 44100);
}

TEST(Block, SongPositionAdvancesWhilePlaying)
{
    SoundInstance in;
    MorvaDSP& e = *in.effect;
    setTransport(true, 120, 1.0);
    Outputs out(441);
    runBlock(e, out);
    EXPECT_NEAR(e.songPosition, 1.0 + 441.0 / 22050, 1e-12);
    EXPECT_EQ(e.hostPlaying, 1);
}

TEST(Block, CycleWrapsTheSongPosition)
{
    SoundInstance in;
    MorvaDSP& e = *in.effect;
    setTransport(true, 120, 7.99);
    VstTimeInfo& t = currentScript().time;
    t.flags |= kVstTransportCycleActive;
    t.cycleStartPos = 4.0;
    t.cycleEndPos = 8.0;
    Outputs out(441); // 0.02 quarters: passes the cycle end
    runBlock(e, out);
    // The overshoot is kept: 7.99 + 0.02 = 8.01 lies 0.01 past the end, which lands at 4.01.
    // Jumping to the plain cycle start would lose that 0.01.
    EXPECT_NEAR(e.songPosition, 4.01, 1e-9);
}

TEST(Block, WithoutTimeInformationTheLastValuesStay)
{
    SoundInstance in;
    MorvaDSP& e = *in.effect;
    installSample(e, 0, constant(30000, 0.5f));
    Outputs out(512);
    setTransport(false, 100, 2.0);
    runBlock(e, out);
    currentScript().giveTime = false;
    e.triggerPad(0, 1.f);
    for (int b = 0; b < 4; ++b)
        runBlock(e, out);
    currentScript().giveTime = true;
    EXPECT_DOUBLE_EQ(e.hostTempo, 100);
    EXPECT_DOUBLE_EQ(e.songPosition, 2.0);
    // The playing flag is checked against the engine's own internalPlay, not against the last
    // value the host gave.
    EXPECT_EQ(e.hostPlaying, e.internalPlay);
    EXPECT_GT(out.peak(0), 0.1f); // and the pads still play
}

TEST(Block, HostEdgeCasesKeepEverythingFinite)
{
    struct Case
    {
        bool time;
        double tempo, ppq;
    };
    const Case cases[] = {
        {true, 0, -5}, {true, -1, kNaN}, {true, kNaN, -1e300}, {false, 0, 0}, {true, 1e-300, -0.0}};
    for (const Case& c : cases)
    {
        SoundInstance in;
        MorvaDSP& e = *in.effect;
        for (int p = 0; p < kNumPads; ++p)
            installSample(e, p, sine(5000, 300.f));
        setTransport(true, c.tempo, c.ppq);
        currentScript().giveTime = c.time;
        Outputs out(512);
        for (int b = 0; b < 8; ++b)
        {
            if (b == 1)
                for (int p = 0; p < kNumPads; ++p)
                    e.triggerPad(p, 0.8f);
            runBlock(e, out);
            for (int ch = 0; ch < 16; ++ch)
                for (float s : out.ch[ch])
                    ASSERT_TRUE(std::isfinite(s));
        }
        currentScript().giveTime = true;
        EXPECT_TRUE(std::isfinite(e.songPosition));
        EXPECT_TRUE(std::isfinite(e.beatsPerSample));
        EXPECT_GT(e.samplesPerBar, 0);
    }
}

TEST(Block, LoadingKeepsTheOutputsSilent)
{
    SoundInstance in;
    MorvaDSP& e = *in.effect;
    installSample(e, 0, constant(30000, 0.5f));
    e.loading = 1;
    MidiBatch().noteOn(1, 60, 100, 0).sendTo(e);
    setTransport(false, 100, 2.0);
    // The buffers start at 1, so a peak of 0 proves that the engine wrote silence and did not
    // merely leave them alone.
    Outputs out(256, 1.f);
    runBlock(e, out);
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(out.peak(c), 0.f);
    EXPECT_LT(e.voicePosition[0], 0);
    EXPECT_EQ(e.midiInCount, 0);        // the block's notes are gone
    EXPECT_DOUBLE_EQ(e.hostTempo, 100); // the transport still follows the host
    EXPECT_DOUBLE_EQ(e.songPosition, 2.0);
}

TEST(Block, OfflineRenderReturnsSilenceAtOnce)
{
    SoundInstance in;
    MorvaDSP& e = *in.effect;
    installSample(e, 0, constant(30000, 0.5f));
    e.offlineRendering = 1;
    MidiBatch().noteOn(1, 60, 100, 0).sendTo(e);
    setTransport(false, 100, 2.0);
    Outputs out(256, 1.f);
    runBlock(e, out);
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(out.peak(c), 0.f);
    EXPECT_EQ(e.midiInCount, 0); // the host's notes do not play into an offline render
    // The tempo must not reach 100: the offline guard returns before the host's tempo is taken
    // over, whereas the loading guard above still follows the transport.
    EXPECT_NE(e.hostTempo, 100.0);
}

TEST(Block, StopResetsTheSequencerOncePerStop)
{
    SoundInstance in;
    MorvaDSP& e = *in.effect;
    Outputs out(128);
    setTransport(true);
    runBlock(e, out);
    e.heldMute = e.heldRoll = 1;
    e.padStep[3] = 5;
    e.padLastStep[3] = 21;
    e.padStepOffset[3] = 2;
    e.padRollHeld[3] = 1;
    e.quarterStepNow = 21;
    e.barSampleCounter = 300;
    e.stoppedReset = 0; // as the sequencer leaves it while playing
    const int before = in.worker->count(kMsgTransportStopped);
    setTransport(false);
    // stoppedReset works as a latch: the first stopped block resets and notifies, and the two
    // after it must stay quiet. Clearing it by hand below stands in for the sequencer, and one
    // more stopped block then notifies again.
    for (int b = 0; b < 3; ++b)
        runBlock(e, out);
    EXPECT_EQ(in.worker->count(kMsgTransportStopped), before + 1);
    EXPECT_EQ(e.heldMute, 0);
    EXPECT_EQ(e.heldRoll, 0);
    EXPECT_EQ(e.padStep[3], -1);
    EXPECT_EQ(e.padLastStep[3], -1);
    EXPECT_EQ(e.padStepOffset[3], 0);
    EXPECT_EQ(e.padRollHeld[3], 0);
    EXPECT_EQ(e.quarterStepNow, -1);
    EXPECT_EQ(e.quarterStepLast, -1);
    EXPECT_EQ(e.barSampleCounter, 0);
    e.stoppedReset = 0; // played again
    runBlock(e, out);
    EXPECT_EQ(in.worker->count(kMsgTransportStopped), before + 2);
}

TEST(Block, StoppedSelectedPadTakesItsQueuedPatternAtOnce)
{
    SoundInstance in;
    MorvaDSP& e = *in.effect;
    e.selectedPad = 2;
    e.padQueuedPattern[2] = 3;
    e.padQueuedPattern[5] = 4;
    const int before = in.worker->count(kMsgRefresh);
    Outputs out(64);
    runBlock(e, out);
    EXPECT_EQ(e.padPattern[2], 3);
    EXPECT_EQ(e.padPattern[5], 0); // other pads wait for their next step
    EXPECT_EQ(in.worker->count(kMsgRefresh), before + 1);
    EXPECT_EQ(in.worker->params.back(), std::make_pair(kMsgRefresh, 10.f));
}

TEST(Block, ValueDisplayEndsAfterItsCountdown)
{
    SoundInstance in;
    MorvaDSP& e = *in.effect;
    e.displayIndex = 7;
    e.displayCountdown = 600;
    const int before = in.worker->count(kMsgShowParameter);
    Outputs out(512);
    runBlock(e, out);
    EXPECT_EQ(e.displayIndex, 7);
    EXPECT_EQ(in.worker->count(kMsgShowParameter), before);
    // The countdown runs in frames: 600 - 512 leaves 88 after the first block, so the second one
    // uses it up, clears the index and sends one message.
    runBlock(e, out);
    EXPECT_EQ(e.displayIndex, 0);
    EXPECT_EQ(in.worker->count(kMsgShowParameter), before + 1);
}

TEST(Block, TempoChangeRetimesLoopPads)
{
    struct Case
    {
        const char* what;
        float mode;
        bool path;
        int loopMode;
        bool retimed;
    };
    // Retiming needs three things: loop mode on the pad, a source path, and a padLoopMode other
    // than 666. Each refused case breaks one of them.
    const Case cases[] = {
        {"a loop pad from a file", 1.f, true, 1, true},
        {"a REX slice set keeps its slices", 1.f, true, 666, false},
        {"a one-shot pad", 0.f, true, 1, false},
        {"a loop without a file", 1.f, false, 1, false},
    };
    for (const Case& c : cases)
    {
        SoundInstance in;
        MorvaDSP& e = *in.effect;
        installSample(e, 4, constant(30000, 0.5f));
        e.padMode[4] = c.mode;
        e.padLoopMode[4] = c.loopMode;
        if (c.path) std::snprintf(e.padPaths[4], 256, "/tmp/loop.wav");
        Outputs out(64);
        setTransport(false, 120);
        runBlock(e, out);
        // The first block gives the pads 120 BPM to change from; clearing the list leaves only
        // renders caused by the step to 130.
        in.worker->renders.clear();
        e.triggerPad(4, 1.f);
        ASSERT_GE(e.voicePosition[4], 0) << c.what;
        setTransport(false, 130);
        runBlock(e, out);
        EXPECT_EQ(in.worker->renders.size(), c.retimed ? 1u : 0u) << c.what;
        if (c.retimed)
        {
            EXPECT_EQ(in.worker->renders[0], std::make_pair(4, 3)) << c.what;
        }
        // A retimed pad loses its running voice, while the others play on.
        EXPECT_EQ(e.voicePosition[4] < 0, c.retimed) << c.what;
        // The new tempo is noted in every case, whether or not a render was requested.
        EXPECT_DOUBLE_EQ(e.padTempoApplied[4], 130.0) << c.what;
    }
}

TEST(Block, BarLength)
{
    struct Case
    {
        double tempo;
        bool doubled;
        int expect;
    };
    // The longest bar is nine seconds (the preferences' default buffer).
    const Case cases[] = {
        {120, false, 88200},
        {240, false, 44100},
        {120, true, 44100},
        {10, false, 352800}, // at least 15 BPM, then halved below 396900
    };
    for (const Case& c : cases)
    {
        SoundInstance in;
        MorvaDSP& e = *in.effect;
        e.doubleTempo = c.doubled;
        setTransport(false, c.tempo);
        Outputs out(64);
        runBlock(e, out);
        // 10 BPM is raised to 15, where a bar takes 16 * 44100 = 705600 samples; half of that,
        // 352800, fits below 9 * 44100 = 396900. Calling the function again must not halve it once
        // more.
        EXPECT_EQ(e.updateBarLength(), c.expect) << c.tempo;
        EXPECT_EQ(e.samplesPerBar, c.expect) << c.tempo;
    }
}
