#include "effect/ReductionProcessing.h"

#include <math.h>
#include <string.h>

#include <atomic>

#include "effect/ReductionKernels.h"
#include "host/Numeric.h"

namespace {

float quantScaleFromPow(float depthValue) {
  return static_cast<float>(pow(2.0, static_cast<double>(depthValue) * 24.0));
}

uint64_t scaleEntry(float depthValue, float quantScale) {
  uint32_t key, value;
  memcpy(&key, &depthValue, sizeof key);
  memcpy(&value, &quantScale, sizeof value);
  return static_cast<uint64_t>(key) << 32 | value;
}

// pow is the costliest step of a block (over 100 ns with some C libraries, more than a
// block of 64 frames takes), and the depth seldom changes from one block to the next. So
// the latest {depth bits, quantScale bits} stays in one lock-free word shared by every
// instance: a hit gives exactly what pow gave for the same bits, and a miss (another depth,
// another instance's entry) only means calling pow again.
static_assert(std::atomic<uint64_t>::is_always_lock_free, "the processing takes no lock");
std::atomic<uint64_t> gLatestScale{scaleEntry(0.0f, quantScaleFromPow(0.0f))};

float quantScaleOf(float depthValue) {
  uint32_t key;
  memcpy(&key, &depthValue, sizeof key);
  const uint64_t entry = gLatestScale.load(std::memory_order_relaxed);
  if (static_cast<uint32_t>(entry >> 32) == key) {
    const uint32_t value = static_cast<uint32_t>(entry);
    float scale;
    memcpy(&scale, &value, sizeof scale);
    return scale;
  }
  const float scale = quantScaleFromPow(depthValue);
  gLatestScale.store(scaleEntry(depthValue, scale), std::memory_order_relaxed);
  return scale;
}

}  // namespace

ReductionBlockValues deriveBlockValues(float modeValue, float depthValue, float dividerValue,
                                       float mixValue, float outputValue) {
  ReductionBlockValues v;
  v.holdLength = holdLengthOf(dividerValue);
  v.inverseHoldLength = static_cast<float>(1.0 / v.holdLength);
  v.quantScale = quantScaleOf(depthValue);  // float(pow(2.0, depthValue * 24.0))
  v.inverseQuantScale = static_cast<float>(1.0 / static_cast<double>(v.quantScale));
  v.wetGain = static_cast<float>(static_cast<double>(mixValue) * outputValue);
  v.dryGain = static_cast<float>(static_cast<double>(outputValue) - v.wetGain);
  v.modeIndex = modeIndexOf(modeValue);
  return v;
}

