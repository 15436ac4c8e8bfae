// Pattern, step and chain editing: the private indices through which the step
// grid, the pattern and sequence selectors and the chain buttons edit the
// pattern bank. The clipboard commands are in Clipboard.cpp.
//
// Every value that becomes a pad, chain, pattern, step or lane number is
// clamped into its range (NaN counts as 0), and every start and length written
// here keeps start + length within the 16 steps.
#include <cmath>
#include <cstring>

#include "common/TextFormat.h"
#include "engine/MorvaDSP.h"

using namespace morva;

namespace
{

// trunc(a + 0.5) with a first stored as a float.
int32_t nearest(float a)
{
    // Rounds halves up for values from 0: 8 * 0.3125 = 2.5 gives 3. Negative results are left to
    // the callers, which clamp.
    return truncToInt((double)(a + 0.5f));
}

// A stored chain number outside the range reads as chain 0, so the result can index the chain
// tables directly.
int32_t chainOf(const MorvaState& s, int32_t pad)
{
    const int32_t c = s.padChain[pad];
    return c < 0 || c >= kNumChains ? 0 : c;
}

// Unlike chainOf, this goes to the nearer end: a negative number gives the first pattern, one too
// large the last.
int32_t patternOf(int32_t pattern)
{
    return pattern < 0 ? 0 : pattern >= kNumPatternsPerChain ? kNumPatternsPerChain - 1 : pattern;
}

// The start step that a start value gives, 0..15.
int32_t startStepOf(float v)
{
    // A value of 0.5 gives step 8; 1.0 gives 16, which the clamp brings back to 15.
    return truncClamped((double)(16.f * v), 0, kNumSteps - 1);
}

// The result is at least 1 whatever the record holds. The fill query divides by it and
// grooveFromPattern takes a remainder by it, so 0 must not come out.
int32_t lengthOf(const PatternRecord& r)
{
    return r.length < 1 ? 1 : r.length > kNumSteps ? kNumSteps : r.length;
}

// Start moved with the end kept where it was.
void setStartAdjusted(PatternRecord& r, float v)
{
    const int32_t old = r.startStep < 0 ? 0 : r.startStep > 15 ? 15 : r.startStep;
    const int32_t start = startStepOf(v);
    // The end is old start plus length, so the new length is what is left from the new start.
    // Start 4 with length 8 ends at 12: moved to 6 the length becomes 6, moved to 0 it becomes 12.
    int32_t length = r.length + old - start;
    if (length > kNumSteps) length = kNumSteps;
    if (start + length > kNumSteps) length = kNumSteps - start;
    // A start at or past the old end leaves nothing: from start 4 and length 8 to start 14 gives
    // -2, which becomes 1. This comes last, and still fits the grid because start is at most 15.
    if (length < 1) length = 1;
    r.startValue = clamp01(v);
    r.startStep = start;
    r.length = length;
}

// Start moved with the length kept; refused (false, nothing written) when
// the pattern would run past step 16.
bool setStartUnadjusted(PatternRecord& r, float v)
{
    const int32_t start = startStepOf(v);
    // A pattern that ends exactly at 16 is accepted: length 8 may start at 8, but not at 10. The
    // test precedes the writes, so a refusal leaves the record whole.
    if (lengthOf(r) + start > kNumSteps) return false;
    r.startValue = clamp01(v);
    r.startStep = start;
    return true;
}

// A length of trunc(16 v), at least 1 and never past step 16.
void setLength(PatternRecord& r, float v)
{
    const int32_t start = r.startStep < 0 ? 0 : r.startStep > 15 ? 15 : r.startStep;
    int32_t length = truncClamped((double)(16.f * v), 1, kNumSteps);
    // With start 12 and v 0.5 the 8 steps asked for become 4. As start is at most 15, this cut
    // cannot take the length below 1.
    if (start + length > kNumSteps) length = kNumSteps - start;
    r.length = length;
}

} // namespace

// ------------------------------------------------------------ set

