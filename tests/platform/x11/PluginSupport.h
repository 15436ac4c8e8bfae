// The real plug-in library on a real X display, as a Linux host drives it: the
// library loaded as a host loads it, its editor opened in a host's window, the host's
// idle calls.
#pragma once

// GoogleTest before Xlib (see X11TestSupport.h).
#include "tests/platform/x11/X11TestSupport.h"

#include "platform/vst/VstAbi.h"

#include <string>

namespace x11test
{

// The plug-in's content root, sent through its path channel as the editor's folder
// check does (so that the check asks nothing when the window opens).
void giveContentRoot(AEffect* effect, const std::string& root);
// A path through the plug-in's path channel (823 position, 824 character, 256 of
// them), for the file command that follows.
void sendPath(AEffect* effect, const std::string& path);
// The editor's own dialogs (MORVA_DIALOGS=own) for one scope.
struct OwnDialogsInScope
{
    OwnDialogsInScope();
    ~OwnDialogsInScope();
    OwnDialogsInScope(const OwnDialogsInScope&) = delete;
    OwnDialogsInScope& operator=(const OwnDialogsInScope&) = delete;

private:
    std::string before;
    bool had = false;
};
// The library loaded (and kept loaded: its own singletons stay reachable for the leak
// check), one instance opened; null on failure.
AEffect* openPlugin();
// The host's idle calls for a while.
void idleEditor(AEffect* effect, int ms);
// One note-on (channel 1) handed to the plug-in as the host's events of the next block.
void sendNote(AEffect* effect, int key, int velocity);
// The host's window at (at, at) with the editor opened in it: the editor's window.
Window openInHostWindow(Display* d, AEffect* effect, int at, Window& parent);

} // namespace x11test
