// The module-start hook of a plug-in library.
#include "host/Module.h"

#if defined(_WIN32)

// The loader's start-up notification (process and thread attach and detach alike). Declared
// here with its plain C types so the framework needs no platform header.
extern "C" int __stdcall DllMain(void* instance, unsigned long reason, void* reserved);

extern "C" int __stdcall DllMain(void* instance, unsigned long, void*) {
  setModuleHandle(instance);
  return 1;
}

#else

#include <dlfcn.h>

namespace {
// Shared objects have no start-up hook with a handle; take the load address of the object
// that holds this code instead.
__attribute__((constructor)) void rememberModuleHandle() {
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&rememberModuleHandle), &info) != 0) {
    setModuleHandle(info.dli_fbase);
  }
}
}  // namespace

#endif
