// The pads' buffers and the resets of the kit, the engine and the play state.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/TextFormat.h"
#include "engine/MorvaDSP.h"

using namespace morva;

// ------------------------------------------------------------ buffers

bool MorvaDSP::reallocPair(StereoBufferPair& pair, int32_t frames)
{
    // A negative request counts as zero before the cast to size_t, which would otherwise turn it
    // into an enormous count; the arrays then hold just the spare frames.
    if (frames < 0) frames = 0;
    const size_t count = (size_t)frames + kBufferPadFrames;
    // The result goes into a local first: on failure realloc returns null but leaves the old block
    // valid, and assigning straight to pair.left would lose the only pointer to it.
    float* l = (float*)std::realloc(pair.left, count * sizeof(float));
    if (!l)
    {
        std::fprintf(stderr, "\n out of memory!!");
        return false; // the old arrays stay as they were
    }
    // Stored at once, because realloc may have moved the block and released the old address.
    pair.left = l;
    float* r = (float*)std::realloc(pair.right, count * sizeof(float));
    if (!r)
    {
        std::fprintf(stderr, "\n out of memory!!");
        return false;
    }
    pair.right = r;
    // New frames and the spare ones start as silence.
    const int32_t kept = pair.capacity < frames ? pair.capacity : frames;
    // Clearing starts at the smaller of the old and new lengths. Growing from 100 to 300 frames
    // clears from 100 onwards, old spare frames included, since they now lie inside the sound;
    // shrinking from 300 to 100 keeps the first 100 and clears just the spare ones behind them.
    std::memset(l + kept, 0, (count - (size_t)kept) * sizeof(float));
    std::memset(r + kept, 0, (count - (size_t)kept) * sizeof(float));
    // The capacity leaves out the spare frames, so whoever touches the whole allocation must add
    // kBufferPadFrames again, as clearAllSamples does.
    pair.capacity = frames;
    return true;
}

// Leaves the pair in the empty state that reallocPair can start from: null pointers make realloc
// allocate afresh, and a capacity of 0 makes it silence the whole block. Freeing an already empty
// pair does nothing.
void MorvaDSP::freePair(StereoBufferPair& pair)
{
    std::free(pair.left);
    std::free(pair.right);
    pair.left = pair.right = nullptr;
    pair.capacity = 0;
}

// ------------------------------------------------------------ folder lists

PadFileLists::~PadFileLists()
{
    for (List*& l : lists)
    {
        std::free(l);
        l = nullptr;
    }
}

// A pad's list is allocated on first access and starts zeroed, so its entries read as empty
// strings. The pad index is not checked here, unlike in entry and clear, and must be within range.
PadFileLists::List& PadFileLists::operator[](int pad)
{
    List*& l = lists[pad];
    if (!l) l = static_cast<List*>(std::calloc(1, sizeof(List)));
    if (!l)
    {
        // Out of memory: the listing writes into a list that is thrown away.
        std::fprintf(stderr, "\n out of memory!!");
        // One static list serves every failed allocation, so the returned reference stays valid,
        // but what was written to it is wiped by the next failure.
        static List discarded;
        std::memset(discarded, 0, sizeof discarded);
        return discarded;
    }
    return *l;
}

// Gives an empty string for an index out of range or a pad without a list, so callers get no null
// pointer, and looking never allocates a list.
const char* PadFileLists::entry(int pad, int i) const
{
    if (pad < 0 || pad >= kNumPads || i < 0 || i >= kMaxPadFiles || !lists[pad]) return "";
    return (*lists[pad])[i];
}

void PadFileLists::clear(int pad, int count)
{
    if (pad < 0 || pad >= kNumPads || !lists[pad]) return;
    // The count is capped at the list's size, so a caller may pass a larger one; zero or less
    // clears nothing. The list itself stays allocated.
    if (count > kMaxPadFiles) count = kMaxPadFiles;
    if (count > 0) std::memset(*lists[pad], 0, (size_t)count * kPathLength);
}

// Exchanges the two pointers and copies no paths, so it works just as well when one or both pads
// have no list yet. Neither index is checked.
void PadFileLists::swapLists(int a, int b)
{
    List* t = lists[a];
    lists[a] = lists[b];
    lists[b] = t;
}

