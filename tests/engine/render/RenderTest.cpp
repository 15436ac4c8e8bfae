// The per-sample render loop: a note at its frame, the note map, output
// pairs, pan, send, the repeater split, master gain, filters, dynamics,
// the metronome click and write-only outputs.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/render/SoundKit.h"

using namespace morva;
using namespace morva::test;

TEST(Render, NoteOnChannelOnePlaysPadOneFromItsFrame)
{
    SoundInstance in;
    MorvaDSP& e = *in.effect;
    const auto left = sine(30000, 440.f, 0.5f);
    const auto right = ramp(30000, -0.5f, 0.5f);
    installSample(e, 0, left, right);
    in.settle(0, 0.9f);
    // Two notes share the batch so that the second can show what must not happen: the repeater key
    // falls inside the same block and still leaves pad 1's signal and the other pads untouched.
    MidiBatch()
        .noteOn(1, 60, 100, 10) // pad 1
        .noteOn(1, 36, 127, 20) // a repeater key, not a pad
        .sendTo(e);
    Outputs out(512, 0.25f); // the outputs start with rubbish
    runBlock(e, out);

    // Velocity scales linearly and the volume setting is cubed: 100/127 is about 0.787 and 0.9
    // cubed is 0.729, so the samples come out at about 0.574 of their stored value.
    const float vel = 100.f / 127.f, gain = 0.9f * 0.9f * 0.9f;
    const float panL = 1.f, panR = 1.f; // the pan law's centre
    for (int i = 0; i < 10; ++i)
    {
        ASSERT_EQ(out.ch[0][i], 0.f) << i;
        ASSERT_EQ(out.ch[1][i], 0.f) << i;
    }
    // The voice starts at frame 10 and steps one frame before it is read.
    for (int i = 10; i < 512; ++i)
    {
        // Frame 10 reads sample frame 1 and frame 511 reads 502, so sample frame 0 is not heard.
        const int s = i - 10 + 1;
        ASSERT_NEAR(out.ch[0][i], left[s] * vel * gain * panL, 1e-6) << i;
        ASSERT_NEAR(out.ch[1][i], right[s] * vel * gain * panR, 1e-6) << i;
    }
    // The buffers were filled with 0.25, so exact zeros here mean that the render wrote the
    // channels no pad plays on, rather than leaving them alone.
    for (int c = 2; c < 16; ++c)
        EXPECT_EQ(out.peak(c), 0.f) << "channel " << c;
    for (int p = 1; p < kNumPads; ++p)
        EXPECT_LT(e.voicePosition[p], 0) << p;
    // The block has to use up its queue; an event left in it would still be there for the next
    // block.
    EXPECT_EQ(e.midiInCount, 0);
}

TEST(Render, NoteMap)
{
    struct Case
    {
        int channel, note, pad; // pad -1: nothing starts
    };
    // On channel 1 the pad is the note less 60, so 60 to 75 give pads 0 to 15. Notes 59 and 76
    // test the two edges, and the same note 60 on channels 4 and 16 starts nothing.
    const Case cases[] = {
        {1, 60, 0},  {1, 67, 7},   {1, 75, 15}, {1, 36, -1},  {1, 59, -1},
        {1, 76, -1}, {1, 127, -1}, {4, 60, -1}, {16, 60, -1},
    };
    for (const Case& c : cases)
    {
        SoundInstance in;
        MorvaDSP& e = *in.effect;
        // All pads get a sample, so a pad that stays silent does so because of the note map and
        // not because it has nothing to play. At 2000 frames the sample outlasts the 64-frame
        // block, and the voice position can still be read afterwards.
        for (int p = 0; p < kNumPads; ++p)
            installSample(e, p, constant(2000, 0.5f));
        MidiBatch().noteOn(c.channel, c.note, 100, 0).sendTo(e);
        Outputs out(64);
        runBlock(e, out);
        for (int p = 0; p < kNumPads; ++p)
            EXPECT_EQ(e.voicePosition[p] >= 0, p == c.pad)
                << "channel " << c.channel << " note " << c.note << " pad " << p;
    }
}

TEST(Render, OutputPairChoosesTheChannels)
{
    for (int pair = 0; pair < 16; pair += 2)
    {
        SoundInstance in;
        MorvaDSP& e = *in.effect;
        installSample(e, 3, constant(2000, 0.5f));
        in.settle(3);
        // The field holds the index of the pair's left channel, an even number from 0 to 14, not
        // the number of the pair.
        e.outputPair[3] = pair;
        e.triggerPad(3, 1.f);
        Outputs out(128);
        runBlock(e, out);
        for (int c = 0; c < 16; ++c)
            EXPECT_EQ(out.peak(c) > 0.4f, c == pair || c == pair + 1)
                << "pair " << pair << " channel " << c;
    }
}

