// Every version gate and conversion at its boundary: the stored version just
// on the old side and just on the new side of the constant. The constants are
// floats (1.1f lies above the double 1.1), so a gate written against a double
// fails here.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "files/StateRecord.h"
#include "tests/files/chunk/ChunkSupport.h"

using namespace morva;
using namespace morva::test;

namespace
{

using Edge = VersionEdge;
using Row = VersionGateRow;

// Writes one element of an array that holds a T for each pad: the stride is sizeof(T), so pad 2 of
// the floats at 28328 lies at 28336. T is spelled out at the calls, since a plain 0 or 5 would
// otherwise be deduced as int and give both the wrong stride and the wrong width.
template <class T> void putPad(Bytes& r, size_t offset, int pad, T v)
{
    put<T>(r, offset + sizeof(T) * (size_t)pad, v);
}

// pattern record (pad, chain, pattern), byte offset inside the record
size_t patternAt(int pad, int chain, int pattern, size_t inside)
{
    // A pad has 96 records of 1224 bytes, 12 chains of 8 patterns, with the pattern counting
    // fastest. patternAt(1, 0, 0, 140) is 35056 + 1224 x 96 + 140 = 152700. Sixteen pads end at
    // 1915120, just where the stretch lengths start.
    return 35056 + 1224 * (size_t)(pad * 96 + chain * 8 + pattern) + inside;
}

// A row holds a name, the gate's constant, the side on which the constant itself falls, a patch
// for the stored record and a check run after the restore. The patched value has to differ from
// what the old side is expected to show, or the row could not tell the two sides apart. Where the
// old side converts instead of ignoring, the check names the converted value.
const std::vector<Row>& rows()
{
    static const std::vector<Row> table = {
        {"embedded sample data", 1.05f, Edge::From, [](Bytes&) {},
         [](MorvaDSP& d, bool newer)
         {
             // The base sample has 3000 frames, so more than 1000 means the embedded audio was
             // taken.
             EXPECT_EQ(d.padSourceFrames[0] > 1000, newer);
             auto* w = dynamic_cast<FileWorker*>(d.getWorker());
             // On the old side the worker is asked to load pad 0's sample instead. The new side
             // expects 0, which holds only because the flags are cleared before each restore.
             EXPECT_EQ(w->sampleLoadRequests.flag[0], newer ? 0 : 1);
         }},
        {"slice points", 1.09f, Edge::Above, [](Bytes& r) { put<int32_t>(r, 25712 + 4, 777); },
         [](MorvaDSP& d, bool newer) { EXPECT_EQ(d.padSlicePoints[0][1], newer ? 777 : 0); }},
        {"groove, swing and repeater", 1.1f, Edge::Above,
         [](Bytes& r)
         {
             put<float>(r, 26740, 0.42f);
             // Stored as 0.7 but expected back as 1: the loaded value is a switch position, not
             // the raw float.
             put<float>(r, 26756, 0.7f);
             put<float>(r, 27392 + 8, 0.33f);
         },
         [](MorvaDSP& d, bool newer)
         {
             EXPECT_EQ(d.shuffle, newer ? 0.42f : 0.f);
             EXPECT_EQ(d.repeatTripletValue, newer ? 1.f : 0.f);
             EXPECT_EQ(d.grooveTable[2], newer ? 0.33f : 0.f);
         }},
        {"timing", 1.13f, Edge::Above, [](Bytes& r) { putPad<float>(r, 28328, 2, 0.7f); },
         [](MorvaDSP& d, bool newer)
         {
             EXPECT_EQ(d.padTimingValue[2], newer ? 0.7f : 0.5f);
             // The offset is derived from the timing value: 0.7 gives 0.1 and the default 0.5
             // gives none.
             EXPECT_NEAR(d.padTimingOffset[2], newer ? 0.1 : 0.0, 1e-6);
         }},
        {"LFO records", 1.14f, Edge::Above,
         [](Bytes& r) { put<float>(r, 28392 + 224 * 2 + 16, 0.9f); },
         [](MorvaDSP& d, bool newer) { EXPECT_EQ(d.padLfo[2].rate, newer ? 0.9f : 0.5f); }},
        {"dynamics switches", 1.15f, Edge::Above, [](Bytes& r) { putPad<uint8_t>(r, 34536, 4, 0); },
         [](MorvaDSP& d, bool newer) { EXPECT_EQ(d.padDynamicsOn[4], newer ? 0 : 1); }},
        {"PreCalc records", 1.16f, Edge::Above,
         [](Bytes& r) { put<float>(r, 31976 + 160 * 2 + 20, 0.3f); },
         [](MorvaDSP& d, bool newer) { EXPECT_EQ(d.padPreCalc[2].bits, newer ? 0.3f : 0.f); }},
        {"sample kind and source rate", 1.17f, Edge::From,
         [](Bytes& r)
         {
             // Neither value is a default (0 and 44100), so both show whether the record was read.
             putPad<int32_t>(r, 34552, 0, 5);
             putPad<int32_t>(r, 34616, 0, 22050);
         },
         [](MorvaDSP& d, bool newer)
         {
             EXPECT_EQ(d.padSampleKind[0], newer ? 5 : 0);
             EXPECT_EQ(d.padSourceRate[0], newer ? 22050 : 44100);
         }},
        {"repeat send and repeat flags", 1.17f, Edge::Above,
         [](Bytes& r)
         {
             // Same constant as the row before but a different edge, so the two rows cannot be
             // merged.
             put<float>(r, 26748, 0.6f);
             // The flag defaults to 1, so the patch has to write 0 to be seen.
             putPad<uint8_t>(r, 34744, 5, 0);
         },
         [](MorvaDSP& d, bool newer)
         {
             EXPECT_EQ(d.repeatSendLevel, newer ? 0.6f : 0.f);
             EXPECT_EQ(d.padRepeatFlag[5], newer ? 0 : 1);
         }},
        {"PreCalc PWM and Spread", 1.19f, Edge::Below,
         [](Bytes& r) { put<float>(r, 31976 + 160 * 2 + 28, 0.2f); },
         [](MorvaDSP& d, bool newer) { EXPECT_EQ(d.padPreCalc[2].pwm, newer ? 0.2f : 0.5f); }},
        {"key notes", 1.2f, Edge::From, [](Bytes& r) { put<int8_t>(r, 34777 + 3, 77); },
         [](MorvaDSP& d, bool newer) { EXPECT_EQ(d.keyNotes[3] == 77, newer); }},
        {"groups", 1.21f, Edge::Above, [](Bytes& r) { putPad<int8_t>(r, 34831, 2, 3); },
         [](MorvaDSP& d, bool newer)
         {
             EXPECT_EQ(d.padGroupNumber[2], newer ? 3 : 0);
             // Only the integer group is stored; the control value is worked out from it, 3 / 8.99
             // = 0.3337.
             EXPECT_EQ(d.padGroupValue[2], newer ? 3.f / 8.99f : 0.f);
         }},
        {"gate coding", 1.23f, Edge::Below, [](Bytes& r) { putPad<float>(r, 7344, 2, 0.25f); },
         [](MorvaDSP& d, bool newer) { EXPECT_EQ(d.padGateValue[2], newer ? 0.25f : 0.75f); }},
        {"patterns and chains", 1.4f, Edge::Above,
         [](Bytes& r)
         {
             // The cutoff lane starts at byte 128 of the pattern record, and 12 bytes on is its
             // step 3.
             put<float>(r, patternAt(1, 0, 0, 128 + 12), 0.9f);
             putPad<uint8_t>(r, 28117, 1, 4);
             // Chain lengths lie in rows of 16 bytes, one row per chain and one byte per pad:
             // chain 3, pad 1.
             put<uint8_t>(r, 27081 + 3 * 16 + 1, 6);
         },
         [](MorvaDSP& d, bool newer)
         {
             EXPECT_EQ(d.pattern(1, 0, 0).lanes[kLaneCutoff][3], newer ? 0.9f : 0.5f);
             EXPECT_EQ(d.padChain[1], newer ? 4 : 0);
             EXPECT_EQ(d.chainLength[3][1], newer ? 6 : 0);
         }},
        {"stretch lengths", 1.51f, Edge::Above,
         [](Bytes& r) { putPad<uint8_t>(r, 1915120, 1, 70); },
         [](MorvaDSP& d, bool newer)
         { EXPECT_EQ(d.padStretchSequenceMs[1], newer ? 70 : d.fftLengthMs); }},
        {"PreCalc bend amount and soft clip", 1.51f, Edge::Below,
         [](Bytes& r)
         {
             // PreCalc records are 160 bytes per pad, so both writes land in pad 2's record, at
             // bytes 40 and 8.
             put<float>(r, 31976 + 160 * 2 + 40, 0.9f);
             put<float>(r, 31976 + 160 * 2 + 8, 0.8f);
         },
         [](MorvaDSP& d, bool newer)
         {
             EXPECT_EQ(d.padPreCalc[2].bendAmount, newer ? 0.9f : 0.5f);
             // The old side differs by field: the bend amount falls back to 0.5 whatever was
             // stored, while the soft clip is converted, 0.8 to 0.4.
             EXPECT_EQ(d.padPreCalc[2].softClip, newer ? 0.8f : 0.4f);
         }},
        {"master volume", 1.52f, Edge::From, [](Bytes& r) { put<float>(r, 2648, 0.3f); },
         [](MorvaDSP& d, bool newer) { EXPECT_EQ(d.masterVolume, newer ? 0.3f : 0.70710677f); }},
        {"PreCalc waveforms, bypass and rate steps", 1.52f, Edge::Below,
         [](Bytes& r)
         {
             put<float>(r, 31976 + 160 * 2 + 44, 0.9f);
             put<uint8_t>(r, 31976 + 160 * 2 + 76, 1);
             put<float>(r, 31976 + 160 * 2 + 24, 0.3f);
         },
         [](MorvaDSP& d, bool newer)
         {
             EXPECT_EQ(d.padPreCalc[2].sine, newer ? 0.9f : 0.5f);
             EXPECT_EQ(d.padPreCalc[2].bypass, newer ? 1 : 0);
             // n = 2 x trunc(0.3^2 x 128 + 0.5) = 24: sqrt(24 / 128)
             EXPECT_FLOAT_EQ(d.padPreCalc[2].sampleRate, newer ? 0.3f : 0.4330127f);
         }},
        {"pitch lane coding", 1.53f, Edge::Below,
         [](Bytes& r) { put<float>(r, patternAt(1, 0, 0, 256 + 8), 0.5f); },
         [](MorvaDSP& d, bool newer)
         {
             // ceil(0.5 x 24.99) / 26 + 1/26
             EXPECT_FLOAT_EQ(d.pattern(1, 0, 0).lanes[kLanePitch][2], newer ? 0.5f : 14.f / 26.f);
         }},
        {"envelope shapes", 1.53f, Edge::Above,
         [](Bytes& r) { put<float>(r, 1915168 + 12 + 4, 0.3f); },
         [](MorvaDSP& d, bool newer)
         {
             EXPECT_EQ(d.envelopeCurves[1][1], newer ? 0.3f : 0.1f);
             // The patch leaves this element alone. The new side takes it from the base record,
             // where it reads a few float steps below 0.5; the old side keeps exactly 0.5. The
             // exact comparison therefore detects the read even without a patched value.
             EXPECT_EQ(d.envelopeCurves[1][0], newer ? 0.49999991f : 0.5f);
         }},
        {"chain play", 1.55f, Edge::From, [](Bytes& r) { putPad<uint8_t>(r, 1915360, 1, 0); },
         [](MorvaDSP& d, bool newer) { EXPECT_EQ(d.chainPlay[1], newer ? 0 : 1); }},
        {"groove types", 1.56f, Edge::Below, [](Bytes& r) { put<int32_t>(r, 26736, 3); },
         [](MorvaDSP& d, bool newer) { EXPECT_EQ(d.grooveType, newer ? 3 : 7); }},
    };
    return table;
}

} // namespace

