// Pattern, step and chain editing through the private indices.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tests/engine/editing/EditingHelpers.h"

using namespace morva;
using morva::test::Instance;
using morva::test::snapshot;

namespace
{

// Writes parameter values to a fresh Instance and compares the stored state, and often the value
// read back, with results worked out by hand. Tests usually prepare the state directly through s
// and rec, then act through set, because direct writes skip the side effects that the parameters
// bring, such as step flags and editor messages. Tables of cases add NaN, negative and huge values
// to the ordinary ones. Chain links and the chain lock decide whether a write reaches one pad or
// all pads, so they are set before the write under test. The later tests cover queries, grooves
// taken from a pattern or its sample, and damaged state.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Editing : ::testing::Test
{
    Instance in;
    MorvaState& s = *in.effect;

    void set(int32_t index, float v) { in->setParameter(index, v); }
    float get(int32_t index) { return in->getParameter(index); }
    PatternRecord& rec(int32_t pad) { return in->currentPattern(pad); }
    PatternRecord& rec(int32_t pad, int32_t chain, int32_t k) { return in->pattern(pad, chain, k); }
    void select(int32_t pad) { set(kParamSelectedPad, (float)pad / 16.f + 0.001f); }
    // Every pad on its own chain setting, unlinked, unlocked.
    void unlinkAll()
    {
        for (auto& l : s.chainLink)
            l = 0;
        s.chainLock = 0;
    }
};

} // namespace

TEST_F(Editing, PadPatternFollowsTheLinkAndChangesAtOnce)
{
    struct Case
    {
        float value;
        int32_t expected;
    };
    // nearest(8 v), at most 7; values that are no pattern clamp, a NaN
    // changes nothing.
    const Case cases[] = {{0.99f, 7}, {0.3f, 2}, {0.06f, 0}, {0.07f, 1},
                          {kNaN, 3},  {-4.f, 0}, {1e30f, 7}, {2.5f, 7}};
    // 0.99 gives 7.92, rounds to 8 and is held at 7; 0.06 gives 0.48 and 0.07 gives 0.56, on
    // either side of the first rounding point.
    for (const Case& c : cases)
    {
        unlinkAll();
        for (int p = 0; p < kNumPads; ++p)
            s.padQueuedPattern[p] = s.padPattern[p] = 3;
        set(kParamPadPattern + 4, c.value);
        EXPECT_EQ(s.padQueuedPattern[4], c.expected) << c.value;
        EXPECT_EQ(s.padPattern[4], c.expected) << c.value;
        // A NaN is skipped here because chainCurrentPattern is not reset between cases and still
        // holds 1 from the case before, whereas the pads were put back to 3.
        if (c.value == c.value)
        {
            EXPECT_EQ(s.chainCurrentPattern[0][4], c.expected) << c.value;
        }
        EXPECT_EQ(s.padPattern[5], 3) << "an unlinked chain moves only its pad";
        EXPECT_FLOAT_EQ(get(kParamPadPattern + 4), 0.125f * (float)c.expected);
    }

    s.chainLink[0] = 1;
    s.padChain[9] = 2; // the link of pad 4's chain rules, for every pad
    in.worker->params.clear();
    set(kParamPadPattern + 4, 5.f / 8.f);
    for (int p = 0; p < kNumPads; ++p)
    {
        EXPECT_EQ(s.padQueuedPattern[p], 5) << p;
        EXPECT_EQ(s.padPattern[p], 5) << p;
    }
    // The link was read from chain 0, but pad 9's number is kept under its own chain 2.
    EXPECT_EQ(s.chainCurrentPattern[2][9], 5);
    // The selected pad's change tells the editor to redraw its grid.
    EXPECT_EQ(in.worker->count(kMsgRefresh), 1);
}

