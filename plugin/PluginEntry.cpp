// The library's two exported entry points and the factory a host reaches
// through them.
#include <new>

#include "TessiberEdit.h"
#if defined(MORVA_NO_EDITOR)
#include "FileWorker.h"
#else
#include "ADEditor.h"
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

MORVA_EXPORT AEffect* VSTPluginMain(audioMasterCallback audioMaster)
{
    if (!audioMaster || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0) == 0)
        return nullptr;
    AudioEffect* effect = createEffectInstance(audioMaster);
    return effect ? effect->getAeffect() : nullptr;
}

#if !defined(_WIN32)
// Older Linux hosts look the entry point up under the name "main".
MORVA_EXPORT AEffect* morvaMainEntry(audioMasterCallback audioMaster) __asm__("main");
AEffect* morvaMainEntry(audioMasterCallback audioMaster) { return VSTPluginMain(audioMaster); }
#endif
