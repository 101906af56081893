// The delta modes' accumulator chain of Kernel (ReductionKernelBlock.h): both channels step
// together in one register, frame by frame, or a cheaper chain predicts the steps and every
// predicted frame is checked against the exact step, where the instruction set has it.
#pragma once

// Delta modes: the accumulator chain, both channels in one register.
template <class W>
template <bool kRamp, bool kInRange, bool kSources>
inline __m128 Kernel<W>::deltaRun(int32_t n, int32_t run, int32_t c, __m128 acc, Captures captures,
                                  double* redL, double* redR) {
  if (kSources) {
    if (kRamp) {
      rampRun<kInRange, true>(n, run, c, captures, redL, redR);
    } else {
      const __m128d held = captures.heldPair();
      fill(redL + n, run, W::set1(low(held)));
      fill(redR + n, run, W::set1(high(held)));
    }
    return acc;
  }
  __m128d accWide = _mm_cvtps_pd(acc);
  const __m128d held = captures.heldPair(), prev = captures.previousPair();
  for (int32_t i = 0; i < run; ++i) {
    __m128d source = held;
    if (kRamp) {
      const double fraction = static_cast<double>(c - i) * inverseHoldLength_;
      source = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(1.0 - fraction), held),
                          _mm_mul_pd(_mm_set1_pd(fraction), prev));
    }
    const __m128d scaled = _mm_mul_pd(quantScale_, _mm_sub_pd(source, accWide));
    if (!kRamp && zeroStepKeeps_ && bothBelowOne(scaled) && !signedOrSubnormalZero(acc)) {
      // Both steps truncate to 0, which adds +0 to the accumulator: it keeps its value,
      // and with the same source it keeps it for the rest of the held capture. (Adding
      // +0 turns -0 into +0, and so a subnormal read as -0 under denormals-are-zero.)
      const __m128d reduced = _mm_mul_pd(accWide, wetGain_);
      fill(redL + n + i, run - i, W::set1(low(reduced)));
      fill(redR + n + i, run - i, W::set1(high(reduced)));
      break;
    }
    acc = step<kInRange>(scaled, accWide);
    accWide = _mm_cvtps_pd(acc);
    const __m128d reduced = _mm_mul_pd(accWide, wetGain_);
    _mm_storel_pd(redL + n + i, reduced);
    _mm_storeh_pd(redR + n + i, reduced);
  }
  return acc;
}

// One step of both accumulators: float(acc + trunc(scaled) * inverseQuantScale).
template <class W>
template <bool kInRange>
inline __m128 Kernel<W>::step(__m128d scaled, __m128d accWide) const {
  const __m128d q = kInRange ? truncatePairInRange(scaled) : truncatePair(scaled);
  return _mm_cvtpd_ps(_mm_add_pd(accWide, _mm_mul_pd(q, inverseQuantScale_)));
}

// The delta chain of a chunk in range, predicted and checked. Its serial dependence is
// the whole step, about twenty cycles a frame. A cheaper chain predicts it instead
// (W::predictChain: the steps counted on the quantisation lattice from the stretch's
// start, and the accumulator advanced by one fused multiply-add in single precision, a
// few cycles a frame), and every predicted frame is then checked against the exact step
// applied to the accumulator before it (W::firstMisprediction: independent for every
// frame, so several at once). Frames up to the first that fails are the reference's bit
// for bit by induction; that frame gets its exact step and prediction resumes after it. A
// chunk with many failures finishes with the plain chain.
//   In: sources in srcL/srcR. Out: the reduced signal there; the last accumulators.
template <class W>
inline __m128 Kernel<W>::predictedChain(int32_t len, __m128 acc, double* srcL, double* srcR) {
  constexpr int32_t kStretch = 32;  // frames predicted before a check
  constexpr int32_t kMaxMisses = 8;
  float* accL = accTrackL_;  // accL[k]: the accumulator before frame k
  float* accR = accTrackR_;
  accL[0] = leftOf(acc);
  accR[0] = rightOf(acc);
  // The checks read whole vectors: what lies past the chunk is defined (and ignored).
  for (int32_t k = len; k < len + kWidth; ++k) srcL[k] = srcR[k] = 0.0;
  int32_t done = 0, misses = 0;
  while (done < len) {
    if (misses == kMaxMisses) {
      for (; done < len; ++done) exactStep(done, srcL, srcR);
      break;
    }
    const int32_t end = len - done < kStretch ? len : done + kStretch;
    W::predictChain(srcL + done, srcR + done, end - done, accL + done, accR + done,
                    quantScaleValue_, inverseQuantScaleFloat_);
    for (int32_t k = end + 1; k <= end + kWidth; ++k) accL[k] = accR[k] = 0.0f;
    const int32_t miss = W::firstMisprediction(srcL, srcR, done, end, accL, accR, quantScaleWide_,
                                               inverseQuantScaleWide_);
    if (miss == end) {
      done = end;
    } else {
      exactStep(miss, srcL, srcR);
      done = miss + 1;
      ++misses;
    }
  }
  for (int32_t k = 0; k < len; k += kWidth) {
    W::storeu(srcL + k, W::mul(W::loadFloats(accL + k + 1), wetGainWide_));
    W::storeu(srcR + k, W::mul(W::loadFloats(accR + k + 1), wetGainWide_));
  }
  return _mm_setr_ps(accL[len], accR[len], 0.0f, 0.0f);
}

// The exact step of frame k (in range), from the accumulators before it.
template <class W>
inline void Kernel<W>::exactStep(int32_t k, const double* srcL, const double* srcR) {
  const __m128d accWide = _mm_cvtps_pd(_mm_setr_ps(accTrackL_[k], accTrackR_[k], 0.0f, 0.0f));
  const __m128d source = _mm_set_pd(srcR[k], srcL[k]);
  const __m128 next = step<true>(_mm_mul_pd(quantScale_, _mm_sub_pd(source, accWide)), accWide);
  accTrackL_[k + 1] = leftOf(next);
  accTrackR_[k + 1] = rightOf(next);
}
