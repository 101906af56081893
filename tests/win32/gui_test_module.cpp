// Test programs load the pictures from their own executable: no library start-up hook runs
// for them, so its module handle is set here, before main.
#include <windows.h>

#include "host/Module.h"

namespace {
struct ProgramModule {
  ProgramModule() { setModuleHandle(GetModuleHandleA(nullptr)); }
};
const ProgramModule programModule;
}  // namespace
