// The checks of the processing: the grid of rates, blocks and settings, recovery from
// non-finite input, the invariances every host relies on, subnormals, and the host's
// floating-point state.
//
// Sizes (thorough, yet a few seconds natively and under ASan and Wine):
//   grid        13 rates x 7 block sizes x every program, each with the program's values and
//               4 random settings, noise at +-1 and +-100; each of these processes
//               max(4096, 2 x block) frames (40 M frames for 5 programs);
//   recovery    every program with its values and 2 random settings, 3 kinds of bad block
//               (1 NaN frame; 64 frames of NaN, +-Inf, +-1e30 and noise; 700 frames of
//               +Inf and -1e30), then 2048 clean frames;
//   invariance  every program with its values and 2 random settings, 4096 frames in random
//               splits of 0..1000 frames (each of its three parts);
//   fpstate     every program with its values and 1 random setting under 3 host states,
//               1024 frames in blocks of 256 (each of its three parts).
#include <math.h>
#include <string.h>

#include <functional>
#include <limits>

#include "app/validate/HostFloatingPoint.h"
#include "app/validate/ValidateSupport.h"

namespace app {
namespace validation {

namespace {

const float kSampleRates[] = {8000,  11025, 16000,  22050,  32000,  44100, 48000,
                              88200, 96000, 176400, 192000, 352800, 384000};
const int32_t kBlockSizes[] = {1, 2, 3, 64, 511, 4096, 16384};
constexpr size_t kCellFrames = 4096;
constexpr int kRandomSettingsPerCell = 4;
constexpr int32_t kRandomSettingsPerProgram = 2;

// A setting the processing checks run under: a program's own values, or random values
// applied on top of it.
struct Setting {
  int32_t program = 0;
  std::vector<float> values;  // empty: the program's own

