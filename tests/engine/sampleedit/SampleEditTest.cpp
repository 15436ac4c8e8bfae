// Sample editing commands of the selected pad: PreCalc values, pad mode,
// loop settings, crop, slice points, envelope points and the zoom window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/engine/render/SoundKit.h"

using namespace morva;
using morva::test::installSample;
using morva::test::Instance;
using morva::test::ramp;

namespace
{

// A pad that plays a sound file: sample, path and mode.
void soundFilePad(Instance& in, int pad, int frames, float mode)
{
    // The ramp makes every frame different, so a moved or cut sample can be recognised.
    installSample(*in.effect, pad, ramp(frames, 0.f, 1.f));
    std::strcpy(in->padPaths[pad], "/samples/loop.wav");
    in->padMode[pad] = mode;
}

void select(Instance& in, int pad)
{
    // Sixteenths are exact in a float, so the pad number survives the conversion to a parameter
    // value and back.
    in->setParameter(kParamSelectedPad, (float)pad / 16.f);
}

} // namespace

// One float carries three things: the thousands name the field, the rest is the value, and an
// added 50000 addresses all pads. 3000.25 is field 3 with 0.25 for the selected pad; 53000.25 is
// the same for every pad that is not protected.
TEST(PreCalcValue, FieldAndValueReachSelectedOrAllUnprotectedPads)
{
    struct Case
    {
        float value;
        bool all;
        float PreCalcSettings::*field;
        float expect;
    } cases[] = {
        {3000.25f, false, &PreCalcSettings::ringMod, 0.25f},
        {53000.25f, true, &PreCalcSettings::ringMod, 0.25f},
        {0.3125f, false, &PreCalcSettings::pitch, 0.3125f},
        {11999.5f, false, &PreCalcSettings::bendAmount, 999.5f},
        {19000.75f, false, &PreCalcSettings::snap, 0.75f},
    };
    for (const Case& c : cases)
    {
        Instance in;
        select(in, 5);
        // Pad 9 is protected and must be passed over even when the command addresses all pads.
        in->padStretchProtect[9] = 1;
        in.worker->renders.clear();
        in->setParameter(kCmdSetPreCalcValue, c.value);
        for (int p = 0; p < kNumPads; ++p)
        {
            const bool hit = (c.all || p == 5) && p != 9;
            // Checks both directions: pads that were hit hold the value and the others do not. The
            // values are exact in binary, so plain equality works.
            EXPECT_EQ(in->padPreCalc[p].*c.field == c.expect, hit) << c.value << " pad " << p;
        }
        std::vector<std::pair<int32_t, int32_t>> want;
        // One render is expected for each changed pad, in ascending pad order and with 4 as the
        // second argument.
        for (int p = 0; p < kNumPads; ++p)
            if ((c.all || p == 5) && p != 9) want.emplace_back(p, 4);
        EXPECT_EQ(in.worker->renders, want) << c.value;
    }
}

// The remainder is tested against zero, not rounded: 10000.3 leaves about 0.3 for field 10 and
// stores 1. A remainder of 0 clears the byte again, as the last step shows for field 9.
TEST(PreCalcValue, ByteFieldsStoreWhetherTheValueIsNonZero)
{
    Instance in;
    in->setParameter(kCmdSetPreCalcValue, 9001.f);
    EXPECT_EQ(in->padPreCalc[0].normalise, 1);
    in->setParameter(kCmdSetPreCalcValue, 10000.3f);
    EXPECT_EQ(in->padPreCalc[0].reverse, 1);
    in->setParameter(kCmdSetPreCalcValue, 20000.f);
    EXPECT_EQ(in->padPreCalc[0].bypass, 0);
    in->setParameter(kCmdSetPreCalcValue, 9000.f);
    EXPECT_EQ(in->padPreCalc[0].normalise, 0);
}