TEST_F(Editing, SelectedPatternQueuesAndCommitMakesItCurrent)
{
    unlinkAll();
    select(6);
    set(kParamSelectedPattern, 0.99f); // truncated: 7
    EXPECT_EQ(s.padQueuedPattern[6], 7);
    EXPECT_EQ(s.padQueuedPattern[5], 0);
    EXPECT_EQ(s.padPattern[6], 0) << "no change before the commit";
    // The getter reads the queue: 7/8 = 0.875 while the current pattern is still 0.
    EXPECT_FLOAT_EQ(get(kParamSelectedPattern), 0.875f);
    char text[64] = {};
    in->getParameterDisplay(kParamSelectedPattern, text);
    // Shown from 1 upwards and padded to seven characters: queued pattern 7 appears as 8.
    EXPECT_STREQ(text, "      8");

    set(kParamSelectedPattern, 0.2f); // trunc(1.6) = 1, where the nearest would be 2
    EXPECT_EQ(s.padQueuedPattern[6], 1);
    set(kParamSelectedPattern, -1.f);
    EXPECT_EQ(s.padQueuedPattern[6], 0);
    set(kParamSelectedPattern, 7.f / 8.f);

    s.chainLink[0] = 1;
    select(2);
    set(kParamSelectedPattern, 3.f / 8.f);
    for (int p = 0; p < kNumPads; ++p)
        EXPECT_EQ(s.padQueuedPattern[p], 3) << p;

    // Pattern 3 of pad 8 has steps, pattern 0 has none.
    in->pattern(8, 0, 3).lanes[kLaneLevel][5] = 0.7f;
    // Writing the lane directly does not touch this flag; it is cleared so that a 1 can only come
    // from the commit.
    s.padHasSteps[8] = 0;
    set(kCmdCommitPatterns, 0.f);
    for (int p = 0; p < kNumPads; ++p)
    {
        EXPECT_EQ(s.padPattern[p], 3) << p;
        EXPECT_EQ(s.chainCurrentPattern[s.padChain[p]][p], 3) << p;
    }
    EXPECT_EQ(s.padHasSteps[8], 1);
}

TEST_F(Editing, PadChainFollowsTheLock)
{
    struct Case
    {
        float value;
        int32_t chain;
    };
    // nearest(12 v), at most 11: 0.95 gives 11.4 and so 11, 1 gives 12 and is held at 11, 0.04
    // gives 0.48 and so 0, 0.05 gives 0.6 and so 1. A NaN leaves the preset 4.
    const Case cases[] = {{0.5f, 6},  {1.f, 11}, {0.95f, 11}, {0.04f, 0},
                          {0.05f, 1}, {kNaN, 4}, {-3.f, 0},   {1e20f, 11}};
    for (const Case& c : cases)
    {
        unlinkAll();
        for (int p = 0; p < kNumPads; ++p)
            s.padChain[p] = 4;
        set(kParamPadChain + 3, c.value);
        EXPECT_EQ(s.padChain[3], c.chain) << c.value;
        EXPECT_EQ(s.padChain[2], 4) << c.value;
        EXPECT_FLOAT_EQ(get(kParamPadChain + 3), (float)c.chain / 12.f);
    }

    s.chainLock = 1;
    s.chainPlay[7] = 1;
    s.chainLength[9][7] = 0;
    s.chainCurrentPattern[9][7] = 4; // a one-pattern chain plays its kept pattern
    set(kParamPadChain + 3, 9.f / 12.f);
    for (int p = 0; p < kNumPads; ++p)
        EXPECT_EQ(s.padChain[p], 9) << p;
    EXPECT_EQ(s.padPattern[7], 4);
}

