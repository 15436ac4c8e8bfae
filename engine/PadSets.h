// Sets of pads as masks (bit p for pad p), from the engine's per-pad arrays
// in a few vector operations, walked in ascending order: the render loop and
// the sequencer visit only the pads that have work.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/VoiceMath.h" // (MORVA_SSE2)
#include "state/EngineTypes.h"

namespace morva::pads
{

static_assert(kNumPads == 16 && sizeof(bool) == 1);

// The lowest member of a set that is not empty (also for sets of outputs).
inline int lowest(uint32_t set)
{
    return __builtin_ctz(set);
}

// The pads whose flag is set (not 0).
inline uint32_t with(const uint8_t* flags)
{
#if defined(MORVA_SSE2)
    const __m128i v = _mm_loadu_si128((const __m128i*)flags);
    return (uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) ^ 0xFFFFu;
#else
    uint32_t m = 0;
    for (int p = 0; p < kNumPads; ++p)
        m |= (uint32_t)(flags[p] != 0) << p;
    return m;
#endif
}
inline uint32_t with(const bool* flags)
{
    uint8_t bytes[kNumPads];
    std::memcpy(bytes, flags, sizeof bytes);
    return with(bytes);
}

// Each pad's flag: whether it is in the set.
inline void flag(bool* flags, uint32_t set)
{
    uint8_t bytes[kNumPads];
#if defined(MORVA_SSE2)
    // (The set's low byte to the first eight bytes, its high byte to the
    // others; then each byte's own bit.)
    __m128i x = _mm_cvtsi32_si128((int)set);
    x = _mm_unpacklo_epi8(x, x);
    x = _mm_unpacklo_epi16(x, x);
    x = _mm_unpacklo_epi32(x, x);
    const __m128i bits = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    x = _mm_and_si128(_mm_cmpeq_epi8(_mm_and_si128(x, bits), bits), _mm_set1_epi8(1));
    _mm_storeu_si128((__m128i*)bytes, x);
#else
    for (int p = 0; p < kNumPads; ++p)
        bytes[p] = (uint8_t)((set >> p) & 1u);
#endif
    std::memcpy(flags, bytes, sizeof bytes);
}

// The pads whose a and b are both above 0.
inline uint32_t bothAboveZero(const int32_t* a, const int32_t* b)
{
    uint32_t m = 0;
#if defined(MORVA_SSE2)
    const __m128i zero = _mm_setzero_si128();
    for (int p = 0; p < kNumPads; p += 4)
    {
        const __m128i x = _mm_cmpgt_epi32(_mm_loadu_si128((const __m128i*)(a + p)), zero);
        const __m128i y = _mm_cmpgt_epi32(_mm_loadu_si128((const __m128i*)(b + p)), zero);
        m |= (uint32_t)_mm_movemask_ps(_mm_castsi128_ps(_mm_and_si128(x, y))) << p;
    }
#else
    for (int p = 0; p < kNumPads; ++p)
        m |= (uint32_t)(a[p] > 0 && b[p] > 0) << p;
#endif
    return m;
}

// The pads whose step at position pos is no new step after last[p]: the
// same step, or (micro-timing moving back by one) the one before it.
inline uint32_t stayingAt(int32_t pos, const int32_t* last)
{
    uint32_t m = 0;
#if defined(MORVA_SSE2)
    const __m128i at = _mm_set1_epi32(pos), none = _mm_set1_epi32(INT32_MIN);
    for (int p = 0; p < kNumPads; p += 4)
    {
        const __m128i l = _mm_loadu_si128((const __m128i*)(last + p));
        const __m128i back = _mm_andnot_si128(
            _mm_cmpeq_epi32(l, none), _mm_cmpeq_epi32(at, _mm_sub_epi32(l, _mm_set1_epi32(1))));
        m |= (uint32_t)_mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(_mm_cmpeq_epi32(at, l), back)))
             << p;
    }
#else
    for (int p = 0; p < kNumPads; ++p)
        m |= (uint32_t)(pos == last[p] || (last[p] != INT32_MIN && pos == last[p] - 1)) << p;
#endif
    return m;
}

} // namespace morva::pads
