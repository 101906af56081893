// Bit-depth and sample-rate reduction of a stereo block.
//
// Time: one input frame is captured every holdLength frames; in between the effect works
// from the captures only, either held flat or joined by a line from the previous capture.
// Amplitude: samples are truncated toward zero to whole multiples of 2^-(24 * depth), either
// the signal itself or its change against a running accumulator:
//
//   hold / ramp:            q = trunc(quantScale * source)
//                           reduced = q * wetGain * inverseQuantScale
//   deltaHold / deltaRamp:  q = trunc(quantScale * (source - accumulator))
//                           accumulator += q * inverseQuantScale
//                           reduced = accumulator * wetGain
//   output = reduced + dryGain * input
//
// Intermediates are double, state and output samples float, every conversion to an integer
// truncates toward zero (saturating outside the int32 range, NaN giving 0).
#pragma once

#include <stdint.h>

#include "effect/ReductionParameters.h"

enum class ReductionMode : int32_t { hold = 0, ramp = 1, deltaHold = 2, deltaRamp = 3 };

// The ramp modes join the captures by a line; the delta modes quantise against the
// accumulator.
constexpr bool isRamp(ReductionMode m) {
  return m == ReductionMode::ramp || m == ReductionMode::deltaRamp;
}
constexpr bool isDelta(ReductionMode m) {
  return m == ReductionMode::deltaHold || m == ReductionMode::deltaRamp;
}

// What the processing keeps between blocks. Zero after construction and deactivate.
struct ReductionState {
  int32_t holdCounter = 0;  // frames left until the next capture
  float heldLeft = 0.0f;    // latest capture
  float heldRight = 0.0f;
  float previousLeft = 0.0f;  // the capture before the latest (ramp modes only)
  float previousRight = 0.0f;
  float accumulatorLeft = 0.0f;  // running output of the delta quantiser (delta modes only)
  float accumulatorRight = 0.0f;
};

// Values derived once per block from the five normalised parameters, in this order.
struct ReductionBlockValues {
  int32_t holdLength;  // holdLengthOf(divider): 1..65 for 0..1
  float inverseHoldLength;
  float quantScale;         // 2^(depth * 24)
  float inverseQuantScale;  // the quantisation step
  float wetGain;            // mix * output
  float dryGain;            // output - wetGain
  int32_t modeIndex;        // modeIndexOf(mode); -1 when it is no mode at all
};

ReductionBlockValues deriveBlockValues(float modeValue, float depthValue, float dividerValue,
                                       float mixValue, float outputValue);

// Processes one block. inputs/outputs: left and right buffers of `frames` samples; an output
// buffer may be the input buffer of the same channel. Adding: output += result. A block with
// no valid mode or with frames <= 0 touches neither the buffers nor the state.
//
// Runs the block kernels (ReductionKernels.h): whole hold periods at a time and vectorised,
// bit for bit what processReductionBlockReference computes. Blocks of fewer than 8 frames,
// and output buffers that partly overlap another buffer (rather than being the very same
// one), take the reference loop.
void processReductionBlock(ReductionState& state, const ReductionBlockValues& values,
                           float* const* inputs, float* const* outputs, int32_t frames,
                           bool adding);

// The same processing as a plain loop, one frame at a time, exactly in the order of the
// equations above. The kernels must equal it bit for bit; tests and benchmarks compare
// against it, and it serves the buffer layouts the kernels do not take.
void processReductionBlockReference(ReductionState& state, const ReductionBlockValues& values,
                                    float* const* inputs, float* const* outputs, int32_t frames,
                                    bool adding);
