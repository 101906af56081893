#include "lv2/BrakkelLv2.h"

#include <float.h>

#include <new>

#include "effect/ParameterUnits.h"

namespace brakkellv2 {

namespace {

struct Instance {
  ReductionEffect effect{nullptr};
  float* audio[firstControl] = {};
  const float* controls[ReductionEffect::kParameterCount] = {};
};

// The processing does not depend on the rate; a rate that is no rate (zero, negative, NaN,
// beyond float) is refused all the same.
LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const*) {
  if (!(rate > 0.0 && rate <= FLT_MAX)) return nullptr;
  Instance* instance = new (std::nothrow) Instance;
  if (instance) instance->effect.setSampleRate(static_cast<float>(rate));
  return instance;
}

void connectPort(LV2_Handle handle, uint32_t port, void* data) {
  Instance* instance = static_cast<Instance*>(handle);
  if (port < firstControl) {
    instance->audio[port] = static_cast<float*>(data);
  } else if (port < kPortCount) {
    instance->controls[port - firstControl] = static_cast<const float*>(data);
  }
}

// The effect's state cleared, as its own hosts do on resume.
void activate(LV2_Handle handle) {
  ReductionEffect& effect = static_cast<Instance*>(handle)->effect;
  effect.deactivate();
  effect.activate();
}

// The controls are read once per block, like the effect's own parameters. Input and output
// buffers may be the same (in place).
void run(LV2_Handle handle, uint32_t frames) {
  Instance* instance = static_cast<Instance*>(handle);
  for (int32_t i = 0; i < ReductionEffect::kParameterCount; ++i) {
    if (instance->controls[i]) {
      instance->effect.setParameter(i, units::normalisedFromUnit(i, *instance->controls[i]));
    }
  }
  float* inputs[2] = {instance->audio[leftIn], instance->audio[rightIn]};
  float* outputs[2] = {instance->audio[leftOut], instance->audio[rightOut]};
  if (!inputs[0] || !inputs[1] || !outputs[0] || !outputs[1]) return;
  // The effect counts frames in an int32.
  constexpr uint32_t kMostFrames = 1u << 30;
  while (frames > 0) {
    const uint32_t chunk = frames < kMostFrames ? frames : kMostFrames;
    instance->effect.processReplace(inputs, outputs, static_cast<int32_t>(chunk));
    for (float*& p : inputs) p += chunk;
    for (float*& p : outputs) p += chunk;
    frames -= chunk;
  }
}

void deactivate(LV2_Handle handle) { static_cast<Instance*>(handle)->effect.deactivate(); }

void cleanup(LV2_Handle handle) { delete static_cast<Instance*>(handle); }

const void* extensionData(const char*) { return nullptr; }

const LV2_Descriptor kDescriptor = {kPluginUri, instantiate, connectPort, activate,
                                    run,        deactivate,  cleanup,     extensionData};

}  // namespace

const LV2_Descriptor* descriptor() { return &kDescriptor; }

}  // namespace brakkellv2
