// The Standard MIDI File export (818 with 314): the exact bytes of known
// patterns, the tick arithmetic, the end of the export and the engine state
// around it. Every exported file is also read back by an SMF reader of the
// tests' own.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/MidiFile.h"
#include "engine/OfflineRender.h"
#include "tests/engine/export/ExportHelpers.h"
#include "tests/engine/export/SmfReader.h"
#include "tests/engine/sequencer/SeqDriver.h"

using namespace morva;
using namespace morva::test;

namespace
{

// The variable-length quantity written out by hand from its definition.
std::vector<uint8_t> vlq(uint32_t v)
{
    int groups = 1;
    while (groups < 4 && (v >> (7 * groups)) != 0)
        ++groups;
    std::vector<uint8_t> out;
    for (int g = groups - 1; g >= 0; --g)
        out.push_back(uint8_t(((v >> (7 * g)) & 0x7F) | (g > 0 ? 0x80 : 0)));
    return out;
}

struct TickEvent
{
    uint32_t tick;
    uint8_t status, data1, data2;
};

// The file the export must write for events at absolute ticks.
std::vector<uint8_t> golden(const std::vector<TickEvent>& events, char letter)
{
    std::vector<uint8_t> track = {0x00, 0xFF, 0x03, 0x07,           'M', 'o', 'r',
                                  'v',  'a',  ' ',  uint8_t(letter)};
    uint32_t last = 0;
    for (const TickEvent& e : events)
    {
        for (uint8_t b : vlq(e.tick - last))
            track.push_back(b);
        track.push_back(e.status);
        track.push_back(e.data1);
        track.push_back(e.data2);
        last = e.tick;
    }
    for (uint8_t b : {0x00, 0xFF, 0x2F, 0x00})
        track.push_back(b);
    std::vector<uint8_t> f = {'M', 'T', 'h', 'd',  0,    0,   0,   6,   0,
                              0,   0,   1,   0x01, 0xE0, 'M', 'T', 'r', 'k'};
    const uint32_t n = (uint32_t)track.size();
    for (int s = 24; s >= 0; s -= 8)
        f.push_back(uint8_t(n >> s));
    f.insert(f.end(), track.begin(), track.end());
    return f;
}

// 120 BPM at 44.1 kHz: 22,050 frames a beat, 480 ticks a beat.
uint32_t tickOf(int64_t frame, double framesPerBeat = 22050.0)
{
    const float t = (float)(480.0 / framesPerBeat);
    return (uint32_t)((double)((float)frame * t) + 0.5);
}

// Exports through the editor channel and reads the file back.
std::vector<uint8_t> exportMidi(MorvaDSP& e, const std::string& path)
{
    std::remove(path.c_str());
    sendPath(e, path);
    e.setParameter(kCmdFileOperation, 314.f);
    return readWhole(path);
}

// One host block with the transport stopped at this tempo, as before any
// export from the editor: the engine takes the host's tempo.
void atTempo(MorvaDSP& e, double bpm)
{
    VstTimeInfo& t = currentScript().time;
    t = VstTimeInfo{};
    t.tempo = bpm;
    t.sampleRate = 44100;
    t.flags = kVstTempoValid | kVstPpqPosValid;
    float channel[16] = {};
    float* outs[16];
    for (auto& o : outs)
        o = channel;
    AEffect* ae = e.getAeffect();
    ae->processReplacing(ae, nullptr, outs, 1);
}

} // namespace

