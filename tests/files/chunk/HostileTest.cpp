// Whatever bytes a host hands over: nothing crashes, nothing is read or
// written outside a buffer, nothing is allocated without bound. A chunk that
// does not inflate or holds no state record changes nothing at all; a record
// with damaged values loads with every value made safe to use.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "files/StateRecord.h"
#include "tests/files/chunk/ChunkSupport.h"

using namespace morva;
using namespace morva::test;

namespace
{

// Ignored and Refused go through the same checks in the test and differ only in the sign of the
// result. Loaded rows are checked for safe values, played, then stored and restored once more.
enum class Outcome
{
    Ignored, // result 0, nothing changed
    Refused, // a negative result, nothing changed
    Loaded,  // result 0, a safe state
};

// One valid chunk taken apart, from which the rows build their damaged ones. z1 is the length of
// the compressed record stream; the compressed sample block follows it and the last four bytes
// hold z1 itself.
struct Good
{
    Bytes chunk, record;
    std::vector<float> samples;
    uint32_t z1 = 0;
};

// One row of the table. make runs after the good chunk has been restored into the engine it is
// given, so it can use that engine's limits. A null message or check is skipped.
struct Hostile
{
    const char* what;
    std::function<Bytes(const Good&, MorvaDSP&)> make;
    Outcome outcome;
    const char* message = nullptr; // a diagnostic the restore must print
    std::function<void(MorvaDSP&, const Good&)> check = nullptr;
};

// Appends t low byte first, so 100 becomes the bytes 100, 0, 0, 0. b is a copy, so the caller's
// bytes stay as they are.
Bytes withTrailer(Bytes b, uint32_t t)
{
    for (int i = 0; i < 4; ++i)
        b.push_back((uint8_t)(t >> (8 * i)));
    return b;
}

// The record stream alone, with neither sample block nor trailer; callers add a trailer to make a
// chunk of it again.
Bytes z1Of(const Good& g)
{
    return Bytes(g.chunk.begin(), g.chunk.begin() + g.z1);
}

// The version is the float at byte 512. The good sample block goes along, so the version is the
// only thing a refusal can be about.
Bytes withVersion(const Good& g, float v)
{
    Bytes r = g.record;
    put<float>(r, 512, v);
    return makeChunk(r, &g.samples);
}

// count is in floats, not bytes, which is why callers divide byte sizes by 4.
void fillFloats(Bytes& r, size_t offset, size_t count, float v)
{
    for (size_t i = 0; i < count; ++i)
        put<float>(r, offset + 4 * i, v);
}

const std::vector<Hostile>& table()
{
    // The rows capture nothing and work from their arguments alone, so one static table can serve
    // the whole run. The first two rows sit on either side of a length limit: 39 bytes give result
    // 0, 40 are refused.
    static const std::vector<Hostile> rows = {
        {"39 bytes", [](const Good&, MorvaDSP&) { return Bytes(39, 0x78); }, Outcome::Ignored},
        {"40 zero bytes", [](const Good&, MorvaDSP&) { return Bytes(40, 0); }, Outcome::Refused,
         "error opening preset"},
        {"random bytes with a small trailer",
         [](const Good&, MorvaDSP&)
         {
             // The fixed seed gives the same bytes on every run. The trailer of 100 lies well
             // inside the 5000 bytes, so its range is not what is wrong here.
             std::mt19937 rng(3);
             Bytes b(5000);
             for (auto& x : b)
                 x = (uint8_t)rng();
             return withTrailer(b, 100);
         },
         Outcome::Refused},
        {"record stream cut short",
         [](const Good& g, MorvaDSP&)
         {
             // The trailer is set to the shortened length, so it agrees with the data and the
             // failure has to come from inflating half a stream.
             Bytes z1 = z1Of(g);
             z1.resize(z1.size() / 2);
             return withTrailer(z1, (uint32_t)z1.size());
         },
         Outcome::Refused, "decompress error"},
        {"text instead of a record",
         [](const Good&, MorvaDSP&)
         {
             std::string text;
             // The text is 32 characters long, so the loop stops at 63 copies, 2016 bytes. That
             // reaches past the version at 512, unlike the 300 bytes of the next row.
             while (text.size() < 2000)
                 text += "not a state record, only words. ";
             return withTrailer(deflateBytes(text.data(), text.size()), 0);
         },
         Outcome::Refused, "no state record"},
        {"stream shorter than the version",
         [](const Good&, MorvaDSP&)
         {
             // 300 bytes inflate without error but end before byte 512. Noise hardly compresses,
             // which keeps the chunk above the 40-byte limit tried earlier.
             std::mt19937 rng(5);
             Bytes noise(300);
             for (auto& x : noise)
                 x = (uint8_t)rng();
             const Bytes z = deflateBytes(noise.data(), noise.size());
             return withTrailer(z, (uint32_t)z.size());
         },
         Outcome::Refused, "no state record"},
        {"version NaN", [](const Good& g, MorvaDSP&) { return withVersion(g, std::nanf("")); },
         Outcome::Refused},
        {"version 0", [](const Good& g, MorvaDSP&) { return withVersion(g, 0.f); },
         Outcome::Refused},
        {"version negative", [](const Good& g, MorvaDSP&) { return withVersion(g, -1.56f); },
         Outcome::Refused},
        {"version just below 1", [](const Good& g, MorvaDSP&) { return withVersion(g, 0.99f); },
         Outcome::Refused},
        {"version huge", [](const Good& g, MorvaDSP&) { return withVersion(g, 1e9f); },
         Outcome::Refused},
        // A trailer that does not match the chunk's data: the sample block
        // cannot be found, and the chunk is refused rather than loaded
        // without the user's samples.
        {"trailer points past the data",
         [](const Good& g, MorvaDSP&)
         {
             // The true trailer is dropped first, so the new one takes its place and points 100
             // bytes beyond the end of the whole chunk.
             Bytes b(g.chunk.begin(), g.chunk.end() - 4);
             return withTrailer(b, (uint32_t)g.chunk.size() + 100);
         },
         Outcome::Refused},
        {"trailer 0",
         [](const Good& g, MorvaDSP&)
         { return withTrailer(Bytes(g.chunk.begin(), g.chunk.end() - 4), 0); },
         Outcome::Refused},
        {"damaged values everywhere",
         [](const Good& g, MorvaDSP&)
         {
             Bytes r = g.record;
             const RecordTable& t = stateRecordTable();
             // Three values that are not finite and two that are finite but huge. The field's
             // index picks one, and it fills every element of that field.
             const float bad[] = {std::nanf(""), std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity(), -3.7e28f, 1e30f};
             for (size_t i = 0; i < t.count; ++i)
             {
                 // The version at 512 is spared: damaged, it would have the chunk refused before
                 // any other value was tried.
                 const RecordField& f = t.fields[i];
                 if (f.elem == FieldElem::F32 && f.offset != 512)
                     fillFloats(r, (size_t)f.offset, (size_t)f.count, bad[i % 5]);
             }
             // These block fills must come before the single integers below, some of which lie
             // inside the same ranges (LFO shape, pattern length) and would be overwritten. 3584
             // bytes are 16 LFO records of 224.
             fillFloats(r, 28392, 3584 / 4, 1e30f);      // LFO records
             fillFloats(r, 31976, 2560 / 4, -1e30f);     // PreCalc records
             fillFloats(r, 35056, 1224 * 40 / 4, 3e33f); // patterns of pad 0
             put<int32_t>(r, 7892 + 0, -100);            // play lengths
             put<int32_t>(r, 7892 + 12, INT32_MAX);
             put<int32_t>(r, 34680 + 4, -5); // source frames
             // Only the first byte of each 16-byte group is set. 0xFD is 253 read unsigned and -3
             // read signed, so both ends of a range check are tried.
             for (int c = 0; c < 12; ++c)
                 r[27081 + 16 * c] = c % 2 ? 0xFD : 99; // counts
             std::memset(r.data() + 28117, 200, 16);    // current chains
             put<int32_t>(r, 2652, 99);                 // queued patterns
             put<int32_t>(r, 2652 + 4, -1);
             put<int32_t>(r, 6956, 1000); // output pairs
             put<int32_t>(r, 6956 + 4, -2);
             put<int32_t>(r, 6956 + 12, 3);
             put<int32_t>(r, 27292, 1000); // key pad
             put<int32_t>(r, 7668, -7);    // list index and count
             put<int32_t>(r, 7668 + 12, 100000);
             put<int32_t>(r, 7732, 1000000);
             std::memset(r.data() + 2780, 'A', 4096); // paths without their NULs
             // 512 bytes are sixteen names of 32. With no NUL in any of them, a reader that trusts
             // the terminator would run on into the following fields.
             std::memset(r.data() + 27524, 'B', 512); // names likewise
             std::memset(r.data() + 34864, 200, 192); // stored patterns
             for (int p = 0; p < 16; ++p)
             {
                 put<int32_t>(r, 28392 + 224 * p + 44, 99 * (p + 1)); // LFO shape
                 put<int32_t>(r, 28392 + 224 * p + 84, -4);           // BPMSync
                 // The first four offsets are the pads' release, hold, decay and attack lengths.
                 // The last moves on by 64 per pad as well, so it hits slice point p of pad p: for
                 // p = 1, byte 25712 + 64 + 4 = 25780.
                 for (int e : {7020, 7084, 26888, 26952, 25712 + 64 * p})
                     put<int32_t>(r, (size_t)e + 4 * p, p % 2 ? INT32_MAX : INT32_MIN);
                 put<int32_t>(r, 516 + 4 * p, p % 2 ? 1000 : -1000); // MIDI-out notes
             }
             for (int k = 0; k < 200; ++k)
             {
                 // Takes every seventh pattern. The last, number 1393, ends at byte 1741312, still
                 // inside the record's 1915376.
                 const size_t at = 35056 + 1224 * (size_t)(k * 7);
                 put<int32_t>(r, at + 1160, k % 2 ? 0 : 99);      // length
                 put<int32_t>(r, at + 1092, -5);                  // start step
                 put<int32_t>(r, at + 1096 + 4 * (k % 16), 1000); // step type
             }
             put<uint32_t>(r, 7212, 0xFFFFFFFFu); // instance number
             // The frame counts no longer describe the sample block: the
             // values are tried without one.
             r[7956] = 0;
             return makeChunk(r);
         },
         Outcome::Loaded},
        {"sample block larger than the buffers allow",
         [](const Good& g, MorvaDSP&)
         {
             Bytes r = g.record;
             // Sixteen pads of INT32_MAX frames, two channels of 4-byte floats, would need about
             // 275 GB, and one pad's doubled count already overflows 32 bits. The block actually
             // sent is the small good one.
             for (int p = 0; p < 16; ++p)
                 put<int32_t>(r, 34680 + 4 * p, INT32_MAX);
             return makeChunk(r, &g.samples);
         },
         Outcome::Loaded, "larger than the pad buffers allow",
         [](MorvaDSP& d, const Good&)
         {
             // The rest of the record still loads. The target held the good chunk's samples just
             // before, so the zero also shows that old audio does not stay in the pad.
             EXPECT_EQ(d.masterVolume, 0.8f);
             EXPECT_STREQ(d.padNames[0], "Kick One");
             EXPECT_EQ(d.sourceBuffers[0].left[100], 0.f);
         }},
        {"corrupt sample block",
         [](const Good& g, MorvaDSP&)
         {
             Bytes b = z1Of(g);
             // The trailer still gives the true end of the record stream, so the record is found
             // intact and only the bytes after it are bad.
             for (int i = 0; i < 3000; ++i)
                 b.push_back((uint8_t)(i * 37));
             return withTrailer(b, g.z1);
         },
         Outcome::Refused, "error parsing embedded wavedata"},
        {"sample block cut short",
         [](const Good& g, MorvaDSP&)
         {
             // chunk.size() - 4 - z1 is the length of the sample stream. With z1 = 1000 and a
             // chunk of 5004 bytes it is 4000, so the first 3000 bytes are kept. A block that is
             // absent altogether, as in the next row, loads instead.
             Bytes b(g.chunk.begin(), g.chunk.begin() + g.z1 + (g.chunk.size() - 4 - g.z1) / 2);
             return withTrailer(b, g.z1);
         },
         Outcome::Refused, "error parsing embedded wavedata"},
        {"sample block missing",
         [](const Good& g, MorvaDSP&) { return withTrailer(z1Of(g), g.z1); }, Outcome::Loaded,
         "error parsing embedded wavedata"},
        {"stored frames above the buffer limit",
         [](const Good& g, MorvaDSP& d)
         {
             // Pad 0 claims more frames than a buffer holds; pad 1 follows it.
             Bytes r = g.record;
             // Just over twice the limit, so that halving the count once is not enough.
             const int32_t big = 2 * d.maxBufferFrames + 5;
             put<int32_t>(r, 34680, big);
             put<int32_t>(r, 34680 + 4, 1000);
             r[6876 + 1] = 1;
             // The other pads claim nothing, so the block holds exactly pads 0 and 1: 2 * big +
             // 2000 floats.
             for (int p = 2; p < 16; ++p)
                 put<int32_t>(r, 34680 + 4 * p, 0);
             std::vector<float> block(2 * (size_t)big + 2000, 0.f);
             // Pad 1's ramp starts after both channels at pad 0's claimed length. A reader that
             // advanced by the reduced length would find zeros there.
             for (int i = 0; i < 2000; ++i)
                 block[2 * (size_t)big + i] = 0.25f + 1e-4f * i;
             return makeChunk(r, &block);
         },
         Outcome::Loaded, "616-02",
         [](MorvaDSP& d, const Good&)
         {
             // The count is halved until it fits: with a limit of 1000, 2005 becomes 1002, then
             // 501.
             int32_t n = 2 * d.maxBufferFrames + 5;
             while (n > d.maxBufferFrames)
                 n /= 2;
             EXPECT_EQ(d.padSourceFrames[0], n);
             EXPECT_EQ(d.padSourceFrames[1], 1000);
             EXPECT_EQ(d.sourceBuffers[1].left[10], 0.25f + 1e-4f * 10);
             // Pad 1's right channel follows its 1000 left samples, so frame 10 is value 1010 of
             // the ramp.
             EXPECT_EQ(d.sourceBuffers[1].right[10], 0.25f + 1e-4f * 1010);
         }},
    };
    return rows;
}

} // namespace

