// The effect with its editor: what the plug-in library's entry creates. Kept apart from the
// rest of the effect so that a library built on ReductionEffect::withoutEditor links no
// drawing, font or window code.
#include <new>

#include "editor/ReductionEditor.h"
#include "effect/ReductionEffect.h"
#include "host/PluginEntry.h"

EffectBase* createEffect(HostCallback callback) {
  return new (std::nothrow) ReductionEffect(callback);
}

ReductionEffect::ReductionEffect(HostCallback callback) : ReductionEffect(callback, withoutEditor) {
  // The editor registers itself as this effect's editor; the effect owns it from here on.
  // Without it (no memory) the effect still works, only without a panel.
  new (std::nothrow) ReductionEditor(this);
  // Every value once more, now with the editor listening, as a program change would.
  setProgram(0);
}