TEST_F(Editing, StepValuesOfTheSelectedPadsCurrentPattern)
{
    select(5);
    s.padPattern[5] = 2;
    s.padChain[5] = 1;
    PatternRecord& r = rec(5, 1, 2);
    s.padHasSteps[5] = 0;

    set(kParamStepLevel + 3, 0.6f);
    EXPECT_FLOAT_EQ(r.lanes[kLaneLevel][3], 0.6f);
    EXPECT_EQ(s.padHasSteps[5], 1);
    EXPECT_FLOAT_EQ(get(kParamStepLevel + 3), 0.6f);
    set(kParamStepLevel + 4, 0.f);
    EXPECT_EQ(s.padHasSteps[5], 1) << "a level write always marks the pad as having steps";
    set(kParamStepLevel + 3, kNaN);
    EXPECT_EQ(r.lanes[kLaneLevel][3], 0.6f) << "a value that is no level changes nothing";

    // Lane 0 shown: the lane index writes nothing and reads the other mode's levels.
    set(kParamLaneSelect, 0.f);
    // Taken after the lane choice, which itself changes shownLane.
    const auto before = snapshot(in);
    set(kParamStepLane + 2, 0.9f);
    EXPECT_TRUE(before == snapshot(in));
    EXPECT_FLOAT_EQ(get(kParamStepLane + 2), r.lanes[kLaneOtherLevel][2]);

    struct LaneCase
    {
        float select;
        int32_t shown;
    };
    // trunc(7.9 v); the record lane is the shown lane + 1.
    const LaneCase lanes[] = {{0.5f, 3}, {0.13f, 1}, {1.f, 7}, {0.8f, 6},
                              {5.f, 7},  {kNaN, 7},  {-1.f, 0}};
    // Order matters: the NaN expects 7 because an earlier case left 7. 0.5 gives 3.95 and shows 3,
    // 0.13 gives 1.027 and shows 1, so the step writes land in record lanes 4 and 2.
    for (const LaneCase& c : lanes)
    {
        set(kParamLaneSelect, c.select);
        EXPECT_EQ(s.shownLane, c.shown) << c.select;
        if (c.shown == 0) continue;
        set(kParamStepLane + 9, 0.25f);
        EXPECT_FLOAT_EQ(r.lanes[c.shown + 1][9], 0.25f) << c.select;
        EXPECT_FLOAT_EQ(get(kParamStepLane + 9), 0.25f);
    }
    set(kParamLaneSelect, 0.5f);
    EXPECT_FLOAT_EQ(get(kParamLaneSelect), 0.5f);

    // The micro-timing lane updates the pattern's flags.
    set(kParamLaneSelect, 0.8f);
    // 0.8 shows lane 6, which is record lane 7. 0.5 is the neutral timing: the flag goes up when
    // one step leaves it and must fall again when that step returns, so it has to follow the whole
    // lane and not just be set.
    for (int i = 0; i < kNumSteps; ++i)
        r.lanes[kLaneMicroTiming][i] = 0.5f;
    s.padMicroTiming[5] = 0;
    set(kParamStepLane + 1, 0.3f);
    EXPECT_EQ(s.padMicroTiming[5], 1);
    set(kParamStepLane + 1, 0.5f);
    EXPECT_EQ(s.padMicroTiming[5], 0);

    set(kParamStepFlag + 7, 0.f);
    EXPECT_EQ(r.stepEnables[7], 0);
    EXPECT_EQ(get(kParamStepFlag + 7), 0.f);
    set(kParamStepFlag + 7, 0.3f);
    EXPECT_EQ(r.stepEnables[7], 1);
    EXPECT_EQ(get(kParamStepFlag + 7), 1.f);
}

TEST_F(Editing, StepTypesAndTies)
{
    PatternRecord& r = rec(0);
    // Step i gets level 0.1 * (i % 10), so the level after a tie tells which step it was taken
    // from.
    for (int i = 0; i < kNumSteps; ++i)
        r.lanes[kLaneLevel][i] = 0.1f * (float)(i % 10);
    struct Case
    {
        int32_t step;
        float value;
        int32_t type;
        float level; // the step's level afterwards
    };
    // 0.95 gives 12 * 0.95 = 11.4 and type 11, the tie; 1 gives 12 and is held at 11. Step 0 has
    // no step before it and keeps its 0, where wrapping round to step 15 would give 0.5. Step 10
    // starts at 0 and takes 0.9 from step 9. Type 6 leaves step 4 at 0.4, then the tie makes it
    // 0.3.
    const Case cases[] = {
        {4, 0.5f, 6, 0.4f}, {4, 1.f, 11, 0.3f}, // a tie takes the previous step's level
        {0, 1.f, 11, 0.f},  {6, 0.95f, 11, 0.5f}, {8, -2.f, 0, 0.8f}, {10, 1e9f, 11, 0.9f},
    };
    for (const Case& c : cases)
    {
        set(kParamStepType + c.step, c.value);
        EXPECT_EQ(r.stepTypes[c.step], c.type) << c.step << " " << c.value;
        EXPECT_FLOAT_EQ(r.lanes[kLaneLevel][c.step], c.level) << c.step << " " << c.value;
        EXPECT_FLOAT_EQ(get(kParamStepType + c.step), (float)c.type / 11.f);
    }
}