// Comparing the whole record catches a write to any field, not just to the one the command names.
TEST(PreCalcValue, ProtectedPadIsNeitherChangedNorRendered)
{
    Instance in;
    in->padStretchProtect[0] = 1;
    const PreCalcSettings before = in->padPreCalc[0];
    in.worker->renders.clear();
    in->setParameter(kCmdSetPreCalcValue, 4000.5f);
    EXPECT_EQ(std::memcmp(&before, &in->padPreCalc[0], sizeof before), 0);
    EXPECT_TRUE(in.worker->renders.empty());
}

// Each value fails to name a field: it is negative, not finite, or has a field number that is too
// high, such as 21 in 21000.5. The last one is the all-pads offset plus field 25. The settings of
// all pads are compared, since a bad index could land in a neighbouring pad.
TEST(PreCalcValue, BadValuesStoreNothingAndNeverWriteOutsideTheRecord)
{
    for (float v : {-3000.f, std::nanf(""), INFINITY, 21000.5f, 1e30f, 50000.f + 25000.f})
    {
        Instance in;
        PreCalcSettings before[kNumPads];
        std::memcpy(before, in->padPreCalc, sizeof before);
        in->setParameter(kCmdSetPreCalcValue, v);
        EXPECT_EQ(std::memcmp(before, in->padPreCalc, sizeof before), 0) << v;
    }
}

// The threshold lies between 0.4 and 0.6. Crossing it exchanges the two level lanes, so that each
// mode keeps its own step levels. Values above 1 are stored as 1 and start no render, even when
// they cross, as the step from 0.2 to 2.0 shows.
TEST(PadMode, CrossingTheLoopThresholdSwapsLanesAndRenders)
{
    struct Case
    {
        float from, to;
        bool swapped, rendered;
        float stored;
    } cases[] = {
        {0.2f, 0.7f, true, true, 0.7f},   {0.2f, 0.4f, false, false, 0.4f},
        {0.2f, 2.0f, true, false, 1.0f},  {0.8f, 0.1f, true, true, 0.1f},
        {0.6f, 1.5f, false, false, 1.0f},
    };
    for (const Case& c : cases)
    {
        Instance in;
        soundFilePad(in, 2, 2000, c.from);
        select(in, 2);
        PatternRecord& r = in->currentPattern(2);
        r.lanes[kLaneLevel][0] = 0.25f;
        r.lanes[kLaneOtherLevel][0] = 0.75f;
        // Marks the voice as playing, so that the stop that goes with a render can be seen.
        in->voicePosition[2] = 100;
        in.worker->renders.clear();
        in->setParameter(kParamPadMode, c.to);
        EXPECT_FLOAT_EQ(in->padMode[2], c.stored) << c.from << " -> " << c.to;
        EXPECT_EQ(r.lanes[kLaneLevel][0], c.swapped ? 0.75f : 0.25f) << c.from << " -> " << c.to;
        EXPECT_EQ(in.worker->renders.size(), c.rendered ? 1u : 0u) << c.from << " -> " << c.to;
        if (c.rendered)
        {
            EXPECT_EQ(in.worker->renders[0], std::make_pair(2, 3));
            EXPECT_EQ(in->voicePosition[2], -1);
        }
    }
}

// The lanes' pad light and the pattern's flag are cleared on crossing, whatever the kind of
// sample. Kind 666 marks the REX pad, which changes mode without a render.
TEST(PadMode, NewHalfTurnsThePadLightOffAndRexPadIsNotRendered)
{
    Instance in;
    soundFilePad(in, 4, 2000, 0.2f);
    select(in, 4);
    in->padSampleKind[4] = 666;
    in->currentPattern(4).reservedFlag = 7;
    in->padLightFlag[4] = 1;
    in.worker->params.clear();
    in->setParameter(kParamPadMode, 0.9f);
    EXPECT_TRUE(in.worker->sent(kParamPadLight + 4, 0.f));
    EXPECT_EQ(in->padLightFlag[4], 0);
    EXPECT_EQ(in->currentPattern(4).reservedFlag, 0);
    EXPECT_TRUE(in.worker->renders.empty());
    EXPECT_FLOAT_EQ(in->padMode[4], 0.9f);

    // NaN must leave the stored mode alone, and the value read back has to agree with it.
    in->setParameter(kParamPadMode, std::nanf(""));
    EXPECT_FLOAT_EQ(in->padMode[4], 0.9f);
    EXPECT_FLOAT_EQ(in->getParameter(kParamPadMode), 0.9f);
}

