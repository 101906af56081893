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
#include <string>
#include <vector>

#include "bench/BenchPlugin.h"

namespace {

constexpr int kFrames = 44100;
const char* const kModeNames[] = {"I", "II", "III", "IV"};

hostlib::PluginLibrary gLibrary;

void processReplace(benchmark::State& state, int mode, int block) {
  hostlib::Host host;
  const bench::Settings settings{{static_cast<float>(mode / 3.0), 0.3333333f, 0.30322f, 1, 1}};
  const auto instance = bench::startInstance(state, gLibrary, host, settings, block);
  if (!instance) return;
  std::vector<float> left(kFrames + block), right(kFrames + block);
  uint32_t seed = 12345;
  for (size_t i = 0; i < left.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    left[i] = static_cast<float>(seed / 4294967296.0 - 0.5);
    seed = seed * 1664525u + 1013904223u;
    right[i] = static_cast<float>(seed / 4294967296.0 - 0.5);
  }
  bench::timeProcessReplace(state, *instance, left, right, block);
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench::loadPlugin(argc, argv, gLibrary, "bench-process")) return 1;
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
