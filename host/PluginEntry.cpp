#include "host/PluginEntry.h"

#include "host/EffectBase.h"

// Asks the host for its version first: a host that answers 0 declines and gets nothing.
extern "C" PluginDescriptor* BRAKKEL_CDECL pluginMain(HostCallback callback) {
  if (callback == nullptr) return nullptr;
  if (callback(nullptr, HostQuery::hostVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
  EffectBase* effect = createEffect(callback);
  return effect ? effect->descriptorAddress() : nullptr;
}
