// The state record's field table and the chunk's framing: where every field
// lies, what is never read, and what a chunk from the engine holds.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "files/StateRecord.h"
#include "tests/files/chunk/ChunkSupport.h"

using namespace morva;
using namespace morva::test;

namespace
{

// The bytes of the record that no reader looks at (written as zero).
const std::vector<std::pair<int32_t, int32_t>> kUnread = {
    {0, 511},       {1540, 2643},   {7148, 7211},   {7216, 7279},   {7957, 7959},   {7964, 7967},
    {9312, 25711},  {26744, 26747}, {26824, 26887}, {27080, 27080}, {27273, 27275}, {27296, 27299},
    {27368, 27391}, {28116, 28116}, {28326, 28327}, {34761, 34776}, {34819, 34830},
};

bool unread(int32_t offset)
{
    for (auto [a, b] : kUnread)
        if (offset >= a && offset <= b) return true;
    return false;
}

} // namespace

TEST(StateRecordTable, FieldsCoverEveryByteButTheUnreadOnesExactlyOnce)
{
    const RecordTable& t = stateRecordTable();
    ASSERT_EQ(t.size, 1915376);
    std::vector<int> owners((size_t)t.size, 0);
    for (size_t i = 0; i < t.count; ++i)
    {
        const RecordField& f = t.fields[i];
        SCOPED_TRACE(f.name);
        ASSERT_GE(f.offset, 0);
        ASSERT_LE(f.end(), t.size);
        if (f.elem == FieldElem::F32 || f.elem == FieldElem::I32)
        {
            EXPECT_EQ(f.offset % 4, 0);
        }
        if (f.flags & kFieldSampleGated)
        {
            EXPECT_EQ(f.count % kNumPads, 0);
        }
        for (int32_t b = f.offset; b < f.end(); ++b)
            ++owners[(size_t)b];
    }
    for (int32_t b = 0; b < t.size; ++b)
        ASSERT_EQ(owners[(size_t)b], unread(b) ? 0 : 1)
            << "byte " << b << " (" << fieldAt(b) << ")";
}

TEST(StateRecordTable, TheCurrentVersionPassesEveryGate)
{
    const RecordTable& t = stateRecordTable();
    for (size_t i = 0; i < t.count; ++i)
    {
        EXPECT_TRUE(t.fields[i].gate.passes(kFormatVersion)) << t.fields[i].name;
        EXPECT_TRUE(t.fields[i].outer.passes(kFormatVersion)) << t.fields[i].name;
    }
    EXPECT_EQ(std::bit_cast<uint32_t>(kFormatVersion), 0x3FC7AE14u);
}

// A chunk of a state with something in nearly every field: its framing, its
// sample block and the bytes outside the fields.
TEST(StateChunkFraming, ChunkHoldsRecordSampleBlockAndTrailer)
{
    FilesInstance a(chunkHost());
    buildRichState(a, "framing");
    MorvaDSP& d = a.dsp();
    const Bytes chunk = takeChunk(d);
    ASSERT_GT(chunk.size(), 4u);
    const Bytes record = recordOf(chunk);
    ASSERT_EQ(record.size(), (size_t)kStateRecordSize);

    EXPECT_EQ(std::bit_cast<uint32_t>(get<float>(record, 512)), 0x3FC7AE14u);
    EXPECT_EQ(get<uint8_t>(record, 7956), 1); // "Save WaveData inside Preset" is on by default
    EXPECT_EQ(get<float>(record, 27300), 44100.f);
    EXPECT_EQ(get<float>(record, 7960), 120.f);
    for (int32_t b = 0; b < kStateRecordSize; ++b)
        if (unread(b))
        {
            ASSERT_EQ(record[(size_t)b], 0) << "unread byte " << b;
        }

    // Sample-gated fields are written for pads with a sample only.
    EXPECT_EQ(get<int32_t>(record, 26952 + 4 * 5), 0);
    EXPECT_EQ(get<int32_t>(record, 26952 + 4 * 0), d.padAttack[0]);
    EXPECT_EQ(std::string((const char*)record.data() + 27524), "Kick One");
    EXPECT_EQ(record[27524 + 32 * 5], 0);

    // The sample block: every pad's source frames, left then right.
    const std::vector<float> block = samplesOf(chunk);
    size_t at = 0;
    for (int p = 0; p < kNumPads; ++p)
    {
        const int32_t n = get<int32_t>(record, 34680 + 4 * p);
        ASSERT_EQ(n, d.padSourceFrames[p]) << "pad " << p;
        ASSERT_LE(at + 2 * (size_t)n, block.size());
        EXPECT_EQ(0, std::memcmp(block.data() + at, d.sourceBuffers[p].left, 4 * (size_t)n));
        EXPECT_EQ(0, std::memcmp(block.data() + at + n, d.sourceBuffers[p].right, 4 * (size_t)n));
        at += 2 * (size_t)n;
    }
    EXPECT_EQ(at, block.size());

    // Without the preference the chunk is the record and the trailer only.
    d.saveWaveDataInPreset = 0;
    const Bytes bare = takeChunk(d);
    uint32_t z1 = 0;
    std::memcpy(&z1, bare.data() + bare.size() - 4, 4);
    EXPECT_EQ((size_t)z1 + 4, bare.size());
    const Bytes bareRecord = recordOf(bare);
    EXPECT_EQ(get<uint8_t>(bareRecord, 7956), 0);
    EXPECT_EQ(bareRecord[27524], 0);               // names go with the sample data
    EXPECT_EQ(get<int32_t>(bareRecord, 34680), 0); // as do the frame counts
    EXPECT_EQ(std::string((const char*)bareRecord.data() + 2780), d.padPaths[0]);
}

// Z2 can only be found when Z1 ends below 1 MB. A record that does not
// compress that far is stored without its sample block: the pads keep their
// paths and load by path after a restore.
TEST(StateChunkFraming, ARecordTooLargeForTheTrailerKeepsThePathsOnly)
{
    FilesInstance a(chunkHost());
    a.worker->loadSampleFile(writeTestWav("large.wav", 2, 2000).c_str(), 0, 51);
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> unit(0.f, 1.f);
    for (auto& pad : a->patternBank.records)
        for (auto& chain : pad)
            for (PatternRecord& r : chain)
            {
                for (auto& lane : r.lanes)
                    for (float& x : lane)
                        x = unit(rng);
                // The reserved lanes travel as they are, whatever their bits.
                for (float& x : r.reservedLanes)
                {
                    const uint32_t bits = (uint32_t)rng();
                    std::memcpy(&x, &bits, 4);
                }
            }

    testing::internal::CaptureStderr();
    const Bytes chunk = takeChunk(a.dsp());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("too large to store the samples"), std::string::npos) << log;
    uint32_t trailer = 0;
    std::memcpy(&trailer, chunk.data() + chunk.size() - 4, 4);
    EXPECT_GE(trailer, kChunkTrailerLimit);
    const Bytes record = recordOf(chunk);
    ASSERT_FALSE(record.empty());
    EXPECT_EQ(record[7956], 0);

    FilesInstance b(chunkHost());
    ASSERT_EQ(restore(b.dsp(), chunk), 0);
    EXPECT_EQ(b.worker->sampleLoadRequests.flag[0], 1);
    EXPECT_STREQ(b->padPaths[0], a->padPaths[0]);
    EXPECT_EQ(0, std::memcmp(&a->patternBank, &b->patternBank, sizeof(PatternBank)));
}