// The value is rounded to eighths: 0.55 x 8 = 4.4 stays on step 4, while 0.57 x 8 = 4.56 moves to
// step 5. The cases run in order on one instance, so each starts from the value before it.
TEST(LoopSettings, LoopBpmRetimesOnlyWhenItsEighthStepChanges)
{
    Instance in;
    soundFilePad(in, 1, 4000, 1.0f);
    select(in, 1);
    in->setParameter(kParamLoopBpm, 0.5f);
    struct Case
    {
        float value;
        bool retimed;
    } cases[] = {{0.55f, false}, {0.57f, true}, {0.57f, false}, {0.1f, true}};
    for (const Case& c : cases)
    {
        in.worker->renders.clear();
        in->setParameter(kParamLoopBpm, c.value);
        // The exact value is kept and reported back, although only its step decides whether to
        // render.
        EXPECT_FLOAT_EQ(in->getParameter(kParamLoopBpm), c.value);
        EXPECT_EQ(in.worker->renders.size(), c.retimed ? 1u : 0u) << c.value;
        // After every change the applied tempo equals the seen one, so no retiming is left waiting
        // for the next block.
        EXPECT_EQ(in->padTempoApplied[1], in->padTempoSeen[1]) << c.value;
    }
}

// The value is scaled by 3 and limited to 0..2: 0.4 gives 1.2 and so mode 1, and 1.0 gives 3, cut
// to 2. Because the modes are read back as thirds, mode 2 returns 0.667 even after 1.0 was set.
TEST(LoopSettings, LoopModeIsAtMostTwoAndRetimesWhenChanged)
{
    Instance in;
    soundFilePad(in, 1, 4000, 1.0f);
    select(in, 1);
    // Starts from the REX marker, so the first case counts as a change and must render.
    in->padLoopMode[1] = 666;
    struct Case
    {
        float value;
        int mode;
        bool retimed;
    } cases[] = {{1.0f, 2, true},  {0.7f, 2, false},          {0.4f, 1, true}, {0.f, 0, true},
                 {-4.f, 0, false}, {std::nanf(""), 0, false}, {1e9f, 2, true}};
    for (const Case& c : cases)
    {
        in.worker->renders.clear();
        in->setParameter(kParamLoopMode, c.value);
        EXPECT_EQ(in->padLoopMode[1], c.mode) << c.value;
        EXPECT_FLOAT_EQ(in->getParameter(kParamLoopMode), c.mode / 3.f);
        EXPECT_EQ(in.worker->renders.size(), c.retimed ? 1u : 0u) << c.value;
    }
}

// Unlike the tempo multiplier, a new loop value step does not render at once. It stops the voice
// and changes the applied tempo, and that difference is what the next block can act on.
TEST(LoopSettings, LoopValueStepStopsTheVoiceAndLeavesRetimingToTheBlock)
{
    Instance in;
    soundFilePad(in, 3, 4000, 1.0f);
    select(in, 3);
    const double applied = in->padTempoApplied[3];
    in->voicePosition[3] = 10;
    in->setParameter(kParamLoopValue, 0.01f); // same step as 0
    EXPECT_EQ(in->voicePosition[3], 10);
    in->setParameter(kParamLoopValue, 0.5f);
    EXPECT_EQ(in->voicePosition[3], -1);
    EXPECT_NE(in->padTempoApplied[3], applied);
    EXPECT_TRUE(in.worker->renders.empty());
    EXPECT_FLOAT_EQ(in->getParameter(kParamLoopValue), 0.5f);

    // NaN is no loop value, tempo multiplier or zoom.
    in->setParameter(kParamLoopValue, std::nanf(""));
    in->setParameter(kParamLoopBpm, std::nanf(""));
    in->setParameter(kParamZoom, std::nanf(""));
    EXPECT_FLOAT_EQ(in->padLoopValue[3], 0.5f);
    EXPECT_FALSE(std::isnan(in->padLoopBpm[3]));
    EXPECT_FALSE(std::isnan(in->zoom));
}