// All rows run in turn on one target engine, which is put back to the good state before each.
TEST(HostileChunks, NothingCrashesAndARefusedChunkChangesNothing)
{
    FilesInstance source(chunkHost());
    buildRichState(source, "hostile");
    Good good;
    good.chunk = takeChunk(source.dsp());
    good.record = recordOf(good.chunk);
    good.samples = samplesOf(good.chunk);
    std::memcpy(&good.z1, good.chunk.data() + good.chunk.size() - 4, 4);
    // Without samples, the rows that damage the sample block would have nothing to damage.
    ASSERT_FALSE(good.samples.empty());

    FilesInstance target(chunkHost());
    for (const Hostile& row : table())
    {
        SCOPED_TRACE(row.what);
        // A row that loaded leaves its own state behind, so this reset keeps rows independent. If
        // it fails, the test stops, as later comparisons would mean nothing.
        ASSERT_EQ(restore(target.dsp(), good.chunk), 0);
        const Bytes chunk = row.make(good, target.dsp());
        // Taken after the reset and before the hostile restore, so any difference later comes from
        // the row's chunk.
        const Bytes before = stateBytes(target.dsp());
        // The reset above sends parameter changes of its own; left in the list, they would look
        // like changes made by a refused chunk.
        target.hooks.params.clear();

        testing::internal::CaptureStderr();
        const int32_t result = restore(target.dsp(), chunk);
        const std::string log = testing::internal::GetCapturedStderr();
        if (row.message)
        {
            EXPECT_NE(log.find(row.message), std::string::npos) << log;
        }

        switch (row.outcome)
        {
        case Outcome::Ignored:
        case Outcome::Refused:
            if (row.outcome == Outcome::Ignored)
                EXPECT_EQ(result, 0);
            else
                EXPECT_LT(result, 0);
            EXPECT_TRUE(stateBytes(target.dsp()) == before) << "the state changed";
            EXPECT_TRUE(target.hooks.params.empty());
            break;
        case Outcome::Loaded:
            EXPECT_EQ(result, 0);
            expectSafe(target.dsp());
            // Runs before anything is played, so it sees the values as the restore left them.
            if (row.check) row.check(target.dsp(), good);
            expectPlaysSafely(target.dsp());
            // What loaded can be stored and restored again.
            EXPECT_EQ(restore(target.dsp(), takeChunk(target.dsp())), 0);
            expectSafe(target.dsp());
            break;
        }
    }
}

