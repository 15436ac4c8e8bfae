// Performance, routing and status indices: transport, selection, lights,
// repeater, dynamics, per-pad MIDI-out and routing, queries and boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/engine/render/SoundKit.h"

using namespace morva;
using morva::test::Instance;

namespace
{

void select(Instance& in, int pad)
{
    // The pad goes in as a sixteenth of the range, so pad 15 is 0.9375. Sixteenths are exact in a
    // float, so no rounding can land on a neighbouring pad.
    in->setParameter(kParamSelectedPad, (float)pad / 16.f);
}

} // namespace

TEST(InternalTransport, TempoIsAtLeastTwentyAndKeepsTheMusicalPosition)
{
    Instance in;
    // The song position counts quarters; the tempo change below must turn these 4 into frames: 4 x
    // 60 / 100 = 2.4 seconds, times 44100 = 105840.
    in->songPosition = 4.0;
    in->setParameter(kParamInternalTempo, 100.f);
    EXPECT_FLOAT_EQ(in->getParameter(kParamInternalTempo), 100.f);
    EXPECT_EQ(in->internalTransportPos, 105840); // 4 quarters at 100 BPM and 44100 Hz
    for (int p = 0; p < kNumPads; ++p)
        EXPECT_EQ(in->padTempoSeen[p], 100.0);
    ASSERT_NE(in->timeInfo, nullptr);
    EXPECT_EQ(in->timeInfo->tempo, 100.0);

    // The same tempo again changes nothing.
    in->padTempoSeen[3] = 99.0;
    // The 99 planted above is a marker: if an unchanged tempo were handed to the pads again, it
    // would be overwritten with 100.
    in->setParameter(kParamInternalTempo, 100.f);
    EXPECT_EQ(in->padTempoSeen[3], 99.0);

    // Low, zero, negative and NaN tempos end at 20 and infinity at 999. The cases share one
    // instance, so each starts from the tempo the one before it left.
    struct Case
    {
        float value, tempo;
    } cases[] = {{10.f, 20.f},          {0.f, 20.f},       {-5.f, 20.f},
                 {std::nanf(""), 20.f}, {INFINITY, 999.f}, {140.f, 140.f}};
    for (const Case& c : cases)
    {
        in->setParameter(kParamInternalTempo, c.value);
        EXPECT_EQ(in->internalTempo, c.tempo) << c.value;
    }

    // Rewinding is a command: it acts even with the value 0, and it reads back as 1 whatever was
    // sent.
    in->setParameter(kCmdRewindTransport, 0.f);
    EXPECT_EQ(in->internalTransportPos, 0);
    EXPECT_EQ(in->getParameter(kCmdRewindTransport), 1.0f);

    // The internal transport also drives hostPlaying, so both flags have to rise and fall
    // together.
    in->setParameter(kParamInternalPlay, 1.f);
    EXPECT_EQ(in->internalPlay, 1);
    EXPECT_EQ(in->hostPlaying, 1);
    EXPECT_EQ(in->getParameter(kParamInternalPlay), 1.f);
    in->setParameter(kParamInternalPlay, 0.f);
    EXPECT_EQ(in->hostPlaying, 0);
}

TEST(Selection, MoveSelectionSendsTheNewPad)
{
    // 0 and 0.5 land eight pads away, 0.7 goes one back and 1.0 one on, each wrapping within the
    // 16 pads: 0 back gives 15, 15 on gives 0. Values outside the range and NaN leave the
    // selection where it was.
    struct Case
    {
        float value;
        int from, to;
    } cases[] = {{0.5f, 3, 11}, {0.f, 12, 4}, {0.7f, 0, 15}, {0.7f, 6, 5},         {1.0f, 15, 0},
                 {1.0f, 2, 3},  {-1.f, 2, 2}, {5.f, 2, 2},   {std::nanf(""), 2, 2}};
    for (const Case& c : cases)
    {
        Instance in;
        select(in, c.from);
        // Drops the messages recorded up to here, so that the count below holds just those of the
        // move.
        in.worker->params.clear();
        in->setParameter(kCmdMoveSelection, c.value);
        EXPECT_EQ(in->selectedPad, c.to) << c.value << " from " << c.from;
        // A real move tells the editor exactly once, on the same scale of sixteenths that select()
        // uses; a move that goes nowhere must stay silent.
        EXPECT_EQ(in.worker->count(kParamSelectedPad), c.to != c.from ? 1 : 0) << c.value;
        if (c.to != c.from)
        {
            EXPECT_TRUE(in.worker->sent(kParamSelectedPad, c.to / 16.f));
        }
    }
}