TEST(LoopSettings, TextsOfLoopBpmAndLoopMode)
{
    Instance in;
    struct Case
    {
        float value;
        const char* text;
    } cases[] = {{0.f, "fix"},    {0.05f, "fix"}, {0.125f, "/16"}, {0.25f, "/8 "},
                 {0.375f, "/4 "}, {0.5f, "/2 "},  {0.625f, "1x"},  {0.75f, "2x"},
                 {0.875f, "4x"},  {1.0f, "8x"},   {-1.f, "fix"},   {std::nanf(""), "fix"},
                 {1e30f, "5x"}};
    for (const Case& c : cases)
    {
        // Written straight into the field, so that values the parameter would refuse also reach
        // the text code. In range the text follows the rounded eighth: 0.05 x 8 = 0.4 is step 0,
        // \"fix\", and 0.625 is step 5, \"1x\".
        in->padLoopBpm[0] = c.value;
        EXPECT_EQ(in.display(kParamLoopBpm), c.text) << c.value;
    }
    // The trailing blanks are part of the texts and are compared too. The REX marker 666 shows the
    // same text as mode 2.
    const char* modes[] = {"resample ", "slice   ", "stretch ", "stretch "};
    const int values[] = {0, 1, 2, 666};
    for (int i = 0; i < 4; ++i)
    {
        in->padLoopMode[0] = values[i];
        EXPECT_EQ(in.display(kParamLoopMode), modes[i]);
    }
}

// The length kept is the whole envelope: attack 50 + decay 200 + hold 30 + release 20 = 300
// frames. Decay comes from the voice's fitted length, the other three from the pad's own settings.
TEST(Crop, OneShotKeepsItsEnvelopeFromTheStartPoint)
{
    Instance in;
    const int frames = 1000;
    // Frame i holds the value i, so after a crop from 100 the new frame i must hold i + 100.
    installSample(*in.effect, 6, ramp(frames, 0.f, 999.f));
    in->padSlicePoints[6][0] = 100;
    in->envDecayLen[6] = 200;
    in->padAttack[6] = 50;
    in->padHold[6] = 30;
    in->padRelease[6] = 20;
    in.worker->params.clear();
    in->setParameter(kCmdCropPad, 6.f);
    EXPECT_EQ(in->padPlayLength[6], 300);
    EXPECT_EQ(in->padSourceFrames[6], 300);
    EXPECT_FLOAT_EQ(in->padSampleLength[6], 300.f);
    // The start point returns to 0 because the frames before it are gone; keeping 100 would skip
    // them a second time.
    EXPECT_EQ(in->padSlicePoints[6][0], 0);
    EXPECT_EQ(in->sourceBuffers[6].capacity, 300);
    for (int i : {0, 1, 150, 299})
    {
        EXPECT_FLOAT_EQ(in->sourceBuffers[6].left[i], (float)(i + 100)) << i;
        EXPECT_FLOAT_EQ(in->sourceBuffers[6].right[i], (float)(i + 100)) << i;
    }
    EXPECT_TRUE(in.worker->sent(kMsgRefresh, 10.f));
    ASSERT_EQ(in.worker->renders.size(), 1u);
    EXPECT_EQ(in.worker->renders[0], std::make_pair(6, 222));
}

// From the start at 400 only 600 frames remain, fewer than the envelope asks for, so the crop
// keeps those and ends on the old last frame, 999.
TEST(Crop, EnvelopeBeyondTheSampleKeepsEverythingFromTheStart)
{
    Instance in;
    installSample(*in.effect, 0, ramp(1000, 0.f, 999.f));
    in->padSlicePoints[0][0] = 400;
    in->envDecayLen[0] = 5000;
    in->setParameter(kCmdCropPad, 0.f);
    EXPECT_EQ(in->padPlayLength[0], 600);
    EXPECT_FLOAT_EQ(in->sourceBuffers[0].left[599], 999.f);
}

