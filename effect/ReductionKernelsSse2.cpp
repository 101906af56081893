// The block kernels on SSE2, two doubles per instruction: the baseline of both builds.
#include <emmintrin.h>
#include <math.h>

#include <type_traits>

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
  // Two inputs of each channel per step: four independent maxima, so the loop is not held
  // up by the latency of one.
  static float largestMagnitude(const float* a, const float* b, int32_t len) {
    const __m128 sign = _mm_set1_ps(-0.0f);
    __m128 largest[4] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
    __m128 unordered = _mm_setzero_ps();
    int32_t i = 0;
    for (; i + 8 <= len; i += 8) {
      const __m128 x[4] = {_mm_loadu_ps(a + i), _mm_loadu_ps(a + i + 4), _mm_loadu_ps(b + i),
                           _mm_loadu_ps(b + i + 4)};
      for (int k = 0; k < 4; ++k) largest[k] = _mm_max_ps(largest[k], _mm_andnot_ps(sign, x[k]));
      unordered =
          _mm_or_ps(unordered, _mm_or_ps(_mm_cmpunord_ps(x[0], x[1]), _mm_cmpunord_ps(x[2], x[3])));
    }
    for (; i < len; ++i) {
      const __m128 x = _mm_load_ss(a + i), y = _mm_load_ss(b + i);
      largest[0] =
          _mm_max_ps(largest[0], _mm_max_ps(_mm_andnot_ps(sign, x), _mm_andnot_ps(sign, y)));
      unordered = _mm_or_ps(unordered, _mm_cmpunord_ps(x, y));
    }
    if (_mm_movemask_ps(unordered) != 0) return NAN;
    __m128 m = _mm_max_ps(_mm_max_ps(largest[0], largest[1]), _mm_max_ps(largest[2], largest[3]));
    m = _mm_max_ps(m, _mm_movehl_ps(m, m));
    return _mm_cvtss_f32(_mm_max_ps(m, _mm_shuffle_ps(m, m, 1)));
  }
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
