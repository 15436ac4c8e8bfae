// Whole-pad and whole-pattern edits (swap, copy, rotate, clear, the level
// lanes on a mode change) and the two 576-column waveform overviews.
#include <cstring>
#include <type_traits>
#include <utility>

#include "common/TextFormat.h"
#include "engine/MorvaDSP.h"

using namespace morva;

namespace
{

// Arrays cannot be assigned with =, so they are copied as raw bytes; an array field must therefore
// have trivially copyable elements.
template <class T> void assignField(T& to, const T& from)
{
    if constexpr (std::is_array_v<T>)
        std::memcpy(&to, &from, sizeof(T));
    else
        to = from;
}

// The first argument is the source, so forEachPadField(e, s, d, CopyField{}) copies pad s onto pad
// d. assignField takes its destination first, hence the reversed order in the call.
struct CopyField
{
    template <class T> void operator()(T& from, T& to) const { assignField(to, from); }
};

struct SwapField
{
    template <class T> void operator()(T& a, T& b) const { std::swap(a, b); }
};

// Copies the frames both arrays hold (with the spare ones) from one pair to
// another; never past the shorter array.
void copyFrames(const StereoBufferPair& from, StereoBufferPair& to)
{
    if (!from.left || !from.right || !to.left || !to.right) return;
    const int32_t frames = from.capacity < to.capacity ? from.capacity : to.capacity;
    // A negative count would turn into a huge size_t. Zero is let through and still copies the
    // spare frames, so an array that is not null must hold kBufferPadFrames floats beyond its
    // capacity.
    if (frames < 0) return;
    const size_t n = ((size_t)frames + kBufferPadFrames) * sizeof(float);
    std::memcpy(to.left, from.left, n);
    std::memcpy(to.right, from.right, n);
}

// Indexed by lane number; clearPattern writes each value to all steps of its lane, so the order
// here must follow the lane order.
constexpr float kDefaultLanes[kNumLanes] = {0.f, 0.f, 0.5f, 0.5f, 0.f, 0.5f, 1.0f, 0.5f, 0.f};

} // namespace

// Everything of a pad that moves with its sample when pads are copied or
// swapped, except the buffers and their lengths. The patterns stay.
template <class Op> static void forEachPadField(MorvaDSP& e, int32_t a, int32_t b, Op op)
{
    // For a copy a is the source and b the destination; for a swap the order makes no difference.
    // A per-pad field that is neither listed here nor handled by copyPad and swapPads stays behind
    // with its old pad number.
    op(e.padNames[a], e.padNames[b]);
    op(e.padFileIndex[a], e.padFileIndex[b]);
    op(e.padFileCount[a], e.padFileCount[b]);
    op(e.padPaths[a], e.padPaths[b]);
    op(e.padSampleKind[a], e.padSampleKind[b]);
    op(e.padSourceRate[a], e.padSourceRate[b]);
    op(e.padSampleLength[a], e.padSampleLength[b]);
    op(e.padLoopBpm[a], e.padLoopBpm[b]);
    op(e.padLoopMode[a], e.padLoopMode[b]);
    op(e.padStretchSemitones[a], e.padStretchSemitones[b]);
    op(e.padSlicePoints[a], e.padSlicePoints[b]);
    op(e.padSlicePointsBackup[a], e.padSlicePointsBackup[b]);
    op(e.padMode[a], e.padMode[b]);
    op(e.padHasSample[a], e.padHasSample[b]);
    op(e.envelopeCurves[a], e.envelopeCurves[b]);
    op(e.padVol[a], e.padVol[b]);
    op(e.volCubed[a], e.volCubed[b]);
    op(e.volSmoothed[a], e.volSmoothed[b]);
    op(e.padPan[a], e.padPan[b]);
    op(e.panSmoothed[a], e.panSmoothed[b]);
    op(e.padPitch[a], e.padPitch[b]);
    op(e.padFine[a], e.padFine[b]);
    op(e.padSemitones[a], e.padSemitones[b]);
    op(e.padBaseRate[a], e.padBaseRate[b]);
    op(e.padAttack[a], e.padAttack[b]);
    op(e.padDecay[a], e.padDecay[b]);
    op(e.padSustain[a], e.padSustain[b]);
    op(e.padHold[a], e.padHold[b]);
    op(e.padRelease[a], e.padRelease[b]);
    op(e.padCut[a], e.padCut[b]);
    op(e.cutoffTarget[a], e.cutoffTarget[b]);
    op(e.cutoffCurrent[a], e.cutoffCurrent[b]);
    op(e.padReso[a], e.padReso[b]);
    op(e.padFilterType[a], e.padFilterType[b]);
    op(e.padFilterSmooth[a], e.padFilterSmooth[b]);
    op(e.cutoffSmoothing[a], e.cutoffSmoothing[b]);
    op(e.padGateValue[a], e.padGateValue[b]);
    op(e.outputPair[a], e.outputPair[b]);
    op(e.padDynamicsOn[a], e.padDynamicsOn[b]);
    op(e.padLfo[a], e.padLfo[b]);
    op(e.padPreCalc[a], e.padPreCalc[b]);
}

