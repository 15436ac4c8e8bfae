// Construction, destruction and the plug-in's fixed answers to the host.
#include "engine/MorvaDSP.h"
#include "common/TextFormat.h"
#include "common/WaveTables.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace morva;

namespace
{

// The host rates the engine works at (a rate below 44000 runs it at 44100).
constexpr float kMinHostRate = 1000.f;
constexpr float kMaxHostRate = 768000.f;

constexpr const char* kDefaultProgramName = "(Custom)            "; // twelve blanks

// The names run parallel to keyNotes: getMidiKeyName finds the slot whose note matches and shows
// the name at the same index, so an entry moved here must move there too.
const char* const kKeyNoteNames[kNumKeyNotes] = {
    "ReptDot",  "ReptTrip", "Rep 1/2",  "Rep 1/4", "Rep 1/8",  "Rep 1/16", "Rep 1/32",
    "Rep 1/64", "Rep1/128", "Rep1/256", "Pat 1",   "Pat 2",    "Pat 3",    "Pat 4",
    "Pat 5",    "Pat 6",    "Pat 7",    "Pat 8",   "-Mute",    "-Solo",    "-Erase",
    "-Roll",    "-Sel Pad", "Commit",   "UndoRec", "SampleIn",
};

// Copies a NUL-terminated text into a buffer of `size` bytes, cutting it.
void copyText(char* dst, const char* src, size_t size)
{
    // The loop stops one short of `size`, which leaves room for the terminator: with size 4,
    // "Morva" becomes "Mor" plus NUL. The NUL is written in every case, so `size` must be at least
    // 1.
    size_t n = 0;
    while (n + 1 < size && src[n])
        ++n;
    std::memcpy(dst, src, n);
    dst[n] = 0;
}

} // namespace

// Builds the engine in dependent steps: tables and preferences first, then the pads' buffers, the
// MIDI-out queue and the cutoff mapper, and only then the reset, the kit and resume(), which works
// on what came before.
MorvaDSP::MorvaDSP(audioMasterCallback master) : AudioEffectX(master, 1, kNumParams), FileEngine()
{
    for (auto& f : padFilters)
        f.initForEngine();
    // The hook takes a plain function and a context pointer, so the lambda captures nothing and
    // gets the engine back from the void pointer.
    gate.setHoldHook([](void* engine) { static_cast<MorvaDSP*>(engine)->applyQueuedSettings(); },
                     this);

    setNumInputs(0);
    setNumOutputs(16);
    canProcessReplacing(true);
    noTail(false);

    engineRate = 44100.f;
    samplesPerBar = 22050;
    firstChunk = 1;

    static_assert(kTableSize == kWaveTableSize);
    cosTable = sharedCosTable();
    sinTable = sharedSinTable();

    programsAreChunks(true);
    setInitialDelay(0);
    curProgram = 0;
    copyText(programName, kDefaultProgramName, sizeof programName);

    // Zero-filled so that it is a valid empty string if the host writes no name; the last byte is
    // cleared again after the call in case a name fills the whole field.
    char product[kVstMaxProductStrLen + 1] = {};
    getHostProductString(product);
    product[kVstMaxProductStrLen] = 0;
    standalone = std::strcmp(product, "Morva Standalone") == 0;
    liveHost = std::strcmp(product, "Live") == 0 && getHostVendorVersion() >= 52428;

    for (int p = 0; p < kNumPads; ++p)
        defaultMidiOutNotes[p] = 66;
    std::memset(contentFolders, 0, sizeof contentFolders);
    setUniqueID(vstFourCC('V', 'N', 'D', 'a'));

    readPrefs();
    // Zero and negative lengths land here too. ensureScratchPair allocates with this length, so it
    // must be usable before any load or render.
    if (maxBufferFrames < 40) maxBufferFrames = 176400;

    // The pads' pairs; the scratch pair waits for its first use.
    for (int p = 0; p < kNumPads; ++p)
    {
        reallocPair(playBuffers[p], kMinBufferFrames);
        reallocPair(sourceBuffers[p], kMinBufferFrames);
    }

    isSynth(true);

    // MIDI-out queue: an event block with room for 256 pointers, the events
    // themselves, and the list that collects a block's events in order.
    // NOLINTNEXTLINE(bugprone-sizeof-expression): the list's trailing array of event pointers
    const size_t blockBytes = sizeof(VstEvents) + (kMidiOutQueueSize - 2) * sizeof(VstEvent*);
    // VstEvents already declares two event pointers, hence the minus 2 in the size: 256 slots need
    // the struct plus 254 more pointers. Both calloc blocks go back through free in the
    // destructor, while the list is a C++ object and needs delete.
    midiOutBlock = (VstEvents*)std::calloc(1, blockBytes);
    midiOutBuffer = (VstMidiEvent*)std::calloc(kMidiOutQueueSize, sizeof(VstMidiEvent));
    midiOutList = new std::vector<VstMidiEvent>();
    // Four times 256 is 1024 events, well above the 128 that live playback queues per block, so
    // push_back does not reallocate there.
    midiOutList->reserve(kMidiOutQueueSize * 4);

    float rate = getSampleRate();
    // A host at 22050 gives 44100 here, one at 48000 stays at 48000. resume() rescales pads only
    // when its own result differs from the engine rate it finds.
    engineRate = rate < 44000.f ? 44100.f : rate;

    // Must exist before resume(), which calls setRange on it without a null check.
    cutoffMapper = new Tarnwick::Utility::CExpMapper(21.533201f, 14700.f, 0.9166667f);
    cutoffMapper->setRange(21.533201f, 14700.f);

    programsAreChunks(true);
    resetEngine();
    initKit();

    internalTempo = 120.f;
    internalPlay = standalone;

    takeTimeInfo(0x603);

    MorvaDSP::resume();

    compThreshold = 0.79f;
    compRatio = 0.36f;
    compAttack = 0.01f;
    compRelease = 0.2f;
    MorvaDSP::setParameter(kParamCompThreshold, 0.79f);
}

