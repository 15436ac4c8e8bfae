// What happens at a pad's step: the modulation lanes, held erase and roll
// keys, the hit, ties, the step types (delayed hits, reverse, ratchets), the
// control-rate gate and light countdowns, and the repeater's retiming.
#include <cstdlib>

#include "common/TextFormat.h"
#include "engine/MorvaDSP.h"
#include "engine/SeqMath.h"

using namespace morva;

namespace
{

constexpr float kStepThreshold = 0.002f; // a level from which a step sounds
// VoiceRegs::step tests the same number as a literal 666 to end a loop voice at its end point
// without a fade, so both places must change together. noteStateFor keeps real notes below it.
constexpr int32_t kGap = 666;            // note state between two hits of a step
constexpr int32_t kControlStep = 64;     // frames a countdown drops per control tick
constexpr int32_t kMaxTieSteps = 15;

bool isRatchet(int32_t t)
{
    return t >= kStepRatchetFirst && t <= kStepRatchetLast;
}

// The note that a hit puts into the note state: the MIDI-out note, or 1 for
// a pad without one (so that its countdowns still run).
int32_t noteStateFor(int32_t note)
{
    return (note >= 1 && note < kGap) ? note : 1;
}

} // namespace

int32_t MorvaDSP::pitchLaneToSemitones(float value)
{
    // Written as a negated comparison so that NaN also returns 0. The factor 25.99 instead of 26
    // keeps a full lane in the top slot: 1.0 gives floor(25.99) - 13 = 12, and 0.52 gives 13 - 13
    // = 0.
    if (!(value > 0.03846154f)) return 0; // at most 1/26 (and NaN): no change
    return fastFloor((double)(value * 25.99f)) - 13;
}

float MorvaDSP::sixteenthFrames(int32_t pad)
{
    double tempo = (pad >= 0 && pad < kNumPads) ? padTempoSeen[pad] : 0.0;
    if (!(tempo >= 15.0)) tempo = 15.0; // before the first block, or a broken host value
    // A sixteenth lasts 15 / tempo seconds: at 120 BPM and 44100 Hz that is 0.125 s, or 5512.5
    // frames. The lower bound of 15 caps it at one second and keeps the division away from zero.
    return (float)(15.0 / tempo * (double)engineRate);
}

void MorvaDSP::applyStepLanes(int32_t pad)
{
    if (pad < 0 || pad >= kNumPads) return;
    const int32_t s = padStep[pad];
    if (s < 0 || s >= kNumSteps) return;
    const PatternRecord& r = currentPattern(pad);

    const float cut = r.lanes[kLaneCutoff][s];
    // The target is rewritten only when the lane value differs from the last one applied. A lane
    // at 0.5 gives the factor 1 and leaves padCut as it is.
    if (2.f * cut != lane2Cutoff[pad])
    {
        lane2Cutoff[pad] = 2.f * cut;
        cutoffTarget[pad] = 2.f * cut * padCut[pad];
        const float mode = padFilterModMode[pad];
        // In this mode range the filter jumps to the new target; otherwise only the target moves
        // here. The neutral lane value 0.5 never jumps.
        if (mode >= 0.5f && mode < 0.75f && cut != 0.5f) cutoffCurrent[pad] = cutoffTarget[pad];
    }

    lane3Reso[pad] = 2.f * r.lanes[kLaneResonance][s];

    lane4Semitones[pad] = pitchLaneToSemitones(r.lanes[kLanePitch][s]);
    updatePitchRatio(pad);

    // The lane is spread to -1..1 and cubed, which makes the middle finer, and the sign is turned:
    // 0.5 gives 0, 0.75 gives -0.125, 1.0 gives -1.
    const float pan = 2.f * r.lanes[kLanePan][s] - 1.f;
    lane5Pan[pad] = -(pan * pan * pan);

    const float gate = r.lanes[kLaneGate][s];
    // A lane at or near zero closes the gate entirely, but updateGateLength still gives such a hit
    // 32 frames.
    padGate[pad] = gate <= 0.02f ? 0.f : padGateValue[pad] * gate;

    lane8Send[pad] = r.lanes[kLaneSend][s];
}

