// Duration and pitch through the TimeStretcher: the loop time stretch (the
// first stage of a loop pad in stretch mode) and the Pitch and Stretch values.
// Audio goes through the stretcher in fixed blocks; what comes out is
// appended to the working pair, never beyond it.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "files/FileEngine.h"
#include "files/PreCalcRenderer.h"
#include "files/PreCalcStageMath.h"
#include "files/PreCalcStages.h"
#include "files/TimeStretcher.h"

namespace morva
{

using namespace stage;

namespace
{

constexpr uint32_t kBlockFrames = 1024;
constexpr int32_t kFadeFrames = 198;

// Appends what the stretcher delivers to the working pair at a cursor that
// stops at `limit` frames; frames beyond it are dropped. With skipQuiet set,
// frames are dropped until the first one with a sample outside +-0.001 (the
// stretcher's own latency and the lead-in).
struct Receiver
{
    PreCalcJob& job;
    int32_t limit;
    int32_t cursor = 0;
    int64_t received = 0;
    bool skipQuiet = false;
    float buffer[2 * kBlockFrames];

    void drain(TimeStretcher& st, uint32_t block)
    {
        for (;;)
        {
            uint32_t got = st.receiveSamples(buffer, block);
            if (got == 0) return;
            if (got > block) got = block;
            received += got;
            for (uint32_t i = 0; i < got; ++i)
            {
                const float l = buffer[2 * i], r = buffer[2 * i + 1];
                if (skipQuiet)
                {
                    if (std::fabs(l) <= 0.001f && std::fabs(r) <= 0.001f) continue;
                    skipQuiet = false;
                }
                if (cursor >= limit) continue;
                job.left[cursor] = l;
                job.right[cursor] = r;
                ++cursor;
            }
        }
    }
};

void applySettings(TimeStretcher& st, int32_t seq, int32_t win, int32_t ovl)
{
    st.setSetting(kStretchQuickSeek, 0);
    st.setSetting(kStretchSequenceMs, seq);
    st.setSetting(kStretchSeekWindowMs, win);
    st.setSetting(kStretchOverlapMs, ovl);
}

} // namespace

void preCalcLoopTimeStretch(PreCalcJob& job)
{
    std::unique_ptr<TimeStretcher> st = makeTimeStretcher();
    if (st) preCalcLoopTimeStretch(job, *st);
}

void preCalcLoopTimeStretch(PreCalcJob& job, TimeStretcher& st)
{
    const int32_t N = renderLength(job);
    const double t = job.len.t;
    if (N == 0 || !(t > 0.0) || !std::isfinite(t)) return;
    const int64_t F = job.len.F;
    const int64_t readable =
        (job.sourceLeft && job.sourceRight) ? std::max(0, job.sourceReadable) : 0;

    st.setSampleRate((uint32_t)std::max(1.f, job.s));
    st.setPitchSemiTones(job.dsp.padStretchSemitones[job.pad]);
    const float rate = (job.s / job.e) * job.len.P;
    if (rate != 1.f) st.setRate(rate);
    st.setChannels(2);
    st.setTempo((float)t);
    applySettings(st, job.dsp.fftLengthMs, job.dsp.fftWindowMs, job.dsp.fftOverlapMs);
    st.clear();

    float block[2 * kBlockFrames];
    std::memset(block, 0, sizeof block);
    const double lead = 512.0 / t;
    const uint32_t leadIn = lead >= (double)kBlockFrames ? kBlockFrames : (uint32_t)lead;
    if (leadIn > 0) st.putSamples(block, leadIn);

    // The whole source, less its last frame, then silence for the tail.
    Receiver out{job, job.capacity};
    for (int64_t b = 0; b < F + (int64_t)kBlockFrames; b += kBlockFrames)
    {
        for (uint32_t i = 0; i < kBlockFrames; ++i)
        {
            const int64_t src = b + i;
            const bool take = src <= F - 2 && src < readable;
            block[2 * i] = take ? job.sourceLeft[src] : 0.f;
            block[2 * i + 1] = take ? job.sourceRight[src] : 0.f;
        }
        st.putSamples(block, kBlockFrames);
        out.drain(st, kBlockFrames);
    }
    st.flush();
    out.drain(st, kBlockFrames);

    for (int32_t i = out.cursor; i < N; ++i)
        job.left[i] = job.right[i] = 0.f;

    // Fade-out over the last frames received (those within the pair).
    if (out.received > 1000)
        for (int32_t k = 0; k < kFadeFrames; ++k)
        {
            const int64_t i = (int64_t)out.cursor - 195 + k;
            if (i < 0 || i >= job.capacity) continue;
            const float g = 1.f - (float)k / (float)kFadeFrames;
            job.left[i] *= g;
            job.right[i] *= g;
        }
}

bool preCalcPitchStretch(PreCalcJob& job)
{
    std::unique_ptr<TimeStretcher> st = makeTimeStretcher();
    if (!st) return true; // nothing to stretch with: the sample stays as it is
    return preCalcPitchStretch(job, *st);
}

bool preCalcPitchStretch(PreCalcJob& job, TimeStretcher& st)
{
    const float stretch = value01(job.settings.stretch, 0.5f);
    const float pitchValue = value01(job.settings.pitch, 0.5f);
    if (stretch == 0.5f && pitchValue == 0.5f) return true;
    const int32_t oldN = renderLength(job);
    if (oldN == 0) return true;

    // Tempo: above 0.5 slower (down to 2^(-32/12)), below faster.
    const float sigma = (0.5f - stretch) * 64.f;
    const float T = semitoneFactor(sigma);
    const int32_t k = (int32_t)((pitchValue - 0.5f) * 96.f + 0.5f);
    const float pitch = std::max(0.01f, semitoneFactor((float)k));

    // A one-shot slowed down grows to hold its new length.
    int32_t N = oldN;
    if (job.kind == PreCalcKind::OneShot && stretch > 0.5f)
    {
        const int64_t grown =
            std::min<int64_t>((int64_t)((double)oldN / (double)T), job.dsp.maxBufferFrames);
        if (grown > N && growWorkingPair(job, (int32_t)grown)) N = (int32_t)grown;
        job.len.N = N;
        if (!job.detached)
        {
            job.dsp.padSampleLength[job.pad] = (float)N;
            job.dsp.resizePlayBuffer(job.pad, N);
        }
    }

    // The sequence is at most a quarter of the sample, the window at most
    // the sequence, the overlap below the window.
    int64_t ms = (int64_t)(job.e / 1000.f);
    if (ms < 1) ms = 1;
    int64_t seq = job.dsp.fftLengthMs, win = job.dsp.fftWindowMs, ovl = job.dsp.fftOverlapMs;
    if (ms * seq > N / 4) seq = std::max<int64_t>(4, (N / 4) / ms);
    if (win > seq) win = seq / 2;
    if (ovl >= win) ovl = win / 2;
    if (ovl < 0) return false;

    // The input: the working pair as it was (the output overwrites it).
    float* inL = (float*)std::malloc((size_t)oldN * sizeof(float));
    float* inR = (float*)std::malloc((size_t)oldN * sizeof(float));
    if (!inL || !inR)
    {
        std::free(inL);
        std::free(inR);
        return true;
    }
    std::memcpy(inL, job.left, (size_t)oldN * sizeof(float));
    std::memcpy(inR, job.right, (size_t)oldN * sizeof(float));

    const uint32_t B = (uint32_t)std::min<int32_t>((int32_t)kBlockFrames, N);
    st.clear();
    st.setSampleRate((uint32_t)std::max(1.f, job.e));
    st.setChannels(2);
    st.setPitch(pitch);
    st.setTempo(T);
    applySettings(st, (int32_t)seq, (int32_t)win, (int32_t)ovl);

    Receiver out{job, N};
    float block[2 * kBlockFrames];
    std::memset(block, 0, sizeof block);
    st.putSamples(block, B);
    st.receiveSamples(out.buffer, B); // the lead-in's first frames are not kept

    out.skipQuiet = true;
    for (int64_t b = 0; b < N; b += B)
    {
        for (uint32_t i = 0; i < B; ++i)
        {
            const int64_t src = b + i;
            block[2 * i] = src < oldN ? inL[src] : 0.f;
            block[2 * i + 1] = src < oldN ? inR[src] : 0.f;
        }
        st.putSamples(block, B);
        out.drain(st, B);
    }
    st.flush();
    out.skipQuiet = false;
    out.drain(st, B);
    std::free(inL);
    std::free(inR);

    int32_t cursor = out.cursor;
    for (int32_t i = cursor; i < N; ++i)
        job.left[i] = job.right[i] = 0.f;

    // Leading silence: the output starts at the last frame of the run of
    // exactly silent frames it begins with.
    int32_t z = 0;
    while (z < N && job.left[z] == 0.f && job.right[z] == 0.f)
        ++z;
    z = z > 0 ? z - 1 : 0;
    if (z > 0)
    {
        std::memmove(job.left, job.left + z, (size_t)(N - z) * sizeof(float));
        std::memmove(job.right, job.right + z, (size_t)(N - z) * sizeof(float));
        std::fill(job.left + (N - z), job.left + N, 0.f);
        std::fill(job.right + (N - z), job.right + N, 0.f);
        cursor = std::max(0, cursor - z);
    }

    // Fade-out of the last 198 frames of sound.
    if (cursor > 1000) cursor -= kFadeFrames;
    const double reference =
        job.kind == PreCalcKind::Loop ? (double)job.len.Lc / job.len.t : (double)job.len.Lc;
    if (cursor > 0 && reference > kFadeFrames)
        for (int32_t k2 = 0; k2 < kFadeFrames && cursor + k2 < N; ++k2)
        {
            const float g = std::cos((float)k2 / (float)kFadeFrames * kPi / 2.f);
            job.left[cursor + k2] *= g;
            job.right[cursor + k2] *= g;
        }
    return true;
}

} // namespace morva
