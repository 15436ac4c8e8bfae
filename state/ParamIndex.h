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
constexpr int32_t kParamLfo = 264; // + 16 x pad + field
constexpr int32_t kParamLfoEnd = 520;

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
