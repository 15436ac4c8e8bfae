// Helpers of the export tests: the editor's path channel, whole files, and the
// temporary folder of the group.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "engine/MorvaDSP.h"
#include "engine/OfflineRender.h"
#include "files/FileIo.h"
#include "state/ParamIndex.h"
#include "tests/engine/render/SoundKit.h"
#include "tests/support/TestFolder.h"

namespace morva::test
{

// Hands the engine a path as the editor does (823 position, 824 character,
// all 256 positions) through the forwarding setParameter.
inline void sendPath(AudioEffect& e, const std::string& path)
{
    for (int i = 0; i < 256; ++i)
    {
        e.setParameter(kCmdPathCursor, (float)i);
        e.setParameter(kCmdPathChar, i < (int)path.size() ? (float)(uint8_t)path[(size_t)i] : 0.f);
    }
}

inline std::vector<uint8_t> readWhole(const std::string& path)
{
    std::vector<uint8_t> b;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return b;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        b.insert(b.end(), chunk, chunk + n);
    std::fclose(f);
    return b;
}

inline void writeWhole(const std::string& path, const std::vector<uint8_t>& b)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
}

inline bool fileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

inline void makeDir(const std::string& dir)
{
    for (size_t i = 1; i <= dir.size(); ++i)
        if (i == dir.size() || dir[i] == '/')
#if defined(_WIN32)
            mkdir(dir.substr(0, i).c_str());
#else
            mkdir(dir.substr(0, i).c_str(), 0755);
#endif
}

// A folder of its own for each test (under MORVA_TEST_TMP), created.
inline std::string exportDir(const std::string& name)
{
    std::string dir = testsupport::testFolder("/tmp/morva-export-test") + "/" + name;
    makeDir(dir);
    return dir;
}

// A host's audio thread that sends a note for pad 1 and asks for a block of
// 64 frames, again and again (neither may reach an offline render), from
// construction (which waits for its first ten blocks) to destruction, and
// counts the samples that were not silent while an offline render held the
// engine.
class HostBlocks
{
public:
    explicit HostBlocks(MorvaDSP& engine) : e(engine), audio([this] { run(); })
    {
        while (blocks.load() < 10)
            std::this_thread::yield();
    }
    ~HostBlocks()
    {
        stop = true;
        audio.join();
    }
    int loudWhileOffline() const { return loud.load(); }

private:
    void run()
    {
        std::vector<float> buf(16 * 64, 1.f);
        float* outs[16];
        for (int c = 0; c < 16; ++c)
            outs[c] = buf.data() + 64 * c;
        AEffect* ae = e.getAeffect();
        // A note-on of pad 1 with each block, at frames all over the length
        // of a render (in a live block of 64 frames most of them never play).
        VstMidiEvent note{};
        note.type = kVstMidiType;
        note.byteSize = sizeof note;
        note.midiData[0] = (char)0x90;
        note.midiData[1] = (char)e.padInputNote[0];
        note.midiData[2] = 100;
        struct
        {
            VstInt32 numEvents;
            VstIntPtr reserved;
            VstEvent* events[2];
        } block{1, 0, {(VstEvent*)&note, nullptr}};
        while (!stop.load())
        {
            // A block that begins while the render holds the engine is silent.
            const bool offline = offlineFlag(e).load();
            note.deltaFrames = (blocks.load() * 4099) % 170000;
            ae->dispatcher(ae, effProcessEvents, 0, 0, &block, 0.f);
            ae->processReplacing(ae, nullptr, outs, 64);
            if (offline)
                for (float v : buf)
                    loud += v != 0.f;
            ++blocks;
        }
    }

    MorvaDSP& e;
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0}, loud{0};
    std::thread audio;
};

// A worker that does nothing, so that two threads may send it messages
// (the quiet worker but for its count of them).
struct SilentWorker : QuietWorker
{
    void setParameter(int32_t, float) override {}
};

// The file command `command` on `path` while a host asks for blocks; the
// samples those blocks gave that were not silent. Meanwhile the engine's
// messages go to a silent worker (both threads send them).
inline int commandWithHostBlocks(MorvaDSP& e, const std::string& path, float command)
{
    std::remove(path.c_str());
    sendPath(e, path); // before the host's thread: the path is the editor's
    SilentWorker silent;
    EngineWorker* worker = e.getWorker();
    e.setWorker(&silent);
    int loud = 0;
    {
        HostBlocks host(e);
        e.setParameter(kCmdFileOperation, command);
        loud = host.loudWhileOffline();
    }
    e.setWorker(worker);
    return loud;
}

} // namespace morva::test
