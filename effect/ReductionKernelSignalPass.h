// The signal modes' one pass, and pass 2 (the mix), of Kernel (ReductionKernelBlock.h).
//
// Where a chunk of a signal mode stays in range, its reduction and its mix run in one pass:
// from the inputs at hold length 1, from the sources of a ramp gathered first otherwise.
// Every other chunk has its reduced signal from pass 1 (ReductionKernelReducePass.h) mixed
// here: output = reduced + dryGain * input, both channels of a frame read before either is
// written, so an output buffer may be an input buffer.
#pragma once

// The signal modes where a chunk stays in range: the reduction and the mix in one pass,
// from the inputs (hold length 1) or from the sources of a ramp gathered first. False,
// having done nothing, where the two passes below do it. (A held capture of more than one
// frame is quantised once per period there, which costs less.)
template <class W>
template <ReductionMode kMode, bool kAdding>
inline bool Kernel<W>::signalChunk(const float* inL, const float* inR, float* outL, float* outR,
                                   int32_t len, double* srcL, double* srcR) {
  const bool everyFrame = holdLength_ == 1 && state_.holdCounter <= 1;
  if (kMode == ReductionMode::hold && !everyFrame) return false;
  if (!chunkInRange(inL, inR, len, _mm_setzero_ps(), isRamp(kMode), false)) return false;
  if (!everyFrame) {
    if (kMode == ReductionMode::ramp && rampTableLength_ == holdLength_) {
      rampSources(inL, inR, len, srcL, srcR);
    } else {
      reduceChunkWith<kMode, true, true>(inL, inR, len, _mm_setzero_ps(), srcL, srcR);
    }
  }
  switch (gains_) {
    case Gains::any:
      signalPass<kMode, kAdding, Gains::any>(everyFrame, inL, inR, outL, outR, len, srcL, srcR);
      break;
    case Gains::wetOnly:
      signalPass<kMode, kAdding, Gains::wetOnly>(everyFrame, inL, inR, outL, outR, len, srcL, srcR);
      break;
    case Gains::unity:
      signalPass<kMode, kAdding, Gains::unity>(everyFrame, inL, inR, outL, outR, len, srcL, srcR);
      break;
  }
  return true;
}

template <class W>
template <ReductionMode kMode, bool kAdding, typename Kernel<W>::Gains kGains>
inline void Kernel<W>::signalPass(bool everyFrame, const float* inL, const float* inR, float* outL,
                                  float* outR, int32_t len, double* srcL, double* srcR) {
  if (everyFrame) {
    everyFrameMixed<kMode, kAdding, kGains>(inL, inR, outL, outR, len, srcL, srcR);
  } else {
    mixChunk<kAdding, true, kGains>(inL, inR, outL, outR, len, srcL, srcR);
  }
}

