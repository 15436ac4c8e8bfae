// The audio path allocates nothing, also while another thread restores a
// chunk with embedded samples and loads sample files into the pads: only
// the audio thread's allocations are counted, over blocks that run while
// the other thread works.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/render/AllocCounter.h"
#include "tests/files/FilesHarness.h"
#include "tests/files/SoundFixtures.h"

using namespace morva;
using namespace morva::test;

TEST(NoAllocation, NotWhileChunksAndSamplesLoadOnAnotherThread)
{
    HostScript host;
    host.time.tempo = 120;
    host.time.sampleRate = 44100;
    FilesInstance inst(host);
    MorvaDSP& d = inst.dsp();
    inst.worker->setDownstream(nullptr); // the recording hooks would allocate their records
    const std::string dir = tempDir("alloc-threads");
    std::vector<std::string> files;
    for (int k = 0; k < 3; ++k)
    {
        files.push_back(dir + "/tone" + std::to_string(k) + ".wav");
        writeFile(files.back(), wavPcm(makeIntSignal(16, 2, 20000 + 7000 * k, 5 + k), 44100));
    }
    for (int p = 0; p < 4; ++p)
        ASSERT_TRUE(d.getWorker()->loadSampleFile(files[(size_t)p % 3].c_str(), p, 1));
    void* data = nullptr;
    const VstInt32 size = d.getChunk(&data, false);
    ASSERT_GT(size, 0);
    const std::vector<uint8_t> chunk((uint8_t*)data, (uint8_t*)data + size);

    std::vector<std::vector<float>> out(16, std::vector<float>(512));
    std::vector<float*> ptrs(16);
    for (int c = 0; c < 16; ++c)
        ptrs[c] = out[c].data();

    std::atomic<bool> stop{false};
    std::atomic<long> counted{-1};
    std::atomic<int> blocks{0};
    std::thread audio(
        [&]
        {
            allocs::startOnThisThread();
            while (!stop.load())
            {
                d.processReplacing(nullptr, ptrs.data(), 512);
                blocks++;
            }
            counted = allocs::stop();
        });
    int restores = 0, loads = 0;
    while (restores < 6 || blocks.load() < 200)
    {
        std::vector<uint8_t> copy = chunk;
        EXPECT_EQ(d.setChunk(copy.data(), (VstInt32)copy.size(), false), 0);
        ++restores;
        for (int p = 0; p < 4; ++p, ++loads)
            d.getWorker()->loadSampleFile(files[(size_t)(p + restores) % 3].c_str(), p, 1);
    }
    stop = true;
    audio.join();
    EXPECT_EQ(counted.load(), 0);
    EXPECT_GT(blocks.load(), 0);
    EXPECT_GT(loads, 0);
}
