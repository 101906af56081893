// The module-start hook of a plug-in library.
#include "host/Module.h"

#if defined(_WIN32)

#include <cstddef>  // defines __GLIBCXX__ with libstdc++

#if defined(__GLIBCXX__)
namespace __gnu_cxx {
// libstdc++: frees the emergency exception pool it allocates when it starts.
void __freeres();
}  // namespace __gnu_cxx
#endif

// The loader's start-up notification (process and thread attach and detach alike). Declared
// here with its plain C types so the framework needs no platform header.
extern "C" int __stdcall DllMain(void* instance, unsigned long reason, void* reserved);

extern "C" int __stdcall DllMain(void* instance, unsigned long reason, void* reserved) {
  setModuleHandle(instance);
#if defined(__GLIBCXX__)
  // The C++ run-time is linked into the library and never frees its emergency exception
  // pool (some 20 KB), so every unload would leave it behind: hosts that scan plug-ins load
  // and unload us many times. Freed only when a host unloads us (reserved null), not when
  // the process ends anyway.
  constexpr unsigned long kProcessDetach = 0;
  if (reason == kProcessDetach && reserved == nullptr) __gnu_cxx::__freeres();
#else
  (void)reason;
  (void)reserved;
#endif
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
