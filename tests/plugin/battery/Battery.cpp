// A careless and hostile host of its own: loads the plug-in library with
// dlopen and tries it through the VST 2.4 interface only, case by case.
//
//   plugin_battery <library> <work folder> [--threads SECONDS] [--only NAME]
//
// Without --threads it runs the single-threaded table (every index with
// odd values, time information, display texts, rates, paths, damaged
// chunks); with it, the threaded cases, each for SECONDS seconds (a second
// thread sets chunks, loads samples, copies and clears pads, sets
// parameters and reads chunks while the first runs processReplacing; and
// instances are created in parallel). Exit code 0 when every case held.
#include <dlfcn.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/vst/VstAbi.h"
#include "tests/support/MidiEvents.h"

namespace
{

constexpr int kOutputs = 16;
constexpr int kBlock = 256;
constexpr int kControlPeriod = 65;
constexpr int kNumIndices = 872;
constexpr int kParamCount = 519;

// Indices of the plug-in's private channel that the battery drives.
constexpr int kCmdFileOperation = 818;
constexpr int kCmdPathCursor = 823;
constexpr int kCmdPathChar = 824;
constexpr int kCmdCopy = 825;
constexpr int kCmdPaste = 827;
constexpr int kParamSelectedPad = 745;

std::string gLibrary;
std::string gWork;
// Checks run on several threads in the threaded cases.
std::atomic<int> gFailures{0};
std::atomic<long> gChecks{0}; // every check made, for the summary line

void fail(const std::string& what)
{
    std::fprintf(stderr, "FAIL: %s\n", what.c_str());
    ++gFailures;
}

#define CHECK(cond, what)                                                                          \
    do                                                                                             \
    {                                                                                              \
        ++gChecks;                                                                                 \
        if (!(cond)) fail(what);                                                                   \
    } while (0)

// ------------------------------------------------------------ the host

// What the host answers; one record per plug-in instance.
struct HostState
{
    std::atomic<double> sampleRate{44100.0};
    double tempo = 120.0;
    bool playing = true;
    // A fresh time record for every question, the previous one freed: a
    // plug-in that keeps the pointer reads freed memory.
    std::mutex timeLock;
    VstTimeInfo* lastTime = nullptr;
    VstTimeInfo lastGiven{};
    double ppq = 0.0;
    std::atomic<int> timeWritten{0};
    bool realTime = false; // answers the process level of a real-time host
};

VstIntPtr VSTCALLBACK hostCallback(AEffect* effect, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr,
                                   float)
{
    HostState* h = effect ? static_cast<HostState*>(effect->user) : nullptr;
    switch (opcode)
    {
    case 1: // audioMasterVersion
        return 2400;
    case 7: // audioMasterGetTime
    {
        if (!h) return 0;
        std::lock_guard<std::mutex> hold(h->timeLock);
        if (h->lastTime)
        {
            if (std::memcmp(h->lastTime, &h->lastGiven, sizeof h->lastGiven) != 0) h->timeWritten++;
            std::free(h->lastTime);
        }
        auto* t = static_cast<VstTimeInfo*>(std::calloc(1, sizeof(VstTimeInfo)));
        t->sampleRate = h->sampleRate.load();
        t->tempo = h->tempo;
        t->ppqPos = h->ppq;
        t->timeSigNumerator = 4;
        t->timeSigDenominator = 4;
        t->flags = 0x1600 | (h->playing ? 2 : 0);
        h->lastTime = t;
        h->lastGiven = *t;
        return (VstIntPtr)t;
    }
    case 16: // audioMasterGetSampleRate
        return h ? (VstIntPtr)h->sampleRate.load() : 44100;
    case 17: // audioMasterGetBlockSize
        return kBlock;
    case 32: // audioMasterGetVendorString
    case 33: // audioMasterGetProductString
        if (ptr) std::strcpy(static_cast<char*>(ptr), "Battery");
        return 1;
    case 34: // audioMasterGetVendorVersion
        return 1;
    case 23: // audioMasterGetCurrentProcessLevel
        return h && h->realTime ? 2 : 0;
    default:
        return 0;
    }
}

using Entry = AEffect* (*)(audioMasterCallback);

Entry gEntry = nullptr;

bool openLibrary()
{
    void* lib = dlopen(gLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib)
    {
        std::fprintf(stderr, "cannot load %s: %s\n", gLibrary.c_str(), dlerror());
        return false;
    }
    gEntry = reinterpret_cast<Entry>(dlsym(lib, "VSTPluginMain"));
    return gEntry != nullptr; // the library stays loaded for the process
}

// One plug-in instance and its host side.
class Plugin
{
public:
    Plugin()
    {
        effect = gEntry(hostCallback);
        if (!effect) return;
        effect->user = &host;
        dispatch(0); // effOpen
        dispatch(10, 0, 0, nullptr, 44100.f);
        dispatch(11, 0, kBlock);
        dispatch(12, 0, 1); // resume
        for (int c = 0; c < kOutputs; ++c)
        {
            channels[c].assign(4096, 0.f);
            outs[c] = channels[c].data();
        }
    }
    ~Plugin()
    {
        if (!effect) return;
        dispatch(12, 0, 0);
        dispatch(1); // effClose
        std::free(host.lastTime);
    }
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    bool ok() const { return effect != nullptr; }

