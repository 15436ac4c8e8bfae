/*
 * Moves engine state between memory and fixed-layout byte records, driven by tables that give each
 * field's offset, version gates, limits and replacement values. Reading takes two calls of
 * readRecord: pass 0 loads the version, the stored sample rate and the flags that decide how other
 * fields are treated, and pass 1 loads the rest. Between them the caller completes the shared
 * RecordValues, because the walk uses v.ratio and v.midiMapping but no table loads them.
 * writeRecord goes through the same tables in one pass with the values already in place. The
 * upgrade functions for pre-calc settings and pitch lanes are not part of the walk, so a loader
 * has to apply them itself afterwards.
 */
#include "files/StateRecord.h"

#include <cmath>
#include <cstring>

#include "common/TextFormat.h"
#include "files/FileEngine.h"
#include "state/ParamDoor.h"

namespace morva
{

// ------------------------------------------------------------ the walk

namespace
{

// Copies through memcpy because a field may start at any byte of the record, where a direct typed
// read could be misaligned. The bytes are taken in the machine's own order, with no swapping.
template <class T> T load(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T> void store(uint8_t* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

// A sample-gated field is split into one block per pad, so that each pad's share can be taken or
// skipped by itself. Its element count must therefore be a multiple of kNumPads; a remainder would
// be dropped by the division in the callers.
int32_t blocksOf(const RecordField& f)
{
    return (f.flags & kFieldSampleGated) ? kNumPads : 1;
}

// Normalises one element in place (element bytes at p).
void normalise(const RecordField& f, uint8_t* p)
{
    switch (f.elem)
    {
    case FieldElem::F32:
    {
        float x = load<float>(p);
        switch (f.norm)
        {
        case FieldNorm::Bool:
            x = x != 0.f ? 1.f : 0.f;
            break;
        case FieldNorm::Unit:
            x = clamp01(x);
            break;
        case FieldNorm::UnitOrHalf:
            // The test is written as a negated "in range" so that NaN, which fails both
            // comparisons, also ends up at 0.5; Range below does the same with its own
            // replacement. This matters for writeRecord, which normalises values straight from
            // memory, while a reader has already dropped floats that are not finite.
            if (!(x >= 0.f && x <= 1.f)) x = 0.5f;
            break;
        case FieldNorm::Switch:
            x = x >= 0.5f ? 1.f : 0.f;
            break;
        case FieldNorm::Range:
            if (!(x >= f.lo && x <= f.hi)) x = f.otherwise;
            break;
        default:
            break;
        }
        store(p, x);
        break;
    }
    case FieldElem::I32:
    case FieldElem::U8:
    case FieldElem::I8:
    {
        int32_t x = f.elem == FieldElem::I32  ? load<int32_t>(p)
                    : f.elem == FieldElem::U8 ? (int32_t)load<uint8_t>(p)
                                              : (int32_t)load<int8_t>(p);
        switch (f.norm)
        {
        case FieldNorm::Bool:
            x = x != 0;
            break;
        case FieldNorm::Range:
            // Range replaces a bad value, while Clamp moves it to the nearest limit. The dynamics
            // key pad, with limits -1 to kNumPads - 1, turns 99 into -1 and not into the last pad.
            if ((float)x < f.lo || (float)x > f.hi) x = (int32_t)f.otherwise;
            break;
        case FieldNorm::Clamp:
            if ((float)x < f.lo) x = (int32_t)f.lo;
            if ((float)x > f.hi) x = (int32_t)f.hi;
            break;
        case FieldNorm::OutputPair:
            // Only even numbers from 0 to 14 come out, the first output of a pair: 5 becomes 4, 15
            // becomes 14, and 16 or -1 becomes 0.
            x = (x < 0 || x > 15) ? 0 : (x & ~1);
            break;
        default:
            break;
        }
        if (f.elem == FieldElem::I32)
            store(p, x);
        else if (f.elem == FieldElem::U8)
            store(p, (uint8_t)x);
        else
            store(p, (int8_t)x);
        break;
    }
    case FieldElem::Raw:
        break;
    }
}

// Every string of the block ends with a NUL.
void terminateTexts(const RecordField& f, uint8_t* block, int32_t blockBytes)
{
    if (f.norm != FieldNorm::Text || f.textLength <= 0) return;
    // The NUL goes into the last byte of every textLength-sized slot, so a text that fills its
    // slot completely loses its last character. Shorter texts are unchanged up to their own
    // terminator.
    for (int32_t at = f.textLength - 1; at < blockBytes; at += f.textLength)
        block[at] = 0;
}

// The stored element at `from`, brought up to date, into memory at `to`.
// False (memory untouched) for a float that is not finite.
bool takeElement(const RecordField& f, const RecordValues& v, const uint8_t* from, uint8_t* to)
{
    switch (f.elem)
    {
    case FieldElem::F32:
    {
        float x = load<float>(from);
        // Returning before the store leaves the element at whatever the engine held, so one bad
        // float costs only its own value and the rest of the field still loads.
        if (!std::isfinite(x)) return false;
        // The stored meaning was the other way round below the upgrade version: a Gate of 0.25
        // from a version before 1.23 is loaded as 0.75.
        if (f.upgrade == FieldUpgrade::OneMinusBelow && v.version < f.upgradeVersion) x = 1.f - x;
        if (f.upgrade == FieldUpgrade::AddFourBelow && v.version < f.upgradeVersion && x >= 1.f)
            x += 4.f;
        store(to, x);
        return true;
    }
    case FieldElem::I32:
    {
        int32_t x = load<int32_t>(from);
        // Makes room for four added choices behind 0: a stored 0 stays 0, 1 becomes 5 and 2
        // becomes 6. The upper bound keeps the addition from overflowing on a damaged value.
        if (f.upgrade == FieldUpgrade::AddFourBelow && v.version < f.upgradeVersion && x >= 1 &&
            x < INT32_MAX - 4)
            x += 4;
        if (f.upgrade == FieldUpgrade::Rescale)
        {
            // The floor is applied to the stored count, before the ratio, so the result can still
            // be below it: a Rel of 3 is raised to 12, and a ratio of 0.5 then makes it 6. A ratio
            // of exactly 1 skips the multiplication because float would round large counts, from
            // 2^24 on.
            if (x < f.upgradeMinimum) x = f.upgradeMinimum;
            if (v.ratio != 1.f) x = truncToInt((double)((float)x * v.ratio));
        }
        store(to, x);
        return true;
    }
    default:
        std::memcpy(to, from, (size_t)f.elemSize);
        return true;
    }
}

// Supplies a field that the record's version did not have yet. A field with no rule for missing
// values falls through, and the memory keeps what it held, so a loader that wants a clean result
// must clear the state before the walk. Values set here are not normalised afterwards, so a fill
// or a missingValue function has to deliver legal values itself.
void fillMissing(const RecordField& f, MorvaState& engine, const RecordValues& v,
                 const uint8_t* record, uint8_t* memory, int32_t first, int32_t count)
{
    if (f.missing == FieldMissing::Value)
    {
        if (f.missingValue)
            f.missingValue(engine, v, record, memory + (size_t)first * f.elemSize, count);
        return;
    }
    if (f.missing != FieldMissing::Fill && f.missing != FieldMissing::Cycle) return;
    for (int32_t i = first; i < first + count; ++i)
    {
        // The cycle runs on the index within the whole field, not within the block: elements 0, 1
        // and 2 get 0.5, 0.1 and 0.1 for the envelope shapes, and element 3 starts again at 0.5.
        const float x = f.missing == FieldMissing::Fill ? f.fill[0] : f.fill[i % 3];
        uint8_t* p = memory + (size_t)i * f.elemSize;
        switch (f.elem)
        {
        case FieldElem::F32:
            store(p, x);
            break;
        case FieldElem::I32:
            store(p, (int32_t)x);
            break;
        case FieldElem::U8:
            store(p, (uint8_t)x);
            break;
        case FieldElem::I8:
            store(p, (int8_t)x);
            break;
        case FieldElem::Raw:
            break;
        }
    }
}

} // namespace

// Decides whether a field, or one pad's block of it, takes part at all. A refusal here leaves
// memory or record bytes untouched, unlike a failed f.gate, which makes readRecord fill in a
// replacement. The MIDI mapping flag holds back readers only; a writer stores those fields
// whatever v.midiMapping says. Sample-gated fields look at engine.padHasSample, which is why the
// tables load it in pass 0.
bool fieldTaken(const RecordField& f, const MorvaState& engine, const RecordValues& v, int32_t pad,
                bool forWriter)
{
    if (!f.outer.passes(v.version)) return false;
    if ((f.flags & kFieldMidiMapping) && !forWriter && !v.midiMapping) return false;
    if ((f.flags & kFieldEmbedded) && !v.embedded) return false;
    if ((f.flags & kFieldNotForeignEmbedded) && v.embedded && v.foreign) return false;
    if ((f.flags & kFieldSampleGated) && (pad < 0 || pad >= kNumPads || !engine.padHasSample[pad]))
        return false;
    return true;
}

// Runs one pass over the table; any pass other than 0 or 1 matches no field. The record must hold
// at least table.size bytes, since that is the only bound checked here. Pass 1 depends on what
// pass 0 left in v and in the engine, so swapping them would test gates against an old version and
// old sample flags.
void readRecord(const RecordTable& table, int pass, const uint8_t* record, MorvaState& engine,
                RecordValues& v)
{
    for (size_t n = 0; n < table.count; ++n)
    {
        const RecordField& f = table.fields[n];
        if (((f.flags & kFieldFirst) ? 0 : 1) != pass) continue;
        if (f.offset < 0 || f.end() > table.size) continue;
        uint8_t* memory = static_cast<uint8_t*>(f.address(engine, v));
        const int32_t blocks = blocksOf(f);
        const int32_t perBlock = f.count / blocks;
        for (int32_t b = 0; b < blocks; ++b)
        {
            // Ungated fields have a single block and pass -1 as the pad. That value would fail the
            // sample test, but the test applies only to gated fields, which have one block per
            // pad.
            if (!fieldTaken(f, engine, v, blocks == 1 ? -1 : b, false)) continue;
            const int32_t first = b * perBlock;
            if (!f.gate.passes(v.version))
            {
                fillMissing(f, engine, v, record, memory, first, perBlock);
                continue;
            }
            for (int32_t i = first; i < first + perBlock; ++i)
            {
                uint8_t* to = memory + (size_t)i * f.elemSize;
                const uint8_t* from = record + f.offset + (size_t)i * f.elemSize;
                // A dropped element also skips its check or normalisation, since the memory still
                // holds the engine's earlier value.
                if (!takeElement(f, v, from, to)) continue;
                if (f.norm == FieldNorm::Record)
                {
                    if (f.check) f.check(to, i);
                }
                else
                    normalise(f, to);
            }
            terminateTexts(f, memory + (size_t)first * f.elemSize, perBlock * f.elemSize);
        }
    }
}

// Expects v to be filled in: v.version selects the fields, and v.embedded, v.foreign and the
// engine's sample flags narrow them further. Skipped fields leave their record bytes as they were,
// so the caller should pass a cleared buffer. Values are written in their current meaning with no
// reverse conversion; a v.version below 1.23, for example, would make the next read flip Gate.
void writeRecord(const RecordTable& table, uint8_t* record, const MorvaState& state,
                 RecordValues& v)
{
    // The walk reads the state only; the address functions take it as it is.
    MorvaState& engine = const_cast<MorvaState&>(state);
    for (size_t n = 0; n < table.count; ++n)
    {
        const RecordField& f = table.fields[n];
        if (f.offset < 0 || f.end() > table.size) continue;
        const uint8_t* memory = static_cast<const uint8_t*>(f.address(engine, v));
        const int32_t blocks = blocksOf(f);
        const int32_t perBlock = f.count / blocks;
        for (int32_t b = 0; b < blocks; ++b)
        {
            if (!fieldTaken(f, engine, v, blocks == 1 ? -1 : b, true)) continue;
            if (!f.gate.passes(v.version)) continue;
            const size_t first = (size_t)b * perBlock * f.elemSize;
            const size_t bytes = (size_t)perBlock * f.elemSize;
            uint8_t* to = record + f.offset + first;
            // The copy is made first and normalised in the record, so limiting a value for storage
            // never changes what the engine is using.
            std::memcpy(to, memory + first, bytes);
            // Record-type elements are the engine's own and already safe.
            if (f.norm != FieldNorm::Record)
                for (int32_t i = 0; i < perBlock; ++i)
                    normalise(f, to + (size_t)i * f.elemSize);
            terminateTexts(f, to, (int32_t)bytes);
        }
    }
}

// ------------------------------------------------------------ checks of stored records

namespace
{

void checkLfo(void* element, int32_t)
{
    admitLfoRecord(*static_cast<LfoRecord*>(element));
}

void checkPreCalc(void* element, int32_t)
{
    admitPreCalcSettings(*static_cast<PreCalcSettings*>(element));
}

// The whole bank is one element of its field, so it has already been copied into the engine when
// this runs. Each pattern of each pad and chain is then repaired in place, which keeps one damaged
// pattern from costing the others.
void checkPatterns(void* element, int32_t)
{
    for (auto& pad : static_cast<PatternBank*>(element)->records)
        for (auto& chain : pad)
            for (PatternRecord& r : chain)
                checkPatternValues(r);
}

// ---- missing values of older versions

void storedRateTruncated(MorvaState&, const RecordValues& v, const uint8_t*, void* memory,
                         int32_t count)
{
    // Serves records that lack a source rate for each pad: all of them get the one stored rate as
    // an integer. Pass 0 has already limited it to 44100..192002, so the conversion cannot
    // overflow.
    const int32_t rate = truncToInt(v.sampleRate);
    for (int32_t i = 0; i < count; ++i)
        store(static_cast<uint8_t*>(memory) + 4 * i, rate);
}

// Copies the play lengths from the raw record instead of v.playLength, which may already be
// rescaled by v.ratio, while source frames count the sample data as it was stored. The copy starts
// at the field's first element whatever block is asked for, so it suits only fields that are not
// sample-gated; a gated one would get pad 0's length for every pad.
template <int32_t Offset>
void playLengthAsStored(MorvaState&, const RecordValues&, const uint8_t* record, void* memory,
                        int32_t count)
{
    std::memcpy(memory, record + Offset, (size_t)count * 4);
}

template <int32_t MorvaState::*Ms>
void preferenceMs(MorvaState& e, const RecordValues&, const uint8_t*, void* memory, int32_t count)
{
    const int32_t ms = e.*Ms;
    // Each setting is stored in one byte, so the engine's integer preference is limited first: 300
    // becomes 255 and -5 becomes 0. Without that, memset would keep only the low byte, and 300
    // would turn into 44.
    std::memset(memory, ms < 0 ? 0 : (ms > 255 ? 255 : ms), (size_t)count);
}

// ---- the table

using S = MorvaState;
using V = RecordValues;

// The offsets are the storage format: moving one makes existing projects load wrong bytes. Entries
// need not follow offset order, but anything a gate relies on must be marked first(). The key
// notes take two entries because the pad notes lie between them in the record: 22 bytes from 34777
// end at 34799, where the 16 pad notes begin, and the other four follow at 34815.
const RecordField kStateFields[] = {
    // Pass 0: what the gates of the other fields depend on.
    field<&V::version>("version", kStateOffsetVersion).first(),
    field<&V::embedded>("embedded wave data", kStateOffsetEmbedded).first().from(1.05f).orFill(0),
    field<&V::foreign>("foreign paths", 34863).first(),
    field<&S::padHasSample>("has sample", 6876).first().boolean(),
    field<&V::sampleRate>("stored sample rate", 27300).first().range(44100.f, 192002.f, 44100.f),

    // Pass 1.
    field<&S::midiOutNoteGrid>("MIDI-out note grid", 516).midiMapping(),
    field<&S::chunkReservedValue>("reserved value", 2644),
    field<&S::masterVolume>("master volume", 2648).from(1.52f).orFill(0.70710677f).unit(),
    field<&S::padQueuedPattern>("queued pattern", 2652).range(0, 7, 0),
    field<&S::padMode>("pad mode", 2716).unit(),
    field<&S::padPaths>("sample path", 2780).text(kPathLength),
    field<&S::padVol>("Vol", 6892).unit(),
    field<&S::outputPair>("output pair", 6956).outputPair(),
    field<&S::padRelease>("Rel", 7020).sampleGated().rescaled(12),
    field<&S::padHold>("Hld", 7084).sampleGated().rescaled(),
    field<&V::instanceNumber>("instance number", kStateOffsetInstance),
    field<&S::padLoopMode>("loop mode", 7280),
    field<&S::padGateValue>("Gate", 7344).oneMinusBelow(1.23f).unit(),
    field<&S::padReservedA>("reserved pad value A", 7408),
    field<&S::padLoopValue>("loop value", 7472).unit(),
    field<&S::reservedValue>("value of index 829", 7536).unit(),
    field<&S::padLoopBpm>("LoopBPM", 7540).unit(),
    field<&S::padStretchSemitones>("stretch semitones", 7604),
    field<&S::padFileIndex>("sample list index", 7668)
        .sampleGated()
        .notForeignEmbedded()
        .range(0, kMaxPadFiles - 1, 0),
    field<&S::padFileCount>("sample list count", 7732)
        .sampleGated()
        .notForeignEmbedded()
        .range(0, kMaxPadFiles, 0),
    field<&S::padSolo>("solo", 7796).boolean(),
    field<&S::padMute>("mute", 7812).boolean(),
    field<&S::padCut>("Cut", 7828).unit(),
    field<&V::playLength>("play length", kStateOffsetPlayLength).rescaled(),
    field<&V::tempo>("tempo", 7960).range(0.f, 1000.f, 0.f),
    field<&S::padReso>("Reso", 7968).unit(),
    field<&S::padPan>("Pan", 8032).unit(),
    field<&S::padFilterType>("filter type", 8096).unit(),
    field<&S::midiOutCcGrid>("MIDI-out controller grid", 8160).midiMapping(),
    field<&S::padPitch>("Pit", 9184).unit(),
    field<&S::padFine>("Fine", 9248).unit(),
    field<&S::padSlicePoints>("slice points", 25712).above(1.09f).rescaled(),
    field<&S::grooveType>("groove type", 26736).above(1.1f).addFourBelow(1.56f),
    field<&S::shuffle>("swing", 26740).above(1.1f).unit(),
    field<&S::repeatSendLevel>("repeat send", 26748).above(1.17f).orFill(0).keptUpTo(1.1f).unit(),
    field<&S::repeatDottedValue>("dotted repeater", 26752).above(1.1f).switched(),
    field<&S::repeatTripletValue>("triplet repeater", 26756).above(1.1f).switched(),
    field<&S::padReservedB>("reserved pad value B", 26760),
    field<&S::padDecay>("Dec", 26888).sampleGated().rescaled(8),
    // An attack of 0 frames is the engine's own default: the floor is 0, not 8.
    field<&S::padAttack>("Atk", 26952).sampleGated().rescaled(0),
    field<&S::padSustain>("Sus", 27016).sampleGated().unit(),
    field<&S::chainLength>("patterns per chain", 27081).above(1.4f).range(0, 8, 0),
    field<&S::compThreshold>("C_Thresh", 27276).unit(),
    field<&S::compRatio>("C_Ratio", 27280).unit(),
    field<&S::compAttack>("C_Attack", 27284).unit(),
    field<&S::compRelease>("C_Releas", 27288).unit(),
    field<&S::dynamicsKeyPad>("dynamics key pad", 27292).range(-1, kNumPads - 1, -1),
    field<&S::padFilterSmooth>("FltSmooth", 27304).unit(),
    field<&S::grooveTable>("user groove", 27392).above(1.1f).clamped(-1.f, 1.f),
    field<&S::chainRandomValue>("random order", 27520).switched(),
    field<&S::padNames>("pad name", 27524).sampleGated().embeddedOnly().text(kPadNameLength),
    field<&V::viewAll>("value of index 837", 28036).boolean(),
    field<&S::padFilterModMode>("STyp", 28040).unit(),
    field<&S::chainLink>("chain links", 28104),
    field<&S::padChain>("current chain", 28117).above(1.4f).range(0, kNumChains - 1, 0),
    field<&S::chainRandom>("random chains", 28133),
    field<&S::doubleTempo>("double tempo", 28325),
    field<&S::padTimingValue>("Timing", 28328).above(1.13f).orFill(0.5f).unitOrHalf(),
    field<&S::padLfo>("LFO", 28392).above(1.14f).checked(&checkLfo),
    field<&S::padPreCalc>("PreCalc", 31976).above(1.16f).checked(&checkPreCalc),
    field<&S::padDynamicsOn>("dynamics on", 34536).above(1.15f),
    field<&S::padSampleKind>("sample kind", 34552).embeddedOnly().from(1.17f).orFill(0),
    field<&S::padSourceRate>("source rate", 34616)
        .embeddedOnly()
        .from(1.17f)
        .orValue(&storedRateTruncated),
    field<&V::sourceFrames>("source frames", 34680)
        .embeddedOnly()
        .from(1.17f)
        .orValue(&playLengthAsStored<kStateOffsetPlayLength>),
    field<&S::padRepeatFlag>("repeat out", 34744).above(1.17f).orFill(1),
    field<&S::linearEnvelopes>("linear envelopes", 34760),
    field<&S::keyNotes, 0, 22>("key notes", 34777).from(1.2f).midiMapping(),
    field<&S::padInputNote>("pad notes", 34799).from(1.2f).midiMapping(),
    field<&S::keyNotes, 22, 4>("further key notes", 34815).from(1.2f).midiMapping(),
    field<&S::padGroupNumber>("group", 34831).above(1.21f).orFill(0),
    field<&S::padSkipInSequence>("skip in sequence", 34847),
    field<&S::chainCurrentPattern>("stored pattern", 34864).range(0, kNumPatternsPerChain - 1, 0),
    field<&S::patternBank>("pattern memory", 35056).above(1.4f).checked(&checkPatterns),
    field<&S::padStretchSequenceMs>("stretch sequence ms", 1915120)
        .above(1.51f)
        .orValue(&preferenceMs<&S::fftLengthMs>),
    field<&S::padStretchSeekMs>("stretch seek-window ms", 1915136)
        .above(1.51f)
        .orValue(&preferenceMs<&S::fftWindowMs>),
    field<&S::padStretchOverlapMs>("stretch overlap ms", 1915152)
        .above(1.51f)
        .orValue(&preferenceMs<&S::fftOverlapMs>),
    field<&S::envelopeCurves>("envelope shapes", 1915168)
        .above(1.53f)
        .orCycle(0.5f, 0.1f, 0.1f)
        .unit(),
    field<&S::chainPlay>("chain play", 1915360).from(1.55f).orFill(1),
};

// The count comes from the array itself, so a new entry needs no second edit. An entry that
// reaches beyond kStateRecordSize is skipped by the walk without any message.
const RecordTable kStateTable = {kStateFields, sizeof kStateFields / sizeof kStateFields[0],
                                 kStateRecordSize};

// ---- the kit file's header: a pad's sounds without its patterns

const RecordField kKitFields[] = {
    field<&V::version>("version", kKitOffsetVersion).first(),
    field<&V::embedded>("sample data stored", kKitOffsetSaveWaveData).first(),
    field<&S::padHasSample>("has sample", 4164).first().boolean(),
    field<&V::sampleRate>("stored sample rate", 8796).first().range(44100.f, 192002.f, 44100.f),

    field<&S::padMode>("pad mode", 4).unit(),
    field<&S::padPaths>("sample path", 68).text(kPathLength),
    field<&S::padVol>("Vol", 4180).unit(),
    field<&S::outputPair>("output pair", 4244).outputPair(),
    field<&S::padRelease>("Rel", 4308).rescaled(),
    field<&S::padHold>("Hld", 4372).rescaled(),
    field<&S::padSemitones>("semitones", 4436).range(-128, 127, 0),
    field<&S::padLoopMode>("loop mode", 4500),
    field<&S::padGateValue>("Gate", 4564).oneMinusBelow(1.23f).unit(),
    field<&S::padReservedA>("reserved pad value A", 4628),
    field<&S::padLoopBpm>("LoopBPM", 4692).unit(),
    field<&S::padStretchSemitones>("stretch semitones", 4756).range(-48, 48, 0),
    field<&S::padFileIndex>("sample list index", 4820).sampleGated().range(0, kMaxPadFiles - 1, 0),
    field<&S::padFileCount>("sample list count", 4884).sampleGated().range(0, kMaxPadFiles, 0),
    field<&S::padCut>("Cut", 4948).unit(),
    field<&V::playLength>("play length", kKitOffsetPlayLength),
    field<&V::tempo>("tempo", 5080).range(0.f, 1000.f, 0.f),
    field<&S::padReso>("Reso", 5084).unit(),
    field<&S::padPan>("Pan", 5148).unit(),
    field<&S::padFilterType>("filter type", 5212).unit(),
    field<&S::midiOutCcGrid>("MIDI-out controller grid", 5276),
    field<&S::midiOutNoteGrid>("MIDI-out note grid", 6300),
    field<&S::padPitch>("Pit", 7324).unit(),
    field<&S::padFine>("Fine", 7388).unit(),
    field<&S::padSlicePoints>("slice points", 7452).rescaled(),
    field<&S::padReservedB>("reserved pad value B", 8476),
    field<&S::padDecay>("Dec", 8604).rescaled(),
    field<&S::padAttack>("Atk", 8668).rescaled(),
    field<&S::padSustain>("Sus", 8732).unit(),
    field<&S::padFilterSmooth>("FltSmooth", 8800).unit(),
    field<&S::padNames>("pad name", 8864).text(kPadNameLength),
    field<&S::padFilterModMode>("STyp", 9376).unit(),
    field<&S::padTimingValue>("Timing", 9440).above(1.13f).orFill(0.5f).unitOrHalf(),
    field<&S::padLfo>("LFO", 9504).above(1.14f).checked(&checkLfo),
    field<&S::padPreCalc>("PreCalc", 13088).above(1.16f).checked(&checkPreCalc),
    field<&S::padSampleKind>("sample kind", 15648).embeddedOnly().from(1.17f).orFill(0),
    field<&S::padSourceRate>("source rate", 15712)
        .embeddedOnly()
        .from(1.17f)
        .orValue(&storedRateTruncated),
    field<&V::sourceFrames>("source frames", kKitOffsetSourceFrames)
        .embeddedOnly()
        .from(1.17f)
        .orValue(&playLengthAsStored<kKitOffsetPlayLength>),
    field<&S::padGroupNumber>("group", 15840).above(1.21f).orFill(0),
    field<&S::padStretchSequenceMs>("stretch sequence ms", 15857)
        .above(1.51f)
        .orValue(&preferenceMs<&S::fftLengthMs>),
    field<&S::padStretchSeekMs>("stretch seek-window ms", 15873)
        .above(1.51f)
        .orValue(&preferenceMs<&S::fftWindowMs>),
    field<&S::padStretchOverlapMs>("stretch overlap ms", 15889)
        .above(1.51f)
        .orValue(&preferenceMs<&S::fftOverlapMs>),
    field<&S::envelopeCurves>("envelope shapes", 15908)
        .above(1.53f)
        .orCycle(0.5f, 0.1f, 0.1f)
        .unit(),
};

// Unlike the state record, the envelope times, sustain and pad names here are not sample-gated, so
// they load for empty pads too. Only the sample list index and count depend on the pad's sample
// flag.
const RecordTable kKitTable = {kKitFields, sizeof kKitFields / sizeof kKitFields[0],
                               kKitHeaderSize};

// ---- pad pattern, kit pattern and score files: the sequencer without sounds

const RecordField kPatternFileFields[] = {
    field<&V::version>("version", 0).first(),
    // Counts and pattern numbers out of range are clamped into it.
    field<&S::chainLength>("patterns per chain", 5).clamped(0, 8),
    field<&S::padPattern>("current pattern", 200).clamped(0, 7),
    field<&S::grooveTable>("user groove", 264).clamped(-1.f, 1.f),
    field<&S::chainLink>("chain links", 392),
    field<&S::chainRandom>("random chains", 404),
    field<&S::doubleTempo>("double tempo", 596).boolean(),
    field<&S::chainCurrentPattern>("stored pattern", 598).clamped(0, kNumPatternsPerChain - 1),
    field<&S::patternBank>("pattern memory", 792).above(1.4f).checked(&checkPatterns),
    field<&S::chainPlay>("chain play", 1880856).from(1.55f).orFill(1),
};

// Nothing here depends on samples or on the sample rate, so patterns load the same whatever sounds
// the pads hold. Limits differ from the state record: a chain length of 12 becomes 8 here, but 0
// there.
const RecordTable kPatternFileTable = {
    kPatternFileFields, sizeof kPatternFileFields / sizeof kPatternFileFields[0], kPatternFileSize};

// ---- groove files: the user groove table

const RecordField kGrooveFields[] = {
    field<&V::version>("version", 0).first(),
    field<&S::grooveTable>("user groove", 4).clamped(-1.f, 1.f),
};

const RecordTable kGrooveTable = {kGrooveFields, sizeof kGrooveFields / sizeof kGrooveFields[0],
                                  kGrooveRecordSize};

} // namespace

// The tables are constants of this file, so the returned references stay valid for the whole run
// and can be shared by readers and writers.
const RecordTable& stateRecordTable()
{
    return kStateTable;
}

const RecordTable& kitHeaderTable()
{
    return kKitTable;
}

const RecordTable& patternFileTable()
{
    return kPatternFileTable;
}

const RecordTable& grooveFileTable()
{
    return kGrooveTable;
}

// ------------------------------------------------------------ version conversions

void upgradePreCalc(PreCalcSettings& s, float version, bool pwmAndSpread)
{
    // The caller says through pwmAndSpread whether these two values are to be reset; the other
    // conversions depend on the version alone.
    if (pwmAndSpread && version < 1.19f) s.pwm = s.spread = 0.5f;
    if (version < 1.52f)
    {
        s.sine = s.saw = s.square = s.triangle = s.sub = s.fuzz = s.rePitch = s.snap = 0.5f;
        s.bypass = 0;
        if (s.sampleRate > 0.f)
        {
            // Doubles the square of the value in steps of 1/64 and takes the root again: 0.5 gives
            // 0.25 * 128 = 32, n = 64 and a result of about 0.707. From roughly 0.705 upwards n
            // reaches the limit of 128 and the result is 1, while very small values such as 0.05
            // round down to 0. The test for a positive value matters because squaring would turn a
            // negative one positive.
            int32_t n = 2 * truncToInt((double)(s.sampleRate * s.sampleRate * 128.f + 0.5f));
            if (n > 128) n = 128;
            s.sampleRate = std::sqrt((float)n / 128.f);
        }
    }
    // A record older than 1.51 goes through the block above as well. Halving softClip (0.8 becomes
    // 0.4) is not repeatable, so a record may be converted only once after it is loaded.
    if (version < 1.51f)
    {
        s.bendAmount = 0.5f;
        s.softClip *= 0.5f;
    }
}

// Moves a lane value from a scale of 25 steps to one of 26. 0 stays 0; 0.5 gives ceil(12.495) =
// 13, then 13/26 + 1/26 = 14/26, about 0.538; 1 gives 25/26 + 1/26 = 1. Inputs above 0 start at
// 2/26, so 1/26 never comes out. The final limit catches rounding just above 1.
float upgradePitchLaneValue(float v)
{
    float r = std::ceil(v * 24.99f) / 26.f;
    if (r > 0.f) r += 0.03846154f;
    return r > 1.f ? 1.f : r;
}

// Must run once for each record: a second pass would shift 0.538 on to 15/26, about 0.577.
// Negative or NaN values are not repaired here, so checkPatternValues should have run first, as it
// does when the bank is read through a table.
void upgradePitchLane(PatternRecord& r)
{
    for (float& x : r.lanes[kLanePitch])
        x = upgradePitchLaneValue(x);
}

// A stored record is played by code that indexes with its steps, types and
// lengths and computes with its lane values (0..1): values a damaged record
// could hold outside their ranges are limited, or set to the defaults of a
// cleared record.
void checkPatternValues(PatternRecord& r)
{
    static constexpr float kLaneDefaults[kNumLanes] = {0.f,  0.f,  0.5f, 0.5f, 0.f,
                                                       0.5f, 1.0f, 0.5f, 0.f};
    for (int lane = 0; lane < kNumLanes; ++lane)
        for (int s = 0; s < kNumSteps; ++s)
        {
            float& v = r.lanes[lane][s];
            // A finite value outside 0..1 moves to the nearer end, but NaN and infinity carry no
            // usable level and take the lane's default, which is 0.5 or 1 for several lanes and
            // not 0.
            v = std::isfinite(v) ? clamp01(v) : kLaneDefaults[lane];
        }
    r.startValue = std::isfinite(r.startValue) ? clamp01(r.startValue) : 0.f;
    if (r.startStep < 0 || r.startStep >= kNumSteps) r.startStep = 0;
    if (r.length < 1 || r.length > kNumSteps) r.length = kNumSteps;
    // Relies on the two lines above: with startStep below kNumSteps, at least one step remains, so
    // the length never drops to 0. A start at kNumSteps - 4 with a length of kNumSteps is cut to
    // 4, which keeps the last step played inside the lane arrays.
    if (r.startStep + r.length > kNumSteps) r.length = kNumSteps - r.startStep;
    for (int s = 0; s < kNumSteps; ++s)
        if (r.stepTypes[s] < kStepPlain || r.stepTypes[s] > kStepTie) r.stepTypes[s] = kStepPlain;
}

// Gives the furthest end of the fields that a version stores, not the sum of their sizes, so gaps
// count and the table's order does not matter. For a pattern file of version 1.5 the chain play
// entry, stored from 1.55, is left out and the pattern memory sets the length. Sample and
// embedded-data conditions are not considered, so fields that a walk would skip are still counted.
int32_t recordBytesFor(const RecordTable& table, float version)
{
    int32_t bytes = 0;
    for (size_t n = 0; n < table.count; ++n)
    {
        const RecordField& f = table.fields[n];
        if (f.gate.passes(version) && f.outer.passes(version) && f.end() > bytes) bytes = f.end();
    }
    return bytes;
}

} // namespace morva

using namespace morva;

// Lets engine code repair one pattern of the live bank in place. Indexes outside the bank are
// ignored without any sign to the caller. Repeating the call does no harm, as values already
// within their ranges are left as they are.
void FileEngine::checkPatternRecord(int32_t pad, int32_t chain, int32_t pat)
{
    if (pad < 0 || pad >= kNumPads || chain < 0 || chain >= kNumChains || pat < 0 ||
        pat >= kNumPatternsPerChain)
        return;
    checkPatternValues(patternBank.records[pad][chain][pat]);
}
