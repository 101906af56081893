// Parameter and program changes, activation and deactivation interleaved with processing of
// arbitrary blocks (any float bits, in place or not, adding or replacing). Besides crashes
// and undefined behaviour it checks that no subnormal value ever comes out.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "effect/ReductionEffect.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  ReductionEffect effect(nullptr);
  while (!in.empty()) {
    const uint8_t op = in.take<uint8_t>();
    switch (op % 6) {
      case 0:
        effect.setParameter(in.take<int8_t>() % 7, in.take<float>());
        break;
      case 1:
        effect.dispatch(2, 0, in.take<int8_t>(), nullptr, 0.0f);
        break;
      case 2:
        effect.dispatch(12, 0, in.take<uint8_t>() & 1, nullptr, 0.0f);
        break;
      default: {
        const int32_t frames = in.take<uint16_t>() % 1200 - 8;
        const size_t n = frames > 0 ? static_cast<size_t>(frames) : 1;
        std::vector<float> left(n), right(n), outLeft(n), outRight(n);
        in.takeBytes(left.data(), n * sizeof(float));
        in.takeBytes(right.data(), n * sizeof(float));
        const bool inPlace = op & 8;
        float* inputs[2] = {left.data(), right.data()};
        float* outputs[2] = {inPlace ? left.data() : outLeft.data(),
                             inPlace ? right.data() : outRight.data()};
        if (op & 16) {
          effect.processAdd(inputs, outputs, frames);
        } else {
          effect.processReplace(inputs, outputs, frames);
        }
        // Separate output buffers start at zero, so whatever they hold now was computed.
        for (size_t i = 0; !inPlace && frames > 0 && i < n; ++i) {
          if (fpclassify(outputs[0][i]) == FP_SUBNORMAL) abort();
          if (fpclassify(outputs[1][i]) == FP_SUBNORMAL) abort();
        }
        break;
      }
    }
  }
  return 0;
}
