// The block kernels against the plain reference loop, bit for bit: random signals with
// excursions far beyond full scale and non-finite samples, random parameter rows including
// out-of-range values, program switches, deactivate, random block splits, both entries and
// every buffer layout a host may hand over.
//
// NaN outputs are compared as "both NaN": which NaN payload survives an operation depends
// on the operand order the compiler picks, which C++ leaves open.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <algorithm>
#include <limits>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "effect/FloatingPointGuard.h"
#include "effect/ReductionKernels.h"
#include "effect/ReductionProcessing.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

bool sameFloat(float a, float b) {
  if (a != a && b != b) return true;
  return memcmp(&a, &b, sizeof a) == 0;
}

::testing::AssertionResult sameState(const ReductionState& a, const ReductionState& b) {
  const float fa[6] = {a.heldLeft,      a.heldRight,       a.previousLeft,
                       a.previousRight, a.accumulatorLeft, a.accumulatorRight};
  const float fb[6] = {b.heldLeft,      b.heldRight,       b.previousLeft,
                       b.previousRight, b.accumulatorLeft, b.accumulatorRight};
  if (a.holdCounter != b.holdCounter) {
    return ::testing::AssertionFailure()
           << "holdCounter " << a.holdCounter << " vs " << b.holdCounter;
  }
  for (int i = 0; i < 6; ++i) {
    if (!sameFloat(fa[i], fb[i])) {
      return ::testing::AssertionFailure()
             << "state field " << i << ": " << fa[i] << " vs " << fb[i];
    }
  }
  return ::testing::AssertionSuccess();
}

// How one block's buffers are laid out. Each processing path gets its own copy of the same
// memory image, laid out the same way.
enum class Layout { separate, inPlace, crossed, sharedInput, sharedOutput, shifted };

struct Image {
  std::vector<float> memory;  // 4 regions of `capacity` samples
  size_t capacity;
  float* region(int i) { return memory.data() + capacity * static_cast<size_t>(i); }
};

struct Buffers {
  float* inputs[2];
  float* outputs[2];
};

Buffers lay(Image& image, Layout layout) {
  float* a = image.region(0);
  float* b = image.region(1);
  float* c = image.region(2);
  float* d = image.region(3);
  switch (layout) {
    case Layout::separate: return {{a, b}, {c, d}};
    case Layout::inPlace: return {{a, b}, {a, b}};
    case Layout::crossed: return {{a, b}, {b, a}};          // each output is the other input
    case Layout::sharedInput: return {{a, a}, {c, d}};      // one mono buffer feeds both
    case Layout::sharedOutput: return {{a, b}, {c, c}};     // both outputs land in one buffer
    case Layout::shifted: return {{a, b}, {a + 1, b + 3}};  // overlapping, not the same
  }
  return {{a, b}, {c, d}};
}

// Samples: mostly audio-like, some far beyond full scale, a few special values.
float randomSample(std::mt19937& rng) {
  static const float specials[] = {0.0f,   -0.0f,  kInf,    -kInf,      kNaN,        1e30f,
                                   -1e30f, 128.0f, -128.0f, 127.99999f, -128.00002f, 2e9f,
                                   -2e9f,  1e-40f, -1e-40f, 1.0f,       -1.0f};
  const uint32_t pick = rng() % 1000;
  if (pick < 5) return specials[rng() % (sizeof specials / sizeof specials[0])];
  if (pick < 60) return std::uniform_real_distribution<float>(-300.0f, 300.0f)(rng);
  if (pick < 200) return std::uniform_real_distribution<float>(-4.0f, 4.0f)(rng);
  return std::uniform_real_distribution<float>(-1.0f, 1.0f)(rng);
}

// A parameter row; mostly sensible, sometimes out of range or non-finite.
struct Row {
  float values[5];
};

