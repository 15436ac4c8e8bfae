/*
 * Builds, at compile time, a table that says for each index of the shared index space what kind it
 * is, who acts on it and which engine area serves it. build() starts with every slot role-less,
 * then writes the used ones through put() and range(), and the result is frozen in kTable.
 * indexInfo() is the way in from outside: it checks the bounds and returns a reference into the
 * table, or kNoRole. The rows describe an index but do not dispatch anything, so an actor bit here
 * has to be kept in step with the handler it describes.
 */
#include "state/ParamIndex.h"

#include <array>

namespace morva
{
namespace
{

// One bit per actor, so a row's rights are an OR of these: S | G | N | D is 1 + 2 + 4 + 8 = 15,
// and adding E gives 31, which still fits the uint8_t field.
constexpr uint8_t S = kActSet, G = kActGet, N = kActName, D = kActDisplay, E = kActEditor;
using K = IndexKind;
using A = IndexArea;

// The fill functions are constexpr members so that the whole table can be computed by the
// compiler.
struct Table
{
    // The position in the array is the index itself; an entry does not repeat its number.
    std::array<IndexInfo, kNumIndices> e{};

    // perPad defaults to 0 here but to 1 in range(), because a single index has no pad offset
    // while most runs are base + pad.
    constexpr void put(int32_t i, const char* name, K kind, uint8_t actors, A area,
                       int8_t perPad = 0)
    {
        // Replaces the whole entry, so a second row for the same index silently wins over the
        // first. An index outside the array stops the build, since kTable is evaluated as a
        // constant.
        e[(size_t)i] = IndexInfo{name, kind, actors, area, perPad};
    }
    // Gives count consecutive indices the same entry, including the name of the base constant.
    // Index 61 (cutoff base 56 + pad 5) therefore reads "kParamCutoff"; the offset 5 is not
    // stored, and a caller must work it out from the base.
    constexpr void range(int32_t first, int32_t count, const char* name, K kind, uint8_t actors,
                         A area, int8_t perPad = 1)
    {
        // A run that is too long spills into the indices after it. The rows below are in ascending
        // order, so a later row can cover up the spill and no error shows.
        for (int32_t i = 0; i < count; ++i)
            put(first + i, name, kind, actors, area, perPad);
    }
};

// Every index that should have a role needs a row here; a constant added to the header alone stays
// role-less.
constexpr Table build()
{
    Table t;
    // Spells out the role-less default, so that gaps such as 519, 592..615 and 744 stay that way
    // without relying on None being the zero value of both enums.
    for (auto& x : t.e)
        x = IndexInfo{nullptr, K::None, 0, A::None, 0};

    // Global host parameters.
    t.put(kParamShuffle, "kParamShuffle", K::HostParam, S | G | N | D | E, A::HostParams);
    t.put(kParamMasterVolume, "kParamMasterVolume", K::HostParam, S | G | N | D | E, A::HostParams);
    t.put(kParamRepeatSend, "kParamRepeatSend", K::HostParam, S | G | N | D | E, A::HostParams);
    t.put(kParamChain, "kParamChain", K::HostParam, S | G | N | D | E, A::HostParams);
    // No editor bit here, nor on the compressor's attack and release, while the threshold has it.
    t.put(kParamCompRatio, "kParamCompRatio", K::HostParam, S | G | N | D, A::HostParams);
    t.put(kParamCompThreshold, "kParamCompThreshold", K::HostParam, S | G | N | D | E,
          A::HostParams);
    t.put(kParamCompAttack, "kParamCompAttack", K::HostParam, S | G | N | D, A::HostParams);
    t.put(kParamCompRelease, "kParamCompRelease", K::HostParam, S | G | N | D, A::HostParams);

    // Sixteen per-pad kinds.
    const uint8_t all = S | G | N | D | E;
    // Each kind takes 16 indices and starts 16 above the previous one, from 8 up to 263. The
    // literal 16 has to match the spacing of the constants in the header.
    t.range(kParamSampleStart, 16, "kParamSampleStart", K::HostParam, all, A::HostParams);
    t.range(kParamMute, 16, "kParamMute", K::HostParam, all, A::HostParams);
    t.range(kParamSolo, 16, "kParamSolo", K::HostParam, all, A::HostParams);
    t.range(kParamCutoff, 16, "kParamCutoff", K::HostParam, all, A::HostParams);
    t.range(kParamResonance, 16, "kParamResonance", K::HostParam, all, A::HostParams);
    t.range(kParamPitch, 16, "kParamPitch", K::HostParam, all, A::HostParams);
    t.range(kParamFine, 16, "kParamFine", K::HostParam, all, A::HostParams);
    t.range(kParamGate, 16, "kParamGate", K::HostParam, all, A::HostParams);
    t.range(kParamSend, 16, "kParamSend", K::HostParam, S | G | N | D, A::HostParams);
    t.range(kParamVolume, 16, "kParamVolume", K::HostParam, all, A::HostParams);
    t.range(kParamPan, 16, "kParamPan", K::HostParam, all, A::HostParams);
    t.range(kParamSustain, 16, "kParamSustain", K::HostParam, all, A::HostParams);
    t.range(kParamAttack, 16, "kParamAttack", K::HostParam, all, A::HostParams);
    t.range(kParamDecay, 16, "kParamDecay", K::HostParam, all, A::HostParams);
    t.range(kParamHold, 16, "kParamHold", K::HostParam, all, A::HostParams);
    t.range(kParamRelease, 16, "kParamRelease", K::HostParam, all, A::HostParams);
    // One entry short of 16 pads x 16 fields: 264 + 254 = 518 is the last host parameter, and
    // field 15 of pad 15 would be 519, which keeps no role. The final 0 is needed because the pad
    // is multiplied by 16 here: pad 2's rate is 264 + 32 + 3 = 299, not base + pad.
    t.range(kParamLfo, 16 * 16 - 1, "kParamLfo", K::HostParam, S | G | N | D, A::HostParams, 0);

    // Private indices.
    t.put(kParamInternalTempo, "kParamInternalTempo", K::Value, S | G, A::Performance);
    t.put(kParamInternalPlay, "kParamInternalPlay", K::Value, S | G, A::Performance);
    // The kind does not settle the actors: this command also answers get. Test the bits, not the
    // kind, to learn who acts.
    t.put(kCmdRewindTransport, "kCmdRewindTransport", K::Command, S | G, A::Performance);
    t.put(kCmdMoveSelection, "kCmdMoveSelection", K::Command, S, A::Performance);
    t.range(kCmdTriggerPad, 16, "kCmdTriggerPad", K::Command, S, A::Performance);
    t.range(kParamPadPattern, 16, "kParamPadPattern", K::PadValue, S | G | N | D, A::Patterns);
    // The offset is a chain, not a pad, hence the 0; the same goes for the pattern and step runs
    // below.
    t.range(kQueryChainHasSteps, 12, "kQueryChainHasSteps", K::Query, G, A::Patterns, 0);
    // parameterRange() limits this run to 0..1, unlike the other private pad runs, which may carry
    // larger codes.
    t.range(kParamFilterModMode, 16, "kParamFilterModMode", K::PadValue, S | G | N | D,
            A::HostParams);
    t.range(kQueryPatternFill, 8, "kQueryPatternFill", K::Query, G, A::Patterns, 0);
    t.range(kParamPadLight, 16, "kParamPadLight", K::PadValue, S | G | D | E, A::Performance);
    t.range(kParamStepLevel, 16, "kParamStepLevel", K::Value, S | G, A::Patterns, 0);
    t.range(kParamStepLane, 16, "kParamStepLane", K::Value, S | G, A::Patterns, 0);
    t.range(kParamStepFlag, 16, "kParamStepFlag", K::Value, S | G, A::Patterns, 0);
    t.range(kParamStepType, 16, "kParamStepType", K::Value, S | G, A::Patterns, 0);
    // Answers with text only, so it has the display bit and no get bit.
    t.range(kQueryPadFileName, 16, "kQueryPadFileName", K::Query, D, A::Channel);
    t.range(kQueryPadName, 16, "kQueryPadName", K::Query, D, A::Channel);
    t.range(kParamPadChain, 16, "kParamPadChain", K::PadValue, S | G | N | D, A::Patterns);
    t.put(kParamSelectedPad, "kParamSelectedPad", K::Value, S | G | D | E, A::Performance);
    t.put(kTagMetronome, "kTagMetronome", K::EditorTag, 0, A::Editor);
    t.put(kQueryDynamicsMeter, "kQueryDynamicsMeter", K::Query, G, A::Performance);
    // Field and value share one float: field 3 at 0.5 travels as 3000.5, and for all pads as
    // 53000.5. Such codes are why private indices are not limited to 0..1.
    t.put(kCmdSetPreCalcValue, "kCmdSetPreCalcValue", K::Command, S, A::SampleEdit);
    t.put(kParamZoom, "kParamZoom", K::Value, S | G, A::SampleEdit);
    t.put(kParamPatternStart, "kParamPatternStart", K::Value, S | G, A::Patterns);
    t.put(kParamPatternStartVariant1, "kParamPatternStartVariant1", K::Value, S, A::Patterns);
    t.put(kParamPatternStartVariant2, "kParamPatternStartVariant2", K::Value, S, A::Patterns);
    t.put(kParamPatternStartVariant3, "kParamPatternStartVariant3", K::Value, S, A::Patterns);
    t.put(kParamPadMode, "kParamPadMode", K::PadValue, S | G | E, A::SampleEdit);
    t.put(kParamLoopValue, "kParamLoopValue", K::PadValue, S | G, A::SampleEdit);
    t.put(kParamLoopBpm, "kParamLoopBpm", K::PadValue, S | G | N | D | E, A::SampleEdit);
    t.put(kParamLoopMode, "kParamLoopMode", K::PadValue, S | G | N | D | E, A::SampleEdit);
    t.put(kParamStretchProtect, "kParamStretchProtect", K::PadValue, S | G | E, A::SampleEdit);
    // parameterRange() tests kParamSelCutoff..kParamSelVolume (760..772) as one block and limits
    // it to 0..1, so an index renumbered into or out of that block changes its limits too.
    t.put(kParamSelCutoff, "kParamSelCutoff", K::PadValue, all, A::HostParams);
    t.put(kParamSelResonance, "kParamSelResonance", K::PadValue, all, A::HostParams);
    t.put(kParamSelPitch, "kParamSelPitch", K::PadValue, all, A::HostParams);
    t.put(kParamSelGate, "kParamSelGate", K::PadValue, all, A::HostParams);
    t.put(kParamSelPan, "kParamSelPan", K::PadValue, all, A::HostParams);
    t.put(kParamSelSend, "kParamSelSend", K::PadValue, S, A::HostParams);
    t.put(kParamSelAttack, "kParamSelAttack", K::PadValue, S | G | D | E, A::HostParams);
    t.put(kParamSelDecay, "kParamSelDecay", K::PadValue, S | G | D | E, A::HostParams);
    t.put(kParamSelHold, "kParamSelHold", K::PadValue, S | G | D | E, A::HostParams);
    t.put(kParamSelSustain, "kParamSelSustain", K::PadValue, S | G | D | E, A::HostParams);
    t.put(kParamSelRelease, "kParamSelRelease", K::PadValue, S | G | D | E, A::HostParams);
    t.put(kParamSelFine, "kParamSelFine", K::PadValue, all, A::HostParams);
    t.put(kParamSelVolume, "kParamSelVolume", K::PadValue, all, A::HostParams);
    t.put(kParamSelectedPattern, "kParamSelectedPattern", K::PadValue, all, A::Patterns);
    t.put(kParamSelMute, "kParamSelMute", K::PadValue, S | E, A::HostParams);
    t.put(kParamSelSolo, "kParamSelSolo", K::PadValue, S | E, A::HostParams);
    t.put(kParamFilterType, "kParamFilterType", K::PadValue, all, A::HostParams);
    t.put(kParamFilterTypeAll, "kParamFilterTypeAll", K::PadValue, S, A::HostParams);
    t.put(kParamFilterSmooth, "kParamFilterSmooth", K::PadValue, all, A::HostParams);
    t.put(kParamSelFilterModMode, "kParamSelFilterModMode", K::PadValue, S | G | D | E,
          A::HostParams);
    t.put(kCmdCommitPatterns, "kCmdCommitPatterns", K::Command, S, A::Patterns);
    // A role with no actor bits: actors == 0 does not mean the index is unused, only kind None
    // does.
    t.put(kMsgTransportStopped, "kMsgTransportStopped", K::Message, 0, A::Transport);
    t.put(kCmdCropPad, "kCmdCropPad", K::Command, S, A::SampleEdit);
    t.put(kCmdDebugBox, "kCmdDebugBox", K::Command, S, A::Performance);
    t.put(kCmdRotatePattern, "kCmdRotatePattern", K::Command, S | E, A::Patterns);
    t.put(kParamMidiOutNote, "kParamMidiOutNote", K::PadValue, all, A::Performance);
    t.put(kParamMidiOutCc, "kParamMidiOutCc", K::PadValue, all, A::Performance);
    t.put(kParamOutputPair, "kParamOutputPair", K::PadValue, all, A::Performance);
    t.put(kParamTiming, "kParamTiming", K::PadValue, all, A::Performance);
    t.put(kParamGroup, "kParamGroup", K::PadValue, all, A::Performance);
    t.put(kParamRepeatOut, "kParamRepeatOut", K::PadValue, all, A::Performance);
    t.put(kParamPatternLength, "kParamPatternLength", K::Value, S | G, A::Patterns);
    t.put(kParamPatternLengthVariant1, "kParamPatternLengthVariant1", K::Value, S, A::Patterns);
    t.put(kParamPatternLengthVariant2, "kParamPatternLengthVariant2", K::Value, S, A::Patterns);
    t.put(kParamPatternStartVariant4, "kParamPatternStartVariant4", K::Value, S, A::Patterns);
    t.put(kParamPatternStartVariant5, "kParamPatternStartVariant5", K::Value, S, A::Patterns);
    // Nine entries, 796..804, all under the shared name "kTagEditor"; tags with their own
    // constant, such as kTagNextSample, show that name too.
    t.range(kTagEditorFirst, kTagEditorLast - kTagEditorFirst + 1, "kTagEditor", K::EditorTag, 0,
            A::Editor, 0);
    t.put(kQueryPadPathLine, "kQueryPadPathLine", K::Query, D | E, A::Channel);
    t.put(kMsgShowParameter, "kMsgShowParameter", K::Message, D | E, A::Channel);
    t.put(kTagStepGrid, "kTagStepGrid", K::EditorTag, 0, A::Editor);
    t.put(kMsgRefresh, "kMsgRefresh", K::Message, E, A::Channel);
    t.put(kQueryBarPosition, "kQueryBarPosition", K::Query, G, A::Performance);
    t.put(kQueryRepeatPosition, "kQueryRepeatPosition", K::Query, G, A::Performance);
    t.put(kMsgSaveError, "kMsgSaveError", K::Message, E, A::Editor);
    t.put(kQueryLiveHost, "kQueryLiveHost", K::Query, G, A::Performance);
    // The value selects the operation and can include a pad: 1.5 + pad 3 = 4.5 asks for the next
    // file of pad 3, and 10000 + 3 for the previous one.
    t.put(kCmdFileOperation, "kCmdFileOperation", K::Command, S, A::Channel);
    t.put(kCmdSelectReadString, "kCmdSelectReadString", K::Command, S | G, A::Channel);
    t.put(kTagMainMenu, "kTagMainMenu", K::EditorTag, E, A::Editor);
    t.put(kQuerySelectedPad, "kQuerySelectedPad", K::Query, G, A::Performance);
    t.put(kMsgDropPending, "kMsgDropPending", K::Message, E, A::Editor);
    t.put(kCmdPathCursor, "kCmdPathCursor", K::Command, S, A::Channel);
    t.put(kCmdPathChar, "kCmdPathChar", K::Command, S, A::Channel);
    // Kind and lane share the value: kind 1 on lane 3 is 301.
    t.put(kCmdCopy, "kCmdCopy", K::Command, S | G, A::Clipboard);
    t.put(kTagLoadLoop, "kTagLoadLoop", K::EditorTag, 0, A::Editor);
    t.put(kCmdPaste, "kCmdPaste", K::Command, S, A::Clipboard);
    t.put(kParamReservedValue, "kParamReservedValue", K::Value, S | G, A::Performance);
    t.put(kMsgStepPage, "kMsgStepPage", K::Message, E, A::Editor);
    t.put(kParamLaneSelect, "kParamLaneSelect", K::Value, S | G | E, A::Patterns);
    t.put(kParamRepeater, "kParamRepeater", K::Value, S | E, A::Performance);
    t.put(kParamRepeatDotted, "kParamRepeatDotted", K::Value, S | G | E, A::Performance);
    t.put(kParamRepeatTriplet, "kParamRepeatTriplet", K::Value, S | G | E, A::Performance);
    t.put(kParamChainPlay, "kParamChainPlay", K::Value, S | G | E, A::Patterns);
    t.put(kParamChainLength, "kParamChainLength", K::Value, S | G | E, A::Patterns);
    t.put(kParamViewAll, "kParamViewAll", K::Value, S | G | E, A::Performance);
    t.put(kParamRecord, "kParamRecord", K::Value, S | G | E, A::Performance);
    t.put(kParamChainLink, "kParamChainLink", K::Value, S | G | E, A::Patterns);
    t.put(kParamChainLock, "kParamChainLock", K::Value, S | G | E, A::Patterns);
    t.put(kParamChainRandom, "kParamChainRandom", K::Value, S | G | E, A::Patterns);
    t.put(kParamDynamicsKey, "kParamDynamicsKey", K::Value, S | G | E, A::Performance);
    t.put(kParamDynamicsOn, "kParamDynamicsOn", K::Value, S | G | E, A::Performance);
    t.put(kCmdExportWaves, "kCmdExportWaves", K::Command, S, A::Performance);
    t.put(kCmdShowValue, "kCmdShowValue", K::Command, S, A::Channel);
    t.put(kCmdNoEffect, "kCmdNoEffect", K::Command, S, A::Performance);
    t.put(kQueryWindowStart, "kQueryWindowStart", K::Query, G, A::SampleEdit);
    t.put(kQueryWindowEnd, "kQueryWindowEnd", K::Query, G, A::SampleEdit);
    t.put(kCmdSendSlicePoints, "kCmdSendSlicePoints", K::Command, S, A::SampleEdit);
    t.put(kCmdSelectEnvelopePoint, "kCmdSelectEnvelopePoint", K::Command, S, A::SampleEdit);
    t.put(kCmdEnvelopePointTime, "kCmdEnvelopePointTime", K::Command, S, A::SampleEdit);
    t.put(kCmdSustainPoint, "kCmdSustainPoint", K::Command, S, A::SampleEdit);
    t.put(kCmdEnvelopeShape, "kCmdEnvelopeShape", K::Command, S, A::SampleEdit);
    // Works as a pair with the next index: the field number goes first, such as 104 for slice 4,
    // and the value that follows belongs to it.
    t.put(kMsgDisplayField, "kMsgDisplayField", K::Message, E, A::Channel);
    t.put(kMsgDisplayValue, "kMsgDisplayValue", K::Message, E, A::Channel);
    t.put(kCmdSliceDrag, "kCmdSliceDrag", K::Command, S, A::SampleEdit);
    t.put(kTagSampleDisplay, "kTagSampleDisplay", K::EditorTag, 0, A::Editor);
    t.put(kCmdResetSlices, "kCmdResetSlices", K::Command, S, A::SampleEdit);
    t.put(kMsgPlayPosition, "kMsgPlayPosition", K::Message, E, A::Editor);
    t.put(kMsgPlayPosition2, "kMsgPlayPosition2", K::Message, E, A::Editor);
    t.put(kTagCredits, "kTagCredits", K::EditorTag, E, A::Editor);
    t.put(kTagCredits2, "kTagCredits2", K::EditorTag, E, A::Editor);
    t.put(kCmdErrorBox, "kCmdErrorBox", K::Command, S, A::Performance);
    t.put(kQuerySelectedLength, "kQuerySelectedLength", K::Query, G, A::Performance);
    t.put(kCmdGrooveType, "kCmdGrooveType", K::Command, S | G | E, A::Patterns);
    // Entry 7 of subfolder 2 travels as 3 x 10000 + 7 = 30007, and root entry 7 as 9.
    t.put(kCmdBrowserLoad, "kCmdBrowserLoad", K::Command, S | E, A::Channel);
    t.put(kTagWebLink, "kTagWebLink", K::EditorTag, E, A::Editor);
    return t;
}

// Being a compile-time constant, the table needs no start-up code and can be read before other
// static objects are constructed.
constexpr Table kTable = build();
// Holds the same fields as an unused slot, so callers cannot tell a gap from an index out of
// bounds.
constexpr IndexInfo kNoRole{nullptr, IndexKind::None, 0, IndexArea::None, 0};

} // namespace

// The reference points to static storage and stays valid for the whole run; codeName may be
// nullptr and must be checked before it is used as text.
const IndexInfo& indexInfo(int32_t index)
{
    // The negative test must come before the cast below, which would turn -1 into a huge position.
    if (index < 0 || index >= kNumIndices) return kNoRole;
    return kTable.e[(size_t)index];
}

} // namespace morva
