// A fresh instance's kit, its buffers, and the sample-rate handling.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/engine/EngineHarness.h"

using namespace morva;
using morva::test::HostScript;
using morva::test::Instance;

// Renders through the AEffect function pointer, the route a host takes, with a null input array,
// so output must not depend on inputs being present.
TEST(EngineState, FreshInstanceIsSilentOnAllOutputs)
{
    Instance in;
    // The outputs are prefilled with 0.25 so that silence has to be written: a render that skipped
    // a channel would leave 0.25 behind and fail in the first block.
    std::vector<std::vector<float>> out(16, std::vector<float>(512, 0.25f));
    float* ptrs[16];
    for (int c = 0; c < 16; ++c)
        ptrs[c] = out[c].data();
    for (int block = 0; block < 4; ++block)
    {
        in->getAeffect()->processReplacing(in->getAeffect(), nullptr, ptrs, 512);
        for (int c = 0; c < 16; ++c)
            for (float s : out[c])
                ASSERT_EQ(s, 0.f) << "channel " << c;
    }
}

// Reads the state right after construction, with no parameter call in between, so each value here
// is what a new instance hands to the host and the editor.
TEST(EngineState, DefaultKit)
{
    Instance in;
    for (int p = 0; p < kNumPads; ++p)
    {
        const std::string name = in->padNames[p];
        // Names are padded to six characters: pad index 8 gives "Pad 9 " with a trailing space,
        // index 9 gives "Pad 10".
        EXPECT_EQ(name.size(), 6u);
        EXPECT_EQ(name,
                  p < 9 ? "Pad " + std::to_string(p + 1) + " " : "Pad " + std::to_string(p + 1));
        EXPECT_EQ(in->padHasSample[p], 0);
        EXPECT_EQ(in->padPlayLength[p], 32);
        EXPECT_EQ(in->padSourceFrames[p], 32);
        EXPECT_EQ(in->playBuffers[p].capacity, 32);
        // Arrays hold four spare frames beyond their capacity of 32, so frames 32 to 35 must be
        // readable and silent too.
        for (int i = 0; i < 32 + 4; ++i)
        {
            ASSERT_EQ(in->playBuffers[p].left[i], 0.f);
            ASSERT_EQ(in->sourceBuffers[p].right[i], 0.f);
        }
        EXPECT_FLOAT_EQ(in->padVol[p], 0.7937005f);
        // volCubed is derived from padVol: 0.7937005 cubed is 0.5. A change to the default volume
        // has to change both expectations.
        EXPECT_FLOAT_EQ(in->volCubed[p], 0.5f);
        EXPECT_EQ(in->padAttack[p], 0);
        EXPECT_EQ(in->padDecay[p], 400);
        EXPECT_EQ(in->padHold[p], 21417);
        EXPECT_EQ(in->padRelease[p], 182);
        EXPECT_FLOAT_EQ(in->padSampleLength[p], 22050);
        EXPECT_FLOAT_EQ(in->padCut[p], 0.5f);
        EXPECT_FLOAT_EQ(in->padReso[p], 0.5f); // the kit comes after the play-state reset
        EXPECT_FLOAT_EQ(in->cutoffSmoothing[p], 0.87325f);
        EXPECT_EQ(in->padLoopMode[p], 1); // the default loop load method
        EXPECT_EQ(in->outputPair[p], 0);
        EXPECT_EQ(in->voicePosition[p], -1);
        EXPECT_EQ(in->padStep[p], -1);
        EXPECT_EQ(in->midiOutNoteGrid[0][p], in->defaultMidiOutNotes[p]);
        EXPECT_EQ(in->midiOutCcGrid[1][p], 32);
        EXPECT_EQ(in->midiOutCcGrid[2][p], 32);
        EXPECT_EQ(in->midiOutCcGrid[3][p], 0);

        const LfoRecord& l = in->padLfo[p];
        EXPECT_EQ(l.active, 0);
        EXPECT_FLOAT_EQ(l.rate, 0.5f);
        EXPECT_EQ(l.shape, 1);
        EXPECT_EQ(l.bpmSync, 3);
        EXPECT_EQ(l.tripletSteps, 1);
        EXPECT_EQ(l.dottedSteps, 1);
        EXPECT_FLOAT_EQ(l.cyclesPerBeat, 2.f);

        const PreCalcSettings& s = in->padPreCalc[p];
        EXPECT_FLOAT_EQ(s.pitch, 0.5f);
        EXPECT_FLOAT_EQ(s.softClip, 0.f);
        EXPECT_FLOAT_EQ(s.bendAmount, 1.f);
        EXPECT_FLOAT_EQ(s.snap, 0.5f);
        EXPECT_EQ(s.bypass, 0);
    }
    EXPECT_FLOAT_EQ(in->masterVolume, 0.70710677f);
    EXPECT_EQ(in->chainLock, 1);
    EXPECT_EQ(in->defaultPatternLength, 16);
    // The scratch pair waits for its first use, then has the maximum length.
    EXPECT_EQ(in->playBuffers[kScratchPair].left, nullptr);
    EXPECT_EQ(in->sourceBuffers[kScratchPair].left, nullptr);
    // ensureScratchPair must run before either scratch buffer is used, since both pointers are
    // null until then. At 44100 the capacity becomes 9 x 44100 = 396900 frames.
    ASSERT_TRUE(in->ensureScratchPair());
    EXPECT_EQ(in->playBuffers[kScratchPair].capacity, 9 * 44100);
    EXPECT_EQ(in->sourceBuffers[kScratchPair].capacity, 9 * 44100);
    // The dynamics start from threshold 0.79 with their derived coefficients.
    EXPECT_FLOAT_EQ(in->compThreshold, 0.79f);
    // With threshold 0.79 the exponent is 2 x 0.79 - 2 = -0.42, which gives about 0.38.
    EXPECT_FLOAT_EQ(in->dynThreshold, (float)std::pow(10.0, 2.0 * 0.79f - 2.0));
}

