// Real-input FFT of a fixed even length N with the packed spectrum layout the
// spectral effects read:
//
//   f[k]         real part of bin k,      k = 0 .. N/2   (f[0] DC, f[N/2] Nyquist)
//   f[N/2 + k]   imaginary part of bin k, k = 1 .. N/2-1
//
// The forward transform is X[k] = sum_n x[n] e^(-2 pi i k n / N): a cosine at
// bin k puts +A N/2 into f[k], a sine puts -A N/2 into f[N/2 + k]. The inverse
// is unscaled: do_ifft(do_fft(x)) = N x; rescale() divides by N.
//
// Built on FFTW (single precision). The plans are made once, in the
// constructor, under a process-wide lock (FFTW's planner is not thread-safe);
// do_fft and do_ifft neither allocate nor lock, and distinct objects may run on
// distinct threads. One object must not be used from two threads at once.
// A length that is odd or below 2, or a failed allocation, leaves the object
// invalid (is_valid() false); its transforms then output zeros.
#pragma once

#include <cstdint>

template <typename DataType> class FFTReal;

template <> class FFTReal<float>
{
public:
    explicit FFTReal(long length);
    ~FFTReal();
    FFTReal(const FFTReal&) = delete;
    FFTReal& operator=(const FFTReal&) = delete;

    bool is_valid() const { return forwardPlan != nullptr; }
    long get_length() const { return length; }

    // f (N floats) := spectrum of x (N floats). f and x may be the same array.
    void do_fft(float f[], const float x[]);
    // x (N floats) := N times the signal of spectrum f. f and x may be the same array.
    void do_ifft(const float f[], float x[]);
    // x[i] /= N for the N values of x.
    void rescale(float x[]) const;

private:
    long length = 0;
    float* real = nullptr; // N samples, aligned for FFTW
    float* bins = nullptr; // N/2 + 1 complex values (re, im pairs), aligned
    void* forwardPlan = nullptr;
    void* inversePlan = nullptr;
};