TEST_F(Editing, StartAndLengthOfTheSelectedPattern)
{
    PatternRecord& r = rec(0);
    r.startStep = 0;
    r.startValue = 0;
    r.length = 10;

    set(kParamPatternStartVariant1, 0.5f); // 8 + 10 would run past step 16
    EXPECT_EQ(r.startStep, 0);
    EXPECT_EQ(r.startValue, 0.f);
    EXPECT_EQ(r.length, 10);

    set(kParamPatternStart, 0.5f); // the end stays after step 9
    // The end is 0 + 10 = 10, so start 8 leaves length 2; going back to 0 restores 10 because the
    // end has not moved.
    EXPECT_EQ(r.startStep, 8);
    EXPECT_EQ(r.length, 2);
    EXPECT_FLOAT_EQ(get(kParamPatternStart), 0.5f);
    set(kParamPatternStart, 0.f);
    EXPECT_EQ(r.startStep, 0);
    EXPECT_EQ(r.length, 10);

    set(kParamPatternStartVariant1, 0.25f);
    EXPECT_EQ(r.startStep, 4);
    EXPECT_EQ(r.length, 10);

    struct Case
    {
        int32_t index;
        float value;
        int32_t start, length; // before
        int32_t newStart, newLength;
    };
    // The adjusting start sets the length to old start + old length - new start, held to at least
    // 1: 0.9 moves the start from 2 to 14, and 2 + 4 - 14 = -8 becomes 1. The damaged start 40
    // counts as 15, so 15 - 7 - 4 = 4. The other start index refuses instead: 15 + 1 = 16 fits,
    // but 15 + 2 = 17 leaves the record at 0 and 2.
    const Case cases[] = {
        {kParamPatternStart, 1.f, 0, 16, 15, 1}, // start step at most 15
        {kParamPatternStart, 0.9f, 2, 4, 14, 1}, // the end would lie before the start
        {kParamPatternStart, kNaN, 6, 4, 6, 4},
        {kParamPatternStart, -1.f, 6, 4, 0, 10},
        {kParamPatternStart, 0.f, 15, 1, 0, 16},
        {kParamPatternStart, 0.3f, 40, -7, 4, 4},
        {kParamPatternStartVariant1, 1.f, 0, 1, 15, 1},
        {kParamPatternStartVariant1, 2.f, 0, 2, 0, 2},
        {kParamPatternLength, 0.5f, 0, 16, 0, 8},
        {kParamPatternLength, 1.f, 0, 3, 0, 16},
        {kParamPatternLength, 0.f, 0, 3, 0, 1},
        {kParamPatternLength, kNaN, 0, 3, 0, 3},
        {kParamPatternLength, 1e9f, 0, 3, 0, 16},
        {kParamPatternLength, 1.f, 8, 4, 8, 8}, // never past step 16
    };
    for (const Case& c : cases)
    {
        r.startStep = c.start;
        r.length = c.length;
        set(c.index, c.value);
        EXPECT_EQ(r.startStep, c.newStart) << c.index << " " << c.value;
        EXPECT_EQ(r.length, c.newLength) << c.index << " " << c.value;
        EXPECT_LE(r.startStep + r.length, 16);
        EXPECT_FLOAT_EQ(get(kParamPatternLength), 0.0625f * (float)c.newLength);
    }
}