TEST(Selection, QueriesOfTheSelectedPad)
{
    Instance in;
    select(in, 15);
    // The length query gives the stored length as it is, not scaled to 0..1.
    in->padPlayLength[15] = 12345;
    EXPECT_EQ(in->getParameter(kQuerySelectedPad), 15.f);
    EXPECT_EQ(in->getParameter(kQuerySelectedLength), 12345.f);
    in->liveHost = 1;
    EXPECT_EQ(in->getParameter(kQueryLiveHost), 1.f);
}

TEST(PadLights, StoredPerPadWithTheirTexts)
{
    Instance in;
    // A light is a flag, not a level: 0.7 is stored as 1 and reads back as 1.
    in->setParameter(kParamPadLight + 4, 0.7f);
    in->setParameter(kParamPadLight + 5, 0.f);
    EXPECT_EQ(in->padLightFlag[4], 1);
    EXPECT_EQ(in->getParameter(kParamPadLight + 4), 1.f);
    EXPECT_EQ(in->getParameter(kParamPadLight + 5), 0.f);
    EXPECT_EQ(in.display(kParamPadLight + 4), "      1");
    EXPECT_EQ(in.display(kParamPadLight + 5), "      0");
}

TEST(TriggerPad, StartsThePadsVoice)
{
    Instance in;
    // The pad gets 2000 frames of sound first, so that its voice has something to play.
    morva::test::installSample(*in.effect, 9, morva::test::constant(2000, 0.5f));
    in->setParameter(kCmdTriggerPad + 9, 1.f);
    // A started voice has a position of 0 or more, an idle one -1. The neighbour is checked to
    // show that the offset from kCmdTriggerPad picks one pad only.
    EXPECT_GE(in->voicePosition[9], 0.0);
    EXPECT_EQ(in->voicePosition[8], -1.0);
}

// The repeater at 88200 frames per bar (120 BPM at 44100 Hz).
struct RepeaterTest : ::testing::Test
{
    Instance in;
    // Only this instance gets its bar here. A test that makes another one has to set samplesPerBar
    // on it wherever the expected period depends on the bar.
    void SetUp() override { in->samplesPerBar = 88200; }
};

TEST_F(RepeaterTest, DivisionsFromTheSwitchPosition)
{
    // The whole part k of the product picks the bar divided by 2 to the power k, fractions
    // dropped: k = 5 gives 88200 / 32 = 2756, k = 8 gives 88200 / 256 = 344. The third period does
    // not go below a sixteenth, 88200 / 16 = 5512, and the fine grid is on when the period is
    // shorter than that.
    struct Case
    {
        float value;
        int period, third;
        bool fine;
    } cases[] = {
        {0.5f, 2756, 5512, true},     // 0.58 x 9 = 5.22: a 32nd
        {0.05f, 44100, 44100, false}, // 0.14 x 9 = 1.26: half a bar
        {0.4f, 5512, 5512, false},    // 0.48 x 9 = 4.32: a 16th, never the fine grid
        {1.0f, 344, 5512, true},      // 0.92 x 9 = 8.28: 1/256 bar
    };
    for (const Case& c : cases)
    {
        // Each case starts from a repeater that is off, as a running or locked one treats a new
        // division differently.
        Instance fresh;
        fresh->samplesPerBar = 88200;
        fresh->setParameter(kParamRepeater, c.value);
        EXPECT_EQ(fresh->repeatPeriod, c.period) << c.value;
        EXPECT_EQ(fresh->repeatPeriodQuantised, c.period) << c.value;
        EXPECT_EQ(fresh->repeatPeriodThird, c.third) << c.value;
        EXPECT_EQ(fresh->repeatFineGrid, c.fine ? 1 : 0) << c.value;
        EXPECT_EQ(fresh->repeatPeriodSecond, c.period) << c.value;
    }
}

