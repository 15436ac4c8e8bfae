// Every member of the engine's state, in one plain record. The engine
// value-initialises it, so a member that neither construction nor a reset
// sets is 0.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/vst/VstAbi.h"
#include "state/EngineTypes.h"
#include "state/Filters.h"

struct MorvaState
{
    // Host and transport.
    char programName[32];
    uint8_t liveHost;
    uint8_t standalone;
    uint8_t firstChunk;
    float engineRate;
    float acceptedHostRate; // the host's last rate that resume took (0: none yet)
    int32_t samplesPerBar;
    double hostTempo;
    // The time information of the current block: null when the host gave
    // none, else the engine's own copy of the host's record (the host's
    // record is read once, never kept and never written).
    VstTimeInfo* timeInfo;
    VstTimeInfo timeInfoCopy;
    uint8_t hostPlaying;
    double songPosition;
    double beatsPerSample;
    int32_t blockFrame;
    int32_t controlCounter;
    float internalTempo;
    uint8_t internalPlay;
    double padTempoSeen[morva::kNumPads];
    double padTempoApplied[morva::kNumPads];
    uint8_t stoppedReset;
    // The standalone transport's position in frames (rewound by 522, kept at
    // the same musical position when the internal tempo changes).
    int32_t internalTransportPos;
    int32_t instanceNumber; // 0..63, claimed from the first host chunk restored

    // Option flags and preferences.
    uint8_t doubleTempo;
    uint8_t linearEnvelopes;
    uint8_t midiOutOff;
    uint8_t metronomeOn;
    uint8_t recordOn;
    float prefsSlots[morva::kNumPrefsSlots];
    int32_t maxBufferFrames;
    int32_t maxBufferSeconds;
    int32_t defaultMidiOutNotes[morva::kNumPads];
    int32_t defaultOutputPairs[morva::kNumPads];
    float defaultPadModes[morva::kNumPads];
    int32_t defaultPatternLength;
    int32_t loopLoadMethod;
    int32_t crossfadeSamples;
    float crossfadeReciprocal;
    int32_t gateDecaySamples;
    float gateDecayReciprocal;
    int32_t fftLengthMs;
    int32_t fftWindowMs;
    int32_t fftOverlapMs;
    uint8_t saveWaveDataInPreset;
    uint8_t quietNoise;
    uint8_t autoNamePads;
    uint8_t metronomeInRecord;
    uint8_t recordDefault;
    uint8_t selectPadOnMidiNote;
    uint8_t triggerPadOnClick;
    uint8_t disableMidiOut;
    uint8_t loadMidiMappingFromPreset;
    uint8_t stepTooltips;
    uint8_t rowVolumeScalesVelocity;
    uint8_t effectTypeFlag;
    char prefsPadPaths[morva::kNumPads][morva::kPathLength];
    char contentFolders[8][morva::kPathLength];

    // Guards.
    uint8_t loading;
    uint8_t offlineRendering;
    uint8_t midiExporting;
    uint8_t buffersChanging;

    // Per pad, sample.
    char padPaths[morva::kNumPads][morva::kPathLength];
    char padNames[morva::kNumPads][morva::kPadNameLength];
    uint8_t padHasSample[morva::kNumPads];
    int32_t padSampleKind[morva::kNumPads];
    int32_t padSourceRate[morva::kNumPads];
    int32_t padSourceFrames[morva::kNumPads];
    int32_t padPlayLength[morva::kNumPads];
    float padSampleLength[morva::kNumPads]; // the range the envelope lengths are fractions of
    int32_t padSlicePoints[morva::kNumPads][16];
    int32_t padSlicePointsBackup[morva::kNumPads][16];
    int32_t padLoopMode[morva::kNumPads];
    float padLoopBpm[morva::kNumPads];
    float padSavedTempo[morva::kNumPads];
    int32_t padStretchSemitones[morva::kNumPads];
    uint8_t padStretchProtect[morva::kNumPads];
    float padMode[morva::kNumPads];
    float padLoopValue[morva::kNumPads];
    uint8_t padSkipInSequence[morva::kNumPads];
    PadFileLists padFileLists;
    int32_t padFileIndex[morva::kNumPads];
    int32_t padFileCount[morva::kNumPads];
    uint8_t padListStale[morva::kNumPads];
    // Written by the PreCalc renderer: the frame where a one-shot's voice
    // stops, and a fitted loop's part of the file (1/n) and copies per bar.
    int32_t padEndFrame[morva::kNumPads];
    float padFilePart[morva::kNumPads];
    float padCopies[morva::kNumPads];
    // Kept with the pad and stored in the host chunk, not interpreted.
    float padReservedA[morva::kNumPads];
    float padReservedB[morva::kNumPads];
    // The pad's time-stretch sequence, seek-window and overlap lengths in ms
    // as the host chunk stores them (0: not set, the preferences apply).
    uint8_t padStretchSequenceMs[morva::kNumPads];
    uint8_t padStretchSeekMs[morva::kNumPads];
    uint8_t padStretchOverlapMs[morva::kNumPads];