// Runs one pad's step in a fixed order: the lanes first, because the gate length depends on
// padGate, then the held keys, the voice, the tie handling and last handleStepRepeat, which sets
// the note state and countdowns that runStepCountdowns later works off.
void MorvaDSP::triggerStep(int32_t pad)
{
    if (pad < 0 || pad >= kNumPads) return;
    applyStepLanes(pad);

    const int32_t s = padStep[pad];
    if (s < 0 || s >= kNumSteps) return;
    PatternRecord& r = currentPattern(pad);
    float* levels = r.lanes[kLaneLevel];

    if (padEraseHeld[pad] || padRollHeld[pad])
    {
        // The held key edits the pattern itself, and before the level is tested below, so erase
        // already silences this step and roll already sounds it. Erase wins when both are held.
        levels[s] = padEraseHeld[pad] ? 0.f : 1.0f;
        if (pad == selectedPad) setParameter(kMsgRefresh, kRefreshStepGrid);
    }

    const bool enabled = r.stepEnables[s] != 0;
    const int32_t t = enabled ? r.stepTypes[s] : 0;
    if (levels[s] >= kStepThreshold && enabled && t != kStepTie)
        startSliceVoice(pad, (float)padPlayLength[pad] / 16.f, false, 0.f);

    // A hit that tied steps follow holds its note over them.
    const int32_t next = playOrderStep(pad, padLastStep[pad] + 1);
    if (r.stepEnables[next] && r.stepTypes[next] == kStepTie && t < kStepTie &&
        t != kStepDelayedThird && t != kStepDelayedTwoThirds && enabled && levels[s] > 0.f)
    {
        // handleStepRepeat sends no note-on when a tie follows, so a tied hit gets its note-on
        // here.
        padMidiOut(144, pad, blockFrame);
        const float sixteenth = sixteenthFrames(pad);
        stepSamples = sixteenth;
        // Starts at 2 because the step at distance 1 was already found to be a tie by the
        // condition above.
        for (int k = 2; k <= kMaxTieSteps + 1; ++k)
        {
            const int32_t i = playOrderStep(pad, padLastStep[pad] + k);
            if (!r.stepEnables[i] || r.stepTypes[i] != kStepTie) break;
            stepSamples += sixteenth;
        }
        updateGateLength(pad);
    }

    if (t == kStepTie)
        padStepTriggered[pad] = 0; // a tie never hits
    else if (enabled)
        handleStepRepeat(pad);
}

// Turns stepSamples and the pad's gate into countdowns, so the caller must have set stepSamples.
// With 5512.5 frames and a gate of 0.5 the gate runs 2756 frames and the light 2342. A full gate
// is cut to 0.9999, so it ends just before the step does.
void MorvaDSP::updateGateLength(int32_t pad)
{
    if (pad < 0 || pad >= kNumPads) return;
    float g = padGate[pad];
    if (g >= 1.f) g = 0.9999f;
    int32_t n = truncToInt((double)(stepSamples * g));
    if (n < 32) n = 32;
    padGateCountdown[pad] = n;
    padLightCountdown[pad] = truncToInt((double)((float)n * 0.85f));
}

void MorvaDSP::handleStepRepeat(int32_t pad)
{
    if (pad < 0 || pad >= kNumPads) return;
    const int32_t s = padStep[pad];
    if (s < 0 || s >= kNumSteps) return;
    const PatternRecord& r = currentPattern(pad);
    const float level = r.lanes[kLaneLevel][s];
    if (!(level >= kStepThreshold) || !r.stepEnables[s]) return;

    const int32_t t = r.stepTypes[s];
    const int32_t nt = r.stepTypes[playOrderStep(pad, padLastStep[pad] + 1)];

    // A note still held in the note state is closed before the new one starts. The test looks at
    // the type of the following step, not of this one.
    if (padNoteState[pad] >= 1 && (nt == kStepPlain || isRatchet(nt)))
    {
        setParameter(kParamPadLight + pad, 0.f);
        padMidiOut(128, pad, blockFrame);
        padGateCountdown[pad] = 0;
    }

    if (t == kStepDelayedThird || t == kStepDelayedTwoThirds)
    {
        // A delayed step begins in the gap: its countdown measures the wait, and runStepCountdowns
        // starts the voice when it runs out. The start position is saved first, because for a loop
        // pad voicePosition is then set back to the old tail, which plays on meanwhile.
        padNoteState[pad] = kGap;
        padRollStart[pad] = truncToInt(voicePosition[pad]);
        if (!isLoopPad(pad))
            padRollStart[pad] = padSlicePoints[pad][0];
        else
            voicePosition[pad] = voiceTailPos[pad]; // the new slice waits for the second hit
    }
    else
    {
        padNoteState[pad] = noteStateFor(midiOutNoteGrid[0][pad]);
    }

    stepSamples = sixteenthFrames(pad);
    updateGateLength(pad);
    const int32_t fullGate = padGateCountdown[pad];

    if (nt == kStepTie)
    {
        // Tied steps lengthen the gate; nothing else of this step happens.
        for (int k = 1; k <= kMaxTieSteps; ++k)
        {
            if (r.stepTypes[playOrderStep(pad, padLastStep[pad] + k)] != kStepTie) break;
            padGateCountdown[pad] =
                truncToInt((double)((float)padGateCountdown[pad] + stepSamples));
        }
    }
    else if (t == kStepPlain)
        padMidiOut(144, pad, blockFrame);
    else if (t == kStepDelayedThird)
        padGateCountdown[pad] = padLightCountdown[pad] = truncToInt((double)(stepSamples / 3.f));
    else if (t == kStepReverse)
        padReverse[pad] = 1;
    else if (t == kStepDelayedTwoThirds)
        padGateCountdown[pad] = padLightCountdown[pad] =
            truncToInt((double)(2.f * stepSamples)) / 3;
    else if (isRatchet(t))
    {
        // The type number minus 2 is the number of hits, so the ratchet types must stay above 2.
        // With a full gate of 2756 frames and 3 hits, each hit lasts 918.
        padGateCountdown[pad] = fullGate / (t - 2);
        padMidiOut(144, pad, blockFrame);
    }

    // With 64 frames taken off per control tick, 80 makes a hit last at least two ticks.
    if (padGateCountdown[pad] < 80) padGateCountdown[pad] = 80;

    // A one-shot pad's light shows the level in whole steps: 0.5 gives 2 and 1.0 gives 4. A loop
    // pad's light is simply on.
    if (isLoopPad(pad))
        setParameter(kParamPadLight + pad, 1.0f);
    else
        setParameter(kParamPadLight + pad, (float)truncToInt((double)(level * 3.f + 1.f)));
}

