#include "lv2/BrakkelLv2.h"

#include <float.h>
#include <math.h>

#include <new>

#include "effect/ParameterUnits.h"

namespace brakkellv2 {

namespace {

// While the bypass fades or holds, the effect's output goes through a buffer of this many
// frames per channel before it is mixed with the input.
constexpr uint32_t kWetFrames = 256;
// The effect counts frames in an int32.
constexpr uint32_t kMostFrames = 1u << 30;

struct Instance {
  ReductionEffect effect{nullptr, ReductionEffect::withoutEditor};
  const PortValues ports{effect};
  float* audio[firstControl] = {};
  const float* controls[ReductionEffect::kParameterCount] = {};
  const float* enabledPort = nullptr;
  // The bypass fade: the effect's share of the output is fadePosition / fadeFrames, moving by
  // one frame at a time toward the switch (fadeFrames on, 0 bypassed).
  uint32_t fadeFrames = 1;
  uint32_t fadePosition = 0;
  bool fadeStarted = false;  // false until the first block after activate, which starts settled
  float wet[2][kWetFrames] = {};
};

// The rate is only needed for the bypass fade's length; a rate that is no rate (zero,
// negative, NaN, beyond float) is refused.
LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const*) {
  if (!(rate > 0.0 && rate <= FLT_MAX)) return nullptr;
  Instance* instance = new (std::nothrow) Instance;
  if (!instance) return nullptr;
  instance->effect.setSampleRate(static_cast<float>(rate));
  const double frames = floor(rate * kBypassFadeSeconds + 0.5);
  instance->fadeFrames =
      frames < 1.0 ? 1u : (frames > 1 << 20 ? 1u << 20 : static_cast<uint32_t>(frames));
  return instance;
}

void connectPort(LV2_Handle handle, uint32_t port, void* data) {
  Instance* instance = static_cast<Instance*>(handle);
  if (port < firstControl) {
    instance->audio[port] = static_cast<float*>(data);
  } else if (port < enabled) {
    instance->controls[port - firstControl] = static_cast<const float*>(data);
  } else if (port == enabled) {
    instance->enabledPort = static_cast<const float*>(data);
  }
}

// The effect's state cleared, as its own hosts do on resume; the bypass starts where its
// switch stands, without a fade.
void activate(LV2_Handle handle) {
  Instance* instance = static_cast<Instance*>(handle);
  instance->effect.deactivate();
  instance->effect.activate();
  instance->fadeStarted = false;
}

// A toggle: above zero is on. NaN, which is neither, counts as the default, on; so does a
// port the host left unconnected.
bool switchedOn(const float* port) { return !port || !(*port <= 0.0f); }

// The effect alone, in place or not.
void processEffect(ReductionEffect& effect, float** inputs, float** outputs, uint32_t frames) {
  while (frames > 0) {
    const uint32_t chunk = frames < kMostFrames ? frames : kMostFrames;
    effect.processReplace(inputs, outputs, static_cast<int32_t>(chunk));
    for (int c = 0; c < 2; ++c) {
      inputs[c] += chunk;
      outputs[c] += chunk;
    }
    frames -= chunk;
  }
}

// The controls are read once per block, like the effect's own parameters. Input and output
// buffers may be the same (in place). The effect keeps running while bypassed, so that it
// comes back from a bypass exactly where it would have been.
void run(LV2_Handle handle, uint32_t frames) {
  Instance* instance = static_cast<Instance*>(handle);
  for (int32_t i = 0; i < ReductionEffect::kParameterCount; ++i) {
    if (instance->controls[i]) {
      instance->effect.setParameter(i, instance->ports.normalised(i, *instance->controls[i]));
    }
  }
  float* inputs[2] = {instance->audio[leftIn], instance->audio[rightIn]};
  float* outputs[2] = {instance->audio[leftOut], instance->audio[rightOut]};
  if (!inputs[0] || !inputs[1] || !outputs[0] || !outputs[1]) return;

  const uint32_t target = switchedOn(instance->enabledPort) ? instance->fadeFrames : 0;
  if (!instance->fadeStarted) {
    instance->fadePosition = target;
    instance->fadeStarted = true;
  }
  uint32_t& position = instance->fadePosition;
  const double fadeFrames = instance->fadeFrames;
  while (frames > 0) {
    if (position == instance->fadeFrames && target == position) {
      processEffect(instance->effect, inputs, outputs, frames);
      return;
    }
    // Fading or bypassed: out = wet × g + in × (1 − g), g = position / fadeFrames, with the
    // ends exact (the effect's samples, the input's).
    const uint32_t chunk = frames < kWetFrames ? frames : kWetFrames;
    float* wet[2] = {instance->wet[0], instance->wet[1]};
    instance->effect.processReplace(inputs, wet, static_cast<int32_t>(chunk));
    for (uint32_t n = 0; n < chunk; ++n) {
      if (position < target) ++position;
      if (position > target) --position;
      const double g = position / fadeFrames;
      for (int c = 0; c < 2; ++c) {
        const float in = inputs[c][n];
        if (position == 0) {
          outputs[c][n] = in;
        } else if (position == instance->fadeFrames) {
          outputs[c][n] = wet[c][n];
        } else {
          outputs[c][n] = static_cast<float>(wet[c][n] * g + in * (1.0 - g));
        }
      }
    }
    for (int c = 0; c < 2; ++c) {
      inputs[c] += chunk;
      outputs[c] += chunk;
    }
    frames -= chunk;
  }
}

void deactivate(LV2_Handle handle) { static_cast<Instance*>(handle)->effect.deactivate(); }

void cleanup(LV2_Handle handle) { delete static_cast<Instance*>(handle); }

const void* extensionData(const char*) { return nullptr; }

const LV2_Descriptor kDescriptor = {kPluginUri, instantiate, connectPort, activate,
                                    run,        deactivate,  cleanup,     extensionData};

}  // namespace

PortValues::PortValues(ReductionEffect& fresh) {
  for (int32_t p = 0; p < ReductionEffect::kProgramCount; ++p) {
    for (int32_t i = 0; i < ReductionEffect::kParameterCount; ++i) {
      programs_[p][i] = fresh.programValues[p][i].load(std::memory_order_relaxed);
    }
  }
}

float PortValues::normalised(int32_t parameter, float portValue) const {
  const units::UnitRange range = units::rangeOf(parameter);
  float value = range.minimum;
  if (portValue >= range.minimum) value = portValue <= range.maximum ? portValue : range.maximum;
  if (!range.whole) {
    // Bits and levels scale linearly from the range's minimum.
    for (const auto& program : programs_) {
      const float p = program[parameter];
      const float nearest = static_cast<float>(range.minimum + static_cast<double>(p) *
                                                                   (range.maximum - range.minimum));
      if (value == nearest) return p;
    }
  }
  return units::normalisedFromUnit(parameter, value);
}

const LV2_Descriptor* descriptor() { return &kDescriptor; }

}  // namespace brakkellv2
