// Small inline pieces of the voice path that the per-sample code and the
// sample readers share: the 4-point interpolation, the buffer read, the
// slice-end hold and the envelope fitting. Pure functions, no engine state.
#pragma once

#include <cmath>
#include <cstdint>

// The SSE2 paths of the sound path (x86-64, and 32-bit x86 built with
// -msse2). They compute exactly what the plain paths compute; defining
// MORVA_PLAIN_MATH builds the plain ones everywhere.
#if defined(__SSE2__) && !defined(MORVA_PLAIN_MATH)
#define MORVA_SSE2 1
#include <emmintrin.h>
#endif

#include "common/SampleInterpolation.h"
#include "state/EngineTypes.h"

namespace morva::voice
{

// Flush-to-zero and denormals-are-zero for the lifetime of the guard (x86
// with SSE), the caller's mode restored at its end.
struct DenormalsOff
{
#if defined(MORVA_SSE2)
    unsigned int saved;
    DenormalsOff() : saved(_mm_getcsr())
    {
        _mm_setcsr(saved | 0x8040u);
    }
    ~DenormalsOff()
    {
        _mm_setcsr(saved);
    }
#else
    DenormalsOff() = default;
#endif
    DenormalsOff(const DenormalsOff&) = delete;
    DenormalsOff& operator=(const DenormalsOff&) = delete;
};

// Truncation toward zero for positions and indices; NaN and values beyond
// the int32 range saturate (NaN to the lowest value, which no index passes).
inline int32_t truncToIndex(double v)
{
    if (v > -2147483648.0 && v < 2147483647.0) return (int32_t)v;
    return v > 0 ? 2147483647 : (-2147483647 - 1);
}

inline int32_t fastFloorFloat(float v)
{
    return truncToIndex(std::floor((double)v));
}

// fastFloor, inline: round-to-nearest(2d - 0.5) halved. On x86-64 the
// runtime's lrint is this one conversion instruction.
inline int32_t floorByRounding(double d)
{
#if defined(MORVA_SSE2) && defined(__x86_64__)
    return (int32_t)_mm_cvtsd_si64(_mm_set_sd(2.0 * d - 0.5)) >> 1;
#else
    return (int32_t)std::lrint(2.0 * d - 0.5) >> 1;
#endif
}

// std::floor of a float, with the common case of a positive value below
// 2^31 done by one conversion (exact: truncation is floor there, and every
// float from 2^23 on is whole).
inline float floorOfFloat(float v)
{
    if (v > 0.f && v < 2147483648.f) return (float)(int32_t)v;
    return std::floor(v);
}

// truncClamped(v, 0, 65535) for a float: the index into a 65536-entry table.
inline int32_t tableIndex(float v)
{
    if (!(v >= 0.f)) return 0; // negatives truncate to 0 or below; NaN gives 0
    if (v >= 65535.f) return 65535;
    return (int32_t)v;
}

// One interpolated stereo frame at position x of a play pair (arrays of
// capacity frames plus the spare ones) of n readable frames. A one-shot pad
// is silent from n - 2 on; a loop pad reads on into the spare frames and is
// silent beyond them. Never reads outside the arrays.
inline void readInterpolated(const float* left, const float* right, int32_t capacity, int32_t n,
                             bool loop, double x, float& l, float& r)
{
    if (!(x > -1e9 && x < 1e9))
    {
        l = r = 0.f;
        return;
    }
    const int32_t ti = (int32_t)x;
    if ((!loop && !(ti < n - 2)) || ti > capacity + 1 || !left)
    {
        l = r = 0.f;
        return;
    }
    const int32_t i = ti < 1 ? 1 : ti;
    // The fraction x - floor(x) (truncation rounds negative x up).
    const double whole = (double)ti;
    const float t = (float)(x < whole ? x - whole + 1.0 : x - whole);
    const InterpolationWeights w(t);
    l = w.apply(left + (i - 1));
    r = w.apply(right + (i - 1));
}

inline void readInterpolated(const StereoBufferPair& b, int32_t n, bool loop, double x, float& l,
                             float& r)
{
    readInterpolated(b.left, b.right, b.capacity, n, loop, x, l, r);
}

// One-shot reads of m frames at positions x (frames where direct[k] is set
// play at rate 1 and read the frame at trunc(x) as it is; direct may be
// null when none is): the samples of readInterpolated, or of the direct
// read, times gain[k], into l and r. Four frames at a time when all four lie
// inside the sample: their weights and sums lane by lane, the same
// operations in the same order.
inline void readOneShotFrames(const float* left, const float* right, int32_t capacity, int32_t n,
                              const double* x, const bool* direct, const float* gain, int32_t m,
                              float* l, float* r)
{
    int32_t k = 0;
#if defined(MORVA_SSE2)
    // Inside: 1 <= x < n - 2 (and below 1e9), where trunc(x) needs no
    // clamping and the fraction is x - trunc(x).
    const double hi = (double)(n - 2) < 1e9 ? (double)(n - 2) : 1e9;
    auto inside = [hi](double v) { return v >= 1.0 && v < hi; };
    if (left && right)
    {
        for (; k + 4 <= m; k += 4)
        {
            if ((direct && (direct[k] || direct[k + 1] || direct[k + 2] || direct[k + 3])) ||
                !inside(x[k]) || !inside(x[k + 1]) || !inside(x[k + 2]) || !inside(x[k + 3]))
            {
                for (int32_t j = k; j < k + 4; ++j)
                {
                    if (direct && direct[j])
                    {
                        const int32_t i = truncToIndex(x[j]);
                        const bool in = i >= 0 && i < n;
                        l[j] = in ? left[i] : 0.f;
                        r[j] = in ? right[i] : 0.f;
                    }
                    else
                        readInterpolated(left, right, capacity, n, false, x[j], l[j], r[j]);
                    l[j] *= gain[j];
                    r[j] *= gain[j];
                }
                continue;
            }
            const __m128d x01 = _mm_loadu_pd(x + k), x23 = _mm_loadu_pd(x + k + 2);
            const __m128i i01 = _mm_cvttpd_epi32(x01), i23 = _mm_cvttpd_epi32(x23);
            const __m128d f01 = _mm_sub_pd(x01, _mm_cvtepi32_pd(i01));
            const __m128d f23 = _mm_sub_pd(x23, _mm_cvtepi32_pd(i23));
            const __m128 t = _mm_movelh_ps(_mm_cvtpd_ps(f01), _mm_cvtpd_ps(f23));
            // The weights of InterpolationWeights, lane by lane.
            const __m128 one = _mm_set1_ps(1.f), two = _mm_set1_ps(2.f), three = _mm_set1_ps(3.f);
            const __m128 h = _mm_mul_ps(_mm_set1_ps(0.5f), t);
            const __m128 g = _mm_mul_ps(h, t);
            const __m128 q = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(g, t), _mm_sub_ps(one, t)),
                                        _mm_sub_ps(three, _mm_mul_ps(two, t)));
            const __m128 wa = _mm_add_ps(_mm_sub_ps(g, h), q);
            const __m128 wb = _mm_sub_ps(_mm_sub_ps(one, _mm_mul_ps(two, g)), _mm_mul_ps(three, q));
            const __m128 wc = _mm_add_ps(_mm_add_ps(h, g), _mm_mul_ps(three, q));
            const __m128 wd = _mm_xor_ps(q, _mm_set1_ps(-0.f)); // -q
            const int32_t i0 = _mm_cvtsi128_si32(i01),
                          i1 = _mm_cvtsi128_si32(_mm_srli_si128(i01, 4));
            const int32_t i2 = _mm_cvtsi128_si32(i23),
                          i3 = _mm_cvtsi128_si32(_mm_srli_si128(i23, 4));
            for (int c = 0; c < 2; ++c)
            {
                const float* s = c == 0 ? left : right;
                __m128 s0 = _mm_loadu_ps(s + i0 - 1), s1 = _mm_loadu_ps(s + i1 - 1);
                __m128 s2 = _mm_loadu_ps(s + i2 - 1), s3 = _mm_loadu_ps(s + i3 - 1);
                _MM_TRANSPOSE4_PS(s0, s1, s2, s3);
                const __m128 v = _mm_add_ps(_mm_add_ps(_mm_mul_ps(wa, s0), _mm_mul_ps(wd, s3)),
                                            _mm_add_ps(_mm_mul_ps(wb, s1), _mm_mul_ps(wc, s2)));
                _mm_storeu_ps(c == 0 ? l + k : r + k, _mm_mul_ps(v, _mm_loadu_ps(gain + k)));
            }
        }
    }