TEST_F(RepeaterTest, TripletAndDottedStretchThePeriod)
{
    in->repeatTripletValue = 1.f;
    in->setParameter(kParamRepeater, 0.5f);
    // The stretch works on the period already cut to whole frames: 2756 x 4 / 3 = 3674.67, so
    // 3674. From the uncut 2756.25 it would be 3675.
    EXPECT_EQ(in->repeatPeriod, 3674);
    EXPECT_EQ(in->repeatFineGrid, 1);

    Instance dotted;
    dotted->samplesPerBar = 88200;
    dotted->repeatDottedValue = 1.f;
    dotted->setParameter(kParamRepeater, 0.5f);
    // Dotted is one and a half times the period: 2756 x 3 / 2 = 4134.
    EXPECT_EQ(dotted->repeatPeriod, 4134);
}

TEST_F(RepeaterTest, StartAlignsTheCountersToTheBarPosition)
{
    in->barSampleCounter = 10000;
    in->setParameter(kParamRepeater, 0.5f);
    // The counters align to the sixteenth, 5512, and not to the period of 2756: 10000 = 5512 +
    // 4488. The third holds the frame where the current sixteenth began, the first and second the
    // 4488 frames since then.
    EXPECT_EQ(in->repeatCounterFirst, 10000 % 5512);
    EXPECT_EQ(in->repeatCounterSecond, 10000 % 5512);
    EXPECT_EQ(in->repeatCounterThird, 5512);

    Instance negative;
    negative->samplesPerBar = 88200;
    negative->barSampleCounter = -200;
    negative->setParameter(kParamRepeater, 0.5f);
    // A position before the bar line is taken from the end of the bar: -200 + 88200 = 88000. Start
    // of the sixteenth plus offset must give that frame again.
    EXPECT_EQ(negative->repeatCounterThird + negative->repeatCounterFirst, 88000);
}

TEST_F(RepeaterTest, ZeroStopsAtOnceUnlockedAndRequestsAStopWhileLocked)
{
    in->setParameter(kParamRepeater, 0.5f);
    in->setParameter(kParamRepeater, 0.f);
    // -1 marks the repeater as off, in the periods as well as in the counter.
    EXPECT_EQ(in->repeatPeriod, -1);
    EXPECT_EQ(in->repeatPeriodQuantised, -1);
    EXPECT_EQ(in->repeatCounterSecond, -1);

    in->setParameter(kParamRepeater, 0.5f);
    // The lock is set by hand after the start, so the next zero meets a running, locked repeater.
    // It may then only leave a request: the period of 2756 goes on, while the last division
    // already says 0.
    in->repeatStepLock = 1;
    in->setParameter(kParamRepeater, 0.f);
    EXPECT_EQ(in->repeatStopRequest, 1);
    EXPECT_EQ(in->repeatPeriod, 2756);
    EXPECT_EQ(in->repeatLastDivision, 0);

    // Negative and NaN switch positions are division 0 as well.
    for (float v : {-0.5f, std::nanf("")})
    {
        Instance off;
        off->setParameter(kParamRepeater, v);
        EXPECT_EQ(off->repeatPeriod, -1) << v;
        EXPECT_EQ(off->repeatStepLock, 0) << v;
    }
}

TEST_F(RepeaterTest, WhileLockedALongerPeriodWaitsAndTheSameDivisionIsKept)
{
    in->setParameter(kParamRepeater, 0.5f); // 2756
    in->repeatStepLock = 1;
    in->setParameter(kParamRepeater, 0.5f); // the same division: nothing
    // A pending period of 0 means that nothing waits.
    EXPECT_EQ(in->repeatPeriodPending, 0);

    in->setParameter(kParamRepeater, 0.4f); // a 16th, longer: waits
    // The longer period is parked in the pending field, and both running periods keep their old
    // value until it is taken up.
    EXPECT_EQ(in->repeatPeriodPending, 5512);
    EXPECT_EQ(in->repeatPeriod, 2756);
    EXPECT_EQ(in->repeatPeriodQuantised, 2756);

    // A shorter period does not wait: the first counter is folded into it at once, from the second
    // counter. 88200 / 128 = 689 and 3000 - 4 x 689 = 244.
    in->repeatCounterSecond = 3000;
    in->setParameter(kParamRepeater, 0.8f); // 0.8 x 9 = 7.2: shorter, 689
    EXPECT_EQ(in->repeatCounterFirst, 3000 % 689);
}