  std::string describe() const {
    std::string text = "program " + std::to_string(program);
    if (!values.empty()) text += " with settings " + valuesText(values);
    return text;
  }
  void apply(Instance& instance, const Layout& layout) const {
    if (layout.programs > 0) instance->setProgram(program);
    applySettings(instance, values);
  }
};

std::vector<Setting> settingsFor(const Layout& layout, Random& random, int perProgram) {
  std::vector<Setting> settings;
  for (int32_t p = 0; p < std::max(layout.programs, 1); ++p) {
    settings.push_back(Setting{p, {}});
    for (int r = 0; r < perProgram; ++r) {
      Setting s{p, {}};
      for (int32_t i = 0; i < layout.parameters; ++i) {
        s.values.push_back(random.uniform(0.0f, 1.0f));
      }
      settings.push_back(s);
    }
  }
  return settings;
}

std::string frameCount(double frames) {
  char text[32];
  snprintf(text, sizeof text, "%.1f M", frames / 1e6);
  return text;
}

}  // namespace

CheckResult checkGrid(Subject& subject, Random& random) {
  const Layout& layout = subject.layout();

  const size_t longest = std::max(kCellFrames, size_t{2} * 16384);
  const Signal signals[] = {noise(layout.inputs, longest, 1.0f, random),
                            noise(layout.inputs, longest, 100.0f, random)};
  const char* const signalNames[] = {"+-1", "+-100"};
  Signal out(layout.outputs, 16384);
  std::vector<float*> inputs(static_cast<size_t>(std::max(layout.inputs, 1)), nullptr);
  std::vector<float*> outputs(static_cast<size_t>(layout.outputs), nullptr);
  double frames = 0;

  for (float rate : kSampleRates) {
    for (int32_t block : kBlockSizes) {
      for (int32_t program = 0; program < std::max(layout.programs, 1); ++program) {
        std::unique_ptr<Instance> instance = subject.create();
        (*instance)->dispatch(HostRequest::open);
        (*instance)->dispatch(HostRequest::setBlockSizeAndSampleRate, 0, block, nullptr, rate);
        (*instance)->start(rate, block);
        Setting setting{program, {}};
        for (int round = 0; round <= kRandomSettingsPerCell; ++round) {
          if (round > 0) {
            setting.values.clear();
            for (int32_t i = 0; i < layout.parameters; ++i) {
              setting.values.push_back(random.uniform(0.0f, 1.0f));
            }
          }
          setting.apply(*instance, layout);
          const size_t cellFrames = std::max(kCellFrames, size_t{2} * static_cast<size_t>(block));
          for (int s = 0; s < 2; ++s) {
            // Replacing and adding (onto silence) in turn.
            size_t call = 0;
            for (size_t pos = 0; pos < cellFrames; pos += static_cast<size_t>(block), ++call) {
              const bool adding = call % 2 == 1;
              for (int32_t c = 0; c < layout.outputs; ++c) {
                if (adding) std::fill(out[c].begin(), out[c].begin() + block, 0.0f);
                outputs[static_cast<size_t>(c)] = out[c].data();
              }
              for (int32_t c = 0; c < layout.inputs; ++c) {
                inputs[static_cast<size_t>(c)] = const_cast<float*>(signals[s][c].data()) + pos;
              }
              if (adding) {
                (*instance)->processAdd(inputs.data(), outputs.data(), block);
              } else {
                (*instance)->processReplace(inputs.data(), outputs.data(), block);
              }
              const BadSample bad = findBadSample(out, 0, static_cast<size_t>(block), true);
              if (bad.found) {
                return failed("rate " + std::to_string(static_cast<int>(rate)) + ", block " +
                              std::to_string(block) + ", " + setting.describe() + ", noise " +
                              signalNames[s] + ", " + (adding ? "adding" : "replacing") + " call " +
                              std::to_string(call) + ": " + bad.describe("output"));
              }
            }
            frames += static_cast<double>(cellFrames);
          }
        }
      }
    }
  }
  return passed("13 rates 8000..384000 x blocks 1, 2, 3, 64, 511, 4096, 16384 x " +
                std::to_string(std::max(layout.programs, 1)) +
                " programs, own and 4 random settings, noise +-1 and +-100: " + frameCount(frames) +
                " frames finite, no subnormal");
}

CheckResult checkRecovery(Subject& subject, Random& random) {
  const Layout& layout = subject.layout();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();

  // Three kinds of bad block.
  std::vector<Signal> badBlocks;
  badBlocks.push_back(Signal(layout.inputs, 1, nan));
  {
    Signal mixed = noise(layout.inputs, 64, 1.0f, random);
    const float specials[] = {nan, inf, -inf, 1e30f, -1e30f};
    for (int32_t c = 0; c < layout.inputs; ++c) {
      for (size_t i = 0; i < mixed.frames(); i += 2) mixed[c][i] = specials[(i / 2 + c) % 5];
    }
    badBlocks.push_back(mixed);
  }
  {
    Signal extreme(layout.inputs, 700, inf);
    for (int32_t c = 1; c < layout.inputs; c += 2) extreme[c].assign(700, -1e30f);
    badBlocks.push_back(extreme);
  }
  const char* const badNames[] = {"1 NaN frame", "64 frames of NaN, +-Inf, +-1e30 and noise",
                                  "700 frames of +Inf / -1e30"};
  constexpr size_t kClean = 2048;
  const Signal clean = noise(layout.inputs, kClean, 1.0f, random);
  Signal out(layout.outputs, kClean);
  Signal badOut(layout.outputs, 700);
  int32_t longestHold = 0;
  int runs = 0;

  for (const Setting& setting : settingsFor(layout, random, kRandomSettingsPerProgram)) {
    for (size_t b = 0; b < badBlocks.size(); ++b) {
      std::unique_ptr<Instance> instance = subject.start();
      setting.apply(*instance, layout);
      // The window: one hold period where the effect shows one, one block otherwise.
      const int32_t hold = holdPeriodShown(*instance, layout);
      const int32_t window = hold > 0 ? hold : 512;
      longestHold = std::max(longestHold, hold);
      processRange(*instance, clean, out, 0, 512, false);
      processRange(*instance, badBlocks[b], badOut, 0, badBlocks[b].frames(), false);
      for (size_t pos = 0; pos < kClean; pos += 512) {
        processRange(*instance, clean, out, pos, 512, false);
      }
      ++runs;
      const BadSample bad = findBadSample(out, static_cast<size_t>(window), kClean, false);
      if (bad.found) {
        return failed(setting.describe() + ", after " + badNames[b] + ": clean " +
                      bad.describe("output") + ", beyond the " + std::to_string(window) +
                      "-frame " + (hold > 0 ? "hold period" : "block"));
      }
    }
  }
  return passed(std::to_string(runs) +
                " runs (every program with its own and random settings, 3 kinds of bad block): " +
                (longestHold > 0 ? "finite again within the hold period (at most " +
                                       std::to_string(longestHold) + " frames)"
                                 : std::string("finite again within one block of 512 frames (the "
                                               "plug-in shows no hold period)")));
}

namespace {

constexpr size_t kInvarianceFrames = 4096;

// What the invariance checks process: an input, and for every setting (each program with
// its values and random ones) a random split of the frames into calls.
struct SplitRuns {
  struct Run {
    Setting setting;
    std::vector<size_t> calls;  // frames per call; now and then 0, which must change nothing
  };
  Signal in;
  std::vector<Run> runs;

