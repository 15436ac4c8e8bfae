#include "engine/OfflineRender.h"

#include "common/TextFormat.h"

#include <chrono>
#include <cstdio>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace
{
// The calling thread, without touching thread-local storage (which some
// runtimes allocate on a thread's first use).
uintptr_t currentThreadKey()
{
#if defined(_WIN32)
    return (uintptr_t)GetCurrentThreadId() + 1;
#else
    return (uintptr_t)pthread_self() + 1;
#endif
}
} // namespace

HostBlockScope::HostBlockScope(MorvaDSP& engine) : e(engine)
{
    e.hostBlocksRunning.fetch_add(1);
    e.hostBlockThread.store(currentThreadKey());
}

HostBlockScope::~HostBlockScope()
{
    e.hostBlocksRunning.fetch_sub(1);
}

bool HostBlockScope::offline() const
{
    return offlineFlag(e).load() != 0;
}

bool MorvaDSP::beginOfflineRender()
{
    // Asked for from inside processReplacing, the render would wait for itself.
    if (hostBlocksRunning.load() != 0 && hostBlockThread.load() == currentThreadKey())
    {
        std::fprintf(stderr, "\n MORVA: an offline render cannot run inside the audio callback");
        return false;
    }
    uint8_t expected = 0;
    if (!offlineFlag(*this).compare_exchange_strong(expected, 1))
    {
        std::fprintf(stderr, "\n MORVA: another offline render is running");
        return false;
    }
    // A block that began before the flag rose finishes first; every later
    // one returns silence without touching the render state.
    while (hostBlocksRunning.load() != 0)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    return true;
}

void MorvaDSP::endOfflineRender()
{
    offlineFlag(*this).store(0);
}

int32_t MorvaDSP::startOfflineRun(int32_t onlyPad, double& c)
{
    const double tempo = hostTempo >= 1.0 && hostTempo < 1e6 ? hostTempo : 120.0;
    c = 60.0 / tempo * (double)engineRate;
    if (doubleTempo) c *= 0.5;
    beatsPerSample = 1.0 / c;

    int32_t patterns = 1;
    for (int p = 0; p < morva::kNumPads; ++p)
    {
        const int32_t chain = padChain[p];
        if ((onlyPad < 0 || p == onlyPad) && chain >= 0 && chain < morva::kNumChains &&
            chainLength[chain][p] > patterns)
            patterns = chainLength[chain][p];
    }
    if (patterns > morva::kNumPatternsPerChain) patterns = morva::kNumPatternsPerChain;

    controlCounter = 0;
    midiInCount = 0; // notes a host queued for a block that then stayed silent
    clearMidiOut();
    for (int p = 0; p < morva::kNumPads; ++p)
        stopVoice(p);
    resetTransport();
    songPosition = 0;
    hostPlaying = 1;
    return truncToInt(c * 4.0 * patterns);
}

void MorvaDSP::endOfflineRun()
{
    for (int p = 0; p < morva::kNumPads; ++p)
    {
        padNoteState[p] = 0;
        stopVoice(p);
    }
    clearMidiOut();
}

namespace morva
{

std::string temporaryNameFor(const char* path)
{
    return std::string(path ? path : "") + ".morva-part";
}

bool replaceFile(const char* from, const char* to)
{
#if defined(_WIN32)
    const bool ok = MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
#else
    const bool ok = std::rename(from, to) == 0;
#endif
    if (!ok) std::remove(from);
    return ok;
}

bool writeFileReplacing(const char* path, const void* data, size_t size)
{
    if (!path || !path[0]) return false;
    const std::string part = temporaryNameFor(path);
    std::FILE* f = std::fopen(part.c_str(), "wb");
    if (!f) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0) ok = false;
    if (!ok)
    {
        std::remove(part.c_str());
        return false;
    }
    return replaceFile(part.c_str(), path);
}

} // namespace morva