// initKit reads padMode while filling the lanes, so the modes are set first and the kit is built a
// second time. The ramp goes to lane 0 for a loop pad and to lane 1 for a one-shot, and the other
// of the two lanes is zero.
TEST(EngineState, InitKitLanesFollowThePadMode)
{
    Instance in;
    in->padMode[2] = 1.0f; // loop pad
    in->padMode[3] = 0.0f; // one-shot
    in->initKit();
    for (int s = 0; s < 16; ++s)
    {
        // The ramp runs from 1/16 = 0.0625 at step 0 to 1.0 at step 15, so no step of the active
        // lane is zero.
        const float ramp = (s + 1) / 16.f;
        EXPECT_FLOAT_EQ(in->currentPattern(2).lanes[0][s], ramp);
        EXPECT_FLOAT_EQ(in->currentPattern(2).lanes[1][s], 0.f);
        EXPECT_FLOAT_EQ(in->currentPattern(3).lanes[0][s], 0.f);
        EXPECT_FLOAT_EQ(in->currentPattern(3).lanes[1][s], ramp);
        // Chain 11, pattern 7 is looked at because initKit must fill stored patterns as well as
        // the current one.
        const PatternRecord& r = in->pattern(3, 11, 7);
        // Entry 0 of this table belongs to lane 2, hence the lane - 2 below; lane 6 is the one
        // that defaults to 1.0.
        const float lanes[7] = {0.5f, 0.5f, 0, 0.5f, 1.0f, 0.5f, 0};
        for (int lane = 2; lane <= 8; ++lane)
            EXPECT_FLOAT_EQ(r.lanes[lane][s], lanes[lane - 2]);
        EXPECT_EQ(r.stepEnables[s], 1);
        EXPECT_EQ(r.stepTypes[s], 0);
    }
    EXPECT_EQ(in->pattern(3, 11, 7).length, 16);
}

TEST(EngineState, BufferResizing)
{
    Instance in;
    // A request for 10 frames does not take the pad below the 32 frames it starts with.
    in->resizePlayBuffer(4, 10);
    EXPECT_EQ(in->padPlayLength[4], 32);

    ASSERT_EQ(in->maxBufferFrames, 396900);
    // The limit is lowered to 176400 so that the next request exceeds it. The resulting capacity
    // is 100000, so an oversized request is not simply clamped to maxBufferFrames.
    in->maxBufferFrames = 176400;
    in->resizeSourceBuffer(4, 400000, 0);
    EXPECT_EQ(in->sourceBuffers[4].capacity, 100000);

    // Grown arrays keep their contents and start silent after them,
    // including the four spare frames.
    in->resizePlayBuffer(5, 100);
    // A ramp gives each frame its own value, so a shifted or partial copy during the growth would
    // show.
    for (int i = 0; i < 100; ++i)
        in->playBuffers[5].left[i] = (float)i;
    in->resizePlayBuffer(5, 1000);
    EXPECT_EQ(in->padPlayLength[5], 1000);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(in->playBuffers[5].left[i], (float)i);
    // The bound 1004 is the new length of 1000 plus the four spare frames.
    for (int i = 100; i < 1004; ++i)
        ASSERT_EQ(in->playBuffers[5].left[i], 0.f);

    // A voice beyond the new end stops.
    in->voicePosition[5] = 500;
    // Position 500 lies past the new length of 400, so the voice is set to -1, the idle value, and
    // does not go on reading past the end.
    in->resizePlayBuffer(5, 400);
    EXPECT_EQ(in->voicePosition[5], -1);

    // Out-of-range pads are ignored.
    in->resizePlayBuffer(-1, 100);
    in->resizePlayBuffer(16, 100);
    in->resizeSourceBuffer(17, 100, 0);
}