// Hold length 1 from the chunk's first frame on, in range: every frame is a capture, its
// source the input (hold) or the line from the frame before (ramp), reduced and mixed
// kWidth frames at a time. The last frames of the chunk, fewer than kWidth, go through
// the scratch.
template <class W>
template <ReductionMode kMode, bool kAdding, typename Kernel<W>::Gains kGains>
inline void Kernel<W>::everyFrameMixed(const float* inL, const float* inR, float* outL, float* outR,
                                       int32_t len, double* srcL, double* srcR) {
  // The counter reads 1 in every frame, so the fraction is 1 and the ramp's source is
  // 0 * input + previous input: the previous input, but for the sign of a zero, which the
  // truncation drops (trunc(quantScale * -0) is +0 like trunc(quantScale * +0)).
  const double fraction = 1.0 * inverseHoldLength_;
  // What the first frame takes as the frame before: the held capture.
  D carriedL = W::set1(static_cast<double>(state_.heldLeft));
  D carriedR = W::set1(static_cast<double>(state_.heldRight));
  // The last two inputs so far, read before the stores (the outputs may be the inputs):
  // the captures the chunk leaves.
  float previousL = state_.heldLeft, previousR = state_.heldRight;
  float beforeL = state_.previousLeft, beforeR = state_.previousRight;
  int32_t n = 0;
  for (; n + kWidth <= len; n += kWidth) {
    const D xL = W::loadFloats(inL + n), xR = W::loadFloats(inR + n);
    D sourceL = xL, sourceR = xR;
    if (isRamp(kMode)) {
      const D nextL = W::carry(xL), nextR = W::carry(xR);
      sourceL = W::framesBefore(carriedL, nextL);
      sourceR = W::framesBefore(carriedR, nextR);
      carriedL = nextL;
      carriedR = nextR;
    }
    beforeL = inL[n + kWidth - 2];
    beforeR = inR[n + kWidth - 2];
    previousL = inL[n + kWidth - 1];
    previousR = inR[n + kWidth - 1];
    W::template storeFloats<kAdding>(outL + n, mixWide<kGains>(sourceL, xL));
    W::template storeFloats<kAdding>(outR + n, mixWide<kGains>(sourceR, xR));
  }
  if (n < len) {
    for (int32_t k = n; k < len; ++k) {
      const float l = inL[k], r = inR[k];
      srcL[k] = isRamp(kMode) ? (1.0 - fraction) * l + fraction * previousL : l;
      srcR[k] = isRamp(kMode) ? (1.0 - fraction) * r + fraction * previousR : r;
      beforeL = previousL;
      beforeR = previousR;
      previousL = l;
      previousR = r;
    }
    mixFrames<kAdding, true>(n, len, inL, inR, outL, outR, srcL, srcR);
  }
  if (isRamp(kMode)) {
    state_.previousLeft = beforeL;
    state_.previousRight = beforeR;
  }
  state_.heldLeft = previousL;
  state_.heldRight = previousR;
  state_.holdCounter = 1;
}

// Pass 2: output = reduced + dryGain * input, both channels of a frame read before either
// is written. kReduce: redL/redR hold sources (in range) and are reduced here.
template <class W>
template <bool kAdding, bool kReduce, typename Kernel<W>::Gains kGains>
inline void Kernel<W>::mixChunk(const float* inL, const float* inR, float* outL, float* outR,
                                int32_t len, const double* redL, const double* redR) const {
  int32_t n = 0;
  for (; n + kWidth <= len; n += kWidth) {
    D yL, yR;
    if (kReduce) {
      yL = mixWide<kGains>(W::loadu(redL + n), W::loadFloats(inL + n));
      yR = mixWide<kGains>(W::loadu(redR + n), W::loadFloats(inR + n));
    } else {
      yL = W::add(W::loadu(redL + n), W::mul(dryGainWide_, W::loadFloats(inL + n)));
      yR = W::add(W::loadu(redR + n), W::mul(dryGainWide_, W::loadFloats(inR + n)));
    }
    W::template storeFloats<kAdding>(outL + n, yL);
    W::template storeFloats<kAdding>(outR + n, yR);
  }
  mixFrames<kAdding, kReduce>(n, len, inL, inR, outL, outR, redL, redR);
}

// Frames [n, len) of pass 2 one at a time.
template <class W>
template <bool kAdding, bool kReduce>
inline void Kernel<W>::mixFrames(int32_t n, int32_t len, const float* inL, const float* inR,
                                 float* outL, float* outR, const double* redL,
                                 const double* redR) const {
  for (; n < len; ++n) {
    const float l = inL[n], r = inR[n];
    __m128d reduced = _mm_set_pd(redR[n], redL[n]);
    if (kReduce) reduced = reducePair(reduced);
    const float yL = static_cast<float>(low(reduced) + dryGain_ * static_cast<double>(l));
    const float yR = static_cast<float>(high(reduced) + dryGain_ * static_cast<double>(r));
    outL[n] = kAdding ? outL[n] + yL : yL;
    outR[n] = kAdding ? outR[n] + yR : yR;
  }
}
