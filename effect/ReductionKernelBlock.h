// The kernel of one block, written once over an instruction set's vector of doubles (W, whose
// members ReductionKernelWide.h lists and checks): the block's values in the forms the passes
// read them in, the state kept between blocks, and the passes, each declared here under the
// file that defines it.
//
// Order of operations, operand for operand (see ReductionProcessing.h), with float
// parameters and samples widened to double exactly:
//
//   signal modes  reduced = (double(trunc(quantScale * source)) * wetGain)
//                           * inverseQuantScale
//   delta modes   q = trunc(quantScale * (source - accumulator))
//                 accumulator = float(accumulator + double(q) * inverseQuantScale)
//                 reduced = accumulator * wetGain
//   hold source   held
//   ramp source   (1 - fraction) * held + fraction * previous
//                 fraction = counter * inverseHoldLength
//   output        float(reduced + dryGain * input), added to the output as a float
#pragma once

// Scratch of one chunk and the longest overrun a vector step makes past the end of a run.
constexpr int32_t kScratch = kReductionChunk + 8;

template <class W>
class Kernel {
  static_assert(suppliesWideInterface<W>(), "W supplies what the kernels use");

 public:
  using D = typename W::D;
  static constexpr int32_t kWidth = W::kWidth;

  Kernel(const ReductionState& s, const ReductionBlockValues& v)
      : holdLength_(v.holdLength),
        inverseHoldLength_(v.inverseHoldLength),
        quantScale_(_mm_set1_pd(v.quantScale)),
        inverseQuantScale_(_mm_set1_pd(v.inverseQuantScale)),
        wetGain_(_mm_set1_pd(v.wetGain)),
        quantScaleWide_(W::set1(v.quantScale)),
        inverseQuantScaleWide_(W::set1(v.inverseQuantScale)),
        wetGainWide_(W::set1(v.wetGain)),
        dryGainWide_(W::set1(v.dryGain)),
        dryGain_(v.dryGain),
        quantScaleValue_(v.quantScale),
        // 1 / quantScale is then a normal float, so a step never overshoots by more than
        // a rounding (see chunkInRange).
        scaleUsable_(v.quantScale >= 0x1p-60f && v.quantScale <= 0x1p60f),
        // A step of zero leaves the accumulator as it is only when 0 * inverseQuantScale is
        // +0 (not NaN).
        zeroStepKeeps_(v.inverseQuantScale <= 3.4028234663852886e38f),
        gains_(gainsOf(v)),
        inverseQuantScaleFloat_(v.inverseQuantScale),
        state_(s) {}

  // Frames [0, frames) of the block, in chunks of kReductionChunk.
  template <ReductionMode kMode, bool kAdding>
  void process(const float* inL, const float* inR, float* outL, float* outR, int32_t frames) {
    alignas(32) double redL[kScratch];
    alignas(32) double redR[kScratch];
    if (isRamp(kMode) && holdLength_ > 1 && holdLength_ <= kRampTable) tabulateRamp();
    for (int32_t base = 0; base < frames;) {
      const int32_t len = frames - base < kReductionChunk ? frames - base : kReductionChunk;
      bool done = false;
      if constexpr (!isDelta(kMode)) {
        done = signalChunk<kMode, kAdding>(inL + base, inR + base, outL + base, outR + base, len,
                                           redL, redR);
      }
      if (!done) {
        reduceChunk<kMode>(inL + base, inR + base, len, redL, redR);
        mixChunk<kAdding, false>(inL + base, inR + base, outL + base, outR + base, len, redL, redR);
      }
      base += len;
    }
  }
  void save(ReductionState& s) const { s = state_; }

 private:
  // Mix 100 % leaves a dry gain of 0, and output 100 % a wet gain of 1 on top: the signal
  // modes then skip the terms that cannot change a result (see mixWide).
  enum class Gains { any, wetOnly, unity };
  static Gains gainsOf(const ReductionBlockValues& v) {
    if (v.dryGain != 0.0f || !(v.wetGain > 0.0f)) return Gains::any;
    return v.wetGain == 1.0f ? Gains::unity : Gains::wetOnly;
  }

