// What a step does: its lanes, held erase and roll, ratchets, delayed and
// reversed hits, ties and gates, counted down at control rate; and the
// repeater's window.
//
// Frames at 120 BPM and 44.1 kHz: a sixteenth is 5512.5 frames, the full
// gate G = trunc(5512.5 x 0.9999) = 5511. Control ticks fall on frames
// 64 + 65j and lower every count by 64; a count that runs out at a tick is
// dated back by what is left of it (the MIDI frame f).
#include <gtest/gtest.h>

#include "tests/engine/sequencer/SeqDriver.h"

using namespace morva;
using namespace morva::test;

namespace
{

constexpr int32_t kNote = 64;

// A pad with step 0 set (row volume off: velocity trunc(127 x level)).
SeqDriver stepZero(int32_t type, int32_t blockSize = 4096)
{
    SeqDriver d(Path::Driver, blockSize);
    preparePad(d.engine(), 0, kNote);
    d->rowVolumeScalesVelocity = 0;
    d->currentPattern(0).stepTypes[0] = type;
    setSteps(d.engine(), 0, {0});
    return d;
}

std::vector<int64_t> framesOf(const std::vector<MidiEvent>& events)
{
    std::vector<int64_t> r;
    for (const MidiEvent& m : events)
        r.push_back(m.frame);
    return r;
}

} // namespace

TEST(StepLanes, PitchLaneToSemitones)
{
    const struct
    {
        float value;
        int32_t semitones;
    } cases[] = {{0.f, 0},     {0.03846154f, 0}, {0.03847f, -13}, {0.0385f, -12},
                 {0.04f, -12}, {0.5f, -1},       {0.55f, 1},      {1.0f, 12}};
    for (const auto& c : cases)
        EXPECT_EQ(MorvaDSP::pitchLaneToSemitones(c.value), c.semitones) << c.value;
}

TEST(StepLanes, EachLaneSetsItsResult)
{
    using Member = float(MorvaState::*)[kNumPads];
    const struct
    {
        const char* name;
        int32_t lane;
        float value;
        Member result;
        float expected;
    } cases[] = {
        {"resonance", kLaneResonance, 0.25f, &MorvaState::lane3Reso, 0.5f},
        {"pan right", kLanePan, 0.f, &MorvaState::lane5Pan, 1.f},
        {"pan a little left", kLanePan, 0.75f, &MorvaState::lane5Pan, -0.125f},
        {"gate half", kLaneGate, 0.5f, &MorvaState::padGate, 0.5f},
        {"gate 0.02 is none", kLaneGate, 0.02f, &MorvaState::padGate, 0.f},
        {"gate 0.021", kLaneGate, 0.021f, &MorvaState::padGate, 0.021f},
        {"send", kLaneSend, 0.3f, &MorvaState::lane8Send, 0.3f},
        {"cutoff", kLaneCutoff, 0.25f, &MorvaState::lane2Cutoff, 0.5f},
        {"cutoff target", kLaneCutoff, 0.25f, &MorvaState::cutoffTarget, 0.25f}, // x "Cut" 0.5
    };
    for (const auto& c : cases)
    {
        SeqDriver d = stepZero(kStepPlain);
        d->currentPattern(0).lanes[c.lane][0] = c.value;
        d.run(1);
        EXPECT_FLOAT_EQ((d.engine().*c.result)[0], c.expected) << c.name;
    }
}

TEST(StepLanes, CutoffJumpsOnlyForFallingSweeps)
{
    for (float mode : {0.f, 0.6f, 0.8f})
    {
        SeqDriver d = stepZero(kStepPlain);
        d->padFilterModMode[0] = mode;
        d->currentPattern(0).lanes[kLaneCutoff][0] = 0.25f;
        d.run(1);
        EXPECT_FLOAT_EQ(d->cutoffCurrent[0], mode == 0.6f ? 0.25f : 0.5f) << mode;
    }
}

