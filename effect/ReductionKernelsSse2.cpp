// The block kernels on SSE2, two doubles per instruction: the baseline of both builds.
#include <emmintrin.h>

#include "effect/ReductionKernels.h"

namespace {

#include "effect/ReductionKernelsPair.h"

// Finite and inside the int32 range: the conversion alone.
inline __m128d truncatePairInRange(__m128d x) { return _mm_cvtepi32_pd(_mm_cvttpd_epi32(x)); }

struct Wide {
  using D = __m128d;
  static constexpr int32_t kWidth = 2;
  // No fused multiply-add to predict the delta chain with.
  static constexpr bool kPredictedChain = false;
  static D set1(double v) { return _mm_set1_pd(v); }
  static D loadu(const double* p) { return _mm_loadu_pd(p); }
  static void storeu(double* p, D v) { _mm_storeu_pd(p, v); }
  static D add(D a, D b) { return _mm_add_pd(a, b); }
  static D sub(D a, D b) { return _mm_sub_pd(a, b); }
  static D mul(D a, D b) { return _mm_mul_pd(a, b); }
  static D truncate(D v) { return truncatePair(v); }
  static D truncateInRange(D v) { return truncatePairInRange(v); }
  static D countdown(double c) { return _mm_set_pd(c - 1.0, c); }
  // framesBefore(carry(x0), carry(x1)) = {x0[1], x1[0]}: each lane's frame before.
  static D carry(D x) { return x; }
  static D framesBefore(D carriedBefore, D carried) {
    return _mm_shuffle_pd(carriedBefore, carried, 1);
  }
  // Two floats move as one 64-bit integer load or store (the __m128i type may alias).
  static __m128 twoFloats(const float* p) {
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
  }
  static D loadFloats(const float* p) { return _mm_cvtps_pd(twoFloats(p)); }
  template <bool kAdding>
  static void storeFloats(float* p, D v) {
    __m128 y = _mm_cvtpd_ps(v);
    if (kAdding) y = _mm_add_ps(twoFloats(p), y);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(y));
  }
};

#include "effect/ReductionKernelsImpl.h"

}  // namespace

void reductionKernelSse2(ReductionState& state, const ReductionBlockValues& values,
                         const float* inL, const float* inR, float* outL, float* outR,
                         int32_t frames, bool adding) {
  runKernel<Wide>(state, values, inL, inR, outL, outR, frames, adding);
}