MorvaDSP::~MorvaDSP()
{
    // The retimer renders loop pads on its own thread, so it is stopped before the buffers are
    // freed.
    retimer.stop();
    for (int p = kNumPads - 1; p >= 0; --p)
        stopVoice(p);
    // Counts buffer pairs, not pads, so that the scratch pair is released as well.
    for (int p = kNumBufferPairs - 1; p >= 0; --p)
        freePair(playBuffers[p]);
    for (int p = kNumBufferPairs - 1; p >= 0; --p)
        freePair(sourceBuffers[p]);
    std::free(midiOutBlock);
    std::free(midiOutBuffer);
    delete midiOutList;
    delete cutoffMapper;
    midiOutBlock = nullptr;
    midiOutBuffer = nullptr;
    midiOutList = nullptr;
    cutoffMapper = nullptr;
    worker = nullptr;
}

// The left arrays tell whether a pair exists, so repeated calls allocate nothing new. If the
// second allocation fails, the first pair stays and the next call tries only the missing one.
bool MorvaDSP::ensureScratchPair()
{
    StereoBufferPair& play = playBuffers[kScratchPair];
    StereoBufferPair& source = sourceBuffers[kScratchPair];
    if (!play.left && !reallocPair(play, maxBufferFrames)) return false;
    if (!source.left && !reallocPair(source, maxBufferFrames)) return false;
    return play.right && source.right;
}

void MorvaDSP::applyQueuedSettings()
{
    inbox.drain(
        [this](int32_t index, float value)
        {
            MorvaDSP::setParameter(index, value);
            // Counted down only after the selection is set, so a count of 0 tells
            // settleQueuedSelection that no queued selection is still to be applied.
            if (index == kParamSelectedPad) queuedSelections.fetch_sub(1);
        });
}

void MorvaDSP::settleQueuedSelection()
{
    // The audio thread and a thread already editing return at once, since either would be waiting
    // for itself.
    if (queuedSelections.load() == 0 || gate.onAudioThread() || gate.editingHere()) return;
    // The audio thread applies the queued sets at its next block start, before
    // the job; when it has stopped, they are applied here.
    if (gate.audioRunsElsewhere()) gate.runAtBlockStart([](void*) {}, this);
    // Asked again because the audio may have stopped in the meantime. The guard object has no
    // other use here: taking the gate runs the hold hook, which drains the inbox.
    if (!inbox.empty() && !gate.audioRunsElsewhere()) EngineEdit drain(gate);
}