Row randomRow(std::mt19937& rng) {
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  static const float modes[] = {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f};
  static const float oddDepths[] = {0.0f, 0.5f, 1.0f, 1.4f, -0.5f, -8.0f, 9.0f, kNaN, 0.3333333f};
  static const float oddDividers[] = {0.0f, 0.22f, 1.0f, 2.0f, 1e30f, kNaN, 0.1f, 0.147428f};
  static const float oddGains[] = {0.0f, 1.0f, -1.0f, 3.5f, kNaN, kInf, -0.0f};
  Row row;
  const uint32_t m = rng() % 20;
  row.values[0] =
      m < 16 ? modes[m % 4]
             : (m < 19 ? unit(rng) : std::uniform_real_distribution<float>(-0.4f, 1.1f)(rng));
  row.values[1] = rng() % 5 == 0 ? oddDepths[rng() % 9] : unit(rng);
  row.values[2] = rng() % 5 == 0 ? oddDividers[rng() % 8] : unit(rng) * unit(rng);
  for (int p = 3; p < 5; ++p) row.values[p] = rng() % 8 == 0 ? oddGains[rng() % 7] : unit(rng);
  return row;
}

ReductionBlockValues derive(const Row& r) {
  return deriveBlockValues(r.values[0], r.values[1], r.values[2], r.values[3], r.values[4]);
}

// A processing path under test: the dispatching entry, or one kernel called directly (only
// for what it takes: a mode, frames, a hold length and no partial overlap).
struct Path {
  const char* name;
  ReductionKernel kernel;  // null: processReductionBlock
};

void runPath(const Path& path, ReductionState& state, const ReductionBlockValues& values,
             const Buffers& b, int32_t frames, bool adding) {
  if (path.kernel == nullptr) {
    processReductionBlock(state, values, b.inputs, b.outputs, frames, adding);
  } else if (values.modeIndex >= 0 && values.modeIndex <= 3 && frames > 0) {
    path.kernel(state, values, b.inputs[0], b.inputs[1], b.outputs[0], b.outputs[1], frames,
                adding);
  }
}

std::vector<Path> paths() {
  std::vector<Path> result = {{"dispatch", nullptr}, {"sse2", reductionKernelSse2}};
#if defined(BRAKKEL_HAS_AVX2_KERNEL)
  if (reductionKernelAvx2Runs()) result.push_back({"avx2", reductionKernelAvx2});
#endif
  return result;
}

// One long random session, the same for the reference and for `path`.
void compareSession(const Path& path, uint32_t seed, bool guardedFloatingPoint) {
  std::mt19937 rng(seed);
  const size_t capacity = 1100;
  std::vector<Row> programs;
  for (int i = 0; i < 5; ++i) programs.push_back(randomRow(rng));
  size_t program = 0;
  ReductionState expectedState, actualState;
  for (int block = 0; block < 400; ++block) {
    const uint32_t event = rng() % 20;
    if (event == 0) {
      expectedState = actualState = ReductionState();  // deactivate
    } else if (event < 3) {
      program = rng() % programs.size();  // program switch
    } else if (event < 8) {
      programs[program].values[rng() % 5] = randomRow(rng).values[rng() % 5];  // automation
    }
    const ReductionBlockValues values = derive(programs[program]);
    const uint32_t sizePick = rng() % 10;
    const int32_t frames = sizePick == 0  ? static_cast<int32_t>(rng() % 3)  // 0, 1 or 2
                           : sizePick < 4 ? static_cast<int32_t>(rng() % 16 + 1)
                                          : static_cast<int32_t>(rng() % 1000 + 1);
    const bool adding = rng() % 3 == 0;
    Layout layout = static_cast<Layout>(rng() % 6);
    if (path.kernel != nullptr && layout == Layout::shifted) layout = Layout::separate;

    Image expectedImage{std::vector<float>(capacity * 4), capacity};
    for (float& x : expectedImage.memory) x = randomSample(rng);
    Image actualImage = expectedImage;
    const Buffers expectedBuffers = lay(expectedImage, layout);
    const Buffers actualBuffers = lay(actualImage, layout);
    const auto runBoth = [&] {
      // Kernels are not called for blocks without a mode or frames; the reference is not
      // either, then.
      if (path.kernel == nullptr ||
          (values.modeIndex >= 0 && values.modeIndex <= 3 && frames > 0)) {
        processReductionBlockReference(expectedState, values, expectedBuffers.inputs,
                                       expectedBuffers.outputs, frames, adding);
      }
      runPath(path, actualState, values, actualBuffers, frames, adding);
    };
    if (guardedFloatingPoint) {
      const FloatingPointGuard guard;
      runBoth();
    } else {
      runBoth();
    }
    for (size_t i = 0; i < expectedImage.memory.size(); ++i) {
      ASSERT_TRUE(sameFloat(expectedImage.memory[i], actualImage.memory[i]))
          << path.name << " seed " << seed << " block " << block << " (frames " << frames
          << ", mode " << values.modeIndex << ", hold " << values.holdLength << ", adding "
          << adding << ", layout " << static_cast<int>(layout) << "): sample " << i << " "
          << expectedImage.memory[i] << " vs " << actualImage.memory[i];
    }
    ASSERT_TRUE(sameState(expectedState, actualState))
        << path.name << " seed " << seed << " block " << block;
  }
}

