/*
 * Finds the module that holds this code and reads raw resources from it; a handle stored by
 * setModuleHandle is preferred, and moduleResource searches whatever moduleHandle returns.
 */
#include "platform/gui/win32/Win32Module.h"

#include <atomic>

namespace win32
{

namespace
{
std::atomic<HINSTANCE> kept{nullptr};
}

HINSTANCE moduleHandle()
{
    if (HINSTANCE h = kept.load()) return h;
    HMODULE h = nullptr;
    // Looked up by an address inside this code; the reference count stays as it is, so no
    // FreeLibrary is owed.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       (LPCSTR)(void*)&moduleHandle, &h);
    return h;
}

void setModuleHandle(HINSTANCE module)
{
    kept.store(module);
}

bool moduleResource(const char* name, const void** data, size_t* size)
{
    HINSTANCE module = moduleHandle();
    HRSRC info = FindResourceA(module, name, MAKEINTRESOURCEA(10)); // RT_RCDATA
    if (!info) return false;
    HGLOBAL block = LoadResource(module, info);
    const void* bytes = block ? LockResource(block) : nullptr;
    DWORD n = SizeofResource(module, info);
    // The bytes lie in the loaded module, so the caller must not free them.
    if (!bytes || n == 0) return false;
    *data = bytes;
    *size = n;
    return true;
}

} // namespace win32
