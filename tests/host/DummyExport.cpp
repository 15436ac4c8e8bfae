// The dummy instrument as a loadable library. Which entry names it exports is
// chosen at build time; MORVA_DUMMY_ENTRY=null or =badmagic in the environment
// makes the entry fail like a broken plug-in would.
#include "tests/platform/vst/DummyPlugin.h"

#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#define DUMMY_EXPORT extern "C" __declspec(dllexport)
#else
#define DUMMY_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace
{

AEffect recordWithoutMagic{};

AEffect* entry(audioMasterCallback audioMaster)
{
    const char* mode = std::getenv("MORVA_DUMMY_ENTRY");
    if (mode && std::strcmp(mode, "null") == 0) return nullptr;
    if (mode && std::strcmp(mode, "badmagic") == 0) return &recordWithoutMagic;
    return dummyEntry(audioMaster);
}

} // namespace

#if defined(DUMMY_EXPORT_VSTPLUGINMAIN)
DUMMY_EXPORT AEffect* VSTPluginMain(audioMasterCallback audioMaster)
{
    return entry(audioMaster);
}
#endif

#if defined(DUMMY_EXPORT_MAIN)
// The old entry name; C++ does not allow a function called main with this
// signature, so the symbol gets the name through an assembler label. A DLL
// exports it under that name through a linker directive instead.
#if defined(_WIN32)
extern "C" AEffect* dummyMainEntry(audioMasterCallback audioMaster)
{
    return entry(audioMaster);
}
__asm__(".section .drectve\n\t.ascii \" -export:main=dummyMainEntry\"\n\t.text");
#else
DUMMY_EXPORT AEffect* dummyMainEntry(audioMasterCallback audioMaster) __asm__("main");
AEffect* dummyMainEntry(audioMasterCallback audioMaster)
{
    return entry(audioMaster);
}
#endif
#endif
