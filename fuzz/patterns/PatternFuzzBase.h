// The pattern fuzzer's base records and input forms (shared with its seed
// writer). Bits 1 and 2 of the first byte choose the reader: 0 a score,
// 1 a pad pattern, 2 a single pattern, 3 a groove.
#pragma once

#include <zlib.h>

#include "files/StateRecord.h"
#include "files/UserFiles.h"
#include "fuzz/UserFileFuzz.h"

namespace morva::fuzz
{

struct PatternBase
{
    Bytes score, single, groove; // inflated records
};

inline Bytes inflateRecordFile(const std::string& path, size_t limit)
{
    const Bytes file = readFuzzFile(path);
    Bytes out(limit);
    uLongf n = (uLongf)out.size();
    if (file.empty() || uncompress(out.data(), &n, file.data(), (uLong)file.size()) != Z_OK)
        return {};
    out.resize(n);
    return out;
}

inline bool makePatternBase(TessiberEdit& e, PatternBase& base)
{
    const std::string path = fuzzFilePath("base-pattern");
    setFuzzCurrentFile(e, path);
    if (!e.savePatternFile(17, true)) return false;
    base.score = inflateRecordFile(path, kPatternFileSize);
    if (e.SavePattern(0) != 0) return false;
    base.single = inflateRecordFile(path, kSinglePatternSize);
    auto* worker = static_cast<FileWorker*>(e.getWorker());
    if (!worker->saveGrooveFile(path.c_str())) return false;
    base.groove = inflateRecordFile(path, kGrooveRecordSize);
    return base.score.size() == (size_t)kPatternFileSize &&
           base.single.size() == (size_t)kSinglePatternSize &&
           base.groove.size() == (size_t)kGrooveRecordSize;
}

inline int readerOf(uint8_t form)
{
    return (form >> 1) & 3;
}

inline Bytes patternFileFromInput(const uint8_t* data, size_t size, const PatternBase& base)
{
    const uint8_t form = data[0];
    if (!(form & 1)) return Bytes(data + 1, data + size);
    const Bytes& record =
        readerOf(form) <= 1 ? base.score : (readerOf(form) == 2 ? base.single : base.groove);
    const Bytes patched = patchedRecord(data, size, record);
    return deflateBytes(patched.data(), patched.size());
}

} // namespace morva::fuzz