bool MorvaDSP::setEditingIndex(int32_t index, float v)
{
    // A selection out of range falls back to pad 0 here, so the records and tables below are
    // indexed with a valid pad.
    const int32_t sel = selectedPad < 0 || selectedPad >= kNumPads ? 0 : selectedPad;
    const int32_t selChain = chainOf(*this, sel);

    if (index >= kParamPadPattern && index < kParamPadPattern + kNumPads)
    {
        const int32_t p = index - kParamPadPattern;
        // Rounded, not truncated, so a value slightly under n / 8 still means pattern n. A v of
        // 0.375 gives 3.
        const int32_t n = patternOf(nearest(8.f * v));
        // The link flag is read from the chain of pad p, but once it is set the change reaches
        // every pad, also those on other chains.
        const bool linked = chainLink[chainOf(*this, p)] != 0;
        for (int i = 0; i < kNumPads; ++i)
            if (linked || i == p) padQueuedPattern[i] = n;
        // A second pass, so that all queued numbers are in place before the first
        // applyPatternChange. Pads already on the wanted pattern are left alone.
        for (int i = 0; i < kNumPads; ++i)
            if ((linked || i == p) && padQueuedPattern[i] != padPattern[i]) applyPatternChange(i);
        return true;
    }
    if (index >= kParamPadChain && index < kParamPadChain + kNumPads)
    {
        const int32_t p = index - kParamPadChain;
        // getEditingIndex reports chain c as c / 12; rounding 12 * v recovers c even when the
        // division is not exact in a float.
        const int32_t c = truncClamped((double)nearest(12.f * v), 0, kNumChains - 1);
        for (int i = 0; i < kNumPads; ++i)
        {
            // With the chain lock on, all pads move to the new chain together; otherwise only pad
            // p does.
            if (!chainLock && i != p) continue;
            padChain[i] = (int8_t)c;
            // The pad is already on its new chain when its next pattern is chosen, and the choice
            // comes before the change is applied. Keep this order.
            chooseNextPattern(i);
            applyPatternChange(i);
        }
        return true;
    }
    // Four blocks of kNumSteps indices lie end to end here: levels, shown lane, step enables and
    // step types. The quotient of the offset picks the block and the remainder the step, so offset
    // 35 is step 3 of the enables.
    if (index >= kParamStepLevel && index < kParamStepType + kNumSteps)
    {
        const int32_t s = (index - kParamStepLevel) % kNumSteps;
        const int32_t kind = (index - kParamStepLevel) / kNumSteps;
        PatternRecord& r = currentPattern(sel);
        switch (kind)
        {
        case 0: // level
            r.lanes[kLaneLevel][s] = clamp01(v);
            padHasSteps[sel] = 1;
            break;
        case 1: // the shown lane; lane 0 means the levels, which 632+s edits
            if (shownLane >= 1 && shownLane <= 7)
            {
                r.lanes[shownLane + 1][s] = clamp01(v);
                // Micro timing is the one lane whose edit calls for the pattern flags of the pad
                // to be worked out again.
                if (shownLane + 1 == kLaneMicroTiming) updatePatternFlags(sel);
            }
            break;
        case 2:
            r.stepEnables[s] = v != 0.f;
            break;
        default:
        {
            const int32_t t = truncClamped((double)(12.f * v), 0, kStepTie);
            r.stepTypes[s] = t;
            // A tied step takes over the level of the step before it. Step 0 has no step before it
            // and keeps its own.
            if (t >= kStepTie && s > 0) r.lanes[kLaneLevel][s] = r.lanes[kLaneLevel][s - 1];
            break;
        }
        }
        return true;
    }

    switch (index)
    {
    case kParamSelectedPattern:
    {
        // This only queues the number; the playing pattern stays until another path, such as
        // kCmdCommitPatterns, takes it over. Here the value is truncated: 0.375 gives 3, and so
        // does 0.45.
        const int32_t n = truncClamped((double)(8.f * v), 0, kNumPatternsPerChain - 1);
        const bool linked = chainLink[selChain] != 0;
        for (int i = 0; i < kNumPads; ++i)
            if (linked || i == sel) padQueuedPattern[i] = n;
        return true;
    }
    case kCmdCommitPatterns:
        for (int i = 0; i < kNumPads; ++i)
        {
            // The old number is kept for the comparison below, because padPattern is overwritten
            // before the flags are considered.
            const int32_t old = padPattern[i];
            const int32_t next = patternOf(padQueuedPattern[i]);
            padPattern[i] = next;
            // The chain remembers the pattern for each pad, and this is written even if the number
            // did not change. Only the flags wait for a real change.
            chainCurrentPattern[chainOf(*this, i)][i] = (uint8_t)next;
            if (next != old) updatePatternFlags(i);
        }
        return true;
    case kParamPatternStart:
        setStartAdjusted(currentPattern(sel), v);
        return true;
    case kParamPatternStartVariant4: // every pad's own current record
        for (int p = 0; p < kNumPads; ++p)
            setStartAdjusted(currentPattern(p), v);
        return true;
    case kParamPatternStartVariant5: // every pattern of the selected pad's chain
        for (int k = 0; k < kNumPatternsPerChain; ++k)
            setStartAdjusted(pattern(sel, selChain, k), v);
        return true;
    case kParamPatternStartVariant1:
        // A refused start is still answered with true: the index was recognised, although the
        // record stayed as it was.
        setStartUnadjusted(currentPattern(sel), v);
        return true;
    case kParamPatternStartVariant2: // every pad, the selected pad's chain, its own pattern
        for (int p = 0; p < kNumPads; ++p)
            if (!setStartUnadjusted(pattern(p, selChain, patternOf(padPattern[p])), v)) break;
        return true;
    case kParamPatternStartVariant3:
        // As with the pads, the first refusal ends the walk and the patterns already moved are not
        // put back.
        for (int k = 0; k < kNumPatternsPerChain; ++k)
            if (!setStartUnadjusted(pattern(sel, selChain, k), v)) break;
        return true;
    case kParamPatternLength:
        setLength(currentPattern(sel), v);
        return true;
    case kParamPatternLengthVariant1: // every pad, the selected pad's chain and pattern number
    {
        const int32_t k = patternOf(padPattern[sel]);
        for (int p = 0; p < kNumPads; ++p)
            setLength(pattern(p, selChain, k), v);
        return true;
    }
    case kParamPatternLengthVariant2:
        for (int k = 0; k < kNumPatternsPerChain; ++k)
            setLength(pattern(sel, selChain, k), v);
        return true;
    case kCmdRotatePattern:
        // The editor's own 784 messages (0, 17) pass through here unanswered.
        if (v == 266.f) rotatePattern(0);
        if (v == 267.f) rotatePattern(1);
        return true;
    case kCmdGrooveType:
    {
        // The value is the type number itself, not a fraction of a range.
        const int32_t type = truncClamped((double)v, 0, 15);
        grooveType = type;
        // Type 15 is a request to build a groove from the current pattern. grooveFromPattern ends
        // by storing 13, so 15 does not remain as the type.
        if (type == 15) grooveFromPattern();
        return true;
    }
    case kParamLaneSelect:
        // The raw value is kept for reading back, since the lane number alone could not restore
        // it. The factor 7.9 lets v = 1 reach lane 7 and 0.5 give lane 3.
        laneSelectValue = v;
        shownLane = truncClamped((double)(7.9f * v), 0, 7);
        return true;
    case kParamChainPlay:
    {
        const uint8_t on = v != 0.f;
        for (int p = 0; p < kNumPads; ++p)
            if (chainLink[selChain] || p == sel) chainPlay[p] = on;
        return true;
    }
    case kParamChainLength:
    {
        // A length may be 0 and may equal the number of patterns, so its range has one value more
        // than a pattern number. A v of 0.5 gives 4.
        const int32_t n = truncClamped((double)nearest(8.f * v), 0, kNumPatternsPerChain);
        for (int p = 0; p < kNumPads; ++p)
            if (chainLink[selChain] || p == sel) chainLength[selChain][p] = (int8_t)n;
        return true;
    }
    case kParamChainLink:
        chainLink[selChain] = v != 0.f;
        // Turning the link on evens out the lengths on this chain, with pad 0 as the model and not
        // the selected pad. Turning it off leaves them equal.
        if (chainLink[selChain])
            for (int p = 1; p < kNumPads; ++p)
                chainLength[selChain][p] = chainLength[selChain][0];
        return true;
    case kParamChainLock:
        chainLock = v != 0.f;
        // Locking puts every pad on the chain of pad 0. Unlike a chain change through
        // kParamPadChain, no pattern is chosen or applied here.
        if (chainLock)
            for (int p = 1; p < kNumPads; ++p)
                padChain[p] = padChain[0];
        return true;
    case kParamChainRandom:
    {
        chainRandomValue = v;
        const uint8_t on = v != 0.f;
        chainRandom[selChain][sel] = on;
        // When linked, each pad gets the flag on the chain it is on itself, which may differ from
        // the chain of the selected pad.
        if (chainLink[selChain])
            for (int p = 0; p < kNumPads; ++p)
                chainRandom[chainOf(*this, p)][p] = on;
        return true;
    }
    case kCmdCopy:
        clipboardCopy(v);
        return true;
    case kCmdPaste:
        clipboardPaste(v);
        return true;
    default:
        // Tells the caller that this index is not an editing index.
        return false;
    }
}

