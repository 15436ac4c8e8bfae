// MIDI input: the queue, controllers as per-pad parameters, the note map's
// keys and step recording.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/render/SoundKit.h"

using namespace morva;
using namespace morva::test;

namespace
{

// Looks through everything the worker has recorded since its list was last cleared, in any order.
// Parameters, commands and messages share one list, and the tolerance absorbs float rounding of
// values such as 64 / 127. Tests that care about order read params.back() instead.
bool sent(const RecordingWorker& w, int32_t index, float value)
{
    for (auto& p : w.params)
        if (p.first == index && std::fabs(p.second - value) < 1e-6f) return true;
    return false;
}

} // namespace

// A channel addresses a pad, channel 1 being pad 0, and the controller number picks the parameter.
// Channels 1, 3 and 16 take the first pad, one between and the last.
TEST(MidiIn, ControllersSetPerPadParameters)
{
    struct Case
    {
        int cc, base; // the parameter index is base + pad
    };
    const Case cases[] = {
        {2, kParamMute},      {3, kParamSolo},         {4, kParamPitch},
        {5, kParamFine},      {6, kParamSend},         {7, kParamVolume},
        {8, kParamPan},       {9, kParamAttack},       {10, kParamDecay},
        {11, kParamHold},     {12, kParamSustain},     {13, kParamRelease},
        {14, kParamGate},     {16, kParamLfo + 0},     {22, kParamLfo + 6},
        {28, kParamLfo + 12}, {29, kParamSampleStart}, {30, kParamPadPattern},
        {31, kParamCutoff},   {32, kParamResonance},   {33, kParamFilterModMode},
    };
    for (const Case& c : cases)
        for (int channel : {1, 3, 16})
        {
            SoundInstance in;
            const int pad = channel - 1;
            // Most parameters lie side by side, one index per pad, but the LFO ones come in blocks
            // of 16 per pad. Controller 22 on channel 3 is therefore kParamLfo + 6 + 32, not
            // kParamLfo + 6 + 2.
            const int index =
                c.base >= kParamLfo && c.base < kParamLfo + 16 ? c.base + 16 * pad : c.base + pad;
            MidiBatch().cc(channel, c.cc, 127).sendTo(*in.effect);
            EXPECT_TRUE(sent(*in.worker, index, 1.f)) << "cc " << c.cc << " channel " << channel;
        }
}

TEST(MidiIn, ControllerValuesReachTheEngine)
{
    SoundInstance in;
    MorvaDSP& e = *in.effect;
    // Values are divided by 127, so 127 reaches exactly 1.0 while 64 becomes about 0.504, not 0.5.
    // Here the engine's own fields are read, since a message to the worker alone would not show
    // that the pad changed.
    MidiBatch()
        .cc(16, 7, 127) // "Vol" of pad 16 to 1.0
        .cc(3, 16, 64)  // LFO "Delay" of pad 3 (index 264 + 32)
        .cc(2, 8, 0)    // "Pan" of pad 2 hard left
        .cc(1, 31, 32)  // "Cut" of pad 1
        .sendTo(e);
    EXPECT_FLOAT_EQ(e.padVol[15], 1.f);
    EXPECT_FLOAT_EQ(e.padLfo[2].delay, 64.f / 127.f);
    EXPECT_TRUE(sent(*in.worker, kParamLfo + 32, 64.f / 127.f));
    EXPECT_FLOAT_EQ(e.padPan[1], 0.f);
    EXPECT_FLOAT_EQ(e.padCut[0], 32.f / 127.f);
}