class FastPathProperties : public ::testing::TestWithParam<uint32_t> {};

TEST_P(FastPathProperties, EveryPathEqualsTheReferenceBitForBit) {
  for (const Path& path : paths()) {
    compareSession(path, GetParam(), false);
    compareSession(path, GetParam() + 1000, true);  // flush-to-zero, as the effect runs
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, FastPathProperties,
                         ::testing::Values(1u, 2u, 3u, 42u, 2024u, 90210u));

// The edges of the truncation, in every mode and at hold lengths 1, 2 and 5 (a run of
// captures, a period split by every block, a period with a tail): depth 1 puts 128.0 exactly
// on 2^31, and huge or non-finite samples saturate or give 0. With mix and output at 100 %,
// at mix 100 % alone and at output 0 (dry gain 0, wet gain 1, above 0 and +0), where the
// kernels may drop terms, and with both gains in play.
TEST(FastPath, TruncationEdgesMatchTheReference) {
  const float edges[] = {128.0f,      -128.0f, 127.99999f, -128.00002f, 127.99998f, 1e30f,
                         -1e30f,      kInf,    -kInf,      kNaN,        -0.0f,      0.0f,
                         0.49999997f, 0.5f,    -0.5f,      6e-8f,       -6e-8f,     255.99998f};
  const size_t n = sizeof edges / sizeof edges[0];
  for (const Path& path : paths()) {
    for (float mode : {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f}) {
      for (float divider : {0.0f, 0.13f, 0.25f}) {  // hold lengths 1, 2, 5
        for (float depth : {1.0f, 0.5f, 0.0f}) {
          for (const auto& gains :
               {std::pair<float, float>{0.75f, 0.9f}, {1.0f, 1.0f}, {1.0f, 0.5f}, {0.6f, 0.0f}}) {
            const ReductionBlockValues values =
                deriveBlockValues(mode, depth, divider, gains.first, gains.second);
            ReductionState expectedState, actualState;
            for (int32_t split : {1, 3, 64}) {
              std::vector<float> inL(edges, edges + n), inR(edges, edges + n);
              std::reverse(inR.begin(), inR.end());
              std::vector<float> expL(n), expR(n), actL(n), actR(n);
              for (size_t pos = 0; pos < n; pos += static_cast<size_t>(split)) {
                const int32_t frames = static_cast<int32_t>(std::min<size_t>(split, n - pos));
                float* in[2] = {inL.data() + pos, inR.data() + pos};
                float* exp[2] = {expL.data() + pos, expR.data() + pos};
                float* act[2] = {actL.data() + pos, actR.data() + pos};
                processReductionBlockReference(expectedState, values, in, exp, frames, false);
                runPath(path, actualState, values, {{in[0], in[1]}, {act[0], act[1]}}, frames,
                        false);
              }
              for (size_t i = 0; i < n; ++i) {
                ASSERT_TRUE(sameFloat(expL[i], actL[i]) && sameFloat(expR[i], actR[i]))
                    << path.name << " mode " << mode << " divider " << divider << " depth " << depth
                    << " split " << split << " mix " << gains.first << " output " << gains.second
                    << " frame " << i << ": " << expL[i] << "/" << expR[i] << " vs " << actL[i]
                    << "/" << actR[i];
              }
              ASSERT_TRUE(sameState(expectedState, actualState)) << path.name;
            }
          }
        }
      }
    }
  }
}

}  // namespace