TEST(Render, PanLaw)
{
    // Left gain 1 + cos(pi pan), right gain 1 - cos(pi pan), to within a
    // few parts in ten million; the far side of a hard pan below -140 dB.
    const float pans[] = {0.f, 0.1f, 0.25f, 0.37f, 0.5f, 0.75f, 0.9f, 1.f};
    for (float pan : pans)
    {
        SoundInstance in;
        MorvaDSP& e = *in.effect;
        installSample(e, 0, constant(4000, 0.5f));
        in.settle(0, 1.f, pan);
        e.triggerPad(0, 1.f);
        Outputs out(256);
        runBlock(e, out);
        // At pan 0.25 the cosine is about 0.707, which gives 0.854 on the left and 0.146 on the
        // right. The two always add up to 1.0, twice the sample's 0.5.
        const double c = std::cos(3.14159265358979 * pan);
        EXPECT_NEAR(out.ch[0][200], 0.5 * (1.0 + c), 1e-6) << pan;
        EXPECT_NEAR(out.ch[1][200], 0.5 * (1.0 - c), 1e-6) << pan;
        // The tolerance above would let a tiny negative gain through at a hard pan, so the sign is
        // checked by itself.
        EXPECT_GE(out.ch[0][200], 0.f) << pan;
        EXPECT_GE(out.ch[1][200], 0.f) << pan;
    }
}

TEST(Render, PanAndVolumeMoveSmoothly)
{
    SoundInstance in;
    MorvaDSP& e = *in.effect;
    installSample(e, 0, constant(30000, 0.5f));
    in.settle(0);
    e.triggerPad(0, 1.f);
    Outputs out(4096);
    runBlock(e, out);
    // Only the targets are written here; the smoothed values that the loop multiplies by have to
    // travel to them. An unsmoothed change would drop the right channel from 0.5 to 0 in one
    // frame, far over the 0.03 allowed below.
    e.padPan[0] = 0.f;      // hard left, as automation would set it
    e.volCubed[0] = 0.125f; // and quieter
    runBlock(e, out);
    // No jumps: the pan moves 2 % and the level 0.5 % of the way per sample.
    for (int i = 1; i < 4096; ++i)
        ASSERT_LT(std::fabs(out.ch[1][i] - out.ch[1][i - 1]), 0.03f) << i;
    // Hard left has a gain of 2, so the left settles at 0.5 x 2 x 0.125 = 0.125. At 0.5 % per
    // sample, what remains of the level's move after 4096 frames is about a billionth.
    EXPECT_NEAR(out.ch[0][4095], 0.5f * 2.f * 0.125f, 1e-3);
    EXPECT_NEAR(out.ch[1][4095], 0.f, 1e-3);
}

TEST(Render, SendAndDryFade)
{
    struct Case
    {
        float send, sendLevel, dry;
    };
    // The expected values follow two ramps: the send reaches full level at half the knob's travel
    // (0.25 gives 0.5), and only beyond that does the dry signal fade, from 1 at 0.5 to 0 at 1.0.
    // At 0.02 the ramp alone would give 0.04, but the threshold makes it nothing.
    const Case cases[] = {
        {1.0f, 1.f, 0.f},                                          // full send, no dry signal
        {0.75f, 1.f, 0.5f},                                        // the dry path is halved
        {0.5f, 1.f, 1.f},   {0.25f, 0.5f, 1.f}, {0.02f, 0.f, 1.f}, // below the threshold: no send
    };
    for (const Case& c : cases)
    {
        SoundInstance in;
        MorvaDSP& e = *in.effect;
        installSample(e, 0, constant(30000, 0.5f));
        in.settle(0);
        e.setParameter(kParamSend, c.send);
        e.triggerPad(0, 1.f);
        Outputs out(2048);
        runBlock(e, out);
        // Channel 15 is the right side of the last pair, where the send arrives. Reading at frame
        // 2000 gives the smoothed send level and dry fade time to get there.
        EXPECT_NEAR(out.ch[15][2000], 0.5f * c.sendLevel, 1e-3) << c.send;
        EXPECT_NEAR(out.ch[1][2000], 0.5f * c.dry, 1e-3) << c.send;
    }
}

