// Clipboard copy (825) and paste (827) of step data, patterns, chains and
// pads. The clipboard is one static block for the whole process, so a copy in
// one plug-in instance can be pasted in another; creating an instance, a kit
// reset and a chunk restore empty it for all of them.
//
// Pad copies and swaps (kinds 6, 7, 8) act on the pads of the instance that
// made the copy: another instance has no copy source of its own and pastes
// nothing for those kinds.
#include <cstring>
#include <mutex>
#include <utility>

#include "common/TextFormat.h"
#include "engine/MorvaDSP.h"

using namespace morva;

namespace
{

constexpr int32_t kCopyLanes = 8; // graph rows: shown lanes 0..7 (record lanes 1..8)

// One pattern as the clipboard keeps it.
struct ClipPattern
{
    float levels[kNumSteps];
    int32_t types[kNumSteps];
    uint8_t enables[kNumSteps];
    float lanes[kNumLanes - 1][kNumSteps]; // record lanes 1..8
    uint8_t length;
    uint8_t startStep;
};

// A pad's chain settings for its current chain, and its current pattern.
struct ClipChain
{
    uint8_t random;
    uint8_t link;
    uint8_t length;
    uint8_t currentPattern;
    uint8_t pattern;
};

struct Clipboard
{
    int32_t kind;          // 0 empty
    int32_t sourcePad;     // the selected pad at copy time (page kinds)
    int32_t sourcePattern; // that pad's current pattern (kinds 2, 3)
    int32_t lane;          // the lane row of a graph copy
    const void* owner;     // the instance that copied (pad kinds)

    // Graph part.
    float levels[kNumSteps];
    int32_t types[kNumSteps];
    uint8_t enables[kNumSteps];
    float rows[kCopyLanes][kNumSteps];

