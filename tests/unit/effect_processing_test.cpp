// The reduction processing: golden sequences for each mode and properties over random
// signals and parameter sequences.
#include <float.h>
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <limits>
#include <random>
#include <vector>

#include "effect/FloatingPointGuard.h"
#include "effect/ReductionEffect.h"

namespace {

constexpr float kModeValue[4] = {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f};
// Divider values giving hold lengths 1 and 4: trunc(d * d * 64 + 1).
constexpr float kHold1 = 0.0f;
// With trunc(d * d * 64 + 1): 0.22 * 0.22 = 0.0484, times 64 is 3.0976, plus 1 is 4.0976, giving
// hold length 4; 0 gives exactly 1.
constexpr float kHold4 = 0.22f;

// Two-channel buffer of equal length; equality is byte for byte over each channel of this buffer's
// length, so a NaN equals the same NaN and +0 differs from -0, which is what exact golden and
// state comparisons need.
struct Stereo {
  std::vector<float> left, right;
  explicit Stereo(size_t n, float fill = 0.0f) : left(n, fill), right(n, fill) {}
  size_t size() const { return left.size(); }
  bool operator==(const Stereo& o) const {
    return memcmp(left.data(), o.left.data(), left.size() * 4) == 0 &&
           memcmp(right.data(), o.right.data(), right.size() * 4) == 0;
  }
};

// Deterministic for a seed; left and right are drawn alternately from one generator, so the
// channels differ.
Stereo noise(size_t n, uint32_t seed, float amplitude) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-amplitude, amplitude);
  Stereo s(n);
  for (size_t i = 0; i < n; ++i) {
    s.left[i] = dist(rng);
    s.right[i] = dist(rng);
  }
  return s;
}

// Parameter order: 0 mode, 1 bit depth, 2 sample divider, 3 mix, 4 output level; mix and output
// default to full scale.
void setAll(ReductionEffect& e, float mode, float depth, float divider, float mix = 1.0f,
            float output = 1.0f) {
  e.setParameter(0, mode);
  e.setParameter(1, depth);
  e.setParameter(2, divider);
  e.setParameter(3, mix);
  e.setParameter(4, output);
}

// Processes [begin, begin + frames) of `in` into the same range of `out`.
void process(ReductionEffect& e, const Stereo& in, Stereo& out, size_t begin, size_t frames,
             bool adding = false) {
  // The processing calls take non-const pointers, so the input is cast; the effect only reads it,
  // and the in-place test passes the same buffer for both.
  float* inputs[2] = {const_cast<float*>(in.left.data() + begin),
                      const_cast<float*>(in.right.data() + begin)};
  float* outputs[2] = {out.left.data() + begin, out.right.data() + begin};
  if (adding) {
    e.processAdd(inputs, outputs, static_cast<int32_t>(frames));
  } else {
    e.processReplace(inputs, outputs, static_cast<int32_t>(frames));
  }
}

// One processReplace block over the whole buffer, starting from whatever state the effect already
// holds.
Stereo run(ReductionEffect& e, const Stereo& in) {
  Stereo out(in.size());
  process(e, in, out, 0, in.size());
  return out;
}

Stereo ramp(size_t n) {  // 1, 2, 3, ... on the left, the negatives on the right
  Stereo s(n);
  for (size_t i = 0; i < n; ++i) {
    s.left[i] = static_cast<float>(i + 1);
    s.right[i] = -static_cast<float>(i + 1);
  }
  return s;
}

// Depth 12 bits quantises with scale 4096: 0.30001 * 4096 = 1228.84, truncated to 1228, giving
// 0.2998047; the last input is just under one step, so it truncates to 0, and negatives mirror
// positives.
TEST(EffectProcessing, HoldTruncatesTowardZero) {
  ReductionEffect e(nullptr);  // "Default": hold, 12 bits, hold length 1
  Stereo in(4);
  in.left = {0.30001f, -0.30001f, 0.99999f, 1.0f / 4096 - 1e-7f};
  in.right = {-0.30001f, 0.30001f, -0.99999f, -1.0f / 4096 + 1e-7f};
  Stereo out = run(e, in);
  EXPECT_EQ(out.left[0], 1228.0f / 4096);
  EXPECT_FLOAT_EQ(out.left[0], 0.2998047f);
  EXPECT_EQ(out.left[1], -1228.0f / 4096);
  EXPECT_EQ(out.left[2], 4095.0f / 4096);
  EXPECT_EQ(out.left[3], 0.0f);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(out.right[i], -out.left[i]);
}

