#include "EngineHarness.h"

#include <cstring>

namespace morva::test
{

HostScript& currentScript()
{
    static HostScript script;
    return script;
}

VstIntPtr VSTCALLBACK scriptedMaster(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr,
                                     float)
{
    HostScript& s = currentScript();
    switch (opcode)
    {
    case audioMasterVersion: return s.version;
    case audioMasterGetSampleRate: return s.sampleRate;
    case audioMasterGetBlockSize: return s.blockSize;
    case audioMasterGetProductString:
        std::strcpy((char*)ptr, s.product.c_str());
        return 1;
    case audioMasterGetVendorString:
        std::strcpy((char*)ptr, s.vendor.c_str());
        return 1;
    case audioMasterGetVendorVersion: return s.vendorVersion;
    case audioMasterGetTime: return s.giveTime ? (VstIntPtr)&s.time : 0;
    default: return 0;
    }
}

namespace
{
RecordingWorker* pendingWorker = nullptr;
EditorParts attachWorker(TessiberEdit*) { return {nullptr, pendingWorker}; }
} // namespace

Instance::Instance(const HostScript& script) : worker(std::make_unique<RecordingWorker>())
{
    currentScript() = script;
    pendingWorker = worker.get();
    effect = new TessiberEdit(scriptedMaster, attachWorker);
    pendingWorker = nullptr;
}

Instance::~Instance() { delete effect; }

} // namespace morva::test

// The engine library leaves the factory to whoever builds the plug-in.
AudioEffect* createEffectInstance(audioMasterCallback audioMaster)
{
    return new TessiberEdit(audioMaster, nullptr);
}
