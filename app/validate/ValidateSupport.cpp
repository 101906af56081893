/*
 * Implements the helpers the validation checks share. Subject::load vets the library through one
 * throwaway instance and copies its descriptor counts into a Layout, which later calls size
 * buffers by; start then hands out instances that are opened and started. Signal keeps one sample
 * vector per channel, and the process helpers turn a frame offset into per-channel pointer arrays
 * for processAdd or processReplace. Samples are classified and compared by their raw float bits.
 * GuardedText surrounds a 65-byte text area with a fill pattern to catch overruns, and
 * takeSnapshot walks every program, then returns the instance to its current one.
 */
#include "app/validate/ValidateSupport.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

namespace app {
namespace validation {

namespace {

// Upper bounds descriptorProblem accepts; a negative count or one above these is reported rather
// than used to size buffers.
constexpr int32_t kMaxChannels = 64;
constexpr int32_t kMaxParameters = 4096;
constexpr int32_t kMaxPrograms = 4096;

// memcpy reads the float's bit pattern without breaking aliasing rules; comparing these bits makes
// a NaN equal to an identical NaN and 0.0 differ from -0.0.
uint32_t bitsOf(float v) {
  uint32_t bits;
  memcpy(&bits, &v, sizeof bits);
  return bits;
}

}  // namespace

// The same seed and check name always give the same value, so a check's random stream repeats from
// run to run.
uint32_t seedFor(uint32_t seed, const char* check) {
  // FNV-1a over the name, mixed with the seed.
  uint32_t h = 2166136261u ^ seed;
  for (const char* c = check; *c; ++c) {
    h ^= static_cast<unsigned char>(*c);
    h *= 16777619u;
  }
  return h;
}

bool Layout::replacing() const { return (flags & kFlagReplaceSupported) != 0; }

std::string descriptorProblem(const PluginDescriptor* d) {
  // Problems are reported in a fixed order (magic word, entry points, channels, parameters,
  // programs), and only the first one found is returned.
  const std::string wrongWord = hostlib::descriptorWordProblem(d->magic);
  if (!wrongWord.empty()) return wrongWord;
  if (!d->dispatchEntry || !d->processAddEntry || !d->processReplaceEntry ||
      !d->setParameterEntry || !d->getParameterEntry) {
    return "the descriptor lacks an entry point";
  }
  // For example, 65 inputs and 2 outputs yields "implausible channel counts 65 in, 2 out".
  if (d->inputCount < 0 || d->inputCount > kMaxChannels || d->outputCount < 0 ||
      d->outputCount > kMaxChannels) {
    return "implausible channel counts " + std::to_string(d->inputCount) + " in, " +
           std::to_string(d->outputCount) + " out";
  }
  if (d->parameterCount < 0 || d->parameterCount > kMaxParameters) {
    return "implausible parameter count " + std::to_string(d->parameterCount);
  }
  if (d->programCount < 0 || d->programCount > kMaxPrograms) {
    return "implausible program count " + std::to_string(d->programCount);
  }
  return std::string();
}

bool Subject::load(const std::string& path, std::string* error) {
  // Recorded before loading, so path() names the library even when loading fails.
  path_ = path;
  if (!library_.load(path, error)) return false;
  std::unique_ptr<Instance> first = create();
  if (!first) {
    *error = "main answered null to a host that answered its version query";
    return false;
  }
  const PluginDescriptor* d = first->plugin->descriptor();
  *error = descriptorProblem(d);
  if (!error->empty()) {
    // A record that fails these checks is not sent even request 1.
    hostlib::abandonInstance(std::move(first->plugin));
    return false;
  }
  // The layout is filled only after the descriptor passes; the first instance is released when
  // load returns.
  layout_.inputs = d->inputCount;
  layout_.outputs = d->outputCount;
  layout_.parameters = d->parameterCount;
  layout_.programs = d->programCount;
  layout_.flags = d->flags;
  layout_.uniqueId = d->uniqueId;
  return true;
}

std::unique_ptr<Instance> Subject::create() {
  // The Instance is allocated first so that its host exists at a fixed address before the plug-in
  // is created against it.
  std::unique_ptr<Instance> instance(new Instance);
  instance->plugin = hostlib::PluginInstance::create(library_, instance->host);
  if (!instance->plugin) return nullptr;
  return instance;
}

std::unique_ptr<Instance> Subject::start(float sampleRate, int32_t blockSize) {
  std::unique_ptr<Instance> instance = create();
  if (instance) {
    (*instance)->dispatch(HostRequest::open);
    (*instance)->start(sampleRate, blockSize);
  }
  return instance;
}

void Signal::fill(float value) {
  for (std::vector<float>& channel : data_) std::fill(channel.begin(), channel.end(), value);
}

Signal noise(int32_t channels, size_t frames, float amplitude, Random& random) {
  Signal s(channels, frames);
  for (int32_t c = 0; c < channels; ++c) {
    for (float& v : s[c]) v = random.uniform(-amplitude, amplitude);
  }
  return s;
}

namespace {

void processBetween(Instance& instance, const Signal& in, size_t inBegin, Signal& out,
                    size_t outBegin, size_t frames, bool adding) {
  // At least one element each, so data() is non-null even with zero channels; the extra entry
  // stays null.
  std::vector<float*> inputs(static_cast<size_t>(std::max(in.channels(), 1)), nullptr);
  std::vector<float*> outputs(static_cast<size_t>(std::max(out.channels(), 1)), nullptr);
  for (int32_t c = 0; c < in.channels(); ++c) {
    inputs[static_cast<size_t>(c)] = const_cast<float*>(in[c].data()) + inBegin;
  }
  for (int32_t c = 0; c < out.channels(); ++c) {
    outputs[static_cast<size_t>(c)] = out[c].data() + outBegin;
  }
  // The frame count is narrowed to int32_t for the process entry points.
  const int32_t n = static_cast<int32_t>(frames);
  if (adding) {
    instance->processAdd(inputs.data(), outputs.data(), n);
  } else {
    instance->processReplace(inputs.data(), outputs.data(), n);
  }
}

}  // namespace

void processRange(Instance& instance, const Signal& in, Signal& out, size_t begin, size_t frames,
                  bool adding) {
  processBetween(instance, in, begin, out, begin, frames, adding);
}

void processInto(Instance& instance, const Signal& in, size_t begin, Signal& out, size_t frames,
                 bool adding) {
  // For example, begin 1024 and frames 512 processes input frames 1024..1535 into output frames
  // 0..511.
  processBetween(instance, in, begin, out, 0, frames, adding);
}

void processInPlace(Instance& instance, Signal& io, size_t begin, size_t frames, bool adding) {
  // The same pointer array is passed as inputs and outputs, so the plug-in reads and writes the
  // same memory.
  std::vector<float*> channels(static_cast<size_t>(std::max(io.channels(), 1)), nullptr);
  for (int32_t c = 0; c < io.channels(); ++c) {
    channels[static_cast<size_t>(c)] = io[c].data() + begin;
  }
  const int32_t n = static_cast<int32_t>(frames);
  if (adding) {
    instance->processAdd(channels.data(), channels.data(), n);
  } else {
    instance->processReplace(channels.data(), channels.data(), n);
  }
}

bool isSubnormal(float v) {
  const uint32_t bits = bitsOf(v);
  // Exponent bits all zero and mantissa non-zero: bits 0x00000001 are subnormal, while 0.0 (all
  // bits zero) is not.
  return (bits & 0x7F800000u) == 0 && (bits & 0x007FFFFFu) != 0;
}

// An all-ones exponent marks infinity or NaN; reading bits keeps this independent of compiler
// floating-point modes.
bool isFinite(float v) { return (bitsOf(v) & 0x7F800000u) != 0x7F800000u; }

std::string BadSample::describe(const char* what) const {
  return std::string(what) + " " + std::to_string(channel) + " frame " + std::to_string(frame) +
         " is " + valueText(value);
}

// end is exclusive and not checked against the signal's length.
BadSample findBadSample(const Signal& s, size_t begin, size_t end, bool rejectSubnormal) {
  BadSample bad;
  // Frame by frame across channels, so the first one found is the earliest.
  for (size_t i = begin; i < end; ++i) {
    for (int32_t c = 0; c < s.channels(); ++c) {
      const float v = s[c][i];
      if (!isFinite(v) || (rejectSubnormal && isSubnormal(v))) {
        bad.found = true;
        bad.channel = c;
        bad.frame = i;
        bad.value = v;
        return bad;
      }
    }
  }
  return bad;
}

BadSample firstDifference(const Signal& expected, const Signal& actual) {
  BadSample bad;
  // Loops over expected's shape, so actual needs at least as many channels and frames.
  for (size_t i = 0; i < expected.frames(); ++i) {
    for (int32_t c = 0; c < expected.channels(); ++c) {
      if (bitsOf(expected[c][i]) != bitsOf(actual[c][i])) {
        bad.found = true;
        bad.channel = c;
        bad.frame = i;
        bad.value = actual[c][i];
        return bad;
      }
    }
  }
  return bad;
}

std::string valueText(double v) {
  // Only NaN compares unequal to itself.
  if (v != v) return "nan";
  if (isinf(v)) return v > 0 ? "inf" : "-inf";
  char text[40];
  // Nine significant digits distinguish every float value: 0.1f prints as 0.100000001.
  snprintf(text, sizeof text, "%.9g", v);
  return text;
}

std::string valuesText(const std::vector<float>& values) {
  std::string text = "[";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) text += ", ";
    text += valueText(values[i]);
  }
  return text + "]";
}