TEST_F(Editing, AllPadsVariantsChooseTheirRecords)
{
    unlinkAll();
    select(2);
    s.padChain[2] = 3;
    s.padPattern[2] = 5;
    for (int p = 0; p < kNumPads; ++p)
    {
        // Pad 2 stays on chain 3, pattern 5; pad 4 ends on chain 4, pattern 4. The differing
        // numbers show whose chain and pattern a variant used.
        if (p != 2) s.padChain[p] = (int8_t)(p % 12);
        if (p != 2) s.padPattern[p] = p % 8;
        for (int c = 0; c < kNumChains; ++c)
            for (int k = 0; k < kNumPatternsPerChain; ++k)
            {
                rec(p, c, k).startStep = 0;
                rec(p, c, k).length = 4;
            }
    }
    auto starts = [&](int32_t pad, int32_t chain, int32_t k)
    { return rec(pad, chain, k).startStep; };

    // 794: each pad's own chain and current pattern.
    set(kParamPatternStartVariant4, 0.25f);
    for (int p = 0; p < kNumPads; ++p)
    {
        EXPECT_EQ(in->currentPattern(p).startStep, 4) << p;
        // Start 4 with the end at 0 + 4 = 4 leaves no steps, so the length is held at 1.
        EXPECT_EQ(in->currentPattern(p).length, 1) << p; // the end stays
    }
    EXPECT_EQ(starts(4, 3, 4), 0) << "pad 4 is on chain 4";

    // 753: the selected pad's chain, each pad's current pattern number.
    set(kParamPatternStartVariant2, 0.5f);
    // This variant keeps lengths: 8 + 4 = 12 fits, and so does 8 + 1 on pads 2 and 3, whose
    // records on chain 3 the first write had shortened.
    for (int p = 0; p < kNumPads; ++p)
        EXPECT_EQ(starts(p, 3, s.padPattern[p]), 8) << p;
    EXPECT_EQ(starts(4, 4, 4), 4) << "pad 4's own chain is untouched";

    // 792: the selected pad's chain and pattern number for every pad.
    set(kParamPatternLengthVariant1, 0.375f);
    for (int p = 0; p < kNumPads; ++p)
        EXPECT_EQ(rec(p, 3, 5).length, 6) << p;
    EXPECT_EQ(rec(4, 3, 4).length, 4);

    // 795, 754, 793: the eight patterns of the selected pad's chain.
    set(kParamPatternStartVariant5, 0.125f);
    set(kParamPatternLengthVariant2, 0.25f);
    // Pattern 5 comes in with length 6 and the others with 4. The length write follows the start
    // write, so all end at 4 whatever the new start did to them.
    for (int k = 0; k < kNumPatternsPerChain; ++k)
    {
        EXPECT_EQ(starts(2, 3, k), 2) << k;
        EXPECT_EQ(rec(2, 3, k).length, 4) << k;
    }
    EXPECT_EQ(starts(3, 3, 0), 0);
    set(kParamPatternStartVariant3, 0.75f);
    for (int k = 0; k < kNumPatternsPerChain; ++k)
        EXPECT_EQ(starts(2, 3, k), 12) << k;
    EXPECT_EQ(rec(2, 0, 0).startStep, 0);
}

TEST_F(Editing, UnadjustedVariantsStopAtTheFirstRefusal)
{
    select(0);
    for (int p = 0; p < kNumPads; ++p)
    {
        s.padPattern[p] = 0;
        rec(p, 0, 0).startStep = 0;
        rec(p, 0, 0).length = p == 6 ? 12 : 4;
    }
    set(kParamPatternStartVariant2, 0.5f); // 8 + 12 refuses pad 6
    // Pads 0 to 5 keep their new start, nothing is rolled back, and pads after 6 are not reached
    // although 8 + 4 would fit there.
    for (int p = 0; p < kNumPads; ++p)
        EXPECT_EQ(rec(p, 0, 0).startStep, p < 6 ? 8 : 0) << p;

    for (int k = 0; k < kNumPatternsPerChain; ++k)
    {
        rec(0, 0, k).startStep = 0;
        rec(0, 0, k).length = k == 3 ? 16 : 2;
    }
    set(kParamPatternStartVariant3, 0.0625f);
    // 0.0625 is step 1, and 1 + 16 = 17 refuses pattern 3, so patterns 4 to 7 stay at 0 though
    // their length 2 would fit.
    for (int k = 0; k < kNumPatternsPerChain; ++k)
        EXPECT_EQ(rec(0, 0, k).startStep, k < 3 ? 1 : 0) << k;
}

