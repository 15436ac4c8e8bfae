// PreCalc renders of one pad (2 s stereo at 44.1 kHz) and the import of a
// 10 s stereo 24-bit WAV, in milliseconds.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FileWorker.h"
#include "MorvaDSP.h"
#include "PreCalcRenderer.h"
#include "PrefsFile.h"
#include "TessiberEdit.h"
#include "UserFolders.h"

using namespace morva;

namespace
{

constexpr int32_t kRate = 44100;
constexpr int32_t kTwoSeconds = 2 * kRate;

VstIntPtr VSTCALLBACK host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    switch (opcode)
    {
    case audioMasterVersion:
        return 2400;
    case audioMasterGetSampleRate:
        return kRate;
    case audioMasterGetBlockSize:
        return 512;
    default:
        return 0;
    }
}

FileWorker* newWorker = nullptr;
EditorParts attach(TessiberEdit* e)
{
    newWorker->attach(e);
    return {nullptr, newWorker};
}

std::string benchDir()
{
    std::string dir = "/tmp/morva-bench-files";
    makeFoldersIfMissing(dir.c_str());
    return dir;
}

// One instance with 30 s of buffer, its preferences in a folder of its own.
struct Engine
{
    FileWorker worker;
    TessiberEdit* dsp;

    Engine()
    {
        const std::string dir = benchDir();
        setenv("MORVA_USER_DIR", dir.c_str(), 1);
        char prefs[256];
        getPrefsFilePath(prefs);
        std::string text(defaultPrefsText(), kDefaultPrefsTextLength);
        text.replace(text.find("[9] MaxBuffer"), 3, "[30]");
        if (FILE* f = std::fopen(prefs, "wb"))
        {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
        newWorker = &worker;
        dsp = new TessiberEdit(host, attach);
    }
    ~Engine() { delete dsp; }

    void putTwoSeconds(int pad, bool loop)
    {
        dsp->resizeSourceBuffer(pad, kTwoSeconds, 6);
        for (int i = 0; i < kTwoSeconds; ++i)
        {
            dsp->sourceBuffers[pad].left[i] = std::sin(0.01f * (float)i);
            dsp->sourceBuffers[pad].right[i] = std::cos(0.013f * (float)i);
        }
        dsp->padSourceFrames[pad] = kTwoSeconds;
        dsp->padSourceRate[pad] = kRate;
        dsp->padHasSample[pad] = 1;
        dsp->padMode[pad] = loop ? 1.f : 0.f;
        dsp->padLoopMode[pad] = 0;
    }
};

void BM_RenderOneShot(benchmark::State& state)
{
    Engine e;
    e.putTwoSeconds(0, false);
    for (auto _ : state)
        renderPreCalc(*e.dsp, e.worker.preCalc, 0, 0);
    state.counters["frames"] = e.dsp->padPlayLength[0];
}
BENCHMARK(BM_RenderOneShot)->Unit(benchmark::kMillisecond);

// The audio-thread case: a tempo change re-renders a two-second loop (one
// bar at 120 BPM) to a bar of 125 BPM.
void BM_RenderLoopTempoChange(benchmark::State& state)
{
    Engine e;
    e.putTwoSeconds(0, true);
    e.dsp->samplesPerBar = (int32_t)(kRate * 240.0 / 125.0);
    for (auto _ : state)
        renderPreCalc(*e.dsp, e.worker.preCalc, 0, 3);
    state.counters["frames"] = e.dsp->padPlayLength[0];
}
BENCHMARK(BM_RenderLoopTempoChange)->Unit(benchmark::kMillisecond);

void put24(std::vector<uint8_t>& b, int32_t v)
{
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
    b.push_back((uint8_t)(v >> 16));
}

void put32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back((uint8_t)(v >> (8 * i)));
}

std::string writeTenSecondWav()
{
    const int32_t frames = 10 * kRate;
    std::vector<uint8_t> b;
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    put32(b, 36 + (uint32_t)frames * 6);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(b, 16);
    b.insert(b.end(), {1, 0, 2, 0});
    put32(b, kRate);
    put32(b, kRate * 6);
    b.insert(b.end(), {6, 0, 24, 0, 'd', 'a', 't', 'a'});
    put32(b, (uint32_t)frames * 6);
    for (int32_t i = 0; i < frames; ++i)
    {
        put24(b, (int32_t)(std::sin(0.01 * i) * 8000000));
        put24(b, (int32_t)(std::cos(0.01 * i) * 8000000));
    }
    const std::string path = benchDir() + "/ten-seconds-24.wav";
    if (FILE* f = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(b.data(), 1, b.size(), f);
        std::fclose(f);
    }
    return path;
}

// Reading, the source pair and the mode-0 render of the loaded pad.
void BM_ImportWav24TenSeconds(benchmark::State& state)
{
    Engine e;
    const std::string path = writeTenSecondWav();
    for (auto _ : state)
        if (!e.worker.loadSampleFile(path.c_str(), 0, 1)) state.SkipWithError("load failed");
    state.counters["frames"] = e.dsp->padSourceFrames[0];
}
BENCHMARK(BM_ImportWav24TenSeconds)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
