// Renders a fixed signal through the product library for every mode and program, with
// several block splits and parameter changes, and prints one hash per case. The native build
// and the DLL under Wine must print the same lines.
#include <stdio.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "app/hostlib/HostLibrary.h"

namespace {

#if defined(_WIN32)
const char kPluginFile[] = "Brakkel.dll";
#else
const char kPluginFile[] = "brakkel.so";
#endif

// Deterministic noise with excursions beyond full scale.
std::vector<float> signal(size_t n, uint32_t seed) {
  std::vector<float> s(n);
  uint32_t x = seed;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1664525u + 1013904223u;
    s[i] = (static_cast<float>(x >> 8) / 16777216.0f * 2.0f - 1.0f) * (i % 500 < 50 ? 3.0f : 0.9f);
  }
  return s;
}

uint64_t fnv1a(const std::vector<float>& a, uint64_t h = 1469598103934665603ull) {
  const auto* p = reinterpret_cast<const unsigned char*>(a.data());
  for (size_t i = 0; i < a.size() * sizeof(float); ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

}  // namespace

int main() {
  hostlib::PluginLibrary library;
  std::string error;
  if (!library.load(kPluginFile, &error)) {
    fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const size_t frames = 20000;
  const std::vector<float> left = signal(frames, 1), right = signal(frames, 2);
  const float modes[] = {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f};
  const int blocks[] = {1, 64, 1000, 4096};
  hostlib::Host host;
  for (int program = 0; program < 5; ++program) {
    for (int mode = 0; mode < 4; ++mode) {
      for (int block : blocks) {
        auto instance = hostlib::PluginInstance::create(library, host);
        if (!instance) return 1;
        instance->start(44100.0f, block);
        instance->setProgram(program);
        instance->setParameter(0, modes[mode]);
        std::vector<float> outL(frames, 0.25f), outR(frames, 0.25f);
        for (size_t pos = 0, n = 0; pos < frames; pos += block, ++n) {
          const int32_t count = static_cast<int32_t>(std::min<size_t>(block, frames - pos));
          // Now and then a parameter moves, as automation would.
          if (n % 7 == 3) instance->setParameter(static_cast<int32_t>(n % 5 == 0 ? 1 : 3), static_cast<float>(n % 11) / 10.0f);
          if (n % 7 == 3) instance->setParameter(0, modes[mode]);
          float* inputs[2] = {const_cast<float*>(left.data() + pos), const_cast<float*>(right.data() + pos)};
          float* outputs[2] = {outL.data() + pos, outR.data() + pos};
          if (n % 3 == 2) {
            instance->processAdd(inputs, outputs, count);
          } else {
            instance->processReplace(inputs, outputs, count);
          }
        }
        printf("program %d mode %d block %4d  %016llx\n", program, mode, block,
               static_cast<unsigned long long>(fnv1a(outR, fnv1a(outL))));
      }
    }
  }
  return 0;
}
