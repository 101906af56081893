// Loading shared libraries: dlopen on POSIX, LoadLibrary on Windows.
#pragma once

#include <string>

namespace hostlib {

// Null on failure, with the system's reason in *error.
void* openDynamicLibrary(const std::string& path, std::string* error);
void* findDynamicSymbol(void* handle, const char* name);
void closeDynamicLibrary(void* handle);

}  // namespace hostlib
