// Whole-pad and whole-pattern edits and the waveform overviews.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "tests/engine/sequencer/SeqDriver.h"

using namespace morva;
using namespace morva::test;

namespace
{

// Gives `pad` a sample of `frames` frames: left[f] = value(f), right = -left.
template <class F> void loadSample(MorvaDSP& e, int32_t pad, int32_t frames, F value)
{
    // Both buffers get their size before the loop, since the writes below go up to frame `frames`
    // - 1 in each of them.
    e.resizePlayBuffer(pad, frames);
    e.resizeSourceBuffer(pad, frames, 0);
    e.padSourceFrames[pad] = frames;
    for (int32_t f = 0; f < frames; ++f)
    {
        e.playBuffers[pad].left[f] = value(f);
        e.playBuffers[pad].right[f] = -value(f);
        // The source buffer gets scaled values, 0.5 and 0.25 of the play buffer's left channel, so
        // a copy that mixed up the two buffers or the two channels would fail a comparison.
        e.sourceBuffers[pad].left[f] = value(f) * 0.5f;
        e.sourceBuffers[pad].right[f] = value(f) * 0.25f;
    }
    e.padHasSample[pad] = 1;
    e.padSampleLength[pad] = (float)frames;
}

// A copy of the engine's whole state, to show that nothing changed.
std::unique_ptr<char[]> snapshot(MorvaDSP& e)
{
    // Takes just the bytes of the MorvaState part. Data that the state reaches through a pointer
    // is represented by its address alone, so edits to such data don't show up in unchanged().
    std::unique_ptr<char[]> s(new char[sizeof(MorvaState)]);
    // NOLINTNEXTLINE(bugprone-undefined-memory-manipulation): reads the bytes, writes none
    std::memcpy(s.get(), static_cast<MorvaState*>(&e), sizeof(MorvaState));
    return s;
}

// Compares bytes, not values: even 0.f turning into -0.f counts as a change. The snapshot must
// come from the same engine, because addresses inside the state are compared too.
bool unchanged(MorvaDSP& e, const std::unique_ptr<char[]>& s)
{
    return std::memcmp(s.get(), static_cast<MorvaState*>(&e), sizeof(MorvaState)) == 0;
}

// Every lane, type and enable of a record differs from step to step.
void fillDistinct(PatternRecord& r, float base)
{
    // The term l * 16 + s is different for each lane and step, so a value found in the wrong place
    // gives itself away. With base 0.7, lane 2 step 5 holds 0.7 + 37 / 1000 = 0.737.
    for (int s = 0; s < kNumSteps; ++s)
    {
        for (int l = 0; l < kNumLanes; ++l)
            r.lanes[l][s] = base + (float)(l * 16 + s) / 1000.f;
        // Types run from 0 to 11 and start again at step 12; the enable is 0 on steps 0, 3, 6 and
        // so on.
        r.stepTypes[s] = s % 12;
        r.stepEnables[s] = (uint8_t)(s % 3 != 0);
    }
    // None of these three is a default (0, 0 and 16), so both a reset and an unwanted change can
    // be seen.
    r.startValue = 0.25f;
    r.startStep = 4;
    r.length = 9;
}

} // namespace

TEST(PadOps, ClearPatternRestoresTheDefaults)
{
    Instance in;
    // A reference into the engine, so the checks after clearPattern read the live record and not
    // an old copy.
    PatternRecord& r = in->pattern(3, 2, 5);
    fillDistinct(r, 0.7f);
    // The reserved words get values that clearing would never write, which lets the test tell
    // "left alone" from "reset to zero".
    for (float& v : r.reservedLanes)
        v = 9.f;
    r.reservedFlag = 7;
    std::memset(r.reservedTail, 0x5A, sizeof r.reservedTail);
    // Copied by value before the edit; comparing it later shows that clearing pattern 5 doesn't
    // spill into the next record.
    const PatternRecord neighbour = in->pattern(3, 2, 6);

    in->clearPattern(3, 2, 5);
    // One default per lane, in lane order. preparePad in SeqDriver.cpp writes the same values, so
    // the two tables have to change together.
    const float lanes[kNumLanes] = {0.f, 0.f, 0.5f, 0.5f, 0.f, 0.5f, 1.0f, 0.5f, 0.f};
    for (int s = 0; s < kNumSteps; ++s)
    {
        for (int l = 0; l < kNumLanes; ++l)
            EXPECT_EQ(r.lanes[l][s], lanes[l]) << l << " " << s;
        EXPECT_EQ(r.stepTypes[s], 0);
        EXPECT_EQ(r.stepEnables[s], 1);
    }
    EXPECT_EQ(r.startValue, 0.f);
    EXPECT_EQ(r.startStep, 0);
    EXPECT_EQ(r.length, 16);
    EXPECT_EQ(r.reservedLanes[77], 9.f); // reserved words stay as they are
    EXPECT_EQ(r.reservedFlag, 7);
    EXPECT_EQ(r.reservedTail[42], 0x5A);
    EXPECT_EQ(std::memcmp(&neighbour, &in->pattern(3, 2, 6), sizeof neighbour), 0);

    // Each of the three calls has a single index out of range and zeros or valid values elsewhere,
    // so each index check is tested on its own. The whole state must stay the same, not just one
    // record.
    const auto before = snapshot(*in.effect);
    in->clearPattern(16, 0, 0);
    in->clearPattern(0, 12, 0);
    in->clearPattern(0, 0, -1);
    EXPECT_TRUE(unchanged(*in.effect, before));
}

