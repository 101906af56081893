// What the brakkel-host end-to-end suites share: running the real executable, a scratch
// folder per test, WAV files read and written independently of the host's own audio code,
// and processing samples directly through the host library for comparison.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "app/hostlib/HostLibrary.h"

namespace apptest {

#if defined(_WIN32)
constexpr const char* kFrameworkPlugin = "framework-test-plugin.dll";
constexpr const char* kDecliningPlugin = "declining-test-plugin.dll";
constexpr const char* kProductPlugin = "Brakkel.dll";
#else
constexpr const char* kFrameworkPlugin = "framework-test-plugin.so";
constexpr const char* kDecliningPlugin = "declining-test-plugin.so";
constexpr const char* kProductPlugin = "brakkel.so";
#endif
// The committed demo clip, copied into the build tree: 16-bit stereo, 44.1 kHz.
constexpr const char* kDemoClip = "test-data/demo-clip.wav";

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs brakkel-host from the build tree with `args` and waits for it. POSIX: `wrapper`, when
// given, is a program with its arguments that runs brakkel-host in turn (setpriv, prlimit).
RunResult runHost(const std::vector<std::string>& args,
                  const std::vector<std::string>& wrapper = {});

// An empty folder named after the running test, under the build tree.
class Scratch {
 public:
  Scratch();
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  // The names in the folder, sorted.
  std::vector<std::string> entries() const;

 private:
  std::string dir_;
};

bool fileExists(const std::string& path);
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

// A WAV file's format and samples. PCM samples are kept as integers and also given as
// floats, s / 2^(bits-1).
struct Wav {
  int formatTag = 0;  // 1 PCM, 3 IEEE float (an extensible header's sub-format)
  int channels = 0;
  int sampleRate = 0;
  int bits = 0;
  std::vector<int32_t> integers;  // PCM only
  std::vector<float> samples;     // interleaved
  int64_t frames() const { return channels ? static_cast<int64_t>(samples.size()) / channels : 0; }
};

// Fails the running test (and answers an empty Wav) when the file is no readable WAV.
Wav readWav(const std::string& path);
void writePcmWav(const std::string& path, int channels, int sampleRate, int bits,
                 const std::vector<int32_t>& samples);
void writeFloatWav(const std::string& path, int channels, int sampleRate,
                   const std::vector<float>& samples);

// Processes interleaved samples through a fresh instance of `plugin` in blocks of `block`
// frames: mono feeds both inputs and keeps the left output. `setup` runs before processing.
std::vector<float> processDirect(const std::string& plugin, const std::vector<float>& samples,
                                 int channels, int block, bool adding,
                                 const std::function<void(hostlib::PluginInstance&)>& setup);

// Uniform noise in [-amplitude, amplitude) from a fixed seed, rounded to 16-bit steps.
std::vector<int32_t> noise16(size_t count, uint32_t seed, double amplitude = 0.9);

}  // namespace apptest
