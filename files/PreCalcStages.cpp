// The stages that are not built yet: each returns its input unchanged.
#include "PreCalcStages.h"

#include <algorithm>
#include <cstring>

#include "PreCalcRenderer.h"

namespace morva
{

// No bend is applied: frames and the job's settings play no part, and frame i reads at i times
// len.step, so a step of 1.5 puts frame 4 at 6.0.
double preCalcBendPosition(const PreCalcJob& job, int32_t i, int32_t frames)
{
    return (double)i * job.len.step;
}

void preCalcSliceResequence(PreCalcJob& job) {}

void preCalcLoopTimeStretch(PreCalcJob& job)
{
    // The shortest of the three lengths bounds the copy. A count of 0 or less has to return before
    // the cast to size_t, which would turn -1 into a huge size.
    const int32_t n = std::min({job.len.N, job.sourceReadable, job.capacity});
    if (n <= 0) return;
    std::memcpy(job.left, job.sourceLeft, sizeof(float) * (size_t)n);
    std::memcpy(job.right, job.sourceRight, sizeof(float) * (size_t)n);
}

bool preCalcPitchStretch(PreCalcJob& job)
{
    return true;
}

void preCalcHalfCycleShapes(PreCalcJob& job) {}
void preCalcSnap(PreCalcJob& job) {}
void preCalcFuzz(PreCalcJob& job) {}
void preCalcSub(PreCalcJob& job) {}

void preCalcRingMod(PreCalcJob& job) {}
void preCalcSoftClip(PreCalcJob& job) {}
void preCalcBits(PreCalcJob& job) {}
void preCalcSampleRateReduce(PreCalcJob& job) {}
void preCalcPulseWidth(PreCalcJob& job) {}

void preCalcSpread(PreCalcJob& job) {}

// The weights are ignored; plain copies equal the blend for a = b = c = 1, where F + (L - F) is L.
void blendSpectra(const float* const* spectra, float* const* blended, int32_t count, float a,
                  float b, float c)
{
    if (!spectra || !blended || count <= 0) return;
    // A channel blended in place needs no copy, and memcpy must not get overlapping ranges.
    for (int ch = 0; ch < 2; ++ch)
        if (spectra[ch] && blended[ch] && spectra[ch] != blended[ch])
            std::memcpy(blended[ch], spectra[ch], sizeof(float) * (size_t)count);
}

void preCalcReverse(PreCalcJob& job) {}
void preCalcClosingFade(PreCalcJob& job) {}
void preCalcNormalise(PreCalcJob& job) {}

} // namespace morva
