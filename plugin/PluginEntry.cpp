// The library's two exported entry points and the factory a host reaches
// through them.
#include <new>

#include "ADEditor.h"
#include "TessiberEdit.h"

#if defined(_WIN32)
#define MORVA_EXPORT extern "C" __declspec(dllexport)
#else
#define MORVA_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace
{

// The editor object lives as long as the plug-in; the SDK base deletes it.
EditorParts makeEditor(TessiberEdit* effect)
{
    ADEditor* editor = new (std::nothrow) ADEditor(effect);
    return {editor, editor};
}

} // namespace

AudioEffect* createEffectInstance(audioMasterCallback audioMaster)
{
    return new (std::nothrow) TessiberEdit(audioMaster, makeEditor);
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
