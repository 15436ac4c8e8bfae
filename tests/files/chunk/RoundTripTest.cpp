// setChunk(getChunk()): the same record and the same audio, with the sample
// data in the chunk and with pads stored by path; rescaling between rates;
// the messages of a restore; the instance numbers; the buffer's lifetime.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "files/StateRecord.h"
#include "platform/os/OsWorkerThread.h"
#include "tests/files/chunk/ChunkSupport.h"

using namespace morva;
using namespace morva::test;

namespace
{

const std::set<size_t> kInstanceBytes = {7212, 7213, 7214, 7215};
const std::vector<std::pair<int, int>> kNotes = {{60, 127}, {63, 100}, {67, 90}};

double energy(const std::vector<float>& v)
{
    double e = 0;
    for (float x : v)
        e += (double)x * x;
    return e;
}

// The notes, after a second of silence: the glides of gains and cutoffs and
// the filters' memories (which a restore starts afresh) have settled.
std::vector<float> playSettled(MorvaDSP& d)
{
    play(d, {}, 44100);
    return play(d, kNotes, 16384);
}

// Both engines play the notes settled, with sound, to the same bits (the first
// difference is reported).
void expectSameSettledPlay(MorvaDSP& a, MorvaDSP& b)
{
    const std::vector<float> outA = playSettled(a);
    const std::vector<float> outB = playSettled(b);
    EXPECT_GT(energy(outA), 1.0);
    EXPECT_TRUE(outA == outB);
    for (size_t i = 0; i < outA.size() && i < outB.size(); ++i)
        if (outA[i] != outB[i])
        {
            ADD_FAILURE() << "first difference at block " << i / (256 * 16) << " channel "
                          << (i / 256) % 16 << " frame " << i % 256 << ": " << outA[i] << " vs "
                          << outB[i];
            break;
        }
}

void expectSamePads(MorvaDSP& a, MorvaDSP& b)
{
    for (int p = 0; p < kNumPads; ++p)
    {
        SCOPED_TRACE("pad " + std::to_string(p));
        ASSERT_EQ(a.padPlayLength[p], b.padPlayLength[p]);
        ASSERT_EQ(a.padHasSample[p], b.padHasSample[p]);
        const size_t n = (size_t)a.padPlayLength[p];
        EXPECT_EQ(0, std::memcmp(a.playBuffers[p].left, b.playBuffers[p].left, 4 * n));
        EXPECT_EQ(0, std::memcmp(a.playBuffers[p].right, b.playBuffers[p].right, 4 * n));
    }
}

} // namespace

TEST(ChunkRoundTrip, EmbeddedSamplesGiveBackTheSameRecordAndAudio)
{
    FilesInstance a(chunkHost());
    buildRichState(a, "embedded");
    const Bytes chunk = takeChunk(a.dsp());
    const Bytes recordA = recordOf(chunk);
    ASSERT_FALSE(recordA.empty());

    FilesInstance b(chunkHost());
    idleBlock(b.dsp());
    ASSERT_EQ(restore(b.dsp(), chunk), 0);
    EXPECT_EQ(b->loading, 0);
    const Bytes recordB = recordOf(takeChunk(b.dsp()));
    EXPECT_EQ(differences(recordA, recordB, kInstanceBytes), std::vector<std::string>{});

    // Everything the restore derives from the record, not only what it writes back.
    expectSameDerivedValues(a.dsp(), b.dsp());
    for (int p = 0; p < kNumPads; ++p)
        EXPECT_STREQ(a->padPaths[p], b->padPaths[p]) << "pad " << p;
    EXPECT_EQ(a->anySolo, b->anySolo);
    EXPECT_EQ(a->masterGainTarget, b->masterGainTarget);
    EXPECT_EQ(a->dynRatio, b->dynRatio);
    expectSamePads(a.dsp(), b.dsp());

    expectSameSettledPlay(a.dsp(), b.dsp());
}

