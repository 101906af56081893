// The exported entry of a plug-in library built on this framework.
#pragma once

#include "host/PluginAbi.h"

class EffectBase;

// Provided once per plug-in library: constructs that library's effect. Answers null when
// the allocation fails.
EffectBase* createEffect(HostCallback callback);

// Exported from the library under the name `main` (C linkage, C calling convention). C++
// reserves the name main for the program entry, so the function carries another name and
// the export is renamed: a module-definition alias on Windows, an assembler name on ELF.
extern "C" PluginDescriptor* BRAKKEL_CDECL pluginMain(HostCallback callback)
#if !defined(_WIN32)
    __asm__("main") __attribute__((visibility("default")))
#endif
    ;