TEST(PadOps, RotateMovesEveryStepWithWrap)
{
    Instance in;
    // rotatePattern takes no pad: it works on the record chosen by selectedPad and that pad's
    // padChain and padPattern. These three therefore have to point at pattern (2, 1, 3), the one
    // filled below.
    in->selectedPad = 2;
    in->padChain[2] = 1;
    in->padPattern[2] = 3;
    PatternRecord& r = in->pattern(2, 1, 3);
    fillDistinct(r, 0.1f);
    const PatternRecord original = r;

    in->rotatePattern(1); // one step later
    for (int s = 0; s < kNumSteps; ++s)
    {
        // Adding 15 is a step back modulo 16 without going negative: step 0 receives old step 15,
        // and step 1 receives old step 0.
        const int from = (s + 15) % 16;
        for (int l = 0; l < kNumLanes; ++l)
            EXPECT_EQ(r.lanes[l][s], original.lanes[l][from]);
        EXPECT_EQ(r.stepTypes[s], original.stepTypes[from]);
        EXPECT_EQ(r.stepEnables[s], original.stepEnables[from]);
    }
    // Only the step contents move; the start step and the length keep the values from
    // fillDistinct.
    EXPECT_EQ(r.startStep, 4);
    EXPECT_EQ(r.length, 9);
    EXPECT_EQ(in.worker->params.back(), (std::pair<int32_t, float>(kCmdRotatePattern, 17.f)));

    // The later-then-earlier round trip must restore the record byte for byte. The next rotation
    // relies on this, because it compares with `original` again.
    in->rotatePattern(0); // and back
    EXPECT_EQ(std::memcmp(&r, &original, sizeof r), 0);

    in->rotatePattern(5); // any other value rotates earlier
    // In this direction step 0 receives old step 1, and step 15 wraps round to old step 0.
    for (int s = 0; s < kNumSteps; ++s)
        EXPECT_EQ(r.lanes[kLaneLevel][s], original.lanes[kLaneLevel][(s + 1) % 16]);
}

TEST(PadOps, SwapStepLanesExchangesTheLevelLanesOfTheCurrentChain)
{
    Instance in;
    in->padChain[6] = 4;
    // Chains 3 and 4 get the same contents, with the pattern number as base, so lane 0 step 0 of
    // pattern 7 is 7.0 and lane 1 step 0 is 7.016. Only padChain decides which chain is edited.
    for (int c : {3, 4})
        for (int k = 0; k < kNumPatternsPerChain; ++k)
            fillDistinct(in->pattern(6, c, k), (float)k);
    const PatternRecord other = in->pattern(6, 3, 2);
    // `before` is a copy and `after` below is a reference to the same record, so the pair shows
    // the state on either side of the call.
    const PatternRecord before = in->pattern(6, 4, 7);
    in->swapStepLanes(6);
    const PatternRecord& after = in->pattern(6, 4, 7);
    for (int s = 0; s < kNumSteps; ++s)
    {
        EXPECT_EQ(after.lanes[0][s], before.lanes[1][s]);
        EXPECT_EQ(after.lanes[1][s], before.lanes[0][s]);
        // Lane 2 stands for the lanes that the exchange must leave in place.
        EXPECT_EQ(after.lanes[2][s], before.lanes[2][s]);
    }
    EXPECT_EQ(std::memcmp(&other, &in->pattern(6, 3, 2), sizeof other), 0);
}

