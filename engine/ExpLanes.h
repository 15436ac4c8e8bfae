// The C library's single-precision exponential four lanes at a time, for
// the filters' cutoff mapping at the control tick.
//
// With the GNU C library (since version 2.28) expf works in double
// precision: x / ln 2 = (k + r) / 32 with k whole, exp(x) = 2^(k / 32) x
// 2^(r / 32), the first power from a table of 32, the second a cubic in r,
// rounded to float at the end. expLanes takes the same steps on two lanes
// of doubles at a time, and so gives expf's bits for every argument from
// kExpLanesLow up to below kExpLanesHigh (every float of that range is
// checked against std::exp by the filter tests); lanes outside that range,
// NaN among them, take std::exp itself. Elsewhere there is no expLanes, and
// the callers take std::exp lane by lane.
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/VoiceMath.h" // (MORVA_SSE2)

#if defined(MORVA_SSE2) && defined(__GLIBC__)
#define MORVA_EXP_LANES 1

namespace morva::voice
{

constexpr float kExpLanesLow = 2.5f, kExpLanesHigh = 10.5f;

// 2^(i / 32) as double bits, less i << 47 (the exponent that the whole
// part of k / 32 adds back).
alignas(16) inline constexpr uint64_t kExpTable[32] = {
    0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51,
    0x3fef72b83c7d517b, 0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1,
    0x3fef06fe0a31b715, 0x3feef1a7373aa9cb, 0x3feedea64c123422, 0x3feece086061892d,
    0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429, 0x3feea47eb03a5585,
    0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
    0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d,
    0x3feee89f995ad3ad, 0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069,
    0x3fef5818dcfba487, 0x3fef7c97337b9b5f, 0x3fefa4afa2a490da, 0x3fefd0765b6e4540,
};

// exp(x) on two lanes, before the rounding to float.
inline __m128d expPair(__m128d x)
{
    const __m128d shift = _mm_set1_pd(0x1.8p+52); // (adding it rounds to a whole)
    const __m128d z = _mm_mul_pd(_mm_set1_pd(0x1.71547652b82fep+0 * 32), x);
    const __m128d shifted = _mm_add_pd(z, shift);
    const __m128d r = _mm_sub_pd(z, _mm_sub_pd(shifted, shift));
    const __m128i k = _mm_castpd_si128(shifted); // k in the low bits
    const int32_t k0 = _mm_cvtsi128_si32(k) & 31;
    const int32_t k1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(k, _MM_SHUFFLE(3, 2, 3, 2))) & 31;
    const __m128i t = _mm_unpacklo_epi64(_mm_loadl_epi64((const __m128i*)&kExpTable[k0]),
                                         _mm_loadl_epi64((const __m128i*)&kExpTable[k1]));
    const __m128d s = _mm_castsi128_pd(_mm_add_epi64(t, _mm_slli_epi64(k, 47)));
    const __m128d c0 = _mm_set1_pd(0x1.c6af84b912394p-5 / 32 / 32 / 32);
    const __m128d c1 = _mm_set1_pd(0x1.ebfce50fac4f3p-3 / 32 / 32);
    const __m128d c2 = _mm_set1_pd(0x1.62e42ff0c52d6p-1 / 32);
    const __m128d cubic = _mm_add_pd(_mm_mul_pd(c0, r), c1);
    const __m128d y = _mm_add_pd(_mm_mul_pd(c2, r), _mm_set1_pd(1.0));
    return _mm_mul_pd(_mm_add_pd(_mm_mul_pd(cubic, _mm_mul_pd(r, r)), y), s);
}

// std::exp of each lane of x.
inline __m128 expLanes(__m128 x)
{
    const __m128 y = _mm_movelh_ps(_mm_cvtpd_ps(expPair(_mm_cvtps_pd(x))),
                                   _mm_cvtpd_ps(expPair(_mm_cvtps_pd(_mm_movehl_ps(x, x)))));
    const __m128 in = _mm_and_ps(_mm_cmpge_ps(x, _mm_set1_ps(kExpLanesLow)),
                                 _mm_cmplt_ps(x, _mm_set1_ps(kExpLanesHigh)));
    const int out = ~_mm_movemask_ps(in) & 15;
    if (!out) return y;
    alignas(16) float xs[4], ys[4];
    _mm_store_ps(xs, x);
    _mm_store_ps(ys, y);
    for (int i = 0; i < 4; ++i)
        if ((out >> i) & 1) ys[i] = std::exp(xs[i]);
    return _mm_load_ps(ys);
}

} // namespace morva::voice

#endif
