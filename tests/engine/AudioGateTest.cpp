// The meeting of writer threads and the audio thread: a writer's hold keeps
// every block that starts out of the state (silent) and waits for a block
// that runs; a snapshot runs on the audio thread at its next block start,
// or on the caller when no audio runs; settings set from another thread
// while the audio runs arrive whole at a block start.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "state/AudioGate.h"
#include "tests/engine/EngineHarness.h"

using namespace morva;
using namespace morva::test;

TEST(AudioGate, AHoldKeepsBlocksOutAndWaitsForTheRunningOne)
{
    AudioGate gate;
    ASSERT_TRUE(gate.enterBlock());
    std::atomic<bool> held{false};
    std::atomic<bool> looked{false};
    std::thread writer(
        [&]
        {
            EngineEdit edit(gate);
            held = true;
            // The hold lasts until the audio side has tried its block, however
            // late the scheduler lets it run.
            while (!looked.load())
                std::this_thread::yield();
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(held.load()) << "the writer waits while a block runs";
    gate.leaveBlock();
    while (!held.load())
        std::this_thread::yield();
    EXPECT_FALSE(gate.enterBlock()) << "a block that starts under the hold stays out";
    looked = true;
    writer.join();
    EXPECT_TRUE(gate.enterBlock());
    gate.leaveBlock();

    // A hold on the audio thread itself, inside its block, neither locks nor waits.
    ASSERT_TRUE(gate.enterBlock());
    {
        EngineEdit edit(gate);
        EXPECT_TRUE(gate.onAudioThread());
    }
    gate.leaveBlock();
}

TEST(AudioGate, ASnapshotRunsAtTheNextBlockStartOrHereWhenNoAudioRuns)
{
    AudioGate gate;
    struct Job
    {
        std::thread::id ranOn;
    } job;
    auto run = [](void* c) { static_cast<Job*>(c)->ranOn = std::this_thread::get_id(); };

    gate.runAtBlockStart(run, &job); // no audio thread at all
    EXPECT_EQ(job.ranOn, std::this_thread::get_id());

    std::atomic<bool> stop{false};
    std::thread::id audioId;
    std::thread audio(
        [&]
        {
            audioId = std::this_thread::get_id();
            while (!stop.load())
            {
                if (gate.enterBlock()) gate.leaveBlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    while (!gate.audioRunsElsewhere())
        std::this_thread::yield();
    gate.runAtBlockStart(run, &job);
    stop = true;
    audio.join();
    EXPECT_EQ(job.ranOn, audioId);
}

namespace
{

// A host's audio thread: 64-frame blocks of `in` with a pause of `gap` between
// them, from construction (which returns once two blocks have run) until stop().
struct AudioThread
{
    AudioThread(Instance& in, std::chrono::microseconds gap)
    {
        for (int c = 0; c < 16; ++c)
            outs[c] = buf.data() + 64 * c;
        thread = std::thread(
            [this, &in, gap]
            {
                while (!stopping.load())
                {
                    in->processReplacing(nullptr, outs, 64);
                    blocks++;
                    std::this_thread::sleep_for(gap);
                }
            });
        waitForBlocks(2);
    }
    ~AudioThread() { stop(); }
    void waitForBlocks(int n)
    {
        const int seen = blocks.load();
        while (blocks.load() < seen + n)
            std::this_thread::yield();
    }
    void stop()
    {
        stopping = true;
        if (thread.joinable()) thread.join();
    }

    float* outs[16];
    std::vector<float> buf = std::vector<float>(16 * 64);
    std::atomic<bool> stopping{false};
    std::atomic<int> blocks{0};
    std::thread thread;
};

} // namespace

TEST(AudioGate, SettingsFromAnotherThreadArriveAtABlockStart)
{
    Instance in;
    AudioThread audio(in, std::chrono::microseconds(500));
    in->setParameter(kParamShuffle, 0.25f);
    in->setParameter(kParamCutoff + 3, 0.125f);
    audio.waitForBlocks(2);
    audio.stop();
    EXPECT_EQ(in->shuffle, 0.25f);
    EXPECT_EQ(in->padCut[3], 0.125f);

    // Once no audio runs, a set from another thread applies at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    std::thread later([&] { in->setParameter(kParamShuffle, 0.75f); });
    later.join();
    EXPECT_EQ(in->shuffle, 0.75f);
}

// A pad selected from another thread while the audio runs waits in the inbox
// for the next block start; a command for the selected pad sent right after
// it on the same thread is for the pad just selected, not the one before.
TEST(AudioGate, ACommandRightAfterASelectionIsForTheNewlySelectedPad)
{
    struct Case
    {
        const char* name;
        int32_t command;
        float value;
        bool (*done)(Instance&, int pad);
    } cases[] = {
        {"PreCalc value (normalise on)", kCmdSetPreCalcValue, 9001.f,
         [](Instance& in, int pad) { return in->padPreCalc[pad].normalise != 0; }},
        {"sustain point", kCmdSustainPoint, 0.375f,
         [](Instance& in, int pad) { return in->getParameter(kParamSustain + pad) == 0.375f; }},
    };
    for (const Case& c : cases)
    {
        Instance in;
        AudioThread audio(in, std::chrono::milliseconds(2));
        const int pads[] = {5, 11, 2, 15};
        for (int pad : pads)
        {
            in->setParameter(kParamSelectedPad, (float)pad / 16.f);
            in->setParameter(c.command, c.value);
        }
        audio.waitForBlocks(2); // the host parameters the commands set are applied too
        audio.stop();
        for (int p = 0; p < kNumPads; ++p)
            EXPECT_EQ(c.done(in, p),
                      std::find(std::begin(pads), std::end(pads), p) != std::end(pads))
                << c.name << ", pad " << p;
    }
}
