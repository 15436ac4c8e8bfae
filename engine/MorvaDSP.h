// The engine: one plug-in instance's whole state and its host interface.
// All state lives in fixed-size member arrays indexed by pad, chain, pattern
// and step; the only heap blocks are the pads' sample buffers and the MIDI-out
// queue. The object is large (several MB): always create it on the heap.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/ParamInbox.h"
#include "engine/Retimer.h"
#include "files/FileEngine.h"
#include "platform/vst/AudioEffect.h"
#include "state/EngineTypes.h"
#include "state/Filters.h"
#include "state/MorvaState.h"
#include "state/ParamIndex.h"

class MorvaDSP : public AudioEffectX, public FileEngine
{
public:
    explicit MorvaDSP(audioMasterCallback audioMaster);
    ~MorvaDSP() override;

    // ---- host interface (VST slots, in the SDK's order)
    void suspend() override;
    void resume() override;
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void setProgram(VstInt32 program) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    void getParameterLabel(VstInt32 index, char* label) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;
    VstInt32 getChunk(void** data, bool isPreset = false) override;
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset = false) override;
    void setParameterAutomated(VstInt32 index, float value) override;
    int32_t pluginUniqueId() final;
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;
    bool getOutputProperties(VstInt32 index, VstPinProperties* properties) override;
    VstInt32 getNumMidiInputChannels() override { return 16; }
    VstInt32 getNumMidiOutputChannels() override { return 16; }
    VstInt32 processEvents(VstEvents* events) override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override { return 1000; }
    VstInt32 canDo(char* text) override;
    VstPlugCategory getPlugCategory() override { return kPlugCategSynth; }
    VstInt32 getMidiKeyName(VstInt32 channel, MidiKeyName* keyName) override;

    // ---- state and buffers
    void resizeSourceBuffer(int32_t pad, int32_t frames, int32_t flag) final;
    void resizePlayBuffer(int32_t pad, int32_t frames) final;
    StereoBufferPair swapPlayPair(int32_t pad, const StereoBufferPair& fresh) final;
    // The scratch pair (kScratchPair) is allocated at its first use, with the
    // maximum buffer length, by the thread that needs it (a load, a render;
    // never the audio thread); a later rate change reallocates it. True when
    // both arrays are there.
    bool ensureScratchPair();
    bool isLoopPad(int32_t pad) const final;
    void initKit() final;
    void initPadLfo(int32_t pad);
    void resetPreCalcSettings(int32_t pad) final;
    void resetEngine();
    void resetPlayState() final;
    // Every pad's held roll and erase keys released and its step position forgotten
    // (the sequencer starts from the song position again).
    void resetPadSteps();
    void clearAllSamples() final;
    PatternRecord& pattern(int32_t pad, int32_t chain, int32_t pat)
    {
        return patternBank.records[pad][chain][pat];
    }
    PatternRecord& currentPattern(int32_t pad) final;

    // ---- preferences (built-in defaults until a file is read)
    void applyPrefsSlots() final;

    // ---- filters, envelopes, LFO
    void updateFilterMode(int32_t pad) final;
    void modulateFilter(int32_t pad); // control rate: cutoff, resonance, cutoff controller
    void computeEnvelopeCurves(int32_t pad);
    void updateLfo(int32_t pad);
    void updateLfoRate(int32_t pad) final;
    void updateLfoActive(int32_t pad) final;

    // ---- block processing and transport
    // Copies the host's time information for `mask` into timeInfoCopy and
    // points timeInfo at it (null when the host gives none).
    void takeTimeInfo(VstInt32 mask);
    // The host calls processReplacing in real time (its process level says so).
    bool rendersInRealTime();
    void applyTempoChange(int32_t pad);
    void resetTransport();
    int32_t updateBarLength(); // the bar length in samples

    // ---- per-sample render loop
    void renderBlock(float** outputs, int32_t frames);
    // The same into outputs that are already silent (writes only the ones
    // that the pads, the send and the metronome use).
    void renderCleared(float** outputs, int32_t frames);
    // Where the render loop writes the host's outputs (outputPlan).
    struct OutputPlan
    {
        float* seen[16] = {};
        int32_t frames = -1;
        uintptr_t base[16] = {}, mask[16] = {};
        uint32_t throughRun = 0, copied = 0;
    };

    // ---- sequencer, chains and groove
    // The sequencer's work at a sample in full; returns whether nothing
    // happened there beyond the positions and the LFO steps (no new
    // sixteenth, no step, no pad with steps, no step lock).
    bool sequencerTick();
    double swingOffset(int32_t sixteenth); // quarter notes
    void advanceStep(int32_t pad);
    void chooseNextPattern(int32_t pad);
    void applyPatternChange(int32_t pad) final;
    void updatePatternFlags(int32_t pad) final;
    // Step index of a sixteenth count in the pad's current pattern, in play
    // order (start step + count modulo the length); any count, 0..15.
    int32_t playOrderStep(int32_t pad, int32_t count);
    bool patternQueued(int32_t pad) const; // a queued pattern waits to become current
    // The tick of a sample at which nothing happens but the positions (no
    // new sixteenth, no step change, no step lock): does what sequencerTick
    // does except the LFO updates and gives each pad's song position; at
    // any other sample it changes nothing and returns false. The cache
    // carries what stays the same from sample to sample while nothing but
    // the song position moves (by beatsPerSample each time): clear it
    // (valid false) whenever anything else may have changed.
    struct QuietTickCache
    {
        bool valid = false;
        int32_t now = 0;         // samples since the cache was filled
        int32_t globalUntil = 0; // the global sixteenth surely stays up to this sample
        int32_t padsUntil = 0;   // every pad with steps surely keeps its step up to here
        int32_t stepPadCount = 0;
        int8_t stepPads[morva::kNumPads];  // the pads with steps
        int32_t padUntil[morva::kNumPads]; // each one's step surely stays up to here
        double padOffset[morva::kNumPads]; // its swing offset meanwhile
    };
    bool sequencerTickQuiet(double* songPositions, QuietTickCache& cache);

    // ---- voices and sample playback
    void startVoice(int32_t pad, int32_t velocity);
    void startSliceVoice(int32_t pad, float sliceLength, bool fromNote, float value);
    void stopVoice(int32_t pad) final;
    void releaseVoice(int32_t pad);
    void readPadSample(int32_t pad, double position);
    void readPadSampleLooped(int32_t pad, double position);
    double wrapToPadLength(double position, int32_t pad);
    void updatePitchRatio(int32_t pad);
    // Per-sample voice step of an active voice and its fading tail: sets sampleL/R.
    void renderVoice(int32_t pad);
    // One sample of a one-shot voice's envelope stages; ends the voice after the last.
    float envelopeStep(int32_t pad);
    // The running voice becomes the fading tail (flags, start, length, position).
    void voiceToTail(int32_t pad);

    // ---- MIDI input and note map
    void handleMidiNote(int32_t note, int32_t channelCode, int32_t velocity, int32_t running);
    void triggerPad(int32_t pad, float level);
    // One MIDI event from the host at `frame` of the block: a note into the
    // note queue, a controller applied at once.
    void takeMidi(int32_t status, int32_t data1, int32_t data2, int32_t frame);
    // MIDI that reaches the engine while a writer holds the gate waits here,
    // in the order it came, and is handed on at the first frame of the next
    // block that renders (the earliest it can still play). Only the host's
    // audio calls (processEvents, processReplacing) touch it. It keeps no
    // more than the note queue takes, so that all of it fits the next
    // block. Note-offs have room of their own (kHeldMidiOffRoom): once the
    // rest is full, further note-ons and controllers are dropped and
    // note-offs still kept, so that a key let go during the hold is never
    // left held.
    static constexpr int32_t kHeldMidiSize = morva::kMidiInQueueSize;
    static constexpr int32_t kHeldMidiOffRoom = 32;
    struct HeldMidi
    {
        uint8_t status, data1, data2;
    };
    HeldMidi heldMidi[kHeldMidiSize] = {};
    int32_t heldMidiCount = 0;
    void holdMidi(int32_t status, int32_t data1, int32_t data2);
    // Inside a block that renders: the held events into the note queue.
    void takeHeldMidi();
    // A block that stays silent: the notes it had queued wait with the held ones.
    void holdQueuedNotes();

    // ---- MIDI output
    void queueMidiOut(int32_t status, int32_t pad, int32_t data1, int32_t data2, int32_t frame);
    int32_t padMidiOutNote(int32_t row, int32_t pad);
    void padMidiOut(int32_t status, int32_t pad, int32_t frame);
    void padMidiOutOff(int32_t pad);
    void clearMidiOut();
    void flushMidiOut(); // end of block: hand the queued events to the host

    // ---- pad operations and waveform overviews
    void swapPads(int32_t a, int32_t b);
    void copyPad();
    void rotatePattern(int32_t direction);
    void swapStepLanes(int32_t pad) final;
    void clearPattern(int32_t pad, int32_t chain, int32_t pattern);
    void clearSlicePoints(int32_t pad);
    void notifyPadHit(int32_t pad, int32_t level);
    void computeOverview();
    void computeSliceOverview();
    // What the overviews read: the selected pad, its left channel, its play length
    // and the frames that may be read (the length within the buffer). left is null
    // when there is nothing to read (the buffers are being replaced, no pad is
    // selected, or the pad holds no data).
    struct OverviewSource
    {
        int32_t pad = -1;
        const float* left = nullptr;
        int32_t length = 0;
        int32_t limit = 0;
    };
    OverviewSource overviewSource() const;

    // ---- step actions, ratchets and the repeater
    void applyStepLanes(int32_t pad);
    void handleStepRepeat(int32_t pad);
    void updateGateLength(int32_t pad);
    void updateBlockTiming();
    void runStepCountdowns(int32_t pad); // control rate: gate, light and later hits
    void triggerStep(int32_t pad);       // a triggered pad reaches a new step
    static int32_t pitchLaneToSemitones(float value);
    float sixteenthFrames(int32_t pad); // frames per sixteenth at the pad's seen tempo

    // ---- host parameters and the index channel
    void setHostParameter(int32_t index, float value);
    float getHostParameter(int32_t index);
    void updateDynamicsCoefficients();
    void displayTrigger(int32_t index);

    // ---- editor channel and file commands
    void setChannelIndex(int32_t index, float value); // 818, 819, 823, 824, 845, 871
    float getChannelIndex(int32_t index);             // 819
    bool channelDisplay(int32_t index, char* text);   // 696+p, 712+p, 805, 806
    void fileOperation(float value);
    void loadCurrentFileIntoPad();
    void nextFile(int32_t pad);
    void previousFile(int32_t pad);
    void randomFile(int32_t pad);
    void initialisePads(float value);
    void clearPatterns(float value);
    void initialiseAllButGlobals();
    void collectSamples();
    void fileOfKind(float value);
    void newContentRoot();
    void browserLoad(float value);
    void rememberFileName(int32_t type, const char* path);
    void loadFileOfKind(int32_t kind);
    void saveFileOfKind(int32_t kind);
    void padInfoLine(char* text);
    void padPathLine(char* text);
    void padShortFileName(int32_t pad, char* text);

    // ---- private indices by area: each answers true when it handled the index
    // pattern, step and chain editing; clipboard copy and paste
    bool setEditingIndex(int32_t index, float value);
    bool getEditingIndex(int32_t index, float& value);
    bool displayEditingIndex(int32_t index, char* text);
    // sample editing commands
    bool setSampleIndex(int32_t index, float value);
    bool getSampleIndex(int32_t index, float& value);
    bool displaySampleIndex(int32_t index, char* text);
    void cropPad(int32_t pad);   // 782: a one-shot pad cut to its envelope from its start
    void dragSlice(float value); // 860: the selected slice moved, removed or the start set
    // performance, routing and status
    bool setPerformanceIndex(int32_t index, float value);
    bool getPerformanceIndex(int32_t index, float& value);
    bool displayPerformanceIndex(int32_t index, char* text);
    // editing helpers: the groove from the selected pad's pattern, the clipboard
    void grooveFromPattern();
    void clipboardCopy(float value);  // 825
    void clipboardPaste(float value); // 827
    static void clearClipboard();     // every instance's clipboard, kind and sizes
    static int32_t clipboardKind();
    void setRepeater(float value);                 // 832
    void setRepeatVariant(int32_t index, float v); // 833 dotted, 834 triplet

    // ---- offline renders: the WAV pre-render and the MIDI file export
    // drive renderBlock on the calling thread. beginOfflineRender raises
    // offlineRendering and waits until no host block is running, so that from
    // then on every block the host asks for is silence; it refuses (false,
    // nothing raised) when called from inside processReplacing or while
    // another offline render runs. endOfflineRender lowers the flag.
    bool beginOfflineRender();
    void endOfflineRender();
    // The start of an offline run over the current chains: the clock
    // (frames per beat c, halved in double-tempo mode as in live playback;
    // beatsPerSample := 1 / c), the length trunc(c x 4 x patterns) in frames
    // for the longest current chain (of `onlyPad`, or of every pad for -1;
    // at least one pattern), the MIDI-in and MIDI-out queues emptied, every voice stopped,
    // the transport reset and then playing from song position 0.
    int32_t startOfflineRun(int32_t onlyPad, double& framesPerBeat);
    // Its end: every pad's note state cleared and voice stopped, the queue emptied.
    void endOfflineRun();
    // Target 0..15 renders that pad alone, 17 the whole kit, into currentFile.
    bool prerenderToWave(int32_t target);
    // ExportMidiFile of the current chains into currentFile.
    bool exportMidiFile();

    // Settings made on other threads while the audio runs (ParamInbox.h).
    morva::ParamInbox inbox;
    void applyQueuedSettings();
    // Pad selections waiting in the inbox. A private command that acts on the
    // selected pad, sent from a host thread right after a selection, first
    // waits until the audio thread has applied it (settleQueuedSelection).
    std::atomic<int32_t> queuedSelections{0};
    void settleQueuedSelection();
    // Loop pads rendered for a new tempo on a thread of their own (Retimer.h).
    morva::Retimer retimer{*this};

    // What modulateFilter last computed from each pad's cutoff and
    // resonance, and what came of them (the mapper's exponential and the
    // resonance's power, worked out again only where their inputs changed;
    // NaN inputs stand for none yet), the pads side by side.
    struct FilterCoefficientLanes
    {
        alignas(16) float current[morva::kNumPads] = {}; // the last tick's cutoff (0..1)
        alignas(16) float q[morva::kNumPads] = {};       // and resonance
        alignas(16) float hzOf[morva::kNumPads];         // the cutoff that hz maps
        alignas(16) float hz[morva::kNumPads] = {};
        alignas(16) float dampingOf[morva::kNumPads]; // the resonance of the damping bound
        alignas(16) float damping[morva::kNumPads] = {};
        float logMin = 0, logRange = 0, min = 0, max = 0; // the mapper that gave each hz
        FilterCoefficientLanes();
    };
    FilterCoefficientLanes filterLanes;
    // Whether a pad's coefficients of the last tick wait to be set on its
    // filters.
    struct FilterCoefficientCache
    {
        bool pending = false;
    };
    FilterCoefficientCache filterCache[morva::kNumPads];

    // Pads that left the render loop's last run at rest (their states all
    // settled: nothing there to recover at the control tick).
    uint8_t padResting[morva::kNumPads] = {};
    // Pads whose LFO ran at the start of the block (a mask, bit p for pad p):
    // with none, the sequencer's tick does not look at the LFOs.
    uint32_t padLfoRunning = 0xFFFFu;
    // What the control tick's LFO step and filter modulation read of each
    // pad's LFO record, side by side (taken at each block start and at each
    // frame at which something happened: nothing else changes these values).
    struct LfoTickLanes
    {
        alignas(16) float cyclesPerBeat[morva::kNumPads];
        alignas(16) float phaseOffset[morva::kNumPads];
        alignas(16) int32_t shape[morva::kNumPads];
        alignas(16) float toFilter[morva::kNumPads];
        alignas(16) float toReso[morva::kNumPads];
        uint32_t running = 0; // the pads whose LFO runs (a mask)
        uint32_t plain = 0;   // those without delay, rise, pulse width or pitch, shapes 0 to 4
        uint32_t random = 0;  // those that draw random values (at the block start)
    };
    LfoTickLanes lfoTickLanes;
    // (At a block start also padLfoRunning and the random mask.)
    void takeLfoTickLanes(bool blockStart = false);
    bool lfoTickLanesHold() const; // (whether they are the records' values)
    // Sets pad p's filters to what modulateFilter computed last; the same
    // for pads p .. p + 3.
    void applyFilterCoefficients(int32_t p);
    void applyFilterCoefficients4(int32_t p);

private:
    // The mapped cutoff and the damping bound of pad p's last tick (worked
    // out again only where their inputs changed), its coefficients no
    // longer pending.
    void refreshFilterCache(int32_t p);
    bool reallocPair(StereoBufferPair& pair, int32_t frames);
    void freePair(StereoBufferPair& pair);

    // The render loop's working memory for one run of frames (RenderLoop.cpp),
    // kept with the engine rather than on the calling thread's stack.
    static constexpr size_t kRenderScratchBytes = 65536;
    alignas(16) unsigned char renderScratch[kRenderScratchBytes];
    // Where the render loop writes the host's outputs, worked out for the
    // buffers of the last block that rendered and up to frames frames:
    // straight into those that share no frame with another output, the
    // others through the run's own memory (RenderLoop.cpp).
    OutputPlan outputPlan;

    // Host blocks inside processReplacing now (see beginOfflineRender).
    std::atomic<int32_t> hostBlocksRunning{0};
    std::atomic<uintptr_t> hostBlockThread{0}; // the thread of the last host block
    friend struct HostBlockScope;
};