void GuardedText::reset() {
  // Byte 0 is zeroed after the fill, so an untouched buffer reads as empty text.
  memset(bytes_, kPattern, sizeof bytes_);
  bytes_[0] = '\0';
}

std::string GuardedText::problem() const {
  // The guard spans indexes 65 through 255; any byte there that differs from the pattern is an
  // overrun.
  for (size_t i = kCapacity; i < sizeof bytes_; ++i) {
    if (static_cast<unsigned char>(bytes_[i]) != kPattern) {
      return "wrote beyond the 65-byte buffer (byte " + std::to_string(i) + ")";
    }
  }
  if (memchr(bytes_, '\0', kCapacity) == nullptr) return "left no terminator in 65 bytes";
  return std::string();
}

std::string GuardedText::text() const {
  const void* end = memchr(bytes_, '\0', kCapacity);
  // Without a terminator, the text is all 65 bytes.
  const size_t length =
      end ? static_cast<size_t>(static_cast<const char*>(end) - bytes_) : kCapacity;
  return std::string(bytes_, length);
}

bool GuardedText::untouched() const {
  if (bytes_[0] != '\0') return false;
  for (size_t i = 1; i < sizeof bytes_; ++i) {
    if (static_cast<unsigned char>(bytes_[i]) != kPattern) return false;
  }
  return true;
}