// Saves one engine's state, then lets the table patch copies of that record and restore them with
// the version float at byte 512 set around each gate.
TEST(ChunkVersions, EveryGateAtItsBoundary)
{
    // The base: pad 0 holds a sample (embedded), everything else as a fresh engine.
    FilesInstance base(chunkHost());
    idleBlock(base.dsp());
    base.worker->loadSampleFile(writeTestWav("versions.wav", 2, 3000).c_str(), 0, 51);
    const Bytes chunk = takeChunk(base.dsp());
    const Bytes baseRecord = recordOf(chunk);
    const std::vector<float> samples = samplesOf(chunk);
    // Without audio in the chunk the first row would have nothing to find.
    ASSERT_FALSE(samples.empty());

    // One engine takes all the restores, so whatever a restore does not replace carries over into
    // the next.
    FilesInstance target(chunkHost());
    checkVersionGates(rows(), baseRecord, 512, target.dsp(),
                      [&](const Bytes& record)
                      {
                          // A request raised by an old-side restore would otherwise still be set
                          // when a later check expects 0.
                          target.worker->sampleLoadRequests = {};
                          // The samples go with each patched record, because the record still
                          // describes pad 0's sample. A restore returns 0 on success.
                          return restore(target.dsp(), makeChunk(record, &samples)) == 0;
                      });
}

