// The processing path allocates nothing and takes no lock: every heap function of the C++
// run-time (and natively of the C library) and the mutex lock are interposed and counted
// while the effect processes through its descriptor's entries, in every mode, at several
// hold lengths and block sizes, in place, with automation and deactivate in between; and
// likewise through the LV2 adapter's run(), where it is built.
//
// The counting functions are in tests/unit/CallCounting.h.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <new>
#include <vector>

#include "effect/ReductionEffect.h"
#if defined(BRAKKEL_HAS_LV2)
#include "lv2/BrakkelLv2.h"
#endif

#include "tests/unit/CallCounting.h"

namespace {

// Counts heap and lock calls from construction to count().
class CallWindow {
 public:
  CallWindow() {
#if defined(BRAKKEL_COUNT_C_FUNCTIONS)
    realMutexLock();  // resolved outside the window
#endif
    gHeapCalls.store(0);
    gLockCalls.store(0);
    gCounting.store(true);
  }
  ~CallWindow() { gCounting.store(false); }
  int64_t heapCalls() const { return gHeapCalls.load(); }
  int64_t lockCalls() const { return gLockCalls.load(); }
};

TEST(EffectAllocation, TheCountersSeeWhatTheyCount) {
  // The counters themselves: a window around an allocation and a lock sees them.
  std::vector<int>* v = nullptr;
  int64_t heap = 0;
  {
    CallWindow window;
    v = new std::vector<int>(100);
    delete v;
    heap = window.heapCalls();
  }
  EXPECT_GE(heap, 4);  // the vector, its buffer, and both released
#if defined(BRAKKEL_COUNT_C_FUNCTIONS)
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  int64_t locks = 0;
  {
    CallWindow window;
    void* p = malloc(16);
    free(p);
    pthread_mutex_lock(&mutex);
    pthread_mutex_unlock(&mutex);
    heap = window.heapCalls();
    locks = window.lockCalls();
  }
  EXPECT_EQ(heap, 2);
  EXPECT_EQ(locks, 1);
#endif
}

TEST(EffectAllocation, ProcessingMakesNoHeapCallAndTakesNoLock) {
  ReductionEffect effect(nullptr);
  PluginDescriptor* d = effect.descriptorAddress();
  const int32_t frames = 4096;
  std::vector<float> left(frames), right(frames), outL(frames), outR(frames);
  for (int32_t i = 0; i < frames; ++i) {
    left[i] = static_cast<float>((i * 37) % 101) / 50.0f - 1.0f;
    right[i] = -left[i] * 1.5f;
  }
  float* inputs[2] = {left.data(), right.data()};
  float* outputs[2] = {outL.data(), outR.data()};

  CallWindow window;
  for (float mode : {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f, 1.5f}) {
    for (float divider : {0.0f, 0.3f, 0.74f, 1.0f}) {
      d->setParameterEntry(d, 0, mode);
      d->setParameterEntry(d, 2, divider);
      for (int32_t block : {1, 7, 64, 512, 4096}) {
        for (int32_t pos = 0; pos + block <= frames; pos += block * 3) {
          float* in[2] = {inputs[0] + pos, inputs[1] + pos};
          float* out[2] = {outputs[0] + pos, outputs[1] + pos};
          d->processReplaceEntry(d, in, out, block);
          d->processAddEntry(d, in, out, block);
          d->processReplaceEntry(d, in, in, block);  // in place
        }
      }
      d->dispatchEntry(d, 12, 0, 0, nullptr, 0.0f);  // deactivate
      d->dispatchEntry(d, 12, 0, 1, nullptr, 0.0f);  // activate
    }
  }
  EXPECT_EQ(window.heapCalls(), 0);
  EXPECT_EQ(window.lockCalls(), 0);
}

#if defined(BRAKKEL_HAS_LV2)
TEST(EffectAllocation, Lv2RunMakesNoHeapCallAndTakesNoLock) {
  const LV2_Descriptor* d = brakkellv2::descriptor();
  const LV2_Feature* const noFeatures[] = {nullptr};
  LV2_Handle handle = d->instantiate(d, 48000.0, "", noFeatures);
  ASSERT_NE(handle, nullptr);
  const uint32_t frames = 4096;
  std::vector<float> left(frames), right(frames), outL(frames), outR(frames);
  for (uint32_t i = 0; i < frames; ++i) {
    left[i] = static_cast<float>((i * 37) % 101) / 50.0f - 1.0f;
    right[i] = -left[i] * 1.5f;
  }
  float controls[ReductionEffect::kParameterCount] = {1, 12, 1, 100, 100};
  for (uint32_t i = 0; i < ReductionEffect::kParameterCount; ++i) {
    d->connect_port(handle, brakkellv2::firstControl + i, &controls[i]);
  }
  float enabled = 1.0f;
  d->connect_port(handle, brakkellv2::enabled, &enabled);
  d->activate(handle);

  CallWindow window;
  for (float mode : {1.0f, 2.0f, 3.0f, 4.0f}) {
    for (float divider : {1.0f, 7.0f, 65.0f}) {
      controls[0] = mode;
      controls[2] = divider;
      for (uint32_t block : {0u, 1u, 7u, 64u, 512u, 4096u}) {
        controls[1] = controls[1] == 12.0f ? 5.5f : 12.0f;  // a new depth every block
        enabled = enabled > 0.0f ? 0.0f : 1.0f;             // and the bypass fading
        for (bool inPlace : {false, true}) {
          d->connect_port(handle, brakkellv2::leftIn, left.data());
          d->connect_port(handle, brakkellv2::rightIn, right.data());
          d->connect_port(handle, brakkellv2::leftOut, inPlace ? left.data() : outL.data());
          d->connect_port(handle, brakkellv2::rightOut, inPlace ? right.data() : outR.data());
          d->run(handle, block);
        }
      }
      d->deactivate(handle);
      d->activate(handle);
    }
  }
  EXPECT_EQ(window.heapCalls(), 0);
  EXPECT_EQ(window.lockCalls(), 0);
  d->deactivate(handle);
  d->cleanup(handle);
}
#endif

}  // namespace