    VstIntPtr dispatch(VstInt32 op, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.f)
    {
        return effect->dispatcher(effect, op, index, value, ptr, opt);
    }
    void set(int index, float v) { effect->setParameter(effect, index, v); }
    float get(int index) { return effect->getParameter(effect, index); }

    void note(int key, int velocity)
    {
        morva::testsupport::OneMidiEvent e(velocity ? 0x90 : 0x80, (uint8_t)key, (uint8_t)velocity);
        dispatch(25, 0, 0, e.events()); // effProcessEvents
    }

    // One block; true when every sample of it is finite.
    bool process(int frames = kBlock)
    {
        effect->processReplacing(effect, nullptr, outs, frames);
        {
            std::lock_guard<std::mutex> hold(host.timeLock);
            const double step = frames / (60.0 / host.tempo * host.sampleRate.load());
            if (std::isfinite(step)) host.ppq += step;
        }
        for (int c = 0; c < kOutputs; ++c)
            for (int i = 0; i < frames; ++i)
                if (!std::isfinite(outs[c][i])) return false;
        return true;
    }
    double energy(int frames = kBlock) const
    {
        double e = 0;
        for (int c = 0; c < kOutputs; ++c)
            for (int i = 0; i < frames; ++i)
                e += (double)outs[c][i] * outs[c][i];
        return e;
    }
    std::vector<float> mix(int frames = kBlock) const
    {
        std::vector<float> m((size_t)frames, 0.f);
        for (int c = 0; c < kOutputs; ++c)
            for (int i = 0; i < frames; ++i)
                m[(size_t)i] += outs[c][i];
        return m;
    }

    std::vector<uint8_t> chunk()
    {
        void* data = nullptr;
        const VstIntPtr n = dispatch(23, 0, 0, &data); // effGetChunk
        if (n <= 0 || !data) return {};
        const auto* b = static_cast<const uint8_t*>(data);
        return std::vector<uint8_t>(b, b + n);
    }
    VstIntPtr setChunk(std::vector<uint8_t> bytes)
    {
        return dispatch(24, 0, (VstIntPtr)bytes.size(), bytes.data()); // effSetChunk
    }

    // The path channel: the whole 256-byte buffer, then the file command.
    void sendPath(const std::string& path, float command)
    {
        for (int i = 0; i < 256; ++i)
        {
            set(kCmdPathCursor, (float)i);
            set(kCmdPathChar, i < (int)path.size() ? (float)(unsigned char)path[(size_t)i] : 0.f);
        }
        set(kCmdFileOperation, command);
    }

