// A plug-in library whose `main` always answers null, as one does when it cannot create
// an instance: brakkel-host must say so and write nothing.
#include "host/PluginEntry.h"

EffectBase* createEffect(HostCallback) { return nullptr; }
