#include "host/PluginLibrary.h"
#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace
{

#if defined(_WIN32)

void* loadLibrary(const std::string& path, std::string& error)
{
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module) error = "LoadLibrary failed with error " + std::to_string(GetLastError());
    return (void*)module;
}

void* findSymbol(void* handle, const char* name)
{
    return (void*)GetProcAddress((HMODULE)handle, name);
}

void freeLibrary(void* handle)
{
    FreeLibrary((HMODULE)handle);
}

#else

void* loadLibrary(const std::string& path, std::string& error)
{
    // Resolve every symbol now so a broken library fails here, not mid-render;
    // keep its symbols to itself like any plug-in host does.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
    {
        const char* reason = dlerror();
        error = reason ? reason : "dlopen failed";
    }
    return handle;
}

void* findSymbol(void* handle, const char* name)
{
    dlerror();
    return dlsym(handle, name);
}

// MORVA_KEEP_LIBRARY keeps the library loaded after its effect is closed (for
// the sanitizer runs, which would otherwise report what system libraries
// loaded with it keep from their initialisers).
void freeLibrary(void* handle)
{
    if (!std::getenv("MORVA_KEEP_LIBRARY")) dlclose(handle);
}

#endif

} // namespace

bool PluginLibrary::open(const std::string& path)
{
    close();
    lastError.clear();
    handle = loadLibrary(path, lastError);
    if (!handle)
    {
        lastError = "cannot load '" + path + "': " + lastError;
        return false;
    }
    for (const char* name : {"VSTPluginMain", "main"})
    {
        if (void* symbol = findSymbol(handle, name))
        {
            entryPoint = reinterpret_cast<PluginEntry>(symbol);
            entrySymbol = name;
            return true;
        }
    }
    lastError = "no entry point (VSTPluginMain or main) in '" + path + "'";
    close();
    return false;
}

void PluginLibrary::close()
{
    if (handle) freeLibrary(handle);
    handle = nullptr;
    entryPoint = nullptr;
    entrySymbol = "";
}
