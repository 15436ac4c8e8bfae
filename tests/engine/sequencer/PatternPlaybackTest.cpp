// Patterns played against the host transport: where the steps fall in
// frames, their note-offs, tempo, stop, mute and solo, timing offsets,
// pattern lengths and starts, the pending step offset, and robustness
// against positions that run below zero.
//
// At 120 BPM and 44.1 kHz a quarter is 22050 frames and a sixteenth 5512.5:
// sixteenth k starts at the first frame at or after k x 5512.5. A plain step
// with gate 1 holds its note for G = trunc(5512.5 x 0.9999) = 5511 frames,
// counted down by 64 at each control tick; the ticks fall on frames
// 64 + 65j, and the note-off is dated back to where the count ran out, but
// never before the start of its block.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/engine/sequencer/SeqDriver.h"

using namespace morva;
using namespace morva::test;

namespace
{

constexpr int32_t kNote = 64;

#define SKIP_UNLESS_PATH_LIVE(d) ASSERT_TRUE((d).path != Path::Host || SeqDriver::hostPathLive())

struct BlockCase
{
    Path path;
    int32_t blockSize;
    std::vector<int64_t> offs; // expected note-off frames for steps 0, 4, 8, 12
};

class FourOnTheFloor : public ::testing::TestWithParam<BlockCase>
{
};

} // namespace

TEST_P(FourOnTheFloor, NotesFallOnTheQuarters)
{
    const BlockCase& c = GetParam();
    SeqDriver d(c.path, c.blockSize);
    SKIP_UNLESS_PATH_LIVE(d);
    preparePad(d.engine(), 0, kNote);
    setSteps(d.engine(), 0, {0, 4, 8, 12});
    d.run(88200);

    const std::vector<MidiEvent> ons = d.noteOns();
    const std::vector<MidiEvent> offs = d.noteOffs();
    ASSERT_EQ(ons.size(), 4u);
    ASSERT_EQ(offs.size(), 4u);
    const int64_t onFrames[4] = {0, 22050, 44100, 66150};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(ons[i].frame, onFrames[i]) << "step " << 4 * i;
        EXPECT_EQ(ons[i].data1, kNote);
        // Row volume scales the velocity by default: trunc(0.7937005 x 127).
        EXPECT_EQ(ons[i].data2, 100);
        EXPECT_EQ(offs[i].frame, c.offs[i]) << "step " << 4 * i;
        EXPECT_EQ(offs[i].data1, kNote);
        EXPECT_EQ(offs[i].data2, 64);
    }
}

// The count for step 0 runs out at tick 5654 (64 + 86 x 65), 57 frames
// before it: 5597, or the start of the block that holds the tick.
INSTANTIATE_TEST_SUITE_P(
    Blocks, FourOnTheFloor,
    ::testing::Values(BlockCase{Path::Driver, 512, {5632, 27648, 49667, 71702}},
                      BlockCase{Path::Driver, 4096, {5597, 27632, 49667, 71702}},
                      BlockCase{Path::Host, 512, {5632, 27648, 49667, 71702}},
                      BlockCase{Path::Host, 4096, {5597, 27632, 49667, 71702}}),
    [](const auto& info)
    { return pathName(info.param.path) + std::to_string(info.param.blockSize); });

class Playback : public ::testing::TestWithParam<Path>
{
};

INSTANTIATE_TEST_SUITE_P(Paths, Playback, ::testing::Values(Path::Driver, Path::Host),
                         [](const auto& info) { return pathName(info.param); });

TEST_P(Playback, DoubleTempoHalvesTheSpacingAndTheGate)
{
    SeqDriver d(GetParam(), 4096);
    SKIP_UNLESS_PATH_LIVE(d);
    preparePad(d.engine(), 0, kNote);
    setSteps(d.engine(), 0, {0, 4, 8, 12});
    d->doubleTempo = 1;
    d.run(44100);

    EXPECT_EQ(d.noteOnFrames(), (std::vector<int64_t>{0, 11025, 22050, 33075}));
    // A sixteenth of 2756.25 frames: G = 2755, which runs out after 44
    // ticks, at tick 2859, 61 frames before it.
    ASSERT_FALSE(d.noteOffs().empty());
    EXPECT_EQ(d.noteOffs()[0].frame, 2798);
}

TEST_P(Playback, MuteAndSoloSilenceTheirPads)
{
    struct Case
    {
        const char* name;
        bool muteA, soloA, soloB;
        size_t notesA, notesB;
    };
    const Case cases[] = {
        {"nothing", false, false, false, 4, 4},   {"A muted", true, false, false, 0, 4},
        {"B soloed", false, false, true, 0, 4},   {"A soloed", false, true, false, 4, 0},
        {"both soloed", false, true, true, 4, 4},
    };
    for (const Case& c : cases)
    {
        SeqDriver d(GetParam());
        SKIP_UNLESS_PATH_LIVE(d);
        preparePad(d.engine(), 0, 60);
        preparePad(d.engine(), 1, 62);
        setSteps(d.engine(), 0, {0, 4, 8, 12});
        setSteps(d.engine(), 1, {2, 6, 10, 14});
        if (c.muteA) d->setParameter(kParamMute + 0, 1.f);
        if (c.soloA) d->setParameter(kParamSolo + 0, 1.f);
        if (c.soloB) d->setParameter(kParamSolo + 1, 1.f);
        d.run(88200);
        EXPECT_EQ(d.noteOns(60).size(), c.notesA) << c.name;
        EXPECT_EQ(d.noteOns(62).size(), c.notesB) << c.name;
    }
}