TEST(Render, RepeaterSplitsARepeatingPad)
{
    for (int repeating : {0, 1})
    {
        SoundInstance in;
        MorvaDSP& e = *in.effect;
        installSample(e, 0, constant(30000, 0.5f));
        in.settle(0);
        e.setParameter(kParamRepeatSend, 0.25f);
        e.repeatPeriod = 5000; // the repeater runs
        e.padRepeatFlag[0] = (uint8_t)repeating;
        e.triggerPad(0, 1.f);
        Outputs out(256);
        runBlock(e, out);
        // A send of 0.25 moves that share of the signal and does not copy it: 0.375 stays and
        // 0.125 goes to the last pair, together the original 0.5. With the pad's flag clear, the
        // running repeater takes nothing.
        EXPECT_NEAR(out.ch[1][200], repeating ? 0.375f : 0.5f, 1e-4);
        EXPECT_NEAR(out.ch[15][200], repeating ? 0.125f : 0.f, 1e-4);
    }
}

TEST(Render, MasterGainIsSmoothedAtControlRate)
{
    SoundInstance in;
    MorvaDSP& e = *in.effect;
    installSample(e, 0, constant(30000, 0.5f));
    in.settle(0);
    // The gain is 1.999 times the square of the parameter, so this root is the setting that gives
    // 0.5.
    e.setParameter(kParamMasterVolume, std::sqrt(0.5f / 1.999f));
    EXPECT_NEAR(e.masterGainTarget, 0.5f, 1e-6);
    e.triggerPad(0, 1.f);
    e.controlCounter = 0; // the next control tick is the 65th frame
    Outputs out(650);
    e.renderBlock(out.ptrs, 650);
    // Frame 63 is the last before the first tick and still has the old gain. The ticks fall on
    // frames 64 and 129, 65 apart, and the second takes the gain from 0.9675 to about 0.937.
    EXPECT_NEAR(out.ch[1][63], 0.5f, 1e-6);
    EXPECT_NEAR(out.ch[1][64], 0.5f * 0.9675f, 1e-6); // 0.935 x 1 + 0.065 x 0.5
    EXPECT_NEAR(out.ch[1][129], 0.5f * (0.935f * 0.9675f + 0.0325f), 1e-6);
    // Each block holds ten control ticks. After 200 of them the remaining distance is 0.5 x
    // 0.935^200, below one millionth.
    for (int block = 0; block < 20; ++block)
        e.renderBlock(out.ptrs, 650);
    EXPECT_NEAR(e.masterGain, 0.5f, 1e-3);
}

namespace
{

// A short burst through a resonant low-pass; returns the instance for more.
void burstThroughFilter(MorvaDSP& e, bool filterOn)
{
    installSample(e, 0, sine(1000, 300.f, 0.5f));
    e.setParameter(kParamVolume, 1.f);
    // Current gain and target are set together, so the master smoothing has nothing left to move
    // and the callers can leave it out of their sums.
    e.masterGain = e.masterGainTarget = 1.f;
    e.setParameter(kParamFilterTypeAll, filterOn ? 0.34f : 0.f); // low-pass
    e.setParameter(kParamResonance, 0.9f);
    // The 1000-frame sample runs out within the 2048 frames rendered here. The callers rely on
    // that: what they render next has no voice feeding the filter.
    e.triggerPad(0, 1.f);
    Outputs out(2048);
    e.renderBlock(out.ptrs, 2048);
}

} // namespace

TEST(Render, ResonantFilterRingsAfterTheVoiceEnds)
{
    for (bool filterOn : {false, true})
    {
        SoundInstance in;
        MorvaDSP& e = *in.effect;
        burstThroughFilter(e, filterOn);
        // The test means something only once the voice has stopped, because any sound in the next
        // block must then come from the filter's own state. The run without a filter is the
        // control and must give exact zeros.
        ASSERT_LT(e.voicePosition[0], 0);
        Outputs out(2048);
        e.renderBlock(out.ptrs, 2048);
        if (filterOn)
            EXPECT_GT(out.peak(0, 0, 256), 1e-3);
        else
            EXPECT_EQ(out.peak(0), 0.f);
    }
}

