// The smallest effect a library can build on the framework: it keeps its parameters and
// scales the input by parameter 0. Tests load it through the exported `main` to check the
// boundary itself, apart from any real effect.
#include <new>

#include "host/ExtendedEffect.h"
#include "host/PluginEntry.h"

namespace {

constexpr int32_t kPrograms = 3;
constexpr int32_t kParameters = 4;

class MinimalEffect : public ExtendedEffect {
 public:
  explicit MinimalEffect(HostCallback callback)
      : ExtendedEffect(callback, kPrograms, kParameters) {}

  void setParameter(int32_t index, float value) override {
    if (index >= 0 && index < kParameters) values_[index] = value;
  }
  float getParameter(int32_t index) override {
    return index >= 0 && index < kParameters ? values_[index] : 0.0f;
  }
  void processAdd(float** inputs, float** outputs, int32_t frames) override {
    for (int32_t c = 0; c < 2; ++c) {
      for (int32_t i = 0; i < frames; ++i) outputs[c][i] += inputs[0][i] * values_[0];
    }
  }
  void processReplace(float** inputs, float** outputs, int32_t frames) override {
    for (int32_t c = 0; c < 2; ++c) {
      for (int32_t i = 0; i < frames; ++i) outputs[c][i] = inputs[0][i] * values_[0];
    }
  }

 private:
  float values_[kParameters] = {};
};

}  // namespace

EffectBase* createEffect(HostCallback callback) {
  return new (std::nothrow) MinimalEffect(callback);
}
