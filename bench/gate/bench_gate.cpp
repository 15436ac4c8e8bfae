// How long a sample load keeps the audio out: the longest hold of the audio
// gate while a two-second stereo 16-bit WAV is loaded into a pad, with the
// pad's sample effects off (a plain load) and with every effect on (the full
// PreCalc chain). Every block the audio thread starts during a hold is
// silent for all pads; one 64-frame block at 44.1 kHz lasts 1.45 ms. The
// reported time is the hold alone (manual time), the load's own time apart.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchHost.h"
#include "engine/MorvaDSP.h"
#include "engine/TessiberEdit.h"
#include "files/FileWorker.h"
#include "files/UserFolders.h"

using namespace morva;

namespace
{

constexpr int32_t kRate = benchhost::kRate;

FileWorker* newWorker = nullptr;
EditorParts attach(TessiberEdit* e)
{
    newWorker->attach(e);
    return {nullptr, newWorker};
}

std::string benchDir()
{
    std::string dir = "/tmp/morva-bench-gate";
    makeFoldersIfMissing(dir.c_str());
    return dir;
}

void put16(std::vector<uint8_t>& b, int32_t v)
{
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}

void put32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back((uint8_t)(v >> (8 * i)));
}

std::string writeTwoSecondWav()
{
    const int32_t frames = 2 * kRate;
    std::vector<uint8_t> b;
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    put32(b, 36 + (uint32_t)frames * 4);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(b, 16);
    b.insert(b.end(), {1, 0, 2, 0});
    put32(b, kRate);
    put32(b, kRate * 4);
    b.insert(b.end(), {4, 0, 16, 0, 'd', 'a', 't', 'a'});
    put32(b, (uint32_t)frames * 4);
    for (int32_t i = 0; i < frames; ++i)
    {
        const float decay = std::exp(-(float)i / 9000.f);
        put16(b, (int32_t)(decay * std::sin(0.03 * i) * 20000));
        put16(b, (int32_t)(decay * std::cos(0.021 * i) * 20000));
    }
    std::string path = benchDir() + "/two-seconds-16.wav";
    if (FILE* f = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(b.data(), 1, b.size(), f);
        std::fclose(f);
    }
    return path;
}

void everyEffectOn(PreCalcSettings& s)
{
    s.pitch = 0.5f + 7.f / 96.f;
    s.stretch = 0.45f;
    s.bend = 0.4f;
    s.sine = 0.6f;
    s.saw = 0.55f;
    s.square = 0.45f;
    s.triangle = 0.6f;
    s.snap = 0.8f;
    s.fuzz = 0.6f;
    s.sub = 0.7f;
    s.ringMod = 0.3f;
    s.softClip = 0.2f;
    s.bits = 0.4f;
    s.sampleRate = 0.3f;
    s.pwm = 0.7f;
    s.spread = 0.8f;
    s.reverse = 1;
    s.normalise = 1;
}

// Argument: 0 a plain load, 1 a load with every sample effect on.
void BM_HoldOfASampleLoad(benchmark::State& state)
{
    benchhost::usePrefsIn(benchDir(), 30);
    FileWorker worker;
    newWorker = &worker;
    TessiberEdit* d = new TessiberEdit(benchhost::host, attach);
    if (state.range(0)) everyEffectOn(d->padPreCalc[0]);
    const std::string path = writeTwoSecondWav();
    double worst = 0;
    for (auto _ : state)
    {
        d->gate.takeLongestHoldNanoseconds();
        if (!worker.loadSampleFile(path.c_str(), 0, 1)) state.SkipWithError("load failed");
        const double hold = (double)d->gate.takeLongestHoldNanoseconds() * 1e-9;
        state.SetIterationTime(hold);
        worst = std::max(worst, hold);
    }
    state.counters["hold_ms_worst"] = worst * 1000.0;
    delete d;
}
BENCHMARK(BM_HoldOfASampleLoad)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"effects"})
    ->UseManualTime()
    ->Iterations(40) // a short hold would otherwise take thousands of loads
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