// The engine keeps its own rate, never below 44100 here, while getSampleRate still reports the
// host's 22050. Buffer limits follow the engine rate: 9 x 44100, not 9 x 22050.
TEST(EngineState, HostBelow44kRunsTheEngineAt44100)
{
    HostScript s;
    s.sampleRate = 22050;
    Instance in(s);
    EXPECT_FLOAT_EQ(in->engineRate, 44100.f);
    EXPECT_FLOAT_EQ(in->getSampleRate(), 22050.f);
    EXPECT_EQ(in->maxBufferFrames, 9 * 44100);
}

namespace
{
// Switches the host rate and resumes, returning what went to stderr.
std::string resumeAt(Instance& in, VstIntPtr rate)
{
    // The script is shared state that the engine queries during the resume, so the rate must be
    // changed before the dispatch.
    morva::test::currentScript().sampleRate = rate;
    testing::internal::CaptureStderr();
    in.dispatch(effMainsChanged, 0, 1);
    return testing::internal::GetCapturedStderr();
}

// The search resumes one character after each match, so overlapping matches count as well: "aa"
// occurs twice in "aaa".
int occurrences(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}
} // namespace

// Sets a few lengths at 44100, resumes at 96000 and expects each to be scaled by 96000 / 44100 =
// 2.1768707. The scratch pair is allocated beforehand to show that an existing pair is resized
// along with the limit.
TEST(EngineState, RateChangeScalesLengthsOnce)
{
    Instance in;
    in->padRelease[0] = 1000;
    in->padAttack[0] = 10;
    in->padSlicePoints[0][3] = 1000;
    in->resizePlayBuffer(0, 44100);
    ASSERT_TRUE(in->ensureScratchPair());
    // Earlier render requests are dropped so that the count of 16 below covers the resume alone.
    in.worker->renders.clear();

    const std::string err = resumeAt(in, 96000);
    EXPECT_EQ(occurrences(err, "morva SAMPLE RATE HAS CHANGED: 96000"), 1);
    EXPECT_FLOAT_EQ(in->engineRate, 96000.f);
    EXPECT_EQ(in->padRelease[0], 2177); // 1000 x 2.1768707 = 2176.87, + 0.5 truncated
    // 10 x 2.1768707 = 21.77, and adding 0.5 before truncation gives 22.
    EXPECT_EQ(in->padAttack[0], 22);
    EXPECT_EQ(in->padSlicePoints[0][3], 2177);
    EXPECT_EQ(in->padPlayLength[0], 96000);
    EXPECT_EQ(in->maxBufferFrames, 9 * 96000);
    EXPECT_EQ(in->playBuffers[kScratchPair].capacity, 9 * 96000);
    EXPECT_EQ(in->sourceBuffers[kScratchPair].capacity, 9 * 96000);
    EXPECT_EQ(in->hostTempo, 6.6565);
    // Each pad is rendered again exactly once, in pad order.
    ASSERT_EQ(in.worker->renders.size(), 16u);
    for (int p = 0; p < 16; ++p)
        EXPECT_EQ(in.worker->renders[p], std::make_pair(p, 5));

    // The same rate again changes nothing and writes nothing.
    EXPECT_EQ(resumeAt(in, 96000), "");
    // Repeating the first scaling would have turned 2177 into 4739.
    EXPECT_EQ(in->padRelease[0], 2177);
}