TEST(Crop, IgnoredForLoopPadsEmptyPadsAndNumbersThatAreNoPad)
{
    // -1 and 16 lie just outside the pad numbers. 3 and 5 are real pads, refused for looping and
    // for having no sample.
    for (float v : {-1.f, 16.f, 1e9f, std::nanf(""), 3.f, 5.f})
    {
        Instance in;
        installSample(*in.effect, 3, ramp(1000, 0.f, 1.f));
        in->padMode[3] = 1.f; // pad 3 loops; pad 5 has no sample
        in.worker->params.clear();
        in->setParameter(kCmdCropPad, v);
        EXPECT_EQ(in->padPlayLength[3], 1000) << v;
        EXPECT_TRUE(in.worker->renders.empty()) << v;
        EXPECT_EQ(in.worker->count(kMsgRefresh), 0) << v;
    }
}

// The start may lie inside the played buffer but past the source. The new length follows the
// played one, 4000 - 3500 = 500, and where the source has no frames the result is silence.
TEST(Crop, StartPointBeyondTheSourceStaysInsideTheBuffers)
{
    Instance in;
    installSample(*in.effect, 2, ramp(1000, 0.f, 1.f));
    // The played buffer is longer than the source (a stretched render).
    in->resizePlayBuffer(2, 4000);
    in->padSlicePoints[2][0] = 3500;
    in->envDecayLen[2] = 100000;
    in->setParameter(kCmdCropPad, 2.f);
    EXPECT_EQ(in->padPlayLength[2], 500);
    EXPECT_EQ(in->sourceBuffers[2].left[0], 0.f);

    // A start far beyond both buffers leaves nothing to keep, so the crop must change nothing and
    // the 500 frames stay.
    in->padSlicePoints[2][0] = 1 << 30;
    in->setParameter(kCmdCropPad, 2.f); // nothing left after the start
    EXPECT_EQ(in->padPlayLength[2], 500);
}

// The same command does two jobs: 100 sends all sixteen points to the editor, and a value from 0
// up to but not including 16 selects a slice.
TEST(SlicePoints, SendAllOrSelectOne)
{
    Instance in;
    select(in, 7);
    for (int s = 0; s < 16; ++s)
        in->padSlicePoints[7][s] = 10 * s;
    in.worker->params.clear();
    in->setParameter(kCmdSendSlicePoints, 100.f);
    std::vector<std::pair<int32_t, float>> want;
    want.emplace_back(kCmdSendSlicePoints, 100.f);
    for (int s = 0; s < 16; ++s)
    {
        // Each point travels as two messages, first the field number 100 + slice and then its
        // value, so their order matters.
        want.emplace_back(kMsgDisplayField, 100.f + s);
        want.emplace_back(kMsgDisplayValue, 10.f * s);
    }
    // The engine's messages reach the editor before the command itself.
    std::vector<std::pair<int32_t, float>> got = in.worker->params;
    ASSERT_EQ(got.size(), want.size());
    // Moves the command from the end of the log to the front, where the expected list has it.
    std::rotate(got.begin(), got.end() - 1, got.end());
    EXPECT_EQ(got, want);

    for (float v : {5.f, 15.9f, 16.f, -1.f, std::nanf(""), 1e9f})
    {
        in->selectedSlice = 2;
        in->setParameter(kCmdSendSlicePoints, v);
        // The fraction is cut off, so 15.9 selects slice 15. Anything outside the range leaves
        // slice 2 selected.
        EXPECT_EQ(in->selectedSlice, (v >= 0 && v < 16) ? (int)v : 2) << v;
    }
}