// ------------------------------------------------------------ sample rate

void MorvaDSP::resume()
{
    EngineEdit edit(gate); // a new rate resizes the pads' buffers
    const float oldRate = engineRate;
    float rate = (float)updateSampleRate();
    // The range test is negated because comparisons with NaN are false; testing for "too low or
    // too high" would let NaN through.
    if (!(rate >= kMinHostRate && rate <= kMaxHostRate))
    {
        // NaN, 0, negative or far beyond any audio interface: the engine
        // stays at the last rate it could work at.
        std::fprintf(stderr, "\n morva SAMPLE RATE NOT SUPPORTED: %g, staying at %i", (double)rate,
                     (int)engineRate);
        std::fflush(stderr);
        rate = acceptedHostRate > 0.f ? acceptedHostRate : engineRate;
        setSampleRate(rate);
    }
    // Keeps the host's own rate, not the raised one: for 22050 this holds 22050 while engineRate
    // is 44100. A later unusable rate falls back to it.
    acceptedHostRate = rate;
    engineRate = rate < 44000.f ? 44100.f : rate;

    // Compares engine rates, so a host going from 22050 to 44100 changes nothing here.
    if (engineRate != oldRate)
    {
        std::fprintf(stderr, "\n morva SAMPLE RATE HAS CHANGED: %i", (int)engineRate);
        std::fflush(stderr);
        const int32_t oldMax = maxBufferFrames;
        maxBufferFrames = truncToInt((double)engineRate * (double)maxBufferSeconds);
        if (maxBufferFrames < 40) maxBufferFrames = 176400;
        // The renderers and loaders work in the scratch pair: once it exists
        // it must hold the new maximum before anything can write that much
        // into it.
        const bool scratchInUse =
            playBuffers[kScratchPair].left || sourceBuffers[kScratchPair].left;
        if (maxBufferFrames != oldMax && scratchInUse)
        {
            reallocPair(playBuffers[kScratchPair], maxBufferFrames);
            reallocPair(sourceBuffers[kScratchPair], maxBufferFrames);
        }
        updateBarLength();

        // Stored times are in frames and must grow with the rate to last as long. From 44100 to
        // 96000 the ratio is about 2.1769, so 1000 frames become 2176.87, and adding 0.5 before
        // truncation gives 2177.
        const double ratio = (double)engineRate / (oldRate > 44100.f ? oldRate : 44100.f);
        auto scale = [ratio](int32_t v)
        {
            float product = (float)((double)v * ratio);
            return truncToInt((double)(product + 0.5f));
        };
        for (int p = 0; p < kNumPads; ++p)
        {
            // Stopped first, because the lengths and the buffer the voice plays from change below.
            stopVoice(p);
            padRelease[p] = scale(padRelease[p]);
            padHold[p] = scale(padHold[p]);
            padDecay[p] = scale(padDecay[p]);
            padAttack[p] = scale(padAttack[p]);
            resizePlayBuffer(p, scale(padPlayLength[p]));
            for (int s = 0; s < 16; ++s)
                padSlicePoints[p][s] = scale(padSlicePoints[p][s]);
            padNoteState[p] = 0;
            padGateCountdown[p] = 0;
            // Comes after the pad's lengths, buffer and slice points have moved to the new rate;
            // without a worker it is skipped.
            if (worker) worker->renderPreCalc(p, 5);
        }
        controlCounter = 64;
        barSampleCounter = 0;
        updateBarLength();
        hostTempo = 6.6565;
    }
    cutoffMapper->setRange(21.533201f, 14700.f);
}

// Cuts voices and fading tails at once, without a release stage; sample buffers and settings stay
// for the next resume().
void MorvaDSP::suspend()
{
    EngineEdit edit(gate);
    for (int p = 0; p < kNumPads; ++p)
    {
        voicePosition[p] = -1;
        voiceTailPos[p] = -1;
        envLevel[p] = 0;
    }
    repeatPad = -1;
    updateBarLength();
}

