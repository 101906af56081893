// The range checks of Kernel (ReductionKernelBlock.h): whether a chunk or a ramp stays finite
// and inside the int32 range, so that its truncations may drop their saturation fix-ups.
#pragma once

// Largest magnitude among the chunk's inputs, the captures and the accumulators, with
// how far a ramp may reach beyond its two captures (a fraction above 1 after a change of
// hold length). Within a chunk each step moves an accumulator toward its source and
// overshoots by a rounding at most (1 / quantScale rounds to a normal float), so every
// accumulator and every source stays below bound * (1 + 2^-12): with
// quantScale * bound < 2^29 no truncation leaves the int32 range, and without NaN or
// infinity none meets NaN. An accumulator of -0 or a subnormal one (neither produced from
// a zero state with a usable scale) goes the checked way too: the in-range truncation may
// answer -0 for +0, and under denormals-are-zero a subnormal reads as a signed zero.
template <class W>
inline bool Kernel<W>::chunkInRange(const float* inL, const float* inR, int32_t len, __m128 acc,
                                    bool ramp, bool delta) const {
  if (!scaleUsable_) return false;
  if (delta && signedOrSubnormalZero(acc)) return false;
  const __m128 sign = _mm_set1_ps(-0.0f);
  // The signal modes leave the accumulators alone.
  const __m128 accPair = delta ? pairOnly(acc) : _mm_setzero_ps();
  const __m128 captures = Captures::saved(state_).lanes();
  __m128 largest = _mm_max_ps(_mm_andnot_ps(sign, accPair), _mm_andnot_ps(sign, captures));
  __m128 unordered =
      _mm_or_ps(_mm_cmpunord_ps(accPair, accPair), _mm_cmpunord_ps(captures, captures));
  // NaN or infinite when an input is.
  const float inputs = W::largestMagnitude(inL, inR, len);
  if (!(inputs < 1e30f)) return false;
  largest = _mm_max_ps(largest, _mm_set1_ps(inputs));
  if (_mm_movemask_ps(unordered) != 0) return false;
  double bound = largestLane(largest);
  const int32_t counter = state_.holdCounter;
  if (ramp) bound *= reach(counter > holdLength_ ? counter : holdLength_);
  return bound < 1e30 && quantScaleValue_ * bound < 536870912.0;  // 2^29
}

// The ramp's fraction f runs from counter * inverseHoldLength down to above 0, so a source
// (1 - f) * held + f * previous is at most max(1, 2f - 1) times the larger capture.
template <class W>
inline double Kernel<W>::reach(int32_t counter) const {
  const double f = static_cast<double>(counter) * inverseHoldLength_;
  return 2.0 * f - 1.0 > 1.0 ? 2.0 * f - 1.0 : 1.0;
}

// Whether the signal ramp of a run whose counter starts at c stays inside the int32 range
// (with a wide margin for rounding) and away from NaN. Branch-free on the samples, whose
// signs a branch would keep guessing wrong.
template <class W>
inline bool Kernel<W>::rampInRange(int32_t c, Captures captures) const {
  const __m128 lanes = captures.lanes();
  const double bound =
      static_cast<double>(largestLane(_mm_andnot_ps(_mm_set1_ps(-0.0f), lanes))) * reach(c);
  const bool ordered = _mm_movemask_ps(_mm_cmpunord_ps(lanes, lanes)) == 0;
  return ordered & (bound < 1e30) & (quantScaleValue_ * bound < 1073741824.0);  // 2^30
}

// Whether either of the pair's first two floats is -0 or subnormal (exponent bits 0, not
// +0). Tested on the bits: under denormals-are-zero a float comparison would see 0.
template <class W>
inline bool Kernel<W>::signedOrSubnormalZero(__m128 pair) {
  const __m128i bits = _mm_castps_si128(pair);
  const __m128i zero = _mm_setzero_si128();
  const __m128i exponentZero =
      _mm_cmpeq_epi32(_mm_and_si128(bits, _mm_set1_epi32(0x7F800000)), zero);
  const __m128i unusual = _mm_andnot_si128(_mm_cmpeq_epi32(bits, zero), exponentZero);
  return (_mm_movemask_ps(_mm_castsi128_ps(unusual)) & 3) != 0;
}