  SplitRuns(const Layout& layout, Random& random)
      : in(noise(layout.inputs, kInvarianceFrames, 1.5f, random)) {
    for (const Setting& setting : settingsFor(layout, random, kRandomSettingsPerProgram)) {
      Run run{setting, {}};
      for (size_t pos = 0; pos < kInvarianceFrames;) {
        const size_t n = std::min<size_t>(random.below(8) == 0 ? 0 : 1 + random.below(1000),
                                          kInvarianceFrames - pos);
        run.calls.push_back(n);
        pos += n;
      }
      runs.push_back(run);
    }
  }

  // A fresh instance in the run's setting processes the input call by call into `out`.
  void process(Subject& subject, const Run& run, Signal& out, bool adding) const {
    std::unique_ptr<Instance> instance = subject.start();
    run.setting.apply(*instance, subject.layout());
    size_t pos = 0;
    for (size_t n : run.calls) {
      processRange(*instance, in, out, pos, n, adding);
      pos += n;
    }
  }
};

}  // namespace

CheckResult checkSplits(Subject& subject, Random& random) {
  const Layout& layout = subject.layout();
  const SplitRuns splits(layout, random);
  for (const SplitRuns::Run& run : splits.runs) {
    Signal whole(layout.outputs, kInvarianceFrames);
    {
      std::unique_ptr<Instance> instance = subject.start();
      run.setting.apply(*instance, layout);
      processRange(*instance, splits.in, whole, 0, kInvarianceFrames, false);
    }
    Signal pieces(layout.outputs, kInvarianceFrames);
    splits.process(subject, run, pieces, false);
    const BadSample d = firstDifference(whole, pieces);
    if (d.found) {
      return failed(run.setting.describe() + ": split into " + std::to_string(run.calls.size()) +
                    " calls, " + d.describe("output") + " where one call gives " +
                    valueText(whole[d.channel][d.frame]));
    }
  }
  return passed(std::to_string(splits.runs.size()) +
                " settings, 4096 frames in random splits of 0..1000 frames: bit for bit what "
                "one call gives");
}

CheckResult checkAdding(Subject& subject, Random& random) {
  const Layout& layout = subject.layout();
  if (!layout.replacing())
    return skipped("replacing not announced: nothing to compare adding with");
  const SplitRuns splits(layout, random);
  const Signal base = noise(layout.outputs, kInvarianceFrames, 1.0f, random);
  float worstUlps = 0;
  for (const SplitRuns::Run& run : splits.runs) {
    Signal replaced(layout.outputs, kInvarianceFrames);
    splits.process(subject, run, replaced, false);
    Signal added = base;
    splits.process(subject, run, added, true);
    for (int32_t c = 0; c < layout.outputs; ++c) {
      for (size_t i = 0; i < kInvarianceFrames; ++i) {
        const float expected = base[c][i] + replaced[c][i];
        const float got = added[c][i];
        if (expected == got) continue;
        // One rounding apart is still adding: the sum may be rounded once or twice.
        const float ulp = nextafterf(fabsf(expected), INFINITY) - fabsf(expected);
        const float ulps = fabsf(got - expected) / ulp;
        if (!(ulps <= 1.0f)) {
          return failed(run.setting.describe() + ": adding gives " + valueText(got) +
                        " at output " + std::to_string(c) + " frame " + std::to_string(i) +
                        ", replacing plus what was there " + valueText(expected));
        }
        worstUlps = std::max(worstUlps, ulps);
      }
    }
  }
  return passed(std::to_string(splits.runs.size()) + " settings, 4096 frames in random splits: " +
                (worstUlps == 0 ? "adding equals replacing plus what was there"
                                : "adding within 1 ulp of replacing plus what was there"));
}

CheckResult checkInPlace(Subject& subject, Random& random) {
  const Layout& layout = subject.layout();
  if (layout.inputs != layout.outputs) {
    return skipped("in place needs as many inputs as outputs (" + std::to_string(layout.inputs) +
                   " inputs, " + std::to_string(layout.outputs) + " outputs)");
  }
  const SplitRuns splits(layout, random);
  for (const SplitRuns::Run& run : splits.runs) {
    for (bool adding : {false, true}) {
      Signal separate = adding ? splits.in : Signal(layout.outputs, kInvarianceFrames);
      Signal io = splits.in;
      std::unique_ptr<Instance> a = subject.start();
      std::unique_ptr<Instance> b = subject.start();
      run.setting.apply(*a, layout);
      run.setting.apply(*b, layout);
      size_t pos = 0;
      for (size_t n : run.calls) {
        processRange(*a, splits.in, separate, pos, n, adding);
        processInPlace(*b, io, pos, n, adding);
        pos += n;
      }
      const BadSample d = firstDifference(separate, io);
      if (d.found) {
        return failed(run.setting.describe() + ", " + (adding ? "adding" : "replacing") +
                      " in place: " + d.describe("output") + " where separate buffers give " +
                      valueText(separate[d.channel][d.frame]));
      }
    }
  }
  return passed(std::to_string(splits.runs.size()) +
                " settings, 4096 frames in random splits, replacing and adding: in place "
                "equals separate buffers");
}

CheckResult checkSubnormals(Subject& subject, Random& random) {
  const Layout& layout = subject.layout();
  constexpr size_t kFrames = 2048;

  // Subnormal noise; tiny normal noise; a decay from 1e-30 through the subnormal range.
  std::vector<Signal> inputs;
  {
    Signal s(layout.inputs, kFrames);
    for (int32_t c = 0; c < layout.inputs; ++c) {
      for (float& v : s[c]) {
        const uint32_t bits = (random.next() & 0x807FFFFFu) | 1u;
        memcpy(&v, &bits, sizeof v);
      }
    }
    inputs.push_back(s);
  }
  inputs.push_back(noise(layout.inputs, kFrames, 1e-10f, random));
  {
    Signal s(layout.inputs, kFrames);
    for (int32_t c = 0; c < layout.inputs; ++c) {
      float v = c % 2 ? -1e-30f : 1e-30f;
      for (float& x : s[c]) {
        x = v;
        v *= 0.97f;
      }
    }
    inputs.push_back(s);
  }
  const char* const inputNames[] = {"subnormal noise", "noise +-1e-10", "a decay from 1e-30"};

  // Every program with its values and random ones; and every parameter at tiny values, which
  // make tiny gains.
  std::vector<Setting> settings = settingsFor(layout, random, 1);
  for (float tiny : {1e-30f, 1e-20f}) {
    settings.push_back(
        Setting{0, std::vector<float>(static_cast<size_t>(layout.parameters), tiny)});
  }

#if defined(BRAKKEL_HOST_FP_STATE)
  // The host computes with subnormals: no flush-to-zero, no denormals-are-zero.
  FloatingPointState host = readFloatingPointState();
  host.mxcsr &= ~(0x8000u | 0x0040u);
  writeFloatingPointState(host);
#endif
  Signal out(layout.outputs, kFrames);
  for (const Setting& setting : settings) {
    for (size_t s = 0; s < inputs.size(); ++s) {
      std::unique_ptr<Instance> instance = subject.start();
      setting.apply(*instance, layout);
      for (bool adding : {false, true}) {
        out.fill(0.0f);
        for (size_t pos = 0; pos < kFrames; pos += 256) {
          processRange(*instance, inputs[s], out, pos, 256, adding);
        }
        const BadSample bad = findBadSample(out, 0, kFrames, true);
        if (bad.found) {
          return failed(setting.describe() + ", " + inputNames[s] + ", " +
                        (adding ? "adding" : "replacing") + ": " + bad.describe("output"));
        }
      }
    }
  }
  return passed(std::to_string(settings.size()) +
                " settings (every program, random, all parameters at 1e-30 and 1e-20) x "
                "subnormal noise, noise +-1e-10, a decay from 1e-30, with the host not "
                "flushing: no subnormal output");
}

#if defined(BRAKKEL_HOST_FP_STATE)

namespace {

std::string hex(uint32_t v) {
  char text[16];
  snprintf(text, sizeof text, "0x%04X", v);
  return text;
}

std::string stateText(const FloatingPointState& s) {
  std::string text = "MXCSR " + hex(s.mxcsr);
#if defined(__i386__)
  text += ", x87 control " + hex(s.x87Control) + " flags " + hex(s.x87Flags);
#endif
  return text;
}

// A host's state, unusual in every way a plug-in could care about.
struct HostState {
  const char* name;
  FloatingPointState state;
  bool trapsInvalid;  // exceptions unmasked: the plug-in must not let them reach the host
};

const HostState kHostStates[] = {
    // Round toward zero, all masked, inexact and invalid already flagged; x87 at single
    // precision rounding down.
    {"round toward zero", {0x1F80u | 0x6000u | 0x21u, 0x007Fu | 0x0400u, 0x20u}, false},
    // Round up, flush-to-zero and denormals-are-zero on; x87 truncating.
    {"round up with flush-to-zero", {0x1F80u | 0x4000u | 0x8040u, 0x0F7Fu, 0x00u}, false},
    // Invalid, divide-by-zero and overflow unmasked, as a debugging host runs.
    {"exceptions unmasked", {0x1F80u & ~0x0680u, 0x037Fu & ~0x000Du, 0x00u}, true},
};

constexpr size_t kStateFrames = 1024;
constexpr size_t kStateBlock = 256;

// Runs entries of the plug-in with the host in one of its states, each call on its own:
// the state is set just before and the usual one put back just after.
class HostStateCalls {
 public:
  HostStateCalls() : normal_(readFloatingPointState()) {}

