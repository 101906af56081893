// What the validation checks share: the library under test and its instances, multichannel
// signals and block processing at any offset, guarded text buffers, state snapshots,
// sample classification and seeded randomness.
#pragma once

#include <stdint.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/hostlib/HostLibrary.h"
#include "app/validate/Validation.h"

namespace app {
namespace validation {

// Derives a check's own random stream from the run's seed and the check's name.
uint32_t seedFor(uint32_t seed, const char* check);

class Random {
 public:
  explicit Random(uint32_t seed) : engine_(seed) {}
  float uniform(float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(engine_);
  }
  // 0 .. count-1; count > 0.
  uint32_t below(uint32_t count) { return static_cast<uint32_t>(engine_() % count); }
  uint32_t next() { return static_cast<uint32_t>(engine_()); }

 private:
  std::mt19937 engine_;
};

// What the descriptor announces, with the counts the checks size their buffers by.
struct Layout {
  int32_t inputs = 0;
  int32_t outputs = 0;
  int32_t parameters = 0;
  int32_t programs = 0;
  int32_t flags = 0;
  int32_t uniqueId = 0;
  bool replacing() const;
};

// One effect instance with the host that answers its queries.
class Instance {
 public:
  hostlib::PluginInstance& operator*() { return *plugin; }
  hostlib::PluginInstance* operator->() { return plugin.get(); }

  hostlib::Host host;
  std::unique_ptr<hostlib::PluginInstance> plugin;
};

// The library under test, loaded once per check.
class Subject {
 public:
  // Loads the library, makes one instance and checks its descriptor. False with a reason.
  bool load(const std::string& path, std::string* error);
  const Layout& layout() const { return layout_; }
  const std::string& path() const { return path_; }
  hostlib::PluginLibrary& library() { return library_; }
  // A fresh instance; null when `main` answers null.
  std::unique_ptr<Instance> create();
  // A fresh instance started as a host starts one: sample rate, block size, processing on.
  std::unique_ptr<Instance> start(float sampleRate = 44100.0f, int32_t blockSize = 512);

 private:
  hostlib::PluginLibrary library_;
  Layout layout_;
  std::string path_;
};

// Checks a descriptor's fields against what a host relies on. Empty when sound.
std::string descriptorProblem(const PluginDescriptor* d);

// Channels of samples, all the same length.
class Signal {
 public:
  Signal() = default;
  Signal(int32_t channels, size_t frames, float fill = 0.0f)
      : data_(static_cast<size_t>(channels), std::vector<float>(frames, fill)) {}
  int32_t channels() const { return static_cast<int32_t>(data_.size()); }
  size_t frames() const { return data_.empty() ? 0 : data_[0].size(); }
  std::vector<float>& operator[](int32_t c) { return data_[static_cast<size_t>(c)]; }
  const std::vector<float>& operator[](int32_t c) const { return data_[static_cast<size_t>(c)]; }
  void fill(float value);

 private:
  std::vector<std::vector<float>> data_;
};

// Uniform noise in [-amplitude, amplitude) on every channel.
Signal noise(int32_t channels, size_t frames, float amplitude, Random& random);

// Processes frames [begin, begin + frames) of `in` into the same range of `out`.
void processRange(Instance& instance, const Signal& in, Signal& out, size_t begin, size_t frames,
                  bool adding);
// Processes frames [begin, begin + frames) of `in` into the first `frames` of `out`.
void processInto(Instance& instance, const Signal& in, size_t begin, Signal& out, size_t frames,
                 bool adding);
// The same with every output buffer being the input buffer of its channel (in place).
void processInPlace(Instance& instance, Signal& io, size_t begin, size_t frames, bool adding);

// A sample that breaks a rule, located.
struct BadSample {
  bool found = false;
  int32_t channel = 0;
  size_t frame = 0;
  float value = 0.0f;
  std::string describe(const char* what) const;  // "output 1 frame 17 is nan"
};

bool isSubnormal(float v);
bool isFinite(float v);  // by its bits, whatever the floating-point state
// The first sample in [begin, end) that is not finite (or, when asked, subnormal).
BadSample findBadSample(const Signal& s, size_t begin, size_t end, bool rejectSubnormal);
// Bit-for-bit equality; the first differing sample of `actual`, if any.
BadSample firstDifference(const Signal& expected, const Signal& actual);

// "nan", "-inf", "1e+30", "0.123456789": the same text on every platform.
std::string valueText(double v);
std::string valuesText(const std::vector<float>& values);

// A text buffer of the size hosts give (65 bytes) followed by guard bytes. The plug-in may
// write nothing, or text whose terminator lies within the 65 bytes; nothing beyond.
class GuardedText {
 public:
  static constexpr size_t kCapacity = 65;
  static constexpr size_t kGuard = 191;
  static constexpr unsigned char kPattern = 0xA5;

  GuardedText() { reset(); }
  // An empty text, the rest of the buffer and the guard filled with the pattern.
  void reset();
  char* data() { return bytes_; }
  // Empty when the text fits; otherwise what is wrong with it.
  std::string problem() const;
  std::string text() const;
  // True when the plug-in wrote nothing at all.
  bool untouched() const;

 private:
  char bytes_[kCapacity + kGuard];
};

// Reads a text through a guarded buffer; a problem makes `error` non-empty (kept if set).
std::string readGuarded(Instance& instance, int32_t request, int32_t index, int32_t value,
                        std::string* error, const char* what);

// Program, parameter values and names an instance shows; taken by walking the programs
// with request 2 and put back on the program it was on.
struct Snapshot {
  int32_t program = 0;
  std::vector<std::vector<float>> values;  // [program][parameter]
  std::vector<std::string> names;          // request 5 in each program
  // Empty when equal; otherwise the first difference.
  std::string differenceFrom(const Snapshot& before) const;
};
Snapshot takeSnapshot(Instance& instance, const Layout& layout);

// Sets every parameter to a random value in 0..1; answers the values.
std::vector<float> randomSettings(Instance& instance, const Layout& layout, Random& random);
void applySettings(Instance& instance, const std::vector<float>& values);

// The hold period an effect shows: the display of a parameter named "Sample Divider" read
// as a whole number of frames; 0 when the plug-in has no such parameter.
int32_t holdPeriodShown(Instance& instance, const Layout& layout);

}  // namespace validation
}  // namespace app