    // Per pad, host parameter values.
    float padCut[morva::kNumPads];
    float padReso[morva::kNumPads];
    float padPitch[morva::kNumPads];
    float padFine[morva::kNumPads];
    float padGateValue[morva::kNumPads];
    float padSend[morva::kNumPads];
    float padVol[morva::kNumPads];
    float volCubed[morva::kNumPads];
    float volSmoothed[morva::kNumPads];
    float padPan[morva::kNumPads];
    float panSmoothed[morva::kNumPads];
    float padSustain[morva::kNumPads];
    int32_t padAttack[morva::kNumPads];
    int32_t padDecay[morva::kNumPads];
    int32_t padHold[morva::kNumPads];
    int32_t padRelease[morva::kNumPads];
    uint8_t padMute[morva::kNumPads];
    uint8_t padSolo[morva::kNumPads];
    uint8_t anySolo;
    float padFilterType[morva::kNumPads];
    uint8_t padFilterOn[morva::kNumPads];
    uint8_t padFilterMode[morva::kNumPads];
    float padFilterModMode[morva::kNumPads]; // "STyp"
    float padFilterSmooth[morva::kNumPads];  // "FltSmooth"
    float cutoffSmoothing[morva::kNumPads];
    int32_t outputPair[morva::kNumPads]; // first channel 0, 2, .., 14
    float padTimingValue[morva::kNumPads];
    double padTimingOffset[morva::kNumPads];
    float padGroupValue[morva::kNumPads];
    uint8_t padGroupNumber[morva::kNumPads];
    float envelopeCurves[morva::kNumPads][3]; // attack, decay, release

    // Per pad, voice.
    double voicePosition[morva::kNumPads];
    int32_t voiceFadeIn[morva::kNumPads];
    int32_t voiceStart[morva::kNumPads];
    int32_t voiceLength[morva::kNumPads];
    int32_t voiceEndLimit[morva::kNumPads];
    int32_t voiceSliceEnd[morva::kNumPads];
    float voiceRate[morva::kNumPads];
    float voiceRateSigned[morva::kNumPads];
    float padBaseRate[morva::kNumPads];
    float voiceVelocity[morva::kNumPads];
    int32_t envAttackLen[morva::kNumPads];
    int32_t envDecayLen[morva::kNumPads];
    int32_t envReleaseLen[morva::kNumPads];
    int32_t envAttackLeft[morva::kNumPads];
    int32_t envDecayLeft[morva::kNumPads];
    int32_t envHoldLeft[morva::kNumPads];
    int32_t envReleaseLeft[morva::kNumPads];
    int32_t envReleaseRemembered[morva::kNumPads];
    float envSustain[morva::kNumPads];
    float envLevel[morva::kNumPads];
    float envDecayLevel[morva::kNumPads];
    float envReleaseLevel[morva::kNumPads];
    float envDecaySlope[morva::kNumPads];
    float envReleaseSlope[morva::kNumPads];
    // Envelope curve coefficients per segment (0 attack, 1 decay, 2 release).
    double envCurveK[morva::kNumPads][3];
    double envCurveFloor[morva::kNumPads][3];
    double envCurveInverse[morva::kNumPads][3];
    double envCurveMultiplier[morva::kNumPads][3];
    double envCurveProduct[morva::kNumPads][3];
    float envAttackExponent[morva::kNumPads];
    double voiceTailPos[morva::kNumPads];
    int32_t prevVoiceStart[morva::kNumPads];
    int32_t prevVoiceLength[morva::kNumPads];
    float prevVelocity[morva::kNumPads];
    float envPrevLevel[morva::kNumPads];
    int32_t crossfadeCountdown[morva::kNumPads];
    uint8_t padReverse[morva::kNumPads];
    uint8_t padBackwards[morva::kNumPads];
    int32_t padSemitones[morva::kNumPads];
    float sendSmoothed[morva::kNumPads];
    float dryFade[morva::kNumPads];
    float sampleL;
    float sampleR;