TEST_P(Playback, StopResetsTheSteps)
{
    SeqDriver d(GetParam());
    SKIP_UNLESS_PATH_LIVE(d);
    preparePad(d.engine(), 0, kNote);
    setSteps(d.engine(), 0, {5});
    d.runTo(30208); // step 5 (27563) has played
    ASSERT_EQ(d.noteOnFrames(), (std::vector<int64_t>{27563}));

    d.setPlaying(false);
    d.run(1024);
    EXPECT_EQ(d->padLastStep[0], -1);
    EXPECT_EQ(d->padStep[0], -1);
    EXPECT_EQ(d->quarterStepNow, -1);
    EXPECT_EQ(d->quarterStepLast, -1);

    // Playing again from the same position sounds the step under it at once.
    d.setPlaying(true);
    const int64_t restart = d.frame();
    d.run(512);
    EXPECT_EQ(d.noteOnFrames(), (std::vector<int64_t>{27563, restart}));
}

TEST_P(Playback, TimingOffsetShiftsThePad)
{
    SeqDriver d(GetParam());
    SKIP_UNLESS_PATH_LIVE(d);
    preparePad(d.engine(), 0, 60);
    preparePad(d.engine(), 1, 61);
    preparePad(d.engine(), 2, 62);
    setSteps(d.engine(), 0, {0, 4});
    setSteps(d.engine(), 1, {0, 4});
    d->padTimingOffset[0] = 0.25;   // a sixteenth late
    d->padTimingOffset[1] = -0.125; // a 32nd early
    d->padTimingOffset[2] = 0.25;   // late, and no steps at all
    for (int p = 0; p < 3; ++p)
        d->updatePatternFlags(p);
    EXPECT_EQ(d->padHasSteps[2], 1); // an offset alone makes the pad follow its own position

    d.runTo(5120);
    EXPECT_EQ(d->padStep[2], 15); // at the song start the late pad is still in step 15
    d.runTo(5632);
    EXPECT_EQ(d->padStep[2], 0);
    d.run(88200 - 5632);

    // Step 0 of the early pad is at -0.125: it sounds at once; the next bar's
    // step 0 comes 2756.25 frames before 88200.
    EXPECT_EQ(d.noteOnFrames(60), (std::vector<int64_t>{5513, 27563}));
    EXPECT_EQ(d.noteOnFrames(61), (std::vector<int64_t>{0, 19294, 85444}));
}

TEST_P(Playback, ShortPatternsCycleWhileTheChainMovesPerBar)
{
    // Length 3 from step 5: steps 5, 6, 7, 5, ... on the bar grid; a chain of
    // two patterns (pattern 1 quieter) still changes every 16 sixteenths.
    SeqDriver d(GetParam(), 4096);
    SKIP_UNLESS_PATH_LIVE(d);
    preparePad(d.engine(), 0, kNote);
    d->rowVolumeScalesVelocity = 0;
    for (int k = 0; k < 2; ++k)
    {
        PatternRecord& r = d->pattern(0, 0, k);
        r.startStep = 5;
        r.length = 3;
        r.lanes[kLaneLevel][5] = k == 0 ? 1.0f : 0.5f;
    }
    d->chainLength[0][0] = 2;
    d->updatePatternFlags(0);
    d.run(3 * 88200);

    // Sixteenth k plays step 5 + k mod 3.
    std::vector<int64_t> sixteenths;
    std::vector<int32_t> velocities;
    for (int k = 0; k < 48; k += 3)
    {
        sixteenths.push_back(k);
        velocities.push_back((k / 16) % 2 == 0 ? 127 : 63);
    }
    const std::vector<MidiEvent> ons = d.noteOns();
    ASSERT_EQ(ons.size(), sixteenths.size());
    for (size_t i = 0; i < ons.size(); ++i)
    {
        EXPECT_EQ(sixteenthOf(ons[i].frame), sixteenths[i]) << i;
        EXPECT_EQ(ons[i].data2, velocities[i]) << i;
    }
}

TEST_P(Playback, PendingStepOffsetRestartsThePatternAtTheNextSixteenth)
{
    SeqDriver d(GetParam());
    SKIP_UNLESS_PATH_LIVE(d);
    preparePad(d.engine(), 0, kNote);
    setSteps(d.engine(), 0, {0});
    d.runTo(30208); // in sixteenth 5
    ASSERT_EQ(d->quarterStepNow, 5);
    d->padStepOffsetNew[0] = (d->quarterStepNow % 128) + 1; // as a channel-3 pattern key sets it
    d.run(150000 - 30208);
    // Step 0 now falls on sixteenths 6 and 22.
    EXPECT_EQ(d.noteOnFrames(), (std::vector<int64_t>{0, 33075, 121275}));
    EXPECT_EQ(d->padStepOffset[0], 6);
}