std::string readGuarded(Instance& instance, int32_t request, int32_t index, int32_t value,
                        std::string* error, const char* what) {
  GuardedText text;
  instance->dispatch(request, index, value, text.data());
  const std::string problem = text.problem();
  // Only the first problem found across calls sharing this error is kept.
  if (!problem.empty() && error->empty()) {
    *error = std::string(what) + " (request " + std::to_string(request) + ", index " +
             std::to_string(index) + ") " + problem;
  }
  return text.text();
}

std::string Snapshot::differenceFrom(const Snapshot& before) const {
  // Programs are compared first, then values, then names; only the first difference found is
  // reported.
  if (program != before.program) {
    return "the current program changed from " + std::to_string(before.program) + " to " +
           std::to_string(program);
  }
  // Rows are compared only up to the smaller of the two snapshots' program counts.
  for (size_t p = 0; p < values.size() && p < before.values.size(); ++p) {
    for (size_t i = 0; i < values[p].size(); ++i) {
      if (bitsOf(values[p][i]) != bitsOf(before.values[p][i])) {
        return "parameter " + std::to_string(i) + " of program " + std::to_string(p) +
               " changed from " + valueText(before.values[p][i]) + " to " + valueText(values[p][i]);
      }
    }
  }
  for (size_t p = 0; p < names.size() && p < before.names.size(); ++p) {
    if (names[p] != before.names[p]) {
      return "program " + std::to_string(p) + " was renamed from \"" + before.names[p] +
             "\" to \"" + names[p] + "\"";
    }
  }
  return std::string();
}

Snapshot takeSnapshot(Instance& instance, const Layout& layout) {
  Snapshot s;
  // The current program is read first so the walk below can return to it.
  s.program = instance->program();
  auto readValues = [&] {
    std::vector<float> row;
    for (int32_t i = 0; i < layout.parameters; ++i) row.push_back(instance->getParameter(i));
    return row;
  };
  // With no programs, one row of values is read from the current state and names stays empty.
  if (layout.programs <= 0) {
    s.values.push_back(readValues());
    return s;
  }
  for (int32_t p = 0; p < layout.programs; ++p) {
    instance->setProgram(p);
    s.values.push_back(readValues());
    s.names.push_back(instance->programName());
  }
  instance->setProgram(s.program);
  return s;
}

std::vector<float> randomSettings(Instance& instance, const Layout& layout, Random& random) {
  std::vector<float> values;
  // All values are drawn before any is applied, then set in index order.
  for (int32_t i = 0; i < layout.parameters; ++i) values.push_back(random.uniform(0.0f, 1.0f));
  applySettings(instance, values);
  return values;
}

void applySettings(Instance& instance, const std::vector<float>& values) {
  for (size_t i = 0; i < values.size(); ++i) {
    instance->setParameter(static_cast<int32_t>(i), values[i]);
  }
}

int32_t holdPeriodShown(Instance& instance, const Layout& layout) {
  for (int32_t i = 0; i < layout.parameters; ++i) {
    // Matches the exact name only; the first such parameter decides.
    if (instance->parameterName(i) != "Sample Divider") continue;
    // strtol reads the leading integer of the display, giving 0 when there is none.
    const long frames = strtol(instance->parameterDisplay(i).c_str(), nullptr, 10);
    // Clamped to 1..1048576: a display of "0" or "abc" gives 1, "2000000" gives 1048576.
    return static_cast<int32_t>(std::min(std::max(frames, 1L), 1L << 20));
  }
  return 0;
}

}  // namespace validation
}  // namespace app
