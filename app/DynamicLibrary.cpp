#include "app/DynamicLibrary.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace hostlib {

#if defined(_WIN32)

void* openDynamicLibrary(const std::string& path, std::string* error) {
  // The system looks for a relative name in the program's own folder before the current
  // one; the host means the file the name finds from the current folder, so a file there is
  // loaded by its full path.
  std::string file = path;
  char full[MAX_PATH];
  const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  if (length > 0 && length < sizeof full && GetFileAttributesA(full) != INVALID_FILE_ATTRIBUTES) {
    file = full;
  }
  HMODULE module = LoadLibraryA(file.c_str());
  if (module == nullptr && error) {
    char message[512] = {0};
    DWORD code = GetLastError();
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                   message, sizeof message, nullptr);
    std::string text = message;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    *error = text.empty() ? "error " + std::to_string(code) : text;
  }
  return reinterpret_cast<void*>(module);
}

void* findDynamicSymbol(void* handle, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

void closeDynamicLibrary(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }

#else

void* openDynamicLibrary(const std::string& path, std::string* error) {
  // A bare file name would be searched on the library path; the host means this file.
  std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr && error) {
    const char* reason = dlerror();
    *error = reason ? reason : "unknown error";
  }
  return handle;
}

void* findDynamicSymbol(void* handle, const char* name) { return dlsym(handle, name); }

void closeDynamicLibrary(void* handle) { dlclose(handle); }

#endif

}  // namespace hostlib
