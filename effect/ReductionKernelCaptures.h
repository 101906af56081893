// The hold state and the accumulators of both channels as the kernels keep them in registers
// while a chunk runs: going through memory, a pair of floats stored one by one and loaded as
// one would stall on every capture.
#pragma once

// Frame n of both channels as a {left, right} pair of floats (the upper lanes 0).
inline __m128 stereoFrame(const float* inL, const float* inR, int32_t n) {
  return _mm_unpacklo_ps(_mm_load_ss(inL + n), _mm_load_ss(inR + n));
}

// The channels of a {left, right} pair of floats, such as the accumulators.
inline float leftOf(__m128 pair) { return _mm_cvtss_f32(pair); }
inline float rightOf(__m128 pair) { return _mm_cvtss_f32(_mm_shuffle_ps(pair, pair, 1)); }
// The pair with the upper lanes cleared.
inline __m128 pairOnly(__m128 pair) { return _mm_movelh_ps(pair, _mm_setzero_ps()); }

// The largest of the four lanes.
inline float largestLane(__m128 v) {
  v = _mm_max_ps(v, _mm_movehl_ps(v, v));
  return _mm_cvtss_f32(_mm_max_ps(v, _mm_shuffle_ps(v, v, 1)));
}

// The held capture {left, right} and the previous capture, the one before it that a ramp
// runs from, in one register: held in the low lanes, previous in the high ones.
class Captures {
 public:
  static Captures of(float heldLeft, float heldRight, float previousLeft, float previousRight) {
    return Captures(_mm_setr_ps(heldLeft, heldRight, previousLeft, previousRight));
  }
  // Two stereo frames (stereoFrame) as the held and the previous capture.
  static Captures ofFrames(__m128 held, __m128 previous) {
    return Captures(_mm_movelh_ps(held, previous));
  }
  static Captures saved(const ReductionState& s) {
    return of(s.heldLeft, s.heldRight, s.previousLeft, s.previousRight);
  }
  void saveTo(ReductionState& s) const {
    s.heldLeft = _mm_cvtss_f32(lanes_);
    s.heldRight = _mm_cvtss_f32(_mm_shuffle_ps(lanes_, lanes_, 1));
    s.previousLeft = _mm_cvtss_f32(_mm_shuffle_ps(lanes_, lanes_, 2));
    s.previousRight = _mm_cvtss_f32(_mm_shuffle_ps(lanes_, lanes_, 3));
  }

  // A capture in the hold modes: the frame becomes the held capture, the previous one stays.
  Captures replaceHeld(__m128 frame) const {
    return Captures(_mm_shuffle_ps(frame, lanes_, _MM_SHUFFLE(3, 2, 1, 0)));
  }
  // A capture in the ramp modes: the frame becomes the held capture, the held one the
  // previous.
  Captures advance(__m128 frame) const { return Captures(_mm_movelh_ps(frame, lanes_)); }

  float heldLeft() const { return _mm_cvtss_f32(lanes_); }
  float heldRight() const { return _mm_cvtss_f32(_mm_shuffle_ps(lanes_, lanes_, 1)); }
  // Widened to doubles, {left, right}.
  __m128d heldPair() const { return _mm_cvtps_pd(lanes_); }
  __m128d previousPair() const { return _mm_cvtps_pd(_mm_movehl_ps(lanes_, lanes_)); }
  // All four captures, for checks that treat them alike (magnitude, NaN).
  __m128 lanes() const { return lanes_; }

 private:
  explicit Captures(__m128 lanes) : lanes_(lanes) {}
  __m128 lanes_;
};
