// Stored records as tables of fields.
//
// A stored record (the host chunk's state record, and later the kit, pattern
// and score records) is a fixed block of little-endian fields. A table lists
// each field once: where it lies in the record, where its value lives in
// memory (an engine member, or a value of the record itself such as its
// version, in RecordValues), from which format version on the record holds
// it, under which conditions a reader takes it, and how its value is made
// safe or brought up to date. The reader and the writer walk the same table:
//
//   reader  record bytes -> memory: the field's gates decide whether it is
//           taken; a version that lacks it gives its missing value; stored
//           values from older versions are converted (upgrade); every value
//           is then normalised (ranges, flags, terminated texts), and a float
//           that is not finite never reaches the engine.
//   writer  memory -> record bytes, normalised the same way; a field that the
//           reader would not take (a sample-gated field of an empty pad, the
//           embedded-only fields of a record without sample data) is left as
//           zero bytes, as is every byte outside the table.
//
// Normalising is idempotent and the writer applies it too, so reading what
// the writer wrote restores every member it came from, and writing again
// gives the same bytes. Upgrades depend on the stored version and never
// apply to what the writer writes (kFormatVersion passes every gate).
//
// What a table does not do: the order of the reader's side effects (sending
// parameters, rendering, queueing loads). The file readers run those steps
// themselves after the walk, from the restored members.
#pragma once

#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "state/EngineTypes.h"
#include "state/MorvaState.h"

class FileEngine;

namespace morva
{

static_assert(std::endian::native == std::endian::little,
              "stored records are copied byte for byte on a little-endian machine");

// The values of a record that are not engine members, and what a reader
// works out from them before the other fields (pass 0).
struct RecordValues
{
    float version = 0;
    float sampleRate = 44100; // the rate the stored sample counts are at
    float ratio = 1;          // engine rate / sampleRate: stored counts are scaled by it
    float tempo = 0;          // BPM when the record was stored
    float viewAll = 0;        // the step grid shows every pad (0 or 1)
    uint8_t embedded = 0;     // the sample data follows the record
    uint8_t foreign = 0;      // the paths come from another machine's layout
    int32_t instanceNumber = 0;
    int32_t playLength[kNumPads] = {};   // as stored, then scaled by ratio
    int32_t sourceFrames[kNumPads] = {}; // frames of each pad in the sample data
    bool midiMapping = true;             // the reader takes the MIDI maps
};

struct VersionGate
{
    enum Op : uint8_t
    {
        kAlways,
        kAbove, // version > v
        kFrom,  // version >= v
    };
    Op op = kAlways;
    float version = 0;

    constexpr bool passes(float v) const
    {
        return op == kAlways || (op == kAbove ? v > version : v >= version);
    }
};

enum class FieldElem : uint8_t
{
    F32,
    I32,
    U8, // also text
    I8,
    Raw, // a stored record type (LfoRecord, PreCalcSettings, PatternBank)
};

enum FieldFlag : uint16_t
{
    kFieldFirst = 1,               // read in pass 0: the gates of the others depend on it
    kFieldSampleGated = 2,         // 16 pad blocks; only pads whose has-sample flag is set
    kFieldMidiMapping = 4,         // the reader takes it only with RecordValues::midiMapping
    kFieldEmbedded = 8,            // only in a record with embedded sample data
    kFieldNotForeignEmbedded = 16, // not in a record with embedded data and foreign paths
};

enum class FieldNorm : uint8_t
{
    None,
    Bool,       // 0 or 1
    Unit,       // clamped to [0, 1] (every host parameter value is)
    Clamp,      // clamped to [lo, hi] (floats and integers)
    UnitOrHalf, // outside [0, 1]: 0.5
    Switch,     // 1 when at least 0.5, else 0
    Range,      // outside [lo, hi]: otherwise
    OutputPair, // a first channel 0, 2, .., 14 (an odd one: its pair; outside: 0)
    Text,       // every string of textLength characters ends with a NUL
    Record,     // the field's check function
};

enum class FieldUpgrade : uint8_t
{
    None,
    OneMinusBelow, // below upgradeVersion: 1 - value
    AddFourBelow,  // below upgradeVersion: a value of 1 or more gets 4 added
    Rescale,       // at least upgradeMinimum, then scaled by RecordValues::ratio
};

enum class FieldMissing : uint8_t
{
    Keep,  // the engine keeps its value
    Fill,  // every element := fill[0]
    Cycle, // element i := fill[i % 3]
    Value, // missingValue works it out
};

using FieldAddress = void* (*)(MorvaState& engine, RecordValues& values);
// Makes one stored record-type element safe after it was copied in.
using RecordCheck = void (*)(void* element, int32_t index);
// The value of a field that the stored version does not hold; `memory` is
// the field's first element, `count` its element count.
using MissingValue = void (*)(MorvaState& engine, const RecordValues& values, const uint8_t* record,
                              void* memory, int32_t count);

struct RecordField
{
    const char* name = nullptr;
    int32_t offset = 0;
    FieldAddress address = nullptr;
    FieldElem elem = FieldElem::Raw;
    int32_t elemSize = 0;
    int32_t count = 0; // elements
    uint16_t flags = 0;
    VersionGate gate;  // the record holds the field from this version on (else `missing`)
    VersionGate outer; // in older versions still the engine keeps its value
    FieldNorm norm = FieldNorm::None;
    float lo = 0, hi = 0, otherwise = 0;
    int32_t textLength = 0;
    RecordCheck check = nullptr;
    FieldUpgrade upgrade = FieldUpgrade::None;
    float upgradeVersion = 0;
    int32_t upgradeMinimum = INT32_MIN;
    FieldMissing missing = FieldMissing::Keep;
    float fill[3] = {};
    MissingValue missingValue = nullptr;

