// A host that unloads the plug-in library after its last instance (a rescan, a
// song change): the library stays mapped, so that the drawing and font
// libraries it brought in keep their process-wide state for the next load
// instead of leaving it behind at every reload, and a second load finds the
// same library and works as the first did.
#include <gtest/gtest.h>

#include <string>

#include "PluginLibrary.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace
{

VstIntPtr VSTCALLBACK plainHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    switch (opcode)
    {
    case audioMasterVersion:
        return 2400;
    case audioMasterGetSampleRate:
        return 44100;
    case audioMasterGetBlockSize:
        return 256;
    default:
        return 0;
    }
}

bool libraryStillLoaded(const char* path)
{
#if defined(_WIN32)
    return GetModuleHandleA(path) != nullptr;
#else
    void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
#endif
}

} // namespace

TEST(PluginLibraryLifetime, TheLibraryStaysLoadedAfterTheHostUnloadsIt)
{
    for (int round = 0; round < 2; ++round)
    {
        PluginLibrary library;
        ASSERT_TRUE(library.open(MORVA_PLUGIN_PATH)) << library.error();
        AEffect* e = library.entry()(plainHost);
        ASSERT_NE(e, nullptr);
        e->dispatcher(e, effOpen, 0, 0, nullptr, 0);
        e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0);
        EXPECT_EQ(e->numOutputs, 16);
        e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0);
        e->dispatcher(e, effClose, 0, 0, nullptr, 0);
        library.close();
        EXPECT_TRUE(libraryStillLoaded(MORVA_PLUGIN_PATH)) << round;
    }
}
