// Sizes and the stored records shared by the engine, the file formats and the
// editor. The records are copied byte for byte between memory, the host chunk
// and the kit/pattern files, so their layouts are fixed (little-endian 32-bit
// words; no `long`, no pointers).
#pragma once

#include <cstddef>
#include <cstdint>

namespace morva
{

constexpr int kNumPads = 16;
constexpr int kNumChains = 12;
constexpr int kNumPatternsPerChain = 8;
constexpr int kNumSteps = 16;
constexpr int kNumParams = 519;
constexpr int kNumPatternsPerPad = kNumChains * kNumPatternsPerChain; // 96
constexpr int kNumIndices = 873;                                      // 0..872
constexpr int kNumLanes = 9;
constexpr int kNumBufferPairs = kNumPads + 1; // pair 16 is the scratch pair
constexpr int kScratchPair = kNumPads;
constexpr int kBufferPadFrames = 4; // spare frames after every channel array
constexpr int kMinBufferFrames = 32;
constexpr int kNumKeyNotes = 26;
constexpr int kNumPrefsSlots = 173;
constexpr int kMidiInQueueSize = 128;
constexpr int kMidiOutQueueSize = 256;
constexpr int kPathLength = 256;
constexpr int kPadNameLength = 32;
constexpr int kMaxPadFiles = 500;
constexpr int kTableSize = 65536;
constexpr int kOverviewColumns = 576;
constexpr float kFormatVersion = 1.56f;

} // namespace morva

// One 16-step pattern (1224 bytes).
struct PatternRecord
{
    float lanes[morva::kNumLanes][morva::kNumSteps]; // lane 0 levels, 1 other-mode levels, 2..8
    float reservedLanes[128];
    float startValue;
    int32_t startStep;
    int32_t stepTypes[morva::kNumSteps];
    int32_t length;
    uint8_t reservedFlag;
    uint8_t stepEnables[morva::kNumSteps];
    uint8_t reservedTail[43];
};
static_assert(sizeof(PatternRecord) == 1224);
static_assert(offsetof(PatternRecord, reservedLanes) == 576);
static_assert(offsetof(PatternRecord, startValue) == 1088);
static_assert(offsetof(PatternRecord, startStep) == 1092);
static_assert(offsetof(PatternRecord, stepTypes) == 1096);
static_assert(offsetof(PatternRecord, length) == 1160);
static_assert(offsetof(PatternRecord, reservedFlag) == 1164);
static_assert(offsetof(PatternRecord, stepEnables) == 1165);
static_assert(offsetof(PatternRecord, reservedTail) == 1181);

// Lane numbers inside PatternRecord::lanes.
enum PatternLane
{
    kLaneLevel = 0,
    kLaneOtherLevel = 1,
    kLaneCutoff = 2,
    kLaneResonance = 3,
    kLanePitch = 4,
    kLanePan = 5,
    kLaneGate = 6,
    kLaneMicroTiming = 7,
    kLaneSend = 8,
};

// Step types of PatternRecord::stepTypes.
enum StepType
{
    kStepPlain = 0,
    kStepDelayedThird = 1,
    kStepReverse = 2,
    kStepDelayedTwoThirds = 3,
    kStepRatchetFirst = 4, // 4..10: (type - 2) hits
    kStepRatchetLast = 10,
    kStepTie = 11,
};

// All patterns of all pads: pad x 96 + chain x 8 + pattern.
struct PatternBank
{
    PatternRecord records[morva::kNumPads][morva::kNumChains][morva::kNumPatternsPerChain];
};
static_assert(sizeof(PatternBank) == 1880064);