    // Page part: [pattern][pad].
    ClipPattern page[kNumPatternsPerChain][kNumPads];
    ClipChain chains[kNumPads];
};

Clipboard clipboard; // zero at load
// Instances on several threads share the clipboard: each use holds the lock
// (recursive: a paste may send parameters that empty it again).
std::recursive_mutex clipboardLock;

int32_t clampInt(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

int32_t chainOf(const MorvaState& s, int32_t pad)
{
    return clampInt(s.padChain[pad], 0, kNumChains - 1);
}

void toClip(const PatternRecord& r, ClipPattern& c)
{
    std::memcpy(c.levels, r.lanes[kLaneLevel], sizeof c.levels);
    std::memcpy(c.types, r.stepTypes, sizeof c.types);
    std::memcpy(c.enables, r.stepEnables, sizeof c.enables);
    std::memcpy(c.lanes, r.lanes[1], sizeof c.lanes);
    c.length = (uint8_t)clampInt(r.length, 0, kNumSteps);
    c.startStep = (uint8_t)clampInt(r.startStep, 0, kNumSteps - 1);
}

// A pasted pattern: the copied length (at least 1, never past step 16),
// start, steps and lanes.
void fromClip(const ClipPattern& c, PatternRecord& r)
{
    const int32_t start = clampInt(c.startStep, 0, kNumSteps - 1);
    r.startStep = start;
    r.startValue = (float)start * 0.0625f;
    r.length = clampInt(c.length, 1, kNumSteps - start);
    std::memcpy(r.lanes[kLaneLevel], c.levels, sizeof c.levels);
    std::memcpy(r.stepTypes, c.types, sizeof c.types);
    std::memcpy(r.stepEnables, c.enables, sizeof c.enables);
    std::memcpy(r.lanes[1], c.lanes, sizeof c.lanes);
}

} // namespace

void MorvaDSP::clearClipboard()
{
    std::lock_guard<std::recursive_mutex> hold(clipboardLock);
    clipboard.kind = 0;
    clipboard.sourcePad = 0;
    clipboard.sourcePattern = 0;
    clipboard.lane = 0;
    clipboard.owner = nullptr;
}

int32_t MorvaDSP::clipboardKind()
{
    std::lock_guard<std::recursive_mutex> hold(clipboardLock);
    return clipboard.kind;
}

void MorvaDSP::clipboardCopy(float v)
{
    std::lock_guard<std::recursive_mutex> hold(clipboardLock);
    if (v == 0.f)
    {
        clipboard.kind = 0;
        clipboard.sourcePad = 0;
        clipboard.sourcePattern = 0;
        return;
    }
    // kind + 100 x lane, lanes 0..7; anything else is not a copy.
    const int32_t n = truncToInt((double)v);
    if (n <= 0 || n / 100 >= kCopyLanes) return;
    const int32_t sel = clampInt(selectedPad, 0, kNumPads - 1);
    const int32_t kind = n % 100;
    copyLane = n / 100;
    if (kind == 8) copySourcePad = sel;
    clipboard.kind = kind;
    clipboard.lane = copyLane;
    clipboard.owner = this;

    switch (kind)
    {
    case 1:
    {
        const PatternRecord& r = currentPattern(sel);
        std::memcpy(clipboard.levels, r.lanes[kLaneLevel], sizeof clipboard.levels);
        std::memcpy(clipboard.types, r.stepTypes, sizeof clipboard.types);
        std::memcpy(clipboard.enables, r.stepEnables, sizeof clipboard.enables);
        std::memcpy(clipboard.rows[copyLane], r.lanes[copyLane + 1], sizeof clipboard.rows[0]);
        break;
    }
    case 2:
    case 3:
    case 4:
    case 5:
    case 8:
    case 20:
    case 21:
        if (kind == 2 || kind == 3) clipboard.sourcePattern = clampInt(padPattern[sel], 0, 7);
        clipboard.sourcePad = sel;
        for (int m = 0; m < kNumPads; ++m)
        {
            const int32_t c = chainOf(*this, m);
            for (int k = 0; k < kNumPatternsPerChain; ++k)
                toClip(pattern(m, c, k), clipboard.page[k][m]);
            ClipChain& cc = clipboard.chains[m];
            cc.random = chainRandom[c][m];
            cc.link = chainLink[c];
            cc.length = (uint8_t)clampInt(chainLength[c][m], 0, kNumPatternsPerChain);
            cc.currentPattern = chainCurrentPattern[c][m];
            cc.pattern = (uint8_t)clampInt(padPattern[m], 0, kNumPatternsPerChain - 1);
        }
        break;
    case 6:
    case 7:
        copySourcePad = sel;
        break;
    default:
        break;
    }
}

void MorvaDSP::clipboardPaste(float v)
{
    std::lock_guard<std::recursive_mutex> hold(clipboardLock);
    const int32_t kind = clipboard.kind;
    if (kind == 0) return;
    const int32_t n = truncToInt((double)v);
    if (n < 0 || n / 100 >= kCopyLanes) return;
    pasteLane = n / 100;
    const int32_t sel = clampInt(selectedPad, 0, kNumPads - 1);
    const bool mine = clipboard.owner == this;

    // The chain settings of pad u for its current chain, as copied.
    auto pasteChain = [this](int32_t u)
    {
        const int32_t c = chainOf(*this, u);
        const ClipChain& cc = clipboard.chains[u];
        chainRandom[c][u] = cc.random;
        chainLink[c] = cc.link;
        chainLength[c][u] = (int8_t)clampInt(cc.length, 0, kNumPatternsPerChain);
        chainCurrentPattern[c][u] = (uint8_t)clampInt(cc.currentPattern, 0, 7);
        padQueuedPattern[u] = clampInt(cc.pattern, 0, kNumPatternsPerChain - 1);
    };
    // The 8 copied patterns of pad `source` into the current chain of `target`.
    auto pasteChainPatterns = [this](int32_t target, int32_t source)
    {
        const int32_t c = chainOf(*this, target);
        for (int k = 0; k < kNumPatternsPerChain; ++k)
            fromClip(clipboard.page[k][source], pattern(target, c, k));
        updatePatternFlags(target);
    };

    switch (kind)
    {
    case 6:
        if (mine) copyPad();
        break;
    case 7:
        if (mine) swapPads(clampInt(copySourcePad, 0, kNumPads - 1), sel);
        break;
    case 8:
    {
        if (!mine) break;
        const int32_t a = clampInt(copySourcePad, 0, kNumPads - 1);
        const int32_t b = sel;
        if (a == b) break;
        const bool modesDiffer = isLoopPad(a) != isLoopPad(b);
        swapPads(a, b);
        // swapPads moved each pad's levels over to its new mode, but the
        // patterns about to change hands already hold the levels of that
        // mode: the lane exchange is undone before they move.
        if (modesDiffer)
        {
            for (int k = 0; k < kNumPatternsPerChain; ++k)
            {
                std::swap(pattern(a, chainOf(*this, a), k).lanes[kLaneLevel],
                          pattern(a, chainOf(*this, a), k).lanes[kLaneOtherLevel]);
                std::swap(pattern(b, chainOf(*this, b), k).lanes[kLaneLevel],
                          pattern(b, chainOf(*this, b), k).lanes[kLaneOtherLevel]);
            }
        }
        for (int c = 0; c < kNumChains; ++c)
        {
            for (int k = 0; k < kNumPatternsPerChain; ++k)
                std::swap(pattern(a, c, k), pattern(b, c, k));
            std::swap(chainLength[c][a], chainLength[c][b]);
            std::swap(chainRandom[c][a], chainRandom[c][b]);
            std::swap(chainCurrentPattern[c][a], chainCurrentPattern[c][b]);
        }
        std::swap(padQueuedPattern[a], padQueuedPattern[b]);
        updatePatternFlags(a);
        updatePatternFlags(b);
        setParameter(kMsgRefresh, kRefreshAfterEdit);
        break;
    }
    case 1:
    {
        const int32_t r = clampInt(clipboard.lane, 0, kCopyLanes - 1);
        const int32_t d = pasteLane;
        PatternRecord& rec = currentPattern(sel);
        const int32_t lane = d == 0 ? kLaneLevel : d + 1;
        for (int s = 0; s < kNumSteps; ++s)
            rec.lanes[lane][s] = r == 0 ? clipboard.levels[s] : clipboard.rows[r][s];
        if (d == 0 && isLoopPad(sel))
            for (float& level : rec.lanes[kLaneLevel])
                level = (float)truncToInt((double)(16.f * level)) / 16.f; // whole slices
        if (d == 3)
            for (float& pitch : rec.lanes[kLanePitch])
                pitch = (float)truncToInt((double)(26.f * pitch + 0.5f)) / 26.f; // whole steps
        updatePatternFlags(sel);
        setParameter(kMsgRefresh, kRefreshAfterEdit);
        break;
    }
    case 2:
    case 3:
    {
        const int32_t k = clampInt(clipboard.sourcePattern, 0, kNumPatternsPerChain - 1);
        for (int u = 0; u < kNumPads; ++u)
        {
            if (kind == 2 && u != sel) continue;
            const int32_t source = kind == 2 ? clampInt(clipboard.sourcePad, 0, 15) : u;
            fromClip(clipboard.page[k][source], currentPattern(u));
            updatePatternFlags(u);
        }
        setParameter(kMsgRefresh, kRefreshPads);
        break;
    }
    case 4:
        pasteChainPatterns(sel, clampInt(clipboard.sourcePad, 0, kNumPads - 1));
        setParameter(kMsgRefresh, kRefreshAfterEdit);
        break;
    case 5:
    case 21:
        for (int u = 0; u < kNumPads; ++u)
        {
            pasteChain(u);
            pasteChainPatterns(u, u);
        }
        setParameter(kMsgRefresh, kRefreshAfterEdit);
        break;
    case 20:
        for (int u = 0; u < kNumPads; ++u)
            pasteChainPatterns(u, u);
        setParameter(kMsgRefresh, kRefreshAfterEdit);
        break;
    default:
        break;
    }
}