TEST_F(RepeaterTest, HugeSwitchValueGivesAWholeBar)
{
    in->setParameter(kParamRepeater, 1e9f);
    // A value far beyond the range ends as the undivided bar; it neither stops the repeater nor
    // overflows into an odd period.
    EXPECT_EQ(in->repeatPeriod, 88200);
    Instance noBar;
    noBar->samplesPerBar = 0;
    noBar->setParameter(kParamRepeater, 0.5f);
    // Without a bar length the division falls back on a bar of 22050 frames, so the period is 689
    // and not 0.
    EXPECT_EQ(noBar->repeatPeriod, 22050 / 32);

    // A bar of 10 frames has no sixteenth; nothing divides by its 0 frames.
    Instance tiny;
    tiny->samplesPerBar = 10;
    tiny->barSampleCounter = 7;
    tiny->setParameter(kParamRepeater, 0.05f);
    // Half of the 10 frames. The sixteenth, 10 / 16, is 0 in whole frames, and aligning the
    // counters must not take a remainder by it.
    EXPECT_EQ(tiny->repeatPeriod, 5);
    tiny->setParameter(kParamRepeatTriplet, 1.f);
    EXPECT_EQ(tiny->repeatFineGrid, tiny->repeatPeriod > 0 ? 1 : 0);
}

TEST_F(RepeaterTest, DottedAndTripletExcludeEachOther)
{
    in->setParameter(kParamRepeatTriplet, 1.f);
    in->setParameter(kParamRepeater, 0.4f); // a 16th
    EXPECT_EQ(in->repeatPeriod, 7349);
    in.worker->params.clear();
    in->setParameter(kParamRepeatDotted, 1.0f);
    // Switching dotted on clears triplet and tells the editor, so that both never apply together
    // and the other switch on screen follows.
    EXPECT_EQ(in->repeatTripletValue, 0.f);
    EXPECT_TRUE(in.worker->sent(kParamRepeatTriplet, 0.f));
    // The running repeater is worked out again from the plain sixteenth: 5512 x 3 / 2 = 8268.
    // Stretching the triplet's 7349 instead would give 11023.
    EXPECT_EQ(in->repeatPeriod, 8268);
    EXPECT_EQ(in->repeatPeriodQuantised, 8268);
    EXPECT_EQ(in->getParameter(kParamRepeatDotted), 1.f);
    EXPECT_EQ(in->getParameter(kParamRepeatTriplet), 0.f);
    EXPECT_EQ(in->repeatFineGrid, 1); // 88200 / 8268 is no 16

    in->setParameter(kParamRepeatDotted, 0.f);
    EXPECT_EQ(in->repeatPeriod, 5512);
    // The grid follows the whole quotient of bar and period: 88200 / 5512 gives 16, so the fine
    // grid goes off.
    EXPECT_EQ(in->repeatFineGrid, 0); // exactly a 16th

    in->setParameter(kParamRepeatTriplet, 0.9f);
    EXPECT_EQ(in->repeatPeriod, 7349);
    EXPECT_EQ(in->repeatFineGrid, 1);
}

TEST_F(RepeaterTest, RepeatPositionQuery)
{
    // -0.02 is the answer while nothing repeats; it lies outside 0..1, so it can't be mistaken for
    // a place in the bar.
    EXPECT_FLOAT_EQ(in->getParameter(kQueryRepeatPosition), -0.02f);
    in->repeatPeriod = 100;
    in->repeatCounterFirst = 50;
    // Start of the step plus offset, wrapped to one bar: 110200 + 50 = 110250, less 88200 leaves
    // 22050, a quarter of the bar.
    in->repeatCounterThird = 88200 + 22000;
    EXPECT_FLOAT_EQ(in->getParameter(kQueryRepeatPosition), 22050.f / 88200.f);
    in->barSampleCounter = 44100;
    EXPECT_FLOAT_EQ(in->getParameter(kQueryBarPosition), 0.5f);
    // With no bar length both queries must answer without dividing by it.
    in->samplesPerBar = 0;
    EXPECT_EQ(in->getParameter(kQueryBarPosition), 0.f);
    EXPECT_FLOAT_EQ(in->getParameter(kQueryRepeatPosition), -0.02f);
}