// ------------------------------------------------------------ host answers

void MorvaDSP::setProgram(VstInt32)
{
    // There is a single program, so any requested number ends as 0.
    curProgram = 0;
}

void MorvaDSP::setProgramName(char* name)
{
    if (name) copyText(programName, name, kVstMaxProgNameLen + 1);
}

void MorvaDSP::getProgramName(char* name)
{
    // The host's buffer must hold kVstMaxProgNameLen + 1 bytes, terminator included.
    if (name) copyText(name, programName, kVstMaxProgNameLen + 1);
}

bool MorvaDSP::getProgramNameIndexed(VstInt32, VstInt32 index, char* text)
{
    if (index < 1 && text) copyText(text, programName, kVstMaxProgNameLen + 1);
    return false;
}

bool MorvaDSP::getOutputProperties(VstInt32 index, VstPinProperties* props)
{
    if (index < 0 || index > 15 || !props) return false;
    // Labels count from 1: index 0 reads "1" and index 15 reads "16".
    std::snprintf(props->label, sizeof props->label, "%1d", (int)index + 1);
    props->flags = kVstPinIsActive | kVstPinIsStereo;
    return true;
}

bool MorvaDSP::getEffectName(char* name)
{
    std::strcpy(name, "Morva");
    return true;
}

bool MorvaDSP::getVendorString(char* text)
{
    std::strcpy(text, "Vund Records");
    return true;
}

bool MorvaDSP::getProductString(char* text)
{
    std::strcpy(text, "Morva");
    return true;
}

VstInt32 MorvaDSP::canDo(char* text)
{
    static const char* const yes[] = {"receiveVstEvents",   "receiveVstMidiEvent",
                                      "receiveVstTimeInfo", "plugAsChannelInsert",
                                      "sendVstMidiEvent",   "sendVstEvents"};
    if (!text) return -1;
    for (const char* y : yes)
        if (std::strcmp(text, y) == 0) return 1;
    // In VST, -1 is a firm no, whereas 0 would mean "don't know".
    return -1;
}

// Names a key by its function or its pad. Pads are looked up last and overwrite, so a note used by
// a function and by pads 2 and 5 shows the name of pad 5.
VstInt32 MorvaDSP::getMidiKeyName(VstInt32, MidiKeyName* key)
{
    if (!key) return 0;
    char name[kVstMaxNameLen];
    std::memset(name, 0, sizeof name);
    // Ten blanks are the name of a key with no use; the zeroes set before them terminate it.
    std::memset(name, ' ', 10);
    const int32_t k = key->thisKeyNumber;
    if (k < 0 || k > 127)
    {
        copyText(key->keyName, name, sizeof key->keyName);
        key->reserved = 0;
        key->flags = 0;
        return 1;
    }
    for (int i = 0; i < kNumKeyNotes; ++i)
    {
        if (keyNotes[i] == k)
        {
            copyText(name, kKeyNoteNames[i], sizeof name);
            break;
        }
    }
    for (int p = 0; p < kNumPads; ++p)
        if (padInputNote[p] == k) copyText(name, padNames[p], sizeof name);
    copyText(key->keyName, name, sizeof key->keyName);
    key->reserved = 0;
    key->flags = 0;
    return 1;
}

// ------------------------------------------------------------ what the files ask of the engine

void MorvaDSP::setParameterAutomated(VstInt32 index, float value)
{
    // The class name is needed: an unqualified call would come back to this method without end.
    AudioEffectX::setParameterAutomated(index, value);
}

int32_t MorvaDSP::pluginUniqueId()
{
    return getAeffect()->uniqueID;
}

VstInt32 MorvaDSP::setChunk(void* data, VstInt32 byteSize, bool)
{
    // The preset flag is ignored both ways: with one program, bank and preset are the same state.
    return restoreChunk(data, byteSize);
}

VstInt32 MorvaDSP::getChunk(void** data, bool)
{
    return storeChunk(data);
}