#endif
    for (; k < m; ++k)
    {
        if (direct && direct[k])
        {
            const int32_t i = truncToIndex(x[k]);
            const bool in = i >= 0 && i < n && left;
            l[k] = in ? left[i] : 0.f;
            r[k] = in ? right[i] : 0.f;
        }
        else
            readInterpolated(left, right, capacity, n, false, x[k], l[k], r[k]);
        l[k] *= gain[k];
        r[k] *= gain[k];
    }
}

// A loop voice past its slice end E holds the value at E for the first L
// frames, then steps on by L (L the voice length). With no length it holds.
inline double holdPastSliceEnd(double x, int32_t sliceEnd, int32_t length)
{
    const double e0 = (double)sliceEnd;
    if (!(x > e0)) return x;
    double e = x - e0;
    if (length <= 0) return e0;
    const double len = (double)length;
    if (e > len)
    {
        e = std::fmod(e, len);
        if (e == 0) e = len;
    }
    return x - e;
}

// A start moved by the LFO stays inside [0, n - 128] (0 for short samples).
inline int32_t clampStart(int64_t v, int32_t n)
{
    const int64_t hi = n > 128 ? n - 128 : 0;
    if (v > hi) v = hi;
    if (v < 0) v = 0;
    return (int32_t)v;
}

struct EnvelopeFit
{
    int32_t attack, decay, hold, release;
    int32_t total; // the four lengths before any scaling
};

// The envelope lengths (frames, scaled by m) fitted into the `avail` frames
// from the start to the end of the sample.
inline EnvelopeFit fitEnvelope(int32_t avail, float m, int32_t atk, int32_t dec, int32_t hld,
                               int32_t rel)
{
    if (avail < 1) avail = 1;
    auto scaled = [m](int32_t v) { return (int64_t)truncToIndex((double)(m * (float)v)); };
    int64_t a = scaled(atk);
    if (a > avail) a = avail - 1;
    if (a < 16) a = 0;
    int64_t d = scaled(dec);
    if (a + d > avail) d = avail - a - 1;
    if (d < 1) d = 1;
    int64_t h = scaled(hld);
    if (a + d + h > avail) h = avail - a - d - 1;
    if (h < 1) h = 1;
    int64_t r = scaled(rel);
    if (r < 32) r = 32;
    const int64_t q = a + d + h + r;
    if (avail + 2 < q)
    {
        const float f = (float)q / (float)(2 * q - avail);
        a = truncToIndex((double)((float)a * f));
        d = truncToIndex((double)((float)d * f));
        h = truncToIndex((double)((float)h * f));
        r = truncToIndex((double)((float)r * f));
    }
    auto to32 = [](int64_t v) { return (int32_t)(v > 2147483647 ? 2147483647 : (v < 0 ? 0 : v)); };
    return {to32(a), to32(d), to32(h), to32(r), to32(q)};
}

} // namespace morva::voice