TEST(RepeatOut, SelectedOrEveryPadWithInvertedText)
{
    Instance in;
    select(in, 2);
    // From 2 up the value addresses every pad and the part above 2 is the switch, here 0. The text
    // is inverted: a cleared flag shows "on", a set one "off".
    in->setParameter(kParamRepeatOut, 2.f); // every pad off
    for (int p = 0; p < kNumPads; ++p)
        EXPECT_EQ(in->padRepeatFlag[p], 0);
    EXPECT_EQ(in.display(kParamRepeatOut), " on  ");
    in->setParameter(kParamRepeatOut, 1.f);
    EXPECT_EQ(in->padRepeatFlag[2], 1);
    EXPECT_EQ(in->padRepeatFlag[3], 0);
    EXPECT_EQ(in->getParameter(kParamRepeatOut), 1.f);
    EXPECT_EQ(in.display(kParamRepeatOut), " off ");
}

TEST(Dynamics, KeyPadAndPerPadSwitches)
{
    Instance in;
    select(in, 6);
    in->setParameter(kParamDynamicsKey, 1.f);
    // There is one key pad for the whole engine. The parameter reads 1 only while that pad is the
    // selected one, so it drops to 0 when pad 7 is selected.
    EXPECT_EQ(in->dynamicsKeyPad, 6);
    EXPECT_EQ(in->getParameter(kParamDynamicsKey), 1.f);
    select(in, 7);
    EXPECT_EQ(in->getParameter(kParamDynamicsKey), 0.f);
    in->setParameter(kParamDynamicsKey, 0.2f);
    // Switching off clears the key although pad 7 is selected and pad 6 held it.
    EXPECT_EQ(in->dynamicsKeyPad, -1);

    // Above 2 the fraction is the switch for every pad: .5 is on, .2 is off. Below 2 only the
    // selected pad 7 changes.
    in->setParameter(kParamDynamicsOn, 2.5f);
    for (int p = 0; p < kNumPads; ++p)
        EXPECT_EQ(in->padDynamicsOn[p], 1);
    in->setParameter(kParamDynamicsOn, 2.2f);
    for (int p = 0; p < kNumPads; ++p)
        EXPECT_EQ(in->padDynamicsOn[p], 0);
    in->setParameter(kParamDynamicsOn, 0.7f);
    EXPECT_EQ(in->padDynamicsOn[7], 1);
    EXPECT_EQ(in->padDynamicsOn[6], 0);
    EXPECT_EQ(in->getParameter(kParamDynamicsOn), 1.f);

    in->dynGain = 0.5f;
    // The meter shows gain reduction: 0 without a key pad whatever the gain is, 0.25 at half gain
    // and 0 again at full gain.
    EXPECT_EQ(in->getParameter(kQueryDynamicsMeter), 0.f); // no key pad
    in->dynamicsKeyPad = 3;
    EXPECT_FLOAT_EQ(in->getParameter(kQueryDynamicsMeter), 0.25f);
    in->dynGain = 1.f;
    EXPECT_EQ(in->getParameter(kQueryDynamicsMeter), 0.f);
}

