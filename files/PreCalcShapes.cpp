// The waveform and filter effects, in the renderer's order: the half-cycle
// resynthesis (Sin, Saw, Sqr, Tri), Snap, Fuzz and Sub. The filters run at
// the pad's source rate, two ticks per frame.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "files/PreCalcRenderer.h"
#include "files/PreCalcStageMath.h"
#include "files/PreCalcStages.h"

namespace morva
{

using namespace stage;

namespace
{

enum FilterSlot
{
    kFilterA, // Snap and Fuzz, left
    kFilterB, // Snap and Fuzz, right
    kFilterC, // Sub: low-pass of the input, left
    kFilterD, // right
    kFilterE, // Sub: low-pass of the sub signal, left
    kFilterG, // right
};

StateVariableFilter& filter(PreCalcJob& job, FilterSlot slot)
{
    return job.state.preCalcFilters[slot];
}

// One half-cycle shape: its weight w (-1..1) and amount (w, or a tiny
// positive number when w is negative: the shape is added inverted without
// taking level from the dry signal; none at all when w is 0).
struct Shape
{
    float w;
    float amount;
    explicit Shape(float value)
    {
        w = (value - 0.5f) * 2.f;
        amount = w >= 0.f ? w : 0.000000001f;
    }
};

} // namespace

void preCalcHalfCycleShapes(PreCalcJob& job)
{
    const PreCalcSettings& v = job.settings;
    const float vSin = value01(v.sine, 0.5f), vSaw = value01(v.saw, 0.5f);
    const float vSqr = value01(v.square, 0.5f), vTri = value01(v.triangle, 0.5f);
    const int32_t n = renderLength(job);
    if ((vSin == 0.5f && vSaw == 0.5f && vSqr == 0.5f && vTri == 0.5f) || n == 0) return;

    // The ends are limited, and the last 80 frames fade out, so that the last
    // half-cycle ends at 0.
    for (float* ch : {job.left, job.right})
    {
        for (int32_t i = 0; i < 80 && i < n; ++i)
            ch[i] = limit1(ch[i]);
        for (int32_t i = 0; i < 80 && n - 1 - i >= 0; ++i)
            ch[n - 1 - i] = limit1(ch[n - 1 - i]) * ((float)i / 80.f);
    }

    const Shape sin(vSin), saw(vSaw), sqr(vSqr), tri(vTri);
    const float dry = std::max(0.f, 1.f - (tri.amount + sin.amount + sqr.amount + saw.amount));

    for (float* ch : {job.left, job.right})
    {
        int32_t j0 = 0;
        while (j0 < n)
        {
            const bool positive = ch[j0] >= 0.f;
            float peak = 0.f;
            int32_t j = j0 + 1;
            for (; j < n && (ch[j] >= 0.f) == positive; ++j)
                peak = positive ? std::max(peak, ch[j]) : std::min(peak, ch[j]);
            const int32_t len = j - j0;
            const float inc = 1.f / (float)len;
            for (int32_t k = 0; k < len; ++k)
            {
                const float x = (float)k * inc;
                float y = ch[j0 + k] * dry;
                if (saw.amount > 0.f) y += (peak > 0.f ? x : 1.f - x) * saw.w * peak;
                if (tri.amount > 0.f) y += (1.f - std::fabs(2.f * x - 1.f)) * tri.w * peak;
                if (sqr.amount > 0.f) y += peak * sqr.w;
                if (sin.amount > 0.f) y += peak * sin.w * std::sin(kPi * x);
                ch[j0 + k] = limit1(y);
            }
            j0 = j;
        }
    }
}

void preCalcSnap(PreCalcJob& job)
{
    const float v = value01(job.settings.snap, 0.5f);
    const int32_t n = renderLength(job);
    if (v == 0.5f || n <= 32) return;

    float sigma = (v - 0.5f) * 1.99f;
    int32_t M = std::max(1, (int32_t)job.s) / 459;
    if (std::fabs(sigma) > 0.5f)
    {
        M = (int32_t)((float)M + 4.f * (float)M * (std::fabs(sigma) - 0.5f));
        sigma = sigma < 0.f ? -0.5f : 0.5f;
    }
    const float D = 3.f * sigma / (1.f - sigma); // -1 .. 3

    StateVariableFilter& A = filter(job, kFilterA);
    StateVariableFilter& B = filter(job, kFilterB);
    resetFilter(A, 110.f, 0.01f, job.s);
    resetFilter(B, 110.f, 0.01f, job.s);

    if (n < M + M / 3) M = n - M / 3;
    if (M < 1) M = 1; // a short sample at a high source rate

    int32_t i0 = 0;
    while (i0 < n && !(std::fabs(job.left[i0]) >= 0.003f || std::fabs(job.right[i0]) >= 0.003f))
        ++i0;
    if (i0 >= n) return; // silent: no onset

    const int64_t end = std::min<int64_t>((int64_t)i0 + 2 * (int64_t)M, n);
    for (int32_t i = i0; i < end; ++i)
    {
        filterStep(A, job.left[i]);
        filterStep(B, job.right[i]);
        const float zl = saturate(A.high * 0.975f, D);
        const float zr = saturate(B.high * 0.975f, D);
        if (i < i0 + M)
        {
            job.left[i] = zl;
            job.right[i] = zr;
        }
        else
        {
            // (An input sample that is not a number is silence here too.)
            const float g = (float)(i - i0 - M) / (float)M;
            job.left[i] = g * finiteOr0(job.left[i]) + (1.f - g) * zl;
            job.right[i] = g * finiteOr0(job.right[i]) + (1.f - g) * zr;
        }
    }
}

void preCalcFuzz(PreCalcJob& job)
{
    const float v = value01(job.settings.fuzz, 0.5f);
    const int32_t n = renderLength(job);
    if (v == 0.5f || n == 0) return;
    const float phi = (v - 0.5f) * 1.99f;
    const float K = 2.f * phi / (1.f - phi); // about -1 .. 398

    StateVariableFilter& A = filter(job, kFilterA);
    StateVariableFilter& B = filter(job, kFilterB);
    resetFilter(A, 42.f, 0.02f, job.s);
    resetFilter(B, 42.f, 0.02f, job.s);
    for (int32_t i = 0; i < n; ++i)
    {
        filterStep(A, job.left[i]);
        filterStep(B, job.right[i]);
        job.left[i] = saturate(A.high, K);
        job.right[i] = saturate(B.high, K);
    }
}

void preCalcSub(PreCalcJob& job)
{
    const float v = value01(job.settings.sub, 0.5f);
    const int32_t n = renderLength(job);
    if (v == 0.5f || n == 0) return;
    const float w = (v - 0.5f) * 2.f;
    const float a = std::fabs(w);
    const float cutoff = w >= 0.f ? 240.f : 130.f;

    StateVariableFilter* f[4] = {&filter(job, kFilterC), &filter(job, kFilterD),
                                 &filter(job, kFilterE), &filter(job, kFilterG)};
    for (StateVariableFilter* x : f)
        resetFilter(*x, cutoff, 0.1f, job.s);

    // Low-passed input, then the sub signal in the same arrays.
    const size_t count = (size_t)n + 2;
    float* lowL = (float*)std::calloc(count, sizeof(float));
    float* lowR = (float*)std::calloc(count, sizeof(float));
    float* subL = (float*)std::calloc(count, sizeof(float));
    float* subR = (float*)std::calloc(count, sizeof(float));
    if (lowL && lowR && subL && subR)
    {
        for (int32_t i = 0; i < n; ++i)
        {
            filterStep(*f[0], job.left[i]);
            filterStep(*f[1], job.right[i]);
            lowL[i] = f[0]->low;
            lowR[i] = f[1]->low;
        }
        const float gDry = std::max(0.f, std::cos(a * kPi / 2.f));

        // Segments of two full cycles (four runs of alternating sign) carry
        // one sine period: an octave down, at the peak of the two runs that
        // share the segment's first sign.
        const float* lows[2] = {lowL, lowR};
        float* subs[2] = {subL, subR};
        for (int ch = 0; ch < 2; ++ch)
        {
            const float* low = lows[ch];
            float* sub = subs[ch];
            int32_t j0 = 0;
            while (j0 < n)
            {
                const bool S = low[j0] >= 0.f;
                float peak = 0.f;
                int32_t j = j0;
                for (int run = 0; run < 4; ++run)
                {
                    const bool sign = (run % 2 == 0) ? S : !S;
                    for (; j < n && (low[j] >= 0.f) == sign; ++j)
                        if (run % 2 == 0)
                            peak = S ? std::max(peak, low[j]) : std::min(peak, low[j]);
                }
                const int32_t len = j - j0;
                for (int32_t k = 0; k < len; ++k)
                    sub[j0 + k] = limit1(peak * a * std::sin(2.f * kPi * (float)k / (float)len));
                j0 = j;
            }
        }

        for (int32_t i = 0; i < n; ++i)
        {
            filterStep(*f[2], subL[i]);
            filterStep(*f[3], subR[i]);
            job.left[i] = limit1(job.left[i] * gDry + f[2]->low);
            job.right[i] = limit1(job.right[i] * gDry + f[3]->low);
        }
        // The closing fade over the last 400 frames (within the sample).
        for (int32_t m = 1; m < 400 && n - m >= 0; ++m)
        {
            const float g = (float)m / 400.f;
            job.left[n - m] = limit1(job.left[n - m]) * g;
            job.right[n - m] = limit1(job.right[n - m]) * g;
        }
    }
    std::free(lowL);
    std::free(lowR);
    std::free(subL);
    std::free(subR);
}

} // namespace morva
