// Block kernels of the reduction processing: the same arithmetic as the reference loop, in
// the same order and the same precision, arranged so the processor does less of it.
//
// Each block is cut into chunks of at most kReductionChunk frames, and each chunk runs in
// two passes:
//   1. the reduced signal of every frame, per channel, into a scratch buffer of doubles.
//      This walks the chunk one hold period at a time: a held capture is quantised once
//      per period, not once per frame; a ramp is quantised several frames per instruction;
//      the delta accumulators of both channels step together in one register, and in the
//      held delta mode they stop stepping at the first step that truncates to zero (with
//      the same source, every later step of the period would too). On AVX2 a delta chain
//      that steps in every frame is guessed by a shorter chain, and every guessed frame is
//      checked against the exact step (ReductionKernelDeltaChain.h, predictedChain).
//   2. output = reduced + dryGain * input for both channels, several frames per
//      instruction, stored or added.
// The signal modes fold the reduction into pass 2 where a chunk stays in range: at hold
// length 1 there is no pass 1 at all (the source is the input, or the input a frame
// before), and a ramp's pass 1 only draws the line. With mix 100 % the dry term, exactly
// zero there, is left out, and with output 100 % the multiplication by a wet gain of 1.
// Pass 1 reads only inputs and pass 2 reads every input of a frame before it writes that
// frame's outputs, so an output buffer may be the input buffer of either channel.
//
// Conversions to an integer give what truncateToInt32 gives (saturating, NaN to 0); all
// other steps are the reference's IEEE operations on the same operands. Where a chunk
// provably stays finite and inside the int32 range, the truncation drops its saturation
// fix-ups.
#pragma once

#include <stdint.h>

#include "effect/ReductionProcessing.h"

constexpr int32_t kReductionChunk = 256;

// Processes `frames` (> 0) frames of a block whose mode index is 0..3.
using ReductionKernel = void (*)(ReductionState& state, const ReductionBlockValues& values,
                                 const float* inL, const float* inR, float* outL, float* outR,
                                 int32_t frames, bool adding);

// SSE2: the baseline of every build.
void reductionKernelSse2(ReductionState& state, const ReductionBlockValues& values,
                         const float* inL, const float* inR, float* outL, float* outR,
                         int32_t frames, bool adding);

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define BRAKKEL_HAS_AVX2_KERNEL 1
// AVX2: four doubles per instruction, a shorter truncation on the delta chain, and a delta
// chain predicted and checked rather than stepped frame by frame. Only on processors (and
// systems) that report AVX2 and FMA, chosen at run time. The i686 compilers
// realign the stack where 32-byte spills need it (-mstackrealign is their default).
void reductionKernelAvx2(ReductionState& state, const ReductionBlockValues& values,
                         const float* inL, const float* inR, float* outL, float* outR,
                         int32_t frames, bool adding);
// Whether this processor and system run it (AVX2 and FMA: the delta chain is predicted with
// fused multiply-adds and checked without).
bool reductionKernelAvx2Runs();
#endif

// The kernel this processor runs: AVX2 where available, SSE2 otherwise; and its name.
ReductionKernel selectedReductionKernel();
const char* selectedReductionKernelName();
