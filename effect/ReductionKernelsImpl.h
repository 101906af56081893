// The block kernels, written once over a vector width. Included by one source file per
// instruction set, each of which first defines in an unnamed namespace:
//
//   struct Wide          kWidth doubles per vector (type D): set1, loadu, storeu, add, sub,
//                        mul, truncate (saturating like truncateToInt32, NaN to 0),
//                        loadFloats (kWidth floats widened), storeFloats (kWidth doubles
//                        rounded to float), countdown(c) = {c, c - 1, ...},
//                        carry and framesBefore: framesBefore(carry(x0), carry(x1)) is
//                        each lane's frame before in the frames x0 then x1
//   Wide::truncateInRange, truncatePairInRange
//                        the same for values known to be finite and inside the int32 range,
//                        where the fix-ups can go (the pair's may give -0 for +0: it is only
//                        ever added to an accumulator known not to be -0)
//   Wide::largestMagnitude(a, b, len)
//                        the largest |x| of a[0, len) and b[0, len); NaN or infinity when
//                        one of them is not finite
//   Wide::kPredictedChain, and where true Wide::predictChain and
//   Wide::firstMisprediction  the predicted delta chain (see predictedChain)
//
// It includes ReductionKernelsPair.h there before its Wide and this file after it, so
// nothing here is shared between the instruction sets at link time.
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

// Scratch of one chunk and the longest overrun a vector step makes past the end of a run.
constexpr int32_t kScratch = kReductionChunk + 8;

template <class W>
class Kernel {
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

  void save(ReductionState& s) const { s = state_; }

 private:
  // Mix 100 % leaves a dry gain of 0, and output 100 % a wet gain of 1 on top: the signal
  // modes then skip the terms that cannot change a result (see mixWide).
  enum class Gains { any, wetOnly, unity };
  static Gains gainsOf(const ReductionBlockValues& v) {
    if (v.dryGain != 0.0f || !(v.wetGain > 0.0f)) return Gains::any;
    return v.wetGain == 1.0f ? Gains::unity : Gains::wetOnly;
  }

 public:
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

