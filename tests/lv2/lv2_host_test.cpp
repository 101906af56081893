// The bundle's library driven the way LV2 hosts drive it: loaded with dlopen, instantiated at
// extreme rates, blocks of 0, 1 and 16384 frames, in place, controls changed every block and
// set out of range, to NaN and infinities, the bypass switched, activate/deactivate cycles,
// 64 instances at once. The suite runs in the plain and the sanitizer trees.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "lv2/BrakkelLv2.h"

namespace {

using Controls =
    std::array<float, ReductionEffect::kParameterCount>;  // mode bits divider mix output

const Controls kDefault = {1, 12, 1, 100, 100};
// Every mode, hold lengths from 1 to 65, fractional bits, dry and wet.
const Controls kSettings[] = {
    {1, 12, 1, 100, 100}, {2, 8, 6, 80, 90},      {3, 4.5f, 35, 50, 100}, {4, 16, 65, 100, 70},
    {3, 1, 2, 0, 100},    {4, 6.75f, 12, 30, 55}, {2, 24, 64, 100, 100},  {1, 0, 3, 100, 100},
};
// The same settings as the effect's normalised values, worked out by hand: mode m selects
// index trunc(3.99 v) = m - 1; bits b is b / 24; a hold length n takes any v with
// trunc(64 v² + 1) = n (v² within [(n - 1) / 64, n / 64)); percent p is p / 100.
const Controls kSettingsNormalised[] = {
    {0.0f, 0.5f, 0.0f, 1.0f, 1.0f},       {0.3f, 1.0f / 3, 0.29f, 0.8f, 0.9f},
    {0.6f, 0.1875f, 0.735f, 0.5f, 1.0f},  {1.0f, 2.0f / 3, 1.0f, 1.0f, 0.7f},
    {0.6f, 1.0f / 24, 0.15f, 0.0f, 1.0f}, {0.9f, 0.28125f, 0.42f, 0.3f, 0.55f},
    {0.4f, 1.0f, 0.995f, 1.0f, 1.0f},     {0.2f, 0.0f, 0.2f, 1.0f, 1.0f},
};

class Bundle {
 public:
  Bundle() {
    library_ = dlopen("./brakkel.lv2/brakkel.so", RTLD_NOW | RTLD_LOCAL);
    if (!library_) return;
    using Entry = const LV2_Descriptor* (*)(uint32_t);
    entry_ = reinterpret_cast<Entry>(dlsym(library_, "lv2_descriptor"));
  }
  ~Bundle() {
    if (library_) dlclose(library_);
  }
  const LV2_Descriptor* descriptor(uint32_t index) const {
    return entry_ ? entry_(index) : nullptr;
  }

 private:
  void* library_ = nullptr;
  const LV2_Descriptor* (*entry_)(uint32_t) = nullptr;
};

// Hosts offer a list of features, empty here; never a null one.
const LV2_Feature* const kNoFeatures[] = {nullptr};

const LV2_Descriptor* plugin() {
  static Bundle bundle;
  return bundle.descriptor(0);
}

// Stereo noise with a few loud samples, from a fixed seed.
std::vector<float> noise(size_t frames, uint32_t seed) {
  std::vector<float> samples(frames * 2);
  for (float& s : samples) {
    seed = seed * 1664525u + 1013904223u;
    s = static_cast<float>(static_cast<int32_t>(seed) / 2147483648.0);
  }
  for (size_t i = 0; i < samples.size(); i += 997) samples[i] *= 3.0f;
  return samples;
}

// One instance with its own buffers. Output is collected left channel first, then right.
class Instance {
 public:
  Instance(double rate, bool inPlace) : inPlace_(inPlace) {
    handle_ = plugin()->instantiate(plugin(), rate, "./brakkel.lv2/", kNoFeatures);
    controls_ = kDefault;
    for (int32_t i = 0; i < ReductionEffect::kParameterCount; ++i) {
      plugin()->connect_port(handle_, brakkellv2::firstControl + i, &controls_[i]);
    }
    plugin()->connect_port(handle_, brakkellv2::enabled, &enabled);
    plugin()->activate(handle_);
  }
  ~Instance() {
    plugin()->deactivate(handle_);
    plugin()->cleanup(handle_);
  }
  bool valid() const { return handle_ != nullptr; }
  Controls& controls() { return controls_; }
  LV2_Handle handle() { return handle_; }