TEST(Render, FilterRunsTwicePerSample)
{
    SoundInstance in;
    MorvaDSP& e = *in.effect;
    burstThroughFilter(e, true);
    // These are copies, taken before the render, so the expected output is worked out from the
    // same starting state while the render advances the pad's own pair. The voice has ended, so
    // both are fed zeros.
    StateVariableFilter l = e.padFilters[0], r = e.padFilters[1];
    e.controlCounter = 0; // no coefficient update during the next 64 frames
    // The volume is read once and used for all 32 frames, so it must already stand still; any
    // glide would show against the tight relative tolerance below.
    const float v = e.volSmoothed[0];
    Outputs out(32);
    e.renderBlock(out.ptrs, 32);
    for (int i = 0; i < 32; ++i)
    {
        l.tick(0.f);
        l.tick(0.f);
        r.tick(0.f);
        r.tick(0.f);
        // (The render loop regroups the tick's terms: the same filter, a few
        // units in the last place apart. One tick a sample would be far off.)
        const float wantL = l.low * v, wantR = r.low * v;
        // The tolerance scales with the expected value, as the ringing dies away and swings
        // through zero; the small constant keeps it from vanishing at those crossings.
        ASSERT_NEAR(out.ch[0][i], wantL, 1e-5f * std::fabs(wantL) + 1e-12f) << i;
        ASSERT_NEAR(out.ch[1][i], wantR, 1e-5f * std::fabs(wantR) + 1e-12f) << i;
    }
}

TEST(Render, FilterModes)
{
    struct Case
    {
        const char* what;
        float type, cut, hz, dc;
        float maxRatio; // output peak / unfiltered peak
    };
    // The type parameter moves in thirds: 0.34 low-pass, 0.67 band-pass, 1.0 high-pass. A
    // frequency of 0 selects a constant signal at the dc value instead of a sine.
    const Case cases[] = {
        {"low-pass stops 12 kHz", 0.34f, 0.2f, 12000.f, 0.f, 0.05f},
        {"high-pass stops DC", 1.0f, 0.5f, 0.f, 0.5f, 0.02f},
        {"band-pass stops DC", 0.67f, 0.5f, 0.f, 0.5f, 0.02f},
    };
    for (const Case& c : cases)
    {
        auto run = [&](bool filtered)
        {
            SoundInstance in;
            MorvaDSP& e = *in.effect;
            auto s = c.hz > 0 ? sine(40000, c.hz, 0.5f) : constant(40000, c.dc);
            installSample(e, 0, s);
            in.settle(0);
            e.setParameter(kParamCutoff, c.cut);
            e.setParameter(kParamResonance, 0.2f);
            e.setParameter(kParamFilterTypeAll, filtered ? c.type : 0.f);
            e.triggerPad(0, 1.f);
            Outputs out(8192);
            runBlock(e, out);
            // The peak is taken from frame 4096 on, because the onset of a constant signal is a
            // step that high-pass and band-pass filters let through before they settle.
            return out.peak(1, 4096);
        };
        // The unfiltered run is the reference for the ratio, and it must be clearly audible or a
        // silent pad would pass as a perfect filter.
        const float dry = run(false);
        ASSERT_GT(dry, 0.1f) << c.what;
        EXPECT_LT(run(true) / dry, c.maxRatio) << c.what;
    }
}

TEST(Render, ControllerVolumeActsOnTheSound)
{
    SoundInstance in;
    MorvaDSP& e = *in.effect;
    installSample(e, 0, constant(30000, 0.5f));
    in.settle(0);
    // The controller comes before the note in the batch, so the level has to be in place when the
    // voice starts. Gliding at 0.5 % per sample, it would still be far away at frame 100, where
    // about 0.064 is expected.
    MidiBatch().cc(1, 7, 64).noteOn(1, 60, 127, 0).sendTo(e);
    Outputs out(256);
    runBlock(e, out);
    const float v = 64.f / 127.f;
    EXPECT_NEAR(out.ch[1][100], 0.5f * v * v * v, 1e-5);
}

TEST(Render, DynamicsKeyPadDucksTheOthers)
{
    auto padTwoLevel = [](bool keyPlays)
    {
        SoundInstance in;
        MorvaDSP& e = *in.effect;
        installSample(e, 0, constant(30000, 0.9f));
        installSample(e, 1, constant(30000, 0.5f));
        in.settle(0);
        in.settle(1);
        // The second pad gets a pair of its own, so channel 3 carries its signal without the key
        // pad's 0.9 mixed in.
        e.outputPair[1] = 2;
        e.setParameter(kParamCompThreshold, 0.1f);
        e.setParameter(kParamCompRatio, 1.0f);
        e.dynamicsKeyPad = 0;
        if (keyPlays) e.triggerPad(0, 1.f);
        e.triggerPad(1, 1.f);
        Outputs out(4096);
        runBlock(e, out);
        return out.ch[3][4000];
    };
    const float alone = padTwoLevel(false);
    // With the key pad silent the level stays at 0.5, so the pad is not ducked by its own signal.
    // With the key playing it must fall below 0.25.
    EXPECT_NEAR(alone, 0.5f, 1e-3);
    EXPECT_LT(padTwoLevel(true), 0.5f * alone);
}

