// Pattern files: pad patterns (".vpa"), kit patterns (".vpq") and scores
// (".vps") share one record (patternFileTable()); single patterns hold one
// PatternRecord after the version; groove files the user groove table.
//
// A pattern file is read whole into a scratch state first, every value made
// safe there; only then are the pads and chains it loads copied into the
// engine. The writers fill the record so that it loads the same wherever the
// reader takes it from: a pad pattern holds the selected pad's current chain
// in the entries of every pad and chain (it loads into any pad, on any
// chain), a kit pattern every pad's chain that is current on pad 0 in the
// entries of all chains (the chain the reader takes is the one current on
// pad 0 when it loads), a score everything as the engine holds it.
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "files/FileEngine.h"
#include "files/FileIo.h"
#include "files/StateChunk.h"
#include "files/StateRecord.h"
#include "files/UserFiles.h"
#include "state/ParamIndex.h"

namespace morva
{

namespace
{

float versionOf(const uint8_t* record)
{
    float v;
    std::memcpy(&v, record, sizeof v);
    return v;
}

bool knownVersion(float v)
{
    return v >= kMinStoredVersion && v <= kMaxStoredVersion;
}

// Reads `path` and inflates its one zlib stream into `record` (`size` bytes,
// zero-filled). The stream must end within the record, and hold at least
// `minimum` bytes. `memoryCaption` names the box for a file too large for
// the memory.
bool readRecordFile(const char* path, size_t limit, ByteBlock& record, size_t size,
                    size_t* produced, const char* memoryCaption, const char* kind)
{
    ByteBlock file;
    switch (readWholeFile(path, limit, file))
    {
    case FileRead::Ok:
        break;
    case FileRead::Missing:
        report("\n MORVA: cannot open the %s file %s", kind, path);
        return false;
    case FileRead::NoMemory:
        FileEngine::showNumberBox(memoryCaption, 0);
        return false;
    case FileRead::TooLarge:
        report("\n MORVA: %s is too large for a %s file; nothing was loaded", path, kind);
        return false;
    case FileRead::Failed:
        report("\n MORVA: reading the %s file %s failed", kind, path);
        return false;
    }
    if (!record.allocate(size))
    {
        FileEngine::showNumberBox(memoryCaption, 0);
        return false;
    }
    const int rc = inflateLimited(file.get(), file.size, record.get(), size, produced, nullptr);
    if (rc != Z_STREAM_END)
    {
        report("\n MORVA: the %s file %s is damaged (zlib %i); nothing was loaded", kind, path, rc);
        return false;
    }
    return true;
}

bool writeCompressed(FileEngine& d, const char* path, const uint8_t* record, size_t size, int level)
{
    ByteBlock packed;
    if (!deflateInto(record, size, level, packed) ||
        !writeFileReplacing(path, packed.get(), packed.size))
    {
        report("\n MORVA: cannot write %s", path);
        d.setParameter(kMsgSaveError, 1.f);
        return false;
    }
    return true;
}

std::unique_ptr<MorvaState> newScratchState()
{
    return std::unique_ptr<MorvaState>(new (std::nothrow) MorvaState());
}

int32_t chainOf(const MorvaState& s, int32_t pad)
{
    const int32_t c = s.padChain[pad];
    return c >= 0 && c < kNumChains ? c : 0;
}

// The pads [first, last) a pad argument names: 0..15 that pad, any other
// value every pad.
void padRange(int32_t pad, int32_t& first, int32_t& last)
{
    first = pad >= 0 && pad < kNumPads ? pad : 0;
    last = pad >= 0 && pad < kNumPads ? pad + 1 : kNumPads;
}

} // namespace

bool readGrooveFile(FileEngine& d, const char* path)
{
    ByteBlock record;
    size_t produced = 0;
    if (!readRecordFile(path, kGrooveFileLimit, record, kGrooveRecordSize, &produced,
                        "Memory error, unable to allocate RAM for kit load", "groove"))
        return false;
    if (produced != (size_t)kGrooveRecordSize)
    {
        report("\n MORVA: %s holds no groove; nothing was loaded", path);
        return false;
    }
    // The version is not looked at: every groove file holds the same values.
    RecordValues v;
    readRecord(grooveFileTable(), 0, record.get(), d, v);
    readRecord(grooveFileTable(), 1, record.get(), d, v);
    return true;
}

bool writeGrooveFile(FileEngine& d, const char* path)
{
    uint8_t record[kGrooveRecordSize] = {};
    RecordValues v;
    v.version = kFormatVersion;
    writeRecord(grooveFileTable(), record, d, v);
    return writeCompressed(d, path, record, sizeof record, Z_DEFAULT_COMPRESSION);
}

} // namespace morva

