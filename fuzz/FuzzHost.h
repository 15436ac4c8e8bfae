// What the fuzz targets share: a host that answers the engine's construction
// queries, and a window-less worker attached to the engine being built.
#pragma once

#include "engine/TessiberEdit.h"
#include "files/FileWorker.h"

namespace morva::fuzz
{

inline VstIntPtr VSTCALLBACK fuzzHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    switch (opcode)
    {
    case audioMasterVersion:
        return 2400;
    case audioMasterGetSampleRate:
        return 44100;
    case audioMasterGetBlockSize:
        return 512;
    default:
        return 0;
    }
}

// Builds an engine whose worker is `worker` (attached to it); the caller owns both.
inline TessiberEdit* newFuzzEngine(FileWorker* worker)
{
    static FileWorker* pending = nullptr;
    pending = worker;
    TessiberEdit* e = new TessiberEdit(fuzzHost,
                                       [](TessiberEdit* t)
                                       {
                                           pending->attach(t);
                                           return EditorParts{nullptr, pending};
                                       });
    return e;
}

} // namespace morva::fuzz
