// Helpers for the sound-path tests: samples put into pads the way a load
// does, blocks of 16 outputs, MIDI event batches and a host transport.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/engine/EngineHarness.h"

namespace morva::test
{

// Installs a stereo sample into a pad as a sample load leaves it: the source
// and play pairs resized and filled, their lengths, the source rate, the
// envelope range and padHasSample. Stands in for the sample import until it
// exists; the import's own load operation replaces it.
void installSample(MorvaDSP& e, int pad, const std::vector<float>& left,
                   const std::vector<float>& right, int rate = 44100);
inline void installSample(MorvaDSP& e, int pad, const std::vector<float>& mono, int rate = 44100)
{
    installSample(e, pad, mono, mono, rate);
}

std::vector<float> constant(int frames, float value);
std::vector<float> ramp(int frames, float from, float to);
std::vector<float> sine(int frames, float hz, float amplitude = 0.5f, float rate = 44100.f);

// Sixteen output channels of one block.
struct Outputs
{
    std::vector<std::vector<float>> ch;
    float* ptrs[16];
    explicit Outputs(int frames, float fill = 0.f);
    int frames() const { return (int)ch[0].size(); }
    float peak(int channel, int from = 0, int to = -1) const;
};

// Runs one block through the host-facing processReplacing.
void runBlock(MorvaDSP& e, Outputs& out);

// A batch of MIDI events for processEvents (the storage stays put).
class MidiBatch
{
public:
    MidiBatch& add(int status, int data1, int data2, int frame);
    MidiBatch& noteOn(int channel, int note, int velocity, int frame)
    {
        return add(0x90 | ((channel - 1) & 15), note, velocity, frame);
    }
    MidiBatch& noteOff(int channel, int note, int frame)
    {
        return add(0x80 | ((channel - 1) & 15), note, 0, frame);
    }
    MidiBatch& cc(int channel, int number, int value)
    {
        return add(0xB0 | ((channel - 1) & 15), number, value, 0);
    }
    VstEvents* events();
    void sendTo(MorvaDSP& e) { e.processEvents(events()); }

private:
    std::vector<VstMidiEvent> midi;
    std::vector<unsigned char> block;
};

// A worker that stores nothing (so that it never allocates) and counts calls.
class QuietWorker : public EngineWorker
{
public:
    int calls = 0;
    void setParameter(int32_t, float) override { ++calls; }
    void renderPreCalc(int32_t, int32_t) override {}
    void queueSampleListing(const char*, int32_t, int32_t) override {}
    void queueSampleLoad(const char*, int32_t, int32_t) override {}
    void listSampleFolder(int32_t) override {}
    bool loadSampleFile(const char*, int32_t, int32_t) override { return false; }
    bool loadGrooveFile(const char*) override { return false; }
    bool saveGrooveFile(const char*) override { return false; }
    void clearBrowserTables(bool) override {}
};

// The host's transport for the following blocks.
void setTransport(bool playing, double tempo = 120.0, double ppq = 0.0);

// A plug-in whose pad volumes and master gain are settled, so that an
// output sample is exactly sample x velocity x gain x pan x master.
struct SoundInstance : Instance
{
    SoundInstance();
    void settle(int pad, float vol = 1.0f, float pan = 0.5f);
};

} // namespace morva::test
