// A host's threads at once: the audio thread processes while two automation threads set
// parameters and a user-interface thread switches programs. Nothing may crash, no output
// may be NaN, and (in the thread-sanitizer build) no access may race.
#include <gtest/gtest.h>
#include <math.h>

#include <atomic>
#include <thread>
#include <vector>

#include "effect/ReductionEffect.h"

TEST(EffectThreads, ProcessingWhileAutomatingAndSwitchingPrograms) {
  ReductionEffect effect(nullptr);
  std::atomic<bool> done{false};
  std::atomic<int> nonFinite{0};

  std::thread audio([&] {
    std::vector<float> in(256), outL(256), outR(256);
    for (size_t i = 0; i < in.size(); ++i) in[i] = sinf(static_cast<float>(i) * 0.05f);
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    while (!done.load()) {
      effect.processReplace(inputs, outputs, 256);
      for (float v : outL) nonFinite += std::isfinite(v) ? 0 : 1;
    }
  });
  auto automate = [&](int first) {
    for (int i = 0; i < 100000; ++i) {
      effect.setParameter((first + i) % 5, static_cast<float>(i % 101) / 100.0f);
      (void)effect.getParameter(i % 5);
    }
  };
  std::thread automation1(automate, 0), automation2(automate, 2);
  std::thread programs([&] {
    for (int i = 0; i < 20000; ++i) effect.dispatch(2, 0, i % 5, nullptr, 0.0f);
  });
  automation1.join();
  automation2.join();
  programs.join();
  done = true;
  audio.join();
  EXPECT_EQ(nonFinite.load(), 0);
}
