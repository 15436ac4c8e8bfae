/*
 * Renders the pattern loop outside the host's audio callback and writes it to a wave file. Control
 * starts in prerenderToWave, which claims the engine, mutes the other pads if one pad is wanted,
 * prepares the transport, renders two laps and then undoes those steps in reverse order. The claim
 * rests on a flag and a count of running host blocks, both shared with the callback's threads.
 * beginOfflineRender must have returned true before voices or transport are touched, and
 * endOfflineRender comes last because it lets the host blocks render again.
 */
#include "engine/OfflineRender.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "common/TextFormat.h"
#include "state/AudioGate.h"

HostBlockScope::HostBlockScope(MorvaDSP& engine) : e(engine)
{
    // The destructor leaves the thread key in place, so a stored key means something only while
    // this count is above zero. That is why beginOfflineRender tests both.
    e.hostBlocksRunning.fetch_add(1);
    e.hostBlockThread.store(morva::threadKey());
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
    if (hostBlocksRunning.load() != 0 && hostBlockThread.load() == morva::threadKey())
    {
        std::fprintf(stderr, "\n MORVA: an offline render cannot run inside the audio callback");
        return false;
    }
    uint8_t expected = 0;
    // Test and set are one atomic step, so of two renders requested at once just one goes on; the
    // loser leaves the flag alone and must not call endOfflineRender.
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
    // A tempo below 1, from 1e6 up, or NaN (which fails both comparisons) becomes 120, so the
    // division below never meets zero.
    const double tempo = hostTempo >= 1.0 && hostTempo < 1e6 ? hostTempo : 120.0;
    // Samples per beat: tempo 120 at a rate of 44100 gives 22050, and doubleTempo halves that to
    // 11025.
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
    // Four beats for each pattern of the longest chain considered: with c at 22050 and two
    // patterns, a lap is 176400 frames.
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

// ------------------------------------------------------------ the pre-render

using namespace morva;

namespace
{

constexpr int32_t kBlockFrames = 1024;
constexpr int32_t kKitTarget = 17;

// Frees what it holds whichever way the render ends.
struct FloatBlock
{
    float* data = nullptr;
    // Asking for at least one element keeps null meaning "out of memory", since calloc may return
    // null for size zero.
    explicit FloatBlock(size_t n) : data(static_cast<float*>(std::calloc(n ? n : 1, sizeof(float))))
    {
    }
    ~FloatBlock() { std::free(data); }
    FloatBlock(const FloatBlock&) = delete;
    FloatBlock& operator=(const FloatBlock&) = delete;
};

} // namespace

bool MorvaDSP::prerenderToWave(int32_t target)
{
    const bool single = target >= 0 && target < kNumPads;
    if ((!single && target != kKitTarget) || !currentFile[0]) return false;
    if (!beginOfflineRender()) return false;

    // One pad alone: every other pad muted, and no solo that would silence it.
    uint8_t savedMute[kNumPads], savedSolo[kNumPads];
    const uint8_t savedAnySolo = anySolo;
    std::memcpy(savedMute, padMute, sizeof savedMute);
    std::memcpy(savedSolo, padSolo, sizeof savedSolo);
    if (single)
    {
        for (int p = 0; p < kNumPads; ++p)
        {
            padMute[p] = p == target ? 0 : 1;
            padSolo[p] = 0;
        }
        anySolo = 0;
    }

    double c = 0;
    const int32_t s = startOfflineRun(single ? target : -1, c);

    FloatBlock outputBlock((size_t)16 * kBlockFrames);
    FloatBlock resultL((size_t)s), resultR((size_t)s);
    bool ok = false;
    if (!outputBlock.data || !resultL.data || !resultR.data)
        showMessageBox("Pre-render", "Not enough memory for the pre-render.");
    else
    {
        float* outputs[16];
        for (int k = 0; k < 16; ++k)
            outputs[k] = outputBlock.data + (size_t)k * kBlockFrames;

        // First lap: fills the pads' tails, so that the second sounds like a
        // loop that has been playing. Its audio is discarded.
        for (int32_t g = 0; g < s; g += kBlockFrames)
        {
            blockFrame = g;
            songPosition = g * beatsPerSample;
            int32_t n = kBlockFrames;
            if (g + kBlockFrames >= s)
            {
                // The last block stops one frame short of the lap's end: with s = 88200 it starts
                // at 88064 and renders 135 frames.
                n = s - 1 - g;
                std::fprintf(stderr,
                             "\n prerender- block length is %i, and endlen is %i.. barduration %i",
                             (int)n, (int)(s - 1), (int)s);
            }
            renderBlock(outputs, n);
        }
        // Second lap, recorded; the song position runs on from the first.
        for (int32_t h = s; h < 2 * s; h += kBlockFrames)
        {
            blockFrame = h;
            int32_t n = kBlockFrames;
            if (h + kBlockFrames >= 2 * s)
            {
                n = 2 * s - 1 - h;
                std::fprintf(stderr,
                             "\n final block length is %i, and endlen is %i.. barduration %i",
                             (int)n, (int)(2 * s - 1), (int)s);
            }
            // With s = 1025 the second lap's last block starts at 2049 and n is 0, so there is
            // nothing to render or copy.
            if (n <= 0) continue;
            renderBlock(outputs, n);
            std::memcpy(resultL.data + (h - s), outputs[0], sizeof(float) * (size_t)n);
            std::memcpy(resultR.data + (h - s), outputs[1], sizeof(float) * (size_t)n);
        }
        const float* channels[2] = {resultL.data, resultR.data};
        ok = writeWaveFile(channels, s, currentFile);
    }

    // Runs after a failed allocation too, because startOfflineRun has already changed the voices
    // and transport. The mutes are restored before the flag drops, so no host block renders with
    // the temporary ones.
    endOfflineRun();
    std::memcpy(padMute, savedMute, sizeof savedMute);
    std::memcpy(padSolo, savedSolo, sizeof savedSolo);
    anySolo = savedAnySolo;
    endOfflineRender();
    return ok;
}