TEST_F(Editing, RotateOnlyForItsTwoCodes)
{
    PatternRecord& r = rec(0);
    morva::test::fillRecord(r, 0.2f, 3, 9);
    const PatternRecord original = r;

    in.worker->params.clear();
    set(kCmdRotatePattern, 17.f); // the editor's own redraw message
    set(kCmdRotatePattern, 0.f);
    set(kCmdRotatePattern, 266.5f);
    EXPECT_TRUE(morva::test::sameSteps(r, original));

    set(kCmdRotatePattern, 267.f); // one step later
    EXPECT_FLOAT_EQ(r.lanes[kLaneLevel][1], original.lanes[kLaneLevel][0]);
    // All 16 steps turn, beyond the pattern's length of 9: step 15 wraps to step 0. Start and
    // length do not turn with them.
    EXPECT_FLOAT_EQ(r.lanes[kLaneSend][0], original.lanes[kLaneSend][15]);
    EXPECT_EQ(r.stepTypes[1], original.stepTypes[0]);
    EXPECT_EQ(r.startStep, 3);
    EXPECT_EQ(r.length, 9);
    set(kCmdRotatePattern, 266.f);
    EXPECT_TRUE(morva::test::sameSteps(r, original));
    // Each rotation asks the editor to redraw the grid.
    int redraws = 0;
    for (auto& m : in.worker->params)
        redraws += m.first == kCmdRotatePattern && m.second == 17.f;
    EXPECT_EQ(redraws, 3); // the test's own 17, and one per rotation
}

TEST_F(Editing, ChainOptionsOfTheSelectedPadsChain)
{
    select(3);
    s.padChain[3] = 2;
    s.chainLink[2] = 0;

    set(kParamChainPlay, 0.f);
    EXPECT_EQ(s.chainPlay[3], 0);
    EXPECT_EQ(s.chainPlay[4], 1);
    EXPECT_EQ(get(kParamChainPlay), 0.f);

    set(kParamChainLength, 0.3f); // nearest(2.4) = 2
    EXPECT_EQ(s.chainLength[2][3], 2);
    EXPECT_EQ(s.chainLength[2][4], 0);
    EXPECT_FLOAT_EQ(get(kParamChainLength), 0.25f);
    set(kParamChainLength, 7.f);
    // Values above 1 are held at 1, so 8 is the largest length; the NaN then leaves that 8 as it
    // is.
    EXPECT_EQ(s.chainLength[2][3], 8);
    set(kParamChainLength, kNaN);
    EXPECT_EQ(s.chainLength[2][3], 8);
    set(kParamChainLength, -1.f);
    EXPECT_EQ(s.chainLength[2][3], 0);

    set(kParamChainRandom, 1.f);
    EXPECT_EQ(s.chainRandom[2][3], 1);
    EXPECT_EQ(s.chainRandom[2][4], 0);
    EXPECT_FLOAT_EQ(s.chainRandomValue, 1.f);
    EXPECT_EQ(get(kParamChainRandom), 1.f);

    // Linking copies pad 0's length of the chain to every pad.
    s.chainLength[2][0] = 5;
    set(kParamChainLink, 1.f);
    for (int p = 0; p < kNumPads; ++p)
        EXPECT_EQ(s.chainLength[2][p], 5) << p;
    EXPECT_EQ(get(kParamChainLink), 1.f);

    set(kParamChainPlay, 1.f);
    for (int p = 0; p < kNumPads; ++p)
        EXPECT_EQ(s.chainPlay[p], 1) << p;
    set(kParamChainLength, 0.375f);
    for (int p = 0; p < kNumPads; ++p)
        EXPECT_EQ(s.chainLength[2][p], 3) << p;
    EXPECT_EQ(s.chainLength[0][0], 0);

    // A linked random switch reaches each pad on its own current chain.
    for (int p = 0; p < kNumPads; ++p)
        s.padChain[p] = (int8_t)(p % 3 + 2);
    set(kParamChainRandom, 0.f);
    // Pad 3 is still selected and lands on 3 % 3 + 2 = 2, the linked chain, so the write counts as
    // linked though other pads sit on chains 3 and 4.
    for (int p = 0; p < kNumPads; ++p)
        EXPECT_EQ(s.chainRandom[p % 3 + 2][p], 0) << p;
    set(kParamChainRandom, 0.4f);
    // 0.4 switches on, so there is no rounding at one half here.
    for (int p = 0; p < kNumPads; ++p)
        EXPECT_EQ(s.chainRandom[p % 3 + 2][p], 1) << p;

    s.chainLock = 0;
    s.padChain[0] = 7;
    set(kParamChainLock, 1.f);
    // Locking takes pad 0's chain 7, although pad 3 is the selected one and is on chain 2.
    for (int p = 0; p < kNumPads; ++p)
        EXPECT_EQ(s.padChain[p], 7) << p;
    EXPECT_EQ(get(kParamChainLock), 1.f);
    set(kParamChainLock, 0.f);
    EXPECT_EQ(s.chainLock, 0);
}

