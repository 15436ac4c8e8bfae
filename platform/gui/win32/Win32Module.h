// The module (DLL or program) the toolkit is linked into, on Windows.
//
//   moduleHandle()         the module's handle: the one a DLL's entry point handed to
//                          setModuleHandle, else the module that holds this code
//   setModuleHandle(h)     kept from the DLL's entry point (DLL_PROCESS_ATTACH)
//   moduleResource(name, data, size)   an RCDATA resource of the module by name
#pragma once

#include <cstddef>

#include <windows.h>

namespace win32
{

HINSTANCE moduleHandle();
void setModuleHandle(HINSTANCE module);
bool moduleResource(const char* name, const void** data, size_t* size);

} // namespace win32
