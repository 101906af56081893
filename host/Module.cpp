/*
 * Keeps the module handle in one file-local pointer, null until set.
 */
#include "host/Module.h"

namespace {
void* gModuleHandle = nullptr;
}  // namespace

void* moduleHandle() { return gModuleHandle; }

void setModuleHandle(void* handle) { gModuleHandle = handle; }