TEST(MidiIn, FilterTypeController)
{
    SoundInstance in;
    MorvaDSP& e = *in.effect;
    e.selectedPad = 0;
    in.worker->params.clear();
    // The one controller takes two routes, depending on selectedPad: channel 1 is the selected pad
    // and channel 5 is not. Both must end in padFilterMode, 127 giving mode 3 and 64 mode 2.
    MidiBatch().cc(1, 34, 127).cc(5, 34, 64).sendTo(e);
    // The selected pad goes through the editor's filter-type index...
    EXPECT_TRUE(sent(*in.worker, kParamFilterType, 1.f));
    EXPECT_EQ(e.padFilterMode[0], 3);
    // ...another pad is set quietly.
    EXPECT_EQ(e.padFilterMode[4], 2);
    EXPECT_FLOAT_EQ(e.padFilterType[4], 64.f / 127.f);
    EXPECT_EQ(in.worker->params.size(), 2u); // the filter type and its value display
}

TEST(MidiIn, IgnoredMessages)
{
    SoundInstance in;
    MorvaDSP& e = *in.effect;
    in.worker->params.clear();
    // The controller numbers sit at the edges of the map: 0 and 1 before its first entry, 15 in
    // its gap, 35 right after its last, and 127 at the end of the range.
    MidiBatch()
        .cc(1, 0, 100)
        .cc(1, 1, 100)
        .cc(1, 15, 100)
        .cc(1, 35, 100)
        .cc(1, 127, 100)
        .add(0xE0, 0, 64, 0)  // pitch bend
        .add(0xA0, 60, 64, 0) // aftertouch
        .add(0xC0, 3, 0, 0)   // program change
        .sendTo(e);
    EXPECT_TRUE(in.worker->params.empty());
    EXPECT_EQ(e.midiInCount, 0);
}

TEST(MidiIn, NoteEventsAreQueuedWithTheirFrame)
{
    SoundInstance in;
    MorvaDSP& e = *in.effect;
    // A note-off and a note-on with velocity 0 are stored alike, as velocity 0, so the reader of
    // the queue has one kind of release to handle. Nothing plays until a block runs; the frame is
    // kept for it.
    MidiBatch().noteOn(1, 60, 100, 33).noteOff(2, 61, 40).noteOn(16, 62, 0, 7).sendTo(e);
    ASSERT_EQ(e.midiInCount, 3);
    const MidiInEvent& a = e.midiInQueue[0];
    EXPECT_EQ(a.deltaFrames, 33);
    EXPECT_EQ(a.note, 60);
    EXPECT_EQ(a.velocity, 100);
    EXPECT_EQ(a.channelCode, 1);
    EXPECT_EQ(e.midiInQueue[1].velocity, 0); // a note-off
    EXPECT_EQ(e.midiInQueue[1].channelCode, 2);
    EXPECT_EQ(e.midiInQueue[2].channelCode, 0); // channel 16
    EXPECT_EQ(e.midiInQueue[2].velocity, 0);
}

TEST(MidiIn, FullQueueDropsFurtherNotes)
{
    SoundInstance in;
    MorvaDSP& e = *in.effect;
    installSample(e, 0, constant(2000, 0.5f));
    installSample(e, 1, constant(2000, 0.5f));
    MidiBatch batch;
    // 300 notes exceed the queue. The frames count up with i, so entry 127 holding frame 127 shows
    // that the earliest notes stay and later ones are refused, not written over the old.
    for (int i = 0; i < 300; ++i)
        batch.noteOn(1, 60, 100, i % 500);
    batch.sendTo(e);
    EXPECT_EQ(e.midiInCount, kMidiInQueueSize);
    EXPECT_EQ(e.midiInQueue[127].deltaFrames, 127);
    MidiBatch().noteOn(1, 61, 100, 0).sendTo(e); // still full
    EXPECT_EQ(e.midiInCount, kMidiInQueueSize);
    Outputs out(512);
    runBlock(e, out);
    EXPECT_EQ(e.midiInCount, 0);
    EXPECT_LT(e.voicePosition[1], 0);
    EXPECT_GE(e.voicePosition[0], 0);
}

