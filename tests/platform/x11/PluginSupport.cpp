#include "tests/platform/x11/PluginSupport.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace x11test
{

// The plug-in's content root, sent through its path channel as the editor's
// folder check does (so that the check asks nothing when the window opens).
void giveContentRoot(AEffect* effect, const std::string& root)
{
    std::system(("mkdir -p '" + root + "/Kits'").c_str());
    sendPath(effect, root);
    effect->setParameter(effect, 818, 399);
}

void sendPath(AEffect* effect, const std::string& path)
{
    for (int i = 0; i < 256; ++i)
    {
        effect->setParameter(effect, 823, (float)i);
        effect->setParameter(effect, 824,
                             (float)(unsigned char)(i < (int)path.size() ? path[i] : 0));
    }
}

OwnDialogsInScope::OwnDialogsInScope()
{
    if (const char* old = std::getenv("MORVA_DIALOGS")) before = old, had = true;
    setenv("MORVA_DIALOGS", "own", 1);
}

OwnDialogsInScope::~OwnDialogsInScope()
{
    if (had)
        setenv("MORVA_DIALOGS", before.c_str(), 1);
    else
        unsetenv("MORVA_DIALOGS");
}

// The library loaded as a host loads it (and kept loaded: its own singletons
// stay reachable for the leak check), one instance opened.
AEffect* openPlugin()
{
    void* library = dlopen(MORVA_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!library)
    {
        ADD_FAILURE() << dlerror();
        return nullptr;
    }
    auto entry = (AEffect * (*)(audioMasterCallback)) dlsym(library, "VSTPluginMain");
    AEffect* effect = entry ? entry(pluginHostCallback) : nullptr;
    if (effect) effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0);
    return effect;
}

// The host's idle calls for a while.
void idleEditor(AEffect* effect, int ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
    {
        effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// One note-on (channel 1) handed to the plug-in as the host's events of the next block.
void sendNote(AEffect* effect, int key, int velocity)
{
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = sizeof e;
    e.midiData[0] = (char)0x90;
    e.midiData[1] = (char)key;
    e.midiData[2] = (char)velocity;
    struct
    {
        VstInt32 numEvents;
        VstIntPtr reserved;
        VstEvent* events[2];
    } block{1, 0, {(VstEvent*)&e, nullptr}};
    effect->dispatcher(effect, effProcessEvents, 0, 0, &block, 0);
}

// The host's window at (at, at) with the editor opened in it: the editor's window.
Window openInHostWindow(Display* d, AEffect* effect, int at, Window& parent)
{
    parent = XCreateSimpleWindow(d, DefaultRootWindow(d), at, at, 640, 760, 0, 0, 0);
    XMapWindow(d, parent);
    XSync(d, False);
    if (effect->dispatcher(effect, effEditOpen, 0, (VstIntPtr)d, (void*)(uintptr_t)parent, 0) != 1)
        return 0;
    XSync(d, False);
    return firstChildOf(d, parent);
}

} // namespace x11test