    constexpr int32_t bytes() const { return elemSize * count; }
    constexpr int32_t end() const { return offset + bytes(); }

    // ---- builders (each returns a changed copy)
    constexpr RecordField above(float v) const
    {
        return with([&](RecordField& f) { f.gate = {VersionGate::kAbove, v}; });
    }
    constexpr RecordField from(float v) const
    {
        return with([&](RecordField& f) { f.gate = {VersionGate::kFrom, v}; });
    }
    // At `v` and below the engine keeps its value whatever `missing` says.
    constexpr RecordField keptUpTo(float v) const
    {
        return with([&](RecordField& f) { f.outer = {VersionGate::kAbove, v}; });
    }
    constexpr RecordField flag(uint16_t bits) const
    {
        return with([&](RecordField& f) { f.flags |= bits; });
    }
    constexpr RecordField first() const { return flag(kFieldFirst); }
    constexpr RecordField sampleGated() const { return flag(kFieldSampleGated); }
    constexpr RecordField midiMapping() const { return flag(kFieldMidiMapping); }
    constexpr RecordField embeddedOnly() const { return flag(kFieldEmbedded); }
    constexpr RecordField notForeignEmbedded() const { return flag(kFieldNotForeignEmbedded); }
    constexpr RecordField normalised(FieldNorm n, float l = 0, float h = 0, float o = 0) const
    {
        return with([&](RecordField& f) { f.norm = n, f.lo = l, f.hi = h, f.otherwise = o; });
    }
    constexpr RecordField boolean() const { return normalised(FieldNorm::Bool); }
    constexpr RecordField unit() const { return normalised(FieldNorm::Unit); }
    constexpr RecordField clamped(float l, float h) const
    {
        return normalised(FieldNorm::Clamp, l, h);
    }
    constexpr RecordField unitOrHalf() const { return normalised(FieldNorm::UnitOrHalf); }
    constexpr RecordField switched() const { return normalised(FieldNorm::Switch); }
    constexpr RecordField range(float l, float h, float o) const
    {
        return normalised(FieldNorm::Range, l, h, o);
    }
    constexpr RecordField outputPair() const { return normalised(FieldNorm::OutputPair); }
    constexpr RecordField text(int32_t length) const
    {
        return with([&](RecordField& f) { f.norm = FieldNorm::Text, f.textLength = length; });
    }
    constexpr RecordField checked(RecordCheck c) const
    {
        return with([&](RecordField& f) { f.norm = FieldNorm::Record, f.check = c; });
    }
    constexpr RecordField oneMinusBelow(float v) const
    {
        return with([&](RecordField& f)
                    { f.upgrade = FieldUpgrade::OneMinusBelow, f.upgradeVersion = v; });
    }
    constexpr RecordField addFourBelow(float v) const
    {
        return with([&](RecordField& f)
                    { f.upgrade = FieldUpgrade::AddFourBelow, f.upgradeVersion = v; });
    }
    constexpr RecordField rescaled(int32_t minimum = INT32_MIN) const
    {
        return with([&](RecordField& f)
                    { f.upgrade = FieldUpgrade::Rescale, f.upgradeMinimum = minimum; });
    }
    constexpr RecordField orFill(float v) const
    {
        return with([&](RecordField& f) { f.missing = FieldMissing::Fill, f.fill[0] = v; });
    }
    constexpr RecordField orCycle(float a, float b, float c) const
    {
        return with(
            [&](RecordField& f)
            { f.missing = FieldMissing::Cycle, f.fill[0] = a, f.fill[1] = b, f.fill[2] = c; });
    }
    constexpr RecordField orValue(MissingValue m) const
    {
        return with([&](RecordField& f) { f.missing = FieldMissing::Value, f.missingValue = m; });
    }

private:
    template <class Change> constexpr RecordField with(Change change) const
    {
        RecordField f = *this;
        change(f);
        return f;
    }
};

namespace detail
{
template <class P> struct MemberPointer;
template <class C, class T> struct MemberPointer<T C::*>
{
    using Class = C;
    using Type = T;
};

template <class E> constexpr FieldElem elemOf()
{
    if constexpr (std::is_same_v<E, float>)
        return FieldElem::F32;
    else if constexpr (std::is_same_v<E, int32_t>)
        return FieldElem::I32;
    else if constexpr (std::is_same_v<E, uint8_t> || std::is_same_v<E, char>)
        return FieldElem::U8;
    else if constexpr (std::is_same_v<E, int8_t>)
        return FieldElem::I8;
    else
        return FieldElem::Raw;
}

template <auto M, int32_t First> void* addressOf(MorvaState& engine, RecordValues& values)
{
    using P = MemberPointer<decltype(M)>;
    using E = std::remove_all_extents_t<typename P::Type>;
    if constexpr (std::is_same_v<typename P::Class, MorvaState>)
        return reinterpret_cast<E*>(&(engine.*M)) + First;
    else
        return reinterpret_cast<E*>(&(values.*M)) + First;
}
} // namespace detail

// A field stored at `offset` whose value is the member M of MorvaState or of
// RecordValues: all of it, or `Count` elements from element `First` on (the
// elements of a nested array counted flat).
template <auto M, int32_t First = 0, int32_t Count = -1>
constexpr RecordField field(const char* name, int32_t offset)
{
    using P = detail::MemberPointer<decltype(M)>;
    static_assert(std::is_same_v<typename P::Class, MorvaState> ||
                  std::is_same_v<typename P::Class, RecordValues>);
    using T = typename P::Type;
    using E = std::remove_all_extents_t<T>;
    // NOLINTNEXTLINE(bugprone-sizeof-expression): E is T itself for a member that is no array
    constexpr int32_t total = (int32_t)(sizeof(T) / sizeof(E));
    constexpr int32_t count = Count < 0 ? total - First : Count;
    static_assert(First >= 0 && count > 0 && First + count <= total);
    RecordField f;
    f.name = name;
    f.offset = offset;
    f.address = &detail::addressOf<M, First>;
    f.elem = detail::elemOf<E>();
    f.elemSize = (int32_t)sizeof(E);
    f.count = count;
    return f;
}

struct RecordTable
{
    const RecordField* fields;
    size_t count;
    int32_t size; // bytes of the record
};

// Pass 0 reads the fields marked first; pass 1 the others (their gates use
// what pass 0 restored: the version, the has-sample flags and the flags of
// the record; the caller works out RecordValues::ratio in between).
// `state` is the engine, or a scratch state that a reader copies from.
void readRecord(const RecordTable& table, int pass, const uint8_t* record, MorvaState& state,
                RecordValues& values);

// Writes every field into a zero-filled record (values.version is the version
// written; the gates are those a reader of that record applies).
void writeRecord(const RecordTable& table, uint8_t* record, const MorvaState& state,
                 RecordValues& values);

// Whether the reader takes block `pad` of the field (pad -1: a field that is
// not per pad) from a record with these values. The writer writes exactly
// these blocks; `forWriter` skips the reader's own preference (MIDI maps).
bool fieldTaken(const RecordField& f, const MorvaState& engine, const RecordValues& values,
                int32_t pad, bool forWriter);

// ---- the host chunk's state record

constexpr int32_t kStateRecordSize = 1915376;
const RecordTable& stateRecordTable();

// Offsets the chunk reader and writer use beside the table.
constexpr int32_t kStateOffsetVersion = 512;
constexpr int32_t kStateOffsetInstance = 7212;
constexpr int32_t kStateOffsetPlayLength = 7892;
constexpr int32_t kStateOffsetEmbedded = 7956;

// ---- the kit file's header (the sounds of the 16 pads)

constexpr int32_t kKitHeaderSize = 16100;
const RecordTable& kitHeaderTable();
constexpr int32_t kKitOffsetVersion = 0;
constexpr int32_t kKitOffsetPlayLength = 5012;
constexpr int32_t kKitOffsetSaveWaveData = 5076;
constexpr int32_t kKitOffsetSourceFrames = 15776;

// ---- the record of pad pattern, kit pattern and score files

constexpr int32_t kPatternFileSize = 1880872;
const RecordTable& patternFileTable();

// ---- groove files (the 32 values of the user groove table)

constexpr int32_t kGrooveRecordSize = 132;
const RecordTable& grooveFileTable();

// The PreCalc values older versions stored differently, brought up to date
// for a record of `version`: below 1.19 (PWM and Spread; the host chunk only,
// kit files skip it), below 1.51 and below 1.52.
void upgradePreCalc(PreCalcSettings& s, float version, bool pwmAndSpread = true);
// A pattern's pitch lane as versions below 1.53 coded it, in the current coding.
float upgradePitchLaneValue(float v);
void upgradePitchLane(PatternRecord& r);

// Makes a stored pattern safe to play: lane values within 0..1 (a value that
// is not finite takes the lane's default), the start step, the length (at
// least 1, and start plus length within the 16 steps) and the step types in
// range. A record the engine wrote is unchanged.
void checkPatternValues(PatternRecord& r);

// The smallest number of record bytes that hold every field a record of
// `version` has (a shorter record is not one of the table's kind).
int32_t recordBytesFor(const RecordTable& table, float version);

} // namespace morva