void PadFileLists::copyList(int from, int to)
{
    // Copying a list onto itself must stop here, since memcpy does not allow overlapping blocks.
    if (from == to) return;
    if (!lists[from])
    {
        // A source without a list counts as empty, so the target is cleared and does not go on
        // showing its former entries.
        clear(to);
        return;
    }
    // Going through operator[] allocates the target's list if it has none; if that fails, the copy
    // lands in the discarded list.
    std::memcpy((*this)[to], *lists[from], sizeof(List));
}

void MorvaDSP::resizeSourceBuffer(int32_t pad, int32_t frames, int32_t)
{
    if (pad < 0 || pad >= kNumBufferPairs) return;
    // The request is raised to the minimum first, then halved, not clipped, until it fits the
    // limit. With a limit of 300 and a minimum below 250, a request for 1000 frames goes to 500
    // and then 250.
    int32_t n = frames > kMinBufferFrames ? frames : kMinBufferFrames;
    while (n > maxBufferFrames && n > kMinBufferFrames)
        n /= 2;
    reallocPair(sourceBuffers[pad], n);
}

void MorvaDSP::resizePlayBuffer(int32_t pad, int32_t frames)
{
    if (pad < 0 || pad >= kNumPads) return;
    retimer.padChanged(pad); // a retime made for the old buffer is dropped
    // Stays raised for as long as the arrays may move or be cleared. There is no return between
    // here and the reset below, so keep it that way when adding an early exit.
    buffersChanging = 1;
    // A voice at or beyond the new end is stopped while the old arrays still exist. With 500
    // frames asked for, a position of 500.7 stops and one of 499.9 plays on; a negative position
    // means no voice is playing.
    if (voicePosition[pad] >= 0 && truncToInt(voicePosition[pad]) >= frames) stopVoice(pad);
    int32_t n = frames > kMinBufferFrames ? frames : kMinBufferFrames;
    // Growing the buffer stops the voice too. The comparison uses the length before the halving
    // below, so a request that is then cut down to the limit has still stopped it.
    if (padPlayLength[pad] < n) stopVoice(pad);
    while (n > maxBufferFrames && n > kMinBufferFrames)
        n /= 2;
    // A failed reallocation keeps the old arrays and their length.
    if (reallocPair(playBuffers[pad], n)) padPlayLength[pad] = n;
    buffersChanging = 0;
}

// Exchanges a prepared pair for the pad's own without allocating or copying samples. The pad takes
// over the arrays of the fresh pair, and the caller gets the old ones back to release or reuse.
// For a pad out of range the fresh pair itself comes back, so the caller is left holding whichever
// pair is not in use.
StereoBufferPair MorvaDSP::swapPlayPair(int32_t pad, const StereoBufferPair& fresh)
{
    if (pad < 0 || pad >= kNumPads) return fresh;
    retimer.padChanged(pad); // a retime made for the old buffer is dropped
    // The voice stops before the pointers change, so its position is not carried over into arrays
    // that may be shorter.
    stopVoice(pad);
    const StereoBufferPair old = playBuffers[pad];
    playBuffers[pad] = fresh;
    padPlayLength[pad] = fresh.capacity;
    return old;
}

bool MorvaDSP::isLoopPad(int32_t pad) const
{
    // The threshold sits just below one half, so a value of 0.5 that lost a little in rounding
    // still counts as loop mode.
    return pad >= 0 && pad < kNumPads && padMode[pad] >= 0.499999f;
}

PatternRecord& MorvaDSP::currentPattern(int32_t pad)
{
    int32_t chain = padChain[pad];
    // A chain or pattern number out of range falls back to 0, which keeps the reference inside the
    // bank. The pad has no such fallback and must be valid.
    if (chain < 0 || chain >= kNumChains) chain = 0;
    int32_t pat = padPattern[pad];
    if (pat < 0 || pat >= kNumPatternsPerChain) pat = 0;
    return patternBank.records[pad][chain][pat];
}

// ------------------------------------------------------------ resets

void MorvaDSP::initPadLfo(int32_t pad)
{
    if (pad < 0 || pad >= kNumPads) return;
    LfoRecord& l = padLfo[pad];
    l.active = 0;
    l.delay = 0;
    l.rise = 0;
    l.rate = 0.5f;
    l.pwm = 0.5f;
    // One half is the middle setting, at which a destination is not modulated; updateLfoActive
    // compares with exactly this value, which agrees with active being 0 above.
    l.toPan = l.toPitch = l.toFilter = l.toLevel = l.toReso = l.toStart = 0.5f;
    l.shape = 1;
    l.retrig = 0;
    l.phaseOrigin = 0;
    l.phaseOffset = 0;
    l.tripletSteps = 1;
    l.dottedSteps = 1;
    l.bpmSync = 3;
    l.freeRate = 0;
    // Must come last, as it derives cyclesPerBeat from the rate, freeRate and step flags set
    // above. With rate 0.5 the result is 2 cycles per beat.
    updateLfoRate(pad);
}