void MorvaDSP::clearPattern(int32_t pad, int32_t chain, int32_t pat)
{
    if (pad < 0 || pad >= kNumPads || chain < 0 || chain >= kNumChains || pat < 0 ||
        pat >= kNumPatternsPerChain)
        return;
    PatternRecord& r = pattern(pad, chain, pat);
    for (int s = 0; s < kNumSteps; ++s)
    {
        for (int lane = 0; lane < kNumLanes; ++lane)
            r.lanes[lane][s] = kDefaultLanes[lane];
        r.stepTypes[s] = kStepPlain;
        r.stepEnables[s] = 1;
    }
    r.startValue = 0.f;
    r.startStep = 0;
    r.length = kNumSteps;
}

// Exchanges the two level lanes in every pattern of the pad's current chain, with chain 0 standing
// in for an invalid one. A second call puts them back.
void MorvaDSP::swapStepLanes(int32_t pad)
{
    if (pad < 0 || pad >= kNumPads) return;
    int32_t chain = padChain[pad];
    if (chain < 0 || chain >= kNumChains) chain = 0;
    for (int k = 0; k < kNumPatternsPerChain; ++k)
    {
        PatternRecord& r = pattern(pad, chain, k);
        std::swap(r.lanes[kLaneLevel], r.lanes[kLaneOtherLevel]);
    }
}

// Shifts the selected pad's current pattern by one step, with wrap-around: 1 moves steps later,
// and any other value moves them earlier. Lanes, types and enables all turn together so that a
// step keeps its settings; the full kNumSteps are turned whatever the pattern's length.
void MorvaDSP::rotatePattern(int32_t direction)
{
    if (selectedPad < 0 || selectedPad >= kNumPads) return;
    PatternRecord& r = currentPattern(selectedPad);
    auto rotate = [direction](auto& steps)
    {
        auto& a = steps;
        if (direction == 1)
        {
            // Saved first because the loop overwrites it. Going from the end downwards, each step
            // is read before it is replaced: 1 2 3 4 becomes 4 1 2 3.
            const auto last = a[kNumSteps - 1];
            for (int s = kNumSteps - 1; s > 0; --s)
                a[s] = a[s - 1];
            a[0] = last;
        }
        else
        {
            const auto first = a[0];
            for (int s = 0; s < kNumSteps - 1; ++s)
                a[s] = a[s + 1];
            a[kNumSteps - 1] = first;
        }
    };
    for (auto& lane : r.lanes)
        rotate(lane);
    rotate(r.stepTypes);
    rotate(r.stepEnables);
    setParameter(kCmdRotatePattern, kRotateReloadGrid);
}

