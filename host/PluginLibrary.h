// Opens a plug-in library the way a host does and finds its entry point:
// "VSTPluginMain", else the older "main". The only place that knows about
// dlopen (or LoadLibrary on Windows).
#pragma once

#include "platform/vst/VstAbi.h"

#include <string>

using PluginEntry = AEffect*(VSTCALLBACK*)(audioMasterCallback audioMaster);

class PluginLibrary
{
public:
    PluginLibrary() = default;
    ~PluginLibrary() { close(); }
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // Loads the library and looks up its entry. False with a reason in error()
    // when the library cannot be loaded or has neither entry name; the library
    // is not kept open then.
    bool open(const std::string& path);
    void close();

    bool isOpen() const { return handle != nullptr; }
    PluginEntry entry() const { return entryPoint; }
    const char* entryName() const { return entrySymbol; } // which name was found
    const std::string& error() const { return lastError; }

private:
    void* handle = nullptr;
    PluginEntry entryPoint = nullptr;
    const char* entrySymbol = "";
    std::string lastError;
};