TEST(PadOps, CopyingAPadOntoItselfChangesNothing)
{
    Instance in;
    loadSample(*in.effect, 4, 500, [](int32_t f) { return (float)f / 500.f; });
    in->selectedPad = 4;
    in->copySourcePad = 4;
    // Drops whatever was recorded during the setup, so that the final check sees messages from
    // copyPad alone.
    in.worker->params.clear();
    const auto before = snapshot(*in.effect);
    in->copyPad();
    EXPECT_TRUE(unchanged(*in.effect, before));
    EXPECT_TRUE(in.worker->params.empty());
}

TEST(PadOps, CopyTakesTheSampleAndSettingsButNotThePatterns)
{
    // The cases cover a destination that must grow, one that must shrink, and one whose growth is
    // capped. In the last, the limit is 400 frames and 250 of the 1000 source frames are expected
    // to arrive.
    const struct
    {
        const char* name;
        int32_t sourceFrames, destFrames;
        int32_t maxFrames; // 0: as constructed
        int32_t copied;
    } cases[] = {
        {"into a shorter pad", 1000, 32, 0, 1000},
        {"into a longer pad", 40, 5000, 0, 40},
        {"into a pad that cannot grow that far", 1000, 32, 400, 250},
    };
    for (const auto& c : cases)
    {
        Instance in;
        MorvaDSP& e = *in.effect;
        // The ramp repeats every 97 frames, so frames copied with a small shift don't match.
        loadSample(e, 2, c.sourceFrames, [](int32_t f) { return (float)(f % 97) / 97.f; });
        // No value k / 97 equals 0.9, so any old destination frame left inside the copied range is
        // caught.
        loadSample(e, 9, c.destFrames, [](int32_t) { return 0.9f; });
        std::strcpy(e.padNames[2], "Kick");
        std::strcpy(e.padPaths[2], "/samples/kick.wav");
        e.padFileCount[2] = 3;
        e.setParameter(kParamVolume + 2, 0.5f);
        e.setParameter(kParamCutoff + 2, 0.3f);
        // Written directly instead of through setParameter, so this line updates no derived field
        // of pad 2. The filter mode and LFO speed expected on pad 9 have to be worked out during
        // the copy.
        e.padFilterType[2] = 0.7f; // band-pass
        e.padLfo[2].rate = 0.9f;
        e.padLfo[2].toPan = 0.8f;
        e.padPreCalc[2].bits = 0.4f;
        e.padSlicePoints[2][3] = 77;
        e.padMode[2] = 0.f;
        fillDistinct(e.pattern(9, 0, 0), 0.3f);
        const PatternRecord destPattern = e.pattern(9, 0, 0);
        // The limit is lowered only now, after both samples are loaded, so that it affects the
        // copy and not the setup.
        if (c.maxFrames) e.maxBufferFrames = c.maxFrames;

        e.copySourcePad = 2;
        e.selectedPad = 9;
        e.copyPad();

        EXPECT_EQ(e.padPlayLength[9], c.copied) << c.name;
        // The capacity must match exactly, which means that a longer destination shrinks: 5000
        // frames become 40 in the second case.
        EXPECT_EQ(e.playBuffers[9].capacity, c.copied) << c.name;
        // The source loop below runs up to padSourceFrames[9], so this bound is also what keeps
        // its reads inside the buffer.
        EXPECT_LE(e.padSourceFrames[9], e.sourceBuffers[9].capacity) << c.name;
        for (int32_t f = 0; f < c.copied; ++f)
        {
            // ASSERT ends the test at the first wrong frame, where EXPECT would report up to a
            // thousand of them.
            ASSERT_EQ(e.playBuffers[9].left[f], e.playBuffers[2].left[f]) << c.name << f;
            ASSERT_EQ(e.playBuffers[9].right[f], e.playBuffers[2].right[f]) << c.name << f;
        }
        for (int32_t f = 0; f < e.padSourceFrames[9]; ++f)
            ASSERT_EQ(e.sourceBuffers[9].left[f], e.sourceBuffers[2].left[f]) << c.name << f;
        EXPECT_STREQ(e.padNames[9], "Kick");
        EXPECT_STREQ(e.padPaths[9], "/samples/kick.wav");
        EXPECT_EQ(e.padFileCount[9], 3);
        // Volume 0.5 was set on pad 2; its cube, 0.5 x 0.5 x 0.5 = 0.125, must arrive along with
        // it.
        EXPECT_FLOAT_EQ(e.padVol[9], 0.5f);
        EXPECT_FLOAT_EQ(e.volCubed[9], 0.125f);
        EXPECT_FLOAT_EQ(e.padCut[9], 0.3f);
        EXPECT_EQ(e.padFilterMode[9], 2); // recomputed from the filter type
        EXPECT_EQ(e.padFilterOn[9], 1);
        EXPECT_FLOAT_EQ(e.padPreCalc[9].bits, 0.4f);
        EXPECT_EQ(e.padSlicePoints[9][3], 77);
        EXPECT_EQ(e.padLfo[9].active, 1);                  // >Pan is routed
        EXPECT_FLOAT_EQ(e.padLfo[9].cyclesPerBeat, 192.f); // recomputed for rate 0.9
        EXPECT_EQ(std::memcmp(&destPattern, &e.pattern(9, 0, 0), sizeof destPattern), 0);
        EXPECT_EQ(in.worker->params.back(), (std::pair<int32_t, float>(kMsgRefresh, 10.f)));
    }
}