// ------------------------------------------------------------ get

bool MorvaDSP::getEditingIndex(int32_t index, float& value)
{
    const int32_t sel = selectedPad < 0 || selectedPad >= kNumPads ? 0 : selectedPad;
    const int32_t selChain = chainOf(*this, sel);

    if (index >= kParamPadPattern && index < kParamPadPattern + kNumPads)
    {
        // This is the queued pattern, which can run ahead of the one in padPattern until the
        // change is applied.
        value = (float)padQueuedPattern[index - kParamPadPattern] * 0.125f;
        return true;
    }
    if (index >= kQueryChainHasSteps && index < kQueryChainHasSteps + kNumChains)
    {
        const int32_t c = index - kQueryChainHasSteps;
        value = 0.f;
        // The break leaves only the step loop; the tests on value end the two outer loops, so the
        // search stops at the first level above 0.
        for (int p = 0; p < kNumPads && value == 0.f; ++p)
            for (int k = 0; k < kNumPatternsPerChain && value == 0.f; ++k)
                for (int s = 0; s < kNumSteps; ++s)
                    if (pattern(p, c, k).lanes[kLaneLevel][s] > 0.f)
                    {
                        value = 1.f;
                        break;
                    }
        return true;
    }
    if (index >= kQueryPatternFill && index < kQueryPatternFill + kNumPatternsPerChain)
    {
        const PatternRecord& r = pattern(sel, selChain, index - kQueryPatternFill);
        value = 0.f;
        // A stored length below 1 reports 0 rather than being raised to 1. Otherwise two levels
        // above 0 in a length of 8 give 0.25.
        if (r.length >= 1)
        {
            const int32_t n = lengthOf(r);
            int32_t filled = 0;
            for (int s = 0; s < n; ++s)
                filled += r.lanes[kLaneLevel][s] > 0.f;
            value = (float)filled / (float)n;
        }
        return true;
    }
    if (index >= kParamStepLevel && index < kParamStepType + kNumSteps)
    {
        const int32_t s = (index - kParamStepLevel) % kNumSteps;
        const PatternRecord& r = currentPattern(sel);
        switch ((index - kParamStepLevel) / kNumSteps)
        {
        case 0:
            value = r.lanes[kLaneLevel][s];
            break;
        case 1:
        {
            // Lane 0 is answered here, although setEditingIndex writes nothing through this block
            // while lane 0 is shown.
            const int32_t lane = shownLane < 0 || shownLane > 7 ? 0 : shownLane;
            value = r.lanes[lane + 1][s];
            break;
        }
        case 2:
            value = r.stepEnables[s] ? 1.f : 0.f;
            break;
        default:
            // The setter multiplies by 12 and truncates, which still returns the same type: 10 /
            // 11 * 12 is about 10.9 and gives 10.
            value = (float)r.stepTypes[s] / 11.f;
            break;
        }
        return true;
    }
    if (index >= kParamPadChain && index < kParamPadChain + kNumPads)
    {
        value = (float)padChain[index - kParamPadChain] / 12.f;
        return true;
    }

    switch (index)
    {
    case kParamPatternStart:
        value = currentPattern(sel).startValue;
        return true;
    case kParamSelectedPattern:
        value = (float)padQueuedPattern[sel] * 0.125f;
        return true;
    case kParamPatternLength:
        value = (float)currentPattern(sel).length * 0.0625f;
        return true;
    case kParamLaneSelect:
        value = laneSelectValue;
        return true;
    case kParamChainPlay:
        value = chainPlay[sel] ? 1.f : 0.f;
        return true;
    case kParamChainLength:
        value = (float)chainLength[selChain][sel] * 0.125f;
        return true;
    case kParamChainLink:
        value = chainLink[selChain] ? 1.f : 0.f;
        return true;
    case kParamChainLock:
        value = chainLock ? 1.f : 0.f;
        return true;
    case kParamChainRandom:
        value = chainRandom[selChain][sel] ? 1.f : 0.f;
        return true;
    case kCmdGrooveType:
        value = (float)grooveType;
        return true;
    case kCmdCopy:
        // An answer of -1 stands for a clipboard kind of 0.
        value = (float)(clipboardKind() - 1);
        return true;
    default:
        return false;
    }
}

