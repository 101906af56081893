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
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <xmmintrin.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/HostLibrary.h"

namespace {

constexpr int kBlock = 512;
constexpr int kFrames = 1 << 16;
const char* const kModeNames[] = {"I", "II", "III", "IV"};

hostlib::PluginLibrary gLibrary;

enum class Input { silence, noise, subnormalNoise, decay, tinyNoise };
const char* const kInputNames[] = {"silence", "noise", "subnormal-noise", "decay", "tiny-noise"};

std::string besideThisProgram(const char* file) {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return file;
  std::string self(path, static_cast<size_t>(n));
  return self.substr(0, self.rfind('/') + 1) + file;
}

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

// Wall time over the timed loop, per stereo frame.
void label(benchmark::State& state, std::chrono::steady_clock::time_point started) {
  const double elapsed =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - started).count();
  char text[64];
  snprintf(text, sizeof text, "%.3f ns/frame",
           elapsed / (static_cast<double>(state.iterations()) * kBlock));
  state.SetLabel(text);
}

void processReplace(benchmark::State& state, int mode, Input kind) {
  hostlib::Host host;
  std::unique_ptr<hostlib::PluginInstance> instance =
      hostlib::PluginInstance::create(gLibrary, host);
  if (!instance) {
    state.SkipWithError("the plug-in's main answered null");
    return;
  }
  instance->setParameter(0, static_cast<float>(mode / 3.0));
  instance->setParameter(1, 0.5f);
  instance->setParameter(2, 0.28f);
  instance->setParameter(3, 0.5f);
  instance->setParameter(4, 1.0f);
  instance->start(44100.0f, kBlock);
  const std::vector<float> left = signal(kind, 1), right = signal(kind, 2);
  std::vector<float> outLeft(kBlock), outRight(kBlock);
  float* outputs[2] = {outLeft.data(), outRight.data()};
  hostState();

  int offset = 0;
  const auto started = std::chrono::steady_clock::now();
  for (auto _ : state) {
    float* inputs[2] = {const_cast<float*>(left.data()) + offset,
                        const_cast<float*>(right.data()) + offset};
    instance->processReplace(inputs, outputs, kBlock);
    benchmark::DoNotOptimize(outLeft.data());
    benchmark::DoNotOptimize(outRight.data());
    benchmark::ClobberMemory();
    offset += kBlock;
    if (offset >= kFrames) offset = 0;
  }
  label(state, started);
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
  label(state, started);
}

}  // namespace

int main(int argc, char** argv) {
  std::string plugin = besideThisProgram("brakkel.so");
  if (argc > 1 && argv[1][0] != '-') {
    plugin = argv[1];
    for (int i = 1; i + 1 < argc; ++i) argv[i] = argv[i + 1];
    --argc;
  }
  std::string error;
  if (!gLibrary.load(plugin, &error)) {
    fprintf(stderr, "bench-subnormal: %s\n", error.c_str());
    return 1;
  }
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