// A 32000 host runs the engine at 44100, so stored lengths are in 44100 frames and must be scaled
// from there: 1000 x 48000 / 44100 = 1088.4, truncated to 1088 after adding 0.5. Scaling from the
// host's rate would give 1500.
TEST(EngineState, RateChangeFromBelow44kUsesTheKeptRate)
{
    HostScript s;
    s.sampleRate = 32000;
    Instance in(s);
    in->padRelease[1] = 1000;
    resumeAt(in, 48000);
    // 48000 / 44100, not 48000 / 32000.
    EXPECT_EQ(in->padRelease[1], 1088);
    // A scratch pair first used after the rate change has the new maximum.
    EXPECT_EQ(in->playBuffers[kScratchPair].left, nullptr);
    ASSERT_TRUE(in->ensureScratchPair());
    EXPECT_EQ(in->playBuffers[kScratchPair].capacity, 9 * 48000);
    EXPECT_EQ(in->sourceBuffers[kScratchPair].capacity, 9 * 48000);
}

TEST(EngineState, SuspendSilencesVoices)
{
    Instance in;
    // A sounding voice is faked by setting its position and envelope by hand; the suspend must
    // reset both.
    in->voicePosition[3] = 100;
    in->envLevel[3] = 0.8f;
    in.dispatch(effMainsChanged, 0, 0);
    EXPECT_EQ(in->voicePosition[3], -1);
    EXPECT_EQ(in->envLevel[3], 0.f);
    EXPECT_EQ(in->repeatPad, -1);
}

// timeInfo stays null with such a host, so the bar length needs a fallback that is above zero, and
// rendering must not dereference the pointer.
TEST(EngineState, HostWithoutTimeInformationIsSurvived)
{
    HostScript s;
    s.giveTime = false;
    Instance in(s);
    EXPECT_EQ(in->timeInfo, nullptr);
    in->updateBarLength();
    EXPECT_GT(in->samplesPerBar, 0);
    std::vector<float> buf(64 * 16);
    float* ptrs[16];
    for (int c = 0; c < 16; ++c)
        ptrs[c] = buf.data() + 64 * c;
    // No expectation follows: the test passes if the block renders without crashing.
    in->processReplacing(nullptr, ptrs, 64);
}

TEST(EngineState, HostVersionZeroStillLetsTheEngineBuild)
{
    // The entry point refuses such a host; the classes themselves don't care.
    HostScript s;
    s.version = 0;
    Instance in(s);
    EXPECT_EQ(in->getAeffect()->numParams, 519);
}

// Lists are allocated per pad on first write. Writing through the index operator allocates, while
// entry and clear must not, which is why the reads here go through entry.
TEST(EngineState, FolderListsExistOnlyForPadsThatListedAFolder)
{
    Instance in;
    for (int p = 0; p < kNumPads; ++p)
        EXPECT_FALSE(in->padFileLists.allocated(p)) << p;
    // Reading and clearing an unlisted pad allocate nothing and read empty.
    EXPECT_STREQ(in->padFileLists.entry(4, 0), "");
    EXPECT_STREQ(in->padFileLists.entry(4, kMaxPadFiles), "");
    in->padFileLists.clear(4);
    EXPECT_FALSE(in->padFileLists.allocated(4));

    std::snprintf(in->padFileLists[2][7], kPathLength, "%s", "/s/kick.wav");
    EXPECT_TRUE(in->padFileLists.allocated(2));
    EXPECT_STREQ(in->padFileLists.entry(2, 7), "/s/kick.wav");
    EXPECT_STREQ(in->padFileLists.entry(2, 6), "");

    // Pads copied and swapped take their lists along.
    in->copySourcePad = 2;
    in->selectedPad = 9;
    // copyPad takes its source from copySourcePad and its target from selectedPad, so both are set
    // before the call.
    in->copyPad();
    EXPECT_STREQ(in->padFileLists.entry(9, 7), "/s/kick.wav");
    // Clearing the source afterwards shows that pad 9 owns its own copy of the list and does not
    // share pad 2's.
    in->padFileLists.clear(2);
    EXPECT_STREQ(in->padFileLists.entry(9, 7), "/s/kick.wav");
    in->swapPads(9, 11);
    EXPECT_STREQ(in->padFileLists.entry(11, 7), "/s/kick.wav");
    // Pad 11 had no list, so after the swap pad 9 has none, rather than an allocated empty one.
    EXPECT_FALSE(in->padFileLists.allocated(9));
    in->copySourcePad = 9; // an unlisted source empties the copy
    in->selectedPad = 11;
    in->copyPad();
    EXPECT_STREQ(in->padFileLists.entry(11, 7), "");
}