TEST(MidiOutRouting, NoteChangeSendsANoteOffOfTheOldNote)
{
    Instance in;
    select(in, 1);
    // Plants an old note, so that the change has something to end. A receiver still holding 40
    // would never get its note-off once the grid says 64.
    in->midiOutNoteGrid[0][1] = 40;
    in->setParameter(kParamMidiOutNote, 0.5f);
    // The scale is 128: 0.5 x 128 = 64, and 64 / 128 reads back as 0.5.
    EXPECT_EQ(in->midiOutNoteGrid[0][1], 64);
    EXPECT_FLOAT_EQ(in->getParameter(kParamMidiOutNote), 0.5f);
    EXPECT_EQ(in.display(kParamMidiOutNote), "     64");
    ASSERT_NE(in->midiOutList, nullptr);
    ASSERT_EQ(in->midiOutList->size(), 1u);
    const VstMidiEvent& e = (*in->midiOutList)[0];
    // 0x80 is a note-off on the first channel. The cast is needed because midiData is signed where
    // char is, and would compare as -128.
    EXPECT_EQ((uint8_t)e.midiData[0], 0x80);
    EXPECT_EQ(e.midiData[1], 40);

    in->setParameter(kParamMidiOutNote, 2.f); // every pad off
    // Note 0 stands for no note, which is why the text is "off"; negative and NaN values end there
    // too.
    for (int p = 0; p < kNumPads; ++p)
        EXPECT_EQ(in->midiOutNoteGrid[0][p], 0);
    EXPECT_EQ(in.display(kParamMidiOutNote), " off ");
    for (float v : {-1.f, std::nanf("")})
    {
        in->setParameter(kParamMidiOutNote, v);
        EXPECT_EQ(in->midiOutNoteGrid[0][1], 0) << v;
    }
}

TEST(MidiOutRouting, ControllerNumbers)
{
    Instance in;
    select(in, 0);
    in->setParameter(kParamMidiOutCc, 0.25f);
    // 0.25 x 128 = 32. The same scale holds for every pad above 2: 0.75 x 128 = 96.
    EXPECT_EQ(in->midiOutCcGrid[0][0], 32);
    EXPECT_EQ(in.display(kParamMidiOutCc), "     32");
    in->setParameter(kParamMidiOutCc, 2.75f);
    for (int p = 0; p < kNumPads; ++p)
        EXPECT_EQ(in->midiOutCcGrid[0][p], 96);
    in->setParameter(kParamMidiOutCc, 1.9f);
    // 1.9 is still below 2, so it goes to the selected pad alone, and it is held at 127, the
    // highest controller number.
    EXPECT_EQ(in->midiOutCcGrid[0][0], 127);
    in->setParameter(kParamMidiOutCc, 0.f);
    EXPECT_EQ(in.display(kParamMidiOutCc), " off ");
}

TEST(MidiOutRouting, OutputPairs)
{
    // The grid keeps the first output of a pair, counted from 0: 0.5 x 7 = 3.5, cut to pair 3, is
    // output 6 and shows as 7/8. From 2 the value reaches every pad, but 1024.5 only the selected
    // one. The remaining odd values end on the first pair.
    struct Case
    {
        float value;
        int selPair, otherPair;
        const char* text;
    } cases[] = {
        {2.5f, 6, 6, " 7/ 8"},          {1.0f, 14, 0, "15/16"}, {0.f, 0, 0, " 1/ 2"},
        {1024.5f, 6, 0, " 7/ 8"},       {1.9f, 0, 0, " 1/ 2"},  {-3.f, 0, 0, " 1/ 2"},
        {std::nanf(""), 0, 0, " 1/ 2"}, {1e9f, 0, 0, " 1/ 2"},
    };
    for (const Case& c : cases)
    {
        Instance in;
        select(in, 3);
        // All pads start on the first pair, so that pad 8 shows whether a value reached more than
        // the selected pad.
        for (int p = 0; p < kNumPads; ++p)
            in->outputPair[p] = 0;
        in->setParameter(kParamOutputPair, c.value);
        EXPECT_EQ(in->outputPair[3], c.selPair) << c.value;
        EXPECT_EQ(in->outputPair[8], c.otherPair) << c.value;
        // Reads back the pair, not the value sent: output 6 is pair 3, 3 / 7 = 0.43, where 0.5
        // went in.
        EXPECT_FLOAT_EQ(in->getParameter(kParamOutputPair), c.selPair * 0.5f / 7.f);
        EXPECT_EQ(in.display(kParamOutputPair), c.text) << c.value;
    }
}