TEST(ChunkRoundTrip, PadsStoredByPathLoadThroughTheQueuedLoads)
{
    FilesInstance a(chunkHost());
    buildRichState(a, "bypath");
    a->saveWaveDataInPreset = 0;
    // The folder lists that loads by path come with (the restored copy lists them too).
    for (int p : {0, 3, 7})
        a.worker->listSampleFolder(a->padPaths[p], 0, p);
    const Bytes chunk = takeChunk(a.dsp());
    const Bytes recordA = recordOf(chunk);

    FilesInstance b(chunkHost());
    b->saveWaveDataInPreset = 0;
    idleBlock(b.dsp());
    ASSERT_EQ(restore(b.dsp(), chunk), 0);

    // Paths and settings are there at once; the sounds wait for the timer.
    for (int p : {0, 3, 7})
    {
        EXPECT_TRUE(b->padHasSample[p]);
        EXPECT_STREQ(b->padPaths[p], a->padPaths[p]);
        EXPECT_EQ(b.worker->sampleLoadRequests.flag[p], 1);
        EXPECT_EQ(b.worker->sampleLoadRequests.value[p], 51);
        EXPECT_STREQ(b.worker->sampleLoadRequests.path[p], a->padPaths[p]);
        EXPECT_EQ(b.worker->sampleListRequests.flag[p], 1);
    }
    EXPECT_EQ(b.worker->sampleLoadRequests.flag[1], 0);
    for (int p : {0, 3, 7})
    {
        const StereoBufferPair& s = b->sourceBuffers[p];
        const StereoBufferPair& q = b->playBuffers[p];
        EXPECT_EQ(std::count(s.left, s.left + s.capacity, 0.f), s.capacity);
        EXPECT_EQ(std::count(q.left, q.left + q.capacity, 0.f), q.capacity);
    }

    // What the editor's timer does first on each tick (no window open).
    b.worker->runQueuedJobs();
    EXPECT_EQ(b.worker->sampleLoadRequests.flag[0], 0);
    const Bytes recordB = recordOf(takeChunk(b.dsp()));
    EXPECT_EQ(differences(recordA, recordB, kInstanceBytes), std::vector<std::string>{});
    expectSamePads(a.dsp(), b.dsp());

    play(a.dsp(), {}, 4096); // both voices idle again
    expectSameSettledPlay(a.dsp(), b.dsp());
}

// Sample counts follow the ratio of the rates (truncated); the sample data
// is copied frame for frame and rendered at the new rate.
TEST(ChunkRates, SampleCountsScaleByTheRatioOfTheRates)
{
    struct Case
    {
        int from, to;
    };
    for (Case c : {Case{44100, 88200}, Case{48000, 44100}})
    {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        FilesInstance a(chunkHost(c.from));
        buildRateFixture(a, "rate.wav");
        const Bytes chunk = takeChunk(a.dsp());
        const Bytes rec = recordOf(chunk);
        ASSERT_EQ(get<float>(rec, 27300), (float)c.from);

        FilesInstance b(chunkHost(c.to));
        idleBlock(b.dsp());
        ASSERT_EQ(restore(b.dsp(), chunk), 0);
        const float r = (float)c.to / (float)c.from;
        auto scaled = [&](int32_t v) { return (int32_t)((float)v * r); };
        EXPECT_EQ(b->padAttack[0], scaled(std::max(8, get<int32_t>(rec, 26952))));
        EXPECT_EQ(b->padDecay[0], scaled(std::max(8, get<int32_t>(rec, 26888))));
        EXPECT_EQ(b->padHold[0], scaled(get<int32_t>(rec, 7084)));
        EXPECT_EQ(b->padRelease[0], scaled(std::max(12, get<int32_t>(rec, 7020))));
        for (int s = 0; s < 16; ++s)
            EXPECT_EQ(b->padSlicePoints[0][s], scaled(get<int32_t>(rec, 25712 + 4 * s))) << s;
        EXPECT_EQ(b->padSampleLength[0], (float)b->padPlayLength[0]);
        EXPECT_NEAR(b->padPlayLength[0], scaled(get<int32_t>(rec, 7892)), 2);

        // The source frames arrive unchanged, at their own rate.
        ASSERT_EQ(b->padSourceFrames[0], a->padSourceFrames[0]);
        EXPECT_EQ(b->padSourceRate[0], 44100);
        const size_t n = (size_t)a->padSourceFrames[0];
        EXPECT_EQ(0, std::memcmp(a->sourceBuffers[0].left, b->sourceBuffers[0].left, 4 * n));
        EXPECT_EQ(0, std::memcmp(a->sourceBuffers[0].right, b->sourceBuffers[0].right, 4 * n));
        EXPECT_EQ(get<float>(recordOf(takeChunk(b.dsp())), 27300), (float)c.to);
    }
}

TEST(ChunkRestore, SendsTheRefreshMessagesLast)
{
    FilesInstance a(chunkHost());
    buildRichState(a, "refresh"); // the step grid shows all pads (index 837 stored as 1)
    const Bytes chunk = takeChunk(a.dsp());

    FilesInstance b(chunkHost());
    b.hooks.params.clear();
    ASSERT_EQ(restore(b.dsp(), chunk), 0);
    const auto& sent = b.hooks.params;
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), std::make_pair(kMsgRefresh, 1.0f));
    int selected = 0, others = 0;
    for (auto [index, value] : sent)
    {
        if (index != kMsgRefresh) continue;
        selected += value == 0.99f;
        others += value == 10.f;
    }
    EXPECT_EQ(selected, 1);
    EXPECT_GE(others, 15); // one for each other pad, besides the renders' own
    // The restored values reach the editor as parameter changes.
    EXPECT_NE(std::find(sent.begin(), sent.end(), std::make_pair(kParamMasterVolume, 0.8f)),
              sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), std::make_pair(kParamVolume + 0, 0.6f)),
              sent.end());
}

