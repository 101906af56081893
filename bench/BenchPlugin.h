// What the Google Benchmark programs share: finding and loading the product library, an
// instance set up like a host sets it up, and the timed walk through a signal block by block.
#pragma once

#include <benchmark/benchmark.h>
#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/hostlib/HostLibrary.h"

namespace bench {

inline std::string besideThisProgram(const char* file) {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return file;
  std::string self(path, static_cast<size_t>(n));
  return self.substr(0, self.rfind('/') + 1) + file;
}

// Loads the library named by an optional first argument (removed from argv), by default
// brakkel.so beside this program. False, with a message, when it does not load.
inline bool loadPlugin(int& argc, char** argv, hostlib::PluginLibrary& library,
                       const char* program) {
  std::string plugin = besideThisProgram("brakkel.so");
  if (argc > 1 && argv[1][0] != '-') {
    plugin = argv[1];
    for (int i = 1; i + 1 < argc; ++i) argv[i] = argv[i + 1];
    --argc;
  }
  std::string error;
  if (!library.load(plugin, &error)) {
    fprintf(stderr, "%s: %s\n", program, error.c_str());
    return false;
  }
  return true;
}

// Mode, depth, divider, mix and output as normalised parameter values.
struct Settings {
  float values[5];
};

// An instance made by the library's `main`, with the settings, started for `block` frames;
// null (and the benchmark skipped) when `main` answers null.
inline std::unique_ptr<hostlib::PluginInstance> startInstance(benchmark::State& state,
                                                              hostlib::PluginLibrary& library,
                                                              hostlib::Host& host,
                                                              const Settings& settings, int block) {
  std::unique_ptr<hostlib::PluginInstance> instance =
      hostlib::PluginInstance::create(library, host);
  if (!instance) {
    state.SkipWithError("the plug-in's main answered null");
    return nullptr;
  }
  for (int32_t p = 0; p < 5; ++p) instance->setParameter(p, settings.values[p]);
  instance->start(44100.0f, block);
  return instance;
}

// Ends the row's label with the wall time since `started` per stereo frame, for `frames`
// frames an iteration (the Time column covers the same loop).
inline void labelFrameTime(benchmark::State& state, std::chrono::steady_clock::time_point started,
                           int frames) {
  const double elapsed =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - started).count();
  char label[64];
  snprintf(label, sizeof label, "%.3f ns/frame",
           elapsed / (static_cast<double>(state.iterations()) * frames));
  state.SetLabel(label);
}

// Times processReplace over `left`/`right` block by block, every call on new samples (from
// the start again when the signal runs out), and labels the row with the time per frame.
inline void timeProcessReplace(benchmark::State& state, hostlib::PluginInstance& instance,
                               const std::vector<float>& left, const std::vector<float>& right,
                               int block) {
  std::vector<float> outLeft(block), outRight(block);
  float* outputs[2] = {outLeft.data(), outRight.data()};
  size_t offset = 0;
  const auto started = std::chrono::steady_clock::now();
  for (auto _ : state) {
    float* inputs[2] = {const_cast<float*>(left.data()) + offset,
                        const_cast<float*>(right.data()) + offset};
    instance.processReplace(inputs, outputs, block);
    benchmark::DoNotOptimize(outLeft.data());
    benchmark::DoNotOptimize(outRight.data());
    benchmark::ClobberMemory();
    offset += static_cast<size_t>(block);
    if (offset + static_cast<size_t>(block) > left.size()) offset = 0;
  }
  labelFrameTime(state, started, block);
}

}  // namespace bench
