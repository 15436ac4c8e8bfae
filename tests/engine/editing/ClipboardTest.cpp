// Clipboard copy (825) and paste (827), within one instance and between two.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "tests/engine/editing/EditingHelpers.h"

using namespace morva;
using morva::test::fillRecord;
using morva::test::Instance;
using morva::test::sameSteps;
using morva::test::snapshot;

namespace
{

// Checks what the engine's clipboard holds after a copy command and what a paste then writes,
// driving both through setParameter and reading results straight from the engine state. The
// selected pad decides where a copy reads and where a paste writes. The usual order is to fill
// records, select and copy, overwrite the source or select another pad, then paste and compare, so
// a paste that read live data would fail. The hundreds of a command value choose a lane, the rest
// the kind. The last test runs two instances against the one clipboard they share.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Clip : ::testing::Test
{
    Instance in;
    MorvaState& s = *in.effect;

    void set(int32_t index, float v) { in->setParameter(index, v); }
    PatternRecord& rec(int32_t pad) { return in->currentPattern(pad); }
    PatternRecord& rec(int32_t pad, int32_t chain, int32_t k) { return in->pattern(pad, chain, k); }
    // The 0.001 keeps the value clear of the boundary between two pads: pad 3 sends 0.1885, and 16
    // times that is 3.016, which still truncates to 3.
    void select(int32_t pad) { set(kParamSelectedPad, (float)pad / 16.f + 0.001f); }
    void copy(float v) { set(kCmdCopy, v); }
    void paste(float v = 1.f) { set(kCmdPaste, v); }
    // The engine sent the editor this message since the last clear.
    bool sent(int32_t index, float value)
    {
        // Exact comparison over all recorded messages, so a test clears worker->params just before
        // the step it wants to check.
        for (auto& m : in.worker->params)
            if (m.first == index && m.second == value) return true;
        return false;
    }
    // Every record of every pad tells pad, chain and pattern apart.
    void fillBank()
    {
        // Pad 3, chain 2, pattern 5 gets seed 3.25, start 2 and length 3. Start is at most 3 and
        // length at most 10, so a record ends by step 13 of 16 and a paste has nothing to clamp.
        for (int p = 0; p < kNumPads; ++p)
            for (int c = 0; c < kNumChains; ++c)
                for (int k = 0; k < kNumPatternsPerChain; ++k)
                    fillRecord(rec(p, c, k), (float)p + 0.1f * (float)c + 0.01f * (float)k,
                               (p + c + k) % 4, 3 + (p + k) % 8);
    }
};

} // namespace

TEST_F(Clip, EmptyClipboardAndValuesThatAreNoCommand)
{
    EXPECT_EQ(in->getParameter(kCmdCopy), -1.f) << "a new instance starts empty";
    auto before = snapshot(in);
    paste(1.f);
    paste(2.f);
    EXPECT_TRUE(before == snapshot(in));

    copy(304.f); // kind 4, lane 3
    // The getter reports the kind minus one: kind 4 reads 3, and an empty clipboard, kind 0, reads
    // -1.
    EXPECT_EQ(in->getParameter(kCmdCopy), 3.f);
    EXPECT_EQ(s.copyLane, 3);
    // A refused value must leave the earlier copy in place. 0.5 must not be cut to 0, since 0
    // empties the clipboard and would read -1.
    for (float bad : {-5.f, kNaN, 1e9f, 850.f, -304.f, 0.5f})
    {
        copy(bad);
        EXPECT_EQ(in->getParameter(kCmdCopy), 3.f) << bad;
    }
    before = snapshot(in);
    for (float bad : {-1.f, 1e9f, 801.f, -kNaN})
    {
        paste(bad);
        EXPECT_TRUE(before == snapshot(in)) << bad;
    }
    copy(0.f);
    EXPECT_EQ(in->getParameter(kCmdCopy), -1.f);
    copy(13.f); // a kind that pastes nothing
    before = snapshot(in);
    paste(1.f);
    // The paste command may store a target lane even when the kind pastes nothing, so pasteLane is
    // put to 0 before the byte comparison.
    s.pasteLane = 0;
    EXPECT_TRUE(before == snapshot(in));

    copy(2.f);
    in->resetEngine();
    EXPECT_EQ(in->getParameter(kCmdCopy), -1.f);
    // Filled again, otherwise the check after initKit would pass on the clipboard that resetEngine
    // had already emptied.
    copy(2.f);
    in->initKit();
    EXPECT_EQ(in->getParameter(kCmdCopy), -1.f);
}