TEST(ChunkRestore, InstanceNumbersAreClaimedOnceFromTheFirstChunk)
{
    FilesInstance base(chunkHost());
    Bytes record = recordOf(takeChunk(base.dsp()));
    auto withNumber = [&](int32_t n)
    {
        put<int32_t>(record, 7212, n);
        return makeChunk(record);
    };
    // The table is the process's: other tests may have taken numbers before.
    auto lowestFree = []
    {
        for (int32_t n = 1; n < 64; ++n)
            if (!instanceNumberTaken(n)) return n;
        return -1;
    };
    int32_t stored = 63;
    while (stored > 0 && instanceNumberTaken(stored))
        --stored;
    ASSERT_GT(stored, 0);

    FilesInstance a(chunkHost()), b(chunkHost()), c(chunkHost()), d(chunkHost());
    EXPECT_LT(restore(a.dsp(), Bytes(100, 7)), 0); // a refused chunk claims nothing
    ASSERT_EQ(restore(a.dsp(), withNumber(stored)), 0);
    EXPECT_EQ(a->instanceNumber, stored);
    EXPECT_TRUE(instanceNumberTaken(stored));
    ASSERT_EQ(restore(a.dsp(), withNumber(stored - 1)), 0); // only the first chunk counts
    EXPECT_EQ(a->instanceNumber, stored);

    int32_t expected = lowestFree(); // taken: the lowest free number from 1
    ASSERT_EQ(restore(b.dsp(), withNumber(stored)), 0);
    EXPECT_EQ(b->instanceNumber, expected);
    EXPECT_EQ(get<int32_t>(recordOf(takeChunk(b.dsp())), 7212), expected);
    for (int32_t outside : {70, -3}) // outside the table: as taken
    {
        FilesInstance e(chunkHost());
        expected = lowestFree();
        ASSERT_EQ(restore(e.dsp(), withNumber(outside)), 0);
        EXPECT_EQ(e->instanceNumber, expected);
    }
    // 0 is never handed out as the lowest free number, only taken as stored.
    if (!instanceNumberTaken(0))
    {
        ASSERT_EQ(restore(c.dsp(), withNumber(0)), 0);
        EXPECT_EQ(c->instanceNumber, 0);
    }
    ASSERT_EQ(restore(d.dsp(), withNumber(0)), 0);
    EXPECT_NE(d->instanceNumber, 0);
}

// A host may hand the plug-in its own last chunk back; the block stays the
// host's to read until the next getChunk.
TEST(ChunkBuffer, StaysValidThroughASetChunkOfItself)
{
    FilesInstance a(chunkHost());
    buildRichState(a, "buffer");
    void* data = nullptr;
    const VstInt32 size = a->getChunk(&data, false);
    ASSERT_GT(size, 0);
    const Bytes copy((const uint8_t*)data, (const uint8_t*)data + size);
    EXPECT_EQ(a->setChunk(data, size, false), 0);
    EXPECT_EQ(0, std::memcmp(data, copy.data(), (size_t)size));

    void* again = nullptr;
    const VstInt32 size2 = a->getChunk(&again, true);
    EXPECT_EQ(differences(recordOf(copy),
                          recordOf(Bytes((const uint8_t*)again, (const uint8_t*)again + size2)),
                          kInstanceBytes),
              std::vector<std::string>{});
}

// A host that never idles an editor and has no display (a headless render, a server):
// the queued loads of a chunk that names its samples by path run on the worker
// thread by themselves, and the pads play within a second.
TEST(ChunkRoundTrip, PadsStoredByPathPlayWithinASecondWithNoIdleAndNoDisplay)
{
#if !defined(_WIN32)
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
#endif
    FilesInstance a(chunkHost());
    buildRichState(a, "bypath-worker");
    a->saveWaveDataInPreset = 0;
    const Bytes chunk = takeChunk(a.dsp());

    FilesInstance b(chunkHost());
    b->saveWaveDataInPreset = 0;
    os::WorkerThread& thread = os::WorkerThread::acquire();
    std::mutex exclusion; // what the plug-in holds around a host's state calls
    b.worker->runJobsOn(&thread, &exclusion);
    idleBlock(b.dsp());
    const auto start = std::chrono::steady_clock::now();
    {
        std::lock_guard<std::mutex> lock(exclusion);
        ASSERT_EQ(restore(b.dsp(), chunk), 0);
    }
    auto waiting = [&]
    {
        std::lock_guard<std::mutex> lock(exclusion);
        for (int p = 0; p < kNumPads; ++p)
            if (b.worker->sampleLoadRequests.flag[p] || b.worker->sampleListRequests.flag[p])
                return true;
        return false;
    };
    while (waiting() && std::chrono::steady_clock::now() - start < std::chrono::seconds(1))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(1));
    b.worker->runJobsOn(nullptr);
    os::WorkerThread::release();

    expectSamePads(a.dsp(), b.dsp());
    play(a.dsp(), {}, 4096);
    const std::vector<float> outA = playSettled(a.dsp());
    const std::vector<float> outB = playSettled(b.dsp());
    EXPECT_GT(energy(outB), 1.0);
    EXPECT_TRUE(outA == outB);
}