using namespace morva;

bool FileEngine::loadPatternFile(int32_t pad, bool allChains)
{
    if (!currentFile[0]) return false;
    ByteBlock record;
    size_t produced = 0;
    if (!readRecordFile(currentFile, kPatternFileLimit, record, kPatternFileSize, &produced,
                        "Memory error, unable to allocate RAM for fxp load", "pattern"))
        return false;
    const float version = produced >= 4 ? versionOf(record.get()) : 0.f;
    if (!knownVersion(version) || (int64_t)produced < recordBytesFor(patternFileTable(), version))
    {
        report("\n MORVA: %s holds no patterns; nothing was loaded", currentFile);
        return false;
    }
    std::unique_ptr<MorvaState> file = newScratchState();
    if (!file)
    {
        showNumberBox("Memory error, unable to allocate RAM for fxp load", 0);
        return false;
    }
    RecordValues v;
    readRecord(patternFileTable(), 0, record.get(), *file, v);
    readRecord(patternFileTable(), 1, record.get(), *file, v);

    int32_t first, last;
    padRange(pad, first, last);
    const bool everyPad = last - first == kNumPads;
    const int32_t c = chainOf(*this, first);
    const int32_t chainFirst = allChains ? 0 : c;
    const int32_t chainLast = allChains ? kNumChains : c + 1;

    for (int32_t p = first; p < last; ++p)
    {
        padQueuedPattern[p] = file->padPattern[p];
        chainPlay[p] = file->chainPlay[p];
        for (int32_t ch = chainFirst; ch < chainLast; ++ch)
        {
            chainLength[ch][p] = file->chainLength[ch][p];
            chainRandom[ch][p] = file->chainRandom[ch][p];
            chainCurrentPattern[ch][p] = file->chainCurrentPattern[ch][p];
        }
    }
    for (int32_t ch = chainFirst; ch < chainLast; ++ch)
        chainLink[ch] = file->chainLink[ch];
    doubleTempo = file->doubleTempo;
    if (everyPad) std::memcpy(grooveTable, file->grooveTable, sizeof grooveTable);
    if (version > 1.4f)
        for (int32_t p = first; p < last; ++p)
            for (int32_t ch = chainFirst; ch < chainLast; ++ch)
                for (int32_t k = 0; k < kNumPatternsPerChain; ++k)
                {
                    PatternRecord r = file->patternBank.records[p][ch][k];
                    if (version < 1.53f) upgradePitchLane(r);
                    patternBank.records[p][ch][k] = r;
                    checkPatternRecord(p, ch, k);
                }

    for (int32_t p = first; p < last; ++p)
    {
        padPattern[p] = padQueuedPattern[p];
        chainCurrentPattern[chainOf(*this, p)][p] = (uint8_t)padPattern[p];
        if (p == selectedPad)
            setParameter(kMsgRefresh, 0.99f);
        else if (viewAll)
            setParameter(kMsgRefresh, 10.f);
        updatePatternFlags(p);
    }
    setParameter(kMsgRefresh, 10.f);
    return true;
}

