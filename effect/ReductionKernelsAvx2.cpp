// The block kernels on AVX2, four doubles per instruction, for processors that report it.
// Every function here is compiled for AVX2 through a target pragma rather than a
// command-line flag, so inline functions from shared headers stay baseline code. The
// pragma enables no FMA, and the file is compiled with -ffp-contract=off as well: a fused
// multiply-add would round differently from the reference.
#include <immintrin.h>

#include "effect/ReductionKernels.h"

#if defined(BRAKKEL_HAS_AVX2_KERNEL)

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace {

// Truncation as truncateToInt32 gives it (see the SSE2 kernels): INT32_MAX at and above,
// INT32_MIN at and below the range (what cvttpd2dq answers there), 0 for NaN.
inline __m128d truncatePair(__m128d x) {
  const __m128d max = _mm_set1_pd(2147483647.0);
  const __m128d truncated = _mm_cvtepi32_pd(_mm_cvttpd_epi32(x));
  const __m128d high = _mm_cmpge_pd(x, max);
  const __m128d keep = _mm_andnot_pd(high, _mm_cmpord_pd(x, x));
  return _mm_or_pd(_mm_and_pd(truncated, keep), _mm_and_pd(high, max));
}

// Finite and inside the int32 range: rounding toward zero in the double domain, one
// instruction where the conversion there and back takes two. It answers -0 for values in
// (-1, 0), which the delta chain only ever adds to an accumulator that is not -0, with the
// same result as +0.
inline __m128d truncatePairInRange(__m128d x) {
  return _mm_round_pd(x, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
}

struct Wide {
  using D = __m256d;
  static constexpr int32_t kWidth = 4;
  static D set1(double v) { return _mm256_set1_pd(v); }
  static D loadu(const double* p) { return _mm256_loadu_pd(p); }
  static void storeu(double* p, D v) { _mm256_storeu_pd(p, v); }
  static D add(D a, D b) { return _mm256_add_pd(a, b); }
  static D sub(D a, D b) { return _mm256_sub_pd(a, b); }
  static D mul(D a, D b) { return _mm256_mul_pd(a, b); }
  static D truncate(D x) {
    const D max = _mm256_set1_pd(2147483647.0);
    const D truncated = _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(x));
    const D high = _mm256_cmp_pd(x, max, _CMP_GE_OQ);
    const D keep = _mm256_andnot_pd(high, _mm256_cmp_pd(x, x, _CMP_ORD_Q));
    return _mm256_or_pd(_mm256_and_pd(truncated, keep), _mm256_and_pd(high, max));
  }
  // Adding +0 turns the rounding's -0 for values in (-1, 0) into the reference's +0 (a
  // signal mode's -0 could show in the output) and leaves every other value as it is.
  static D truncateInRange(D x) {
    return _mm256_add_pd(_mm256_round_pd(x, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC),
                         _mm256_setzero_pd());
  }
  static D countdown(double c) { return _mm256_set_pd(c - 3.0, c - 2.0, c - 1.0, c); }
  static D loadFloats(const float* p) { return _mm256_cvtps_pd(_mm_loadu_ps(p)); }
  template <bool kAdding>
  static void storeFloats(float* p, D v) {
    __m128 y = _mm256_cvtpd_ps(v);
    if (kAdding) y = _mm_add_ps(_mm_loadu_ps(p), y);
    _mm_storeu_ps(p, y);
  }
};

#include "effect/ReductionKernelsImpl.h"

}  // namespace

void reductionKernelAvx2(ReductionState& state, const ReductionBlockValues& values,
                         const float* inL, const float* inR, float* outL, float* outR,
                         int32_t frames, bool adding) {
  runKernel<Wide>(state, values, inL, inR, outL, outR, frames, adding);
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