TEST(MidiIn, PadNoteWithModifiers)
{
    struct Case
    {
        const char* what;
        int modifierNote; // -1: none
        bool plays;
    };
    const Case cases[] = {
        {"plain", -1, true},          {"mute modifier", 56, false},
        {"solo modifier", 57, false}, {"erase modifier", 58, false},
        {"roll modifier", 59, false}, {"select-pad modifier", 76, false},
    };
    for (const Case& c : cases)
    {
        SoundInstance in;
        MorvaDSP& e = *in.effect;
        installSample(e, 2, constant(2000, 0.5f));
        // The modifier goes down first and stays down, since it changes what the following pad
        // note does. Note 62 is pad 2, as pad notes start at 60.
        if (c.modifierNote >= 0) e.handleMidiNote(c.modifierNote, 1, 100, 0);
        in.worker->params.clear();
        e.handleMidiNote(62, 1, 100, 0);
        EXPECT_EQ(e.voicePosition[2] >= 0, c.plays) << c.what;
        switch (c.modifierNote)
        {
        case 56:
            EXPECT_EQ(e.padMute[2], 1) << c.what;
            e.handleMidiNote(62, 1, 100, 0);
            EXPECT_EQ(e.padMute[2], 0) << "toggled back";
            break;
        case 57:
            EXPECT_EQ(e.padSolo[2], 1) << c.what;
            break;
        case 58:
            EXPECT_EQ(e.padEraseHeld[2], 1) << c.what;
            break;
        case 59:
            EXPECT_EQ(e.padRollHeld[2], 1) << c.what;
            break;
        case 76:
            EXPECT_TRUE(sent(*in.worker, kParamSelectedPad, 2.f / 16.f)) << c.what;
            break;
        default:
            EXPECT_TRUE(sent(*in.worker, kParamPadLight + 2, 2.f)) << c.what;
            break;
        }
        // Releasing the modifier lets the pad play again.
        if (c.modifierNote >= 0 && c.modifierNote != 56 && c.modifierNote != 57)
        {
            e.handleMidiNote(c.modifierNote, 1, 0, 0);
            e.handleMidiNote(62, 1, 0, 0); // a pad note-off clears erase and roll
            EXPECT_EQ(e.padEraseHeld[2], 0);
            EXPECT_EQ(e.padRollHeld[2], 0);
            e.handleMidiNote(62, 1, 100, 0);
            EXPECT_GE(e.voicePosition[2], 0) << c.what;
        }
    }
}

TEST(MidiIn, PadNoteOffTriggersNothing)
{
    SoundInstance in;
    MorvaDSP& e = *in.effect;
    installSample(e, 0, constant(2000, 0.5f));
    e.padEraseHeld[0] = e.padRollHeld[0] = 1;
    e.handleMidiNote(60, 1, 0, 0);
    EXPECT_LT(e.voicePosition[0], 0);
    EXPECT_EQ(e.padEraseHeld[0], 0);
    EXPECT_EQ(e.padRollHeld[0], 0);
}

TEST(MidiIn, SelectPadOnMidiNotePreference)
{
    SoundInstance in;
    MorvaDSP& e = *in.effect;
    installSample(e, 9, constant(2000, 0.5f));
    e.selectPadOnMidiNote = 1;
    e.handleMidiNote(69, 1, 100, 0);
    EXPECT_GE(e.voicePosition[9], 0);
    EXPECT_TRUE(sent(*in.worker, kParamSelectedPad, 9.f / 16.f));
}

