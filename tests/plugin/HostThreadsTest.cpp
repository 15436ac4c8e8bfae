// A host that unloads the library, and a host that calls the editor's open, close and idle and the
// parameter functions from threads of its own, all at once, while its audio thread plays: the
// editor's views are touched by the plug-in's worker thread alone, so nothing crashes, nothing is
// used after it is freed (the sanitizer build checks), and the audio stays finite.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/PluginLibrary.h"
#include "state/ParamIndex.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace
{

std::atomic<int> hostEdits{0};

VstIntPtr VSTCALLBACK threadedHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    switch (opcode)
    {
    case audioMasterVersion:
        return 2400;
    case audioMasterGetSampleRate:
        return 44100;
    case audioMasterGetBlockSize:
        return 256;
    case audioMasterAutomate:
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
        ++hostEdits;
        return 1;
    default:
        return 0;
    }
}

bool libraryStillLoaded(const char* path)
{
#if defined(_WIN32)
    return GetModuleHandleA(path) != nullptr;
#else
    void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
#endif
}

} // namespace

// A host that unloads the library after its last instance (a rescan, a song
// change): the library stays mapped, so that the drawing and font libraries it
// brought in keep their process-wide state for the next load instead of
// leaving it behind at every reload, and the next load works as the first.
TEST(PluginHostThreads, TheLibraryStaysLoadedAfterTheHostUnloadsIt)
{
    for (int round = 0; round < 2; ++round)
    {
        PluginLibrary library;
        ASSERT_TRUE(library.open(MORVA_PLUGIN_PATH)) << library.error();
        AEffect* e = library.entry()(threadedHost);
        ASSERT_NE(e, nullptr);
        e->dispatcher(e, effOpen, 0, 0, nullptr, 0);
        e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0);
        EXPECT_EQ(e->numOutputs, 16);
        e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0);
        e->dispatcher(e, effClose, 0, 0, nullptr, 0);
        library.close();
        EXPECT_TRUE(libraryStillLoaded(MORVA_PLUGIN_PATH)) << round;
    }
}

TEST(PluginHostThreads, OpenCloseIdleAndParametersFromTheHostsThreadsAtOnce)
{
    PluginLibrary library;
    ASSERT_TRUE(library.open(MORVA_PLUGIN_PATH)) << library.error();
    AEffect* e = library.entry()(threadedHost);
    ASSERT_NE(e, nullptr);
    e->dispatcher(e, effOpen, 0, 0, nullptr, 0);
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 44100.f);
    e->dispatcher(e, effSetBlockSize, 0, 256, nullptr, 0);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0);
    // A content root of its own, so that the window's folder check asks nothing.
    const char* tmp = std::getenv("MORVA_TEST_TMP");
    const std::string root = std::string(tmp ? tmp : ".") + "/threads-content";
    std::filesystem::create_directories(root + "/Kits");
    for (int i = 0; i < 256; ++i)
    {
        e->setParameter(e, morva::kCmdPathCursor, (float)i);
        e->setParameter(e, morva::kCmdPathChar,
                        (float)(unsigned char)(i < (int)root.size() ? root[i] : 0));
    }
    e->setParameter(e, morva::kCmdFileOperation, 399);

    std::atomic<bool> stop{false};
    std::atomic<int> opens{0}, idles{0}, sets{0}, blocks{0};
    std::atomic<bool> finite{true};
    std::vector<std::thread> threads;
    // The host's GUI thread opens and closes the (headless) window, now and then twice.
    threads.emplace_back(
        [&]
        {
            for (int i = 0; !stop; ++i)
            {
                e->dispatcher(e, effEditOpen, 0, 0, nullptr, 0);
                if (i % 5 == 0) e->dispatcher(e, effEditOpen, 0, 0, nullptr, 0);
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
                VstKeyCode key{};
                key.character = 'a';
                e->dispatcher(e, effEditKeyDown, key.character, key.virt, nullptr, key.modifier);
                e->dispatcher(e, effEditClose, 0, 0, nullptr, 0);
                ++opens;
            }
        });
    // Idle calls from two other threads.
    for (int t = 0; t < 2; ++t)
        threads.emplace_back(
            [&]
            {
                while (!stop)
                {
                    e->dispatcher(e, effEditIdle, 0, 0, nullptr, 0);
                    ++idles;
                    std::this_thread::sleep_for(std::chrono::microseconds(500));
                }
            });
    // Automation from a thread of its own.
    threads.emplace_back(
        [&]
        {
            for (int i = 0; !stop; ++i)
            {
                const float v = (float)(i % 100) / 100.f;
                e->setParameter(e, morva::kParamMasterVolume, 0.5f + v * 0.3f);
                e->setParameter(e, morva::kParamVolume + i % 16, v);
                e->setParameter(e, morva::kParamPan + i % 16, v);
                (void)e->getParameter(e, morva::kParamVolume + i % 16);
                ++sets;
                if (i % 64 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    // The audio thread: notes (pad lights go to the window) and blocks.
    threads.emplace_back(
        [&]
        {
            std::vector<std::vector<float>> out(16, std::vector<float>(256));
            std::vector<float*> outputs(16);
            for (int c = 0; c < 16; ++c)
                outputs[c] = out[c].data();
            for (int i = 0; !stop; ++i)
            {
                VstMidiEvent note{};
                note.type = kVstMidiType;
                note.byteSize = sizeof note;
                note.midiData[0] = (char)(i % 2 ? 0x80 : 0x90);
                note.midiData[1] = (char)(60 + (i / 2) % 16);
                note.midiData[2] = 100;
                VstEvents events{};
                events.numEvents = 1;
                events.events[0] = reinterpret_cast<VstEvent*>(&note);
                e->dispatcher(e, effProcessEvents, 0, 0, &events, 0);
                e->processReplacing(e, nullptr, outputs.data(), 256);
                for (const auto& channel : out)
                    for (float x : channel)
                        if (!std::isfinite(x)) finite = false;
                ++blocks;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });

    std::this_thread::sleep_for(std::chrono::seconds(2));
    stop = true;
    for (std::thread& t : threads)
        t.join();
    EXPECT_GT(opens.load(), 20);
    EXPECT_GT(idles.load(), 100);
    EXPECT_GT(sets.load(), 100);
    EXPECT_GT(blocks.load(), 100);
    EXPECT_TRUE(finite.load());

    // Closed with the window open: the plug-in closes it itself.
    e->dispatcher(e, effEditOpen, 0, 0, nullptr, 0);
    e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0);
    e->dispatcher(e, effClose, 0, 0, nullptr, 0);
}