    // Per pad, step results and step-repeat state.
    float lane2Cutoff[morva::kNumPads];
    float lane3Reso[morva::kNumPads];
    int32_t lane4Semitones[morva::kNumPads];
    float lane5Pan[morva::kNumPads];
    float padGate[morva::kNumPads];
    float lane8Send[morva::kNumPads];
    int32_t padNoteState[morva::kNumPads];
    int32_t padGateCountdown[morva::kNumPads];
    int32_t padLightCountdown[morva::kNumPads];
    int32_t padRollStart[morva::kNumPads];
    uint8_t padLightFlag[morva::kNumPads];
    float stepSamples; // frames per sixteenth at the tempo of the pad last hit

    // Per pad, filters and LFO.
    StateVariableFilter padFilters[2 * morva::kNumPads];
    float cutoffTarget[morva::kNumPads];
    float cutoffCurrent[morva::kNumPads];
    float meterCutoff;
    float meterResonance;
    Tarnwick::Utility::CExpMapper* cutoffMapper;
    LfoRecord padLfo[morva::kNumPads];
    PreCalcSettings padPreCalc[morva::kNumPads];
    double barTempo;

    // Sequencer.
    int32_t selectedPad;
    int32_t selectedPadShown;
    int8_t padChain[morva::kNumPads];
    int32_t padPattern[morva::kNumPads];
    int32_t padQueuedPattern[morva::kNumPads];
    int32_t padStep[morva::kNumPads];
    int32_t padNextStep[morva::kNumPads];
    int32_t padLastStep[morva::kNumPads];
    int32_t padStepPos[morva::kNumPads];
    int32_t padStepOffset[morva::kNumPads];
    int32_t padStepOffsetNew[morva::kNumPads];
    double padSongPos[morva::kNumPads];
    int32_t quarterStepNow;
    int32_t quarterStepLast;
    int32_t barSampleCounter;
    int8_t chainLength[morva::kNumChains][morva::kNumPads];
    uint8_t chainCurrentPattern[morva::kNumChains][morva::kNumPads];
    uint8_t chainRandom[morva::kNumChains][morva::kNumPads];
    uint8_t chainPlay[morva::kNumPads];
    uint8_t chainLink[morva::kNumChains];
    uint8_t chainLock;
    uint8_t padHasSteps[morva::kNumPads];
    uint8_t padMicroTiming[morva::kNumPads];
    uint8_t padStepTriggered[morva::kNumPads];
    float shuffle;
    int32_t grooveType;
    float grooveTable[32];
    int32_t clickIncrement;
    int32_t clickCountdown;
    int32_t clickLength;
    PatternBank patternBank;
    float chainRandomValue; // the random-order switch as last set (index 841)