TEST(MidiIn, KeysOnChannelOne)
{
    struct Case
    {
        const char* what;
        int note, velocity;
        int32_t index;
        float value;
    };
    // The twelve chain keys run from 84 to 95 and send (note - 84) / 12, so the last gives 11 /
    // 12. Dotted follows the key both ways, so its release counts too and sends 0.
    const Case cases[] = {
        {"commit", 77, 100, kCmdCopy, 20.f},
        {"undo", 78, 100, kCmdPaste, 1.f},
        {"chain 1", 84, 100, kParamChain, 0.f},
        {"chain 12", 95, 100, kParamChain, 11.f / 12.f},
        {"dotted on", 32, 100, kParamRepeatDotted, 1.f},
        {"dotted off", 32, 0, kParamRepeatDotted, 0.f},
        {"triplet on", 33, 100, kParamRepeatTriplet, 1.f},
    };
    for (const Case& c : cases)
    {
        SoundInstance in;
        in.worker->params.clear();
        in.effect->handleMidiNote(c.note, 1, c.velocity, 1);
        EXPECT_TRUE(sent(*in.worker, c.index, c.value)) << c.what;
    }
    SoundInstance in;
    in.worker->params.clear();
    in.effect->handleMidiNote(77, 1, 0, 1); // commit and undo act on the press only
    in.effect->handleMidiNote(78, 1, 0, 1);
    EXPECT_EQ(in.worker->count(kCmdCopy), 0);
    EXPECT_EQ(in.worker->count(kCmdPaste), 0);
}

TEST(MidiIn, PatternKeysQueueForEveryPad)
{
    SoundInstance in;
    MorvaDSP& e = *in.effect;
    // On channel 1 the pattern keys start at 48, so 53 is index 5, and the choice reaches every
    // pad. The release of 48 would queue pattern 0 if it counted, which the unchanged 5 rules out.
    e.handleMidiNote(53, 1, 100, 0); // pattern 6
    for (int p = 0; p < kNumPads; ++p)
        EXPECT_EQ(e.padQueuedPattern[p], 5);
    e.handleMidiNote(48, 1, 0, 0); // a release selects nothing
    EXPECT_EQ(e.padQueuedPattern[0], 5);
}

TEST(MidiIn, RepeaterDivisionKeys)
{
    SoundInstance in;
    MorvaDSP& e = *in.effect;
    // The last message is checked, not just any, because the order of presses and releases decides
    // the division. The assertion guards back(), which is undefined on an empty vector.
    auto expectRepeater = [&](float value)
    {
        ASSERT_FALSE(in.worker->params.empty());
        EXPECT_EQ(in.worker->params.back().first, kParamRepeater);
        EXPECT_NEAR(in.worker->params.back().second, value, 1e-6);
    };
    // The fourth argument says whether the transport plays. A key that is let go falls back to the
    // one still held, so the sequence 36, 38, release 38 returns to 0.34, and only the last
    // release sends 0.
    e.handleMidiNote(36, 1, 100, 1); // 1/8 held while playing
    expectRepeater(0.34f);
    e.handleMidiNote(38, 1, 100, 1); // 1/32
    expectRepeater(0.59f);
    e.handleMidiNote(38, 1, 0, 1); // release 1/32: back to 1/8
    expectRepeater(0.34f);
    e.handleMidiNote(36, 1, 0, 1); // release all: off
    expectRepeater(0.f);
    EXPECT_EQ(e.heldRepeatKeyCount, 0);
    e.handleMidiNote(36, 1, 100, 0); // pressed while stopped counts as a release
    expectRepeater(0.f);
    for (int i = 0; i < 300; ++i)
        e.handleMidiNote(37, 1, 0, 1); // never wraps
    EXPECT_EQ(e.heldRepeatKeyCount, 0);
}

TEST(MidiIn, PatternSelectionOnChannelsTwoAndThree)
{
    struct Case
    {
        int channel;
        bool linked;
    };
    // Channel 2 queues the pattern with offset 0; channel 3 also sets the offset to the step after
    // the current one within 128, here 133 % 128 + 1 = 6. With the link on, one key does this for
    // every pad.
    for (const Case& c : {Case{2, false}, Case{2, true}, Case{3, false}, Case{3, true}})
    {
        SoundInstance in;
        MorvaDSP& e = *in.effect;
        e.chainLink[0] = c.linked;
        e.quarterStepNow = 133;
        e.handleMidiNote(37, c.channel, 100, 0); // pad 4, pattern 5
        const int offset = c.channel == 2 ? 0 : 133 % 128 + 1;
        for (int p = 0; p < kNumPads; ++p)
        {
            const bool hit = c.linked || p == 4;
            EXPECT_EQ(e.padQueuedPattern[p], hit ? 5 : 0) << "pad " << p;
            EXPECT_EQ(e.padStepOffsetNew[p], hit ? offset : 0) << "pad " << p;
        }
    }
    SoundInstance in;
    in.effect->handleMidiNote(37, 2, 0, 0); // releases select nothing
    EXPECT_EQ(in.effect->padQueuedPattern[4], 0);
}