TEST_F(Clip, GraphCopyOfALaneIntoTheLevelsOfALoopPad)
{
    select(4);
    s.padMode[4] = 1.f;
    PatternRecord& r = rec(4);
    fillRecord(r, 0.2f, 0, 16);
    // A loop pad takes pasted levels in sixteenths, cut downwards: 0.3 gives trunc(4.8) / 16 =
    // 0.25, 0.55 gives 0.5, 0.99 gives 0.9375 and 0.0624 falls to 0.
    const float reso[4] = {0.3f, 0.55f, 0.99f, 0.0624f};
    for (int i = 0; i < kNumSteps; ++i)
        r.lanes[kLaneResonance][i] = reso[i % 4];
    const PatternRecord original = r;

    copy(201.f); // the resonance row
    EXPECT_EQ(in->getParameter(kCmdCopy), 0.f);
    // Flattening the source after the copy shows that the pasted values come from the clipboard.
    for (int i = 0; i < kNumSteps; ++i)
        r.lanes[kLaneResonance][i] = 0.5f;
    in.worker->params.clear();
    paste(1.f); // into the levels
    for (int i = 0; i < kNumSteps; ++i)
        EXPECT_FLOAT_EQ(r.lanes[kLaneLevel][i], std::trunc(16.f * reso[i % 4]) / 16.f) << i;
    EXPECT_EQ(s.pasteLane, 0);
    for (int i = 0; i < kNumSteps; ++i)
        EXPECT_EQ(r.lanes[kLaneResonance][i], 0.5f);
    EXPECT_EQ(std::memcmp(r.stepTypes, original.stepTypes, sizeof r.stepTypes), 0);
    EXPECT_EQ(std::memcmp(r.stepEnables, original.stepEnables, sizeof r.stepEnables), 0);
    EXPECT_EQ(in.worker->count(kMsgRefresh), 1);
    EXPECT_TRUE(sent(kMsgRefresh, 10.f));
}

TEST_F(Clip, GraphCopyOfTheLevelsIntoThePitchLane)
{
    select(1);
    s.padMode[1] = 0.f;
    PatternRecord& r = rec(1);
    fillRecord(r, 0.3f, 0, 16);
    for (int i = 0; i < kNumSteps; ++i)
        r.lanes[kLaneLevel][i] = (float)i / 15.f;
    copy(1.f); // lane 0: the copied levels, not lane 1
    for (int i = 0; i < kNumSteps; ++i)
        r.lanes[kLaneLevel][i] = 0.f;
    // The paste value carries its target lane as the copy value does: 301 is lane 3.
    paste(301.f);
    EXPECT_EQ(s.pasteLane, 3);
    for (int i = 0; i < kNumSteps; ++i)
    {
        const float v = (float)i / 15.f;
        // Pitch goes to the nearest of 26 equal steps: for i = 7, 26 * 0.4667 + 0.5 = 12.63, cut
        // to 12, gives 12/26 = 0.4615.
        EXPECT_FLOAT_EQ(r.lanes[kLanePitch][i], std::trunc(26.f * v + 0.5f) / 26.f) << i;
        EXPECT_EQ(r.lanes[kLaneLevel][i], 0.f);
    }
    // A one-shot pad's levels keep their fractions.
    paste(1.f);
    EXPECT_FLOAT_EQ(r.lanes[kLaneLevel][7], 7.f / 15.f);
}