// Changes the stored settings only; audio already in the pad's buffers is left as it is.
void MorvaDSP::resetPreCalcSettings(int32_t pad)
{
    if (pad < 0 || pad >= kNumPads) return;
    PreCalcSettings& s = padPreCalc[pad];
    s.pitch = 0.5f;
    s.bend = 0.5f;
    s.softClip = 0;
    s.ringMod = 0;
    s.stretch = 0.5f;
    s.bits = 0;
    s.sampleRate = 0;
    s.pwm = 0.5f;
    s.spread = 0.5f;
    s.normalise = 0;
    s.reverse = 0;
    s.bendAmount = 1.0f;
    s.sine = s.saw = s.square = s.triangle = s.sub = s.fuzz = s.rePitch = s.snap = 0.5f;
    s.bypass = 0;
}

void MorvaDSP::initKit()
{
    for (int p = 0; p < kNumPads; ++p)
        initPadLfo(p);

    shuffle = 0;
    viewAll = 0;
    doubleTempo = 0;
    linearEnvelopes = 0;
    displayIndex = 0;
    displayCountdown = 0;
    std::memset(currentFile, 0, sizeof currentFile);
    selectedPad = 0;
    selectedPadShown = 0;
    anySolo = 0;

    for (int p = 0; p < kNumPads; ++p)
    {
        padChain[p] = 0;
        padFilterSmooth[p] = 0.5f;
        cutoffSmoothing[p] = 0.87325f;
        padFilterModMode[p] = 0;
        if (p < 9)
            std::snprintf(padNames[p], kPadNameLength, "Pad %d ", p + 1);
        else
            std::snprintf(padNames[p], kPadNameLength, "Pad %d", p + 1);
        // The cutoff goes through setParameter, so whatever hangs on that parameter follows, while
        // the filter fields below are written directly. Type, on and mode therefore have to agree
        // by hand: type 0 is mode 0, which is off, as updateFilterMode would work out.
        setParameter(kParamCutoff + p, 0.5f);
        padFilterType[p] = 0;
        padFilterOn[p] = 0;
        padFilterMode[p] = 0;
        padReso[p] = 0.5f;
        padLoopBpm[p] = 0.66f;
        padLoopMode[p] = loopLoadMethod;
        padSemitones[p] = 0;
        padFine[p] = 0.5f;
        padPitch[p] = 0.5f;
        padGateValue[p] = 1.0f;
        padLoopValue[p] = 0;
        // Index 0 shapes the attack, 1 the decay and 2 the release, as computeEnvelopeCurves reads
        // them. A value this close to one half gives an attack exponent of about 1.0000014,
        // practically a straight line.
        envelopeCurves[p][0] = 0.49999991f;
        envelopeCurves[p][1] = 0.1f;
        envelopeCurves[p][2] = 0.1f;
    }

    std::memset(chainCurrentPattern, 0, sizeof chainCurrentPattern);

    for (int p = 0; p < kNumPads; ++p)
    {
        padNoteState[p] = 0;
        padGateCountdown[p] = 0;
        padLightCountdown[p] = 0;
        padLightFlag[p] = 0;
        for (int r = 0; r < 16; ++r)
        {
            midiOutNoteGrid[r][p] = defaultMidiOutNotes[p];
            midiOutCcGrid[r][p] = (r == 1 || r == 2) ? 32 : 0;
        }
        for (int c = 0; c < kNumChains; ++c)
            chainLength[c][p] = 0;

        // Reads padMode, so the pads' modes must already be set when the kit is initialised;
        // clearAllSamples fills them from defaultPadModes.
        const bool loop = isLoopPad(p);
        for (int c = 0; c < kNumChains; ++c)
        {
            for (int k = 0; k < kNumPatternsPerChain; ++k)
            {
                PatternRecord& r = patternBank.records[p][c][k];
                r.startValue = 0;
                r.startStep = 0;
                r.length = defaultPatternLength;
                r.reservedFlag = 0;
                // Holds the defaults of lanes 2 to 8, hence the offset of two at the lookup: lane
                // 6 takes entry 4, which is 1.0.
                static const float laneDefaults[7] = {0.5f, 0.5f, 0, 0.5f, 1.0f, 0.5f, 0};
                for (int s = 0; s < kNumSteps; ++s)
                {
                    r.stepTypes[s] = 0;
                    r.stepEnables[s] = 1;
                    for (int lane = 2; lane <= 8; ++lane)
                        r.lanes[lane][s] = laneDefaults[lane - 2];
                    // Rises by a sixteenth per step, so step 0 gets 0.0625 and step 7 gets 0.5.
                    // Loop pads get the ramp in kLaneLevel and the others in kLaneOtherLevel, with
                    // zeros in the opposite lane.
                    const float ramp = (float)(s + 1) / 16.f;
                    r.lanes[kLaneLevel][s] = loop ? ramp : 0.f;
                    r.lanes[kLaneOtherLevel][s] = loop ? 0.f : ramp;
                }
            }
        }
    }

    // Empty the process-wide clipboard (and let the editor follow).
    setParameter(kCmdCopy, 1.0f);
    // Returns the command to 0 so that its value does not stay at the pressed state.
    setParameter(kCmdCopy, 0.f);
}