TEST(MidiIn, MutedOrNotSoloedPadDoesNotSound)
{
    SoundInstance in;
    MorvaDSP& e = *in.effect;
    installSample(e, 0, constant(2000, 0.5f));
    installSample(e, 1, constant(2000, 0.5f));
    e.setParameter(kParamMute + 0, 1.f);
    e.triggerPad(0, 1.f);
    EXPECT_LT(e.voicePosition[0], 0);
    e.setParameter(kParamSolo + 0, 1.f); // solo lifts the mute
    e.triggerPad(0, 1.f);
    e.triggerPad(1, 1.f);
    EXPECT_GE(e.voicePosition[0], 0);
    EXPECT_LT(e.voicePosition[1], 0);
}

TEST(MidiIn, PadLightFollowsTheLevel)
{
    // Each pair is a level and the light value it gives: 2 at full level, 1 for a lower one even
    // as soft as 0.05, 0 for silence.
    const float levels[][2] = {{1.f, 2.f}, {0.5f, 1.f}, {0.05f, 1.f}, {0.f, 0.f}};
    for (auto& l : levels)
    {
        SoundInstance in;
        installSample(*in.effect, 7, constant(2000, 0.5f));
        in.effect->triggerPad(7, l[0]);
        EXPECT_EQ(in.worker->params.back(), std::make_pair(kParamPadLight + 7, l[1])) << l[0];
    }
}

TEST(MidiIn, StepRecording)
{
    struct Case
    {
        const char* what;
        float mode;
        double songPos; // quarter notes
        float level;
        int step;      // the step written
        float written; // the level stored
        bool sounds;
    };
    // A sixteenth is 0.25 quarters: 1.3 / 0.25 = 5.2 is 0.2 into its step, while 1.4 / 0.25 = 5.6
    // is past the middle and goes to the next. On the loop pad 0.8 * 16 = 12.8 drops to 12, and 12
    // / 16 = 0.75.
    const Case cases[] = {
        {"early in a sixteenth: this step, and it sounds", 0.f, 1.3, 0.8f, 3, 0.8f, true},
        {"late in a sixteenth: the next step, silent now", 0.f, 1.4, 0.8f, 4, 0.8f, false},
        {"a loop pad's level is quantised to sixteenths", 1.f, 1.3, 0.8f, 3, 0.75f, true},
    };
    for (const Case& c : cases)
    {
        SoundInstance in;
        MorvaDSP& e = *in.effect;
        installSample(e, 0, constant(16000, 0.5f));
        e.padMode[0] = c.mode;
        e.recordOn = 1;
        e.hostPlaying = 1;
        // Position and steps are set by hand, without running a block, so only the fraction of the
        // position decides between padStep and padNextStep. The steps need not match the position.
        e.padSongPos[0] = c.songPos;
        e.padStep[0] = 3;
        e.padNextStep[0] = 4;
        PatternRecord& r = e.currentPattern(0);
        r.stepEnables[c.step] = 0;
        r.lanes[kLaneLevel][c.step] = 0.f;
        in.worker->params.clear();
        e.triggerPad(0, c.level);
        EXPECT_FLOAT_EQ(r.lanes[kLaneLevel][c.step], c.written) << c.what;
        EXPECT_EQ(r.stepEnables[c.step], 1) << c.what;
        EXPECT_EQ(e.voicePosition[0] >= 0, c.sounds) << c.what;
        EXPECT_TRUE(sent(*in.worker, kMsgRefresh, 0.f)) << c.what;
    }
}