// 2.6222 resets the selected slice and 2.6122 all of them. On a pad with loop mode 666 the full
// reset copies the backup points instead of writing zeros.
TEST(SlicePoints, ResetOneOrAllAndRestoreRexSlices)
{
    Instance in;
    installSample(*in.effect, 0, ramp(1000, 0.f, 1.f));
    for (int s = 0; s < 16; ++s)
    {
        in->padSlicePoints[0][s] = s + 1;
        in->padSlicePointsBackup[0][s] = 100 + s;
    }
    in->selectedSlice = 3;
    in->setParameter(kCmdResetSlices, 2.6222f);
    EXPECT_EQ(in->padSlicePoints[0][3], 0);
    EXPECT_EQ(in->padSlicePoints[0][4], 5);
    // All sixteen points are sent again even though only one has changed.
    EXPECT_EQ(in.worker->count(kMsgDisplayField), 16);

    in->padLoopMode[0] = 666;
    in->setParameter(kCmdResetSlices, 2.6122f);
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ(in->padSlicePoints[0][s], 100 + s);
    in->padLoopMode[0] = 1;
    in->setParameter(kCmdResetSlices, 2.6122f);
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ(in->padSlicePoints[0][s], 0);

    // An empty pad ignores it.
    select(in, 1);
    // A point other than 0 on a pad without a sample shows that the reset leaves it alone.
    in->padSlicePoints[1][0] = 9;
    in.worker->params.clear();
    in->setParameter(kCmdResetSlices, 2.6122f);
    EXPECT_EQ(in->padSlicePoints[1][0], 9);
    EXPECT_EQ(in.worker->count(kMsgDisplayField), 0);
}

TEST(SliceDrag, OffsetsByDisplayUnits)
{
    struct Case
    {
        const char* what;
        int frames;
        float mode, zoom, value;
        int slice, from, to;
    } cases[] = {
        {"one-shot zoom 0.1", 100000, 0.f, 0.1f, 0.3f, 0, 1000, 1600},
        {"one-shot at least 144", 1000, 0.f, 0.f, 1.f, 0, 0, 144},
        {"one-shot slice 0 not below 0", 1000, 0.f, 0.f, -1.f, 0, 100, 0},
        {"one-shot capped at the length", 1000, 0.f, 0.f, 60000.f, 0, 0, 1000},
        {"sample start at most the length", 1000, 0.f, 0.f, 1e9f, 0, 0, 1000},
        {"loop small step is one frame", 576, 1.f, 0.f, 0.001f, 4, 0, 1},
        {"loop small negative step", 576, 1.f, 0.f, -0.001f, 4, 0, -1},
        {"loop other slices may go negative", 576, 1.f, 0.f, -1e9f, 4, 0, -576},
    };
    for (const Case& c : cases)
    {
        Instance in;
        installSample(*in.effect, 0, ramp(c.frames, 0.f, 1.f));
        in->padMode[0] = c.mode;
        in->zoom = c.zoom;
        in->selectedSlice = c.slice;
        in->padSlicePoints[0][c.slice] = c.from;
        in.worker->params.clear();
        in->setParameter(kCmdSliceDrag, c.value);
        EXPECT_EQ(in->padSlicePoints[0][c.slice], c.to) << c.what;
        // The editor is told the limited result, not the distance that was asked for.
        EXPECT_TRUE(in.worker->sent(kMsgDisplayField, 100.f + c.slice)) << c.what;
        EXPECT_TRUE(in.worker->sent(kMsgDisplayValue, (float)c.to)) << c.what;
    }
}

// The first drag moves the start to 200, still behind the voice at 500, which plays on. The second
// takes it to 600, past the voice, which then has to stop with its crossfade and envelope level
// cleared.
TEST(SliceDrag, StartOverThePlayingPositionSilencesTheVoice)
{
    Instance in;
    installSample(*in.effect, 0, ramp(100000, 0.f, 1.f));
    in->zoom = 0.1f; // 2000 frames per unit
    in->voicePosition[0] = 500;
    in->envLevel[0] = 1.f;
    in->setParameter(kCmdSliceDrag, 0.1f); // 0 .. 200
    EXPECT_EQ(in->voicePosition[0], 500);
    in->setParameter(kCmdSliceDrag, 0.2f); // 200 .. 600
    EXPECT_EQ(in->voicePosition[0], -1);
    EXPECT_EQ(in->crossfadeCountdown[0], -1);
    EXPECT_EQ(in->envLevel[0], 0.f);
}

