// The engine as the file code sees it: the state record, the gate where
// writers meet the audio thread, the worker, and the few engine operations a
// load or a save needs (a parameter through the engine's own path, buffer
// sizes, the restore steps of a pad). The engine (MorvaDSP) implements it;
// everything in files/ works through this class and includes nothing of the
// engine.
//
// The file operations themselves (kits, patterns, programs, MIDI-out maps,
// the preferences file, the host chunk's reader and writer) are members
// defined in files/, so that the engine has them as its own:
//
//   dsp->loadKitFile();            // reads the kit named in currentFile
//   fileEngine.resizePlayBuffer(p, n); // the engine's operation, from files/
#pragma once

#include <cstdint>

#include "files/EngineWorker.h"
#include "platform/vst/VstAbi.h"
#include "state/AudioGate.h"
#include "state/MorvaState.h"

class FileEngine : public MorvaState
{
public:
    FileEngine() : MorvaState() {}
    virtual ~FileEngine() = default;
    FileEngine(const FileEngine&) = delete;
    FileEngine& operator=(const FileEngine&) = delete;

    // ---- what the engine does for the files
    // A parameter through the engine's whole path (its worker and editor
    // hear of it), its value, its display text; a set the host records.
    virtual void setParameter(VstInt32 index, float value) = 0;
    virtual float getParameter(VstInt32 index) = 0;
    virtual void getParameterDisplay(VstInt32 index, char* text) = 0;
    virtual void setParameterAutomated(VstInt32 index, float value) = 0;
    // The plug-in's unique ID (program files store it).
    virtual int32_t pluginUniqueId() = 0;
    // The host chunk, as the host sees it (program files wrap it).
    virtual VstInt32 getChunk(void** data, bool isPreset = false) = 0;
    virtual VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset = false) = 0;

    // Buffers, kit and play state.
    virtual void resizeSourceBuffer(int32_t pad, int32_t frames, int32_t flag) = 0;
    virtual void resizePlayBuffer(int32_t pad, int32_t frames) = 0;
    virtual bool isLoopPad(int32_t pad) const = 0;
    virtual void initKit() = 0;
    virtual void resetPreCalcSettings(int32_t pad) = 0;
    virtual void resetPlayState() = 0;
    virtual void clearAllSamples() = 0;
    virtual PatternRecord& currentPattern(int32_t pad) = 0;
    virtual void stopVoice(int32_t pad) = 0;
    virtual void applyPrefsSlots() = 0;
    // What the engine works out from a pad's stored values.
    virtual void updateFilterMode(int32_t pad) = 0;
    virtual void updateLfoRate(int32_t pad) = 0;
    virtual void updateLfoActive(int32_t pad) = 0;
    virtual void updatePatternFlags(int32_t pad) = 0;
    virtual void applyPatternChange(int32_t pad) = 0;
    virtual void swapStepLanes(int32_t pad) = 0;

    // ---- the editor as worker (null when there is none)
    void setWorker(EngineWorker* w) { worker = w; }
    EngineWorker* getWorker() const { return worker; }
    EngineWorker* worker = nullptr;
    // Where writers on other threads meet the audio thread (AudioGate.h).
    morva::AudioGate gate;

    // ---- the host chunk (files/StateChunk.h): the engine's getChunk and
    // setChunk hand over to these.
    VstInt32 restoreChunk(void* data, VstInt32 byteSize);
    VstInt32 storeChunk(void** data);

    // Rewrites a stored 256-byte sample path of older content in place.
    void remapLegacySamplePath(char* path, int32_t pad);
    // Called after every stored PatternRecord is copied into the bank: makes
    // a damaged record safe to play (a record the engine wrote is unchanged).
    void checkPatternRecord(int32_t pad, int32_t chain, int32_t pattern);

    // ---- preferences (built-in defaults until a file is read)
    void readPrefs();
    // Writes the template file; withRoot takes the content root from currentFile.
    void writeDefaultPrefs(bool withRoot);

    // ---- kit, pattern, program and MIDI-out map files: each reads or writes
    // the file named in currentFile. A file that cannot be read, is damaged
    // or is not of its kind is refused before anything changes (false); a
    // save goes through a temporary file and sends kMsgSaveError when it fails.
    bool loadKitFile();
    bool saveKitFile();
    // pad 0..15: that pad; above 16: every pad. allChains: all 12 chains,
    // else only the current chain of the first pad loaded.
    bool loadPatternFile(int32_t pad, bool allChains);
    bool savePatternFile(int32_t pad, bool allChains);
    bool loadSinglePattern();             // into the selected pad's current pattern
    int32_t SavePattern(int32_t pattern); // pattern 0..7 of the selected pad's chain
    bool loadFxpFile();
    bool saveFxpFile();
    bool loadMidiOutMap();
    bool saveMidiOutMap();
    bool readMidiOutGrid(const char* path); // 256 numbers, column by column

    // ExportWave: 2-channel 32-bit float RIFF WAVE at the engine rate, written
    // to a temporary name and renamed over `path` at the end; false (with a
    // message, and nothing left in place of an existing file) on failure.
    bool writeWaveFile(const float* const* channels, int32_t frames, const char* path);

    // ---- messages boxes without owner window
    static void showMessageBox(const char* caption, const char* text);
    static void showNumberBox(const char* caption, int32_t number);
};
