// The library's two exported entry points and the factory a host reaches
// through them.
#include <new>

#include "engine/TessiberEdit.h"
#if defined(MORVA_NO_EDITOR)
#include "files/FileWorker.h"
#else
#include "editor/ADEditor.h"
#endif

#if defined(_WIN32) && !defined(MORVA_NO_EDITOR)
#include "platform/gui/win32/Win32Module.h"
#endif

#if defined(_WIN32)
#define MORVA_EXPORT extern "C" __declspec(dllexport)
#else
#define MORVA_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace
{

#if defined(MORVA_NO_EDITOR)

// A build without the editor (the Windows one, for now): no window
// (effFlagsHasEditor stays clear), and the window-less worker loads and
// renders samples. The plug-in owns it.
class MorvaWithoutEditor : public TessiberEdit
{
public:
    explicit MorvaWithoutEditor(audioMasterCallback audioMaster)
        : TessiberEdit(audioMaster, makeWorker)
    {
    }
    ~MorvaWithoutEditor() override
    {
        EngineWorker* worker = getWorker();
        setWorker(nullptr);
        delete worker;
    }

private:
    static EditorParts makeWorker(TessiberEdit* effect)
    {
        return {nullptr, new (std::nothrow) morva::FileWorker(effect)};
    }
};

#else

// The editor object lives as long as the plug-in; the SDK base deletes it.
EditorParts makeEditor(TessiberEdit* effect)
{
    ADEditor* editor = new (std::nothrow) ADEditor(effect);
    return {editor, editor};
}

// While the editor's window is closed, the toolkit may run the editor's timer
// (the queued sample loads) on a helper thread of its own when the host gives
// the plug-in no calls. The host calls that install or replace state must not
// overlap such a tick: they wait for it.
AEffectDispatcherProc effectDispatcher = nullptr;

bool replacesState(VstInt32 opcode)
{
    switch (opcode)
    {
    case effOpen:
    case effClose:
    case effSetProgram:
    case effSetSampleRate:
    case effSetBlockSize:
    case effMainsChanged:
    case effGetChunk:
    case effSetChunk:
    case effEditOpen:
    case effEditClose:
        return true;
    default:
        return false;
    }
}

VstIntPtr VSTCALLBACK dispatchAfterClosedWindowTicks(AEffect* e, VstInt32 opcode, VstInt32 index,
                                                     VstIntPtr value, void* ptr, float opt)
{
    if (!replacesState(opcode)) return effectDispatcher(e, opcode, index, value, ptr, opt);
    CTimerStandIn::StandInExclusion exclusive;
    return effectDispatcher(e, opcode, index, value, ptr, opt);
}

#endif

} // namespace

AudioEffect* createEffectInstance(audioMasterCallback audioMaster)
{
#if defined(MORVA_NO_EDITOR)
    return new (std::nothrow) MorvaWithoutEditor(audioMaster);
#else
    TessiberEdit* effect = new (std::nothrow) TessiberEdit(audioMaster, makeEditor);
    if (effect)
    {
        AEffect* e = effect->getAeffect();
        effectDispatcher = e->dispatcher;
        e->dispatcher = dispatchAfterClosedWindowTicks;
    }
    return effect;
#endif
}

MORVA_EXPORT AEffect* VSTPluginMain(audioMasterCallback audioMaster)
{
    if (!audioMaster || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0) == 0)
        return nullptr;
    AudioEffect* effect = createEffectInstance(audioMaster);
    return effect ? effect->getAeffect() : nullptr;
}

#if defined(_WIN32) && !defined(MORVA_NO_EDITOR)
// The toolkit registers its window classes with the DLL's own handle.
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
    {
        win32::setModuleHandle(module);
        DisableThreadLibraryCalls(module);
    }
    return TRUE;
}
#endif

#if !defined(_WIN32)
// Older Linux hosts look the entry point up under the name "main".
MORVA_EXPORT AEffect* morvaMainEntry(audioMasterCallback audioMaster) __asm__("main");
AEffect* morvaMainEntry(audioMasterCallback audioMaster)
{
    return VSTPluginMain(audioMaster);
}
#endif