TEST(StepLanes, PitchLaneTransposesTheMidiNote)
{
    SeqDriver d = stepZero(kStepPlain);
    d->currentPattern(0).lanes[kLanePitch][0] = 1.f;
    d.run(100);
    EXPECT_EQ(d->lane4Semitones[0], 12);
    EXPECT_EQ(d->padSemitones[0], 12);
    EXPECT_FLOAT_EQ(d->padBaseRate[0], 2.f);
    ASSERT_EQ(d.noteOns().size(), 1u);
    EXPECT_EQ(d.noteOns()[0].data1, kNote + 12);
}

TEST(StepActions, EraseAndRollHeldRewriteTheStep)
{
    SeqDriver d(Path::Driver, 4096);
    preparePad(d.engine(), 0, kNote);
    setSteps(d.engine(), 0, {0, 4});
    d->padEraseHeld[0] = 1;
    d.run(11025 + 100); // steps 0, 1, 2 pass
    d->padEraseHeld[0] = 0;
    d->padRollHeld[0] = 1;
    d.run(22050 + 100 - d.frame()); // steps 3 and 4 pass
    const PatternRecord& r = d->currentPattern(0);
    EXPECT_EQ(r.lanes[kLaneLevel][0], 0.f);
    EXPECT_EQ(r.lanes[kLaneLevel][1], 0.f);
    EXPECT_EQ(r.lanes[kLaneLevel][3], 1.f);
    EXPECT_EQ(r.lanes[kLaneLevel][4], 1.f);
    // Nothing sounds while erasing; rolled steps sound as they are written.
    EXPECT_EQ(d.noteOnFrames(), (std::vector<int64_t>{16538, 22050}));
    EXPECT_GE(d.worker().count(kMsgRefresh), 5); // the selected pad's steps are redrawn
}

TEST(StepActions, DisabledStepsNeverSound)
{
    SeqDriver d = stepZero(kStepPlain);
    d->currentPattern(0).stepEnables[0] = 0;
    d.run(11025);
    EXPECT_TRUE(d.midi().empty());
}

// A ratchet of n = type - 2 hits: each hit lasts G / n, and at this tempo
// the gap after it is below 2 frames, so the next hit follows at once.
TEST(StepActions, RatchetsSendTheirHitsWithinTheSixteenth)
{
    for (int32_t type = kStepRatchetFirst; type <= kStepRatchetLast; ++type)
    {
        SeqDriver d = stepZero(type);
        d.run(5512);
        EXPECT_EQ(d.noteOns().size(), (size_t)(type - 2)) << "type " << type;
        EXPECT_EQ(d.noteOffs().size(), (size_t)(type - 3)) << "type " << type;
        d.run(11025 - 5512);
        EXPECT_EQ(d.noteOns().size(), (size_t)(type - 2)) << "type " << type;
        EXPECT_EQ(d.noteOffs().size(), (size_t)(type - 2)) << "type " << type;
    }
}

TEST(StepActions, RatchetOfFourFrames)
{
    // Hits of 1377 frames run out 22 ticks (1430 frames) after they start,
    // 31 frames before the tick; the fourth hit ends after the sixteenth.
    SeqDriver d = stepZero(6);
    d.run(11025);
    EXPECT_EQ(framesOf(d.noteOns()), (std::vector<int64_t>{0, 1398, 2828, 4258}));
    EXPECT_EQ(framesOf(d.noteOffs()), (std::vector<int64_t>{1398, 2828, 4258, 5688}));
    // At each shared frame the note-off comes first.
    const std::vector<MidiEvent>& all = d.midi();
    ASSERT_EQ(all.size(), 8u);
    for (size_t i = 1; i + 1 < all.size(); i += 2)
    {
        EXPECT_TRUE(all[i].isNoteOff());
        EXPECT_TRUE(all[i + 1].isNoteOn());
    }
}

TEST(StepActions, RatchetWithAShortGateLeavesGaps)
{
    // Gate 0.5: G = 2756, hits of 1378 and gaps of trunc(2756.25 - 1378).
    SeqDriver d = stepZero(kStepRatchetFirst);
    d->currentPattern(0).lanes[kLaneGate][0] = 0.5f;
    d.run(11025);
    EXPECT_EQ(framesOf(d.noteOns()), (std::vector<int64_t>{0, 2829}));
    EXPECT_EQ(framesOf(d.noteOffs()), (std::vector<int64_t>{1399, 4259}));
}

