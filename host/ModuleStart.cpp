#include "host/Module.h"

namespace {
void* gModuleHandle = nullptr;
}  // namespace

void* moduleHandle() { return gModuleHandle; }

#if defined(_WIN32)

// The loader's start-up notification (process and thread attach and detach alike). Declared
// here with its plain C types so the framework needs no platform header.
extern "C" int __stdcall DllMain(void* instance, unsigned long reason, void* reserved);

extern "C" int __stdcall DllMain(void* instance, unsigned long, void*) {
  gModuleHandle = instance;
  return 1;
}

#else

#include <dlfcn.h>

// Shared objects have no start-up hook with a handle; take the load address of the object
// that holds this code instead.
__attribute__((constructor)) static void rememberModuleHandle() {
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&moduleHandle), &info) != 0) {
    gModuleHandle = info.dli_fbase;
  }
}

#endif
