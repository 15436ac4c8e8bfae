// Resident memory of the plug-in per instance, measured the way a host sees
// it: the library is loaded with dlopen, a warm-up instance opens and draws
// its editor once (so that the drawing and font libraries have set
// themselves up), then eight more instances are created and measured closed,
// with the first headless editor open and drawn, and with every editor open;
// then each loads a 5 s stereo sample (per sample second). Resident memory
// is the Rss line of /proc/self/smaps_rollup, after malloc_trim(0) so that
// freed heap pages do not count.
//
// Then the same instance lifetime twenty times over (create, open, draw,
// close, destroy), and twelve dlopen/dlclose cycles of the library with the
// editor drawn, each printing the resident memory after it: both must stay
// flat.
//
//   memory_per_instance [--plugin Morva.so] [--instances 8] [--quick]
//
// Goals at 44.1 kHz: at most 3 MB per closed instance, at most 3 MB more for
// an open editor, at most 2 MB more for each further open editor.
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchHost.h"
#include "host/TestHost.h"
#include "host/WavWriter.h"

namespace
{

constexpr VstInt32 kSelectPad = 745, kFileCommand = 818, kPathCursor = 823, kPathChar = 824;
constexpr int kSampleSeconds = 5; // within the default 9 s per pad
constexpr double kMiB = 1024.0 * 1024.0;

// Resident bytes of this process.
double residentBytes()
{
    malloc_trim(0);
    FILE* f = std::fopen("/proc/self/smaps_rollup", "r");
    if (!f) return 0.0;
    char line[256];
    double kb = 0.0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "Rss:", 4) == 0)
        {
            kb = std::atof(line + 4);
            break;
        }
    std::fclose(f);
    return kb * 1024.0;
}

std::string pluginPath = MORVA_PLUGIN_PATH;

std::unique_ptr<TestHost> createInstance()
{
    auto host = std::make_unique<TestHost>();
    host->logging = false;
    host->sampleRate = benchhost::kRate;
    if (!host->loadLibrary(pluginPath))
    {
        std::fprintf(stderr, "memory_per_instance: cannot load %s: %s\n", pluginPath.c_str(),
                     host->error().c_str());
        std::exit(1);
    }
    host->start();
    return host;
}

void openEditor(TestHost& h)
{
    h.dispatch(effEditOpen, 0, 0, nullptr);
}

void closeEditor(TestHost& h)
{
    h.dispatch(effEditClose);
}

// A few ticks of the editor's timer: the window is drawn.
void drawEditors(const std::vector<TestHost*>& hosts)
{
    for (int round = 0; round < 4; ++round)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(45));
        for (TestHost* h : hosts)
            h->dispatch(effEditIdle);
    }
}

// Hands a path over as the editor does and loads it into pad 0.
void loadSample(TestHost& h, const std::string& path)
{
    h.setParameter(kSelectPad, 0.f);
    for (int i = 0; i < 256; ++i)
    {
        h.setParameter(kPathCursor, (float)i);
        h.setParameter(kPathChar,
                       i < (int)path.size() ? (float)(unsigned char)path[(size_t)i] : 0.f);
    }
    h.setParameter(kFileCommand, 0.f);
}

std::string writeSample(const std::string& dir)
{
    const size_t frames = (size_t)kSampleSeconds * benchhost::kRate;
    std::vector<float> data(frames * 2);
    for (size_t i = 0; i < frames; ++i)
    {
        data[2 * i] = 0.5f * std::sin(0.01f * (float)i);
        data[2 * i + 1] = 0.5f * std::cos(0.013f * (float)i);
    }
    std::string path = dir + "/Samples/tone.wav";
    morva::makeFoldersIfMissing((dir + "/Samples").c_str());
    if (!writeWavFile(path, data.data(), frames, 2, benchhost::kRate))
    {
        std::fprintf(stderr, "memory_per_instance: cannot write %s\n", path.c_str());
        std::exit(1);
    }
    return path;
}

