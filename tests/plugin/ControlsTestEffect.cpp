// A plug-in library whose editor holds one control of each kind (ControlsTestEditor), for
// tests that drive a host from outside with real input. When BRAKKEL_TEST_REQUEST_LOG names
// a file, the editor's notifications and gestures go there, one line each.
#include <stdio.h>
#include <stdlib.h>

#include <new>

#include "host/ExtendedEffect.h"
#include "host/PluginEntry.h"
#include "tests/plugin/ControlsTestEditor.h"

namespace {

class ControlsTestEffect : public ExtendedEffect {
 public:
  explicit ControlsTestEffect(HostCallback callback) : ExtendedEffect(callback, 1, 1) {
    // Registers itself as this effect's editor; deleted with the effect.
    editor_ = new (std::nothrow) ControlsTestEditor(this);
    if (const char* path = getenv("BRAKKEL_TEST_REQUEST_LOG")) log_ = fopen(path, "a");
    if (editor_ != nullptr) editor_->log = log_;
  }
  ~ControlsTestEffect() override {
    if (editor_ != nullptr) editor_->log = nullptr;
    if (log_ != nullptr) fclose(log_);
  }
  bool getProductText(char* text) override {
    snprintf(text, 65, "Controls Test");
    return true;
  }
  void processAdd(float**, float**, int32_t) override {}

 private:
  ControlsTestEditor* editor_ = nullptr;
  FILE* log_ = nullptr;
};

}  // namespace

EffectBase* createEffect(HostCallback callback) {
  return new (std::nothrow) ControlsTestEffect(callback);
}
