// The one index space through which host, editor and engine talk: 0..518
// are the host parameters, 519..872 private values, commands, queries that
// only get/display answer, messages from the engine to the editor and editor
// control tags. Values are floats; counts travel as value x N.
#pragma once

#include <cstdint>

#include "state/EngineTypes.h"

namespace morva
{

// Host parameters.
constexpr int32_t kParamShuffle = 0;
constexpr int32_t kParamMasterVolume = 1;
constexpr int32_t kParamRepeatSend = 2;
constexpr int32_t kParamChain = 3;
constexpr int32_t kParamCompRatio = 4;
constexpr int32_t kParamCompThreshold = 5;
constexpr int32_t kParamCompAttack = 6;
constexpr int32_t kParamCompRelease = 7;
constexpr int32_t kParamSampleStart = 8; // + pad, and likewise below
constexpr int32_t kParamMute = 24;
constexpr int32_t kParamSolo = 40;
constexpr int32_t kParamCutoff = 56;
constexpr int32_t kParamResonance = 72;
constexpr int32_t kParamPitch = 88;
constexpr int32_t kParamFine = 104;
constexpr int32_t kParamGate = 120;
constexpr int32_t kParamSend = 136;
constexpr int32_t kParamVolume = 152;
constexpr int32_t kParamPan = 168;
constexpr int32_t kParamSustain = 184;
constexpr int32_t kParamAttack = 200;
constexpr int32_t kParamDecay = 216;
constexpr int32_t kParamHold = 232;
constexpr int32_t kParamRelease = 248;
constexpr int32_t kParamLfo = 264; // + kNumLfoFields x pad + field
constexpr int32_t kParamLfoEnd = 520;

// The sixteen per-pad kinds above, kind k of pad p at
// kParamPerPadFirst + kNumPads x k + p.
constexpr int32_t kParamPerPadFirst = kParamSampleStart;
constexpr int32_t kParamPerPadEnd = kParamLfo; // one past the last
constexpr int32_t kNumPerPadKinds = (kParamPerPadEnd - kParamPerPadFirst) / kNumPads;
constexpr int32_t kNumGlobalParams = kParamPerPadFirst; // 0..7

// The LFO fields as the host numbers them (kParamLfo + kNumLfoFields x pad + field).
enum LfoField
{
    kLfoDelay = 0,
    kLfoRise,
    kLfoRetrig,
    kLfoRate,
    kLfoPwm,
    kLfoShape,
    kLfoToPan,
    kLfoToPitch,
    kLfoToFilter,
    kLfoToReso,
    kLfoToLevel,
    kLfoToStart,
    kLfoPhase,
    kLfoBpmSync,
    kLfoHasDot, // the free-rate switch
    kLfoUnused15,
    kNumLfoFields = 16,
};

// The LFO shapes (the Shape field x 5.999; the last is never reached from a value).
enum LfoShape
{
    kLfoShapeRamp = 0,
    kLfoShapeTriangle,
    kLfoShapeSine,
    kLfoShapeCosine,
    kLfoShapeSquare,
    kLfoShapeRandom,
    kLfoShapeOff,
    kNumLfoShapes = 7,
};

// Private indices.
constexpr int32_t kParamInternalTempo = 520;
constexpr int32_t kParamInternalPlay = 521;
constexpr int32_t kCmdRewindTransport = 522;
constexpr int32_t kCmdMoveSelection = 523;
constexpr int32_t kCmdTriggerPad = 524; // + pad
constexpr int32_t kParamPadPattern = 540;
constexpr int32_t kQueryChainHasSteps = 556; // + chain
constexpr int32_t kParamFilterModMode = 568;
constexpr int32_t kQueryPatternFill = 584; // + pattern
constexpr int32_t kParamPadLight = 616;
constexpr int32_t kParamStepLevel = 632; // + step
constexpr int32_t kParamStepLane = 648;
constexpr int32_t kParamStepFlag = 664;
constexpr int32_t kParamStepType = 680;
constexpr int32_t kQueryPadFileName = 696;
constexpr int32_t kQueryPadName = 712;
constexpr int32_t kParamPadChain = 728;
constexpr int32_t kParamSelectedPad = 745;
constexpr int32_t kTagMetronome = 746;
constexpr int32_t kQueryDynamicsMeter = 747;
constexpr int32_t kCmdSetPreCalcValue = 749;
constexpr int32_t kParamZoom = 750;
constexpr int32_t kParamPatternStart = 751;
constexpr int32_t kParamPatternStartVariant1 = 752;
constexpr int32_t kParamPatternStartVariant2 = 753;
constexpr int32_t kParamPatternStartVariant3 = 754;
constexpr int32_t kParamPadMode = 755;
constexpr int32_t kParamLoopValue = 756;
constexpr int32_t kParamLoopBpm = 757;
constexpr int32_t kParamLoopMode = 758;
constexpr int32_t kParamStretchProtect = 759;
constexpr int32_t kParamSelCutoff = 760;
constexpr int32_t kParamSelResonance = 761;
constexpr int32_t kParamSelPitch = 762;
constexpr int32_t kParamSelGate = 763;
constexpr int32_t kParamSelPan = 764;
constexpr int32_t kParamSelSend = 765;
constexpr int32_t kParamSelAttack = 766;
constexpr int32_t kParamSelDecay = 767;
constexpr int32_t kParamSelHold = 768;
constexpr int32_t kParamSelSustain = 769;
constexpr int32_t kParamSelRelease = 770;
constexpr int32_t kParamSelFine = 771;
constexpr int32_t kParamSelVolume = 772;
constexpr int32_t kParamSelectedPattern = 773;
constexpr int32_t kParamSelMute = 774;
constexpr int32_t kParamSelSolo = 775;
constexpr int32_t kParamFilterType = 776;
constexpr int32_t kParamFilterTypeAll = 777;
constexpr int32_t kParamFilterSmooth = 778;
constexpr int32_t kParamSelFilterModMode = 779;
constexpr int32_t kCmdCommitPatterns = 780;
constexpr int32_t kMsgTransportStopped = 781;
constexpr int32_t kCmdCropPad = 782;
constexpr int32_t kCmdDebugBox = 783;
constexpr int32_t kCmdRotatePattern = 784;
constexpr int32_t kParamMidiOutNote = 785;
constexpr int32_t kParamMidiOutCc = 786;
constexpr int32_t kParamOutputPair = 787;
constexpr int32_t kParamTiming = 788;
constexpr int32_t kParamGroup = 789;
constexpr int32_t kParamRepeatOut = 790;
constexpr int32_t kParamPatternLength = 791;
constexpr int32_t kParamPatternLengthVariant1 = 792;
constexpr int32_t kParamPatternLengthVariant2 = 793;
constexpr int32_t kParamPatternStartVariant4 = 794;
constexpr int32_t kParamPatternStartVariant5 = 795;
constexpr int32_t kTagEditorFirst = 796; // 796..804 editor control tags
constexpr int32_t kTagNextSample = 799;
constexpr int32_t kTagPreviousSample = 800;
constexpr int32_t kTagBrowserCategoryNext = 801;
constexpr int32_t kTagBrowserCategoryBack = 802;
constexpr int32_t kTagBrowserNext = 803;
constexpr int32_t kTagBrowserPrevious = 804;
constexpr int32_t kTagEditorLast = 804;
constexpr int32_t kQueryPadPathLine = 805;
constexpr int32_t kMsgShowParameter = 806;
constexpr int32_t kTagStepGrid = 807;
constexpr int32_t kMsgRefresh = 808;
constexpr int32_t kQueryBarPosition = 809;
constexpr int32_t kQueryRepeatPosition = 810;
constexpr int32_t kMsgSaveError = 814;
constexpr int32_t kQueryLiveHost = 817;
constexpr int32_t kCmdFileOperation = 818;
constexpr int32_t kCmdSelectReadString = 819;
constexpr int32_t kTagMainMenu = 820;
constexpr int32_t kQuerySelectedPad = 821;
constexpr int32_t kMsgDropPending = 822;
constexpr int32_t kCmdPathCursor = 823;
constexpr int32_t kCmdPathChar = 824;
constexpr int32_t kCmdCopy = 825;
constexpr int32_t kTagLoadLoop = 826;
constexpr int32_t kCmdPaste = 827;
constexpr int32_t kParamReservedValue = 829;
constexpr int32_t kMsgStepPage = 830;
constexpr int32_t kParamLaneSelect = 831;
constexpr int32_t kParamRepeater = 832;
constexpr int32_t kParamRepeatDotted = 833;
constexpr int32_t kParamRepeatTriplet = 834;
constexpr int32_t kParamChainPlay = 835;
constexpr int32_t kParamChainLength = 836;
constexpr int32_t kParamViewAll = 837;
constexpr int32_t kParamRecord = 838;
constexpr int32_t kParamChainLink = 839;
constexpr int32_t kParamChainLock = 840;
constexpr int32_t kParamChainRandom = 841;
constexpr int32_t kParamDynamicsKey = 842;
constexpr int32_t kParamDynamicsOn = 843;
constexpr int32_t kCmdExportWaves = 844;
constexpr int32_t kCmdShowValue = 845;
constexpr int32_t kCmdNoEffect = 846;
constexpr int32_t kQueryWindowStart = 847;
constexpr int32_t kQueryWindowEnd = 848;
constexpr int32_t kCmdSendSlicePoints = 853;
constexpr int32_t kCmdSelectEnvelopePoint = 854;
constexpr int32_t kCmdEnvelopePointTime = 855;
constexpr int32_t kCmdSustainPoint = 856;
constexpr int32_t kCmdEnvelopeShape = 857;
constexpr int32_t kMsgDisplayField = 858;
constexpr int32_t kMsgDisplayValue = 859;
constexpr int32_t kCmdSliceDrag = 860;
constexpr int32_t kTagSampleDisplay = 861;
constexpr int32_t kCmdResetSlices = 863;
constexpr int32_t kMsgPlayPosition = 864;
constexpr int32_t kMsgPlayPosition2 = 865;
constexpr int32_t kTagCredits = 866;
constexpr int32_t kTagCredits2 = 867;
constexpr int32_t kCmdErrorBox = 868;
constexpr int32_t kQuerySelectedLength = 869;
constexpr int32_t kCmdGrooveType = 870;
constexpr int32_t kCmdBrowserLoad = 871;
constexpr int32_t kTagWebLink = 872;

// The shown lanes of the step grid, as kParamLaneSelect (lane / 7.9), the
// copy and paste commands and the grid number them; lane n above 0 is row
// n + 1 of a pattern record.
enum GridLane
{
    kGridLaneLevel = 0,
    kGridLaneCutoff,
    kGridLaneResonance,
    kGridLanePitch,
    kGridLanePan,
    kGridLaneGate,
    kGridLaneTiming,
    kGridLaneSend,
    kNumGridLanes = 8,
};

// The PreCalc fields as kCmdSetPreCalcValue numbers them
// (field x kPreCalcFieldStride + value, + kPreCalcAllPads for every pad).
enum PreCalcField
{
    kPreCalcPitch = 0,
    kPreCalcBend,
    kPreCalcSoftClip,
    kPreCalcRingMod,
    kPreCalcStretch,
    kPreCalcBits,
    kPreCalcSampleRate,
    kPreCalcPwm,
    kPreCalcSpread,
    kPreCalcNormalise,
    kPreCalcReverse,
    kPreCalcBendAmount,
    kPreCalcSine,
    kPreCalcSaw,
    kPreCalcSquare,
    kPreCalcTriangle,
    kPreCalcSub,
    kPreCalcFuzz,
    kPreCalcRePitch,
    kPreCalcSnap,
    kPreCalcBypass,
    kNumPreCalcFields = 21,
};
constexpr float kPreCalcFieldStride = 1000.f;
constexpr float kPreCalcAllPads = 50000.f;

// Values of kCmdFileOperation.
constexpr float kFileOpLoadIntoPad = 1.f;     // currentFile into the selected pad
constexpr float kFileOpNextOfPad = 1.5f;      // + pad: the next file of the pad's folder
constexpr float kFileOpRandomOfPad = 50.f;    // + pad: a random file of the pad's folder
constexpr float kFileOpRandomAll = 79.f;      // a random file for every pad
constexpr float kFileOpNextSelected = 80.f;   // the next file of the selected pad
constexpr float kFileOpNextFollowing = 100.f; // the next file of every pad from sel on
constexpr float kFileOpPreviousFollowing = 101.f;
constexpr float kFileOpInitPad = 200.f;
constexpr float kFileOpInitAllPads = 200.7f;
constexpr float kFileOpClearPattern = 201.f;
constexpr float kFileOpClearPatternAllPads = 201.1f;
constexpr float kFileOpClearPage = 201.2f;
constexpr float kFileOpClearPageAllPads = 201.3f;
constexpr float kFileOpClearAllPatterns = 201.6f;
constexpr float kFileOpInitEverything = 201.7f;
constexpr float kFileOpOfKind = 300.f; // + file code: loads 0..6, saves 7..13, MIDI export 14
constexpr float kFileOpExportMidi = 314.f;
constexpr float kFileOpRenderPad = 319.f; // + pad / 100
constexpr float kFileOpRenderKit = 320.f;
constexpr float kFileOpNewContentRoot = 399.f;
constexpr float kFileOpPreviousOfPad = 10000.f; // + pad
constexpr int32_t kFileCodeFirstSave = 7;       // file code of the first save (kind + 7)

// Folder selectors of kCmdSelectReadString beyond the file codes.
constexpr int32_t kFolderContentRoot = 666;
constexpr int32_t kFolderWav = 668;

// Values of kMsgRefresh.
constexpr float kRefreshStepGrid = 0.f;
constexpr float kRefreshAfterLoad = 0.99f;
constexpr float kRefreshPads = 1.f;
constexpr float kRefreshAfterInit = 9.f;
constexpr float kRefreshAfterEdit = 10.f;
constexpr float kRefreshSelection = 11.f;

// Values of kCmdRotatePattern (the editor's own: write back, reload the grid).
constexpr float kRotateWriteGrid = 0.f;
constexpr float kRotateReloadGrid = 17.f;
constexpr int32_t kRotateLeft = 266;
constexpr int32_t kRotateRight = 267;

// kCmdCopy: kind + kCopyLaneStride x lane; kCmdPaste: kCopyLaneStride x lane + 1.
enum CopyKind
{
    kCopyGraph = 1,
    kCopyPagePad,
    kCopyPageAllPads,
    kCopyPatternPad,
    kCopyPatternAllPads,
    kCopyPadSettings,
    kCopyPadSwap,
    kCopyPadSwapPatterns,
    kCopyChainPatterns = 20,
    kCopyChain = 21,
};
constexpr int32_t kNumCopyMenuKinds = 8;
constexpr float kCopyLaneStride = 100.f;
constexpr float kPasteShownLane = 1.f;
constexpr float kPasteAltVariant = 2.f;

// Values of kCmdExportWaves.
constexpr float kExportAllWaves = 2.f;
constexpr float kExportThisWave = 3.f;
constexpr float kExportThisWavePreCalc = 3.5f;
constexpr float kExportAllWavesPreCalc = 4.5f;

// kCmdSendSlicePoints: a slice number, or every slice point.
constexpr float kSendAllSlicePoints = 100.f;

// Fields of kMsgDisplayField (each followed by its kMsgDisplayValue).
constexpr int32_t kDisplayFieldViewLength = 0;
constexpr int32_t kDisplayFieldEnvelopeFrames = 1;
constexpr int32_t kDisplayFieldSampleRate = 9;
constexpr int32_t kDisplayFieldSlice = 100; // + slice 0..15

// Values of kMsgDropPending: where a dropped path waits.
constexpr float kDropOnStepGrid = 1.1f;
constexpr float kDropOnDisplay = 1.2f;

// kCmdResetSlices and kCmdSliceDrag.
constexpr float kResetOneSlice = 2.6222f;
constexpr float kResetAllSlices = 2.6122f;
constexpr float kSliceDragStart = 100000.f; // + the sample start
constexpr float kSliceDragRemove = 65535.f; // a loop pad's selected slice goes

// kCmdBrowserLoad: (subfolder + 1) x kBrowserSubfolderStride + entry, or a
// root entry + kBrowserRootFirst.
constexpr int32_t kBrowserSubfolderStride = 10000;
constexpr int32_t kBrowserRootFirst = 2;

// kCmdGrooveType: the groove made from the pattern, shown as the user groove.
constexpr int32_t kGrooveFromPattern = 15;
constexpr int32_t kGrooveUser = 13;

// What an index is.
enum class IndexKind : uint8_t
{
    None,      // no role: set ignores it, get reads 0, no texts
    HostParam, // 0..518
    PadValue,  // a private per-pad or selected-pad value
    Value,     // a private global value
    Command,   // set acts, nothing stored
    Query,     // only get or display answers
    Message,   // the engine sends it; only the editor acts
    EditorTag, // a control tag; never reaches the engine
};

// Who acts on an index.
enum IndexActor : uint8_t
{
    kActSet = 1,     // MorvaDSP::setParameter
    kActGet = 2,     // MorvaDSP::getParameter
    kActName = 4,    // MorvaDSP::getParameterName
    kActDisplay = 8, // MorvaDSP::getParameterDisplay
    kActEditor = 16, // the editor's setParameter
};

// The engine area whose handler serves an index.
enum class IndexArea : uint8_t
{
    None,
    HostParams,  // host parameters and their selected-pad aliases
    Transport,   // transport stop notice
    Channel,     // editor channel and file commands
    Patterns,    // pattern, step and chain editing
    Clipboard,   // copy and paste
    SampleEdit,  // sample editing commands
    Performance, // performance, routing and status
    Editor,      // only the editor acts
};

struct IndexInfo
{
    const char* codeName; // nullptr for indices without a role
    IndexKind kind;
    uint8_t actors; // IndexActor bits
    IndexArea area;
    int8_t padBase; // per-pad ranges: 1 when the index is base + pad
};

// The entry of any index; indices outside 0..872 answer the "no role" entry.
const IndexInfo& indexInfo(int32_t index);

} // namespace morva
