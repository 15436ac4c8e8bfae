// One PreCalc job made by hand, so that a stage can run on a known signal:
// the working pair is allocated to exactly its capacity plus the spare
// frames (an access beyond shows under the address sanitizer), and a
// pass-through stand-in can take the time stretcher's place.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "files/PreCalcRenderer.h"
#include "files/TimeStretcher.h"
#include "tests/files/FilesHarness.h"

namespace morva::test
{

using Signal = std::function<float(int32_t)>;

class StageJob
{
public:
    // A one-shot of `frames` frames (N = Lc = F = frames, step 1, t 1), the
    // pad's default settings, the working pair zero-filled.
    explicit StageJob(int32_t frames, float engineRate = 44100.f, float sourceRate = 44100.f);
    ~StageJob();
    StageJob(const StageJob&) = delete;
    StageJob& operator=(const StageJob&) = delete;

    void fill(const Signal& left, const Signal& right);
    void fill(const Signal& both) { fill(both, both); }
    // The source pair (for the loop stretch): `frames` frames of each signal.
    void source(int32_t frames, const Signal& left, const Signal& right);

    std::vector<float> left() const { return {job.left, job.left + job.len.N}; }
    std::vector<float> right() const { return {job.right, job.right + job.len.N}; }
    PreCalcSettings& settings() { return job.settings; }
    MorvaDSP& dsp() { return inst.dsp(); }

    FilesInstance inst;
    PreCalcState state;
    std::vector<float> sourceLeft, sourceRight;
    PreCalcJob job;
};

// The default settings of a pad (every value neutral).
PreCalcSettings neutralSettings();

// Identity stand-in for the stretcher: frames come out as they went in,
// with `latency` silent frames first; every setting is recorded.
struct PassThroughStretcher : TimeStretcher
{
    uint32_t sampleRate = 0, channels = 0, latency = 0;
    bool rateSet = false;
    float rate = 0, tempo = 0, pitch = 0;
    int32_t semitones = 0;
    int clears = 0, flushes = 0;
    std::map<int32_t, int32_t> settings;
    std::deque<float> fifo;

    void setSampleRate(uint32_t r) override { sampleRate = r; }
    void setChannels(uint32_t c) override { channels = c; }
    void setRate(float r) override
    {
        rateSet = true;
        rate = r;
    }
    void setTempo(float t) override { tempo = t; }
    void setPitch(float p) override { pitch = p; }
    void setPitchSemiTones(int32_t s) override { semitones = s; }
    bool setSetting(int32_t id, int32_t value) override
    {
        settings[id] = value;
        return true;
    }
    void clear() override
    {
        ++clears;
        fifo.assign(2 * (size_t)latency, 0.f);
    }
    void putSamples(const float* frames, uint32_t count) override
    {
        fifo.insert(fifo.end(), frames, frames + 2 * (size_t)count);
    }
    uint32_t receiveSamples(float* out, uint32_t maxFrames) override
    {
        uint32_t n = 0;
        for (; n < maxFrames && fifo.size() >= 2; ++n)
        {
            out[2 * n] = fifo.front();
            fifo.pop_front();
            out[2 * n + 1] = fifo.front();
            fifo.pop_front();
        }
        return n;
    }
    void flush() override { ++flushes; }
};

// Installs a stretcher factory for the scope (the renderer's own calls).
class ScopedStretcherFactory
{
public:
    explicit ScopedStretcherFactory(TimeStretcherFactory f) : previous(setTimeStretcherFactory(f))
    {
    }
    ~ScopedStretcherFactory() { setTimeStretcherFactory(previous); }

private:
    TimeStretcherFactory previous;
};

// Signal measures.
// Mean frequency (Hz) from the rising zero crossings within frames
// [from, to), interpolated between frames; 0 when fewer than two.
double risingCrossingHz(const std::vector<float>& x, int32_t from, int32_t to, double rate);
// Index after the last frame whose magnitude is at least `floor`.
int32_t soundEnd(const std::vector<float>& x, float floor = 0.01f);
float peakOf(const std::vector<float>& x);
// Deterministic noise in -amp..amp.
Signal noise(uint32_t seed, float amp = 0.9f);
Signal sine(double hz, double rate, float amp, double phase = 0.0);

} // namespace morva::test