  // Runs `run` with the host in `host`'s state; answers what it changed, if anything.
  // Processing must give the state back bit for bit; other entries may raise sticky flags
  // (any C library call may) but must leave every control bit alone.
  std::string call(const HostState& host, const char* entry, bool processing,
                   const std::function<void()>& run) {
    // The state as this processor holds it (64-bit x86 has no x87 part to set).
    writeFloatingPointState(host.state);
    const FloatingPointState given = readFloatingPointState();
    run();
    const FloatingPointState after = readFloatingPointState();
    writeFloatingPointState(normal_);
    ++calls;
    FloatingPointState compared = after;
    if (!processing) {
      compared.mxcsr = (after.mxcsr & ~0x3Fu) | (given.mxcsr & 0x3Fu);
      compared.x87Flags = given.x87Flags;
    }
    if (compared == given) return std::string();
    return std::string(entry) + " with the host " + host.name + " (" + stateText(given) +
           ") left " + stateText(after);
  }

  int calls = 0;

 private:
  const FloatingPointState normal_;
};

// The input: noise; for a host that traps, noise with Inf and -1e30 in every third frame.
struct StateInputs {
  Signal in;
  Signal harsh;

  StateInputs(const Layout& layout, Random& random)
      : in(noise(layout.inputs, kStateFrames, 1.0f, random)),
        harsh(noise(layout.inputs, kStateFrames, 1.0f, random)) {
    for (int32_t c = 0; c < layout.inputs; ++c) {
      for (size_t i = 0; i < kStateFrames; i += 3) {
        harsh[c][i] = i % 2 ? std::numeric_limits<float>::infinity() : -1e30f;
      }
    }
  }
  const Signal& forHost(const HostState& host) const { return host.trapsInvalid ? harsh : in; }
};

// Replacing, block by block, with the host in its state; the first change of state found.
std::string processUnder(HostStateCalls& calls, const HostState& host, Instance& instance,
                         const Signal& in, Signal& out) {
  std::string problem;
  for (size_t pos = 0; pos < kStateFrames && problem.empty(); pos += kStateBlock) {
    problem = calls.call(host, "processReplace", true,
                         [&] { processRange(instance, in, out, pos, kStateBlock, false); });
  }
  return problem;
}

const char kHostStatesText[] =
    "3 host states (round toward zero, round up with flush-to-zero, exceptions unmasked with "
    "Inf and 1e30 input)";

}  // namespace

CheckResult checkStateRestored(Subject& subject, Random& random) {
  const Layout& layout = subject.layout();
  const StateInputs inputs(layout, random);
  HostStateCalls calls;
  for (const Setting& setting : settingsFor(layout, random, 1)) {
    for (const HostState& host : kHostStates) {
      std::unique_ptr<Instance> instance = subject.start();
      setting.apply(*instance, layout);
      Signal out(layout.outputs, kStateFrames);
      std::string problem = processUnder(calls, host, *instance, inputs.forHost(host), out);
      if (problem.empty()) {
        problem = calls.call(host, "processAdd", true, [&] {
          processRange(*instance, inputs.forHost(host), out, 0, kStateBlock, true);
        });
      }
      if (!problem.empty()) return failed(setting.describe() + ": " + problem);
    }
  }
  return passed(std::to_string(calls.calls) + " process calls under " + kHostStatesText +
                ": each gives the state back bit for bit");
}

CheckResult checkSamplesUnderHostStates(Subject& subject, Random& random) {
  const Layout& layout = subject.layout();
  const StateInputs inputs(layout, random);
  HostStateCalls calls;
  int compared = 0;
  for (const Setting& setting : settingsFor(layout, random, 1)) {
    // The reference: the host in the usual state.
    Signal expected(layout.outputs, kStateFrames);
    {
      std::unique_ptr<Instance> instance = subject.start();
      setting.apply(*instance, layout);
      for (size_t pos = 0; pos < kStateFrames; pos += kStateBlock) {
        processRange(*instance, inputs.in, expected, pos, kStateBlock, false);
      }
    }
    for (const HostState& host : kHostStates) {
      // A trapping host gets other input; that it survives is what matters there.
      if (host.trapsInvalid) continue;
      std::unique_ptr<Instance> instance = subject.start();
      setting.apply(*instance, layout);
      Signal out(layout.outputs, kStateFrames);
      // Whether the state comes back is fpstate.restore's to say.
      processUnder(calls, host, *instance, inputs.in, out);
      ++compared;
      const BadSample d = firstDifference(expected, out);
      if (d.found) {
        return failed(setting.describe() + ": with the host " + host.name + ", " +
                      d.describe("output") + " instead of " +
                      valueText(expected[d.channel][d.frame]));
      }
    }
  }
  return passed(std::to_string(compared) +
                " runs of 1024 frames with the host rounding toward zero and rounding up with "
                "flush-to-zero: the same samples as in the usual state");
}

CheckResult checkEntriesKeepControlBits(Subject& subject, Random& random) {
  const Layout& layout = subject.layout();
  HostStateCalls calls;
  for (const Setting& setting : settingsFor(layout, random, 1)) {
    for (const HostState& host : kHostStates) {
      std::unique_ptr<Instance> instance = subject.start();
      setting.apply(*instance, layout);
      std::string problem;
      if (layout.parameters > 0) {
        problem =
            calls.call(host, "setParameter", false, [&] { (*instance)->setParameter(0, 0.25f); });
      }
      if (problem.empty() && layout.parameters > 0) {
        problem = calls.call(host, "getParameter", false, [&] { (*instance)->getParameter(0); });
      }
      for (int32_t i = 0; i < layout.parameters && i < 64 && problem.empty(); ++i) {
        problem = calls.call(host, "request 7", false, [&] { (*instance)->parameterDisplay(i); });
      }
      if (problem.empty() && layout.programs > 1) {
        problem = calls.call(host, "request 2", false, [&] { (*instance)->setProgram(1); });
      }
      if (!problem.empty()) return failed(setting.describe() + ": " + problem);
    }
  }
  return passed(std::to_string(calls.calls) + " calls of setParameter, getParameter and " +
                "requests 7 and 2 under " + kHostStatesText + ": every control bit left alone");
}

#endif

}  // namespace validation
}  // namespace app