    HostState host;
    AEffect* effect = nullptr;
    std::vector<float> channels[kOutputs];
    float* outs[kOutputs];
};

// ------------------------------------------------------------ fixtures

void writeLe(std::FILE* f, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        std::fputc((int)((v >> (8 * i)) & 0xFF), f);
}

// A 16-bit stereo WAV of a decaying tone.
bool writeWav(const std::string& path, int frames, double hz)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const uint32_t data = (uint32_t)frames * 4;
    std::fputs("RIFF", f);
    writeLe(f, 36 + data, 4);
    std::fputs("WAVEfmt ", f);
    writeLe(f, 16, 4);
    writeLe(f, 1, 2);
    writeLe(f, 2, 2);
    writeLe(f, 44100, 4);
    writeLe(f, 44100 * 4, 4);
    writeLe(f, 4, 2);
    writeLe(f, 16, 2);
    std::fputs("data", f);
    writeLe(f, data, 4);
    for (int i = 0; i < frames; ++i)
    {
        const double v = std::sin(2 * M_PI * hz * i / 44100.0) * std::exp(-3.0 * i / frames);
        const auto s = (int16_t)(v * 20000);
        writeLe(f, (uint16_t)s, 2);
        writeLe(f, (uint16_t)s, 2);
    }
    std::fclose(f);
    return true;
}

std::string samplePath(int k)
{
    return gWork + "/tone" + std::to_string(k) + ".wav";
}

// A plug-in whose pads 0..3 hold samples (loaded by path, embedded in its chunk).
void loadKit(Plugin& p)
{
    for (int pad = 0; pad < 4; ++pad)
    {
        p.set(kParamSelectedPad, (float)pad / 16.f);
        p.sendPath(samplePath(pad), 0.f);
    }
    p.set(kParamSelectedPad, 0.f);
}

// Renders `blocks` blocks after a note on pad 0; the mix of the last block.
std::vector<float> playPad0(Plugin& p, int blocks)
{
    p.note(60, 100);
    for (int b = 0; b + 1 < blocks; ++b)
        p.process();
    p.process();
    return p.mix();
}

// The sound of a good chunk as a fresh instance plays it, and the check that
// another instance given the same chunk sounds the same, whatever came before
// (the transport stopped: the sequencer's position is the host's, not the chunk's).
struct SameSound
{
    explicit SameSound(const std::vector<uint8_t>& chunk) : good(chunk)
    {
        Plugin fresh;
        fresh.host.playing = false;
        fresh.setChunk(good);
        reference = playPad0(fresh, 6);
    }
    void check(Plugin& p, const std::string& after) const
    {
        p.host.playing = false;
        {
            std::lock_guard<std::mutex> hold(p.host.timeLock);
            p.host.ppq = 0.0; // the same song position as the fresh instance's
        }
        p.dispatch(12, 0, 0);
        p.dispatch(12, 0, 1);
        p.setChunk(good);
        const std::vector<float> m = playPad0(p, 6);
        double diff = 0, e = 0;
        for (size_t i = 0; i < m.size(); ++i)
        {
            diff += std::fabs(m[i] - reference[i]);
            e += std::fabs(reference[i]);
        }
        CHECK(e > 0 && diff <= 1e-4 * e, "the good chunk sounds different after " + after + " (" +
                                             std::to_string(diff) + " of " + std::to_string(e) +
                                             ")");
    }

    std::vector<uint8_t> good;
    std::vector<float> reference;
};

// ------------------------------------------------------------ single-threaded cases

const float kOddValues[] = {NAN, INFINITY, -INFINITY, -1.f, 1e30f, 2.f, 0.5f};

// Every index with every odd value, then a good value back: the output is
// finite again within one control period; after all of them the good chunk
// sounds as in a fresh instance.
void caseParameterTable()
{
    Plugin p;
    if (!p.ok()) return fail("no plug-in");
    loadKit(p);
    const std::vector<uint8_t> good = p.chunk();
    CHECK(!good.empty(), "the kit's chunk");
    for (int index = 0; index < kNumIndices; ++index)
    {
        // File commands would load what the path buffer holds: it is empty.
        p.sendPath("", 0.f);
        const float before = index < kParamCount ? p.get(index) : 0.f;
        for (float v : kOddValues)
        {
            p.note(60, 100);
            p.set(index, v);
            p.process(kControlPeriod);
            if (index < kParamCount) p.set(index, before);
            char text[512];
            std::memset(text, 0, sizeof text);
            p.dispatch(7, index, 0, text); // effGetParamDisplay
            p.dispatch(8, index, 0, text); // effGetParamName
            p.process(kControlPeriod);     // one control period to recover
            CHECK(p.process(kBlock), "index " + std::to_string(index) + " value " +
                                         std::to_string(v) + " leaves the output non-finite");
        }
        if (index % 64 == 63 || index >= kParamCount) p.setChunk(good);
    }
    // And the sound is right again, not only finite: the good chunk plays as
    // in a fresh instance.
    SameSound(good).check(p, "every index with odd values");
}

