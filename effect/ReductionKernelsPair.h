// Helpers on a {left, right} pair of doubles, for the block kernels of every instruction
// set. Included inside each kernel file's unnamed namespace, before its Wide (which may use
// them) and ReductionKernelsImpl.h, so each file compiles them for its own target.

inline __m128d pairOf(float left, float right) {
  return _mm_set_pd(static_cast<double>(right), static_cast<double>(left));
}

inline bool bothBelowOne(__m128d d) {
  const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), d);
  return _mm_movemask_pd(_mm_cmplt_pd(magnitude, _mm_set1_pd(1.0))) == 3;
}

// Truncation toward zero as truncateToInt32 gives it, as a double: cvttpd2dq answers
// 0x80000000 for NaN and for everything beyond the int32 range, which is already right at
// and below INT32_MIN; at and above INT32_MAX it becomes INT32_MAX, and NaN becomes 0.
inline __m128d truncatePair(__m128d x) {
  const __m128d max = _mm_set1_pd(2147483647.0);
  const __m128d truncated = _mm_cvtepi32_pd(_mm_cvttpd_epi32(x));
  const __m128d high = _mm_cmpge_pd(x, max);
  const __m128d keep = _mm_andnot_pd(high, _mm_cmpord_pd(x, x));
  return _mm_or_pd(_mm_and_pd(truncated, keep), _mm_and_pd(high, max));
}