void MorvaDSP::runStepCountdowns(int32_t pad)
{
    if (pad < 0 || pad >= kNumPads) return;
    // A countdown at or below zero means that nothing is pending, so a plain hit that has ended is
    // not handled again although its note state stays set.
    if (padNoteState[pad] < 1 || padGateCountdown[pad] <= 0) return;

    if (padLightCountdown[pad] > 0)
    {
        padLightCountdown[pad] -= kControlStep;
        if (padLightCountdown[pad] < 1)
        {
            setParameter(kParamPadLight + pad, 0.f);
            if (pad == selectedPad) setParameter(kMsgPlayPosition, -1.f);
        }
    }

    // The remainder tells where the end fell: a countdown of 10 drops to -54, so the hit ended 54
    // frames before blockFrame.
    padGateCountdown[pad] -= kControlStep;
    if (padGateCountdown[pad] >= 1) return;

    // The hit ran out inside the last control period, at frame f of the block.
    const int32_t f = blockFrame + padGateCountdown[pad];
    if (padNoteState[pad] < kGap)
    {
        padMidiOut(128, pad, f);
        setParameter(kParamPadLight + pad, 0.f);
    }

    const int32_t s = padStep[pad];
    if (!hostPlaying || s < 0 || s >= kNumSteps) return;
    const PatternRecord& r = currentPattern(pad);
    const int32_t t = r.stepTypes[s];
    if (!r.stepEnables[s] || t < kStepDelayedThird || t > kStepRatchetLast) return;

    updateGateLength(pad);
    const int32_t fullGate = padGateCountdown[pad];

    // Clearing both the countdown and the note state ends the chain, so no further hits of this
    // step follow.
    if (padMute[pad] || (anySolo && !padSolo[pad]))
    {
        padMidiOut(128, pad, f);
        padGateCountdown[pad] = 0;
        padNoteState[pad] = 0;
        return;
    }

    const int32_t note = noteStateFor(midiOutNoteGrid[0][pad]);

    if (t <= kStepDelayedTwoThirds)
    {
        // Delayed hits: a sounding hit simply ends; the gap brings the second hit.
        if (padNoteState[pad] != kGap) return;
        applyStepLanes(pad);
        startSliceVoice(pad, (float)padPlayLength[pad] / 16.f, true, 0.f);
        // These must follow startSliceVoice, so that the start saved by handleStepRepeat is the
        // one that holds.
        voiceStart[pad] = padRollStart[pad];
        voicePosition[pad] = padRollStart[pad];
        padNoteState[pad] = note;
        if (t == kStepDelayedThird) updateGateLength(pad);
        padMidiOut(144, pad, f);
        setParameter(kParamPadLight + pad, 1.0f);
        return;
    }

    // Ratchets: hits of G / n frames, each followed by a gap that completes a
    // period of a sixteenth / n.
    const int32_t n = t - 2;
    bool newHit = false;
    // Hit and gap alternate by the note state. No counter limits them: they go on until another
    // step takes over, the host stops or the pad is silenced.
    if (padNoteState[pad] == kGap)
    {
        padNoteState[pad] = note;
        padGateCountdown[pad] = fullGate / n;
        padLightCountdown[pad] = truncToInt((double)stepSamples) / n;
        padMidiOut(144, pad, f);
        setParameter(kParamPadLight + pad, 1.0f);
        newHit = true;
    }
    else
    {
        // With a sixteenth of 5512.5 frames, a gate of 0.5 and 3 hits, the hit takes 918 frames
        // and the gap 1837.5 - 918, cut to 919.
        padNoteState[pad] = kGap;
        padGateCountdown[pad] =
            truncToInt((double)(stepSamples / (float)n - (float)(fullGate / n)));
        // A nearly full gate leaves no usable gap: 5511 / 3 = 1837 against a period of 1837.5. The
        // next hit then starts at once, its note-off having gone out above.
        if (padGateCountdown[pad] < 2)
        {
            updateGateLength(pad);
            padGateCountdown[pad] = padGateCountdown[pad] / n;
            padNoteState[pad] = note;
            padMidiOut(144, pad, f);
            newHit = true;
        }
    }
    if (!newHit) return;

    const bool loop = isLoopPad(pad);
    if (!loop)
    {
        crossfadeCountdown[pad] = gateDecaySamples;
        // The old position must be kept as the tail before the voice restarts, since the crossfade
        // fades it out from there. An ended voice has position -1, which becomes 0.
        voiceTailPos[pad] = voicePosition[pad] > 0.0 ? voicePosition[pad] : 0.0;
        startVoice(pad, 0);
        voicePosition[pad] = padSlicePoints[pad][0];
    }
    else if (r.lanes[kLaneLevel][s] >= kStepThreshold)
        voicePosition[pad] = voiceStart[pad];
    else
    {
        voiceEndLimit[pad] = truncToInt(voicePosition[pad]); // the voice ends where it is
        voiceTailPos[pad] = voiceTailPos[pad] > 0.0 ? voiceTailPos[pad] : 0.0;
        return;
    }
    LfoRecord& l = padLfo[pad];
    if (l.retrig)
    {
        // lfoStep measures its phase from this origin, so the LFO cycle starts anew with the hit.
        l.phaseOrigin = (float)padSongPos[pad];
        l.randomValue = (float)(std::rand() % 100) * 0.01f;
    }
}

