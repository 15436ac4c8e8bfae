// Chains of patterns (sequential, random, linked pads), queued pattern
// changes and the pattern flags.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/engine/sequencer/SeqDriver.h"

using namespace morva;
using namespace morva::test;

namespace
{

constexpr int64_t kBar = 88200; // frames per bar at 120 BPM and 44.1 kHz

// Pattern k of the pad's chain 0 plays step 0 at level (k + 1) / 8, so the
// velocity of a note tells which pattern played it (row volume off:
// velocity trunc(level x 127)).
void patternsByVelocity(MorvaDSP& e, int32_t pad, int32_t note)
{
    preparePad(e, pad, note);
    e.rowVolumeScalesVelocity = 0;
    for (int k = 0; k < kNumPatternsPerChain; ++k)
        e.pattern(pad, 0, k).lanes[kLaneLevel][0] = (float)(k + 1) / 8.f;
    e.updatePatternFlags(pad);
}

int32_t velocityOf(int32_t pattern)
{
    return (int32_t)((float)(pattern + 1) / 8.f * 127.f);
}

// The pattern each bar played, from the velocities of its notes.
std::vector<int32_t> patternsPlayed(const SeqDriver& d, int32_t note)
{
    std::vector<int32_t> r;
    for (const MidiEvent& m : d.noteOns(note))
        for (int k = 0; k < kNumPatternsPerChain; ++k)
            if (m.data2 == velocityOf(k)) r.push_back(k);
    return r;
}

} // namespace

TEST(Chains, TwoPatternChainAlternatesPerBar)
{
    SeqDriver d(Path::Driver, 4096);
    preparePad(d.engine(), 0, 60);
    d->pattern(0, 0, 0).lanes[kLaneLevel][0] = 1.f; // pattern 0: the downbeat
    d->pattern(0, 0, 1).lanes[kLaneLevel][8] = 1.f; // pattern 1: the middle of the bar
    d->chainLength[0][0] = 2;
    d->updatePatternFlags(0);
    d.run(4 * kBar);
    std::vector<int64_t> sixteenths;
    for (int64_t f : d.noteOnFrames())
        sixteenths.push_back(sixteenthOf(f));
    EXPECT_EQ(sixteenths, (std::vector<int64_t>{0, 16 + 8, 32, 48 + 8}));
    EXPECT_EQ(d->chainCurrentPattern[0][0], 1);
}

TEST(Chains, RandomChainOfTwoAlternatesWhateverRandGives)
{
    for (unsigned seed : {1u, 2u, 99u})
    {
        std::srand(seed);
        SeqDriver d(Path::Driver, 4096);
        patternsByVelocity(d.engine(), 0, 60);
        d->chainLength[0][0] = 2;
        d->chainRandom[0][0] = 1;
        d.run(6 * kBar);
        // Two draws equal to the current pattern give way to the next one.
        EXPECT_EQ(patternsPlayed(d, 60), (std::vector<int32_t>{1, 0, 1, 0, 1, 0})) << seed;
    }
}

TEST(Chains, RandomChainFollowsRand)
{
    const unsigned seed = 1234;
    const int32_t n = 3;
    // The draws the chain makes at each bar: rand() mod n, drawn again when
    // it repeats the current pattern, and then moved on by one.
    std::srand(seed);
    std::vector<int32_t> expected;
    int32_t current = 0;
    for (int bar = 0; bar < 8; ++bar)
    {
        int32_t r = std::rand() % n;
        if (r == current)
        {
            r = std::rand() % n;
            if (r == current) r = (r + 1) % n;
        }
        expected.push_back(current = r);
    }

    SeqDriver d(Path::Driver, 4096);
    patternsByVelocity(d.engine(), 0, 60);
    d->chainLength[0][0] = (int8_t)n;
    d->chainRandom[0][0] = 1;
    std::srand(seed);
    d.run(8 * kBar);
    EXPECT_EQ(patternsPlayed(d, 60), expected);
}

TEST(Chains, LinkedPadsFollowTheLowestPadOfTheChain)
{
    std::srand(5);
    SeqDriver d(Path::Driver, 4096);
    for (int p = 0; p < 3; ++p)
    {
        patternsByVelocity(d.engine(), p, 60 + p);
        d->chainLength[0][p] = 5;
        d->chainRandom[0][p] = 1;
    }
    d->padChain[2] = 1; // pad 2 plays chain 1: not linked with chain 0's pads
    for (int k = 0; k < kNumPatternsPerChain; ++k)
        d->pattern(2, 1, k).lanes[kLaneLevel][0] = (float)(k + 1) / 8.f;
    d->chainLength[1][2] = 5;
    d->chainRandom[1][2] = 1;
    d->updatePatternFlags(2);
    d.run(12 * kBar);

    const std::vector<int32_t> lead = patternsPlayed(d, 60);
    ASSERT_EQ(lead.size(), 12u);
    EXPECT_EQ(patternsPlayed(d, 61), lead);
    EXPECT_NE(patternsPlayed(d, 62), lead); // twelve independent draws of five
    for (size_t i = 1; i < lead.size(); ++i)
        EXPECT_NE(lead[i], lead[i - 1]);
}

TEST(Chains, UnlinkedChainsDrawForEachPad)
{
    std::srand(5);
    SeqDriver d(Path::Driver, 4096);
    for (int p = 0; p < 2; ++p)
    {
        patternsByVelocity(d.engine(), p, 60 + p);
        d->chainLength[0][p] = 5;
        d->chainRandom[0][p] = 1;
    }
    d->chainLink[0] = 0;
    d.run(12 * kBar);
    EXPECT_NE(patternsPlayed(d, 61), patternsPlayed(d, 60));
}

