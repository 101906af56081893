// What each instruction set supplies to the block kernels, checked by the compiler: a kernel
// file defines, in its unnamed namespace and before ReductionKernelsImpl.h,
//
//   truncatePairInRange(__m128d)   truncation of a pair known to be finite and inside the
//                                  int32 range, where the fix-ups of truncatePair can go (it
//                                  may give -0 for +0: only ever added to an accumulator
//                                  known not to be -0)
//   struct Wide                    kWidth doubles per vector, of type D, with the members
//                                  suppliesWideInterface lists below.
//
// Kernel<W> asserts suppliesWideInterface<W>().
#pragma once
// (Included inside a namespace: its file includes <type_traits> first.)


// Each check below takes the member's address as a pointer of the type the kernels call it
// with: a member missing or of another type does not compile. (Vector types cannot be
// template arguments here without losing their attributes, hence pointers, not traits.)
constexpr bool suppliesPairInterface() {
  [[maybe_unused]] __m128d (*const inRange)(__m128d) = &truncatePairInRange;
  return true;
}
static_assert(suppliesPairInterface(), "truncatePairInRange(__m128d) -> __m128d");

template <class W>
constexpr bool suppliesWideInterface() {
  using D = typename W::D;
  static_assert(std::is_same_v<decltype(W::kWidth), const int32_t>,
                "Wide::kWidth: the doubles in a D");
  static_assert(sizeof(D) == W::kWidth * sizeof(double), "D holds kWidth doubles");
  // Lanes and arithmetic.
  [[maybe_unused]] D (*const set1)(double) = &W::set1;
  [[maybe_unused]] D (*const loadu)(const double*) = &W::loadu;
  [[maybe_unused]] void (*const storeu)(double*, D) = &W::storeu;
  [[maybe_unused]] D (*const add)(D, D) = &W::add;
  [[maybe_unused]] D (*const sub)(D, D) = &W::sub;
  [[maybe_unused]] D (*const mul)(D, D) = &W::mul;
  // Truncation toward zero like truncateToInt32 (saturating, NaN to 0), and the same for
  // values known to be finite and inside the int32 range.
  [[maybe_unused]] D (*const truncate)(D) = &W::truncate;
  [[maybe_unused]] D (*const truncateInRange)(D) = &W::truncateInRange;
  // countdown(c) = {c, c - 1, ...}: a ramp's counters.
  [[maybe_unused]] D (*const countdown)(double) = &W::countdown;
  // kWidth floats widened; kWidth doubles rounded to float and stored, or added (kAdding).
  [[maybe_unused]] D (*const loadFloats)(const float*) = &W::loadFloats;
  [[maybe_unused]] void (*const storeFloats)(float*, D) = &W::template storeFloats<false>;
  [[maybe_unused]] void (*const addFloats)(float*, D) = &W::template storeFloats<true>;
  // framesBefore(carry(x0), carry(x1)) is each lane's frame before in the frames x0 then x1.
  [[maybe_unused]] D (*const carry)(D) = &W::carry;
  [[maybe_unused]] D (*const framesBefore)(D, D) = &W::framesBefore;
  // The largest |x| of a[0, len) and b[0, len); NaN or infinity when one is not finite.
  [[maybe_unused]] float (*const largestMagnitude)(const float*, const float*, int32_t) =
      &W::largestMagnitude;
  // Whether the delta chain runs predicted and checked (Kernel::predictedChain); then the
  // prediction (srcL, srcR, count, accL, accR, quantScale, inverseQuantScale) and the check
  // (srcL, srcR, from, end, accL, accR, quantScale, inverseQuantScale).
  static_assert(std::is_same_v<decltype(W::kPredictedChain), const bool>, "Wide::kPredictedChain");
  if constexpr (W::kPredictedChain) {
    [[maybe_unused]] void (*const predictChain)(const double*, const double*, int32_t, float*,
                                                float*, double, float) = &W::predictChain;
    [[maybe_unused]] int32_t (*const firstMisprediction)(
        const double*, const double*, int32_t, int32_t, const float*, const float*, D, D) =
        &W::firstMisprediction;
  }
  return true;
}
