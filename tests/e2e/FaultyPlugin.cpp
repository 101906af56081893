// A plug-in that passes every validate check, or fails one on purpose: the environment
// variable BRAKKEL_TEST_FAULT names the fault. The validate suite checks that each fault is
// reported by the check meant to find it, with the first failing value.
//
// Without a fault: two inputs and two outputs, parameter 0 a gain (NaN counts as 0, limited
// to +-4), parameters 1 and 2 stored only, two programs; processing in a fixed
// floating-point state like the product's.
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <new>
#include <string>
#include <thread>

#include "effect/FloatingPointGuard.h"
#include "host/ExtendedEffect.h"
#include "host/PluginEntry.h"

namespace {

constexpr int32_t kPrograms = 2;
constexpr int32_t kParameters = 3;

// The fault chosen for the instances made from now on ("" for none).
std::string chosenFault() {
  const char* chosen = getenv("BRAKKEL_TEST_FAULT");
  return chosen ? chosen : "";
}

// Shared by every instance: only the "shared-state" fault uses it.
float gSharedLevel = 0.0f;

// Made once per load of the library. With the "load-leak" fault it holds a buffer that
// nothing frees, so every load leaves one behind.
struct LoadState {
  LoadState() {
    if (chosenFault() == "load-leak") buffer = new char[16384]();
  }
  char* buffer = nullptr;
} gLoadState;

class FaultyEffect : public ExtendedEffect {
 public:
  explicit FaultyEffect(HostCallback callback)
      : ExtendedEffect(callback, kPrograms, kParameters), fault_(chosenFault()) {
    setInputCount(2);
    setOutputCount(2);
    setReplaceSupported(true);
    for (auto& row : values_) {
      for (auto& v : row) v.store(0.5f);
    }
    if (fault("leak")) leaked_ = new char[4096];
    // Built for hosts that expect another first word.
    if (fault("other-word")) descriptor.magic = fourCharCode('Q', 'o', 'r', 'Q');
  }

  void setParameter(int32_t index, float value) override {
    if (index >= 0 && index < kParameters) values_[program()][index].store(value);
    if (fault("torn-update")) {
      // Rebuilds a divisor the audio thread reads, in place: processing that runs
      // meanwhile divides by the half-built 0.
      divisor_.store(0.0f, std::memory_order_relaxed);
      for (volatile int i = 0; i < 1000; i = i + 1) {
      }
      divisor_.store(1.0f, std::memory_order_relaxed);
    }
  }
  float getParameter(int32_t index) override {
    return index >= 0 && index < kParameters ? values_[program()][index].load() : 0.0f;
  }
  void setProgram(int32_t p) override {
    if (p >= 0 && p < kPrograms) currentProgram.store(p);
  }
  void getProgramName(char* text) override { strcpy(text, program() == 0 ? "One" : "Two"); }
  bool getProgramNameAt(int32_t, int32_t index, char* text) override {
    if (index < 0 || index >= kPrograms) return false;
    strcpy(text, index == 0 ? "One" : "Two");
    return true;
  }
  void getParameterName(int32_t index, char* text) override {
    strcpy(text, index == 0 ? "Gain" : "");
  }
  void getParameterDisplay(int32_t index, char* text) override {
    if (fault("text-overflow")) {
      memset(text, 'x', 80);
      text[80] = '\0';
      return;
    }
    strcpy(text, index >= 0 && index < kParameters ? "0.5" : "");
  }
  bool onRequest30(int32_t) override {
    if (fault("program-change")) setProgram(1);
    return false;
  }
  int32_t onRequest53() override {
    if (fault("crash-request")) *static_cast<volatile int*>(nullptr) = 1;
    // Waits forever, as a deadlock would.
    while (fault("hang")) std::this_thread::sleep_for(std::chrono::seconds(1));
    return 0;
  }

  void processReplace(float** inputs, float** outputs, int32_t frames) override {
    process(inputs, outputs, frames, false);
  }
  void processAdd(float** inputs, float** outputs, int32_t frames) override {
    process(inputs, outputs, frames, true);
  }

 private:
  int32_t program() const { return currentProgram.load(); }
  bool fault(const char* name) const { return fault_ == name; }

  float gain() {
    const float g = values_[program()][0].load();
    if (fault("nan-gain")) return g;
    if (g != g) return 0.0f;
    return g < -4.0f ? -4.0f : (g > 4.0f ? 4.0f : g);
  }

  void process(float** inputs, float** outputs, int32_t frames, bool adding) {
    if (fault("denormals")) {
      run(inputs, outputs, frames, adding);
      return;
    }
    {
      const FloatingPointGuard guard;
      run(inputs, outputs, frames, adding);
    }
    // Hands the host back rounding toward zero.
    if (fault("rounding")) _mm_setcsr(_mm_getcsr() | 0x6000u);
  }

  void run(float** inputs, float** outputs, int32_t frames, bool adding) {
    float g = gain();
    if (fault("split") && frames < 100) g *= 0.5f;
    for (int32_t i = 0; i < frames; ++i) {
      for (int c = 0; c < 2; ++c) {
        const float in = inputs[c][i];
        float y = in * g;
        if (fault("sticky-nan")) {
          memory_[c] = memory_[c] * 0.5f + in;  // a filter that never forgets a NaN
          y += memory_[c] * 0.0f;
        }
        if (fault("block-of-three") && frames == 3) y = __builtin_nanf("");
        if (fault("torn-update")) y /= divisor_.load(std::memory_order_relaxed);
        if (fault("shared-state")) {
          gSharedLevel = gSharedLevel * 0.99f + in * 0.01f;
          y += gSharedLevel;
        }
        outputs[c][i] = adding ? outputs[c][i] + y : y;
      }
    }
  }

  const std::string fault_;
  std::atomic<float> values_[kPrograms][kParameters];
  float memory_[2] = {0.0f, 0.0f};
  std::atomic<float> divisor_{1.0f};
  char* leaked_ = nullptr;
};

}  // namespace

EffectBase* createEffect(HostCallback callback) {
  return new (std::nothrow) FaultyEffect(callback);
}