// Dragging a slice point out to the sample length removes the slice, and the steps that would play
// it are set to level 0.
TEST(SliceDrag, RemovingALoopSliceSilencesItsSteps)
{
    Instance in;
    installSample(*in.effect, 0, ramp(1600, 0.f, 1.f));
    in->padMode[0] = 1.f;
    in->selectedSlice = 3;
    PatternRecord& r = in->currentPattern(0);
    for (int s = 0; s < 16; ++s)
        r.lanes[kLaneLevel][s] = (s + 1) / 16.f;
    in.worker->params.clear();
    in->setParameter(kCmdSliceDrag, 70000.f);
    EXPECT_EQ(in->padSlicePoints[0][3], 1600);
    for (int s = 0; s < 16; ++s)
    {
        // Repeats the rule by which a step level selects its slice. Only step 3 matches: 15.1 x
        // 4/16 = 3.775, while its neighbours give 2.83 and 4.72.
        const bool gone = std::floor(15.1f * (s + 1) / 16.f) == 3;
        EXPECT_EQ(r.lanes[kLaneLevel][s] == 0.f, gone) << s;
    }
    EXPECT_TRUE(in.worker->sent(kMsgRefresh, 10.f));
}

// From 100000 on, the value is no longer a distance: what exceeds 100000 is the start as a
// fraction of the sample. 0.25 x 1000 frames gives 250, and it goes out as the sample start
// parameter.
TEST(SliceDrag, LargeValueSetsTheAutomatedSampleStartAndEmptyPadIgnores)
{
    Instance in;
    installSample(*in.effect, 0, ramp(1000, 0.f, 1.f));
    in.worker->params.clear();
    in->setParameter(kCmdSliceDrag, 100000.25f);
    EXPECT_EQ(in->padSlicePoints[0][0], 250);
    EXPECT_TRUE(in.worker->sent(kParamSampleStart, 0.25f));

    // Pad 9 has no sample, so neither a valid drag nor NaN may move its point or send a message.
    select(in, 9);
    in.worker->params.clear();
    in->setParameter(kCmdSliceDrag, 0.5f);
    in->setParameter(kCmdSliceDrag, std::nanf(""));
    EXPECT_EQ(in.worker->count(kMsgDisplayField), 0);
    EXPECT_EQ(in->padSlicePoints[9][0], 0);
}

// Points 1 to 4 stand for attack, decay, hold and release. A new time is sent as the host
// parameter of that stage for the selected pad, and 0.5 of 1000 frames is stored as 500.
TEST(EnvelopePoints, TimesAndSustainGoThroughTheHostParameters)
{
    Instance in;
    installSample(*in.effect, 2, ramp(1000, 0.f, 1.f));
    select(in, 2);
    const int bases[] = {kParamAttack, kParamDecay, kParamHold, kParamRelease};
    for (int point = 1; point <= 4; ++point)
    {
        in.worker->params.clear();
        in->setParameter(kCmdSelectEnvelopePoint, (float)point);
        in->setParameter(kCmdEnvelopePointTime, 0.5f);
        EXPECT_TRUE(in.worker->sent(bases[point - 1] + 2, 0.5f)) << point;
    }
    EXPECT_EQ(in->padAttack[2], 500);
    EXPECT_EQ(in->padRelease[2], 500);

    for (float point : {0.f, 5.f, -3.f, std::nanf("")})
    {
        in->setParameter(kCmdSelectEnvelopePoint, point);
        in.worker->params.clear();
        in->setParameter(kCmdEnvelopePointTime, 0.1f);
        // Without a valid point the log holds just the command itself, with no host parameter
        // after it.
        EXPECT_EQ(in.worker->params.size(), 1u) << point; // the command only
    }

    in.worker->params.clear();
    // Limited to 1.0 before it is sent, so the host and the pad receive the same value.
    in->setParameter(kCmdSustainPoint, 1.7f);
    EXPECT_TRUE(in.worker->sent(kParamSustain + 2, 1.0f));
    EXPECT_FLOAT_EQ(in->padSustain[2], 1.0f);
}