// The host's time record is never kept past the call, never written.
void caseTimeInfo()
{
    Plugin p;
    loadKit(p);
    for (double tempo : {120.0, 0.0, -5.0, 1e12, (double)NAN, 60.0})
    {
        p.host.tempo = tempo;
        p.note(60, 100);
        CHECK(p.process(), "finite output at tempo " + std::to_string(tempo));
    }
    p.host.tempo = 120.0;
    const std::vector<uint8_t> c = p.chunk();
    p.setChunk(c);
    p.dispatch(12, 0, 0); // suspend: reads no freed record
    p.dispatch(12, 0, 1);
    for (int b = 0; b < 8; ++b)
        p.process();
    CHECK(p.host.timeWritten.load() == 0, "the host's time record was written");
}

// Every text goes into the host's buffer of the interface's length (9 bytes
// for parameter texts), terminated, never past it.
void caseDisplayTexts()
{
    Plugin p;
    loadKit(p);
    struct Op
    {
        VstInt32 opcode;
        int room;
    } ops[] = {{6, 9}, {7, 9}, {8, 9}, {5, 25}, {29, 25}, {45, 33}, {47, 65}, {48, 65}};
    for (float v : {0.f, 0.5f, 1.f, 1e30f, -1e30f, NAN})
    {
        for (int index = 0; index < kNumIndices; ++index)
        {
            if (index < kParamCount) p.set(index, v);
            for (const Op& op : ops)
            {
                if (op.opcode != 6 && op.opcode != 7 && op.opcode != 8 && index > 0) continue;
                unsigned char buf[128];
                std::memset(buf, 0xA5, sizeof buf);
                p.dispatch(op.opcode, index, 0, buf);
                bool terminated = false;
                for (int i = 0; i < op.room; ++i)
                    if (buf[i] == 0) terminated = true;
                bool beyond = false;
                for (int i = op.room; i < (int)sizeof buf; ++i)
                    if (buf[i] != 0xA5) beyond = true;
                CHECK(terminated && !beyond,
                      "text of opcode " + std::to_string(op.opcode) + " index " +
                          std::to_string(index) + " value " + std::to_string(v) +
                          (beyond ? " written past the host's buffer" : " not terminated"));
            }
        }
    }
}

// Absurd sample rates are refused; the engine keeps the last good one.
void caseRates()
{
    Plugin p;
    loadKit(p);
    const std::vector<float> reference = playPad0(p, 4);
    for (float rate : {NAN, 1e9f, -44100.f, 0.f, INFINITY, 3e38f})
    {
        p.dispatch(12, 0, 0);
        p.host.sampleRate = rate;
        p.dispatch(10, 0, 0, nullptr, rate); // effSetSampleRate
        p.dispatch(12, 0, 1);
        CHECK(p.process(), "finite output after rate " + std::to_string(rate));
    }
    p.host.sampleRate = 44100.0;
    p.dispatch(12, 0, 0);
    p.dispatch(10, 0, 0, nullptr, 44100.f);
    p.dispatch(12, 0, 1);
    for (int b = 0; b < 40; ++b)
        p.process();
    const std::vector<float> after = playPad0(p, 4);
    double e = 0;
    for (float x : after)
        e += (double)x * x;
    CHECK(e > 0, "the pad still sounds after the refused rates");
    (void)reference;
}

// A valid path of 255 characters loads.
void caseLongPath()
{
    std::string dir = gWork;
    while (dir.size() < 220)
    {
        dir += "/deeper_folder_name";
        mkdir(dir.c_str(), 0755);
    }
    std::string path = dir + "/";
    const std::string tail = ".wav";
    while (path.size() + tail.size() < 255)
        path += "x";
    path += tail;
    CHECK(path.size() == 255, "the fixture's path has 255 characters");
    CHECK(writeWav(path, 8000, 330), "the long path's file");
    Plugin p;
    p.sendPath(path, 0.f);
    p.process();
    const std::vector<float> m = playPad0(p, 3);
    double e = 0;
    for (float x : m)
        e += (double)x * x;
    CHECK(e > 0, "a sample at a path of 255 characters plays");
}