TEST(StepActions, MutingARatchetEndsIt)
{
    SeqDriver d = stepZero(6);
    d.run(700);
    d->setParameter(kParamMute + 0, 1.f);
    d.run(11025 - 700);
    EXPECT_EQ(framesOf(d.noteOns()), (std::vector<int64_t>{0}));
    EXPECT_EQ(framesOf(d.noteOffs()), (std::vector<int64_t>{1398}));
    EXPECT_EQ(d->padNoteState[0], 0);
}

TEST(StepActions, DelayedHits)
{
    // Type 1 waits trunc(5512.5 / 3) = 1837 frames, type 3 trunc(11025) / 3
    // = 3675; the second hit then holds the full gate G.
    const struct
    {
        int32_t type;
        int64_t on, off;
    } cases[] = {{kStepDelayedThird, 1865, 7482}, {kStepDelayedTwoThirds, 3732, 9367}};
    for (const auto& c : cases)
    {
        SeqDriver d = stepZero(c.type);
        d.run(22050);
        EXPECT_EQ(framesOf(d.noteOns()), (std::vector<int64_t>{c.on})) << c.type;
        EXPECT_EQ(framesOf(d.noteOffs()), (std::vector<int64_t>{c.off})) << c.type;
    }
}

TEST(StepActions, ReversedStepSendsNoNote)
{
    SeqDriver d = stepZero(kStepReverse);
    d.run(11025);
    EXPECT_TRUE(d.noteOns().empty());
    EXPECT_EQ(d->padReverse[0], 1);
}

TEST(StepActions, TiesLengthenTheGate)
{
    // Each tie adds a sixteenth (5512.5, truncated after each addition) to
    // the gate; one note-on for the whole tied run.
    const struct
    {
        int32_t ties;
        int32_t gate;
        int64_t off;
    } cases[] = {{0, 5511, 5597}, {1, 11023, 11195}, {2, 16535, 16793}, {3, 22047, 22391}};
    for (const auto& c : cases)
    {
        SeqDriver d = stepZero(kStepPlain);
        for (int s = 1; s <= c.ties; ++s)
            d->currentPattern(0).stepTypes[s] = kStepTie;
        d.run(1);
        EXPECT_EQ(d->padGateCountdown[0], c.gate) << c.ties << " ties";
        d.run(44100);
        EXPECT_EQ(framesOf(d.noteOns()), (std::vector<int64_t>{0})) << c.ties << " ties";
        EXPECT_EQ(framesOf(d.noteOffs()), (std::vector<int64_t>{c.off})) << c.ties << " ties";
    }
}

TEST(StepActions, ShortGates)
{
    // Lane 6 at 0.01 gives gate 0: 32 frames, raised to 80 at the step.
    const struct
    {
        int32_t step;
        int64_t on, off;
    } cases[] = {
        {0, 0, 81},      // ticks 64 and 129: 80 - 128 = -48 at 129
        {1, 5513, 5541}, // ticks 5524 and 5589: ends inside the block, 28 frames later
    };
    for (const auto& c : cases)
    {
        SeqDriver d(Path::Driver, 512);
        preparePad(d.engine(), 0, kNote);
        d->currentPattern(0).lanes[kLaneGate][c.step] = 0.01f;
        setSteps(d.engine(), 0, {c.step});
        d.run(11025);
        EXPECT_EQ(framesOf(d.noteOns()), (std::vector<int64_t>{c.on})) << c.step;
        EXPECT_EQ(framesOf(d.noteOffs()), (std::vector<int64_t>{c.off})) << c.step;
    }
}

TEST(StepActions, PadsWithoutANoteStillCountDown)
{
    // No MIDI-out note: nothing is sent, but the step state runs as for any
    // hit (note state 1), so the pad lights follow the same hits.
    auto lights = [](SeqDriver& d)
    {
        std::vector<std::pair<int32_t, float>> r;
        for (auto& m : d.worker().params)
            if (m.first == kParamPadLight) r.push_back(m);
        return r;
    };
    SeqDriver withNote = stepZero(6);
    SeqDriver without = stepZero(6);
    without->midiOutNoteGrid[0][0] = 0;
    without.run(1);
    EXPECT_EQ(without->padNoteState[0], 1);
    EXPECT_EQ(without->padGateCountdown[0], 5511 / 4);
    withNote.run(11025);
    without.run(11025 - 1);
    EXPECT_EQ(withNote.midi().size(), 8u);
    EXPECT_TRUE(without.midi().empty());
    EXPECT_EQ(lights(without), lights(withNote));
    EXPECT_GE(lights(without).size(), 5u);
}