  // Runs `frames` frames of `input` (interleaved) from frame `from`.
  void run(const std::vector<float>& input, size_t from, uint32_t frames) {
    for (auto* buffer : {&inL_, &inR_, &outL_, &outR_}) buffer->assign(frames + 1, -7.0f);
    for (uint32_t n = 0; n < frames; ++n) {
      inL_[n] = input[(from + n) * 2];
      inR_[n] = input[(from + n) * 2 + 1];
    }
    float* outL = inPlace_ ? inL_.data() : outL_.data();
    float* outR = inPlace_ ? inR_.data() : outR_.data();
    plugin()->connect_port(handle_, brakkellv2::leftIn, inL_.data());
    plugin()->connect_port(handle_, brakkellv2::rightIn, inR_.data());
    plugin()->connect_port(handle_, brakkellv2::leftOut, outL);
    plugin()->connect_port(handle_, brakkellv2::rightOut, outR);
    plugin()->run(handle_, frames);
    // Nothing is written past the block.
    EXPECT_EQ(outL[frames], -7.0f);
    EXPECT_EQ(outR[frames], -7.0f);
    left.insert(left.end(), outL, outL + frames);
    right.insert(right.end(), outR, outR + frames);
  }

  std::vector<float> output() const {
    std::vector<float> all = left;
    all.insert(all.end(), right.begin(), right.end());
    return all;
  }

  std::vector<float> left, right;
  float enabled = 1.0f;

