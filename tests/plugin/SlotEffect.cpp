// An effect whose instances come back at one address: a new instance takes the slot the
// last closed one freed, and request 1 lingers a moment after freeing it, as a loaded
// system does. Request 50 waits a little longer, then sends query 2 with the instance's
// descriptor. The boundary suite
// uses it to show that each query reaches the host of the instance that sent it while
// instances are created and closed on several threads.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <new>
#include <thread>

#include "host/ExtendedEffect.h"
#include "host/PluginEntry.h"

namespace {

std::atomic<bool> gSlotTaken{false};

class SlotEffect : public ExtendedEffect {
 public:
  explicit SlotEffect(HostCallback callback) : ExtendedEffect(callback, 1, 1) {}
  void processAdd(float**, float**, int32_t) override {}
  // Long enough for a closing call that freed this address before to have returned.
  int32_t onCustomRequest(int32_t, int32_t, void*, float) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return queryHost2();
  }

  static void operator delete(void* memory);
};

alignas(std::max_align_t) unsigned char gSlot[sizeof(SlotEffect)];

void SlotEffect::operator delete(void* memory) {
  if (memory != gSlot) {
    ::operator delete(memory);
    return;
  }
  gSlotTaken.store(false);
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

EffectBase* createEffect(HostCallback callback) {
  bool expected = false;
  void* memory = gSlotTaken.compare_exchange_strong(expected, true)
                     ? static_cast<void*>(gSlot)
                     : ::operator new(sizeof(SlotEffect), std::nothrow);
  return memory ? new (memory) SlotEffect(callback) : nullptr;
}
