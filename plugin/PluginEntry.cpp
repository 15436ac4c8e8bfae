// The library's two exported entry points and the factory a host reaches
// through them.
#include <new>

#include "TessiberEdit.h"

#if defined(_WIN32)
#define MORVA_EXPORT extern "C" __declspec(dllexport)
#else
#define MORVA_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace
{

EditorParts makeEditor(TessiberEdit*)
{
    return {}; // the editor window is added by the editor library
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