// Points 5, 6 and 7 map to curves 0, 1 and 2, and the shapes are limited to 0..1. Any other point,
// including time point 4, must leave all three curves as they were.
TEST(EnvelopePoints, ShapesOfPointsFiveToSeven)
{
    Instance in;
    select(in, 3);
    in->setParameter(kCmdSelectEnvelopePoint, 5.f);
    in->setParameter(kCmdEnvelopeShape, 1.5f);
    EXPECT_FLOAT_EQ(in->envelopeCurves[3][0], 1.0f);
    in->setParameter(kCmdSelectEnvelopePoint, 7.f);
    in->setParameter(kCmdEnvelopeShape, -2.f);
    EXPECT_FLOAT_EQ(in->envelopeCurves[3][2], 0.f);
    const float before[3] = {in->envelopeCurves[3][0], in->envelopeCurves[3][1],
                             in->envelopeCurves[3][2]};
    for (float point : {4.f, 8.f, 1e9f})
    {
        in->setParameter(kCmdSelectEnvelopePoint, point);
        in->setParameter(kCmdEnvelopeShape, 0.3f);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(in->envelopeCurves[3][k], before[k]) << point;
    }
}

// The window reaches at least 72 frames to each side: 1000 gives 928 and 1072. The start stops at
// 0, as with offset 10, but the end may pass the sample, as 1.5 shows. In the last row 28800 -
// 14400 and 28800 + 14400 give 0.25 and 0.75.
TEST(ZoomWindow, WindowAroundTheSelectedSlice)
{
    struct Case
    {
        float zoom;
        int length, offset;
        float start, end;
    } cases[] = {
        {0.f, 10000, 1000, 928.f / 10000, 1072.f / 10000},
        {0.f, 10000, 10, 0.f, 82.f / 10000},
        {1.f, 57600, 28800, 0.f, 1.5f}, // b 100 for the start (L/576), 200 for the end
        {0.5f, 57600, 28800, (28800 - 288 * 50) / 57600.f, (28800 + 288 * 50) / 57600.f},
    };
    for (const Case& c : cases)
    {
        Instance in;
        in->padPlayLength[0] = c.length;
        in->padSlicePoints[0][0] = c.offset;
        in->setParameter(kParamZoom, c.zoom);
        EXPECT_FLOAT_EQ(in->getParameter(kParamZoom), c.zoom);
        EXPECT_FLOAT_EQ(in->getParameter(kQueryWindowStart), c.start) << c.zoom;
        EXPECT_FLOAT_EQ(in->getParameter(kQueryWindowEnd), c.end) << c.zoom;
    }
    Instance in;
    // With no frames there is nothing to divide by, so both ends must read 0 and not NaN.
    in->padPlayLength[0] = 0;
    in->zoom = 0.5f;
    EXPECT_EQ(in->getParameter(kQueryWindowStart), 0.f);
    EXPECT_EQ(in->getParameter(kQueryWindowEnd), 0.f);
}

// Any value that is not equal to 0 stores 1. That includes NaN, which compares unequal to
// everything, so unlike other parameters this one does not ignore it.
TEST(StretchProtect, StoredAsAByte)
{
    Instance in;
    select(in, 4);
    for (float v : {1.f, 0.f, 0.3f, std::nanf("")})
    {
        in->setParameter(kParamStretchProtect, v);
        EXPECT_EQ(in->padStretchProtect[4], v != 0 ? 1 : 0) << v;
        EXPECT_EQ(in->getParameter(kParamStretchProtect), v != 0 ? 1.f : 0.f);
    }
}
