// Drives an engine instance block by block like a host with a running
// transport, and collects the MIDI events the engine sends, with their frame
// counted from the start of the run.
//
// Both paths run the engine's own block function and render loop (the driver has
// no transport of its own to keep in step with the engine's):
// - Path::Driver calls MorvaDSP::processReplacing on the instance, as the engine's
//   own callers do;
// - Path::Host calls processReplacing through the plug-in's AEffect record, as a
//   host does. Tests on this path skip themselves while the engine's block
//   function does not follow the host's transport (see hostPathLive).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/engine/EngineHarness.h"

namespace morva::test
{

enum class Path
{
    Driver,
    Host,
};

std::string pathName(Path p);

struct MidiEvent
{
    int64_t frame; // from the start of the run
    int32_t status;
    int32_t data1;
    int32_t data2;

    bool isNoteOn() const { return status == 144; }
    bool isNoteOff() const { return status == 128; }
};

class SeqDriver
{
public:
    explicit SeqDriver(Path path = Path::Driver, int32_t blockSize = 512,
                       double sampleRate = 44100.0);

    MorvaDSP& engine() { return *instance->effect; }
    MorvaDSP* operator->() { return instance->effect; }
    RecordingWorker& worker() { return *instance->worker; }

    // The host's transport. Changes take effect from the next block.
    void setTempo(double bpm);
    void setPlaying(bool on) { playing = on; }
    void relocate(double ppq);                     // the song position jumps here at the next block
    void setCycle(double startPpq, double endPpq); // an active cycle (loop) of the host

    // Runs blocks of blockSize (the last one shorter) for `frames` frames.
    void run(int64_t frames);
    // Runs until the next block would start at or after `frame`.
    void runTo(int64_t frame) { run(frame - position); }
    void block(int32_t frames);

    int64_t frame() const { return position; }
    const std::vector<MidiEvent>& midi() const { return events; }
    std::vector<MidiEvent> noteOns(int32_t note = -1) const;
    std::vector<MidiEvent> noteOffs(int32_t note = -1) const;
    std::vector<int64_t> noteOnFrames(int32_t note = -1) const;
    void clearMidi() { events.clear(); }

    // The last block's output channels.
    const std::vector<std::vector<float>>& output() const { return outputs; }
    // Frames (from the start of the run) at which channel `c` turns from
    // silence to sound, over everything run so far.
    const std::vector<int64_t>& onsets(int32_t c) const { return onsetFrames[c]; }

    // True when processReplacing follows the host's transport (probed once on
    // a scratch instance).
    static bool hostPathLive();

    const Path path;
    const int32_t blockSize;

private:
    void render(int32_t frames); // on the path's entry, into outputs
    void fillTimeInfo();

    std::unique_ptr<Instance> instance;
    double rate;
    double tempo = 120.0;
    bool playing = true;
    double anchorPpq = 0.0; // the host's position at anchorFrame
    int64_t anchorFrame = 0;
    bool cycleOn = false;
    double cycleStart = 0.0, cycleEnd = 0.0;
    int64_t position = 0; // frames run so far
    std::vector<MidiEvent> events;
    std::vector<std::vector<float>> outputs;
    std::vector<std::vector<int64_t>> onsetFrames;
    std::vector<bool> sounding;
};

// The sixteenth (at 120 BPM, 44.1 kHz) that a frame lies in. Beyond the first
// two bars a step on an even sixteenth sounds one frame after k x 5512.5: the
// song position, advanced in double precision from the host's block
// position, falls a hair short of the boundary there.
inline int64_t sixteenthOf(int64_t frame)
{
    return frame * 2 / 11025;
}

// One-shot pad `pad` with MIDI-out note `note`, every pattern of its current
// chain cleared (levels 0, plain, enabled, neutral lanes, start 0, length 16).
void preparePad(MorvaDSP& e, int32_t pad, int32_t note);
// Sets step levels of the pad's current pattern and refreshes its flags.
void setSteps(MorvaDSP& e, int32_t pad, std::initializer_list<int32_t> steps, float level = 1.f);

} // namespace morva::test
