// The MIDI-out queue, the pad notes through the note grid, and the flush
// to the host at the end of a block.
#include <gtest/gtest.h>

#include "tests/engine/sequencer/SeqDriver.h"

using namespace morva;
using namespace morva::test;

namespace
{

// The part of a host event that the tests compare. The defaulted equality checks all four fields,
// so a whole flush can be matched against an expected list, order included.
struct Sent
{
    int32_t status, data1, data2, frame;
    bool operator==(const Sent&) const = default;
};

// Lets GoogleTest print a readable event when a comparison fails. It sits in the same namespace as
// Sent so that argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& os, const Sent& s)
{
    return os << "{" << s.status << " " << s.data1 << " " << s.data2 << " @" << s.frame << "}";
}

// Flushes the engine's queue and returns what reached the host.
std::vector<Sent> flush(MorvaDSP& e)
{
    // The recorder keeps what earlier flushes sent, so it is emptied first and the result holds
    // this flush alone.
    sentMidi().clear();
    e.flushMidiOut();
    std::vector<Sent> r;
    // midiData holds plain chars, which may be signed: without the cast to uint8_t, status 144
    // could read back as -112.
    for (const VstMidiEvent& m : sentMidi().events)
        r.push_back({(uint8_t)m.midiData[0], (uint8_t)m.midiData[1], (uint8_t)m.midiData[2],
                     m.deltaFrames});
    return r;
}

} // namespace

// Notes 128 to 255 go out on the next channel as status + 1 and note - 128, so 144 with note 200
// becomes 145 with note 72. Notes at or below 0 and from 256 up are dropped.
TEST(MidiOutQueue, WhatGetsQueued)
{
    const struct
    {
        int32_t status, data1, data2;
        std::vector<Sent> sent;
    } cases[] = {
        {144, 60, 100, {{144, 60, 100, 7}}},
        {144, 0, 100, {}}, // no note
        {144, -5, 100, {}},
        {144, 127, 1, {{144, 127, 1, 7}}},
        {144, 128, 1, {{145, 0, 1, 7}}}, // the next channel
        {144, 200, 100, {{145, 72, 100, 7}}},
        {128, 255, 64, {{129, 127, 64, 7}}},
        {144, 256, 100, {}},               // beyond the second channel
        {176, 10, 64, {{176, 10, 64, 7}}}, // a controller
    };
    // One instance serves all cases because each flush leaves the queue empty for the next.
    Instance in;
    for (const auto& c : cases)
    {
        in->queueMidiOut(c.status, 3, c.data1, c.data2, 7);
        EXPECT_EQ(flush(*in.effect), c.sent) << c.status << " " << c.data1;
    }
}

TEST(MidiOutQueue, AtMost128EventsPerBlockWithoutAllocating)
{
    Instance in;
    // Taken before anything is queued, so an equal capacity after the loop shows that the list
    // never grew its storage.
    const size_t room = in->midiOutList->capacity();
    for (int i = 0; i < 1000; ++i)
        in->queueMidiOut(144, 0, 60, 100, i % 512);
    EXPECT_EQ(in->midiOutLastIndex, 127);
    EXPECT_EQ(in->midiOutList->capacity(), room);
    EXPECT_EQ(flush(*in.effect).size(), 128u);
    // counts has one entry per call to the host: the 128 events travel together in a single call.
    EXPECT_EQ(sentMidi().counts, (std::vector<VstInt32>{128}));

    // The MIDI export lifts the cap; the next live block has it again.
    in->midiExporting = 1;
    for (int i = 0; i < 300; ++i)
        in->queueMidiOut(144, 0, 60, 100, i);
    EXPECT_EQ(in->midiOutList->size(), 300u);
    EXPECT_EQ(in->midiOutLastIndex, 299);
    in->midiExporting = 0;
    // The 300 exported events must go first, or the live cap would be measured on a list already
    // past it.
    in->clearMidiOut();
    EXPECT_EQ(in->midiOutLastIndex, -1);
    for (int i = 0; i < 200; ++i)
        in->queueMidiOut(144, 0, 60, 100, 0);
    EXPECT_EQ(in->midiOutList->size(), 128u);
}

TEST(MidiOutQueue, ResettingTheLastIndexEmptiesTheQueue)
{
    Instance in;
    in->queueMidiOut(144, 0, 60, 100, 0);
    in->queueMidiOut(144, 0, 61, 100, 0);
    // The index alone decides what is queued. Notes 60 and 61 are not sent, and the next event
    // queued starts a fresh list instead of bringing them back.
    in->midiOutLastIndex = -1; // as the MIDI export and the resets empty it
    EXPECT_TRUE(flush(*in.effect).empty());
    in->queueMidiOut(144, 0, 62, 100, 5);
    EXPECT_EQ(flush(*in.effect), (std::vector<Sent>{{144, 62, 100, 5}}));
}