void row(const char* what, double bytes, double goalMiB)
{
    if (goalMiB > 0)
        std::printf("  %-44s %8.2f MB  (goal <= %.0f MB: %s)\n", what, bytes / kMiB, goalMiB,
                    bytes / kMiB <= goalMiB ? "met" : "MISSED");
    else
        std::printf("  %-44s %8.2f MB\n", what, bytes / kMiB);
}

} // namespace

int main(int argc, char** argv)
{
    int instances = 8;
    bool quick = false;
    for (int i = 1; i < argc; ++i)
    {
        if (!std::strcmp(argv[i], "--plugin") && i + 1 < argc)
            pluginPath = argv[++i];
        else if (!std::strcmp(argv[i], "--instances") && i + 1 < argc)
            instances = std::max(2, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--quick"))
            quick = true;
        else
        {
            std::fprintf(stderr, "usage: %s [--plugin Morva.so] [--instances N] [--quick]\n",
                         argv[0]);
            return 2;
        }
    }
    const std::string dir = "/tmp/morva-bench-memory-" + std::to_string((long)getpid());
    benchhost::usePrefsIn(dir, 9);
    const std::string sample = writeSample(dir);

    std::printf("Resident memory per instance at %d Hz, %d instances after a warm-up one\n",
                benchhost::kRate, instances);
    const double start = residentBytes();
    auto warmUp = createInstance();
    openEditor(*warmUp);
    drawEditors({warmUp.get()});
    closeEditor(*warmUp);
    const double warm = residentBytes();
    row("library and warm-up instance", warm - start, 0);

    std::vector<std::unique_ptr<TestHost>> hosts;
    std::vector<TestHost*> all;
    for (int i = 0; i < instances; ++i)
    {
        hosts.push_back(createInstance());
        all.push_back(hosts.back().get());
    }
    const double closed = residentBytes();
    row("per instance, editor closed", (closed - warm) / instances, 3);

    openEditor(*all[0]);
    drawEditors({all[0]});
    const double firstOpen = residentBytes();
    row("first open editor, drawn", firstOpen - closed, 3);
    for (int i = 1; i < instances; ++i)
        openEditor(*all[(size_t)i]);
    drawEditors(all);
    const double allOpen = residentBytes();
    row("each further open editor, drawn", (allOpen - firstOpen) / (instances - 1), 2);
    for (TestHost* h : all)
        closeEditor(*h);
    const double closedAgain = residentBytes();
    row("per instance after closing its editor", (closedAgain - warm) / instances, 0);

    for (TestHost* h : all)
        loadSample(*h, sample);
    const double loaded = residentBytes();
    row("per loaded sample second (stereo)",
        (loaded - closedAgain) / ((double)instances * kSampleSeconds), 0);
    hosts.clear();
    all.clear();
    row("left after destroying them", residentBytes() - warm, 0);

    const int lifetimes = quick ? 5 : 20;
    std::printf("\n%d lifetimes (create, open, draw, close, destroy), resident MB after each:\n",
                lifetimes);
    const double beforeLifetimes = residentBytes();
    double last = beforeLifetimes;
    for (int c = 0; c < lifetimes; ++c)
    {
        auto h = createInstance();
        openEditor(*h);
        drawEditors({h.get()});
        closeEditor(*h);
        h.reset();
        last = residentBytes();
        std::printf(" %.2f", last / kMiB);
    }
    std::printf("\n");
    row("growth over the lifetimes", last - beforeLifetimes, 0);

    warmUp.reset(); // the library's last user: each cycle below loads it anew
    const int reloads = quick ? 4 : 12;
    std::printf("\n%d dlopen/dlclose cycles with the editor drawn, resident MB after each:\n",
                reloads);
    double first = 0;
    for (int c = 0; c < reloads; ++c)
    {
        auto h = createInstance();
        openEditor(*h);
        drawEditors({h.get()});
        closeEditor(*h);
        h->unload();
        h.reset();
        last = residentBytes();
        if (c == 0) first = last;
        std::printf(" %.2f", last / kMiB);
    }
    std::printf("\n");
    row("growth from the first reload to the last", last - first, 0);

    std::string cleanup = "rm -rf '" + dir + "'";
    if (std::system(cleanup.c_str()) != 0) return 1;
    return 0;
}