void MorvaDSP::resetEngine()
{
    hostTempo = 6.6565;
    buffersChanging = 0;
    midiExporting = 0;
    offlineRendering = 0;

    std::memset(chainCurrentPattern, 0, sizeof chainCurrentPattern);
    std::memset(chainRandom, 0, sizeof chainRandom);

    dynGain = 1.0f;
    midiOutLastIndex = -1;

    // Runs before clearAllSamples, which overwrites part of it: padRepeatFlag is set to 0 here and
    // ends up as 1. Swapping the two calls would change the state the engine starts with.
    resetPlayState();

    std::memset(rememberedFileNames, 0, sizeof rememberedFileNames);
    clearClipboard(); // the process-wide clipboard: kind and sizes

    for (int c = 0; c < kNumChains; ++c)
        chainLink[c] = 1;
    zoom = 0.5f;
    recordOn = recordDefault;
    chainLock = 1;

    clickIncrement = 0;
    clickCountdown = 0;
    clickLength = 2000;

    repeatStopping = 1;
    repeatCounterThird = -1;
    std::memset(heldRepeatKeys, 0, sizeof heldRepeatKeys);
    heldRepeatKeyCount = 0;
    repeatSendLevel = 0;
    repeatStopRequest = 0;
    repeatPeriod = repeatPeriodQuantised = repeatPeriodSecond = repeatPeriodThird = -1;
    repeatCounterFirst = repeatCounterSecond = 0;

    shownLane = 0;
    laneSelectValue = 0;
    beatsPerSample = 1.0;
    stoppedReset = 0;
    dynamicsKeyPad = -1;
    masterVolume = 0.70710677f;
    masterGainTarget = 0.9995f;
    masterGain = 0.9985f;
    selectedSlice = 0;
    selectedEnvelopePoint = 0;
    loading = 0;
    sampleL = sampleR = 0;
    grooveType = 0;
    pathWriteCursor = 0;
    barSampleCounter = 0;
    controlCounter = 0;

    clearAllSamples();

    resetPadSteps();
}

void MorvaDSP::resetPadSteps()
{
    for (int p = 0; p < kNumPads; ++p)
    {
        padRollHeld[p] = 0;
        padEraseHeld[p] = 0;
        padStepOffset[p] = 0;
        padStepOffsetNew[p] = 0;
        // Steps count from 0, so -1 stands for no step at all.
        padStep[p] = -1;
        padLastStep[p] = -1;
    }
}

void MorvaDSP::resetPlayState()
{
    repeatStepLock = 0;
    repeatPeriod = repeatPeriodQuantised = repeatPeriodSecond = repeatPeriodThird = -1;
    repeatCounterFirst = repeatCounterSecond = 0;
    for (int p = 0; p < kNumPads; ++p)
        padRepeatFlag[p] = 0;

    for (int p = 0; p < kNumPads; ++p)
    {
        filterCache[p].pending = false;
        for (int ch = 0; ch < 2; ++ch)
        {
            // Each pad owns two neighbouring filters, left then right, so pad 3 uses 6 and 7.
            StateVariableFilter& f = padFilters[2 * p + ch];
            // Set on the filter directly, past the cached values in filterLanes, so these
            // coefficients hold until the pad's next ones are applied.
            f.setCoefficients(5550.f, 0.15f, engineRate);
            for (int i = 0; i < 32; ++i)
                f.tick(0.f);
        }
        cutoffTarget[p] = 0.5f;
        cutoffCurrent[p] = 0.5f;
        padCut[p] = 0.5f;
        // initKit writes 0.5 to the same field, so whichever of the two runs last decides the
        // resonance.
        padReso[p] = 0.01f;
        padPan[p] = 0.5f;
        panSmoothed[p] = 0.5f;
        volSmoothed[p] = 1.0f;
    }
}