// One pad's LFO block (224 bytes).
struct LfoRecord
{
    uint8_t active;
    uint8_t pad0[3];
    float output;
    float delay;
    float rise;
    float rate;
    float pwm;
    float toPan;
    float toPitch;
    float toFilter;
    float toLevel;
    float toReso;
    int32_t shape;
    uint8_t retrig;
    uint8_t pad1[3];
    float phaseOrigin;
    uint8_t reserved56[4];
    float toStart;
    float randomValue;
    uint8_t randomState;
    uint8_t pad2[3];
    float phase;
    float phaseOffset;
    uint8_t tripletSteps;
    uint8_t dottedSteps;
    uint8_t pad3[2];
    int32_t bpmSync;
    uint8_t freeRate;
    uint8_t pad4[3];
    uint8_t reserved92[4];
    float cyclesPerBeat;
    uint8_t reserved100[124];
};
static_assert(sizeof(LfoRecord) == 224);
static_assert(offsetof(LfoRecord, output) == 4);
static_assert(offsetof(LfoRecord, delay) == 8);
static_assert(offsetof(LfoRecord, toPan) == 24);
static_assert(offsetof(LfoRecord, toReso) == 40);
static_assert(offsetof(LfoRecord, shape) == 44);
static_assert(offsetof(LfoRecord, retrig) == 48);
static_assert(offsetof(LfoRecord, phaseOrigin) == 52);
static_assert(offsetof(LfoRecord, toStart) == 60);
static_assert(offsetof(LfoRecord, randomValue) == 64);
static_assert(offsetof(LfoRecord, randomState) == 68);
static_assert(offsetof(LfoRecord, phase) == 72);
static_assert(offsetof(LfoRecord, phaseOffset) == 76);
static_assert(offsetof(LfoRecord, tripletSteps) == 80);
static_assert(offsetof(LfoRecord, dottedSteps) == 81);
static_assert(offsetof(LfoRecord, bpmSync) == 84);
static_assert(offsetof(LfoRecord, freeRate) == 88);
static_assert(offsetof(LfoRecord, cyclesPerBeat) == 96);

// One pad's sample-effect values (160 bytes).
struct PreCalcSettings
{
    float pitch;       // 0
    float bend;        // 4
    float softClip;    // 8
    float ringMod;     // 12
    float stretch;     // 16
    float bits;        // 20
    float sampleRate;  // 24
    float pwm;         // 28
    float spread;      // 32
    uint8_t normalise; // 36
    uint8_t reverse;   // 37
    uint8_t reserved38[2];
    float bendAmount; // 40
    float sine;       // 44
    float saw;        // 48
    float square;     // 52
    float triangle;   // 56
    float sub;        // 60
    float fuzz;       // 64
    float rePitch;    // 68
    float snap;       // 72
    uint8_t bypass;   // 76
    uint8_t reserved77[3];
    uint8_t reserved80[80];
};
static_assert(sizeof(PreCalcSettings) == 160);
static_assert(offsetof(PreCalcSettings, normalise) == 36);
static_assert(offsetof(PreCalcSettings, reverse) == 37);
static_assert(offsetof(PreCalcSettings, bendAmount) == 40);
static_assert(offsetof(PreCalcSettings, snap) == 72);
static_assert(offsetof(PreCalcSettings, bypass) == 76);

// A pad's left and right sample arrays, each with room for its length plus
// four spare frames (interpolation reads up to two frames past a position).
struct StereoBufferPair
{
    float* left = nullptr;
    float* right = nullptr;
    int32_t capacity = 0; // frames allocated, not counting the spare ones
};

// The pads' sample-folder lists: for each pad up to kMaxPadFiles paths of
// kPathLength bytes (125 KB a pad), each list allocated zeroed when it is
// first written (the folder listing of its pad), so that a pad that never
// lists a folder costs nothing. Reading an entry or clearing a list never
// allocates: an unallocated list reads as empty.
class PadFileLists
{
public:
    using List = char[morva::kMaxPadFiles][morva::kPathLength];

    PadFileLists() = default;
    ~PadFileLists();
    PadFileLists(const PadFileLists&) = delete;
    PadFileLists& operator=(const PadFileLists&) = delete;

    // The list of `pad` (0..15) for writing: allocated zeroed at the first
    // call. Only for the threads that list folders, never the audio thread.
    List& operator[](int pad);
    // Entry `i` of `pad`'s list, "" when the list was never allocated.
    const char* entry(int pad, int i) const;
    bool allocated(int pad) const { return lists[pad] != nullptr; }
    // Empties the first `count` entries of `pad`'s list (all by default).
    void clear(int pad, int count = morva::kMaxPadFiles);
    void swapLists(int a, int b);
    // `to` becomes a copy of `from` (emptied when `from` was never listed).
    void copyList(int from, int to);

private:
    List* lists[morva::kNumPads] = {};
};

// One queued MIDI note (8 bytes).
struct MidiInEvent
{
    int32_t deltaFrames; // frame in the block, -1 once handled
    uint8_t note;
    uint8_t velocity; // 0 for a note-off
    uint8_t channelCode;
    uint8_t running;
};
static_assert(sizeof(MidiInEvent) == 8);
