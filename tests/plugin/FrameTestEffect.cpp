// A plug-in library with an editor: the minimal effect of the framework tests plus the plain
// views editor, so that tests can open a frame in a real window through the plug-in boundary.
#include <new>

#include "host/ExtendedEffect.h"
#include "host/PluginEntry.h"
#include "tests/plugin/PlainViewsEditor.h"

namespace {

class FrameTestEffect : public ExtendedEffect {
 public:
  explicit FrameTestEffect(HostCallback callback) : ExtendedEffect(callback, 1, 1) {
    // Registers itself as this effect's editor; deleted with the effect.
    new (std::nothrow) PlainViewsEditor(this);
  }
  void processAdd(float**, float**, int32_t) override {}
};

}  // namespace

EffectBase* createEffect(HostCallback callback) {
  return new (std::nothrow) FrameTestEffect(callback);
}