void MorvaDSP::clearAllSamples()
{
    for (int p = 0; p < kNumPads; ++p)
    {
        stopVoice(p);
        padNextStep[p] = 0;
        // Set ahead of the resize, whose growth test then finds equal lengths.
        padPlayLength[p] = kMinBufferFrames;
        resizePlayBuffer(p, kMinBufferFrames);
        padSourceFrames[p] = kMinBufferFrames;
        resizeSourceBuffer(p, kMinBufferFrames, 1);
        for (StereoBufferPair* pair : {&playBuffers[p], &sourceBuffers[p]})
        {
            // Clears by the capacity actually held plus the spare frames. The resize silences just
            // new and spare frames, so old sound that survived it has to be wiped here; an array
            // that was never allocated is null and is skipped.
            const size_t n = (size_t)pair->capacity + kBufferPadFrames;
            if (pair->left) std::memset(pair->left, 0, n * sizeof(float));
            if (pair->right) std::memset(pair->right, 0, n * sizeof(float));
        }
        resetPreCalcSettings(p);
        padStretchProtect[p] = 0;
        padRepeatFlag[p] = 1;
        padStepOffset[p] = 0;
        grooveTable[p] = 0;
        // The table has two halves of 16 entries, so pad 3 clears entries 3 and 19.
        grooveTable[16 + p] = 0;
        padSavedTempo[p] = 0;
        padGroupNumber[p] = 0;
        padGroupValue[p] = 0;
        padSampleKind[p] = 0;
        padSourceRate[p] = 44100;
        voiceSliceEnd[p] = 0;
        padTimingOffset[p] = 0;
        voiceLength[p] = 0;
        padTimingValue[p] = 0.5f;
        lane4Semitones[p] = 0;
        padNoteState[p] = 0;
        padQueuedPattern[p] = 0;
        padPattern[p] = 0;
        padLastCc[p] = 0;
        padSoundingNote[p] = 0;
        padMute[p] = 0;
        padSolo[p] = 0;
    }
    for (int p = 0; p < kNumPads; ++p)
    {
        padDynamicsOn[p] = 1;
        sendSmoothed[p] = 0;
        dryFade[p] = 1.0f;
        lane5Pan[p] = 0;
        lane2Cutoff[p] = 1.0f;
        lane3Reso[p] = 1.0f;
        padGate[p] = 1.0f;
        padPan[p] = 0.5f;
        padSampleLength[p] = 22050;
        for (int s = 0; s < 16; ++s)
            padSlicePoints[p][s] = 0;
        padStretchSemitones[p] = 0;
        padSend[p] = 0;
        padSemitones[p] = 0;
        padBaseRate[p] = 1.0f;
        padMode[p] = defaultPadModes[p];
        padListStale[p] = 1;
        envAttackLen[p] = envDecayLen[p] = envReleaseLen[p] = 2;
        envSustain[p] = 1.0f;
        envReleaseRemembered[p] = 0;
        envHoldLeft[p] = 0;
        voiceRate[p] = 1.0f;
        padSustain[p] = 1.0f;
        padAttack[p] = 0;
        padDecay[p] = 400;
        padHold[p] = 21417;
        padRelease[p] = 182;
        padFileLists.clear(p, 256);
        std::memset(padPaths[p], 0, sizeof padPaths[p]);
        voicePosition[p] = -1;
        // The cube of 0.7937005 is 0.5, the value of volCubed below; change the two together.
        padVol[p] = 0.7937005f;
        volCubed[p] = 0.5f;
        crossfadeCountdown[p] = 0;
        voiceFadeIn[p] = -1;
        voiceTailPos[p] = -1;
        prevVoiceStart[p] = 0;
        prevVoiceLength[p] = 0;
        voiceStart[p] = 0;
        voiceEndLimit[p] = 0;
        chainPlay[p] = 1;
        padHasSample[p] = 0;
        padFileIndex[p] = 0;
    }
}
