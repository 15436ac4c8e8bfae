/*
 * Converts between FFTW's interleaved half spectrum and the packed layout callers see, through two
 * arrays that each object owns. Data is copied into one array before a plan runs and out of the
 * other afterwards, so the plans stay bound to fixed, aligned addresses. A non-null forwardPlan
 * marks a usable object, and both transforms test it first.
 */
#include "platform/fft/FFTReal.h"

#include <fftw3.h>

#include <cstring>
#include <mutex>

namespace
{

std::mutex& plannerMutex()
{
    static std::mutex m;
    return m;
}

} // namespace

FFTReal<float>::FFTReal(long n) : length(n)
{
    if (n < 2 || (n & 1) != 0) return;
    std::lock_guard<std::mutex> lock(plannerMutex());
    real = fftwf_alloc_real(size_t(n));
    bins = reinterpret_cast<float*>(fftwf_alloc_complex(size_t(n / 2 + 1)));
    // Both pointers are already stored in members, so the destructor releases whichever allocation
    // succeeded.
    if (real == nullptr || bins == nullptr) return;
    fftwf_complex* c = reinterpret_cast<fftwf_complex*>(bins);
    // FFTW_ESTIMATE: the plan does not depend on timing, so results are the
    // same from run to run; the planner also leaves the arrays untouched.
    fftwf_plan inverse = fftwf_plan_dft_c2r_1d(int(n), c, real, FFTW_ESTIMATE);
    fftwf_plan forward = fftwf_plan_dft_r2c_1d(int(n), real, c, FFTW_ESTIMATE);
    if (forward == nullptr || inverse == nullptr)
    {
        if (forward != nullptr) fftwf_destroy_plan(forward);
        if (inverse != nullptr) fftwf_destroy_plan(inverse);
        return;
    }
    // The plans are stored only as a pair, so is_valid can test the forward one and vouch for
    // both.
    forwardPlan = forward;
    inversePlan = inverse;
}

FFTReal<float>::~FFTReal()
{
    std::lock_guard<std::mutex> lock(plannerMutex());
    if (forwardPlan != nullptr) fftwf_destroy_plan(static_cast<fftwf_plan>(forwardPlan));
    if (inversePlan != nullptr) fftwf_destroy_plan(static_cast<fftwf_plan>(inversePlan));
    fftwf_free(real);
    fftwf_free(bins);
}

void FFTReal<float>::do_fft(float f[], const float x[])
{
    if (!is_valid())
    {
        if (length > 0) memset(f, 0, size_t(length) * sizeof(float));
        return;
    }
    const long half = length / 2;
    memcpy(real, x, size_t(length) * sizeof(float));
    fftwf_execute(static_cast<fftwf_plan>(forwardPlan));
    // For N = 8, half is 4: f[0..4] take bins[0], [2], [4], [6], [8], then f[5..7] take bins[3],
    // [5], [7].
    for (long k = 0; k <= half; ++k)
        f[k] = bins[2 * k];
    for (long k = 1; k < half; ++k)
        f[half + k] = bins[2 * k + 1];
}

void FFTReal<float>::do_ifft(const float f[], float x[])
{
    if (!is_valid())
    {
        if (length > 0) memset(x, 0, size_t(length) * sizeof(float));
        return;
    }
    const long half = length / 2;
    bins[0] = f[0];
    // The packed layout has no slot for the imaginary parts of DC and Nyquist, so both are zeroed
    // here to replace what an earlier transform left in bins.
    bins[1] = 0.0f;
    for (long k = 1; k < half; ++k)
    {
        bins[2 * k] = f[k];
        bins[2 * k + 1] = f[half + k];
    }
    bins[2 * half] = f[half];
    bins[2 * half + 1] = 0.0f;
    // The complex-to-real transform overwrites its input; bins is scratch.
    fftwf_execute(static_cast<fftwf_plan>(inversePlan));
    memcpy(x, real, size_t(length) * sizeof(float));
}

void FFTReal<float>::rescale(float x[]) const
{
    if (length <= 0) return;
    const float scale = 1.0f / float(length);
    for (long i = 0; i < length; ++i)
        x[i] *= scale;
}
