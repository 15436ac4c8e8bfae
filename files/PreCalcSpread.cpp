// Spread: each 4096-frame spectrum pair is split into the part the two
// channels share in phase and the rest; the value shifts the balance.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "files/PreCalcRenderer.h"
#include "files/PreCalcStageMath.h"
#include "files/PreCalcStages.h"
#include "platform/fft/FFTReal.h"

namespace morva
{

using namespace stage;

namespace
{

constexpr int32_t kLength = 4096;
constexpr int32_t kHop = kLength / 2;

} // namespace

void blendSpectra(const float* const* spectra, float* const* blended, int32_t count, float a,
                  float b, float c)
{
    if (!spectra || !blended || count < 2) return;
    const float* L = spectra[0];
    const float* R = spectra[1];
    float* outL = blended[0];
    float* outR = blended[1];
    if (!L || !R || !outL || !outR) return;
    const int32_t half = count / 2;
    for (int32_t i = 0; i < half; ++i)
    {
        // Slot half + 0 holds the highest bin's real part: it is paired with
        // bin 0 as if it were its imaginary part, like every other slot.
        const float reL = L[i], imL = L[half + i];
        const float reR = R[i], imR = R[half + i];
        const float magL = reL * reL + imL * imL;
        const float magR = reR * reR + imR * imR;
        // The common candidate: the bin of the quieter channel.
        const float sRe = magR < magL ? reR : reL;
        const float sIm = magR < magL ? imR : imL;
        float d = std::fabs(std::atan2(imL, reL) - std::atan2(imR, reR)) / kPi;
        if (d >= 1.f) d = 2.f - d;
        const float x = 1.f - d * d * d; // raised to the 24th power:
        const float x2 = x * x, x4 = x2 * x2, x8 = x4 * x4;
        const float w = x8 * x8 * x8;
        const float fRe = w * sRe, fIm = w * sIm;
        outL[i] = b * fRe + a * (reL - fRe);
        outL[half + i] = b * fIm + a * (imL - fIm);
        outR[i] = b * fRe + c * (reR - fRe);
        outR[half + i] = b * fIm + c * (imR - fIm);
    }
}

void preCalcSpread(PreCalcJob& job)
{
    const float spread = value01(job.settings.spread, 0.5f);
    const int32_t L = renderLength(job);
    if (spread == 0.5f || L == 0) return;

    FFTReal<float> fftL(kLength), fftR(kLength);
    if (!fftL.is_valid() || !fftR.is_valid()) return;

    // Input copies with 4096 silent frames after, then eight frame buffers:
    // time, spectrum, blended, output for each channel.
    const size_t inCount = (size_t)L + kLength;
    float* in = (float*)std::calloc(2 * inCount, sizeof(float));
    float* work = (float*)std::calloc(8 * (size_t)kLength, sizeof(float));
    float* window = (float*)std::malloc((size_t)kLength * sizeof(float));
    if (!in || !work || !window)
    {
        std::free(in);
        std::free(work);
        std::free(window);
        return;
    }
    float* inL = in;
    float* inR = in + inCount;
    std::memcpy(inL, job.left, (size_t)L * sizeof(float));
    std::memcpy(inR, job.right, (size_t)L * sizeof(float));
    std::memset(job.left, 0, (size_t)L * sizeof(float));
    std::memset(job.right, 0, (size_t)L * sizeof(float));
    float* timeL = work;
    float* timeR = work + kLength;
    float* specL = work + 2 * kLength;
    float* specR = work + 3 * kLength;
    float* blendL = work + 4 * kLength;
    float* blendR = work + 5 * kLength;
    float* outL = work + 6 * kLength;
    float* outR = work + 7 * kLength;
    const float* spectra[2] = {specL, specR};
    float* blended[2] = {blendL, blendR};
    for (int32_t k = 0; k < kLength; ++k)
        window[k] = 1.f - std::cos((float)k / (float)kLength * (2.f * kPi));

    // Frames of 4096 at a hop of 2048, no analysis window; the synthesis
    // window 1 - cos sums to 2 where two frames overlap, the first half of
    // the first frame takes 2 alone.
    const int64_t end = std::max<int64_t>(L, kLength + 1);
    for (int64_t pos = 0; pos <= end; pos += kHop)
    {
        if (!(pos + kLength < end)) continue;
        std::memcpy(timeL, inL + pos, kLength * sizeof(float));
        std::memcpy(timeR, inR + pos, kLength * sizeof(float));
        fftL.do_fft(specL, timeL);
        fftR.do_fft(specR, timeR);
        blendSpectra(spectra, blended, kLength, spread, 1.f - spread, spread);
        fftL.do_ifft(blendL, outL);
        fftR.do_ifft(blendR, outR);
        for (int32_t k = 0; k < kLength && pos + k < L; ++k)
        {
            const float w = (pos == 0 && k < kHop) ? 2.f : window[k];
            job.left[pos + k] += w * (outL[k] * (1.f / kLength));
            job.right[pos + k] += w * (outR[k] * (1.f / kLength));
        }
    }

    // Limiter: a result beyond -1..1 is scaled back to a peak of 1.
    float hi = 0.f, lo = 0.f;
    for (int32_t i = 0; i < L; ++i)
    {
        hi = std::max(hi, std::max(job.left[i], job.right[i]));
        lo = std::min(lo, std::min(job.left[i], job.right[i]));
    }
    if (hi > 1.f || lo < -1.f)
    {
        const float g = 1.f / std::max(hi, -lo);
        for (int32_t i = 0; i < L; ++i)
        {
            job.left[i] *= g;
            job.right[i] *= g;
        }
    }
    std::free(in);
    std::free(work);
    std::free(window);
}

} // namespace morva
