// FileEngine::loadFxpFile and FileEngine::saveFxpFile: program files (".fxp"),
// the plug-in ABI's program file with an opaque chunk: a 60-byte big-endian
// header and the host state chunk (files/StateChunk.h) after it.
//
//   0 'CcnK'   4 bytes after this field   8 'FPCh'   12 format version 1
//   16 plug-in id   20 plug-in version 1   24 programs 1   28 name (28 bytes)
//   56 chunk size   60 the chunk
//
// The reader looks only at the chunk size and the chunk; setChunk refuses
// a chunk that does not hold a state before anything changes.
#include <cstdio>
#include <cstring>

#include "files/FileEngine.h"
#include "files/FileIo.h"
#include "files/StateChunk.h"
#include "files/UserFiles.h"
#include "state/ParamIndex.h"

namespace
{

void putFourCC(uint8_t* p, const char* id)
{
    std::memcpy(p, id, 4);
}

} // namespace

using namespace morva;

bool FileEngine::loadFxpFile()
{
    if (!currentFile[0]) return false;
    ByteBlock file;
    switch (readWholeFile(currentFile, (size_t)kProgramHeaderSize + kProgramChunkLimit, file))
    {
    case FileRead::Ok:
        break;
    case FileRead::Missing:
        report("\n MORVA: cannot open the preset file %s", currentFile);
        return false;
    case FileRead::NoMemory:
        showNumberBox("\n Morva Memory error, unable to allocate RAM for preset load", 0);
        return false;
    case FileRead::TooLarge:
        showNumberBox("very large preset?! aborting!", -1);
        return false;
    case FileRead::Failed:
        report("\n MORVA: reading the preset file %s failed", currentFile);
        return false;
    }
    if (file.size < (size_t)kProgramHeaderSize)
    {
        report("\n MORVA: %s is not a preset file", currentFile);
        return false;
    }
    const int32_t size = (int32_t)readBe32(file.get() + 56);
    if (size <= 0) return false;
    if (size > kProgramChunkLimit)
    {
        showNumberBox("very large preset?! aborting!", size);
        return false;
    }
    // A file shorter than its stated chunk hands over the bytes it has.
    const size_t present = file.size - kProgramHeaderSize;
    const size_t n = (size_t)size < present ? (size_t)size : present;
    const VstInt32 rc = setChunk(file.get() + kProgramHeaderSize, (VstInt32)n, false);
    if (worker) worker->clearBrowserTables(false);
    return rc == 0 && n >= (size_t)kMinChunkBytes;
}

bool FileEngine::saveFxpFile()
{
    void* chunk = nullptr;
    const VstInt32 size = getChunk(&chunk, false);
    if (size <= 0 || !chunk || size > kProgramChunkLimit)
    {
        report("\n MORVA: the state is too large for a preset file (%d bytes)", (int)size);
        setParameter(kMsgSaveError, 1.f);
        return false;
    }
    uint8_t header[kProgramHeaderSize] = {};
    putFourCC(header, "CcnK");
    writeBe32(header + 4, (uint32_t)(kProgramHeaderSize - 8 + size));
    putFourCC(header + 8, "FPCh");
    writeBe32(header + 12, 1);
    writeBe32(header + 16, (uint32_t)pluginUniqueId());
    writeBe32(header + 20, 1);
    writeBe32(header + 24, 1);
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result): a fixed field of 20 characters
    std::memcpy(header + 28, "(Custom)            ", 20);
    writeBe32(header + 56, (uint32_t)size);
    const FilePart parts[2] = {{header, sizeof header}, {chunk, (size_t)size}};
    if (!writeFileReplacing(currentFile, parts, 2))
    {
        report("\n MORVA: cannot write the preset file %s", currentFile);
        setParameter(kMsgSaveError, 1.f);
        return false;
    }
    return true;
}
