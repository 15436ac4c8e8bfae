// What the fuzz targets of the user's own files share (kits, patterns,
// program files, MIDI-out maps): the engine and base state of the chunk
// fuzzer, the input forms, and the rule every reader keeps.
//
// Input forms (the first byte chooses; its upper bits are the target's own):
//   even  the rest is the file, as it is
//   odd   the rest is patches over the target's base record: 3 bytes offset
//         (little-endian, modulo the record's size), 4 bytes written there;
//         the target then packs the record into a file of its kind
//
// The rule: a file the reader refuses leaves every byte of the engine as it
// was; a file it takes leaves a state the engine can use and play, which
// stores and loads again.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/TessiberEdit.h"
#include "files/FileIo.h"
#include "files/FileWorker.h"
#include "fuzz/chunk/ChunkFuzzCommon.h"

namespace morva::fuzz
{

inline Bytes patchedRecord(const uint8_t* data, size_t size, const Bytes& base)
{
    Bytes record = base;
    if (record.size() < 4) return record;
    for (size_t at = 1; at + 7 <= size; at += 7)
    {
        const uint32_t offset =
            ((uint32_t)data[at] | (uint32_t)data[at + 1] << 8 | (uint32_t)data[at + 2] << 16) %
            (uint32_t)(record.size() - 3);
        std::memcpy(record.data() + offset, data + at + 3, 4);
    }
    return record;
}

// The file the engine reads, beside the engine's preferences.
inline std::string fuzzFilePath(const char* name)
{
    static const std::string dir = []
    {
        char d[] = "/tmp/morva-fuzz-files-XXXXXX";
        if (!mkdtemp(d)) std::abort();
        return std::string(d);
    }();
    return dir + "/" + name;
}

inline void writeFuzzFile(const std::string& path, const Bytes& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    require(f != nullptr);
    if (!bytes.empty()) require(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
    std::fclose(f);
}

inline Bytes readFuzzFile(const std::string& path)
{
    ByteBlock b;
    if (readWholeFile(path.c_str(), (size_t)1 << 30, b) != FileRead::Ok) return {};
    return Bytes(b.get(), b.get() + b.size);
}

inline void setFuzzCurrentFile(MorvaDSP& d, const std::string& path)
{
    std::memset(d.currentFile, 0, sizeof d.currentFile);
    std::strncpy(d.currentFile, path.c_str(), sizeof d.currentFile - 1);
}

// A copy of every byte of the engine's state.
struct StateSnapshot
{
    std::vector<uint8_t> bytes;
    void take(const MorvaState& s)
    {
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&s);
        bytes.assign(b, b + sizeof(MorvaState));
    }
    bool same(const MorvaState& s) const
    {
        return bytes.size() == sizeof(MorvaState) &&
               std::memcmp(bytes.data(), &s, sizeof(MorvaState)) == 0;
    }
};

// Loads by path would open whatever file an input names: not here.
inline void dropQueuedLoads(TessiberEdit& e)
{
    auto* worker = static_cast<FileWorker*>(e.getWorker());
    worker->sampleListRequests = {};
    worker->sampleLoadRequests = {};
}

// The rule for a kind of file the engine loads from and saves to its current
// file: `file` written to `path` and loaded. Refused, it changed nothing; taken,
// the state is safe and plays, and stores and loads again (a restore may have
// emptied the current file's path: it is set again before the save).
template <class Load, class Save>
void checkLoadRule(TessiberEdit& e, const std::string& path, const Bytes& file,
                   StateSnapshot& snapshot, Load load, Save save)
{
    writeFuzzFile(path, file);
    setFuzzCurrentFile(e, path);
    snapshot.take(e);
    if (!load(e))
    {
        require(snapshot.same(e));
        return;
    }
    dropQueuedLoads(e);
    checkSafe(e);
    playAllPads(e);
    setFuzzCurrentFile(e, path);
    require(save(e));
    require(load(e));
    dropQueuedLoads(e);
    checkSafe(e);
}

} // namespace morva::fuzz