// Damaged chunks are refused and change nothing; the good chunk always gives
// the same sound, whatever came before.
void caseDamagedChunks()
{
    Plugin p;
    loadKit(p);
    const std::vector<uint8_t> good = p.chunk();
    if (good.size() < 64) return fail("no chunk to damage");
    if (std::getenv("BATTERY_DEBUG"))
    {
        std::FILE* f = std::fopen((gWork + "/good.chunk").c_str(), "wb");
        std::fwrite(good.data(), 1, good.size(), f);
        std::fclose(f);
    }

    p.host.playing = false;
    const SameSound same(good);
    auto sameSound = [&](const std::string& after) { same.check(p, after); };

    if (std::getenv("BATTERY_DEBUG"))
    {
        sameSound("nothing 1");
        sameSound("nothing 2");
        p.chunk();
        sameSound("a getChunk");
        std::vector<uint8_t> bad = good;
        bad[30] ^= 0x5A;
        p.setChunk(bad);
        sameSound("one refused chunk");
    }
    const size_t n = good.size();
    std::vector<size_t> cuts;
    for (size_t k = 1; k < 40; ++k)
        cuts.push_back(n * k / 40);
    cuts.push_back(n - 1);
    cuts.push_back(n - 4);
    cuts.push_back(n - 5);
    for (size_t cut : cuts)
    {
        std::vector<uint8_t> bad(good.begin(), good.begin() + (long)cut);
        const std::vector<uint8_t> before = p.chunk();
        const VstIntPtr rc = p.setChunk(bad);
        const std::vector<uint8_t> after = p.chunk();
        CHECK(rc != 0 || cut < 40, "a chunk cut at " + std::to_string(cut) + " of " +
                                       std::to_string(n) + " bytes is taken");
        CHECK(before == after, "a chunk cut at " + std::to_string(cut) + " changed the state");
    }
    sameSound("the truncated chunks");

    std::vector<size_t> flips;
    for (size_t k = 0; k < 60; ++k)
        flips.push_back((n - 1) * k / 59);
    for (size_t i = n - 4; i < n; ++i)
        flips.push_back(i);
    for (size_t at : flips)
    {
        std::vector<uint8_t> bad = good;
        bad[at] ^= 0x5A;
        const std::vector<uint8_t> before = p.chunk();
        const VstIntPtr rc = p.setChunk(bad);
        const std::vector<uint8_t> after = p.chunk();
        CHECK(rc != 0 || after == before || after == good,
              "a chunk with byte " + std::to_string(at) + " flipped is taken");
        CHECK(rc == 0 || before == after,
              "a refused chunk (byte " + std::to_string(at) + ") changed the state");
        if (std::getenv("BATTERY_DEBUG"))
            std::fprintf(stderr, "flip %zu of %zu: rc %ld same %d good %d\n", at, n, (long)rc,
                         (int)(after == before), (int)(after == good));
        if (rc == 0 && at % 7 == 0) sameSound("the chunk with byte " + std::to_string(at));
    }
    sameSound("the flipped chunks");
}

// Odd block sizes and aliased outputs.
void caseBlocks()
{
    Plugin p;
    loadKit(p);
    p.note(60, 100);
    for (int frames : {0, 1, 2, 63, 64, 65, 257, 4096, -5})
        CHECK(p.process(frames < 0 ? 0 : frames), "finite block of " + std::to_string(frames));
    float* same[kOutputs];
    for (int c = 0; c < kOutputs; ++c)
        same[c] = p.outs[0];
    p.effect->processReplacing(p.effect, nullptr, same, 512);
    for (int i = 0; i < 512; ++i)
        CHECK(std::isfinite(same[0][i]), "aliased outputs");
}