TEST(MidiOutRouting, TimingAndGroup)
{
    Instance in;
    select(in, 5);
    // Cleared by hand to show who sets it: a timing in the centre leaves it alone, an offset turns
    // it on.
    in->padHasSteps[5] = 0;
    in->setParameter(kParamTiming, 0.5f);
    EXPECT_EQ(in->padTimingOffset[5], 0.0);
    EXPECT_EQ(in->padHasSteps[5], 0);
    EXPECT_EQ(in.display(kParamTiming), "0.000000");
    in->setParameter(kParamTiming, 0.75f);
    // The centre 0.5 is no shift and the ends are a quarter either way: (0.75 - 0.5) / 2 = 0.125.
    // The text is the percentage of that largest shift, here 50.
    EXPECT_EQ(in->padTimingOffset[5], 0.125);
    EXPECT_EQ(in->padHasSteps[5], 1);
    EXPECT_EQ(in.display(kParamTiming), "50.00000");
    in->setParameter(kParamTiming, 2.0f);
    for (int p = 0; p < kNumPads; ++p)
        EXPECT_EQ(in->padTimingOffset[p], -0.25);
    EXPECT_EQ(in.display(kParamTiming), "-100.000");
    in->setParameter(kParamTiming, std::nanf(""));
    EXPECT_EQ(in->getParameter(kParamTiming), 0.f);

    // Groups run from 0 to 8: 0.5 x 8 = 4. Values from 1 up to 2 stay at 8, negative ones and NaN
    // give 0.
    struct Case
    {
        float value;
        int group;
    } cases[] = {{0.f, 0}, {0.5f, 4}, {1.0f, 8}, {1.9f, 8}, {-1.f, 0}, {std::nanf(""), 0}};
    for (const Case& c : cases)
    {
        in->setParameter(kParamGroup, c.value);
        EXPECT_EQ(in->padGroupNumber[5], c.group) << c.value;
    }
    in->setParameter(kParamGroup, 2.5f);
    for (int p = 0; p < kNumPads; ++p)
        EXPECT_EQ(in->padGroupNumber[p], 4);
    EXPECT_FLOAT_EQ(in->getParameter(kParamGroup), 0.5f);
    EXPECT_EQ(in.display(kParamGroup), " 4");
}

TEST(Switches, StoredValuesReadBack)
{
    Instance in;
    in->setParameter(kParamRecord, 1.f);
    EXPECT_EQ(in->recordOn, 1);
    EXPECT_EQ(in->getParameter(kParamRecord), 1.f);
    in->setParameter(kParamViewAll, 1.f);
    EXPECT_EQ(in->getParameter(kParamViewAll), 1.f);
    in->setParameter(kParamViewAll, 0.f);
    EXPECT_EQ(in->viewAll, 0);
    // Unlike the switches above, this value is kept as a fraction and not turned into 0 or 1.
    in->setParameter(kParamReservedValue, 0.37f);
    EXPECT_FLOAT_EQ(in->getParameter(kParamReservedValue), 0.37f);
}

// (The wave export command, 844, is the export tests'.)
TEST(Commands, BoxesReportOnTheErrorStream)
{
    Instance in;
    ::testing::internal::CaptureStderr();
    in->setParameter(kCmdDebugBox, 42.9f);
    in->setParameter(kCmdErrorBox, 0.5f);
    in->setParameter(kCmdDebugBox, std::nanf(""));
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The number is cut, not rounded, and padded to four characters. The NaN check below looks for
    // the same layout with a 0 in it.
    EXPECT_NE(err.find("[this is the debug]  42"), std::string::npos) << err;
    EXPECT_NE(err.find("[Error from GUI] -50"), std::string::npos) << err;
    EXPECT_EQ(err.find("[this is the debug]   0"), std::string::npos) << "a NaN shows nothing";
}

TEST(Commands, AcceptedWithoutEffect)
{
    Instance in;
    // A copy of the raw bytes finds a change in any field without naming them; what lies behind
    // the state's pointers is not compared.
    std::vector<unsigned char> before(sizeof(MorvaState));
    // NOLINTNEXTLINE(bugprone-undefined-memory-manipulation): reads the bytes, writes none
    std::memcpy(before.data(), static_cast<MorvaState*>(in.effect), sizeof(MorvaState));
    in->setParameter(kCmdNoEffect, 1.f);
    in->setParameter(kMsgTransportStopped, 0.f);
    EXPECT_EQ(std::memcmp(before.data(), static_cast<MorvaState*>(in.effect), sizeof(MorvaState)),
              0);
}
