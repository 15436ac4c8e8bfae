// A host tempo change with 16 stretched loop pads, as a host's audio thread
// sees it: the time the block that brings the new tempo takes (the goal: at
// most 1 ms), and how long until the pads play their new renders (the goal:
// within a bar at the new tempo). The renders are made on the retime worker
// while the pads play on; each iteration changes the tempo (120 <-> 125 BPM)
// and runs blocks of 512 frames until every pad has its new render.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchHost.h"
#include "engine/MorvaDSP.h"
#include "engine/TessiberEdit.h"
#include "files/FileWorker.h"
#include "files/PrefsFile.h"
#include "files/UserFolders.h"

using namespace morva;

namespace
{

constexpr int32_t kRate = benchhost::kRate;
constexpr int32_t kBlock = 512;
constexpr int32_t kTwoSeconds = 2 * kRate;

VstTimeInfo gTime{};

// The benchmarks' host, with the time information of this one's transport.
VstIntPtr VSTCALLBACK host(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                           float opt)
{
    if (opcode == audioMasterGetTime) return (VstIntPtr)&gTime;
    if (opcode == audioMasterGetCurrentProcessLevel) return kVstProcessLevelRealtime;
    return benchhost::host(e, opcode, index, value, ptr, opt);
}

FileWorker* newWorker = nullptr;
EditorParts attach(TessiberEdit* e)
{
    newWorker->attach(e);
    return {nullptr, newWorker};
}

void BM_TempoChange16StretchedLoops(benchmark::State& state)
{
    benchhost::usePrefsIn("/tmp/morva-bench-retime", 9);
    gTime.sampleRate = kRate;
    gTime.tempo = 120;
    gTime.timeSigNumerator = gTime.timeSigDenominator = 4;
    gTime.flags = 0x1600 | kVstTransportPlaying;

    FileWorker worker;
    newWorker = &worker;
    TessiberEdit* d = new TessiberEdit(host, attach);
    for (int p = 0; p < kNumPads; ++p)
    {
        d->resizeSourceBuffer(p, kTwoSeconds, 6);
        for (int i = 0; i < kTwoSeconds; ++i)
        {
            d->sourceBuffers[p].left[i] = std::sin(0.01f * (float)(i + p));
            d->sourceBuffers[p].right[i] = std::cos(0.013f * (float)i);
        }
        d->padSourceFrames[p] = kTwoSeconds;
        d->padSourceRate[p] = kRate;
        d->padHasSample[p] = 1;
        d->padMode[p] = 1.f;
        d->padLoopMode[p] = 2; // stretched to the bar
        std::strcpy(d->padPaths[p], "loop.wav");
        worker.renderPreCalc(p, 100);
    }

    std::vector<std::vector<float>> out(16, std::vector<float>(kBlock));
    float* ptrs[16];
    for (int c = 0; c < 16; ++c)
        ptrs[c] = out[c].data();
    auto block = [&]
    {
        d->processReplacing(nullptr, ptrs, kBlock);
        gTime.ppqPos += kBlock / (60.0 / gTime.tempo * kRate);
    };
    for (int b = 0; b < 8; ++b)
        block();
    d->retimer.waitIdle(60);
    block();

    double worstBlock = 0, worstHeard = 0, bar = 0;
    for (auto _ : state)
    {
        gTime.tempo = gTime.tempo == 120 ? 125 : 120;
        const int32_t before = d->padPlayLength[0];
        const auto t0 = std::chrono::steady_clock::now();
        block(); // the block that sees the new tempo
        const double blockSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(blockSeconds);
        worstBlock = std::max(worstBlock, blockSeconds);
        // Blocks go on at the host's pace until the new renders are in.
        int blocks = 1;
        while (d->padPlayLength[kNumPads - 1] == before || d->padPlayLength[0] == before)
        {
            std::this_thread::sleep_for(std::chrono::microseconds(kBlock * 1000000 / kRate));
            block();
            ++blocks;
            if (blocks > 100000) break;
        }
        const double heard = (double)blocks * kBlock / kRate;
        worstHeard = std::max(worstHeard, heard);
        bar = 240.0 / gTime.tempo;
    }
    state.counters["block_ms_worst"] = worstBlock * 1000.0;
    state.counters["heard_after_ms_worst"] = worstHeard * 1000.0;
    state.counters["bar_ms"] = bar * 1000.0;
    delete d;
}
BENCHMARK(BM_TempoChange16StretchedLoops)
    ->UseManualTime()
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