TEST(PadOps, SwapExchangesSamplesOfDifferentLengths)
{
    Instance in;
    MorvaDSP& e = *in.effect;
    // One ramp rises and the other falls, so apart from frame 0 the sign alone tells which sample
    // a pad holds.
    loadSample(e, 1, 100, [](int32_t f) { return (float)f / 100.f; });
    loadSample(e, 7, 3000, [](int32_t f) { return -(float)f / 3000.f; });
    std::strcpy(e.padNames[1], "Short");
    std::strcpy(e.padNames[7], "Long");
    e.padAttack[1] = 11;
    e.padAttack[7] = 22;
    fillDistinct(e.pattern(1, 0, 0), 0.1f);
    const PatternRecord pattern1 = e.pattern(1, 0, 0);

    e.swapPads(1, 7);
    EXPECT_EQ(e.padPlayLength[1], 3000);
    EXPECT_EQ(e.padPlayLength[7], 100);
    // Unlike after copyPad, the capacity only has to be large enough here; a larger buffer is
    // accepted.
    EXPECT_GE(e.playBuffers[1].capacity, 3000);
    EXPECT_GE(e.playBuffers[7].capacity, 100);
    EXPECT_EQ(e.padSourceFrames[1], 3000);
    for (int32_t f = 0; f < 3000; ++f)
        ASSERT_EQ(e.playBuffers[1].left[f], -(float)f / 3000.f);
    for (int32_t f = 0; f < 100; ++f)
        ASSERT_EQ(e.playBuffers[7].left[f], (float)f / 100.f);
    EXPECT_STREQ(e.padNames[1], "Long");
    EXPECT_STREQ(e.padNames[7], "Short");
    EXPECT_EQ(e.padAttack[1], 22);
    EXPECT_EQ(e.padAttack[7], 11);
    EXPECT_EQ(std::memcmp(&pattern1, &e.pattern(1, 0, 0), sizeof pattern1), 0); // patterns stay
    EXPECT_TRUE(in.worker->renders.empty()); // both one-shot: nothing to re-render

    // A pad swapped with itself and a pad number off either end must each leave the state as it
    // was.
    const auto before = snapshot(e);
    e.swapPads(3, 3);
    e.swapPads(-1, 3);
    e.swapPads(3, 16);
    EXPECT_TRUE(unchanged(e, before));
}