// Depth 1.0 is 24 bits, so ramp integers are exact and only the hold shows: mode 0 repeats the
// captures of frames 0, 4 and 8.
TEST(EffectProcessing, HoldAndRampSequencesWithHoldLengthFour) {
  const struct {
    int mode;
    std::vector<float> expected;
  } cases[] = {
      {0, {1, 1, 1, 1, 5, 5, 5, 5, 9, 9, 9, 9}},
      // From the previous capture toward the latest, one hold period late.
      {1, {0, 0.25f, 0.5f, 0.75f, 1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const auto& c : cases) {
    ReductionEffect e(nullptr);
    setAll(e, kModeValue[c.mode], 1.0f, kHold4);
    Stereo out = run(e, ramp(12));
    for (size_t i = 0; i < 12; ++i) {
      EXPECT_EQ(out.left[i], c.expected[i]) << "mode " << c.mode << " frame " << i;
      EXPECT_EQ(out.right[i], -c.expected[i]) << "mode " << c.mode << " frame " << i;
    }
  }
}

// Depth 0.5 is 12 bits (scale 4096); with hold length 1 the ramp's target is always the previous
// frame's capture, so output i is input i - 1 quantised, and frame 0 starts from the zero state.
TEST(EffectProcessing, RampWithHoldLengthOneDelaysByOneFrame) {
  ReductionEffect e(nullptr);
  setAll(e, kModeValue[1], 0.5f, kHold1);
  Stereo in = noise(64, 1, 1.0f);
  Stereo out = run(e, in);
  EXPECT_EQ(out.left[0], 0.0f);
  for (size_t i = 1; i < 64; ++i) {
    EXPECT_EQ(out.left[i], truncf(in.left[i - 1] * 4096.0f) / 4096.0f) << i;
    EXPECT_EQ(out.right[i], truncf(in.right[i - 1] * 4096.0f) / 4096.0f) << i;
  }
}

TEST(EffectProcessing, DeltaModesStepTowardTheSourceWithoutOvershoot) {
  // Depth 2 bits: quantScale 4, step 0.25.
  ReductionEffect e(nullptr);
  setAll(e, kModeValue[2], 2.0f / 24.0f, kHold1);
  Stereo in(6);
  in.left = {0.9f, 0.9f, 0.9f, -0.9f, -0.9f, 0.1f};
  in.right = {-0.9f, -0.9f, 0.3f, 0.3f, 0.3f, 0.3f};
  Stereo out = run(e, in);
  // trunc(4 * 0.9) = 3 steps, then within one step: stays; -0.9 - 0.75 = -1.65: -6 steps.
  const std::vector<float> left = {0.75f, 0.75f, 0.75f, -0.75f, -0.75f, 0.0f};
  const std::vector<float> right = {-0.75f, -0.75f, 0.25f, 0.25f, 0.25f, 0.25f};
  EXPECT_EQ(out.left, left);
  EXPECT_EQ(out.right, right);
  // Left ends at 0 from -0.75 toward 0.1, since 0.85 * 4 = 3.4 truncates to 3 steps; right steps
  // from -0.75 toward 0.3 by trunc(4 * 1.05) = 4 steps to 0.25 and then stays within one step.
  EXPECT_EQ(e.state.accumulatorLeft, 0.0f);
  EXPECT_EQ(e.state.accumulatorRight, 0.25f);
}

TEST(EffectProcessing, DeltaRampStepsTowardTheLineBetweenCaptures) {
  // Depth 2 bits (quantScale 4, step 0.25), hold length 4: captures in frames 0, 4 and 8.
  // The source runs from the previous capture toward the latest, fraction = counter / 4,
  // and each frame steps trunc(4 * (source - accumulator)) quarters.
  ReductionEffect e(nullptr);
  setAll(e, kModeValue[3], 2.0f / 24.0f, kHold4);
  Stereo in(12);
  in.left = {1, 1, 1, 1, -1, -1, -1, -1, 0.3f, 0.3f, 0.3f, 0.3f};
  in.right = {-0.6f, -0.6f, -0.6f, -0.6f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f};
  Stereo out = run(e, in);
  // Left sources 0 .25 .5 .75 | 1 .5 0 -.5 | -1 -.675 -.35 -.025: one or two whole steps a
  // frame, then 1.3, 1.6 and 1.9 steps truncated to one, lagging the line.
  const std::vector<float> left = {0, 0.25f, 0.5f,  0.75f,  1,     0.5f,
                                   0, -0.5f, -1.0f, -0.75f, -0.5f, -0.25f};
  // Right sources 0 -.15 -.3 -.45 | -.6 -.225 .15 .525 | .9 .9 .9 .9: differences of
  // -0.6, -1.2, -0.8, -1.4, 1.1, 1.6, 2.1, 1.6, 0.6 steps.
  const std::vector<float> right = {0, 0,    -0.25f, -0.25f, -0.5f, -0.25f,
                                    0, 0.5f, 0.75f,  0.75f,  0.75f, 0.75f};
  EXPECT_EQ(out.left, left);
  EXPECT_EQ(out.right, right);
  EXPECT_EQ(e.state.accumulatorLeft, -0.25f);
  EXPECT_EQ(e.state.accumulatorRight, 0.75f);
  // After the capture at frame 8, the line's start holds the frame 4 capture (-1) and the held
  // target the frame 8 capture (0.3).
  EXPECT_EQ(e.state.previousLeft, -1.0f);
  EXPECT_EQ(e.state.heldLeft, 0.3f);
}

// Depth 0 means scale 1, so with inputs kept below 1 in magnitude the signal modes truncate every
// sample to 0, while the delta modes can only move their accumulator by whole units.
TEST(EffectProcessing, DepthZeroSilencesSignalModesAndMovesDeltaInWholeUnits) {
  Stereo in = noise(256, 2, 0.999f);
  for (int mode = 0; mode < 4; ++mode) {
    ReductionEffect e(nullptr);
    setAll(e, kModeValue[mode], 0.0f, 0.3f);
    Stereo out = run(e, in);
    for (size_t i = 0; i < in.size(); ++i) {
      if (mode < 2) {
        ASSERT_EQ(out.left[i], 0.0f) << mode << " " << i;
      } else {
        ASSERT_EQ(out.left[i], truncf(out.left[i])) << mode << " " << i;
      }
    }
  }
}

// Mix 0 must leave the output exactly input times the output level, so the wet path contributes
// exactly zero in every mode.
TEST(EffectProcessing, MixZeroPassesTheScaledInputInEveryMode) {
  Stereo in = noise(300, 3, 2.0f);
  for (int mode = 0; mode < 4; ++mode) {
    ReductionEffect e(nullptr);
    setAll(e, kModeValue[mode], 0.4f, 0.6f, 0.0f, 0.5f);
    Stereo out = run(e, in);
    for (size_t i = 0; i < in.size(); ++i) {
      ASSERT_EQ(out.left[i], in.left[i] * 0.5f) << mode;
      ASSERT_EQ(out.right[i], in.right[i] * 0.5f) << mode;
    }
  }
}

TEST(EffectProcessing, ModeValuesSelectTheirIndex) {
  const struct {
    float value;
    int32_t index;
  } cases[] = {{0.0f, 0},      {0.25f, 0},
               {0.2507f, 1},   {1.0f / 3, 1},
               {0.5f, 1},      {0.5013f, 2},
               {2.0f / 3, 2},  {0.7519f, 3},
               {1.0f, 3},      {1.0025f, 3},
               {1.0026f, -1},  {-0.2506f, 0},
               {-0.2507f, -1}, {std::numeric_limits<float>::quiet_NaN(), -1}};
  for (const auto& c : cases) EXPECT_EQ(modeIndexOf(c.value), c.index) << c.value;
}

// A run first leaves non-zero state behind; then an invalid mode, or a frame count of zero or
// below, must leave both the prefilled output and the state bytes exactly as they were.
TEST(EffectProcessing, BlocksWithoutAModeOrFramesTouchNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Stereo in = noise(32, 4, 1.0f);
  for (float mode : {1.5f, -0.3f, nan, std::numeric_limits<float>::infinity()}) {
    ReductionEffect e(nullptr);
    run(e, in);  // leave some state behind
    const ReductionState before = e.state;
    e.setParameter(0, mode);
    Stereo out(32, 7.0f);
    process(e, in, out, 0, 32);
    process(e, in, out, 0, 32, true);
    EXPECT_EQ(out, Stereo(32, 7.0f)) << mode;
    EXPECT_EQ(memcmp(&before, &e.state, sizeof before), 0) << mode;
  }
  ReductionEffect e(nullptr);
  run(e, in);
  const ReductionState before = e.state;
  Stereo out(32, 7.0f);
  for (int32_t frames : {0, -1, INT32_MIN}) {
    float* inputs[2] = {in.left.data(), in.right.data()};
    float* outputs[2] = {out.left.data(), out.right.data()};
    e.processReplace(inputs, outputs, frames);
    e.processAdd(inputs, outputs, frames);
  }
  EXPECT_EQ(out, Stereo(32, 7.0f));
  EXPECT_EQ(memcmp(&before, &e.state, sizeof before), 0);
}

// Depth 1 is 24 bits, scale 2^24 = 16777216; 200 * 2^24 exceeds int32, so the step count saturates
// at INT32_MAX (or INT32_MIN) and the output is that count divided by 2^24.
TEST(EffectProcessing, HugeValuesSaturateInsteadOfOverflowing) {
  // Depth 1 with inputs beyond +-128, a depth above 1, a huge divider: all defined.
  Stereo in(6);
  in.left = {200.0f, -200.0f, 1e30f, -1e30f, 0.5f, 0.5f};
  in.right = in.left;
  for (int mode = 0; mode < 4; ++mode) {
    for (float depth : {1.0f, 5.0f}) {
      ReductionEffect e(nullptr);
      setAll(e, kModeValue[mode], depth, 0.0f);
      Stereo out = run(e, in);
      if (mode == 0 && depth == 1.0f) {
        EXPECT_EQ(out.left[0], static_cast<float>(INT32_MAX / 16777216.0));
        EXPECT_EQ(out.left[1], static_cast<float>(INT32_MIN / 16777216.0));
      }
      for (size_t i = 0; i < in.size(); ++i) {
        EXPECT_TRUE(std::isfinite(out.left[i])) << mode << " " << depth << " " << i;
      }
    }
  }
  ReductionEffect e(nullptr);
  setAll(e, 0.0f, 0.5f, 1e30f);
  run(e, noise(16, 5, 1.0f));
  // Divider 1e30 saturates the hold length at INT32_MAX; sixteen frames then leave the counter at
  // INT32_MAX - 15, counted without wrapping.
  EXPECT_EQ(e.state.holdCounter, INT32_MAX - 15);
}

// Infinities, NaNs and huge values go through every mode and divider, after which a clean block
// with partial mix must produce only finite samples, so no NaN or infinity may survive in held or
// accumulated state.
TEST(EffectProcessing, NonFiniteInputLeavesNoTraceInLaterFiniteOutput) {
  const float inf = std::numeric_limits<float>::infinity();
  Stereo bad(4);
  bad.left = {inf, -inf, std::numeric_limits<float>::quiet_NaN(), 1e30f};
  bad.right = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, -1e30f};
  Stereo clean = noise(64, 6, 1.0f);
  for (int mode = 0; mode < 4; ++mode) {
    for (float divider : {0.0f, 0.22f, 1.0f}) {
      ReductionEffect e(nullptr);
      setAll(e, kModeValue[mode], 0.5f, divider, 0.7f, 0.9f);
      run(e, bad);
      Stereo out = run(e, clean);
      for (size_t i = 0; i < clean.size(); ++i) {
        ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i]))
            << "mode " << mode << " divider " << divider << " frame " << i;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------
// Properties over random signals and parameter settings.

struct Setting {
  // One value per parameter, in setParameter order.
  float values[5];
};

// The mode is always one of the four exact mode values, so random settings never hit the no-mode
// path; the other four parameters are uniform in [0, 1).
std::vector<Setting> randomSettings(uint32_t seed, size_t count) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<Setting> settings;
  for (size_t i = 0; i < count; ++i) {
    Setting s;
    s.values[0] = kModeValue[rng() % 4];
    for (int p = 1; p < 5; ++p) s.values[p] = unit(rng);
    settings.push_back(s);
  }
  return settings;
}

void apply(ReductionEffect& e, const Setting& s) {
  for (int p = 0; p < 5; ++p) e.setParameter(p, s.values[p]);
}

// Each property test runs once for each seed listed in the instantiation at the end.
class EffectProperties : public ::testing::TestWithParam<uint32_t> {};

// Two effects are kept in lockstep through ten settings of 200 frames each; adding must equal the
// prior buffer contents plus the replacing output, sample for exact sample.
TEST_P(EffectProperties, AddingEqualsReplacingPlusWhatWasThere) {
  const uint32_t seed = GetParam();
  Stereo in = noise(2000, seed, 1.5f);
  Stereo base = noise(2000, seed + 100, 1.0f);
  ReductionEffect replacing(nullptr), adding(nullptr);
  Stereo replaced(in.size()), added = base;
  size_t pos = 0;
  for (const Setting& s : randomSettings(seed, 10)) {
    apply(replacing, s);
    apply(adding, s);
    process(replacing, in, replaced, pos, 200);
    process(adding, in, added, pos, 200, true);
    pos += 200;
  }
  for (size_t i = 0; i < in.size(); ++i) {
    ASSERT_EQ(added.left[i], base.left[i] + replaced.left[i]) << i;
    ASSERT_EQ(added.right[i], base.right[i] + replaced.right[i]) << i;
  }
}

// Block boundaries must not matter: splits of 1, 7, 512 and a random size, each with a zero-frame
// call before every piece, must reproduce the single-block output exactly, the last piece being
// shortened to what remains.
TEST_P(EffectProperties, AnySplitOfABlockGivesTheSameOutput) {
  const uint32_t seed = GetParam();
  std::mt19937 rng(seed);
  Stereo in = noise(1500, seed, 1.2f);
  for (const Setting& s : randomSettings(seed, 4)) {
    ReductionEffect whole(nullptr);
    apply(whole, s);
    Stereo expected = run(whole, in);
    for (size_t split : {size_t{1}, size_t{7}, size_t{512}, size_t(rng() % 97 + 1)}) {
      ReductionEffect pieces(nullptr);
      apply(pieces, s);
      Stereo out(in.size());
      for (size_t pos = 0; pos < in.size(); pos += split) {
        process(pieces, in, out, pos, 0);  // a zero-frame block changes nothing
        process(pieces, in, out, pos, std::min(split, in.size() - pos));
      }
      ASSERT_EQ(out, expected) << "split " << split;
    }
  }
}

// Output written over its own input must match processing into a separate buffer, so each frame
// must read its input before writing its output.
TEST_P(EffectProperties, InPlaceEqualsSeparateBuffers) {
  const uint32_t seed = GetParam();
  Stereo in = noise(1000, seed, 1.0f);
  for (const Setting& s : randomSettings(seed, 4)) {
    ReductionEffect separate(nullptr), inPlace(nullptr);
    apply(separate, s);
    apply(inPlace, s);
    Stereo expected = run(separate, in);
    Stereo buffer = in;
    process(inPlace, buffer, buffer, 0, buffer.size());
    ASSERT_EQ(buffer, expected);
  }
}

// Request 12 with value 0 must reset all processing state, so a used effect then matches a fresh
// one with the same setting.
TEST_P(EffectProperties, DeactivateRestartsFromAFreshState) {
  const uint32_t seed = GetParam();
  Stereo first = noise(777, seed, 1.0f), second = noise(333, seed + 1, 1.0f);
  for (const Setting& s : randomSettings(seed, 4)) {
    ReductionEffect used(nullptr), fresh(nullptr);
    apply(used, s);
    apply(fresh, s);
    run(used, first);
    used.dispatch(12, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(run(used, second), run(fresh, second));
  }
}

// In mode 0 with full mix and output, each sample must be a whole number of quantisation steps,
// and every frame that is not a multiple of the hold length repeats the previous one.
TEST_P(EffectProperties, SignalModesStayOnTheQuantisationGridAndHoldEachCapture) {
  const uint32_t seed = GetParam();
  Stereo in = noise(1000, seed, 1.0f);
  for (Setting s : randomSettings(seed, 6)) {
    s.values[0] = kModeValue[0];
    s.values[3] = s.values[4] = 1.0f;
    ReductionEffect e(nullptr);
    apply(e, s);
    const ReductionBlockValues v = deriveBlockValues(s.values[0], s.values[1], s.values[2], 1, 1);
    Stereo out = run(e, in);
    for (size_t i = 0; i < in.size(); ++i) {
      // The output is q * step rounded to float, the step itself a rounded float: at most a
      // few float ulps off the grid, far less than one step below 2^21 steps.
      const double steps = static_cast<double>(out.left[i]) * v.quantScale;
      ASSERT_NEAR(steps, nearbyint(steps), 4.0 * FLT_EPSILON * fabs(steps)) << i;
      if (i % static_cast<size_t>(v.holdLength) != 0) {
        ASSERT_EQ(out.left[i], out.left[i - 1]) << "capture not held at frame " << i;
      }
    }
  }
}

// Processing state belongs to the effect rather than to a program, so switching programs and
// request 12 with value 1 must leave its bytes untouched.
TEST_P(EffectProperties, ProgramSwitchesKeepTheState) {
  const uint32_t seed = GetParam();
  Stereo in = noise(600, seed, 1.0f);
  ReductionEffect e(nullptr);
  e.dispatch(2, 0, 1, nullptr, 0.0f);
  Stereo out(600);
  process(e, in, out, 0, 300);
  const ReductionState before = e.state;
  e.dispatch(2, 0, 4, nullptr, 0.0f);
  e.dispatch(12, 0, 1, nullptr, 0.0f);  // activate keeps it too
  EXPECT_EQ(memcmp(&before, &e.state, sizeof before), 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, EffectProperties, ::testing::Values(1u, 2u, 3u, 42u, 2024u));

}  // namespace

#if defined(BRAKKEL_HAS_MXCSR)
namespace {

// Depth 6 is 144 bits, so the step 2^-144 underflows a float; inputs of a thousand times the
// smallest subnormal, and the smallest normal times a 0.5 dry mix, must come out as zero or
// normal, never subnormal.
TEST(EffectFloatingPoint, SubnormalsCountAsZeroAndNeverComeOut) {
  const float tiny = std::numeric_limits<float>::denorm_min() * 1000.0f;
  for (int mode = 0; mode < 4; ++mode) {
    ReductionEffect e(nullptr);
    // Mix 0.5 keeps a dry path whose product would be subnormal; depth 6 makes the
    // quantisation step itself underflow.
    setAll(e, kModeValue[mode], 6.0f, 0.0f, 0.5f, 0.75f);
    Stereo in(64, tiny);
    for (size_t i = 0; i < 64; i += 2) in.right[i] = -std::numeric_limits<float>::min();
    Stereo out = run(e, in);
    for (size_t i = 0; i < 64; ++i) {
      ASSERT_NE(std::fpclassify(out.left[i]), FP_SUBNORMAL) << mode << " " << i;
      ASSERT_NE(std::fpclassify(out.right[i]), FP_SUBNORMAL) << mode << " " << i;
      ASSERT_EQ(out.left[i], 0.0f) << mode << " " << i;
    }
  }
}

TEST(EffectFloatingPoint, TheCallersStateIsRestoredAndDoesNotChangeTheOutput) {
  Stereo in = noise(512, 9, 1.3f);
  ReductionEffect reference(nullptr);
  setAll(reference, kModeValue[3], 0.37f, 0.4f, 0.6f, 0.8f);
  const Stereo expected = run(reference, in);

  // The original control word is saved here and restored before the expectations, so a failure
  // cannot leave the odd rounding mode to later tests.
  const unsigned int before = _mm_getcsr();
  // Round toward zero, flush-to-zero off, and two sticky exception flags already raised.
  const unsigned int host = (0x1F80u | 0x6000u | 0x0001u | 0x0020u);
  _mm_setcsr(host);
  ReductionEffect e(nullptr);
  setAll(e, kModeValue[3], 0.37f, 0.4f, 0.6f, 0.8f);
  Stereo out(in.size());
  process(e, in, out, 0, in.size());
  const unsigned int after = _mm_getcsr();
  _mm_setcsr(before);
  // The whole host word, sticky flags included, must come back unchanged, and the output must
  // equal the reference run made under the normal state.
  EXPECT_EQ(after, host);
  EXPECT_EQ(out, expected);
}

}  // namespace
#endif