TEST_F(Clip, PageOfThisPadOntoAnotherPad)
{
    select(3);
    s.padChain[3] = 2;
    s.padPattern[3] = 6;
    fillRecord(rec(3), 0.4f, 4, 5);
    const PatternRecord copied = rec(3);
    copy(2.f);
    fillRecord(rec(3), 0.9f, 0, 16); // later edits of the source do not matter

    select(9);
    // The target is the pad's own current place, chain 7 and pattern 1, not the chain 2 and
    // pattern 6 the page came from.
    s.padChain[9] = 7;
    s.padPattern[9] = 1;
    in.worker->params.clear();
    paste(1.f);
    EXPECT_TRUE(sameSteps(rec(9, 7, 1), copied));
    // sameSteps leaves startValue out, so it is checked here: start 4 of 16 is 0.25.
    EXPECT_FLOAT_EQ(rec(9, 7, 1).startValue, 0.25f);
    EXPECT_TRUE(sent(kMsgRefresh, 1.0f));
    EXPECT_EQ(s.padHasSteps[9], 1);

    // A copied length of 0 pastes as 1; a damaged start stays inside the steps.
    select(3);
    rec(3).length = 0;
    rec(3).startStep = 99;
    copy(2.f);
    select(9);
    paste(1.f);
    EXPECT_EQ(rec(9).length, 1);
    EXPECT_EQ(rec(9).startStep, 15);
}

TEST_F(Clip, PageOfAllPadsUsesTheSourcePatternNumber)
{
    fillBank();
    select(0);
    s.padPattern[0] = 2;
    s.padChain[7] = 1;
    s.padPattern[7] = 5;
    // Pad 7 is read from its own chain 1 but at the selected pad's pattern number 2; the paste
    // then goes to pad 7's own current pattern 5.
    const PatternRecord seven = rec(7, 1, 2);
    const PatternRecord zero = rec(0, 0, 2);
    copy(3.f);
    paste(1.f);
    EXPECT_TRUE(sameSteps(rec(7, 1, 5), seven));
    EXPECT_TRUE(sameSteps(rec(0, 0, 2), zero));
}

TEST_F(Clip, PatternsOfThisPadIntoTheSelectedPadsChain)
{
    fillBank();
    select(3);
    s.padChain[3] = 5;
    PatternRecord source[8];
    for (int k = 0; k < 8; ++k)
        source[k] = rec(3, 5, k);
    copy(4.f);

    select(10);
    s.padChain[10] = 2;
    const PatternRecord other = rec(10, 3, 0);
    paste(1.f);
    for (int k = 0; k < 8; ++k)
        EXPECT_TRUE(sameSteps(rec(10, 2, k), source[k])) << k;
    EXPECT_TRUE(sameSteps(rec(10, 3, 0), other));
}

TEST_F(Clip, ChainKindsRestoreWithAndWithoutChainSettings)
{
    fillBank();
    auto settle = [&]
    {
        for (int p = 0; p < kNumPads; ++p)
        {
            // Pads spread over chains 0 to 2 with differing settings: pad 7 gets chain 1, length
            // 7, random 1, position 0 and pattern 2.
            s.padChain[p] = (int8_t)(p % 3);
            s.chainLength[p % 3][p] = (int8_t)(p % 8);
            s.chainRandom[p % 3][p] = (uint8_t)(p % 2);
            s.chainCurrentPattern[p % 3][p] = (uint8_t)(p % 7);
            s.padPattern[p] = p % 5;
        }
        s.chainLink[1] = 0;
    };
    settle();
    PatternRecord saved[kNumPads][8];
    for (int p = 0; p < kNumPads; ++p)
        for (int k = 0; k < 8; ++k)
            saved[p][k] = rec(p, p % 3, k);

    auto scramble = [&]
    {
        for (int p = 0; p < kNumPads; ++p)
        {
            for (int k = 0; k < 8; ++k)
                fillRecord(rec(p, p % 3, k), 0.77f, 0, 16);
            s.chainLength[p % 3][p] = 0;
            s.chainRandom[p % 3][p] = 0;
            s.chainCurrentPattern[p % 3][p] = 0;
            s.padQueuedPattern[p] = 0;
        }
        s.chainLink[1] = 1;
    };
    auto patternsBack = [&]
    {
        for (int p = 0; p < kNumPads; ++p)
            for (int k = 0; k < 8; ++k)
                if (!sameSteps(rec(p, p % 3, k), saved[p][k])) return false;
        return true;
    };

    // Kind 20 brings back the patterns alone; 21 and 5 also bring back the chain settings. settle
    // resets only the settings, so a later round relies on the previous paste having restored the
    // records.
    for (float kind : {20.f, 21.f, 5.f})
    {
        settle();
        copy(kind);
        scramble();
        in.worker->params.clear();
        paste(1.f);
        EXPECT_TRUE(patternsBack()) << kind;
        const bool settings = kind != 20.f;
        for (int p = 0; p < kNumPads; ++p)
        {
            EXPECT_EQ(s.chainLength[p % 3][p], settings ? p % 8 : 0) << kind << " " << p;
            EXPECT_EQ(s.chainRandom[p % 3][p], settings ? p % 2 : 0) << kind << " " << p;
            EXPECT_EQ(s.chainCurrentPattern[p % 3][p], settings ? p % 7 : 0) << kind;
            // settle writes padPattern and scramble clears only the queue, so the p % 5 found here
            // is the current pattern number, put into the queue.
            EXPECT_EQ(s.padQueuedPattern[p], settings ? p % 5 : 0) << kind << " " << p;
        }
        EXPECT_EQ(s.chainLink[1], settings ? 0 : 1) << kind;
        EXPECT_TRUE(sent(kMsgRefresh, 10.f));
    }
}