void MorvaDSP::copyPad()
{
    const int32_t s = copySourcePad;
    const int32_t d = selectedPad;
    if (s < 0 || s >= kNumPads || d < 0 || d >= kNumPads || s == d) return;

    stopVoice(d);
    resizePlayBuffer(d, padPlayLength[s]);
    resizeSourceBuffer(d, padSourceFrames[s], 0);

    // While this is set overviewSource hands out nothing, so an overview does not pair the new
    // frames with the old length. It is cleared only once both lengths are stored.
    buffersChanging = 1;
    copyFrames(playBuffers[s], playBuffers[d]);
    copyFrames(sourceBuffers[s], sourceBuffers[d]);
    // A destination that could not grow keeps what fits.
    padPlayLength[d] =
        padPlayLength[s] < playBuffers[d].capacity ? padPlayLength[s] : playBuffers[d].capacity;
    // With 50000 source frames and room for 48000, the length becomes 48000, matching what
    // copyFrames could copy.
    padSourceFrames[d] = padSourceFrames[s] < sourceBuffers[d].capacity ? padSourceFrames[s]
                                                                        : sourceBuffers[d].capacity;
    buffersChanging = 0;

    forEachPadField(*this, s, d, CopyField{});
    padFileLists.copyList(s, d);
    updateLfoRate(d);
    updateLfoActive(d);
    updateFilterMode(d);
    setParameter(kMsgRefresh, kRefreshAfterEdit);
}

void MorvaDSP::swapPads(int32_t a, int32_t b)
{
    if (a < 0 || a >= kNumPads || b < 0 || b >= kNumPads || a == b) return;
    // Taken before the pad fields change hands, as the loop below compares it with the state
    // afterwards. Swapping a loop pad with a one-shot changes both pads; swapping two loop pads
    // changes neither.
    const bool wasLoop[2] = {isLoopPad(a), isLoopPad(b)};

    // The sample arrays change hands whole: each pad ends with arrays of
    // exactly its new sample's size, and nothing is copied across lengths.
    stopVoice(a);
    stopVoice(b);
    buffersChanging = 1;
    retimer.padChanged(a);
    retimer.padChanged(b);
    std::swap(playBuffers[a], playBuffers[b]);
    std::swap(sourceBuffers[a], sourceBuffers[b]);
    std::swap(padPlayLength[a], padPlayLength[b]);
    std::swap(padSourceFrames[a], padSourceFrames[b]);
    buffersChanging = 0;

    forEachPadField(*this, a, b, SwapField{});
    padFileLists.swapLists(a, b);
    updateFilterMode(a);
    updateFilterMode(b);

    const int32_t pads[2] = {a, b};
    for (int i = 0; i < 2; ++i)
    {
        const int32_t p = pads[i];
        if (isLoopPad(p) == wasLoop[i]) continue;
        swapStepLanes(p); // its patterns keep the levels of the new mode in lane 0
        stopVoice(p);
        if (worker) worker->renderPreCalc(p, 3);
    }
    for (int32_t p : pads)
    {
        updateLfoRate(p);
        updateLfoActive(p);
    }
    setParameter(kMsgRefresh, kRefreshAfterEdit);
}

// For a loop pad a slice point is an offset from an even sixteenth of the sample, so zeros give
// equal slices: in 16000 frames slice 3 starts at 3000. For a one-shot pad point 0 is a plain
// position, and zero is the sample's start.
void MorvaDSP::clearSlicePoints(int32_t pad)
{
    if (pad < 0 || pad >= kNumPads) return;
    for (int s = 0; s < 16; ++s)
        padSlicePoints[pad][s] = 0;
}

void MorvaDSP::notifyPadHit(int32_t pad, int32_t level)
{
    if (pad < 0 || pad >= kNumPads) return;
    setParameter(kParamPadLight + pad, (float)level);
}

// Callers test left to learn whether there is anything to draw, so the early returns rely on a
// fresh OverviewSource having it null. length sets the scale of the picture, while limit, the
// smaller of length and capacity, bounds what may be read.
MorvaDSP::OverviewSource MorvaDSP::overviewSource() const
{
    OverviewSource source;
    if (buffersChanging) return source;
    const int32_t sel = selectedPad;
    if (sel < 0 || sel >= kNumPads) return source;
    const StereoBufferPair& pair = playBuffers[sel];
    const int32_t length = padPlayLength[sel];
    const int32_t limit = length < pair.capacity ? length : pair.capacity;
    if (!pair.left || limit <= 0) return source;
    source.pad = sel;
    source.left = pair.left;
    source.length = length;
    source.limit = limit;
    return source;
}

