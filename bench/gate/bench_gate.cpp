// How long a sample load keeps the audio out: the longest hold of the audio
// gate while a two-second stereo 16-bit WAV is loaded into a pad, with the
// pad's sample effects off (a plain load) and with every effect on (the full
// PreCalc chain). Every block the audio thread starts during a hold is
// silent for all pads; one 64-frame block at 44.1 kHz lasts 1.45 ms. The
// reported time is the hold alone (manual time), the load's own time apart.
// The same for an edit of a sample effect, which renders the pad again.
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

std::string writeTwoSecondWav()
{
    return benchhost::writeStereoWav(benchDir() + "/two-seconds-16.wav", 2 * kRate, 16,
                                     [](int32_t i, int c)
                                     {
                                         const double decay = std::exp(-(double)i / 9000.0);
                                         return decay * 0.6 *
                                                (c ? std::cos(0.021 * i) : std::sin(0.03 * i));
                                     });
}

// Argument: 0 a plain load, 1 a load with every sample effect on.
void BM_HoldOfASampleLoad(benchmark::State& state)
{
    benchhost::usePrefsIn(benchDir(), 30);
    FileWorker worker;
    newWorker = &worker;
    TessiberEdit* d = new TessiberEdit(benchhost::host, attach);
    if (state.range(0)) benchhost::everyEffectOn(d->padPreCalc[0]);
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
// An edit of one sample effect (normalise on and off) on a pad with every
// other effect on: the pad renders again.
void BM_HoldOfAnEffectEdit(benchmark::State& state)
{
    benchhost::usePrefsIn(benchDir(), 30);
    FileWorker worker;
    newWorker = &worker;
    TessiberEdit* d = new TessiberEdit(benchhost::host, attach);
    benchhost::everyEffectOn(d->padPreCalc[0]);
    const std::string path = writeTwoSecondWav();
    if (!worker.loadSampleFile(path.c_str(), 0, 1)) state.SkipWithError("load failed");
    d->setParameter(kParamSelectedPad, 0.f);
    double worst = 0;
    bool on = false;
    for (auto _ : state)
    {
        on = !on;
        d->gate.takeLongestHoldNanoseconds();
        d->setParameter(kCmdSetPreCalcValue, on ? 9001.f : 9000.f); // normalise
        const double hold = (double)d->gate.takeLongestHoldNanoseconds() * 1e-9;
        state.SetIterationTime(hold);
        worst = std::max(worst, hold);
    }
    state.counters["hold_ms_worst"] = worst * 1000.0;
    delete d;
}
BENCHMARK(BM_HoldOfAnEffectEdit)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_HoldOfASampleLoad)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"effects"})
    ->UseManualTime()
    ->Iterations(40) // a short hold would otherwise take thousands of loads
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