namespace
{

// Gives a pad a constant signal, so one frame is enough to tell whose sample it holds. The buffers
// must be resized before the loop writes to them; the play length is not set here but comes with
// resizePlayBuffer. The name must fit the pad's name array, as strcpy does not check.
void giveSample(MorvaDSP& e, int32_t pad, int32_t frames, float value, const char* name, float mode)
{
    e.resizePlayBuffer(pad, frames);
    e.resizeSourceBuffer(pad, frames, 0);
    e.padSourceFrames[pad] = frames;
    for (int f = 0; f < frames; ++f)
    {
        e.playBuffers[pad].left[f] = e.playBuffers[pad].right[f] = value;
        e.sourceBuffers[pad].left[f] = e.sourceBuffers[pad].right[f] = value;
    }
    std::strcpy(e.padNames[pad], name);
    e.padHasSample[pad] = 1;
    e.padMode[pad] = mode;
}

} // namespace

TEST_F(Clip, PadAndSwapAllPatternsExchangesEverything)
{
    fillBank();
    giveSample(*in.effect, 2, 400, 0.25f, "Kick", 1.f); // a loop pad
    giveSample(*in.effect, 5, 900, -0.5f, "Snare", 0.f);
    s.padChain[2] = 1;
    s.padChain[5] = 4;
    for (int c = 0; c < kNumChains; ++c)
    {
        s.chainLength[c][2] = (int8_t)(c % 8);
        s.chainLength[c][5] = (int8_t)((c + 3) % 8);
        // Only pad 2 gets the random flag and only pad 5 the positions, so a one-way copy would
        // leave a wrong value on the other side.
        s.chainRandom[c][2] = 1;
        s.chainCurrentPattern[c][5] = (uint8_t)(c % 8);
    }
    s.padQueuedPattern[2] = 3;
    s.padQueuedPattern[5] = 6;
    const auto old = std::make_unique<PatternBank>(s.patternBank);

    select(2);
    copy(8.f);
    // The copy remembers the pad number; the exchange itself happens in the paste, with the pad
    // selected by then.
    EXPECT_EQ(s.copySourcePad, 2);
    select(5);
    in.worker->params.clear();
    paste(1.f);

    EXPECT_STREQ(s.padNames[5], "Kick");
    EXPECT_STREQ(s.padNames[2], "Snare");
    EXPECT_EQ(s.padPlayLength[5], 400);
    EXPECT_EQ(s.playBuffers[5].left[10], 0.25f);
    EXPECT_TRUE(in->isLoopPad(5));
    EXPECT_FALSE(in->isLoopPad(2));
    for (int c = 0; c < kNumChains; ++c)
    {
        for (int k = 0; k < 8; ++k)
        {
            EXPECT_TRUE(sameSteps(rec(5, c, k), old->records[2][c][k])) << c << " " << k;
            EXPECT_TRUE(sameSteps(rec(2, c, k), old->records[5][c][k])) << c << " " << k;
        }
        EXPECT_EQ(s.chainLength[c][5], c % 8);
        EXPECT_EQ(s.chainLength[c][2], (c + 3) % 8);
        EXPECT_EQ(s.chainRandom[c][5], 1);
        EXPECT_EQ(s.chainRandom[c][2], 0);
        EXPECT_EQ(s.chainCurrentPattern[c][2], c % 8);
    }
    EXPECT_EQ(s.padQueuedPattern[5], 3);
    EXPECT_EQ(s.padQueuedPattern[2], 6);
    EXPECT_TRUE(sent(kMsgRefresh, 10.f));
}