TEST_F(Editing, QueriesOfChainsAndPatternFill)
{
    // Only chain 1 of pad 9 has a step.
    for (int p = 0; p < kNumPads; ++p)
        for (int c = 0; c < kNumChains; ++c)
            for (int k = 0; k < kNumPatternsPerChain; ++k)
                for (int i = 0; i < kNumSteps; ++i)
                    rec(p, c, k).lanes[kLaneLevel][i] = 0.f;
    // A faint level on the last step of one pattern is enough to mark the chain.
    rec(9, 1, 6).lanes[kLaneLevel][15] = 0.01f;
    for (int c = 0; c < kNumChains; ++c)
        EXPECT_EQ(get(kQueryChainHasSteps + c), c == 1 ? 1.f : 0.f) << c;

    select(9);
    s.padChain[9] = 1;
    PatternRecord& r = rec(9, 1, 2);
    r.length = 8;
    r.lanes[kLaneLevel][0] = 0.5f;
    r.lanes[kLaneLevel][7] = 1.f;
    r.lanes[kLaneLevel][8] = 1.f; // past the length
    EXPECT_FLOAT_EQ(get(kQueryPatternFill + 2), 0.25f);
    r.length = 0;
    EXPECT_EQ(get(kQueryPatternFill + 2), 0.f);
    r.length = 500; // a damaged length counts the 16 steps
    EXPECT_FLOAT_EQ(get(kQueryPatternFill + 2), 3.f / 16.f);
    rec(9, 1, 6).length = 15;
    EXPECT_EQ(get(kQueryPatternFill + 6), 0.f) << "step 15 lies past the length";
}

TEST_F(Editing, GrooveFromAOneShotPattern)
{
    select(1);
    s.padMode[1] = 0.f;
    PatternRecord& r = rec(1);
    r.startStep = 2;
    r.length = 4;
    for (int i = 0; i < kNumSteps; ++i)
    {
        r.lanes[kLaneMicroTiming][i] = 0.5f;
        r.lanes[kLaneLevel][i] = (float)i / 16.f;
    }
    set(kCmdGrooveType, 15.f);
    EXPECT_EQ(s.grooveType, 13);
    EXPECT_EQ(get(kCmdGrooveType), 13.f);
    // The table holds 16 timings, then 16 accents. Steps 2 to 5 of the pattern repeat: g = 5 reads
    // step 3, whose accent is 2 * 3/16 - 1 = -0.625. Neutral timing 0.5 gives 0.
    for (int g = 0; g < kNumSteps; ++g)
    {
        EXPECT_EQ(s.grooveTable[g], 0.f) << g;
        const int i = 2 + g % 4;
        EXPECT_FLOAT_EQ(s.grooveTable[16 + g], 2.f * (float)i / 16.f - 1.f) << g;
    }

    r.lanes[kLaneMicroTiming][3] = 1.f;
    set(kCmdGrooveType, 15.f);
    // Step 3 is the second of the four, so its timing shows at g = 1 and comes round again at g =
    // 5.
    EXPECT_FLOAT_EQ(s.grooveTable[1], 0.25f);
    EXPECT_FLOAT_EQ(s.grooveTable[5], 0.25f);

    struct Case
    {
        float value;
        int32_t type;
    };
    // Order matters for the two NaN rows, which keep the type before them, first 0 and then 13.
    // 12.9 is cut to 12.
    const Case cases[] = {{5.f, 5}, {12.9f, 12}, {-1.f, 0}, {kNaN, 0}, {1e9f, 13}, {kNaN, 13}};
    for (const Case& c : cases)
    {
        set(kCmdGrooveType, c.value);
        EXPECT_EQ(s.grooveType, c.type) << c.value;
    }
}

