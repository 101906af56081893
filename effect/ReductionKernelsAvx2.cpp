// The block kernels on AVX2, four doubles per instruction, for processors that report it.
// Every function here is compiled for AVX2 through a target pragma rather than a
// command-line flag, so inline functions from shared headers stay baseline code. The
// pragma enables no FMA, and the file is compiled with -ffp-contract=off as well: a fused
// multiply-add would round differently from the reference.
#include <immintrin.h>
#include <string.h>

#include <type_traits>

#include "effect/ReductionKernels.h"

#if defined(BRAKKEL_HAS_AVX2_KERNEL)

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace {

#include "effect/ReductionKernelsPair.h"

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
  static constexpr bool kPredictedChain = true;

  // Predicts accL/accR[1 .. count] from accL/accR[0] for the sources srcL/srcR[0 .. count).
  // Steps are counted on the lattice of whole quantisation steps from the start (taking
  // trunc(offset - lattice) steps moves the lattice to floor(offset) from below and to
  // ceil(offset) from above: a compare and a blend a frame), and the accumulator advances
  // by steps * inverseQuantScale in one fused multiply-add and one rounding to float. This
  // is only a guess (the real chain drifts off the lattice by its roundings, and rounds
  // twice): firstMisprediction decides what is kept. The only code here that may fuse.
  __attribute__((target("avx2,fma"))) static void predictChain(const double* srcL,
                                                               const double* srcR, int32_t count,
                                                               float* accL, float* accR,
                                                               double quantScale,
                                                               float inverseQuantScale) {
    const __m128d scale = _mm_set1_pd(quantScale);
    const __m128 step = _mm_set1_ps(inverseQuantScale);
    __m128 acc = _mm_setr_ps(accL[0], accR[0], 0.0f, 0.0f);
    const __m128d origin = _mm_mul_pd(scale, _mm_cvtps_pd(acc));
    __m128d lattice = _mm_setzero_pd();
    for (int32_t k = 0; k < count; ++k) {
      const __m128d offset = _mm_sub_pd(_mm_mul_pd(scale, _mm_set_pd(srcR[k], srcL[k])), origin);
      const __m128d next = _mm_blendv_pd(_mm_ceil_pd(offset), _mm_floor_pd(offset),
                                         _mm_cmp_pd(offset, lattice, _CMP_GE_OQ));
      const __m128 steps = _mm_cvtpd_ps(_mm_sub_pd(next, lattice));
      lattice = next;
      acc = _mm_fmadd_ps(steps, step, acc);
      _mm_store_ss(accL + k + 1, acc);
      _mm_store_ss(accR + k + 1, _mm_movehdup_ps(acc));
    }
  }

  // The first frame in [from, end) whose predicted accumulator differs from the exact step
  // (as the in-range chain takes it) applied to the accumulator before it; end if none.
  // Frames are independent here, four at a time.
  static int32_t firstMisprediction(const double* srcL, const double* srcR, int32_t from,
                                    int32_t end, const float* accL, const float* accR,
                                    __m256d quantScale, __m256d inverseQuantScale) {
    int32_t first = end;
    for (int c = 0; c < 2; ++c) {
      const double* src = c == 0 ? srcL : srcR;
      const float* acc = c == 0 ? accL : accR;
      for (int32_t k = from; k < first; k += 4) {
        const __m256d before = _mm256_cvtps_pd(_mm_loadu_ps(acc + k));
        const __m256d q = _mm256_round_pd(
            _mm256_mul_pd(quantScale, _mm256_sub_pd(_mm256_loadu_pd(src + k), before)),
            _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        const __m128 exact =
            _mm256_cvtpd_ps(_mm256_add_pd(before, _mm256_mul_pd(q, inverseQuantScale)));
        const __m128i same =
            _mm_cmpeq_epi32(_mm_castps_si128(exact), _mm_castps_si128(_mm_loadu_ps(acc + k + 1)));
        const int wrong = ~_mm_movemask_ps(_mm_castsi128_ps(same)) & 0xF;
        if (wrong != 0) {
          // Lanes past `first` may differ without meaning anything.
          const int32_t at = k + __builtin_ctz(static_cast<unsigned>(wrong));
          if (at < first) first = at;
          break;
        }
      }
    }
    return first;
  }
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
  // On the bits: |x| as an integer orders every float by magnitude, with infinity and then
  // NaN above all finite values, and an integer maximum takes one cycle (a float maximum
  // several, which one running maximum would wait for).
  static float largestMagnitude(const float* a, const float* b, int32_t len) {
    const __m256i magnitude = _mm256_set1_epi32(0x7FFFFFFF);
    __m256i largestA = _mm256_setzero_si256(), largestB = _mm256_setzero_si256();
    int32_t i = 0;
    for (; i + 8 <= len; i += 8) {
      const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
      const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
      largestA = _mm256_max_epi32(largestA, _mm256_and_si256(x, magnitude));
      largestB = _mm256_max_epi32(largestB, _mm256_and_si256(y, magnitude));
    }
    const __m256i both = _mm256_max_epi32(largestA, largestB);
    __m128i m = _mm_max_epi32(_mm256_castsi256_si128(both), _mm256_extracti128_si256(both, 1));
    m = _mm_max_epi32(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(1, 0, 3, 2)));
    m = _mm_max_epi32(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(2, 3, 0, 1)));
    uint32_t bits = static_cast<uint32_t>(_mm_cvtsi128_si32(m));
    for (; i < len; ++i) {
      uint32_t x, y;
      memcpy(&x, a + i, sizeof x);
      memcpy(&y, b + i, sizeof y);
      x &= 0x7FFFFFFFu;
      y &= 0x7FFFFFFFu;
      bits = x > bits ? x : bits;
      bits = y > bits ? y : bits;
    }
    float result;
    memcpy(&result, &bits, sizeof result);
    return result;
  }
  // framesBefore(carry(x0), carry(x1)) = {x0[3], x1[0], x1[1], x1[2]}: each lane's frame
  // before. carry rotates the lanes up by one, so the blend takes the last frame of x0.
  static D carry(D x) { return _mm256_permute4x64_pd(x, _MM_SHUFFLE(2, 1, 0, 3)); }
  static D framesBefore(D carriedBefore, D carried) {
    return _mm256_blend_pd(carried, carriedBefore, 1);
  }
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