TEST(MidiFile, VariableLengthQuantities)
{
    const struct
    {
        uint32_t value;
        std::vector<uint8_t> bytes;
    } table[] = {
        {0, {0x00}},
        {100, {0x64}},
        {127, {0x7F}},
        {128, {0x81, 0x00}},
        {200, {0x81, 0x48}},
        {16383, {0xFF, 0x7F}},
        {16384, {0x81, 0x80, 0x00}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
        {0x10000000, {0xFF, 0xFF, 0xFF, 0x7F}}, // the largest four bytes hold
    };
    for (const auto& row : table)
    {
        std::vector<uint8_t> out;
        appendVariableLength(out, row.value);
        EXPECT_EQ(out, row.bytes) << row.value;
    }
}

TEST(MidiExport, EmptyExportHoldsOneControllerEvent)
{
    Instance in;
    atTempo(*in.effect, 120);
    const std::string path = exportDir("midi") + "/empty.mid";
    const std::vector<uint8_t> bytes = exportMidi(*in.effect, path);
    EXPECT_EQ(bytes, golden({{0, 176, 0, 0}}, 'A'));
    const smf::File f = smf::read(bytes);
    ASSERT_TRUE(f.ok) << f.error;
    EXPECT_EQ(f.trackLength, 19u);
    EXPECT_EQ(f.format, 0);
    EXPECT_EQ(f.tracks, 1);
    EXPECT_EQ(f.division, 480);
    EXPECT_EQ(f.trackName, "Morva A");
}

// One pad, steps 1 and 5: the hit at frame 22,050 lies at tick 480. The
// note-offs lie where the pad's gate ends; the live MIDI output of the same
// pattern, run as one block from the start (frames count from the start as
// in the export, which dates a gate's end back into the block), says where.
TEST(MidiExport, KnownPatternGivesTheExpectedBytes)
{
    SeqDriver live(Path::Host, 88200);
    MorvaDSP& e = live.engine();
    const int note = e.padInputNote[0];
    ASSERT_GT(note, 0);
    preparePad(e, 0, note);
    setSteps(e, 0, {0, 4});
    e.rowVolumeScalesVelocity = 0; // the export never scales by the row volume
    live.run(88200);
    std::vector<TickEvent> expected;
    for (const MidiEvent& m : live.midi())
        expected.push_back(
            {tickOf(m.frame), (uint8_t)m.status, (uint8_t)m.data1, (uint8_t)m.data2});
    ASSERT_EQ(expected.size(), 4u);
    EXPECT_EQ(expected[0].tick, 0u);
    EXPECT_EQ(expected[0].status, 144);
    EXPECT_EQ(expected[0].data2, 127);
    EXPECT_EQ(expected[1].status, 128);
    EXPECT_EQ(expected[2].tick, 480u);
    EXPECT_EQ(expected[2].status, 144);
    EXPECT_EQ(expected[3].status, 128);

    Instance in;
    MorvaDSP& x = *in.effect;
    preparePad(x, 0, 99); // the export plays the pad's input note, not its MIDI-out note
    setSteps(x, 0, {0, 4});
    atTempo(x, 120);
    const std::vector<uint8_t> bytes = exportMidi(x, exportDir("midi") + "/two-steps.mid");
    EXPECT_EQ(bytes, golden(expected, 'A'));
    // The second note-on: delta 480 - (tick of the first note-off), then 0x90.
    const smf::File f = smf::read(bytes);
    ASSERT_TRUE(f.ok) << f.error;
    ASSERT_EQ(f.events.size(), 6u); // name, four notes, end of track
    EXPECT_EQ(f.events[3].tick, 480u);
    EXPECT_EQ(f.events[3].data1, note);
    EXPECT_EQ(x.midiOutNoteGrid[0][0], 99); // row 0 is back
}

TEST(MidiExport, EveryStepHitLies120TicksApartAlsoAtDoubleTempo)
{
    for (const bool doubled : {false, true})
    {
        Instance in;
        MorvaDSP& x = *in.effect;
        preparePad(x, 2, 40);
        setSteps(x, 2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
        x.doubleTempo = doubled;
        atTempo(x, 120);
        const smf::File f = smf::read(exportMidi(x, exportDir("midi") + "/every-step.mid"));
        ASSERT_TRUE(f.ok) << f.error;
        std::vector<uint32_t> ons;
        uint32_t lastTick = 0;
        for (const smf::Event& ev : f.events)
        {
            if (ev.status == 144) ons.push_back(ev.tick);
            if (!ev.meta) lastTick = ev.tick;
        }
        ASSERT_EQ(ons.size(), 16u) << doubled;
        for (size_t i = 0; i < ons.size(); ++i)
            EXPECT_EQ(ons[i], 120u * i) << doubled << " hit " << i;
        EXPECT_LE(lastTick, 1920u);
    }
}

// Hits on the last step that ties hold over the end: their note-offs close
// the file at the final tick, lowest note first, whatever the pad order.
TEST(MidiExport, HangingNotesEndAtTheFinalTickLowestFirst)
{
    Instance in;
    MorvaDSP& x = *in.effect;
    const int notes[2] = {50, 40};
    for (int p = 0; p < 2; ++p)
    {
        x.padInputNote[p] = (int8_t)notes[p];
        preparePad(x, p, notes[p]);
        setSteps(x, p, {15});
        x.currentPattern(p).stepTypes[0] = kStepTie; // step 16 ties over into step 1
        x.updatePatternFlags(p);
    }
    atTempo(x, 120);
    const smf::File f = smf::read(exportMidi(x, exportDir("midi") + "/hanging.mid"));
    ASSERT_TRUE(f.ok) << f.error;
    std::vector<smf::Event> channel;
    for (const smf::Event& ev : f.events)
        if (!ev.meta) channel.push_back(ev);
    ASSERT_EQ(channel.size(), 4u);
    EXPECT_EQ(channel[0].status, 144);
    EXPECT_EQ(channel[1].status, 144);
    EXPECT_EQ(channel[0].tick, 1800u);
    EXPECT_EQ(channel[2].status, 128);
    EXPECT_EQ(channel[2].data1, 40);
    EXPECT_EQ(channel[2].data2, 0);
    EXPECT_EQ(channel[2].tick, 1920u); // trunc(88,200 x 480 / 22,050 + 0.5)
    EXPECT_EQ(channel[3].data1, 50);
    EXPECT_EQ(channel[3].delta, 0u);
}

TEST(MidiExport, TrackNameLetterAndChainLength)
{
    Instance in;
    MorvaDSP& x = *in.effect;
    x.setParameter(kParamSelectedPad, 5.f / 16.f);
    ASSERT_EQ(x.selectedPad, 5);
    x.padChain[5] = 3;
    x.chainLength[0][9] = 2; // another pad's chain of two patterns sets the length
    atTempo(x, 120);
    const smf::File f = smf::read(exportMidi(x, exportDir("midi") + "/chain.mid"));
    ASSERT_TRUE(f.ok) << f.error;
    EXPECT_EQ(f.trackName, "Morva D");
    // No event: the controller alone, at tick 0.
    ASSERT_EQ(f.events.size(), 3u);
    EXPECT_EQ(f.events[1].status, 176);
}

TEST(MidiExport, FailedWriteLeavesTheEngineAndTheFolderAsTheyWere)
{
    Instance in;
    MorvaDSP& x = *in.effect;
    preparePad(x, 0, 60);
    setSteps(x, 0, {0});
    atTempo(x, 120);
    int32_t row[kNumPads];
    std::memcpy(row, x.midiOutNoteGrid[0], sizeof row);

    // A folder where the file should go: the move fails, nothing is left.
    const std::string dir = exportDir("midi") + "/taken.mid";
    std::remove(dir.c_str());
    makeDir(dir);
    writeWhole(dir + "/inside", {1, 2, 3});
    sendPath(x, dir);
    x.setParameter(kCmdFileOperation, 314.f);
    EXPECT_FALSE(fileExists(temporaryNameFor(dir.c_str())));
    // A folder that does not exist.
    sendPath(x, exportDir("midi") + "/no/such/folder/x.mid");
    x.setParameter(kCmdFileOperation, 314.f);

    EXPECT_EQ(x.offlineRendering, 0);
    EXPECT_EQ(x.midiExporting, 0);
    EXPECT_EQ(std::memcmp(row, x.midiOutNoteGrid[0], sizeof row), 0);
    EXPECT_EQ(x.midiOutLastIndex, -1);

    // An existing file is replaced whole by a good export.
    const std::string path = exportDir("midi") + "/replaced.mid";
    writeWhole(path, std::vector<uint8_t>(100000, 0x55));
    sendPath(x, path);
    x.setParameter(kCmdFileOperation, 314.f);
    const smf::File f = smf::read(readWhole(path));
    EXPECT_TRUE(f.ok) << f.error;
}

// Host blocks that arrive while the export runs are silent and leave the
// export's events alone: the file is the same as without them.
TEST(MidiExport, HostBlocksMeanwhileAreSilent)
{
    auto setUp = [](MorvaDSP& x)
    {
        preparePad(x, 0, 60);
        setSteps(x, 0, {0, 3, 6, 9, 12});
        x.chainLength[x.padChain[0]][0] = 4;
        atTempo(x, 120);
    };
    Instance quiet;
    setUp(*quiet.effect);
    const std::vector<uint8_t> alone = exportMidi(*quiet.effect, exportDir("midi") + "/alone.mid");

    Instance busy;
    MorvaDSP& x = *busy.effect;
    setUp(x);
    const std::string path = exportDir("midi") + "/busy.mid";
    EXPECT_EQ(commandWithHostBlocks(x, path, 314.f), 0);
    EXPECT_EQ(readWhole(path), alone);
}