TEST(ChunkVersions, PatternsOfVersion140OrBelowAreReportedForEveryPadAndChain)
{
    FilesInstance base(chunkHost());
    Bytes record = recordOf(takeChunk(base.dsp()));
    // 1.4f itself belongs to the old side: the patterns are read only above it.
    put<float>(record, 512, 1.4f);
    // A level that is not the default, so that a pattern taken by mistake would show at the end.
    put<float>(record, patternAt(2, 1, 0, 0), 0.9f);
    FilesInstance target(chunkHost());
    testing::internal::CaptureStderr();
    ASSERT_EQ(restore(target.dsp(), makeChunk(record)), 0);
    const std::string log = testing::internal::GetCapturedStderr();
    size_t count = 0;
    // The spelling has to match the logged text letter by letter; correcting it here alone would
    // make the count 0.
    for (size_t at = log.find("somethign went strangely wrong"); at != std::string::npos;
         at = log.find("somethign went strangely wrong", at + 1))
        ++count;
    // One message for each pad and chain: 16 x 12.
    EXPECT_EQ(count, 192u);
    EXPECT_NE(log.find("51121"), std::string::npos);
    EXPECT_EQ(target->pattern(2, 1, 0).lanes[kLaneLevel][0], 0.f); // the defaults stay
}