TEST(MidiIn, StepRecordingIntoTheChainsNextPattern)
{
    SoundInstance in;
    MorvaDSP& e = *in.effect;
    installSample(e, 0, constant(16000, 0.5f));
    e.recordOn = 1;
    e.hostPlaying = 1;
    e.chainLength[0][0] = 3;
    e.chainPlay[0] = 1;
    e.padLastStep[0] = 31; // bar 2 ends: the chain reaches pattern (32 / 16) mod 3 = 2
    e.padStep[0] = 15;
    e.padNextStep[0] = 0; // the pattern's start step
    // 7.9 / 0.25 = 31.6 is late in its sixteenth, so the hit belongs to step 32, which opens the
    // next bar. It must go to the chain's pattern 2 at step 0, and pattern 0 must not change.
    e.padSongPos[0] = 7.9;
    e.triggerPad(0, 0.6f);
    EXPECT_FLOAT_EQ(e.pattern(0, 0, 2).lanes[kLaneLevel][0], 0.6f);
    EXPECT_FLOAT_EQ(e.pattern(0, 0, 0).lanes[kLaneLevel][0], 0.f);
}

// While a writer holds the gate (a sample load, a state restore) every block
// is silent; what the host sends meanwhile waits, in order, and plays from
// the first frame of the first block after the hold.
TEST(MidiIn, EventsDuringAHoldPlayInTheFirstBlockAfterIt)
{
    constexpr int kMuteKey = 18; // keyNotes' mute key
    constexpr int kMuteNote = 40;
    // One bit per pad, bit p for pad p, so a case can name both pads as kPad0 | kPad1 and the
    // checks can test pad p with a shift.
    enum Pads : uint8_t
    {
        kNone = 0,
        kPad0 = 1,
        kPad1 = 2,
    };
    struct Case
    {
        const char* what;
        // Plain function pointers accept only lambdas without captures, so each case works on the
        // engine it is handed and on constants.
        void (*before)(MorvaDSP&); // sent before the hold, played before it
        void (*queued)(MorvaDSP&); // sent before the hold for a block the hold then silences
        void (*during)(MorvaDSP&); // sent while the hold lasts
        uint8_t sounding;          // the pads heard in the first block after the hold
        uint8_t muted;             // the pads muted after it
    };
    auto nothing = [](MorvaDSP&) {};
    auto muteKeyDown = [](MorvaDSP& e) { MidiBatch().noteOn(1, kMuteNote, 100, 0).sendTo(e); };
    const Case cases[] = {
        {"a note on", nothing, nothing,
         [](MorvaDSP& e) { MidiBatch().noteOn(1, 60, 100, 300).sendTo(e); }, kPad0, kNone},
        {"notes over several held blocks", nothing, nothing,
         [](MorvaDSP& e)
         {
             MidiBatch().noteOn(1, 60, 100, 5).sendTo(e);
             Outputs out(64);
             runBlock(e, out);
             MidiBatch().noteOn(1, 61, 100, 9).sendTo(e);
         },
         kPad0 | kPad1, kNone},
        {"a note queued for a block the hold silenced", nothing,
         [](MorvaDSP& e) { MidiBatch().noteOn(1, 61, 100, 10).sendTo(e); }, nothing, kPad1, kNone},
        // A key let go during the hold is let go: a pad note after it plays
        // the pad instead of muting it.
        {"a modifier key's note off", muteKeyDown, nothing,
         [](MorvaDSP& e) { MidiBatch().noteOff(1, kMuteNote, 0).noteOn(1, 60, 100, 0).sendTo(e); },
         kPad0, kNone},
        // Order kept: key down, pad 1 (muted by the key), key up, pad 0 (plays).
        {"the order of the events", nothing, nothing,
         [](MorvaDSP& e)
         {
             MidiBatch()
                 .noteOn(1, kMuteNote, 100, 0)
                 .noteOn(1, 61, 100, 1)
                 .noteOff(1, kMuteNote, 2)
                 .noteOn(1, 60, 100, 3)
                 .sendTo(e);
         },
         kPad0, kPad1},
        // More note-ons than the hold keeps: the surplus goes (the pad's
        // note too), the note-off after them still arrives.
        {"an overflow keeps the note offs", muteKeyDown, nothing,
         [](MorvaDSP& e)
         {
             MidiBatch batch;
             for (int i = 0; i < 3 * MorvaDSP::kHeldMidiSize; ++i)
                 batch.noteOn(1, 59, 100, i % 64); // a note without a pad or a key
             batch.noteOff(1, kMuteNote, 63).sendTo(e);
             MidiBatch().noteOn(1, 60, 100, 0).sendTo(e);
         },
         kNone, kNone},
    };
    for (const Case& c : cases)
    {
        SoundInstance in;
        MorvaDSP& e = *in.effect;
        e.keyNotes[kMuteKey] = kMuteNote;
        for (int p = 0; p < 2; ++p)
        {
            installSample(e, p, constant(20000, 0.5f));
            in.settle(p);
            // Each pad gets its own stereo pair, pad 0 channels 0 and 1, pad 1 channels 2 and 3,
            // so a peak tells which one sounded.
            e.outputPair[p] = 2 * p;
        }
        Outputs out(512);
        runBlock(e, out); // the stopped transport's one reset
        c.before(e);
        runBlock(e, out);
        // No block runs between this and the hold, so these events are already in the engine's
        // queue when the gate closes, unlike those sent during it.
        c.queued(e);

        e.gate.hold();
        c.during(e);
        for (int b = 0; b < 3; ++b)
        {
            Outputs held(512, 1.f);
            runBlock(e, held);
            for (int ch = 0; ch < 16; ++ch)
                ASSERT_EQ(held.peak(ch), 0.f) << c.what << ": a held block is silent";
        }
        // The events must wait, not play unheard: a voice started now would already be some way
        // into its sample by the release.
        EXPECT_LT(e.voicePosition[0], 0) << c.what;
        EXPECT_LT(e.voicePosition[1], 0) << c.what;
        e.gate.release();

        runBlock(e, out);
        for (int p = 0; p < 2; ++p)
        {
            const bool heard = (c.sounding >> p) & 1;
            // Only the first four frames are looked at. The first case sent its note for frame
            // 300, so hearing it here means that waiting events start at frame 0 instead of their
            // old offset.
            EXPECT_EQ(out.peak(2 * p, 0, 4) > 0.1f, heard)
                << c.what << ": pad " << p << " from the block's first frames";
            EXPECT_EQ(e.padMute[p] != 0, ((c.muted >> p) & 1) != 0) << c.what << ": pad " << p;
        }
        // The mute key is let go in every case where it goes down, before or during the hold. A
        // lost release would leave later pad notes muting instead of playing.
        EXPECT_EQ(e.heldMute, 0) << c.what << ": no key is left held";
        EXPECT_EQ(e.heldMidiCount, 0) << c.what;
    }
}

// A controller moved during the hold reaches its pad after it.
TEST(MidiIn, ControllersDuringAHoldApplyAfterIt)
{
    SoundInstance in;
    MorvaDSP& e = *in.effect;
    e.gate.hold();
    MidiBatch().cc(3, 31, 32).cc(3, 31, 64).sendTo(e);
    Outputs out(64);
    // This held block must neither lose the waiting controllers nor swap them; in the other order
    // padCut would end at 32 / 127.
    runBlock(e, out);
    e.gate.release();
    runBlock(e, out);
    EXPECT_FLOAT_EQ(e.padCut[2], 64.f / 127.f); // the later value wins
}