 private:
  bool inPlace_;
  LV2_Handle handle_ = nullptr;
  Controls controls_;
  std::vector<float> inL_, inR_, outL_, outR_;
};

// Renders `input` in blocks, with the settings of block b from settings[b % count].
std::vector<float> render(double rate, bool inPlace, const std::vector<uint32_t>& blocks,
                          const std::vector<Controls>& settings, const std::vector<float>& input) {
  Instance instance(rate, inPlace);
  EXPECT_TRUE(instance.valid());
  if (!instance.valid()) return {};
  size_t at = 0;
  for (size_t b = 0; b < blocks.size(); ++b) {
    instance.controls() = settings[b % settings.size()];
    instance.run(input, at, blocks[b]);
    at += blocks[b];
  }
  return instance.output();
}

bool allFinite(const std::vector<float>& samples) {
  for (float s : samples) {
    if (!isfinite(s)) return false;
  }
  return true;
}

TEST(Lv2Host, TheLibraryOffersOnePluginAndRefusesRatesThatAreNone) {
  ASSERT_NE(plugin(), nullptr) << dlerror();
  EXPECT_STREQ(plugin()->URI, brakkellv2::kPluginUri);
  Bundle bundle;
  EXPECT_EQ(bundle.descriptor(1), nullptr);
  for (double rate : {0.0, -44100.0, static_cast<double>(NAN), static_cast<double>(INFINITY)}) {
    EXPECT_EQ(plugin()->instantiate(plugin(), rate, "./brakkel.lv2/", kNoFeatures), nullptr)
        << rate;
  }
  for (double rate : {8000.0, 384000.0}) {
    LV2_Handle handle = plugin()->instantiate(plugin(), rate, "./brakkel.lv2/", kNoFeatures);
    EXPECT_NE(handle, nullptr) << rate;
    if (handle) plugin()->cleanup(handle);
  }
}

TEST(Lv2Host, BlocksOfZeroOneAndManyFramesGiveWhatOneBlockGives) {
  ASSERT_NE(plugin(), nullptr);
  const std::vector<uint32_t> split = {0, 1, 16384, 0, 1, 7, 16384, 3, 0, 2000};
  uint32_t total = 0;
  for (uint32_t b : split) total += b;
  const std::vector<float> input = noise(total, 5);
  for (double rate : {8000.0, 384000.0}) {
    for (const Controls& settings : kSettings) {
      const std::vector<float> whole = render(rate, false, {total}, {settings}, input);
      EXPECT_EQ(render(rate, false, split, {settings}, input), whole)
          << "mode " << settings[0] << ", divider " << settings[2];
      EXPECT_EQ(render(rate, true, split, {settings}, input), whole)
          << "in place, mode " << settings[0] << ", divider " << settings[2];
      EXPECT_TRUE(allFinite(whole));
    }
  }
}

// The ports reach the effect's parameters: the same blocks through the effect directly, set
// with the normalised values worked out by hand.
TEST(Lv2Host, ControlsChangedEveryBlockActAsTheEffectsParameters) {
  ASSERT_NE(plugin(), nullptr);
  const std::vector<uint32_t> blocks = {1, 64, 0, 333, 16384, 5, 700, 64, 1, 4000};
  std::vector<Controls> settings(std::begin(kSettings), std::end(kSettings));
  uint32_t total = 0;
  for (uint32_t b : blocks) total += b;
  const std::vector<float> input = noise(total, 11);

  ReductionEffect effect(nullptr, ReductionEffect::withoutEditor);
  std::vector<float> left, right;
  size_t at = 0;
  for (size_t b = 0; b < blocks.size(); ++b) {
    for (int32_t i = 0; i < ReductionEffect::kParameterCount; ++i) {
      effect.setParameter(i, kSettingsNormalised[b % settings.size()][i]);
    }
    std::vector<float> l(blocks[b]), r(blocks[b]);
    for (uint32_t n = 0; n < blocks[b]; ++n) {
      l[n] = input[(at + n) * 2];
      r[n] = input[(at + n) * 2 + 1];
    }
    float* io[2] = {l.data(), r.data()};
    effect.processReplace(io, io, static_cast<int32_t>(blocks[b]));
    left.insert(left.end(), l.begin(), l.end());
    right.insert(right.end(), r.begin(), r.end());
    at += blocks[b];
  }
  left.insert(left.end(), right.begin(), right.end());

  EXPECT_EQ(render(48000.0, false, blocks, settings, input), left);
  EXPECT_EQ(render(48000.0, true, blocks, settings, input), left);
}

// A few settings through to the samples by hand. Hold: q = trunc(2^bits × x), out =
// q / 2^bits × mix × output + (output − mix × output) × x; delta hold quantises the change
// against a running sum; a hold length of 2 repeats every other frame.
TEST(Lv2Host, SamplesWorkedOutByHand) {
  ASSERT_NE(plugin(), nullptr);
  struct Row {
    const char* what;
    Controls controls;
    std::vector<float> in;  // both channels
    std::vector<float> out;
  };
  const Row rows[] = {
      // 2 bits: steps of 1/4; wet 0.5 × 0.5 = 0.25, dry 0.5 − 0.25 = 0.25.
      {"I, 2 bits, mix 50, output 50",
       {1, 2, 1, 50, 50},
       {0.3f, -0.8f, 0.99f, 0.0f},
       {0.0625f + 0.25f * 0.3f, -0.1875f + 0.25f * -0.8f, 0.1875f + 0.25f * 0.99f, 0.0f}},
      // 1 bit: steps of 1/2; captures at frames 0 and 2.
      {"I, 1 bit, hold 2",
       {1, 1, 2, 100, 100},
       {0.7f, 0.2f, -0.6f, 0.9f},
       {0.5f, 0.5f, -0.5f, -0.5f}},
      // Mix 0: the input at the output level, whatever the quantiser does.
      {"mix 0, output 25",
       {2, 3, 7, 0, 25},
       {0.8f, -0.5f, 0.123f},
       {0.2f, -0.125f, 0.123f * 0.25f}},
      // 3 bits: steps of 1/8 toward the source: 0.3 → +2 steps, 0.3 → none, −0.1 → −2 steps.
      {"III, 3 bits", {3, 3, 1, 100, 100}, {0.3f, 0.3f, -0.1f}, {0.25f, 0.25f, 0.0f}},
  };
  for (const Row& row : rows) {
    std::vector<float> interleaved;
    for (float x : row.in) interleaved.insert(interleaved.end(), {x, x});
    const std::vector<float> out =
        render(44100.0, false, {static_cast<uint32_t>(row.in.size())}, {row.controls}, interleaved);
    std::vector<float> expected = row.out;
    expected.insert(expected.end(), row.out.begin(), row.out.end());
    EXPECT_EQ(out, expected) << row.what;
  }
}

// Every control is held to its port's declared range, whatever the host sends: out of range,
// NaN (the minimum) and infinities act as the nearest setting in range. Mode and hold length
// also take the nearest whole number.
TEST(Lv2Host, ControlsOutsideTheirRangeActAsTheNearestSettingInRange) {
  ASSERT_NE(plugin(), nullptr);
  const float inf = INFINITY, nan = NAN;
  struct Case {
    int32_t parameter;
    float sent;
    float actsAs;
  };
  const Case cases[] = {
      {ReductionEffect::mode, nan, 1},
      {ReductionEffect::mode, inf, 4},
      {ReductionEffect::mode, -inf, 1},
      {ReductionEffect::mode, 0, 1},
      {ReductionEffect::mode, 2.4f, 2},
      {ReductionEffect::mode, 2.6f, 3},
      {ReductionEffect::sampleDivider, nan, 1},
      {ReductionEffect::sampleDivider, inf, 65},
      {ReductionEffect::sampleDivider, -inf, 1},
      {ReductionEffect::sampleDivider, 1e9f, 65},
      {ReductionEffect::sampleDivider, 6.6f, 7},
      {ReductionEffect::bitDepth, nan, 0},
      {ReductionEffect::bitDepth, inf, 24},
      {ReductionEffect::bitDepth, -inf, 0},
      {ReductionEffect::bitDepth, 30, 24},
      {ReductionEffect::bitDepth, -3, 0},
      {ReductionEffect::mixLevel, nan, 0},
      {ReductionEffect::mixLevel, -inf, 0},
      {ReductionEffect::mixLevel, 150, 100},
      {ReductionEffect::mixLevel, -0.5f, 0},
      {ReductionEffect::outputLevel, nan, 0},
      {ReductionEffect::outputLevel, inf, 100},
      {ReductionEffect::outputLevel, 10000, 100},
      {ReductionEffect::outputLevel, 1e30f, 100},
      {ReductionEffect::outputLevel, -7, 0},
  };
  const std::vector<uint32_t> blocks = {1, 500, 16384};
  const std::vector<float> input = noise(16885, 3);
  for (const Case& c : cases) {
    for (const Controls& base : {kSettings[1], kSettings[2], kSettings[5]}) {
      Controls sent = base, actsAs = base;
      sent[c.parameter] = c.sent;
      actsAs[c.parameter] = c.actsAs;
      const std::vector<float> out = render(44100.0, false, blocks, {sent}, input);
      EXPECT_EQ(out, render(44100.0, false, blocks, {actsAs}, input))
          << "parameter " << c.parameter << " = " << c.sent;
      EXPECT_TRUE(allFinite(out)) << "parameter " << c.parameter << " = " << c.sent;
    }
  }
  // And no gain beyond unity: the noise's loudest samples are 3, so no output exceeds 3.
  Controls loud = kSettings[0];
  loud[ReductionEffect::outputLevel] = 1e30f;
  for (float s : render(44100.0, false, blocks, {loud}, input)) ASSERT_LE(fabsf(s), 3.0f);
}

TEST(Lv2Host, ActivateStartsFromAClearedState) {
  ASSERT_NE(plugin(), nullptr);
  const std::vector<float> input = noise(3000, 17);
  for (const Controls& settings : {kSettings[2], kSettings[3], kSettings[5]}) {
    Instance fresh(44100.0, false);
    fresh.controls() = settings;
    fresh.run(input, 0, 3000);

    Instance cycled(44100.0, false);
    cycled.controls() = settings;
    for (int cycle = 0; cycle < 4; ++cycle) {
      cycled.left.clear();
      cycled.right.clear();
      cycled.run(input, 0, 1234);
      cycled.run(input, 1234, 3000 - 1234);
      EXPECT_EQ(cycled.output(), fresh.output()) << "cycle " << cycle;
      plugin()->deactivate(cycled.handle());
      if (cycle % 2) plugin()->activate(cycled.handle());  // activate twice in a row too
      plugin()->activate(cycled.handle());
    }
  }
}

// The bypass (lv2:enabled) fades over 10 ms both ways: a constant input through settings
// that silence it steps by at most 1/480 of the difference per frame at 48 kHz, also when
// switched back halfway; the ends are exactly the effect's output and exactly the input.
TEST(Lv2Host, BypassFadesWithoutAClick) {
  ASSERT_NE(plugin(), nullptr);
  constexpr uint32_t kFade = 480;
  constexpr float kLevel = 0.5f;
  const std::vector<float> input(2 * 20 * kFade, kLevel);
  for (bool inPlace : {false, true}) {
    Instance instance(48000.0, inPlace);
    instance.controls() = {1, 12, 1, 100, 0};  // output 0: the effect gives silence
    // On, off for a whole fade and more, on again for half a fade, off, on to the end.
    const struct {
      float enabled;
      uint32_t frames;
    } steps[] = {{1, 1000}, {0, 1000}, {1, 240}, {0, 100}, {1, 3000}};
    size_t at = 0;
    for (const auto& step : steps) {
      instance.enabled = step.enabled;
      for (uint32_t done = 0; done < step.frames; done += 20) {
        instance.run(input, at, 20);
        at += 20;
      }
    }
    const std::vector<float>& out = instance.left;
    EXPECT_EQ(instance.right, out);
    float largestStep = 0.0f;
    for (size_t n = 1; n < out.size(); ++n)
      largestStep = std::max(largestStep, fabsf(out[n] - out[n - 1]));
    EXPECT_LE(largestStep, kLevel / kFade * 1.0001f) << (inPlace ? "in place" : "");
    EXPECT_GE(largestStep, kLevel / kFade * 0.9999f) << "no fade at all";
    // The ends, exactly: silence before, the input once the fade is over, silence at the end.
    for (size_t n = 0; n < 1000; ++n) ASSERT_EQ(out[n], 0.0f) << n;
    EXPECT_GT(out[1000], 0.0f) << "the fade starts at once";
    EXPECT_LT(out[1000 + kFade - 2], kLevel);
    for (size_t n = 1000 + kFade - 1; n < 2000; ++n) ASSERT_EQ(out[n], kLevel) << n;
    // Half way back up (240 frames), then down again: it turns where it stands.
    EXPECT_NEAR(out[2000 + 239], kLevel / 2, 1e-6f);
    EXPECT_NEAR(out[2240 + 99], kLevel / 2 + 100 * kLevel / kFade, 1e-6f);
    for (size_t n = 2340 + 340; n < out.size(); ++n) ASSERT_EQ(out[n], 0.0f) << n;
  }
}

// The effect keeps running while bypassed: once the fade back is over, the output is bit for
// bit what it would have been without the bypass; while bypassed it is the input itself.
TEST(Lv2Host, BypassEndsExactlyOnTheInputAndOnTheEffect) {
  ASSERT_NE(plugin(), nullptr);
  constexpr uint32_t kFade = 441;  // 10 ms at 44.1 kHz
  const std::vector<uint32_t> blocks = {700, 1, 2000, 333, 4000, 64, 3000};
  uint32_t total = 0;
  for (uint32_t b : blocks) total += b;
  const std::vector<float> input = noise(total, 29);
  for (bool inPlace : {false, true}) {
    for (const Controls& settings : {kSettings[2], kSettings[5], kSettings[3]}) {
      const std::vector<float> straight = render(44100.0, inPlace, blocks, {settings}, input);
      Instance instance(44100.0, inPlace);
      instance.controls() = settings;
      size_t at = 0;
      for (size_t b = 0; b < blocks.size(); ++b) {
        instance.enabled = b >= 2 && b <= 3 ? 0.0f : 1.0f;  // off from frame 701, on at 3034
        instance.run(input, at, blocks[b]);
        at += blocks[b];
      }
      const size_t off = 701, on = 3034;
      const std::vector<float> out = instance.output();
      for (size_t channel = 0; channel < 2; ++channel) {
        const size_t base = channel * total;
        for (size_t n = 0; n < total; ++n) {
          const float effect = straight[base + n], dry = input[n * 2 + channel];
          if (n < off || n >= on + kFade - 1) {
            ASSERT_EQ(out[base + n], effect) << "frame " << n;
          } else if (n >= off + kFade - 1 && n < on) {
            ASSERT_EQ(out[base + n], dry) << "frame " << n;
          } else {
            const float lower = std::min(effect, dry), upper = std::max(effect, dry);
            ASSERT_TRUE(out[base + n] >= lower - 1e-6f && out[base + n] <= upper + 1e-6f)
                << "frame " << n << " leaves the fade's range";
          }
        }
      }
    }
  }
}

// A host that activates with the switch off starts bypassed, without a fade; an unconnected
// or NaN switch counts as on.
TEST(Lv2Host, BypassStartsWhereItsSwitchStands) {
  ASSERT_NE(plugin(), nullptr);
  const std::vector<float> input = noise(600, 31);
  const std::vector<float> effect = render(44100.0, false, {600}, {kSettings[1]}, input);
  std::vector<float> dry;
  for (size_t c = 0; c < 2; ++c) {
    for (size_t n = 0; n < 600; ++n) dry.push_back(input[n * 2 + c]);
  }
  for (int cycle = 0; cycle < 2; ++cycle) {
    Instance instance(44100.0, false);
    instance.controls() = kSettings[1];
    instance.enabled = 0.0f;
    if (cycle == 1) {  // switched on and off in an earlier activation
      instance.enabled = 1.0f;
      instance.run(input, 0, 100);
      plugin()->deactivate(instance.handle());
      instance.enabled = 0.0f;
      plugin()->activate(instance.handle());
      instance.left.clear();
      instance.right.clear();
    }
    instance.run(input, 0, 600);
    EXPECT_EQ(instance.output(), dry) << "cycle " << cycle;
  }
  Instance nan(44100.0, false);
  nan.controls() = kSettings[1];
  nan.enabled = NAN;
  nan.run(input, 0, 600);
  EXPECT_EQ(nan.output(), effect);
}

// 64 instances processed block by block in turn give what each gives alone.
TEST(Lv2Host, SixtyFourInstancesKeepApart) {
  ASSERT_NE(plugin(), nullptr);
  constexpr int kInstances = 64;
  const std::vector<uint32_t> blocks = {256, 1, 0, 1000, 77};
  const std::vector<float> input = noise(1334, 23);
  std::vector<std::unique_ptr<Instance>> instances;
  for (int i = 0; i < kInstances; ++i) {
    instances.push_back(std::make_unique<Instance>(i % 2 ? 8000.0 : 384000.0, i % 3 == 0));
    ASSERT_TRUE(instances.back()->valid());
  }
  size_t at = 0;
  for (size_t b = 0; b < blocks.size(); ++b) {
    for (int i = 0; i < kInstances; ++i) {
      instances[i]->controls() = kSettings[(i + b) % 8];
      instances[i]->run(input, at, blocks[b]);
    }
    at += blocks[b];
  }
  for (int i = 0; i < kInstances; ++i) {
    std::vector<Controls> settings;
    for (size_t b = 0; b < blocks.size(); ++b) settings.push_back(kSettings[(i + b) % 8]);
    EXPECT_EQ(instances[i]->output(), render(48000.0, false, blocks, settings, input))
        << "instance " << i;
  }
}

}  // namespace