  // ReductionKernelSignalPass.h: the signal modes' one pass where a chunk stays in range,
  // and pass 2, the mix of the reduced signal with the input.
  template <ReductionMode kMode, bool kAdding>
  bool signalChunk(const float* inL, const float* inR, float* outL, float* outR, int32_t len,
                   double* srcL, double* srcR);
  template <ReductionMode kMode, bool kAdding, Gains kGains>
  void signalPass(bool everyFrame, const float* inL, const float* inR, float* outL, float* outR,
                  int32_t len, double* srcL, double* srcR);
  template <ReductionMode kMode, bool kAdding, Gains kGains>
  void everyFrameMixed(const float* inL, const float* inR, float* outL, float* outR, int32_t len,
                       double* srcL, double* srcR);
  template <bool kAdding, bool kReduce, Gains kGains = Gains::any>
  void mixChunk(const float* inL, const float* inR, float* outL, float* outR, int32_t len,
                const double* redL, const double* redR) const;
  template <bool kAdding, bool kReduce>
  void mixFrames(int32_t n, int32_t len, const float* inL, const float* inR, float* outL,
                 float* outR, const double* redL, const double* redR) const;

  // ReductionKernelReducePass.h: pass 1, the reduced signal (or the delta chain's sources)
  // of a chunk, walked one hold period at a time.
  void tabulateRamp();
  template <class Run>
  static int32_t finishPeriod(int32_t len, int32_t& counter, Run run);
  void rampSources(const float* inL, const float* inR, int32_t len, double* srcL, double* srcR);
  void holdPeriods(const float* inL, const float* inR, int32_t len, double* redL, double* redR);
  template <ReductionMode kMode>
  void reduceChunk(const float* inL, const float* inR, int32_t len, double* redL, double* redR);
  template <ReductionMode kMode, bool kInRange, bool kSources>
  __m128 reduceChunkWith(const float* inL, const float* inR, int32_t len, __m128 acc, double* redL,
                         double* redR);
  void holdRun(int32_t n, int32_t run, Captures captures, double* redL, double* redR);
  template <bool kInRange, bool kSource = false>
  void rampRun(int32_t n, int32_t run, int32_t c, Captures captures, double* redL, double* redR);
  template <ReductionMode kMode, bool kInRange, bool kSources>
  __m128 everyFrame(const float* inL, const float* inR, int32_t n, int32_t len, __m128 acc,
                    Captures& captures, double* redL, double* redR);

  // ReductionKernelDeltaChain.h: the delta modes' accumulator chain, stepped or predicted.
  template <bool kRamp, bool kInRange, bool kSources>
  __m128 deltaRun(int32_t n, int32_t run, int32_t c, __m128 acc, Captures captures, double* redL,
                  double* redR);
  template <bool kInRange>
  __m128 step(__m128d scaled, __m128d accWide) const;
  __m128 predictedChain(int32_t len, __m128 acc, double* srcL, double* srcR);
  void exactStep(int32_t k, const double* srcL, const double* srcR);

  // ReductionKernelRangeChecks.h: where the truncation may drop its saturation fix-ups.
  bool chunkInRange(const float* inL, const float* inR, int32_t len, __m128 acc, bool ramp,
                    bool delta) const;
  double reach(int32_t counter) const;
  bool rampInRange(int32_t c, Captures captures) const;
  static bool signedOrSubnormalZero(__m128 pair);

  // Small steps every pass uses.
  void keepCaptures(Captures captures, int32_t counter) {
    state_.holdCounter = counter;
    captures.saveTo(state_);
  }

  static double low(__m128d pair) { return _mm_cvtsd_f64(pair); }
  static double high(__m128d pair) { return _mm_cvtsd_f64(_mm_unpackhi_pd(pair, pair)); }

  __m128d reducePair(__m128d source) const {
    return _mm_mul_pd(_mm_mul_pd(truncatePair(_mm_mul_pd(quantScale_, source)), wetGain_),
                      inverseQuantScale_);
  }

  template <bool kInRange, Gains kGains = Gains::any>
  D reduceWide(D source) const {
    const D scaled = W::mul(quantScaleWide_, source);
    const D q = kInRange ? W::truncateInRange(scaled) : W::truncate(scaled);
    // q * 1 is q.
    return W::mul(kGains == Gains::unity ? q : W::mul(q, wetGainWide_), inverseQuantScaleWide_);
  }

  // The output of an in-range source and its input: reduced + dryGain * input, where a dry
  // gain of 0 adds a zero that changes nothing: the input is finite, and with a wet gain
  // above 0 the reduced signal is never -0 (q is never -0, inverseQuantScale is above 0,
  // and a product of them does not underflow to 0 in double).
  template <Gains kGains>
  D mixWide(D source, D input) const {
    const D reduced = reduceWide<true, kGains>(source);
    return kGains == Gains::any ? W::add(reduced, W::mul(dryGainWide_, input)) : reduced;
  }