TEST(PlaybackAudio, OnsetsFallOnTheStepFrames)
{
    SeqDriver d(Path::Host);
    SKIP_UNLESS_PATH_LIVE(d);
    MorvaDSP& e = d.engine();
    preparePad(e, 0, kNote);
    setSteps(e, 0, {0, 4, 8, 12});
    // A short burst: silent again long before the next quarter.
    e.resizePlayBuffer(0, 2000);
    for (int i = 0; i < 2000 + 4; ++i)
        e.playBuffers[0].left[i] = e.playBuffers[0].right[i] = i < 1900 ? 0.5f : 0.f;
    e.padHasSample[0] = 1;
    e.padSampleLength[0] = 2000;
    d.run(88200);

    EXPECT_EQ(d.noteOnFrames(), (std::vector<int64_t>{0, 22050, 44100, 66150}));
    const std::vector<int64_t>& on = d.onsets(0);
    ASSERT_EQ(on.size(), 4u);
    const int64_t expected[4] = {0, 22050, 44100, 66150};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_GE(on[i], expected[i]);
        // The voice starts in the step's frame; its first audible sample may
        // come a frame or two later (interpolation from the start point).
        EXPECT_LE(on[i], expected[i] + 2);
    }
}

// Whatever the host does with its position (a start inside a negative bar,
// jumps back, cycles) and whatever the records hold, no count below zero
// indexes anything: positions, offsets, micro-timing, groove and repeater are
// all shaken together here, under the sanitizers in the sanitizer build.
TEST(PlaybackRobustness, NegativeCountsNeverIndexOutside)
{
    std::srand(7);
    SeqDriver d(Path::Driver, 333);
    MorvaDSP& e = d.engine();
    auto rnd = [](int n) { return std::rand() % n; };
    auto frand = []() { return (float)std::rand() / (float)RAND_MAX; };
    for (int p = 0; p < kNumPads; ++p)
    {
        preparePad(e, p, 40 + p);
        for (int k = 0; k < kNumPatternsPerChain; ++k)
        {
            PatternRecord& r = e.pattern(p, 0, k);
            for (int s = 0; s < kNumSteps; ++s)
            {
                r.lanes[kLaneLevel][s] = rnd(3) ? 0.f : frand();
                r.lanes[kLaneMicroTiming][s] = rnd(2) ? 0.5f : frand();
                r.lanes[kLaneGate][s] = frand();
                r.lanes[kLanePitch][s] = frand();
                r.stepTypes[s] = rnd(14) - 1; // includes -1 and 12, as a damaged file might
                r.stepEnables[s] = (uint8_t)rnd(2);
            }
            r.startStep = rnd(20) - 2; // also outside 0..15
            r.length = rnd(20) - 2;    // also 0, negative, above 16
        }
        e.padMode[p] = rnd(2) ? 0.f : 1.f;
        e.chainLength[0][p] = (int8_t)(rnd(12) - 2);
        e.chainRandom[0][p] = (uint8_t)rnd(2);
        e.padTimingOffset[p] = (frand() - 0.5f) * 0.5f;
        e.padStepOffsetNew[p] = rnd(130);
        e.updatePatternFlags(p);
    }
    e.shuffle = 1.f;
    e.grooveTable[3] = -0.2f;

    const double jumps[] = {-3.25, -0.01, 0.0, 12.7, -200.0, 255.99, 3.0};
    for (int round = 0; round < 28; ++round)
    {
        e.grooveType = round % 15;
        d.relocate(jumps[round % 7]);
        if (round == 9) d.setCycle(1.0, 2.5);
        if (round % 5 == 2)
        {
            // The repeater at a sixteenth, then asked to stop.
            e.repeatStopping = 0;
            e.repeatPeriod = e.repeatPeriodQuantised = e.repeatPeriodSecond = 5512;
            e.repeatPeriodThird = 5512;
            e.repeatCounterThird = 0;
            e.repeatFineGrid = (uint8_t)(round % 2);
        }
        if (round % 5 == 4) e.repeatStopRequest = 1;
        d.run(20000);
        for (int p = 0; p < kNumPads; ++p)
        {
            ASSERT_GE(e.padStep[p], -1);
            ASSERT_LT(e.padStep[p], kNumSteps);
            ASSERT_GE(e.padNextStep[p], 0);
            ASSERT_LT(e.padNextStep[p], kNumSteps);
            ASSERT_GE(e.padPattern[p], 0);
            ASSERT_LT(e.padPattern[p], kNumPatternsPerChain);
        }
    }
    for (int32_t n : sentMidi().counts)
        EXPECT_LE(n, 128);
}