TEST(MidiOutFlush, EventsGoOutInFrameOrderWithTheirFields)
{
    Instance in;
    in->queueMidiOut(144, 0, 60, 100, 50);
    in->queueMidiOut(128, 0, 61, 64, 10);
    in->queueMidiOut(144, 0, 62, 90, 30);
    in->queueMidiOut(144, 0, 63, 80, 10); // same frame as the second: keeps its place after it
    EXPECT_EQ(flush(*in.effect),
              (std::vector<Sent>{
                  {128, 61, 64, 10}, {144, 63, 80, 10}, {144, 62, 90, 30}, {144, 60, 100, 50}}));
    EXPECT_EQ(sentMidi().counts, (std::vector<VstInt32>{4}));
    EXPECT_EQ(sentMidi().reserved, (std::vector<VstIntPtr>{0}));
    for (const VstMidiEvent& e : sentMidi().events)
    {
        EXPECT_EQ(e.type, kVstMidiType);
        EXPECT_EQ(e.byteSize, 24);
        EXPECT_EQ(e.flags, 0);
        EXPECT_EQ(e.noteLength, 666);
        EXPECT_EQ(e.noteOffset, 0);
        EXPECT_EQ(e.midiData[3], 0);
        EXPECT_EQ(e.detune, 0);
        EXPECT_EQ(e.noteOffVelocity, 0);
    }
    EXPECT_EQ(in->midiOutLastIndex, -1);
    EXPECT_TRUE(in->midiOutList->empty());

    // An empty block sends nothing at all.
    EXPECT_TRUE(flush(*in.effect).empty());
    // No entry in counts means that the host was not called at all, not even with a list of zero
    // events.
    EXPECT_TRUE(sentMidi().counts.empty());
}

TEST(MidiOutNotes, NoteThroughTheGrid)
{
    // The note is grid + semitones, as in 60 - 12 = 48, and 0 stands for no note. A grid value of
    // 0 stays 0 whatever the semitones, and 5 - 10 falls below the range and gives 0 too. During
    // an export, 120 with 10 semitones yields 120 instead of being lost.
    const struct
    {
        int32_t grid, semitones;
        uint8_t exporting;
        int32_t note;
    } cases[] = {
        {64, 0, 0, 64},    {0, 5, 0, 0},     {-3, 0, 0, 0},  {120, 10, 0, 0}, // 130 is out of range
        {120, 10, 1, 120}, {60, -12, 0, 48}, {5, -10, 0, 0}, {127, 0, 0, 127}, {128, 0, 0, 0},
    };
    Instance in;
    for (const auto& c : cases)
    {
        in->midiOutNoteGrid[0][2] = c.grid;
        in->padSemitones[2] = c.semitones;
        in->midiExporting = c.exporting;
        EXPECT_EQ(in->padMidiOutNote(0, 2), c.note) << c.grid << " " << c.semitones;
    }
    in->midiOutNoteGrid[5][2] = 70;
    in->padSemitones[2] = 10;
    EXPECT_EQ(in->padMidiOutNote(5, 2), 70 + 10);
    // Both indices run from 0 to 15; 16 in either place gives no note.
    EXPECT_EQ(in->padMidiOutNote(16, 2), 0);
    EXPECT_EQ(in->padMidiOutNote(0, 16), 0);
}

TEST(MidiOutNotes, VelocityOfAOneShotPad)
{
    // Velocity is trunc(level x 127), so 0.5 gives 63. The accents fit a factor of 1 + accent x
    // shuffle that is capped at 1: -0.5 at shuffle 0.5 gives 0.5 x 0.75 x 127 = 47.6, hence 47,
    // while +0.5 leaves 63 as it was.
    const struct
    {
        const char* name;
        float level;
        uint8_t rowVolume;
        int32_t groove;
        float accent, shuffle;
        int32_t velocity;
    } cases[] = {
        {"full", 1.f, 0, 0, 0.f, 0.f, 127},
        {"half", 0.5f, 0, 0, 0.f, 0.f, 63},
        {"row volume", 1.f, 1, 0, 0.f, 0.f, 100}, // "Vol" 0.7937005 x 127
        {"accent capped", 1.f, 0, 13, 0.5f, 1.f, 127},
        {"accent on half", 0.5f, 0, 13, 0.5f, 1.f, 63},
        {"negative accent", 0.5f, 0, 13, -0.5f, 1.f, 31},
        {"accent by shuffle", 0.5f, 0, 13, -0.5f, 0.5f, 47},
        {"accent needs groove 13", 0.5f, 0, 12, -0.5f, 1.f, 63},
    };
    for (const auto& c : cases)
    {
        // A fresh instance per case: the note-on leaves the pad sounding, and a second one on the
        // same instance would send a note-off first.
        Instance in;
        preparePad(*in.effect, 1, 60);
        in->padStep[1] = 6;
        in->currentPattern(1).lanes[kLaneLevel][6] = c.level;
        in->rowVolumeScalesVelocity = c.rowVolume;
        in->grooveType = c.groove;
        // Accents fill the second half of the table, after the 16 timing entries, so step 6 reads
        // entry 22.
        in->grooveTable[16 + 6] = c.accent;
        in->shuffle = c.shuffle;
        in->padMidiOut(144, 1, 9);
        EXPECT_EQ(flush(*in.effect), (std::vector<Sent>{{144, 60, c.velocity, 9}})) << c.name;
    }
}

