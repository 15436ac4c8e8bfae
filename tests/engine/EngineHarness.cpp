/*
 * Supplies the scripted host that the engine tests run against. Creating an Instance installs its
 * script, empties the MIDI log and builds the engine, which calls scriptedMaster for host answers
 * and to send MIDI. Script and log are single objects for the whole process, so a second Instance
 * replaces the answers the first one gets and clears its recorded events.
 */
#include "tests/engine/EngineHarness.h"

#include <cstring>

#include "tests/support/HostAnswers.h"

namespace morva::test
{

HostScript& currentScript()
{
    static HostScript script;
    return script;
}

SentMidi& sentMidi()
{
    static SentMidi sent;
    return sent;
}

VstIntPtr VSTCALLBACK scriptedMaster(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr,
                                     float)
{
    HostScript& s = currentScript();
    if (auto answer = testsupport::answerHostQuery(
            opcode, ptr,
            {s.version, s.sampleRate, s.blockSize, s.product.c_str(), s.vendor.c_str()}))
        return *answer;
    switch (opcode)
    {
    case audioMasterGetVendorVersion:
        return s.vendorVersion;
    case audioMasterGetTime:
        return s.giveTime ? (VstIntPtr)&s.time : 0;
    case audioMasterGetCurrentProcessLevel:
        return s.processLevel;
    case audioMasterProcessEvents:
    {
        const VstEvents* block = (const VstEvents*)ptr;
        if (!block) return 0;
        SentMidi& sent = sentMidi();
        sent.counts.push_back(block->numEvents);
        sent.reserved.push_back(block->reserved);
        VstEvent* const* slots = block->events;
        // Empty slots and other event types are left out of events, though numEvents recorded
        // above still counts them.
        for (VstInt32 i = 0; i < block->numEvents; ++i)
            if (slots[i] && slots[i]->type == kVstMidiType)
                sent.events.push_back(*(const VstMidiEvent*)slots[i]);
        return 1;
    }
    default:
        return 0;
    }
}

namespace
{
RecordingWorker* pendingWorker = nullptr;
EditorParts attachWorker(TessiberEdit*)
{
    return {nullptr, pendingWorker};
}
} // namespace

Instance::Instance(const HostScript& script) : worker(std::make_unique<RecordingWorker>())
{
    currentScript() = script;
    sentMidi().clear();
    // attachWorker is handed just the engine, so the worker reaches it through this pointer while
    // the constructor runs.
    pendingWorker = worker.get();
    effect = new TessiberEdit(scriptedMaster, attachWorker);
    pendingWorker = nullptr;
}

Instance::~Instance()
{
    // Runs before the members are destroyed, so the worker outlives the engine that uses it.
    delete effect;
}

} // namespace morva::test

// The engine library leaves the factory to whoever builds the plug-in.
AudioEffect* createEffectInstance(audioMasterCallback audioMaster)
{
    return new TessiberEdit(audioMaster, nullptr);
}
