// Speed of the product plug-in's replacing process entry, called through the descriptor of
// an instance made by its exported `main` (the way every host calls it), for each mode at
// block sizes 64, 512 and 4096.
//
//   bench-process [PLUGIN] [Google Benchmark options]
//
// PLUGIN defaults to brakkel.so beside this program. Settings: 8 bits (0.3333333, as the
// "LoFi" program), hold length 6, mix and output 100 %; the input is independent white
// noise of amplitude 0.5 on each channel, a second of it walked through block by block so
// every call sees new samples. Each row ends with the wall time per stereo frame in ns.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/HostLibrary.h"

namespace {

constexpr int kFrames = 44100;
const char* const kModeNames[] = {"I", "II", "III", "IV"};

hostlib::PluginLibrary gLibrary;

std::string besideThisProgram(const char* file) {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return file;
  std::string self(path, static_cast<size_t>(n));
  return self.substr(0, self.rfind('/') + 1) + file;
}

void processReplace(benchmark::State& state, int mode, int block) {
  hostlib::Host host;
  std::unique_ptr<hostlib::PluginInstance> instance =
      hostlib::PluginInstance::create(gLibrary, host);
  if (!instance) {
    state.SkipWithError("the plug-in's main answered null");
    return;
  }
  instance->setParameter(0, static_cast<float>(mode / 3.0));
  instance->setParameter(1, 0.3333333f);
  instance->setParameter(2, 0.30322f);
  instance->setParameter(3, 1.0f);
  instance->setParameter(4, 1.0f);
  instance->start(44100.0f, block);

  std::vector<float> left(kFrames + block), right(kFrames + block);
  uint32_t seed = 12345;
  for (size_t i = 0; i < left.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    left[i] = static_cast<float>(seed / 4294967296.0 - 0.5);
    seed = seed * 1664525u + 1013904223u;
    right[i] = static_cast<float>(seed / 4294967296.0 - 0.5);
  }
  std::vector<float> outLeft(block), outRight(block);
  float* outputs[2] = {outLeft.data(), outRight.data()};

  int offset = 0;
  const auto started = std::chrono::steady_clock::now();
  for (auto _ : state) {
    float* inputs[2] = {left.data() + offset, right.data() + offset};
    instance->processReplace(inputs, outputs, block);
    benchmark::DoNotOptimize(outLeft.data());
    benchmark::DoNotOptimize(outRight.data());
    benchmark::ClobberMemory();
    offset += block;
    if (offset >= kFrames) offset = 0;
  }
  // Wall time over the whole timed loop, like the Time column, per stereo frame.
  const double elapsed =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - started).count();
  char label[64];
  snprintf(label, sizeof label, "%.3f ns/frame",
           elapsed / (static_cast<double>(state.iterations()) * block));
  state.SetLabel(label);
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
    fprintf(stderr, "bench-process: %s\n", error.c_str());
    return 1;
  }
  for (int mode = 0; mode < 4; ++mode) {
    for (int block : {64, 512, 4096}) {
      const std::string name = std::string("processReplace/mode:") + kModeNames[mode] +
                               "/block:" + std::to_string(block);
      benchmark::RegisterBenchmark(name.c_str(), processReplace, mode, block);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
