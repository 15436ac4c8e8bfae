// What every small host of the tests, benchmarks and fuzz targets answers when a
// plug-in asks about it: the VST version, 44.1 kHz, 512-frame blocks and its names.
// A host with more to do (time, events, automation) asks answerHostQuery first and
// handles the rest itself.
#pragma once

#include <cstring>
#include <optional>

#include "platform/vst/VstAbi.h"

namespace morva::testsupport
{

struct HostAnswers
{
    VstIntPtr version = 2400;
    VstIntPtr sampleRate = 44100;
    VstIntPtr blockSize = 512;
    const char* product = "Morva Test Host";
    const char* vendor = "Morva Tests";
};

// The answer to one of those questions (the names copied into `ptr`), or nothing
// for any other opcode.
inline std::optional<VstIntPtr> answerHostQuery(VstInt32 opcode, void* ptr,
                                                const HostAnswers& answers = {})
{
    switch (opcode)
    {
    case audioMasterVersion:
        return answers.version;
    case audioMasterGetSampleRate:
        return answers.sampleRate;
    case audioMasterGetBlockSize:
        return answers.blockSize;
    case audioMasterGetProductString:
    case audioMasterGetVendorString:
    {
        const char* text = opcode == audioMasterGetProductString ? answers.product : answers.vendor;
        if (!text || !ptr) return 0;
        std::strcpy(static_cast<char*>(ptr), text);
        return 1;
    }
    default:
        return std::nullopt;
    }
}

// A host that answers those questions with the defaults and 0 to everything else.
inline VstIntPtr VSTCALLBACK plainHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr,
                                       float)
{
    return answerHostQuery(opcode, ptr).value_or(0);
}

} // namespace morva::testsupport
