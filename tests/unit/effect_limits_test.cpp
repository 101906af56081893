// Parameter values no host should send (NaN, infinities, huge and far negative values): the
// effect stores them as sent, and its processing still gives finite output, counting NaN as
// 0 and holding "Bit Depth" within +-5 and the two levels within +-1e6.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <limits>
#include <random>
#include <vector>

#include "effect/ReductionEffect.h"

namespace {

constexpr float kModeValue[4] = {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f};
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

struct Stereo {
  std::vector<float> left, right;
};

Stereo noise(size_t n, uint32_t seed, float amplitude) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-amplitude, amplitude);
  Stereo s{std::vector<float>(n), std::vector<float>(n)};
  for (size_t i = 0; i < n; ++i) {
    s.left[i] = dist(rng);
    s.right[i] = dist(rng);
  }
  return s;
}

Stereo run(ReductionEffect& e, const Stereo& in) {
  Stereo out{std::vector<float>(in.left.size()), std::vector<float>(in.left.size())};
  float* inputs[2] = {const_cast<float*>(in.left.data()), const_cast<float*>(in.right.data())};
  float* outputs[2] = {out.left.data(), out.right.data()};
  e.processReplace(inputs, outputs, static_cast<int32_t>(in.left.size()));
  return out;
}

// Runs `in` through a fresh effect in `mode` with divider 0.3, after `setUp`.
template <typename SetUp>
Stereo runWith(int mode, const Stereo& in, SetUp setUp) {
  ReductionEffect e(nullptr);
  e.setParameter(ReductionEffect::mode, kModeValue[mode]);
  e.setParameter(ReductionEffect::sampleDivider, 0.3f);
  setUp(e);
  return run(e, in);
}

bool sameBits(const Stereo& a, const Stereo& b) {
  return memcmp(a.left.data(), b.left.data(), a.left.size() * 4) == 0 &&
         memcmp(a.right.data(), b.right.data(), a.right.size() * 4) == 0;
}

TEST(EffectLimits, EveryValueNoHostShouldSendGivesFiniteOutput) {
  const float values[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, -6.0f, 1e-40f};
  const ReductionEffect::Parameter levels[] = {ReductionEffect::bitDepth, ReductionEffect::mixLevel,
                                               ReductionEffect::outputLevel};
  for (float amplitude : {1.0f, 100.0f}) {
    const Stereo in = noise(300, 11, amplitude);
    for (int mode = 0; mode < 4; ++mode) {
      for (float value : values) {
        // Each of depth, mix and output alone, then all three together.
        for (int target = -1; target < 3; ++target) {
          const Stereo out = runWith(mode, in, [&](ReductionEffect& e) {
            for (int i = 0; i < 3; ++i) {
              if (target < 0 || i == target) e.setParameter(levels[i], value);
            }
          });
          for (size_t i = 0; i < in.left.size(); ++i) {
            ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i]))
                << "mode " << mode << ", value " << value << ", target " << target << ", amplitude "
                << amplitude << ", frame " << i;
          }
        }
      }
    }
  }
}

TEST(EffectLimits, NaNCountsAsZeroAndBeyondTheLimitsAsTheLimit) {
  const Stereo in = noise(300, 12, 1.5f);
  const struct {
    ReductionEffect::Parameter parameter;
    float sent, equivalent;
  } cases[] = {
      {ReductionEffect::bitDepth, kNaN, 0.0f},     {ReductionEffect::bitDepth, -1e30f, -5.0f},
      {ReductionEffect::bitDepth, -kInf, -5.0f},   {ReductionEffect::bitDepth, kInf, 5.0f},
      {ReductionEffect::mixLevel, kNaN, 0.0f},     {ReductionEffect::mixLevel, 1e30f, 1e6f},
      {ReductionEffect::outputLevel, kNaN, 0.0f},  {ReductionEffect::outputLevel, -kInf, -1e6f},
      {ReductionEffect::outputLevel, 1e30f, 1e6f},
  };
  for (const auto& c : cases) {
    for (int mode = 0; mode < 4; ++mode) {
      const Stereo sent = runWith(mode, in, [&](ReductionEffect& e) {
        e.setParameter(c.parameter, c.sent);
        // Stored exactly as sent, whatever the processing makes of it.
        const float back = e.getParameter(c.parameter);
        EXPECT_EQ(memcmp(&back, &c.sent, sizeof back), 0);
      });
      const Stereo equivalent =
          runWith(mode, in, [&](ReductionEffect& e) { e.setParameter(c.parameter, c.equivalent); });
      EXPECT_TRUE(sameBits(sent, equivalent))
          << "parameter " << c.parameter << " = " << c.sent << ", mode " << mode;
    }
  }
}

TEST(EffectLimits, ValuesWithinTheLimitsFollowTheFormulas) {
  const Stereo in = noise(64, 13, 1.0f);
  // Mix 0: the output is outputValue x input, for a level of 3 as for any other.
  const Stereo louder = runWith(0, in, [](ReductionEffect& e) {
    e.setParameter(ReductionEffect::mixLevel, 0.0f);
    e.setParameter(ReductionEffect::outputLevel, 3.0f);
  });
  for (size_t i = 0; i < in.left.size(); ++i) EXPECT_EQ(louder.left[i], in.left[i] * 3.0f) << i;
  // Depth -1 (-24 bits): a step of 2^24, so every sample here quantises to 0.
  const Stereo coarse =
      runWith(0, in, [](ReductionEffect& e) { e.setParameter(ReductionEffect::bitDepth, -1.0f); });
  for (size_t i = 0; i < in.left.size(); ++i) EXPECT_EQ(coarse.left[i], 0.0f) << i;
}

}  // namespace