TEST(ChunkVersions, MidiMapsComeOnlyWithThePreference)
{
    FilesInstance base(chunkHost());
    // The three maps get different numbers, in the base and in the target, so a map restored into
    // the wrong place shows up.
    base->midiOutNoteGrid[0][4] = 90;
    base->midiOutCcGrid[2][4] = 91;
    base->padInputNote[4] = 92;
    const Bytes chunk = takeChunk(base.dsp());

    for (bool take : {false, true})
    {
        SCOPED_TRACE(take ? "taken" : "kept");
        // A fresh engine for each pass, so that maps taken in one cannot be seen in the other.
        FilesInstance target(chunkHost());
        // The preference belongs to the receiving engine and has to be set before the restore,
        // which consults it.
        target->loadMidiMappingFromPreset = take;
        target->midiOutNoteGrid[0][4] = 10;
        target->midiOutCcGrid[2][4] = 11;
        target->padInputNote[4] = 12;
        ASSERT_EQ(restore(target.dsp(), chunk), 0);
        EXPECT_EQ(target->midiOutNoteGrid[0][4], take ? 90 : 10);
        EXPECT_EQ(target->midiOutCcGrid[2][4], take ? 91 : 11);
        EXPECT_EQ(target->padInputNote[4], take ? 92 : 12);
    }
}