TEST_F(Clip, PadSwapLeavesThePatternsWithTheirPads)
{
    fillBank();
    giveSample(*in.effect, 2, 400, 0.25f, "Kick", 0.f);
    giveSample(*in.effect, 5, 900, -0.5f, "Snare", 0.f);
    const PatternRecord two = rec(2, 0, 0);
    select(2);
    copy(7.f);
    select(5);
    paste(1.f);
    EXPECT_STREQ(s.padNames[5], "Kick");
    EXPECT_STREQ(s.padNames[2], "Snare");
    EXPECT_TRUE(sameSteps(rec(2, 0, 0), two));

    // Kind 6 copies the selected pad from the copy source.
    select(5);
    copy(6.f);
    select(11);
    paste(1.f);
    EXPECT_STREQ(s.padNames[11], "Kick");
    EXPECT_EQ(s.padPlayLength[11], 400);
}

TEST(ClipShared, OneClipboardForEveryInstance)
{
    auto a = std::make_unique<Instance>();
    auto b = std::make_unique<Instance>();
    MorvaState& sa = *a->effect;
    MorvaState& sb = *b->effect;

    (*a)->setParameter(kParamSelectedPad, 3.f / 16.f + 0.001f);
    sa.padPattern[3] = 4;
    fillRecord((*a)->currentPattern(3), 0.6f, 2, 7);
    (*a)->setParameter(kCmdCopy, 2.f);
    EXPECT_EQ((*b)->getParameter(kCmdCopy), 1.f) << "the other instance sees the copy";

    (*b)->setParameter(kParamSelectedPad, 12.f / 16.f + 0.001f);
    (*b)->setParameter(kCmdPaste, 1.f);
    EXPECT_TRUE(sameSteps((*b)->currentPattern(12), (*a)->currentPattern(3)));

    // Graph copies keep their lane for the other instance.
    for (int i = 0; i < kNumSteps; ++i)
        (*a)->currentPattern(3).lanes[kLaneGate][i] = 0.125f;
    (*a)->setParameter(kCmdCopy, 501.f);
    // Clears b's own lane memory: the copied lane, 5, has to come with the shared clipboard.
    sb.copyLane = 0;
    (*b)->setParameter(kCmdPaste, 1.f);
    // 0.125 is 2/16, so it survives the cut to sixteenths and the check holds for either mode of
    // pad 12.
    for (int i = 0; i < kNumSteps; ++i)
        EXPECT_FLOAT_EQ((*b)->currentPattern(12).lanes[kLaneLevel][i], 0.125f) << i;

    // Pad copies belong to the instance that made them.
    std::strcpy(sa.padNames[3], "Ride");
    (*a)->setParameter(kCmdCopy, 6.f);
    const auto before = snapshot(*b);
    (*b)->setParameter(kCmdPaste, 1.f);
    sb.pasteLane = 0;
    EXPECT_TRUE(before == snapshot(*b));

    // A new instance empties it for all.
    auto c = std::make_unique<Instance>();
    EXPECT_EQ((*a)->getParameter(kCmdCopy), -1.f);
    EXPECT_EQ((*b)->getParameter(kCmdCopy), -1.f);
    (void)sa;
}