TEST(PadOps, SwapAcrossModesKeepsEachModesLevels)
{
    Instance in;
    MorvaDSP& e = *in.effect;
    // The modes differ on purpose. The mode moves with the pad's settings while the pattern stays,
    // so each pattern must exchange lanes 0 and 1 to suit its pad's new mode.
    e.padMode[0] = 1.f; // loop
    e.padMode[5] = 0.f; // one-shot
    // With bases 0.2 and 0.6 the two pads' lane values never overlap, so a lane taken from the
    // wrong pad can't pass for the right one.
    fillDistinct(e.pattern(0, 0, 2), 0.2f);
    fillDistinct(e.pattern(5, 0, 2), 0.6f);
    const PatternRecord p0 = e.pattern(0, 0, 2);
    const PatternRecord p5 = e.pattern(5, 0, 2);

    e.swapPads(0, 5);
    EXPECT_FALSE(e.isLoopPad(0));
    EXPECT_TRUE(e.isLoopPad(5));
    for (int s = 0; s < kNumSteps; ++s)
    {
        EXPECT_EQ(e.pattern(0, 0, 2).lanes[0][s], p0.lanes[1][s]);
        EXPECT_EQ(e.pattern(0, 0, 2).lanes[1][s], p0.lanes[0][s]);
        EXPECT_EQ(e.pattern(5, 0, 2).lanes[0][s], p5.lanes[1][s]);
    }
    // Comparing the whole list checks the order and the number of requests too: one for pad 0,
    // then one for pad 5.
    EXPECT_EQ(in.worker->renders, (std::vector<std::pair<int32_t, int32_t>>{{0, 3}, {5, 3}}));
}

TEST(PadOps, NotifyPadHitLightsThePad)
{
    Instance in;
    in->notifyPadHit(3, 2);
    in->notifyPadHit(3, 0);
    // Pad 16 is out of range and must add no message, which is why the list below has two entries
    // for three calls.
    in->notifyPadHit(16, 1);
    const std::vector<std::pair<int32_t, float>> lights = {{kParamPadLight + 3, 2.f},
                                                           {kParamPadLight + 3, 0.f}};
    EXPECT_EQ(in.worker->params, lights);
}

TEST(PadOps, ClearSlicePoints)
{
    Instance in;
    for (int s = 0; s < 16; ++s)
        in->padSlicePoints[8][s] = s * 10 + 1;
    in->padSlicePoints[9][0] = 5;
    in->clearSlicePoints(8);
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ(in->padSlicePoints[8][s], 0);
    EXPECT_EQ(in->padSlicePoints[9][0], 5);
}

// ------------------------------------------------------------ overviews

TEST(Overview, OneFramePerColumnOfAShortSample)
{
    // 100 frames: column i covers frame trunc(i x 0.1736) alone.
    Instance in;
    // The right channel holds the negated ramp. Equal minimum and maximum therefore also show that
    // the left channel alone is drawn.
    loadSample(*in.effect, 0, 100, [](int32_t f) { return (float)f / 100.f; });
    in->computeOverview();
    const struct
    {
        // Column 5 gives 0.868 and stays on frame 0, column 6 gives 1.04 and moves to frame 1, and
        // column 575 gives 99.8, the last frame.
        int column, frame;
    } cases[] = {{0, 0}, {5, 0}, {6, 1}, {100, 17}, {575, 99}};
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ(in->padOverviewMax[c.column], (float)c.frame / 100.f) << c.column;
        EXPECT_FLOAT_EQ(in->padOverviewMin[c.column], (float)c.frame / 100.f) << c.column;
    }
}

TEST(Overview, ColumnsOfARamp)
{
    // 1152 frames: b = 2, column i covers frames 2i .. 2i + 2; the last
    // column stops at the end of the sample.
    Instance in;
    auto v = [](int32_t f) { return (float)(f - 576) / 1000.f; };
    loadSample(*in.effect, 3, 1152, v);
    in->selectedPad = 3;
    in->computeOverview();
    for (int i : {0, 1, 287, 574})
    {
        EXPECT_FLOAT_EQ(in->padOverviewMin[i], v(2 * i)) << i;
        // Frame 2i + 2 is also the first frame of the next column, so neighbouring columns share a
        // frame.
        EXPECT_FLOAT_EQ(in->padOverviewMax[i], v(2 * i + 2)) << i;
    }
    EXPECT_FLOAT_EQ(in->padOverviewMin[575], v(1150));
    EXPECT_FLOAT_EQ(in->padOverviewMax[575], v(1151));
}

