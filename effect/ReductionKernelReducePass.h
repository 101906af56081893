// Pass 1 of Kernel (ReductionKernelBlock.h): the reduced signal of a chunk into the scratch,
// walked one hold period at a time. A held capture is quantised once per period; a ramp is
// drawn several frames per instruction; the delta modes hand each run to the accumulator
// chain (ReductionKernelDeltaChain.h), or only gather their sources for a predicted chain.
// The captures, the counter and the accumulators stay in registers for the chunk (Captures,
// ReductionKernelCaptures.h) and go back to the state at its end.
#pragma once

// The ramp's fraction = counter * inverseHoldLength and rest = 1 - fraction for the
// counters holdLength, holdLength - 1, ... (positions 0, 1, ... of a period), and the
// lanes a vector step reads past the period's end.
template <class W>
inline void Kernel<W>::tabulateRamp() {
  for (int32_t k = 0; k < holdLength_ + kWidth; ++k) {
    rampFractions_[k] = static_cast<double>(holdLength_ - k) * inverseHoldLength_;
    rampRests_[k] = 1.0 - rampFractions_[k];
  }
  rampTableLength_ = holdLength_;
}

// The frames of the period in progress when a chunk starts, which count counter - 1 down:
// run(frames, counter - 1) for as many as the chunk holds; answers how many.
template <class W>
template <class Run>
inline int32_t Kernel<W>::finishPeriod(int32_t len, int32_t& counter, Run run) {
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
template <class W>
inline void Kernel<W>::rampSources(const float* inL, const float* inR, int32_t len, double* srcL,
                                   double* srcR) {
  Captures captures = Captures::saved(state_);
  int32_t counter = state_.holdCounter;
  int32_t n = finishPeriod(len, counter, [&](int32_t frames, int32_t c) {
    rampRun<true, true>(0, frames, c, captures, srcL, srcR);
  });
  if (len - n >= holdLength_) {
    float heldL = captures.heldLeft();
    float heldR = captures.heldRight();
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
    captures = Captures::of(heldL, heldR, previousL, previousR);
    counter = 1;
  }
  if (n < len) {  // a capture, and frames counting holdLength down
    captures = captures.advance(stereoFrame(inL, inR, n));
    rampRun<true, true>(n, len - n, holdLength_, captures, srcL, srcR);
    counter = holdLength_ - (len - n) + 1;
  }
  keepCaptures(captures, counter);
}

// Held captures (hold length 2 or more): the rest of the period in progress, then each
// period's capture quantised once and written over the period. Whole periods depend on
// nothing before them but the frame count.
template <class W>
inline void Kernel<W>::holdPeriods(const float* inL, const float* inR, int32_t len, double* redL,
                                   double* redR) {
  Captures captures = Captures::saved(state_);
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
    captures = captures.replaceHeld(stereoFrame(inL, inR, last));
    counter = 1;
  }
  if (n < len) {  // a capture, and frames counting holdLength down
    captures = captures.replaceHeld(stereoFrame(inL, inR, n));
    holdRun(n, len - n, captures, redL, redR);
    counter = holdLength_ - (len - n) + 1;
  }
  keepCaptures(captures, counter);
}

// Pass 1: the reduced signal of frames [0, len) of the chunk into redL/redR.
template <class W>
template <ReductionMode kMode>
inline void Kernel<W>::reduceChunk(const float* inL, const float* inR, int32_t len, double* redL,
                                   double* redR) {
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
  state_.accumulatorLeft = leftOf(acc);
  state_.accumulatorRight = rightOf(acc);
}

// kInRange: no truncation of this chunk (delta chain or signal ramp) can leave the int32
// range or meet NaN.
// The captures, the counter and the accumulators live in registers while the chunk runs
// (see Captures).
// kSources (delta modes only): the walk writes each frame's source into redL/redR, and
// the accumulator chain then runs over the whole chunk at once.
template <class W>
template <ReductionMode kMode, bool kInRange, bool kSources>
inline __m128 Kernel<W>::reduceChunkWith(const float* inL, const float* inR, int32_t len,
                                         __m128 acc, double* redL, double* redR) {
  const __m128 start = acc;
  Captures captures = Captures::saved(state_);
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
      const __m128 frame = stereoFrame(inL, inR, n);
      // The ramp modes move the held capture to the previous one.
      captures = isRamp(kMode) ? captures.advance(frame) : captures.replaceHeld(frame);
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

// Signal modes, one capture: the same value for every frame of the run.
template <class W>
inline void Kernel<W>::holdRun(int32_t n, int32_t run, Captures captures, double* redL,
                               double* redR) {
  const __m128d reduced = reducePair(captures.heldPair());
  fill(redL + n, run, W::set1(low(reduced)));
  fill(redR + n, run, W::set1(high(reduced)));
}

// Signal modes, a line between two captures: kWidth frames per step and channel.
// kSource: store the line itself (the sources of a predicted delta chain).
template <class W>
template <bool kInRange, bool kSource>
inline void Kernel<W>::rampRun(int32_t n, int32_t run, int32_t c, Captures captures, double* redL,
                               double* redR) {
  const D one = W::set1(1.0);
  const D step = W::set1(static_cast<double>(kWidth));
  const D inverse = W::set1(inverseHoldLength_);
  const __m128d held = captures.heldPair(), prev = captures.previousPair();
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

// Hold length 1 from a capture in frame n: every frame to the end of the chunk is one.
template <class W>
template <ReductionMode kMode, bool kInRange, bool kSources>
inline __m128 Kernel<W>::everyFrame(const float* inL, const float* inR, int32_t n, int32_t len,
                                    __m128 acc, Captures& captures, double* redL, double* redR) {
  // The counter reads 1 in every frame.
  const double fraction = 1.0 * inverseHoldLength_;
  const __m128d firstPrev = captures.heldPair();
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
  const __m128 last = stereoFrame(inL, inR, len - 1);
  if (!isRamp(kMode)) {
    captures = captures.replaceHeld(last);
  } else if (len - 1 > n) {
    captures = Captures::ofFrames(last, stereoFrame(inL, inR, len - 2));
  } else {
    captures = captures.advance(last);  // the held capture became the previous one
  }
  return acc;
}