TEST(Render, MetronomeClickWhilePlaying)
{
    for (bool playing : {false, true})
    {
        SoundInstance in;
        MorvaDSP& e = *in.effect;
        setTransport(playing);
        e.clickIncrement = 55 * 65536;
        e.clickLength = e.clickCountdown = 1500;
        Outputs out(2048);
        runBlock(e, out);
        // The click is armed in both runs, and only the transport decides whether it is heard.
        if (!playing)
        {
            for (int c = 0; c < 16; ++c)
                EXPECT_EQ(out.peak(c), 0.f);
            continue;
        }
        // The countdown steps before the first frame is computed, so that frame sees 1499 of 1500.
        // The phase runs down with it: 55 x 65536 x 1499/1500, masked to 16 bits, is table index
        // 63133.
        const float x = 1499.f / 1500.f;
        const int k = (int)(55.f * 65536.f * x) & 0xFFFF;
        const float v = (e.cosTable[k] - 0.5f) * x;
        // The countdown fraction is part of v, so the fifth power also shapes the decay: halfway
        // through the click its envelope is down to 1/32.
        EXPECT_FLOAT_EQ(out.ch[0][0], 9.f * v * v * v * v * v);
        EXPECT_GT(out.peak(0), 0.01f);
        for (int i = 0; i < 2048; ++i)
            ASSERT_EQ(out.ch[0][i], out.ch[1][i]);
        EXPECT_EQ(out.peak(0, 1500), 0.f); // over after its length
        for (int c = 2; c < 16; ++c)
            EXPECT_EQ(out.peak(c), 0.f);
    }
}

TEST(Render, MetronomeClicksOnEveryQuarterWhileRecording)
{
    SoundInstance in;
    MorvaDSP& e = *in.effect;
    e.metronomeOn = 1;
    e.metronomeInRecord = 1;
    e.recordOn = 1;
    setTransport(true, 120.0, 0.0);
    Outputs out(512);
    std::vector<int> clickStarts;
    // Starting above the 200-frame limit lets a click on the very first frame count as a start.
    int silentRun = 1000;
    for (int block = 0; block < 200; ++block) // 2.3 s: four quarters and more
    {
        // The host position has to move on with each block. At 120 BPM and 44100 Hz a quarter
        // lasts 22050 frames, so the 102400 frames rendered cover about 4.6 quarters.
        currentScript().time.ppqPos = block * 512 / 22050.0;
        runBlock(e, out);
        for (int i = 0; i < 512; ++i)
        {
            if (out.ch[0][i] == 0.f)
                ++silentRun;
            else
            {
                // A click can pass through exact zeros while it sounds, so only a silence of more
                // than 200 frames separates one click from the next.
                if (silentRun > 200) clickStarts.push_back(block * 512 + i);
                silentRun = 0;
            }
        }
    }
    // The sequencer tick starts the click.
    ASSERT_GE(clickStarts.size(), 4u);
    for (size_t k = 1; k < clickStarts.size(); ++k)
        EXPECT_NEAR(clickStarts[k] - clickStarts[k - 1], 22050, 2) << k;
}

TEST(Render, OutputsAreOnlyWrittenNeverSummedInPlace)
{
    // A host may give several outputs one buffer. Each output is stored once
    // per frame, so the shared buffer holds the last channel's signal, not a
    // sum that reads back what another channel wrote.
    auto render = [](bool shared)
    {
        SoundInstance in;
        MorvaDSP& e = *in.effect;
        installSample(e, 0, sine(30000, 200.f, 0.5f), ramp(30000, 0.f, 0.5f));
        installSample(e, 1, constant(30000, 0.3f));
        in.settle(0);
        in.settle(1);
        // Pad 2 plays straight into the last pair, where pad 1's send also arrives. Channel 15 is
        // therefore a mix, and both parts must be summed before the one store.
        e.outputPair[1] = 14;
        e.setParameter(kParamSend, 0.4f);
        e.triggerPad(0, 1.f);
        e.triggerPad(1, 1.f);
        // The fill of 7 is far above the signals, so a render that added to the buffer would stand
        // out.
        Outputs out(1024, 7.f);
        if (shared)
            for (int c = 0; c < 16; ++c)
                out.ptrs[c] = out.ch[0].data();
        runBlock(e, out);
        // With shared memory all the channels wrote into the first buffer, and channel 15 is the
        // last of them; that is why it is compared with channel 15 of the separate run.
        return shared ? out.ch[0] : out.ch[15];
    };
    const auto shared = render(true);
    const auto separate = render(false);
    for (int i = 0; i < 1024; ++i)
        ASSERT_FLOAT_EQ(shared[i], separate[i]) << i;
}