TEST_F(Editing, GrooveAccentsOfALoopPadFromItsSlices)
{
    select(0);
    s.padMode[0] = 1.f;
    PatternRecord& r = rec(0);
    r.startStep = 0;
    r.length = 16;
    for (int i = 0; i < kNumSteps; ++i)
        r.lanes[kLaneLevel][i] = 0.f;
    // A loop pad's level picks slice 16 * level - 1: 0.5 gives 7 and 1 gives 15. Level 0 picks
    // none and makes the step silent.
    r.lanes[kLaneLevel][1] = 0.5f; // slice 7: frames 700..799
    r.lanes[kLaneLevel][2] = 1.f;  // slice 15: frames 1500..1598

    // Without a sample the accent is 0, or -1 for a silent step.
    s.padHasSample[0] = 0;
    set(kCmdGrooveType, 15.f);
    EXPECT_EQ(s.grooveTable[16 + 0], -1.f);
    EXPECT_EQ(s.grooveTable[16 + 1], 0.f);

    in->resizePlayBuffer(0, 1600);
    // ASSERT stops the test here on a mismatch, since the code below writes up to frame 1599. The
    // 16 slices then start 100 frames apart.
    ASSERT_EQ(s.padPlayLength[0], 1600);
    StereoBufferPair& pair = s.playBuffers[0];
    for (int f = 0; f < 1600; ++f)
        pair.left[f] = pair.right[f] = 0.f;
    for (auto& point : s.padSlicePoints[0])
        point = 0;
    pair.right[750] = -0.25f;
    pair.left[800] = 0.9f; // the next slice
    pair.left[1550] = 0.9f;
    pair.left[1599] = 0.5f; // the last frame is outside the last slice
    s.padHasSample[0] = 1;
    set(kCmdGrooveType, 15.f);
    EXPECT_EQ(s.grooveTable[16 + 0], -1.f);
    // The peak is the largest absolute value in either channel, so -0.25 on the right counts as
    // 0.25 and gives -0.4. For the next step 2.4 * 0.9 - 1 = 1.16 is held at 1.
    EXPECT_FLOAT_EQ(s.grooveTable[16 + 1], 2.4f * 0.25f - 1.f);
    EXPECT_FLOAT_EQ(s.grooveTable[16 + 2], 1.f);

    // Slice points beyond the sample stay inside it.
    for (auto& point : s.padSlicePoints[0])
        point = 1 << 30;
    set(kCmdGrooveType, 15.f);
    // With no signal found the accent is 2.4 * 0 - 1 = -1.
    EXPECT_EQ(s.grooveTable[16 + 1], -1.f);
}

TEST_F(Editing, OutOfRangeStateAndIndicesStayInBounds)
{
    // A damaged record and a chain number outside the bank.
    s.padChain[0] = 40;
    s.padPattern[0] = -3;
    s.shownLane = 99;
    PatternRecord& r = rec(0);
    r.startStep = 70;
    r.length = 90;
    set(kParamPatternLength, 0.5f);
    EXPECT_EQ(r.length, 1) << "a damaged start counts as step 15";
    set(kParamPatternStart, 0.5f);
    EXPECT_EQ(r.startStep, 8);
    EXPECT_LE(r.startStep + r.length, 16);
    set(kParamStepLane + 3, 0.5f); // the damaged lane choice writes nothing
    EXPECT_EQ(get(kParamStepLane + 3), r.lanes[kLaneOtherLevel][3]);
    set(kParamChainLength, 0.5f);
    set(kParamChainRandom, 1.f);
    set(kParamSelectedPattern, 0.5f);
    set(kCmdCommitPatterns, 0.f);
    // 0.5 queues pattern 4 and the commit makes it current; chain 40 is treated as chain 0, so
    // that is where the number is kept.
    EXPECT_EQ(s.padPattern[0], 4);
    EXPECT_EQ(s.chainCurrentPattern[0][0], 4);

    // Indices without a role next to the editing ranges change nothing.
    for (int index : {592, 615, 744})
    {
        const auto before = snapshot(in);
        set(index, 0.5f);
        EXPECT_TRUE(before == snapshot(in)) << index;
    }
}