bool FileEngine::savePatternFile(int32_t pad, bool allChains)
{
    std::unique_ptr<MorvaState> file = newScratchState();
    ByteBlock record;
    if (!file || !record.allocate(kPatternFileSize))
    {
        report("\n out of memory!!");
        setParameter(kMsgSaveError, 1.f);
        return false;
    }
    MorvaState& f = *file;
    const bool onePad = pad >= 0 && pad < kNumPads;
    f.doubleTempo = doubleTempo;
    // The groove goes with the files that load every pad (the reader takes
    // it only from those).
    if (!onePad) std::memcpy(f.grooveTable, grooveTable, sizeof grooveTable);
    // From which pad and chain each entry of the record comes.
    for (int32_t p = 0; p < kNumPads; ++p)
    {
        const int32_t sp = onePad ? pad : p;
        f.padPattern[p] = padPattern[sp];
        f.chainPlay[p] = chainPlay[sp];
        for (int32_t ch = 0; ch < kNumChains; ++ch)
        {
            const int32_t sc = allChains && !onePad ? ch : chainOf(*this, onePad ? pad : 0);
            f.chainLength[ch][p] = chainLength[sc][sp];
            f.chainRandom[ch][p] = chainRandom[sc][sp];
            f.chainCurrentPattern[ch][p] = chainCurrentPattern[sc][sp];
            std::memcpy(f.patternBank.records[p][ch], patternBank.records[sp][sc],
                        sizeof f.patternBank.records[p][ch]);
            f.chainLink[ch] = chainLink[sc];
        }
    }
    RecordValues v;
    v.version = kFormatVersion;
    writeRecord(patternFileTable(), record.get(), f, v);
    return writeCompressed(*this, currentFile, record.get(), kPatternFileSize,
                           Z_DEFAULT_COMPRESSION);
}

bool FileEngine::loadSinglePattern()
{
    if (!currentFile[0]) return false;
    ByteBlock record;
    size_t produced = 0;
    if (!readRecordFile(currentFile, kSinglePatternFileLimit, record, kSinglePatternSize, &produced,
                        "\n Morva Memory error loading pattern, unable to allocate RAM for "
                        "pattern load",
                        "pattern"))
        return false;
    const float version = versionOf(record.get());
    if (produced != (size_t)kSinglePatternSize || !knownVersion(version))
    {
        report("\n MORVA: %s holds no pattern; nothing was loaded", currentFile);
        return false;
    }
    if (!(version > 1.4f))
    {
        showNumberBox("somethign went strangely wrong loading the pattern data, error is", 51121);
        return false;
    }
    PatternRecord r;
    std::memcpy(&r, record.get() + 4, sizeof r);
    checkPatternValues(r);
    if (version < 1.53f) upgradePitchLane(r);
    const int32_t sel = selectedPad;
    const int32_t chain = chainOf(*this, sel);
    const int32_t pat =
        padPattern[sel] >= 0 && padPattern[sel] < kNumPatternsPerChain ? padPattern[sel] : 0;
    patternBank.records[sel][chain][pat] = r;
    checkPatternRecord(sel, chain, pat);
    applyPatternChange(sel);
    setParameter(kMsgRefresh, 10.f);
    return true;
}

int32_t FileEngine::SavePattern(int32_t pattern)
{
    if (pattern < 0 || pattern >= kNumPatternsPerChain) return Z_STREAM_ERROR;
    const int32_t sel = selectedPad;
    const int32_t chain = chainOf(*this, sel);
    uint8_t record[kSinglePatternSize];
    const float version = kFormatVersion;
    std::memcpy(record, &version, 4);
    checkPatternRecord(sel, chain, pattern);
    std::memcpy(record + 4, &patternBank.records[sel][chain][pattern], sizeof(PatternRecord));
    checkPatternRecord(sel, chain, pattern);
    const bool ok = writeCompressed(*this, currentFile, record, sizeof record, 1);
    setParameter(kMsgRefresh, 1.f);
    return ok ? Z_OK : Z_ERRNO;
}