  // kWidth samples from p, of which only `count` exist (the rest read as 0).
  static D loadInput(const float* p, int32_t count) {
    if (count == kWidth) return W::loadFloats(p);
    float padded[kWidth] = {};
    for (int32_t i = 0; i < count; ++i) padded[i] = p[i];
    return W::loadFloats(padded);
  }

  // `count` copies of the value, written kWidth at a time (may run into the scratch slack).
  static void fill(double* p, int32_t count, D value) {
    for (int32_t i = 0; i < count; i += kWidth) W::storeu(p + i, value);
  }

  // The block's values, each labelled with the term it feeds, in the forms the code reads
  // them in: a {left, right} pair for the delta chain and single captures, kWidth lanes
  // (Wide) for runs of frames, a plain number for the range checks and scalar tails.
  const int32_t holdLength_;         // captures every holdLength frames
  const double inverseHoldLength_;   // fraction = counter * inverseHoldLength
  const __m128d quantScale_;         // trunc(quantScale * source), pair
  const __m128d inverseQuantScale_;  // q * inverseQuantScale, pair
  const __m128d wetGain_;            // reduced = ... * wetGain, pair
  const D quantScaleWide_;           // trunc(quantScale * source), lanes
  const D inverseQuantScaleWide_;    // q * inverseQuantScale, lanes
  const D wetGainWide_;              // reduced = ... * wetGain, lanes
  const D dryGainWide_;              // output = reduced + dryGain * input, lanes
  const double dryGain_;             // output = reduced + dryGain * input, scalar tail
  const double quantScaleValue_;     // quantScale, for the range checks
  const bool scaleUsable_;           // quantScale within 2^-60 .. 2^60 (chunkInRange)
  const bool zeroStepKeeps_;         // a zero step leaves the accumulator as it is
  const Gains gains_;                // which of dryGain * input and * wetGain can go
  // inverseQuantScale as the float a predicted chain steps by (predictedChain).
  const float inverseQuantScaleFloat_;
  // The state between blocks; while a chunk runs, its captures, counter and accumulators
  // live in registers and are written back here at the chunk's end.
  ReductionState state_;
  // The accumulators of a predicted chain before each frame of the chunk, with slack for
  // whole vectors.
  float accTrackL_[kScratch + 8];
  float accTrackR_[kScratch + 8];
  // The ramp's fractions and rests by position in a period (tabulateRamp), for hold lengths
  // up to kRampTable; rampTableLength_ is the hold length tabulated, 0 for none.
  static constexpr int32_t kRampTable = 128;
  int32_t rampTableLength_ = 0;
  double rampFractions_[kRampTable + 8];
  double rampRests_[kRampTable + 8];
};

template <class W, ReductionMode kMode>
void runMode(ReductionState& state, const ReductionBlockValues& values, const float* inL,
             const float* inR, float* outL, float* outR, int32_t frames, bool adding) {
  Kernel<W> kernel(state, values);
  if (adding) {
    kernel.template process<kMode, true>(inL, inR, outL, outR, frames);
  } else {
    kernel.template process<kMode, false>(inL, inR, outL, outR, frames);
  }
  kernel.save(state);
}

// The kernel of one instruction set: runKernel<Wide>, the function each kernel file exports.
template <class W>
void runKernel(ReductionState& state, const ReductionBlockValues& values, const float* inL,
               const float* inR, float* outL, float* outR, int32_t frames, bool adding) {
  switch (static_cast<ReductionMode>(values.modeIndex)) {
    case ReductionMode::hold:
      runMode<W, ReductionMode::hold>(state, values, inL, inR, outL, outR, frames, adding);
      break;
    case ReductionMode::ramp:
      runMode<W, ReductionMode::ramp>(state, values, inL, inR, outL, outR, frames, adding);
      break;
    case ReductionMode::deltaHold:
      runMode<W, ReductionMode::deltaHold>(state, values, inL, inR, outL, outR, frames, adding);
      break;
    case ReductionMode::deltaRamp:
      runMode<W, ReductionMode::deltaRamp>(state, values, inL, inR, outL, outR, frames, adding);
      break;
  }
}