TEST(Chains, ChainWithoutLengthKeepsItsPattern)
{
    SeqDriver d(Path::Driver, 4096);
    patternsByVelocity(d.engine(), 0, 60);
    d->chainCurrentPattern[0][0] = 3;
    d->padQueuedPattern[0] = 3;
    d.run(3 * kBar);
    EXPECT_EQ(patternsPlayed(d, 60), (std::vector<int32_t>{3, 3, 3}));
}

TEST(Chains, WhatHoldsAChainAtTheBar)
{
    const struct
    {
        const char* name;
        uint8_t chainPlay;
        int32_t repeatPeriod;
        uint8_t repeated;
        int32_t queued; // at the start of bar 1 of a two-pattern chain
    } cases[] = {
        {"playing", 1, -1, 1, 1},
        {"chain play off", 0, -1, 1, 0},
        {"repeater running, pad repeated", 1, 5512, 1, 0},
        {"repeater running, pad not repeated", 1, 5512, 0, 1},
    };
    for (const auto& c : cases)
    {
        test::Instance in;
        in->chainLength[0][0] = 2;
        in->chainPlay[0] = c.chainPlay;
        in->repeatPeriod = c.repeatPeriod;
        in->padRepeatFlag[0] = c.repeated;
        in->padLastStep[0] = 16;
        in->chooseNextPattern(0);
        EXPECT_EQ(in->padQueuedPattern[0], c.queued) << c.name;
    }
}

TEST(Chains, QueuedPatternBecomesCurrentAtTheNextStep)
{
    SeqDriver d(Path::Driver, 512);
    preparePad(d.engine(), 0, 60);
    d->rowVolumeScalesVelocity = 0;
    for (int s = 0; s < kNumSteps; ++s)
    {
        d->pattern(0, 0, 0).lanes[kLaneLevel][s] = 1.f;
        d->pattern(0, 0, 1).lanes[kLaneLevel][s] = 0.5f;
    }
    d->updatePatternFlags(0);
    d.runTo(30208); // inside sixteenth 5
    d->padQueuedPattern[0] = 1;
    d.worker().params.clear();
    d.run(33075 + 100 - 30208);

    const std::vector<MidiEvent> ons = d.noteOns();
    ASSERT_EQ(ons.size(), 7u);
    EXPECT_EQ(ons[5].data2, 127);
    EXPECT_EQ(ons[6].frame, 33075);
    EXPECT_EQ(ons[6].data2, 63);
    EXPECT_EQ(d->padPattern[0], 1);
    EXPECT_EQ(d->chainCurrentPattern[0][0], 1);
    // The selected pad asks the editor for its pattern view.
    EXPECT_GE(d.worker().count(kMsgRefresh), 1);
    bool sawPatternRefresh = false;
    for (auto& m : d.worker().params)
        sawPatternRefresh |= m.first == kMsgRefresh && m.second == 0.99f;
    EXPECT_TRUE(sawPatternRefresh);
}

TEST(Chains, ChainParameterMovesLockedPadsTogether)
{
    for (uint8_t lock : {1, 0})
    {
        Instance in;
        in->chainLock = lock;
        in->selectedPad = 2;
        for (int p = 0; p < kNumPads; ++p)
            in->chainCurrentPattern[5][p] = (uint8_t)(p % 8);
        in->chainLength[5][3] = 2; // a sequential chain, stopped: its first pattern
        in->setParameter(kParamChain, 5.f / 12.f);
        for (int p = 0; p < kNumPads; ++p)
        {
            const bool moved = lock || p == 2;
            EXPECT_EQ(in->padChain[p], moved ? 5 : 0) << (int)lock << " " << p;
            EXPECT_EQ(in->padPattern[p], moved ? (p == 3 ? 0 : p % 8) : 0) << (int)lock << " " << p;
        }
    }
}

TEST(Chains, ResynchronisationRequestSetsTheBarCounter)
{
    test::Instance in;
    in->samplesPerBar = 88200;
    const struct
    {
        int32_t q;
        int32_t counter;
    } cases[] = {{0, 0}, {5, 27560}, {21, 27560}, {-3, 0}};
    for (const auto& c : cases)
    {
        in->quarterStepNow = c.q;
        in->barSampleCounter = 123;
        in->chooseNextPattern(16);
        EXPECT_EQ(in->barSampleCounter, c.counter) << c.q;
    }
}

TEST(Chains, PatternFlags)
{
    const struct
    {
        const char* name;
        float level;   // written to step 9
        float lane7;   // written to step 2
        double offset; // timing offset
        uint8_t steps, micro;
    } cases[] = {
        {"empty", 0.f, 0.5f, 0.0, 0, 0},
        {"level at the threshold", 0.002f, 0.5f, 0.0, 1, 0},
        {"level below it", 0.0019f, 0.5f, 0.0, 0, 0},
        {"timing offset only", 0.f, 0.5f, 0.1, 1, 0},
        {"micro-timing", 0.f, 0.4f, 0.0, 0, 1},
    };
    for (const auto& c : cases)
    {
        test::Instance in;
        preparePad(*in.effect, 3, 60);
        PatternRecord& r = in->currentPattern(3);
        r.lanes[kLaneLevel][9] = c.level;
        r.lanes[kLaneMicroTiming][2] = c.lane7;
        in->padTimingOffset[3] = c.offset;
        in->updatePatternFlags(3);
        EXPECT_EQ(in->padHasSteps[3], c.steps) << c.name;
        EXPECT_EQ(in->padMicroTiming[3], c.micro) << c.name;
    }
}