void MorvaDSP::computeOverview()
{
    const OverviewSource source = overviewSource();
    // The previous overview stays in place when there is no source.
    if (!source.left) return;
    const int32_t length = source.length;
    const int32_t limit = source.limit;

    const float b = (float)length / (float)kOverviewColumns;
    const int32_t c = truncToInt((double)b);
    for (int i = 0; i < kOverviewColumns; ++i)
    {
        const int32_t start = truncToInt((double)((float)i * b));
        float hi = -1.f;
        float lo = 1.f;
        // Each column reads c + 1 frames, so truncated starts leave no gaps. With 1000 frames b is
        // about 1.74 and c is 1: column 1 reads frames 1 and 2, column 2 reads 3 and 4. With fewer
        // frames than columns, neighbours share a frame.
        for (int32_t f = start; f <= start + c && f < limit; ++f)
        {
            const float v = source.left[f];
            if (v > hi) hi = v;
            if (v < lo) lo = v;
        }
        padOverviewMax[i] = hi;
        padOverviewMin[i] = lo;
    }
}

void MorvaDSP::computeSliceOverview()
{
    const OverviewSource source = overviewSource();
    if (!source.left) return;
    const int32_t sel = source.pad;
    const int32_t length = source.length;
    const int32_t limit = source.limit;

    const float n = (float)length;
    const bool loop = isLoopPad(sel);
    float w;
    float origin; // where column 0 starts, or where column 288 starts for a one-shot pad
    if (loop)
    {
        // 1/64 of the sample, centred on the selected slice's start.
        int32_t slice = selectedSlice;
        if (slice < 0) slice = 0;
        if (slice > 15) slice = 15;
        // With n = 73728, w is 2 frames per column and the window is 1152 frames wide. Slice 2
        // with offset 0 starts at 9216, so origin is 8640 and column 288 lands on the slice start.
        w = n / (float)kOverviewColumns / 64.f;
        origin = (float)slice * (n / 16.f) + (float)padSlicePoints[sel][slice] - n / 128.f;
    }
    else
    {
        // At zoom 1 the columns span twice the sample, so the half right of column 288 holds
        // exactly one sample length.
        w = zoom * zoom * 2.f * n / (float)kOverviewColumns;
        // Written as a negation so that NaN is caught too. The upper bound comes second and wins
        // for very short samples: 12 frames give 0.1, not 0.25.
        if (!(w >= 0.25f)) w = 0.25f;
        if (w > n / 120.f) w = n / 120.f;
        origin = (float)padSlicePoints[sel][0];
    }
    // One frame more than the whole part of w, so neighbouring columns leave no frame out and even
    // w = 0.25 reads one.
    const int32_t span = truncToInt((double)w) + 1;

    for (int i = 0; i < kOverviewColumns; ++i)
    {
        const int32_t start =
            loop ? truncToInt((double)(origin + w * (float)i))
                 : truncToInt((double)(w * (float)(i - 288))) + truncToInt((double)origin);
        // For a one-shot pad with point 0 at zero and w = 2, column 287 would start at frame -2,
        // so the left half stays empty.
        if (start < 0 || start >= limit)
        {
            sliceOverviewMax[i] = 2.f; // drawn as empty
            sliceOverviewMin[i] = -2.f;
            continue;
        }
        float hi = -1.f;
        float lo = 1.f;
        for (int32_t f = start; f < start + span && f < limit; ++f)
        {
            const float v = source.left[f];
            if (v > hi) hi = v;
            if (v < lo) lo = v;
        }
        sliceOverviewMax[i] = hi;
        sliceOverviewMin[i] = lo;
    }
}