void MorvaDSP::updateBlockTiming()
{
    if (!repeatStepLock)
    {
        // Runs once per repeat: repeatStepLock is set below and cleared again when the repeater
        // stops.
        const int32_t grid = repeatPeriodQuantised > 0 ? repeatPeriodQuantised : repeatPeriod;
        repeatCounterFirst = floorMod(repeatCounterSecond, grid);
        for (int p = 0; p < kNumPads; ++p)
            padHasSteps[p] = 1; // every pad finds its own place
        repeatStepLock = 1;
        if (!repeatFineGrid)
        {
            // A swung sixteenth under way is not hit a second time.
            const int32_t s = fastFloor(songPosition * 4.0);
            // Song position counts quarter notes, so 2.3 becomes sixteenth 9, an odd one that
            // swing can delay.
            if (swingOffset(s) > 0.0 && (s & 1))
                for (int p = 0; p < kNumPads; ++p)
                    if (padRepeatFlag[p]) padLastStep[p] = quarterStepNow + 1;
        }
    }

    if (repeatPeriodPending > 0)
    {
        repeatPeriod = repeatPeriodQuantised = repeatPeriodPending;
        repeatPeriodPending = 0;
        const int32_t period = repeatPeriod;
        // Fine means shorter than an eighth of a bar but not a plain sixteenth, or any triplet.
        // With a bar of 88200 frames, 2756 is fine (32 per bar), while 5512 (16 per bar) and 11025
        // are not.
        repeatFineGrid = (period < samplesPerBar / 8 && samplesPerBar / period != 16) ||
                         repeatTripletValue > 0.5f;
    }

    if (repeatStopRequest)
    {
        repeatStopRequest = 0;
        repeatStopping = 1;
        repeatCounterThird = -1;
    }

    if (repeatStopping)
    {
        repeatPeriod = repeatPeriodQuantised = repeatPeriodSecond = repeatPeriodThird = -100;
        repeatStepLock = 0;
        for (int p = 0; p < kNumPads; ++p)
        {
            padLastStep[p] = quarterStepLast; // the pads rejoin their patterns
            updatePatternFlags(p);
        }
        return;
    }

    if (repeatPeriodQuantised < 1) repeatPeriodQuantised = repeatPeriod;
    // The counter is wrapped by the period in force so far, before the quantised one replaces it.
    repeatCounterFirst = floorMod(repeatCounterFirst, repeatPeriod);
    repeatPeriod = repeatPeriodQuantised;
    const float bar = samplesPerBar > 0 ? (float)samplesPerBar : 1.f;
    // Rounds the frame count to the nearest sixteenth and expresses it in quarter notes: 5000
    // frames of an 88200-frame bar give 0.907, rounded to 1, hence 0.25.
    repeatLockedStart =
        (float)truncToInt((double)(16.f * (float)repeatCounterThird / bar + 0.5f)) * 0.25f;
}