namespace {

// One channel's reduction of `source`; the accumulator is used by the delta modes only.
template <ReductionMode kMode>
inline double reduce(double source, float& accumulator, const ReductionBlockValues& v) {
  if (isDelta(kMode)) {
    const int32_t q = truncateToInt32(static_cast<double>(v.quantScale) * (source - accumulator));
    accumulator = static_cast<float>(accumulator + static_cast<double>(q) * v.inverseQuantScale);
    return static_cast<double>(accumulator) * v.wetGain;
  }
  const int32_t q = truncateToInt32(static_cast<double>(v.quantScale) * source);
  return static_cast<double>(q) * v.wetGain * v.inverseQuantScale;
}

template <bool kAdding>
inline void store(float* out, double y) {
  const float sample = static_cast<float>(y);
  // Adding gives exactly what was there plus what replacing would have written.
  *out = kAdding ? *out + sample : sample;
}

// The mode is fixed for the whole block, so each mode gets its own loop. The state is
// worked on as a local copy (kept in registers) and written back at the end.
template <ReductionMode kMode, bool kAdding>
void run(ReductionState& state, const ReductionBlockValues& v, float* const* inputs,
         float* const* outputs, int32_t frames) {
  const float* inL = inputs[0];
  const float* inR = inputs[1];
  float* outL = outputs[0];
  float* outR = outputs[1];
  ReductionState s = state;
  const double dry = v.dryGain;

  for (int32_t n = 0; n < frames; ++n) {
    // Inputs are read before outputs are written: in-place buffers are safe.
    const float l = inL[n];
    const float r = inR[n];
    if (--s.holdCounter <= 0) {
      if (isRamp(kMode)) {
        s.previousLeft = s.heldLeft;
        s.previousRight = s.heldRight;
      }
      s.heldLeft = l;
      s.heldRight = r;
      s.holdCounter = v.holdLength;
    }
    double sourceL = s.heldLeft, sourceR = s.heldRight;
    if (isRamp(kMode)) {
      // Runs from the previous capture (fraction 1 right after a capture) toward the
      // latest one, which it reaches at the next capture.
      const double fraction = static_cast<double>(s.holdCounter) * v.inverseHoldLength;
      sourceL = (1.0 - fraction) * s.heldLeft + fraction * s.previousLeft;
      sourceR = (1.0 - fraction) * s.heldRight + fraction * s.previousRight;
    }
    store<kAdding>(&outL[n], reduce<kMode>(sourceL, s.accumulatorLeft, v) + dry * l);
    store<kAdding>(&outR[n], reduce<kMode>(sourceR, s.accumulatorRight, v) + dry * r);
  }
  state = s;
}

template <bool kAdding>
void runMode(ReductionState& s, const ReductionBlockValues& v, float* const* inputs,
             float* const* outputs, int32_t frames) {
  switch (static_cast<ReductionMode>(v.modeIndex)) {
    case ReductionMode::hold:
      run<ReductionMode::hold, kAdding>(s, v, inputs, outputs, frames);
      break;
    case ReductionMode::ramp:
      run<ReductionMode::ramp, kAdding>(s, v, inputs, outputs, frames);
      break;
    case ReductionMode::deltaHold:
      run<ReductionMode::deltaHold, kAdding>(s, v, inputs, outputs, frames);
      break;
    case ReductionMode::deltaRamp:
      run<ReductionMode::deltaRamp, kAdding>(s, v, inputs, outputs, frames);
      break;
  }
}

// Chosen once when the library loads, so the processing never initialises anything itself.
ReductionKernel chooseKernel() {
#if defined(BRAKKEL_HAS_AVX2_KERNEL)
  if (reductionKernelAvx2Runs()) return reductionKernelAvx2;
#endif
  return reductionKernelSse2;
}

const ReductionKernel kSelectedKernel = chooseKernel();

constexpr int32_t kKernelMinimumFrames = 8;

// The kernels read a chunk's inputs before writing its outputs, so each output buffer must
// either be another buffer exactly or not touch it at all.
bool separateOrSame(const float* a, const float* b, int32_t frames) {
  const uintptr_t x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
  const uintptr_t bytes = static_cast<uintptr_t>(frames) * sizeof(float);
  return x == y || x + bytes <= y || y + bytes <= x;
}

bool kernelsTake(float* const* inputs, float* const* outputs, int32_t frames) {
  for (int c = 0; c < 2; ++c) {
    if (!separateOrSame(outputs[c], inputs[0], frames) ||
        !separateOrSame(outputs[c], inputs[1], frames)) {
      return false;
    }
  }
  return separateOrSame(outputs[0], outputs[1], frames);
}

}  // namespace

ReductionKernel selectedReductionKernel() { return kSelectedKernel; }

#if defined(BRAKKEL_HAS_AVX2_KERNEL)
bool reductionKernelAvx2Runs() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
#endif

const char* selectedReductionKernelName() {
#if defined(BRAKKEL_HAS_AVX2_KERNEL)
  if (kSelectedKernel == reductionKernelAvx2) return "avx2";
#endif
  return "sse2";
}

void processReductionBlockReference(ReductionState& state, const ReductionBlockValues& values,
                                    float* const* inputs, float* const* outputs, int32_t frames,
                                    bool adding) {
  if (values.modeIndex < 0 || values.modeIndex > 3) return;
  if (frames <= 0) return;
  if (adding) {
    runMode<true>(state, values, inputs, outputs, frames);
  } else {
    runMode<false>(state, values, inputs, outputs, frames);
  }
}

void processReductionBlock(ReductionState& state, const ReductionBlockValues& values,
                           float* const* inputs, float* const* outputs, int32_t frames,
                           bool adding) {
  if (values.modeIndex < 0 || values.modeIndex > 3) return;
  if (frames <= 0) return;
  // A hold length below 1 never comes from deriveBlockValues; the reference defines it. A
  // block of a few frames is done sooner by the plain loop than the kernels are set up.
  if (frames < kKernelMinimumFrames || values.holdLength < 1 ||
      !kernelsTake(inputs, outputs, frames)) {
    processReductionBlockReference(state, values, inputs, outputs, frames, adding);
    return;
  }
  kSelectedKernel(state, values, inputs[0], inputs[1], outputs[0], outputs[1], frames, adding);
}