TEST(MidiOutNotes, LoopPadsSendOneNotePerSlice)
{
    const struct
    {
        uint8_t rowVolume, exporting;
        Sent sent;
    } cases[] = {
        {0, 0, {144, 43, 127, 0}}, // 36 + trunc(0.5 x 15.9999)
        {1, 0, {144, 43, 63, 0}},  // gain 0.5 x 127
        {0, 1, {144, 36, 57, 0}},  // the export carries slice 7 in the velocity: 7 x 8 + 1
    };
    for (const auto& c : cases)
    {
        Instance in;
        preparePad(*in.effect, 4, 36);
        in->padMode[4] = 1.f;
        in->padStep[4] = 2;
        // On a loop pad the level picks the slice, not the loudness: 0.5 x 15.9999 truncates to
        // slice 7, which is added to the pad's note 36.
        in->currentPattern(4).lanes[kLaneLevel][2] = 0.5f;
        in->rowVolumeScalesVelocity = c.rowVolume;
        in->midiExporting = c.exporting;
        in->padMidiOut(144, 4, -20); // a frame below 0 becomes 0
        EXPECT_EQ(flush(*in.effect), (std::vector<Sent>{c.sent}));
    }
}

// The second note-on sends the note-off of the first at its own frame, 8, and ahead of the new
// note. The flush has to keep that order within a frame, or the note-off would end the note just
// started.
TEST(MidiOutNotes, ANewNoteEndsTheSoundingOne)
{
    Instance in;
    preparePad(*in.effect, 0, 50);
    in->rowVolumeScalesVelocity = 0;
    in->padStep[0] = 0;
    in->currentPattern(0).lanes[kLaneLevel][0] = 1.f;
    in->padMidiOut(144, 0, 3);
    in->padMidiOut(144, 0, 8);
    in->padMidiOut(128, 0, 12);
    in->padMidiOut(128, 0, 13); // nothing sounds any more
    EXPECT_EQ(flush(*in.effect),
              (std::vector<Sent>{
                  {144, 50, 127, 3}, {128, 50, 64, 8}, {144, 50, 127, 8}, {128, 50, 64, 12}}));
    EXPECT_EQ(in->padSoundingNote[0], -1);

    // A pad without a note sends nothing; other statuses do nothing.
    in->midiOutNoteGrid[0][0] = 0;
    in->padMidiOut(144, 0, 0);
    // The note is put back so that the silence after status 160 comes from the status and not from
    // a missing note.
    in->midiOutNoteGrid[0][0] = 50;
    in->padMidiOut(160, 0, 0);
    EXPECT_TRUE(flush(*in.effect).empty());
}

TEST(MidiOutNotes, NoteOffOfTheStepRepeat)
{
    Instance in;
    preparePad(*in.effect, 0, 50);
    in->padStep[0] = 0;
    in->currentPattern(0).lanes[kLaneLevel][0] = 1.f;
    in->padMidiOut(144, 0, 0);
    // Drains the note-on, so that the next flush shows just the note-off.
    flush(*in.effect);
    // padMidiOutOff takes no frame argument; its note-off is stamped with blockFrame.
    in->blockFrame = 40;
    // The note state and the gate countdown start out nonzero, so the zeros checked below show
    // that padMidiOutOff clears both.
    in->padNoteState[0] = 50;
    in->padGateCountdown[0] = 900;
    in->padMidiOutOff(0);
    EXPECT_EQ(flush(*in.effect), (std::vector<Sent>{{128, 50, 64, 40}}));
    EXPECT_EQ(in->padNoteState[0], 0);
    EXPECT_EQ(in->padGateCountdown[0], 0);
    in->padMidiOutOff(0); // idle: nothing more
    EXPECT_TRUE(flush(*in.effect).empty());
}