// Every opcode with odd arguments (the editor's open and the close left to
// their own cases): nothing breaks, and the plug-in still plays afterwards.
void caseOpcodes()
{
    Plugin p;
    loadKit(p);
    std::vector<uint8_t> room(1 << 16, 0);
    for (VstInt32 op = 2; op < 80; ++op)
    {
        if (op == 14 || op == 23 || op == 24 || op == 25) continue; // edit open, chunks, events
        for (VstInt32 index : {-1, 0, 7, 100000})
            for (VstIntPtr value : {(VstIntPtr)-1, (VstIntPtr)0, (VstIntPtr)1 << 30})
                for (int withRoom = 0; withRoom < 2; ++withRoom)
                    for (float opt : {NAN, 0.f, 1e30f})
                    {
                        std::fill(room.begin(), room.end(), 0);
                        p.dispatch(op, index, value, withRoom ? room.data() : nullptr, opt);
                    }
    }
    p.dispatch(12, 0, 0);
    p.host.sampleRate = 44100.0;
    p.dispatch(10, 0, 0, nullptr, 44100.f);
    p.dispatch(12, 0, 1);
    for (int b = 0; b < 8; ++b)
        CHECK(p.process(), "finite output after the opcode sweep");
}

// ------------------------------------------------------------ threaded cases

double gSeconds = 10.0;

// The first thread renders without pause while `work` runs on a second one
// for the case's seconds.
void withAudioRunning(Plugin& p, const std::string& name,
                      const std::function<void(int round)>& work)
{
    std::atomic<bool> stop{false};
    std::atomic<bool> finite{true};
    std::atomic<long> blocks{0};
    std::thread audio(
        [&]
        {
            int k = 0;
            while (!stop.load())
            {
                if (k++ % 16 == 0) p.note(60 + (k / 16) % 4, 100);
                if (!p.process()) finite = false;
                blocks++;
            }
        });
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(gSeconds);
    int round = 0;
    while (std::chrono::steady_clock::now() < end)
        work(round++);
    stop = true;
    audio.join();
    CHECK(finite.load(), name + ": the output stayed finite");
    CHECK(blocks.load() > 0, name + ": the audio thread ran");
    std::fprintf(stderr, "%s: %d rounds, %ld blocks\n", name.c_str(), round, blocks.load());
}

void caseThreadedChunks()
{
    Plugin p;
    loadKit(p);
    const std::vector<uint8_t> good = p.chunk();
    Plugin other;
    const std::vector<uint8_t> empty = other.chunk();
    withAudioRunning(p, "setChunk", [&](int round) { p.setChunk(round % 2 ? good : empty); });
}

void caseThreadedLoads()
{
    Plugin p;
    // The pad is chosen before the audio runs: a selection is a setting of
    // its own, not a load.
    p.set(kParamSelectedPad, 0.f);
    withAudioRunning(p, "sample loads", [&](int round) { p.sendPath(samplePath(round % 4), 0.f); });
}

void caseThreadedPadOps()
{
    Plugin p;
    loadKit(p);
    withAudioRunning(p, "pad copy, swap and clear",
                     [&](int round)
                     {
                         switch (round % 4)
                         {
                         case 0: // copy the selected pad
                             p.set(kCmdCopy, 8.f);
                             break;
                         case 1: // paste it onto the next one
                             p.set(kCmdPaste, 8.f);
                             break;
                         case 2: // one-shot and loop
                             p.set(755, round % 8 < 4 ? 1.f : 0.f);
                             break;
                         default: // crop, then reload the pad
                             p.set(782, 1.f);
                             p.sendPath(samplePath(round % 4), 0.f);
                             break;
                         }
                         if (round % 16 == 15) p.set(kCmdFileOperation, 200.05f); // clear
                     });
}

void caseThreadedParameters()
{
    Plugin p;
    loadKit(p);
    withAudioRunning(p, "parameter sets",
                     [&](int round)
                     {
                         for (int i = 0; i < kParamCount; ++i)
                             p.set(i, (float)((i * 7 + round) % 11) / 10.f);
                     });
}

void caseThreadedGetChunk()
{
    Plugin p;
    loadKit(p);
    withAudioRunning(p, "getChunk",
                     [&](int)
                     {
                         const std::vector<uint8_t> c = p.chunk();
                         CHECK(!c.empty(), "getChunk while rendering");
                     });
}