namespace {

// Accumulator states a fresh instance never reaches (-0, subnormal, non-finite), set
// directly: the kernels must not rely on their absence, with or without
// denormals-are-zero (under which a subnormal reads as a zero of its sign).
TEST(FastPath, UnusualAccumulatorStatesMatchTheReference) {
  const float inputs[] = {-1e-5f, 1e-5f, 0.0f, -0.0f, 0.3f, -0.3f, -2e-5f, 1e-40f};
  const size_t n = sizeof inputs / sizeof inputs[0];
  for (const Path& path : paths()) {
    for (float acc : {-0.0f, -1e-40f, 1e-40f, kNaN, kInf, -kInf}) {
      for (float mode : {2.0f / 3.0f, 1.0f}) {
        for (float divider : {0.0f, 0.22f}) {
          for (bool guarded : {false, true}) {
            const ReductionBlockValues values = deriveBlockValues(mode, 0.5f, divider, 1.0f, 0.0f);
            ReductionState expectedState;
            expectedState.accumulatorLeft = acc;
            expectedState.accumulatorRight = -acc;
            expectedState.heldLeft = expectedState.heldRight = 1e-5f;
            ReductionState actualState = expectedState;
            std::vector<float> inL(inputs, inputs + n), inR(inL.rbegin(), inL.rend());
            std::vector<float> expL(n), expR(n), actL(n), actR(n);
            float* in[2] = {inL.data(), inR.data()};
            float* exp[2] = {expL.data(), expR.data()};
            float* act[2] = {actL.data(), actR.data()};
            const auto runBoth = [&] {
              processReductionBlockReference(expectedState, values, in, exp,
                                             static_cast<int32_t>(n), false);
              runPath(path, actualState, values, {{in[0], in[1]}, {act[0], act[1]}},
                      static_cast<int32_t>(n), false);
            };
            if (guarded) {
              const FloatingPointGuard guard;
              runBoth();
            } else {
              runBoth();
            }
            for (size_t i = 0; i < n; ++i) {
              ASSERT_TRUE(sameFloat(expL[i], actL[i]) && sameFloat(expR[i], actR[i]))
                  << path.name << " accumulator " << acc << " mode " << mode << " divider "
                  << divider << " guarded " << guarded << " frame " << i;
            }
            ASSERT_TRUE(sameState(expectedState, actualState))
                << path.name << " accumulator " << acc << " mode " << mode << " guarded "
                << guarded;
          }
        }
      }
    }
  }
}

}  // namespace

namespace {

// The block's power of two is remembered from block to block; whatever came before, and
// with two threads deriving different depths at once, it is what pow gives.
TEST(FastPath, QuantScaleIsPowForEveryDepthWhateverCameBefore) {
  const auto expected = [](float depth) {
    return static_cast<float>(pow(2.0, static_cast<double>(depth) * 24.0));
  };
  const float depths[] = {0.5f, 0.5f, 0.3333333f, 0.5f,        kNaN,  kNaN, 1.0f,   -0.0f,
                          0.0f, 2.0f, 0.3333333f, 0.33333334f, -3.0f, 0.0f, 1e-45f, 0.0f};
  for (float depth : depths) {
    ASSERT_TRUE(sameFloat(deriveBlockValues(0, depth, 0, 1, 1).quantScale, expected(depth)))
        << depth;
  }
  const auto derive = [&expected](float a, float b, bool* ok) {
    for (int i = 0; i < 20000 && *ok; ++i) {
      const float depth = i % 3 ? a : b;
      *ok = sameFloat(deriveBlockValues(0, depth, 0, 1, 1).quantScale, expected(depth));
    }
  };
  bool ok1 = true, ok2 = true;
  std::thread t1(derive, 0.25f, 0.3333333f, &ok1), t2(derive, 0.7f, 0.5f, &ok2);
  t1.join();
  t2.join();
  EXPECT_TRUE(ok1 && ok2);
}

}  // namespace
