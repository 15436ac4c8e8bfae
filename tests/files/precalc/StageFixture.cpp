/*
 * Builds one render job on its own engine instance, fills its buffers from signals and measures
 * what a stage leaves in them. A signal depends on the frame index alone, so a test can call it
 * again after the stage to get the expected value of a frame. A stage may swap the working pair
 * for a larger one, so the destructor frees the pointers the job holds at the end, and these must
 * come from malloc.
 */
#include "tests/files/precalc/StageFixture.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/MorvaDSP.h"

namespace morva::test
{

namespace
{

PreCalcLengths oneShotLengths(int32_t frames)
{
    PreCalcLengths L;
    L.F = L.Lc = L.LcFit = L.LcUnlimited = L.N = frames;
    L.step = 1;
    L.t = 1;
    L.P = 1;
    return L;
}

float* allocPairChannel(int32_t frames)
{
    const size_t count = (size_t)frames + kBufferPadFrames;
    float* p = (float*)std::malloc(count * sizeof(float));
    std::memset(p, 0, count * sizeof(float));
    return p;
}

} // namespace

PreCalcSettings neutralSettings()
{
    FilesInstance inst;
    return inst.dsp().padPreCalc[0];
}

StageJob::StageJob(int32_t frames, float engineRate, float sourceRate)
    : job{inst.dsp(),
          state,
          nullptr,
          0,
          4,
          PreCalcKind::OneShot,
          inst.dsp().padPreCalc[0],
          0,
          sourceRate,
          engineRate,
          oneShotLengths(frames),
          nullptr,
          nullptr,
          0}
{
    job.left = allocPairChannel(frames);
    job.right = allocPairChannel(frames);
    job.capacity = frames;
}

StageJob::~StageJob()
{
    std::free(job.left);
    std::free(job.right);
}

// Writes len.N frames whatever the capacity, so N must not exceed the allocated pair at this
// point.
void StageJob::fill(const Signal& l, const Signal& r)
{
    for (int32_t i = 0; i < job.len.N; ++i)
    {
        job.left[i] = l(i);
        job.right[i] = r(i);
    }
}

void StageJob::source(int32_t frames, const Signal& l, const Signal& r)
{
    sourceLeft.resize((size_t)frames);
    sourceRight.resize((size_t)frames);
    for (int32_t i = 0; i < frames; ++i)
    {
        sourceLeft[(size_t)i] = l(i);
        sourceRight[(size_t)i] = r(i);
    }
    job.sourceLeft = sourceLeft.data();
    job.sourceRight = sourceRight.data();
    job.sourceReadable = frames;
}

// Divides the whole periods between the first and last crossing by the time they span: crossings
// at 10, 110 and 210 at 44100 Hz give 2 / 200 * 44100 = 441 Hz.
double risingCrossingHz(const std::vector<float>& x, int32_t from, int32_t to, double rate)
{
    double first = -1, last = -1;
    int count = 0;
    if (from < 0) from = 0;
    if (to > (int32_t)x.size()) to = (int32_t)x.size();
    for (int32_t i = from; i + 1 < to; ++i)
        if (x[(size_t)i] < 0.f && x[(size_t)i + 1] >= 0.f)
        {
            const double a = x[(size_t)i], b = x[(size_t)i + 1];
            // The test above makes a negative and b at least 0, so b - a is positive; -0.1 and 0.3
            // cross at i + 0.25.
            const double t = (double)i + (-a) / (b - a);
            if (count == 0) first = t;
            last = t;
            ++count;
        }
    if (count < 2) return 0;
    return (double)(count - 1) / (last - first) * rate;
}

int32_t soundEnd(const std::vector<float>& x, float floor)
{
    for (int32_t i = (int32_t)x.size(); i > 0; --i)
        if (std::fabs(x[(size_t)i - 1]) >= floor) return i;
    return 0;
}

float peakOf(const std::vector<float>& x)
{
    float p = 0;
    for (float v : x)
        p = std::max(p, std::fabs(v));
    return p;
}

Signal noise(uint32_t seed, float amp)
{
    return [seed, amp](int32_t i)
    {
        uint32_t h = (uint32_t)i * 2654435761u ^ (seed * 40503u + 12345u);
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        // The low 24 bits over 2^23 span 0 to just under 2, hence -1 to just under 1.
        return amp * ((float)(h & 0xffffff) / (float)0x800000 - 1.f);
    };
}

Signal sine(double hz, double rate, float amp, double phase)
{
    return [=](int32_t i)
    { return amp * (float)std::sin(2.0 * M_PI * hz * (double)i / rate + phase); };
}

} // namespace morva::test