// ------------------------------------------------------------ display

bool MorvaDSP::displayEditingIndex(int32_t index, char* text)
{
    // The texts of 540+p and 728+p are with the host parameters' texts.
    if (index == kParamSelectedPattern)
    {
        const int32_t sel = selectedPad < 0 || selectedPad >= kNumPads ? 0 : selectedPad;
        // Shown counting from 1, while the stored number counts from 0.
        formatInt7(padQueuedPattern[sel] + 1, text);
        return true;
    }
    return false;
}

// ------------------------------------------------------------ groove

void MorvaDSP::grooveFromPattern()
{
    const int32_t sel = selectedPad < 0 || selectedPad >= kNumPads ? 0 : selectedPad;
    const PatternRecord r = currentPattern(sel); // a copy: the audio thread may edit it
    const int32_t start = r.startStep < 0 ? 0 : r.startStep > 15 ? 15 : r.startStep;
    const int32_t length = lengthOf(r);
    const bool loop = isLoopPad(sel);
    const StereoBufferPair& pair = playBuffers[sel];
    // The play length may exceed what the buffers hold, so the peak search below is bounded by the
    // smaller of the two.
    const int32_t frames = padPlayLength[sel] < pair.capacity ? padPlayLength[sel] : pair.capacity;

    // Start frame of slice m (m = 16 is the end), within the play buffer.
    auto sliceStart = [&](int32_t m)
    {
        const int32_t last = padPlayLength[sel] - 1;
        // Each slice begins at its sixteenth of the play length, shifted by its slice point: with
        // 32000 frames and a point of 0, slice 4 starts at 8000. The result is then held between 0
        // and the last frame, and is 0 for an empty sample.
        int32_t f = m >= 16 ? last
                            : truncToInt((double)((float)padSlicePoints[sel][m] +
                                                  (float)m * (float)padPlayLength[sel] / 16.f));
        if (f > last) f = last;
        return f < 0 ? 0 : f;
    };

    for (int s = 0; s < kNumSteps; ++s)
    {
        // A pattern shorter than 16 steps is repeated to fill the table. With start 4 and length
        // 6, entry 7 reads step 4 + 1 = 5.
        const int32_t i = (start + s % length) % kNumSteps;
        const float a = r.lanes[kLaneLevel][i];
        // The first 16 entries hold timing: a lane value of 0.5 gives 0, and the ends 0 and 1 give
        // -0.25 and 0.25.
        grooveTable[s] = 0.5f * (r.lanes[kLaneMicroTiming][i] - 0.5f);

        float accent = 2.f * a - 1.f;
        if (loop && !padHasSample[sel])
        {
            // Without a sample there is no slice to measure, so any level above 0 counts as a
            // neutral accent and only level 0 keeps -1.
            if (accent > -1.f) accent = 0.f;
        }
        else if (loop)
        {
            // Written as a negation so that a NaN level also lands on -1 and never reaches the
            // slice calculation.
            if (!(a > 0.f))
                accent = -1.f;
            else
            {
                // On a loop pad the level selects a slice instead of a loudness: 0.5 gives 7 and
                // 1.0 gives 15.
                int32_t n = fastFloor((double)(15.1f * a));
                n = n < 0 ? 0 : n > 15 ? 15 : n;
                float peak = 0.f;
                // If the next slice does not start later than this one, the loop below runs no
                // turn, the peak stays 0 and the accent becomes -1.
                const int32_t to = sliceStart(n + 1) < frames ? sliceStart(n + 1) : frames;
                for (int32_t f = sliceStart(n); f < to && pair.left && pair.right; ++f)
                {
                    peak = std::fmax(peak, std::fabs(pair.left[f]));
                    peak = std::fmax(peak, std::fabs(pair.right[f]));
                }
                // The loudness of the slice becomes the accent: a peak of 0.5 gives 0.2, and peaks
                // from about 0.83 up are held at 1.
                accent = std::fmin(2.4f * peak, 2.f) - 1.f;
            }
        }
        grooveTable[16 + s] = accent;
    }
    // Set after the table is filled, replacing the type that setEditingIndex stored before the
    // call.
    grooveType = 13;
}