TEST(Overview, NeverReadsPastTheBufferAndWaitsForResizes)
{
    Instance in;
    loadSample(*in.effect, 0, 64, [](int32_t) { return 0.5f; });
    // At this length a column spans about 173 frames, so column 0 takes in all 64 real ones and
    // column 575 lies far beyond them.
    in->padPlayLength[0] = 100000; // claims more than the buffer holds
    in->computeOverview();
    EXPECT_FLOAT_EQ(in->padOverviewMax[0], 0.5f);
    EXPECT_FLOAT_EQ(in->padOverviewMax[575], -1.f); // nothing there: the starting values
    EXPECT_FLOAT_EQ(in->padOverviewMin[575], 1.f);

    // The length is valid again, so buffersChanging is the only reason left to skip the work. A
    // recomputed column 0 would show the new 0.25 instead of the old 0.5.
    in->padPlayLength[0] = 64;
    in->buffersChanging = 1;
    in->playBuffers[0].left[0] = 0.25f;
    in->computeOverview();
    in->computeSliceOverview();
    EXPECT_FLOAT_EQ(in->padOverviewMax[0], 0.5f);
}

TEST(SliceOverview, OneShotPadCentredOnTheStart)
{
    // Zoom 0: 0.25 frames per column from the start point at column 288;
    // zoom 1: 2 x 1000 / 576 frames per column, four frames each.
    const struct
    {
        float zoom;
        int32_t start;
        // At zoom 0, start 100 and column 291 give 100 + 3 x 0.25 = 100.75, so frame 100; start
        // 990 and column 328 give 1000, just past the end. At zoom 1 a column advances 3.47
        // frames, so column 289 starts at 103 and reads up to 106.
        int column;
        int32_t frame; // first frame of the column, -1 for an empty column
        int32_t last;
    } cases[] = {
        {0.f, 100, 288, 100, 100}, {0.f, 100, 291, 100, 100}, {0.f, 100, 292, 101, 101},
        {0.f, 100, 284, 99, 99},   {0.f, 100, 0, 28, 28},     {0.f, 0, 284, -1, -1},
        {0.f, 0, 288, 0, 0},       {0.f, 990, 328, -1, -1},   {1.f, 100, 288, 100, 103},
        {1.f, 100, 289, 103, 106}, {1.f, 100, 0, -1, -1},
    };
    for (const auto& c : cases)
    {
        Instance in;
        loadSample(*in.effect, 0, 1000, [](int32_t f) { return (float)f / 1000.f; });
        in->padSlicePoints[0][0] = c.start;
        in->zoom = c.zoom;
        in->computeSliceOverview();
        // Empty columns hold 2 and -2, which lie outside the range of the sample; the whole-pad
        // overview uses -1 and 1 instead.
        const float hi = c.frame < 0 ? 2.f : (float)c.last / 1000.f;
        const float lo = c.frame < 0 ? -2.f : (float)c.frame / 1000.f;
        EXPECT_FLOAT_EQ(in->sliceOverviewMax[c.column], hi) << c.zoom << " " << c.column;
        EXPECT_FLOAT_EQ(in->sliceOverviewMin[c.column], lo) << c.zoom << " " << c.column;
    }
}

TEST(SliceOverview, LoopPadShowsASixtyFourthAroundTheSlice)
{
    // 36864 frames: one frame per column (two read), slices of 2304 frames,
    // the window starting 288 frames before the slice start.
    const struct
    {
        // Slice 2 starts at 2 x 2304 = 4608; adding point 10 and taking off 288 gives frame 4330
        // at column 0 and 4905 at column 575. For slice 0 with point 0, column 287 falls on frame
        // -1 and stays empty.
        int32_t slice, point;
        int column;
        int32_t frame; // -1: empty
    } cases[] = {
        {2, 10, 0, 4330}, {2, 10, 575, 4905}, {0, 0, 287, -1}, {0, 0, 288, 0}, {15, 0, 575, 34847}};
    for (const auto& c : cases)
    {
        Instance in;
        loadSample(*in.effect, 0, 36864, [](int32_t f) { return (float)f / 36864.f; });
        in->padMode[0] = 1.f;
        in->selectedSlice = c.slice;
        // On a loop pad the point is an offset from the start of its slice, not a frame counted
        // from the start of the sample.
        in->padSlicePoints[0][c.slice] = c.point;
        in->computeSliceOverview();
        // Two frames are read per column, so on this rising ramp the maximum comes from the frame
        // after the first.
        const float hi = c.frame < 0 ? 2.f : (float)(c.frame + 1) / 36864.f;
        const float lo = c.frame < 0 ? -2.f : (float)c.frame / 36864.f;
        EXPECT_FLOAT_EQ(in->sliceOverviewMax[c.column], hi) << c.slice << " " << c.column;
        EXPECT_FLOAT_EQ(in->sliceOverviewMin[c.column], lo) << c.slice << " " << c.column;
    }
}
