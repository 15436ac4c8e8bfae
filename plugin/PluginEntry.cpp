// The library's two exported entry points and the factory a host reaches
// through them.
#include <atomic>
#include <map>
#include <mutex>
#include <new>

#include "engine/TessiberEdit.h"
#include "files/FileWorker.h"
#include "platform/os/OsWorkerThread.h"
#if defined(_WIN32)
#include <windows.h>
#endif
#if !defined(MORVA_NO_EDITOR)
#include "editor/ADEditor.h"
#include "platform/gui/GuiThread.h"
#endif

#if defined(_WIN32) && !defined(MORVA_NO_EDITOR)
#include "platform/gui/win32/Win32Module.h"
#endif

#if defined(_WIN32)
#define MORVA_EXPORT extern "C" __declspec(dllexport)
#else
#define MORVA_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Threads. The process's worker thread (os::WorkerThread, one for every instance)
// runs the queued per-pad jobs of every instance as soon as they are queued, whether
// or not the host idles an editor or a display exists, and sleeps while none waits.
// With the editor (Linux), the same thread is the editor's GUI thread: the host's
// open, close and key calls are handed to it and wait for it; the host's idle only
// wakes it when the engine shows something new; the window's events wake it
// directly. Only that thread touches the editor's views.
//
// Around the host's calls that install or replace state (chunks, programs, rate,
// block size, suspend and resume, close), the instance's state lock keeps the queued
// jobs out; the jobs take the same lock. Nothing that holds the lock waits for the
// worker thread, and the worker thread never waits for a host thread while it holds
// nothing, so the two cannot deadlock.
//
// The audio callbacks run inside an os::RealtimeScope: what they queue (parameter
// messages for the window) never makes a system call there.
namespace
{

// The effect's own callbacks: the same functions for every instance.
std::atomic<AEffectDispatcherProc> effectDispatcher{nullptr};
std::atomic<AEffectProcessProc> effectProcess{nullptr};
std::atomic<AEffectProcessDoubleProc> effectProcessDouble{nullptr};

struct Instance
{
    std::mutex stateLock;
    TessiberEdit* effect = nullptr;
#if defined(MORVA_NO_EDITOR)
    morva::FileWorker* worker = nullptr;
#else
    ADEditor* editor = nullptr;
#endif
};

std::mutex instancesMutex;
std::map<AEffect*, Instance*>& instances()
{
    static std::map<AEffect*, Instance*> map;
    return map;
}

Instance* instanceOf(AEffect* e)
{
    std::lock_guard<std::mutex> lock(instancesMutex);
    auto it = instances().find(e);
    return it == instances().end() ? nullptr : it->second;
}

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
        return true;
    default:
        return false;
    }
}

VstIntPtr VSTCALLBACK dispatch(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                               void* ptr, float opt)
{
    AEffectDispatcherProc effectDispatch = effectDispatcher.load();
    if (opcode == effProcessEvents)
    {
        os::RealtimeScope realtime;
        return effectDispatch(e, opcode, index, value, ptr, opt);
    }
    Instance* in = instanceOf(e);
    if (!in) return 0;
    if (os::WorkerThread* w = os::WorkerThread::running()) w->wakeOwed();
    if (opcode == effClose)
    {
#if defined(MORVA_NO_EDITOR)
        in->worker->runJobsOn(nullptr);
#else
        in->editor->close();
        in->editor->runOn(nullptr, nullptr);
#endif
        {
            std::lock_guard<std::mutex> lock(in->stateLock);
            effectDispatch(e, opcode, index, value, ptr, opt); // deletes the effect
        }
        {
            std::lock_guard<std::mutex> lock(instancesMutex);
            instances().erase(e);
        }
        delete in;
        os::WorkerThread::release();
        return 1;
    }
    if (!replacesState(opcode)) return effectDispatch(e, opcode, index, value, ptr, opt);
    std::lock_guard<std::mutex> lock(in->stateLock);
    return effectDispatch(e, opcode, index, value, ptr, opt);
}

void VSTCALLBACK process(AEffect* e, float** inputs, float** outputs, VstInt32 frames)
{
    os::RealtimeScope realtime;
    effectProcess.load()(e, inputs, outputs, frames);
}

void VSTCALLBACK processDouble(AEffect* e, double** inputs, double** outputs, VstInt32 frames)
{
    os::RealtimeScope realtime;
    effectProcessDouble.load()(e, inputs, outputs, frames);
}

#if defined(MORVA_NO_EDITOR)

// A build without the toolkit (a tree without platform/gui): no window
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
        retimer.stop(); // it renders through the worker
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

#endif

} // namespace

AudioEffect* createEffectInstance(audioMasterCallback audioMaster)
{
#if defined(MORVA_NO_EDITOR)
    return new (std::nothrow) MorvaWithoutEditor(audioMaster);
#else
    return new (std::nothrow) TessiberEdit(audioMaster, makeEditor);
#endif
}

#if defined(_WIN32)
// The Windows form of the Linux build's -z nodelete: the first instance pins
// the DLL, so that a host's FreeLibrary after the last instance leaves it (and
// the process-wide state of the libraries linked into it) in place for the
// next LoadLibrary instead of orphaning that state at every reload.
static void pinLibrary()
{
    static std::once_flag pinned;
    std::call_once(pinned,
                   []
                   {
                       HMODULE self = nullptr;
                       GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                              GET_MODULE_HANDLE_EX_FLAG_PIN,
                                          reinterpret_cast<LPCSTR>(&pinLibrary), &self);
                   });
}
#endif

MORVA_EXPORT AEffect* VSTPluginMain(audioMasterCallback audioMaster)
{
    if (!audioMaster || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0) == 0)
        return nullptr;
#if defined(_WIN32)
    pinLibrary();
#endif
    auto* in = new (std::nothrow) Instance;
    if (!in) return nullptr;
    os::WorkerThread& thread = os::WorkerThread::acquire();
    AudioEffect* effect = createEffectInstance(audioMaster);
    if (!effect)
    {
        delete in;
        os::WorkerThread::release();
        return nullptr;
    }
    in->effect = static_cast<TessiberEdit*>(effect);
#if defined(MORVA_NO_EDITOR)
    in->worker = static_cast<morva::FileWorker*>(in->effect->getWorker());
    if (in->worker) in->worker->runJobsOn(&thread, &in->stateLock);
#else
    runGuiOn(thread);
    in->editor = static_cast<ADEditor*>(in->effect->getEditor());
    in->editor->runOn(&thread, &in->stateLock);
#endif
    AEffect* e = effect->getAeffect();
    effectDispatcher.store(e->dispatcher);
    if (e->processReplacing) effectProcess.store(e->processReplacing);
    if (e->processDoubleReplacing) effectProcessDouble.store(e->processDoubleReplacing);
    {
        std::lock_guard<std::mutex> lock(instancesMutex);
        instances()[e] = in;
    }
    e->dispatcher = dispatch;
    if (e->processReplacing) e->processReplacing = process;
    if (e->processDoubleReplacing) e->processDoubleReplacing = processDouble;
    return e;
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