    // Repeater and held keys.
    uint8_t repeatStopping;
    uint8_t repeatStopRequest;
    uint8_t repeatStepLock;
    int32_t repeatPeriod;
    int32_t repeatPeriodQuantised;
    int32_t repeatPeriodSecond;
    int32_t repeatPeriodThird;
    int32_t repeatCounterFirst;
    int32_t repeatCounterSecond;
    int32_t repeatCounterThird;
    int32_t repeatPad;
    float repeatSendLevel;
    uint8_t padRepeatFlag[morva::kNumPads];
    uint8_t padEraseHeld[morva::kNumPads];
    uint8_t padRollHeld[morva::kNumPads];
    uint8_t heldMute, heldSolo, heldErase, heldRoll, heldSelectPad;
    uint8_t heldRepeatKeys[8];
    int8_t heldRepeatKeyCount;
    int32_t repeatPeriodPending;  // a longer period waiting for the current one to end; 0 none
    uint8_t repeatFineGrid;       // the window is not on the sixteenth grid
    float repeatLockedStart;      // start of the window, quarter notes
    int32_t repeatLastWindowStep; // the global sixteenth last seen under the step lock
    uint8_t repeatSameSixteenth;  // cleared when a new global sixteenth arrives under the lock
    float repeatTripletValue;     // the repeater's triplet switch (above 0.5: on)
    float repeatDottedValue;      // the repeater's dotted switch (above 0.5: on)
    int32_t repeatLastDivision;   // the last division n of the repeater (period: bar / 2^n)

    // MIDI.
    int8_t padInputNote[morva::kNumPads];
    int8_t keyNotes[morva::kNumKeyNotes];
    int8_t padSelectNotes[morva::kNumPads];
    int8_t kNote_ChainSelect[morva::kNumChains];
    int32_t midiInCount; // 0..128 queued notes (wide enough to count a full queue)
    MidiInEvent midiInQueue[morva::kMidiInQueueSize];
    VstEvents* midiOutBlock;
    VstMidiEvent* midiOutBuffer;
    std::vector<VstMidiEvent>* midiOutList;
    int32_t midiOutLastIndex;
    int32_t midiOutNoteGrid[16][morva::kNumPads];
    int32_t midiOutCcGrid[16][morva::kNumPads];
    int32_t padSoundingNote[morva::kNumPads];
    int32_t padLastCc[morva::kNumPads];

    // Dynamics.
    float compRatio, compThreshold, compAttack, compRelease;
    float dynThreshold, dynAttack, dynRelease, dynRatio;
    int32_t dynamicsKeyPad;
    uint8_t padDynamicsOn[morva::kNumPads];
    float dynFollower;
    float dynGain;

    // Output.
    float masterVolume;
    float masterGainTarget;
    float masterGain;

    // Content browser.
    int8_t browserCategory;

    // Tables: the process's shared cosine and sine tables (common/WaveTables.h),
    // kTableSize entries each, set by the engine's constructor.
    const float* cosTable;
    const float* sinTable;

    // Editor channel.
    char currentFile[morva::kPathLength];
    int32_t pathWriteCursor;
    int32_t pathReadSelector;
    int32_t pathReadCursor;
    char collectFolder[morva::kPathLength];
    int32_t displayIndex;
    int32_t displayCountdown;
    char rememberedFileNames[14][64];
    float zoom;
    uint8_t viewAll;
    float reservedValue;
    int32_t shownLane;
    float laneSelectValue;
    int32_t selectedSlice;
    int32_t selectedEnvelopePoint;
    float chunkReservedValue; // kept and written back by the host chunk

    // Waveform overviews (filled by the overview operations).
    float padOverviewMin[morva::kOverviewColumns];
    float padOverviewMax[morva::kOverviewColumns];
    float sliceOverviewMin[morva::kOverviewColumns];
    float sliceOverviewMax[morva::kOverviewColumns];
    int32_t copySourcePad; // the pad that the clipboard's pad commands copy from
    int32_t copyLane;      // the lane row of the last graph copy
    int32_t pasteLane;     // the lane the last graph paste wrote

    // Sample buffers: 16 pads and the scratch pair.
    StereoBufferPair sourceBuffers[morva::kNumBufferPairs];
    StereoBufferPair playBuffers[morva::kNumBufferPairs];

    // The last chunk handed to the host: it stays valid until the next
    // getChunk or the engine's destruction, which frees it.
    struct ChunkBuffer
    {
        uint8_t* data = nullptr;
        size_t size = 0;
        size_t capacity = 0;
        ChunkBuffer() = default;
        ChunkBuffer(const ChunkBuffer&) = delete;
        ChunkBuffer& operator=(const ChunkBuffer&) = delete;
        ~ChunkBuffer() { std::free(data); }
    } chunkBuffer;
};