// ------------------------------------------------------------ repeater

namespace
{

// What the repeater index does for a straight division n (1 = half bar ..
// 8 = 1/256) from the current bar position: the period, its grid and the
// window's place in the bar.
void engageRepeater(MorvaDSP& e, int32_t n)
{
    const int32_t bar = e.samplesPerBar;
    int32_t p = (int32_t)(bar / (1 << n));
    const int32_t g = bar / 16;
    e.repeatStopping = 0;
    e.repeatPeriodThird = p;
    e.repeatFineGrid = 0;
    if (p < g + 100)
    {
        e.repeatFineGrid = n != 4;
        e.repeatPeriodThird = g;
    }
    e.repeatPeriod = e.repeatPeriodQuantised = p;
    e.repeatPeriodPending = 0;
    const int32_t pos = e.barSampleCounter;
    e.repeatCounterFirst = e.repeatCounterSecond = pos % e.repeatPeriodThird;
    e.repeatCounterThird = pos - e.repeatCounterFirst;
    e.repeatPeriodSecond = e.repeatPeriod;
}

} // namespace

TEST(Repeater, SixteenthRepeatsTheWindowStepEverySixteenth)
{
    SeqDriver d(Path::Driver, 512);
    preparePad(d.engine(), 0, 60);
    preparePad(d.engine(), 1, 61);
    setSteps(d.engine(), 0, {0});
    setSteps(d.engine(), 1, {4});
    d->padRepeatFlag[1] = 0; // pad 1 keeps its own timeline
    d.runTo(2048);
    engageRepeater(d.engine(), 4);
    d.runTo(24576);

    // The lock engages at the next sixteenth; step 0 then fires at each one.
    EXPECT_EQ(d->repeatStepLock, 1);
    EXPECT_EQ(d.noteOnFrames(60), (std::vector<int64_t>{0, 5513, 11025, 16538, 22050}));
    EXPECT_EQ(d.noteOnFrames(61), (std::vector<int64_t>{22050}));
    EXPECT_EQ(d->padPattern[0], 0);

    // A stop waits for the end of a period: the counters run in step with
    // the bar from frame 0, so the period ends at 27560, just before the
    // next sixteenth (27563). The pad then rejoins its pattern.
    d->repeatStopRequest = 1;
    d.runTo(88200 + 1024);
    EXPECT_EQ(d->repeatStepLock, 0);
    EXPECT_EQ(d->repeatPeriod, -100);
    EXPECT_EQ(d.noteOnFrames(60), (std::vector<int64_t>{0, 5513, 11025, 16538, 22050, 88200}));
}

TEST(Repeater, EighthRepeatsATwoStepWindow)
{
    SeqDriver d(Path::Driver, 512);
    preparePad(d.engine(), 0, 60);
    d->rowVolumeScalesVelocity = 0;
    d->currentPattern(0).lanes[kLaneLevel][0] = 1.f;
    d->currentPattern(0).lanes[kLaneLevel][1] = 0.5f;
    d->currentPattern(0).lanes[kLaneLevel][9] = 0.25f; // never reached while repeating
    d->updatePatternFlags(0);
    d.runTo(2048);
    engageRepeater(d.engine(), 3);
    d.runTo(66150 + 1024);

    // Steps 0 and 1 take turns on the global sixteenths.
    const std::vector<MidiEvent> ons = d.noteOns();
    ASSERT_EQ(ons.size(), 13u);
    for (size_t k = 0; k < ons.size(); ++k)
    {
        EXPECT_EQ(sixteenthOf(ons[k].frame), (int64_t)k) << k;
        EXPECT_EQ(ons[k].data2, k % 2 == 0 ? 127 : 63) << k;
    }
}