 private:
  // The signal modes where a chunk stays in range: the reduction and the mix in one pass,
  // from the inputs (hold length 1) or from the sources of a ramp gathered first. False,
  // having done nothing, where the two passes below do it. (A held capture of more than one
  // frame is quantised once per period there, which costs less.)
  template <ReductionMode kMode, bool kAdding>
  bool signalChunk(const float* inL, const float* inR, float* outL, float* outR, int32_t len,
                   double* srcL, double* srcR) {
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
        signalPass<kMode, kAdding, Gains::wetOnly>(everyFrame, inL, inR, outL, outR, len, srcL,
                                                   srcR);
        break;
      case Gains::unity:
        signalPass<kMode, kAdding, Gains::unity>(everyFrame, inL, inR, outL, outR, len, srcL, srcR);
        break;
    }
    return true;
  }

  template <ReductionMode kMode, bool kAdding, Gains kGains>
  void signalPass(bool everyFrame, const float* inL, const float* inR, float* outL, float* outR,
                  int32_t len, double* srcL, double* srcR) {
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
  template <ReductionMode kMode, bool kAdding, Gains kGains>
  void everyFrameMixed(const float* inL, const float* inR, float* outL, float* outR, int32_t len,
                       double* srcL, double* srcR) {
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

  // The ramp's fraction = counter * inverseHoldLength and rest = 1 - fraction for the
  // counters holdLength, holdLength - 1, ... (positions 0, 1, ... of a period), and the
  // lanes a vector step reads past the period's end.
  void tabulateRamp() {
    for (int32_t k = 0; k < holdLength_ + kWidth; ++k) {
      rampFractions_[k] = static_cast<double>(holdLength_ - k) * inverseHoldLength_;
      rampRests_[k] = 1.0 - rampFractions_[k];
    }
    rampTableLength_ = holdLength_;
  }

  // The frames of the period in progress when a chunk starts, which count counter - 1 down:
  // run(frames, counter - 1) for as many as the chunk holds; answers how many.
  template <class Run>
  static int32_t finishPeriod(int32_t len, int32_t& counter, Run run) {
    if (counter <= 1) return 0;
    const int32_t frames = counter - 1 < len ? counter - 1 : len;
    run(frames, counter - 1);
    counter -= frames;
    return frames;
  }

  // The ramp's sources of a chunk (tabulated hold length): the rest of the period in
  // progress, then whole periods, then the start of the last. A whole period only loads its
  // capture: the previous one is the capture before, still in a register, and the fractions
  // come from the table.
  void rampSources(const float* inL, const float* inR, int32_t len, double* srcL, double* srcR) {
    __m128 captures = savedCaptures();
    int32_t counter = state_.holdCounter;
    int32_t n = finishPeriod(len, counter, [&](int32_t frames, int32_t c) {
      rampRun<true, true>(0, frames, c, captures, srcL, srcR);
    });
    if (len - n >= holdLength_) {
      float heldL = _mm_cvtss_f32(captures);
      float heldR = _mm_cvtss_f32(_mm_shuffle_ps(captures, captures, 1));
      D heldWideL = W::set1(static_cast<double>(heldL));
      D heldWideR = W::set1(static_cast<double>(heldR));
      float previousL, previousR;
      do {
        const D previousWideL = heldWideL, previousWideR = heldWideR;
        previousL = heldL;
        previousR = heldR;
        heldL = inL[n];
        heldR = inR[n];
        heldWideL = W::set1(static_cast<double>(heldL));
        heldWideR = W::set1(static_cast<double>(heldR));
        for (int32_t i = 0; i < holdLength_; i += kWidth) {
          const D fraction = W::loadu(rampFractions_ + i), rest = W::loadu(rampRests_ + i);
          W::storeu(srcL + n + i, W::add(W::mul(rest, heldWideL), W::mul(fraction, previousWideL)));
          W::storeu(srcR + n + i, W::add(W::mul(rest, heldWideR), W::mul(fraction, previousWideR)));
        }
        n += holdLength_;
      } while (len - n >= holdLength_);
      captures = _mm_setr_ps(heldL, heldR, previousL, previousR);
      counter = 1;
    }
    if (n < len) {  // a capture, and frames counting holdLength down
      const __m128 frame = _mm_unpacklo_ps(_mm_load_ss(inL + n), _mm_load_ss(inR + n));
      captures = _mm_movelh_ps(frame, captures);
      rampRun<true, true>(n, len - n, holdLength_, captures, srcL, srcR);
      counter = holdLength_ - (len - n) + 1;
    }
    keepCaptures(captures, counter);
  }

  // Held captures (hold length 2 or more): the rest of the period in progress, then each
  // period's capture quantised once and written over the period. Whole periods depend on
  // nothing before them but the frame count.
  void holdPeriods(const float* inL, const float* inR, int32_t len, double* redL, double* redR) {
    __m128 captures = savedCaptures();
    int32_t counter = state_.holdCounter;
    int32_t n = finishPeriod(
        len, counter, [&](int32_t frames, int32_t) { holdRun(0, frames, captures, redL, redR); });
    int32_t last = -1;  // the last capture's frame
    for (; len - n >= holdLength_; n += holdLength_) {
      const __m128d reduced = reducePair(pairOf(inL[n], inR[n]));
      const D left = W::set1(low(reduced)), right = W::set1(high(reduced));
      for (int32_t i = 0; i < holdLength_; i += kWidth) {
        W::storeu(redL + n + i, left);
        W::storeu(redR + n + i, right);
      }
      last = n;
    }
    if (last >= 0) {
      captures = _mm_shuffle_ps(_mm_unpacklo_ps(_mm_load_ss(inL + last), _mm_load_ss(inR + last)),
                                captures, _MM_SHUFFLE(3, 2, 1, 0));
      counter = 1;
    }
    if (n < len) {  // a capture, and frames counting holdLength down
      captures = _mm_shuffle_ps(_mm_unpacklo_ps(_mm_load_ss(inL + n), _mm_load_ss(inR + n)),
                                captures, _MM_SHUFFLE(3, 2, 1, 0));
      holdRun(n, len - n, captures, redL, redR);
      counter = holdLength_ - (len - n) + 1;
    }
    keepCaptures(captures, counter);
  }

  // Pass 1: the reduced signal of frames [0, len) of the chunk into redL/redR.
  template <ReductionMode kMode>
  void reduceChunk(const float* inL, const float* inR, int32_t len, double* redL, double* redR) {
    if (kMode == ReductionMode::hold && holdLength_ > 1) {
      holdPeriods(inL, inR, len, redL, redR);
      return;
    }
    // The accumulators stay in a register for the whole chunk.
    __m128 acc = _mm_setr_ps(state_.accumulatorLeft, state_.accumulatorRight, 0.0f, 0.0f);
    // (Held captures of more than one frame are quantised once per period: no need.)
    if ((kMode != ReductionMode::hold || holdLength_ == 1) &&
        chunkInRange(inL, inR, len, acc, isRamp(kMode), isDelta(kMode))) {
      // A delta chain that steps in every frame runs predicted and checked (see
      // predictedChain), where the instruction set has it.
      bool predicted = false;
      if constexpr (W::kPredictedChain && isDelta(kMode)) {
        if (isRamp(kMode) || holdLength_ == 1) {
          acc = reduceChunkWith<kMode, true, true>(inL, inR, len, acc, redL, redR);
          predicted = true;
        }
      }
      if (!predicted) acc = reduceChunkWith<kMode, true, false>(inL, inR, len, acc, redL, redR);
    } else {
      acc = reduceChunkWith<kMode, false, false>(inL, inR, len, acc, redL, redR);
    }
    state_.accumulatorLeft = _mm_cvtss_f32(acc);
    state_.accumulatorRight = _mm_cvtss_f32(_mm_shuffle_ps(acc, acc, 1));
  }

  // kInRange: no truncation of this chunk (delta chain or signal ramp) can leave the int32
  // range or meet NaN.
  // The captures {heldL, heldR, prevL, prevR}, the counter and the accumulators live in
  // registers while the chunk runs: going through memory, a pair of floats stored one by
  // one and loaded as one would stall on every capture.
  // kSources (delta modes only): the walk writes each frame's source into redL/redR, and
  // the accumulator chain then runs over the whole chunk at once.
  template <ReductionMode kMode, bool kInRange, bool kSources>
  __m128 reduceChunkWith(const float* inL, const float* inR, int32_t len, __m128 acc, double* redL,
                         double* redR) {
    const __m128 start = acc;
    __m128 captures = savedCaptures();
    int32_t counter = state_.holdCounter;
    int32_t n = 0;
    while (n < len) {
      int32_t c;           // the counter's value in frame n
      if (counter <= 1) {  // the counter reaches 0 in this frame: a capture
        if (holdLength_ == 1) {
          // Every remaining frame is a capture.
          acc = everyFrame<kMode, kInRange, kSources>(inL, inR, n, len, acc, captures, redL, redR);
          counter = 1;
          break;
        }
        const __m128 frame = _mm_unpacklo_ps(_mm_load_ss(inL + n), _mm_load_ss(inR + n));
        // The ramp modes move the held capture to the previous one.
        captures = isRamp(kMode) ? _mm_movelh_ps(frame, captures)
                                 : _mm_shuffle_ps(frame, captures, _MM_SHUFFLE(3, 2, 1, 0));
        c = holdLength_;
      } else {
        c = counter - 1;
      }
      // Frames n .. n + run - 1 count c, c - 1, ... and capture nothing.
      const int32_t run = c < len - n ? c : len - n;
      if (kMode == ReductionMode::hold) {
        holdRun(n, run, captures, redL, redR);
      } else if (kMode == ReductionMode::ramp) {
        if (kInRange || rampInRange(c, captures)) {
          rampRun<true, kSources>(n, run, c, captures, redL, redR);
        } else {
          rampRun<false>(n, run, c, captures, redL, redR);
        }
      } else {
        acc = deltaRun<isRamp(kMode), kInRange, kSources>(n, run, c, acc, captures, redL, redR);
      }
      counter = c - run + 1;
      n += run;
    }
    if constexpr (kSources && isDelta(kMode)) acc = predictedChain(len, start, redL, redR);
    keepCaptures(captures, counter);
    return acc;
  }

  void keepCaptures(__m128 captures, int32_t counter) {
    state_.holdCounter = counter;
    state_.heldLeft = _mm_cvtss_f32(captures);
    state_.heldRight = _mm_cvtss_f32(_mm_shuffle_ps(captures, captures, 1));
    state_.previousLeft = _mm_cvtss_f32(_mm_shuffle_ps(captures, captures, 2));
    state_.previousRight = _mm_cvtss_f32(_mm_shuffle_ps(captures, captures, 3));
  }

  // {heldLeft, heldRight, previousLeft, previousRight} of the state.
  __m128 savedCaptures() const {
    return _mm_setr_ps(state_.heldLeft, state_.heldRight, state_.previousLeft,
                       state_.previousRight);
  }

  static __m128d heldPair(__m128 captures) { return _mm_cvtps_pd(captures); }
  static __m128d previousPair(__m128 captures) {
    return _mm_cvtps_pd(_mm_movehl_ps(captures, captures));
  }
  static double low(__m128d pair) { return _mm_cvtsd_f64(pair); }
  static double high(__m128d pair) { return _mm_cvtsd_f64(_mm_unpackhi_pd(pair, pair)); }

  // Largest magnitude among the chunk's inputs, the captures and the accumulators, with
  // how far a ramp may reach beyond its two captures (a fraction above 1 after a change of
  // hold length). Within a chunk each step moves an accumulator toward its source and
  // overshoots by a rounding at most (1 / quantScale rounds to a normal float), so every
  // accumulator and every source stays below bound * (1 + 2^-12): with
  // quantScale * bound < 2^29 no truncation leaves the int32 range, and without NaN or
  // infinity none meets NaN. An accumulator of -0 or a subnormal one (neither produced from
  // a zero state with a usable scale) goes the checked way too: the in-range truncation may
  // answer -0 for +0, and under denormals-are-zero a subnormal reads as a signed zero.
  bool chunkInRange(const float* inL, const float* inR, int32_t len, __m128 acc, bool ramp,
                    bool delta) const {
    if (!scaleUsable_) return false;
    if (delta && signedOrSubnormalZero(acc)) return false;
    const __m128 sign = _mm_set1_ps(-0.0f);
    // The signal modes leave the accumulators alone.
    const __m128 accPair = delta ? _mm_movelh_ps(acc, _mm_setzero_ps()) : _mm_setzero_ps();
    const __m128 captures = savedCaptures();
    __m128 largest = _mm_max_ps(_mm_andnot_ps(sign, accPair), _mm_andnot_ps(sign, captures));
    __m128 unordered =
        _mm_or_ps(_mm_cmpunord_ps(accPair, accPair), _mm_cmpunord_ps(captures, captures));
    // NaN or infinite when an input is.
    const float inputs = W::largestMagnitude(inL, inR, len);
    if (!(inputs < 1e30f)) return false;
    largest = _mm_max_ps(largest, _mm_set1_ps(inputs));
    if (_mm_movemask_ps(unordered) != 0) return false;
    largest = _mm_max_ps(largest, _mm_movehl_ps(largest, largest));
    largest = _mm_max_ps(largest, _mm_shuffle_ps(largest, largest, 1));
    double bound = _mm_cvtss_f32(largest);
    const int32_t counter = state_.holdCounter;
    if (ramp) bound *= reach(counter > holdLength_ ? counter : holdLength_);
    return bound < 1e30 && quantScaleValue_ * bound < 536870912.0;  // 2^29
  }

  // The ramp's fraction f runs from counter * inverseHoldLength down to above 0, so a source
  // (1 - f) * held + f * previous is at most max(1, 2f - 1) times the larger capture.
  double reach(int32_t counter) const {
    const double f = static_cast<double>(counter) * inverseHoldLength_;
    return 2.0 * f - 1.0 > 1.0 ? 2.0 * f - 1.0 : 1.0;
  }

  // Whether the signal ramp of a run whose counter starts at c stays inside the int32 range
  // (with a wide margin for rounding) and away from NaN. Branch-free on the samples, whose
  // signs a branch would keep guessing wrong.
  bool rampInRange(int32_t c, __m128 captures) const {
    __m128 largest = _mm_andnot_ps(_mm_set1_ps(-0.0f), captures);
    largest = _mm_max_ps(largest, _mm_movehl_ps(largest, largest));
    largest = _mm_max_ps(largest, _mm_shuffle_ps(largest, largest, 1));
    const double bound = static_cast<double>(_mm_cvtss_f32(largest)) * reach(c);
    const bool ordered = _mm_movemask_ps(_mm_cmpunord_ps(captures, captures)) == 0;
    return ordered & (bound < 1e30) & (quantScaleValue_ * bound < 1073741824.0);  // 2^30
  }

  // Signal modes, one capture: the same value for every frame of the run.
  void holdRun(int32_t n, int32_t run, __m128 captures, double* redL, double* redR) {
    const __m128d reduced = reducePair(heldPair(captures));
    fill(redL + n, run, W::set1(low(reduced)));
    fill(redR + n, run, W::set1(high(reduced)));
  }

  // Signal modes, a line between two captures: kWidth frames per step and channel.
  // kSource: store the line itself (the sources of a predicted delta chain).
  template <bool kInRange, bool kSource = false>
  void rampRun(int32_t n, int32_t run, int32_t c, __m128 captures, double* redL, double* redR) {
    const D one = W::set1(1.0);
    const D step = W::set1(static_cast<double>(kWidth));
    const D inverse = W::set1(inverseHoldLength_);
    const __m128d held = heldPair(captures), prev = previousPair(captures);
    const D heldL = W::set1(low(held)), heldR = W::set1(high(held));
    const D prevL = W::set1(low(prev)), prevR = W::set1(high(prev));
    if (c <= rampTableLength_) {
      // The fractions and their rests from the block's table, from position holdLength - c.
      const double* fractions = rampFractions_ + (holdLength_ - c);
      const double* rests = rampRests_ + (holdLength_ - c);
      for (int32_t i = 0; i < run; i += kWidth) {
        const D fraction = W::loadu(fractions + i), rest = W::loadu(rests + i);
        const D sourceL = W::add(W::mul(rest, heldL), W::mul(fraction, prevL));
        const D sourceR = W::add(W::mul(rest, heldR), W::mul(fraction, prevR));
        W::storeu(redL + n + i, kSource ? sourceL : reduceWide<kInRange>(sourceL));
        W::storeu(redR + n + i, kSource ? sourceR : reduceWide<kInRange>(sourceR));
      }
      return;
    }
    D counter = W::countdown(static_cast<double>(c));
    for (int32_t i = 0; i < run; i += kWidth) {
      const D fraction = W::mul(counter, inverse);
      const D rest = W::sub(one, fraction);
      const D sourceL = W::add(W::mul(rest, heldL), W::mul(fraction, prevL));
      const D sourceR = W::add(W::mul(rest, heldR), W::mul(fraction, prevR));
      W::storeu(redL + n + i, kSource ? sourceL : reduceWide<kInRange>(sourceL));
      W::storeu(redR + n + i, kSource ? sourceR : reduceWide<kInRange>(sourceR));
      counter = W::sub(counter, step);
    }
  }

  // Delta modes: the accumulator chain, both channels in one register.
  template <bool kRamp, bool kInRange, bool kSources>
  __m128 deltaRun(int32_t n, int32_t run, int32_t c, __m128 acc, __m128 captures, double* redL,
                  double* redR) {
    if (kSources) {
      if (kRamp) {
        rampRun<kInRange, true>(n, run, c, captures, redL, redR);
      } else {
        const __m128d held = heldPair(captures);
        fill(redL + n, run, W::set1(low(held)));
        fill(redR + n, run, W::set1(high(held)));
      }
      return acc;
    }
    __m128d accWide = _mm_cvtps_pd(acc);
    const __m128d held = heldPair(captures), prev = previousPair(captures);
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
  template <bool kInRange>
  __m128 step(__m128d scaled, __m128d accWide) const {
    const __m128d q = kInRange ? truncatePairInRange(scaled) : truncatePair(scaled);
    return _mm_cvtpd_ps(_mm_add_pd(accWide, _mm_mul_pd(q, inverseQuantScale_)));
  }

  // Hold length 1 from a capture in frame n: every frame to the end of the chunk is one.
  template <ReductionMode kMode, bool kInRange, bool kSources>
  __m128 everyFrame(const float* inL, const float* inR, int32_t n, int32_t len, __m128 acc,
                    __m128& captures, double* redL, double* redR) {
    // The counter reads 1 in every frame.
    const double fraction = 1.0 * inverseHoldLength_;
    const __m128d firstPrev = heldPair(captures);
    // What the signal modes store of a source, and the delta modes when they only gather
    // their sources.
    const auto wide = [this](D source) { return kSources ? source : reduceWide<kInRange>(source); };
    const auto pair = [this](__m128d source) { return kSources ? source : reducePair(source); };
    if (isDelta(kMode) && !kSources) {
      __m128d accWide = _mm_cvtps_pd(acc);
      const __m128d rest = _mm_set1_pd(1.0 - fraction), part = _mm_set1_pd(fraction);
      __m128d prev = firstPrev;
      for (int32_t k = n; k < len; ++k) {
        const __m128d held = pairOf(inL[k], inR[k]);
        __m128d source = held;
        if (isRamp(kMode)) {
          source = _mm_add_pd(_mm_mul_pd(rest, held), _mm_mul_pd(part, prev));
          prev = held;
        }
        acc = step<kInRange>(_mm_mul_pd(quantScale_, _mm_sub_pd(source, accWide)), accWide);
        accWide = _mm_cvtps_pd(acc);
        const __m128d reduced = _mm_mul_pd(accWide, wetGain_);
        _mm_storel_pd(redL + k, reduced);
        _mm_storeh_pd(redR + k, reduced);
      }
    } else if (isRamp(kMode)) {
      const D rest = W::set1(1.0 - fraction), part = W::set1(fraction);
      // The first frame's previous capture is the held one, the others' the frame before.
      const __m128d first =
          pair(_mm_add_pd(_mm_mul_pd(_mm_set1_pd(1.0 - fraction), pairOf(inL[n], inR[n])),
                          _mm_mul_pd(_mm_set1_pd(fraction), firstPrev)));
      _mm_storel_pd(redL + n, first);
      _mm_storeh_pd(redR + n, first);
      for (int32_t k = n + 1; k < len; k += kWidth) {
        const int32_t count = len - k < kWidth ? len - k : kWidth;
        W::storeu(redL + k, wide(W::add(W::mul(rest, loadInput(inL + k, count)),
                                        W::mul(part, loadInput(inL + k - 1, count)))));
        W::storeu(redR + k, wide(W::add(W::mul(rest, loadInput(inR + k, count)),
                                        W::mul(part, loadInput(inR + k - 1, count)))));
      }
    } else {
      for (int32_t k = n; k < len; k += kWidth) {
        const int32_t count = len - k < kWidth ? len - k : kWidth;
        W::storeu(redL + k, wide(loadInput(inL + k, count)));
        W::storeu(redR + k, wide(loadInput(inR + k, count)));
      }
    }
    const __m128 last = _mm_unpacklo_ps(_mm_load_ss(inL + len - 1), _mm_load_ss(inR + len - 1));
    if (!isRamp(kMode)) {
      captures = _mm_shuffle_ps(last, captures, _MM_SHUFFLE(3, 2, 1, 0));
    } else if (len - 1 > n) {
      captures = _mm_movelh_ps(
          last, _mm_unpacklo_ps(_mm_load_ss(inL + len - 2), _mm_load_ss(inR + len - 2)));
    } else {
      captures = _mm_movelh_ps(last, captures);  // the held capture became the previous one
    }
    return acc;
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
  __m128 predictedChain(int32_t len, __m128 acc, double* srcL, double* srcR) {
    constexpr int32_t kStretch = 32;  // frames predicted before a check
    constexpr int32_t kMaxMisses = 8;
    float* accL = accTrackL_;  // accL[k]: the accumulator before frame k
    float* accR = accTrackR_;
    accL[0] = _mm_cvtss_f32(acc);
    accR[0] = _mm_cvtss_f32(_mm_shuffle_ps(acc, acc, 1));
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
  void exactStep(int32_t k, const double* srcL, const double* srcR) {
    const __m128d accWide = _mm_cvtps_pd(_mm_setr_ps(accTrackL_[k], accTrackR_[k], 0.0f, 0.0f));
    const __m128d source = _mm_set_pd(srcR[k], srcL[k]);
    const __m128 next = step<true>(_mm_mul_pd(quantScale_, _mm_sub_pd(source, accWide)), accWide);
    accTrackL_[k + 1] = _mm_cvtss_f32(next);
    accTrackR_[k + 1] = _mm_cvtss_f32(_mm_shuffle_ps(next, next, 1));
  }

  // Pass 2: output = reduced + dryGain * input, both channels of a frame read before either
  // is written. kReduce: redL/redR hold sources (in range) and are reduced here.
  template <bool kAdding, bool kReduce, Gains kGains = Gains::any>
  void mixChunk(const float* inL, const float* inR, float* outL, float* outR, int32_t len,
                const double* redL, const double* redR) const {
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
  template <bool kAdding, bool kReduce>
  void mixFrames(int32_t n, int32_t len, const float* inL, const float* inR, float* outL,
                 float* outR, const double* redL, const double* redR) const {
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

  // Whether either of the pair's first two floats is -0 or subnormal (exponent bits 0, not
  // +0). Tested on the bits: under denormals-are-zero a float comparison would see 0.
  static bool signedOrSubnormalZero(__m128 pair) {
    const __m128i bits = _mm_castps_si128(pair);
    const __m128i zero = _mm_setzero_si128();
    const __m128i exponentZero =
        _mm_cmpeq_epi32(_mm_and_si128(bits, _mm_set1_epi32(0x7F800000)), zero);
    const __m128i unusual = _mm_andnot_si128(_mm_cmpeq_epi32(bits, zero), exponentZero);
    return (_mm_movemask_ps(_mm_castsi128_ps(unusual)) & 3) != 0;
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