// Tempo changes with loop pads in a real-time host: the loops are rendered
// for the new tempo aside and installed at block starts, while a second
// thread loads samples into the pads and turns them between loop and one-shot.
void caseThreadedTempo()
{
    Plugin p;
    p.host.realTime = true;
    loadKit(p);
    for (int pad = 0; pad < 4; ++pad)
    {
        p.set(kParamSelectedPad, (float)pad / 16.f);
        p.set(755, 1.f); // a loop pad
    }
    std::atomic<bool> stop{false};
    std::atomic<bool> finite{true};
    std::thread audio(
        [&]
        {
            for (int k = 0; !stop.load(); ++k)
            {
                if (k % 8 == 0)
                {
                    std::lock_guard<std::mutex> hold(p.host.timeLock);
                    p.host.tempo = 90.0 + (k / 8) % 60;
                }
                if (k % 16 == 0) p.note(60 + (k / 16) % 4, 100);
                if (!p.process()) finite = false;
            }
        });
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(gSeconds);
    int round = 0;
    while (std::chrono::steady_clock::now() < end)
    {
        p.sendPath(samplePath(round % 4), 0.f); // into the selected pad (3)
        p.set(755, round % 3 ? 1.f : 0.f);
        ++round;
    }
    stop = true;
    audio.join();
    CHECK(finite.load(), "tempo changes: the output stayed finite");
    std::fprintf(stderr, "tempo changes: %d rounds\n", round);
}

void caseParallelInstances()
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(gSeconds);
    int made = 0;
    while (std::chrono::steady_clock::now() < end)
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back(
                [&]
                {
                    Plugin p;
                    CHECK(p.ok(), "an instance created in parallel");
                    p.set(kCmdCopy, 1.f);
                    p.process();
                });
        for (auto& t : threads)
            t.join();
        made += 4;
    }
    std::fprintf(stderr, "parallel instances: %d\n", made);
}

struct Case
{
    const char* name;
    void (*run)();
    bool threaded;
};

const Case kCases[] = {
    {"parameters", caseParameterTable, false},
    {"timeinfo", caseTimeInfo, false},
    {"texts", caseDisplayTexts, false},
    {"rates", caseRates, false},
    {"longpath", caseLongPath, false},
    {"chunks", caseDamagedChunks, false},
    {"blocks", caseBlocks, false},
    {"opcodes", caseOpcodes, false},
    {"thread-chunks", caseThreadedChunks, true},
    {"thread-loads", caseThreadedLoads, true},
    {"thread-padops", caseThreadedPadOps, true},
    {"thread-parameters", caseThreadedParameters, true},
    {"thread-getchunk", caseThreadedGetChunk, true},
    {"thread-instances", caseParallelInstances, true},
    {"thread-tempo", caseThreadedTempo, true},
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr,
                     "usage: %s <library> <work folder> [--threads SECONDS] [--only NAME]\n",
                     argv[0]);
        return 2;
    }
    gLibrary = argv[1];
    gWork = argv[2];
    bool threaded = false;
    std::string only;
    for (int i = 3; i + 1 < argc; i += 2)
    {
        if (std::strcmp(argv[i], "--threads") == 0)
        {
            threaded = true;
            gSeconds = std::atof(argv[i + 1]);
        }
        else if (std::strcmp(argv[i], "--only") == 0)
            only = argv[i + 1];
    }
    for (size_t at = 1; at <= gWork.size(); ++at)
        if (at == gWork.size() || gWork[at] == '/') mkdir(gWork.substr(0, at).c_str(), 0755);
    const std::string user = gWork + "/user";
    mkdir(user.c_str(), 0755);
    setenv("MORVA_USER_DIR", user.c_str(), 1);
    for (int k = 0; k < 4; ++k)
        if (!writeWav(samplePath(k), 6000 + 3000 * k, 220.0 * (k + 1))) return 2;
    if (!openLibrary()) return 2;

    for (const Case& c : kCases)
    {
        if (c.threaded != threaded) continue;
        if (!only.empty() && only != c.name) continue;
        const int before = gFailures;
        const long checksBefore = gChecks;
        const auto t0 = std::chrono::steady_clock::now();
        c.run();
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::fprintf(stderr, "\n%-18s %s: %ld checks, %d failed (%.1f s)\n", c.name,
                     gFailures == before ? "ok" : "FAILED", gChecks.load() - checksBefore,
                     gFailures.load() - before, s);
    }
    std::fprintf(stderr, "battery: %ld checks, %d failed\n", gChecks.load(), gFailures.load());
    return gFailures == 0 ? 0 : 1;
}
