// Request sequences with arbitrary arguments through the descriptor's dispatch entry, with
// host-sized text buffers (65 bytes, heap-allocated so any overrun is caught) or no buffer.
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "effect/ReductionEffect.h"
#include "host/PluginEntry.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

int32_t BRAKKEL_CDECL fuzzHost(PluginDescriptor*, int32_t code, int32_t, int32_t, void*, float) {
  return code == 1 ? 2400 : 0;
}

// What the exported entry does once the host has answered its version query.
PluginDescriptor* newInstance() {
  EffectBase* effect = createEffect(fuzzHost);
  if (!effect) abort();
  return effect->descriptorAddress();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  PluginDescriptor* d = newInstance();
  while (!in.empty()) {
    const uint8_t shape = in.take<uint8_t>();
    int32_t request = in.take<int16_t>() % 210;
    const int32_t index = in.take<int32_t>();
    const int32_t value = in.take<int32_t>();
    const float opt = in.take<float>();
    // Opening an editor needs a real parent window; everything else is fair game.
    if (request == 14) request = 13;
    std::vector<char> text(65);
    in.takeBytes(text.data(), text.size());
    void* ptr = (shape & 1) ? text.data() : nullptr;
    const int32_t answer = d->dispatchEntry(d, request, index, value, ptr, opt);
    if (request == 1) {
      if (answer != 1) abort();
      d = newInstance();
    }
    if (shape & 2) d->setParameterEntry(d, index % 8, opt);
    if (shape & 4) (void)d->getParameterEntry(d, value % 8);
  }
  d->dispatchEntry(d, 1, 0, 0, nullptr, 0.0f);
  return 0;
}
