// The real plug-in library in a host that never idles an editor and has no display
// (a headless render, a server): a chunk that names its samples by path plays them
// within a second of the restore, because the queued loads run on the plug-in's own
// worker thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "host/TestHost.h"
#include "tests/files/chunk/ChunkSupport.h"

using namespace morva;
using namespace morva::test;

TEST(PluginChunkByPath, ThePadsPlayWithinASecondWithNoIdleAndNoDisplay)
{
#if !defined(_WIN32)
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
#endif
    Bytes chunk;
    {
        FilesInstance a(chunkHost());
        buildRichState(a, "plugin-bypath");
        a->saveWaveDataInPreset = 0;
        chunk = takeChunk(a.dsp());
    }

    TestHost host;
    ASSERT_TRUE(host.loadLibrary(MORVA_PLUGIN_PATH)) << host.error();
    host.start();
    host.process(512);
    const auto restored = std::chrono::steady_clock::now();
    host.setChunk(chunk); // (its answer is the chunk tests' business)
    // The loads run meanwhile on the plug-in's thread. The audio thread waits a moment
    // here: a load while processReplacing runs is the engine's buffer hand-over, which
    // has tests of its own.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    // Pads 0, 3 and 7 hold the samples; a note for each, again and again, until one
    // sounds. The host never calls the editor's idle.
    double energy = 0;
    while (energy == 0 && std::chrono::steady_clock::now() - restored < std::chrono::seconds(2))
    {
        host.processEvents(
            {midiNoteOn(0, 60, 127), midiNoteOn(0, 63, 127), midiNoteOn(0, 67, 127)});
        for (int block = 0; block < 8; ++block)
        {
            host.process(256);
            for (int c = 0; c < host.numOutputs(); ++c)
                for (int i = 0; i < 256; ++i)
                    energy += (double)host.output(c)[i] * host.output(c)[i];
        }
        host.processEvents({midiNoteOff(0, 60, 0), midiNoteOff(0, 63, 0), midiNoteOff(0, 67, 0)});
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto took = std::chrono::steady_clock::now() - restored;
    EXPECT_GT(energy, 0.0);
    EXPECT_LT(took, std::chrono::seconds(1));
    host.unload();
}