// Embedded sample data is a host's bytes too: whatever floats it holds, the
// pads keep samples as every loader does (-1..1, NaN and infinities silenced
// or limited), and the kit plays finite audio. Found by fuzzing.
TEST(HostileChunks, EmbeddedSamplesAreLimitedLikeLoadedOnes)
{
    FilesInstance a(chunkHost());
    buildRichState(a, "wild");
    const Bytes chunk = takeChunk(a.dsp());
    std::vector<float> samples = samplesOf(chunk);
    // More than eight values guarantee that each of the seven wild ones is used at least once.
    ASSERT_GT(samples.size(), 8u);
    const float wild[] = {std::nanf(""), INFINITY, -INFINITY, 1e30f, -1e30f, 3.5f, -2.f};
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = wild[i % 7];
    // The record is unchanged and its frame counts still fit the block, so the chunk must load and
    // only the sample values are at issue.
    const Bytes damaged = makeChunk(recordOf(chunk), &samples);

    FilesInstance b(chunkHost());
    ASSERT_EQ(restore(b.dsp(), damaged), 0);
    for (int p = 0; p < kNumPads; ++p)
    {
        const StereoBufferPair& pair = b->sourceBuffers[p];
        // Bounded by the capacity too, so a wrong frame count cannot make the test itself read
        // past the buffer.
        for (int i = 0; i < b->padSourceFrames[p] && i < pair.capacity; ++i)
        {
            // Any comparison with NaN is false, so this form fails on NaN as well as on values out
            // of range.
            ASSERT_TRUE(pair.left[i] >= -1.f && pair.left[i] <= 1.f) << p << " " << i;
            ASSERT_TRUE(pair.right[i] >= -1.f && pair.right[i] <= 1.f) << p << " " << i;
        }
    }
    const std::vector<float> out = play(b.dsp(), {{0, 60}, {3, 63}, {7, 67}}, 4096);
    for (float v : out)
        ASSERT_TRUE(std::isfinite(v));
}
