// Whether subnormal numbers slow the processing down: the product plug-in's replacing entry,
// called through an instance made by its exported `main`, on blocks of silence, of noise, of
// subnormal noise and of a decay that runs from 1e-30 deep into the subnormal range, with the
// host computing in the usual state (no flush-to-zero, no denormals-are-zero).
//
//   bench-subnormal [PLUGIN] [Google Benchmark options]
//
// PLUGIN defaults to brakkel.so beside this program. Every mode at 512 frames per block, with
// the "Default" program's depth (12 bits), hold length 6 and a mix of 0.5 (so the dry path
// multiplies the subnormal input too), output 100 %. Each row ends in ns per stereo frame.
//
// For scale, rows without the plug-in time a similar multiply-add in the host's state over
// normal samples, subnormal samples, and tiny samples whose products underflow: what
// arithmetic on subnormals costs on this processor without flush-to-zero.
#include <string.h>
#include <xmmintrin.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/BenchPlugin.h"

namespace {

constexpr int kBlock = 512;
constexpr int kFrames = 1 << 16;
const char* const kModeNames[] = {"I", "II", "III", "IV"};

hostlib::PluginLibrary gLibrary;

enum class Input { silence, noise, subnormalNoise, decay, tinyNoise };
const char* const kInputNames[] = {"silence", "noise", "subnormal-noise", "decay", "tiny-noise"};

// One channel of kFrames samples of the given kind.
std::vector<float> signal(Input kind, uint32_t seed) {
  std::vector<float> s(kFrames, 0.0f);
  float level = 1e-30f;
  for (float& v : s) {
    seed = seed * 1664525u + 1013904223u;
    switch (kind) {
      case Input::silence: break;
      case Input::noise: v = static_cast<float>(seed / 4294967296.0 - 0.5); break;
      case Input::subnormalNoise: {
        const uint32_t bits = (seed & 0x807FFFFFu) | 1u;  // exponent 0: always subnormal
        memcpy(&v, &bits, sizeof v);
        break;
      }
      case Input::tinyNoise: v = static_cast<float>((seed / 4294967296.0 - 0.5) * 1e-30); break;
      case Input::decay:
        v = (seed & 1) ? level : -level;
        level *= 0.9995f;  // 1e-30 at first, subnormal after some 37 000 frames
        break;
    }
  }
  return s;
}

// The host's usual state: every exception masked, round to nearest, subnormals computed.
void hostState() { _mm_setcsr(0x1F80u); }

void processReplace(benchmark::State& state, int mode, Input kind) {
  hostlib::Host host;
  const bench::Settings settings{{static_cast<float>(mode / 3.0), 0.5f, 0.28f, 0.5f, 1.0f}};
  const auto instance = bench::startInstance(state, gLibrary, host, settings, kBlock);
  if (!instance) return;
  const std::vector<float> left = signal(kind, 1), right = signal(kind, 2);
  hostState();
  bench::timeProcessReplace(state, *instance, left, right, kBlock);
}

// The same arithmetic as the dry and wet paths, in the host's state, without the plug-in:
// on subnormal input, and on tiny normal input whose products underflow.
void plainMultiplyAdd(benchmark::State& state, Input kind) {
  const std::vector<float> left = signal(kind, 1), right = signal(kind, 2);
  const float gain = kind == Input::tinyNoise ? 1e-9f : 0.5f;
  std::vector<float> outLeft(kBlock), outRight(kBlock);
  hostState();
  int offset = 0;
  const auto started = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (int i = 0; i < kBlock; ++i) {
      outLeft[i] = left[offset + i] * gain + left[offset + i] * 0.25f;
      outRight[i] = right[offset + i] * gain + right[offset + i] * 0.25f;
    }
    benchmark::DoNotOptimize(outLeft.data());
    benchmark::DoNotOptimize(outRight.data());
    benchmark::ClobberMemory();
    offset += kBlock;
    if (offset >= kFrames) offset = 0;
  }
  bench::labelFrameTime(state, started, kBlock);
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench::loadPlugin(argc, argv, gLibrary, "bench-subnormal")) return 1;
  const Input inputs[] = {Input::silence, Input::noise, Input::subnormalNoise, Input::decay};
  for (int mode = 0; mode < 4; ++mode) {
    for (Input kind : inputs) {
      const std::string name = std::string("processReplace/mode:") + kModeNames[mode] + "/" +
                               kInputNames[static_cast<int>(kind)];
      benchmark::RegisterBenchmark(name.c_str(), processReplace, mode, kind);
    }
  }
  for (Input kind : {Input::noise, Input::subnormalNoise, Input::tinyNoise}) {
    const std::string name = std::string("plainMultiplyAdd/") + kInputNames[static_cast<int>(kind)];
    benchmark::RegisterBenchmark(name.c_str(), plainMultiplyAdd, kind);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
