// The checks of the plug-in's boundary: entry and life cycle, requests, parameters,
// programs, and unloading. The processing checks are in ValidateProcessing.cpp, the
// threaded ones in ValidateThreads.cpp.
#include <string.h>

#include <limits>

#include "app/HostFloatingPoint.h"
#include "app/ResourceUsage.h"
#include "app/ValidateSupport.h"

#if !defined(_WIN32)
#include <dlfcn.h>
#else
#include <windows.h>
#endif

namespace app {
namespace validation {

// The table is built once on first use and returned by reference, so the Check addresses that
// findChecks hands out stay valid for the program's life. Each entry's needs flags are what
// runCheck tests before running it. The fpstate entries exist only in builds that define
// BRAKKEL_HOST_FP_STATE.
const std::vector<Check>& checks() {
  // The order of the report. What each covers: brakkel-host validate --help.
  static const std::vector<Check> table = {
    {"entry", 0, checkEntry},
    {"requests", 0, checkRequests},
    {"parameters", kNeedsParameters, checkParameters},
    {"programs", kNeedsPrograms, checkPrograms},
    {"grid", kNeedsOutputs, checkGrid},
    {"recovery", kNeedsOutputs, checkRecovery},
    {"invariance.split", kNeedsOutputs, checkSplits},
    {"invariance.adding", kNeedsOutputs, checkAdding},
    {"invariance.in-place", kNeedsOutputs, checkInPlace},
    {"subnormals", kNeedsOutputs, checkSubnormals},
#if defined(BRAKKEL_HOST_FP_STATE)
    {"fpstate.restore", 0, checkStateRestored},
    {"fpstate.samples", kNeedsOutputs, checkSamplesUnderHostStates},
    {"fpstate.entries", 0, checkEntriesKeepControlBits},
#endif
    {"threads", 0, checkThreads},
    {"instances", kNeedsOutputs, checkInstances},
    {"reload", 0, checkReload},
    {"editor-cycles", kNeedsEditor, checkEditorCycles},
    {"editor-requests", kNeedsEditor, checkEditorRequests},
    {"editor-automation", kNeedsEditor, checkEditorAutomation},
    {"editor-input", kNeedsEditor, checkEditorInput},
  };
  return table;
}

// An exact name answers that check alone. Otherwise every check whose name starts with the given
// name plus a dot is collected, in table order. Example: "invariance" gives split, adding and
// in-place, while "editor" gives nothing because the editor checks use a hyphen. An unknown name
// gives an empty list.
std::vector<const Check*> findChecks(const std::string& name) {
  std::vector<const Check*> found;
  for (const Check& c : checks()) {
    const std::string checkName = c.name;
    if (checkName == name) return {&c};
    if (checkName.compare(0, name.size() + 1, name + ".") == 0) found.push_back(&c);
  }
  return found;
}

// Each check gets a freshly loaded Subject, so no instance or library state carries over from an
// earlier check. A load failure is reported as failed and marked unloadable. The needs flags are
// then tested in order, and the first one the layout lacks skips the check with its reason.
CheckResult runCheck(const Check& check, const CheckContext& context) {
  Subject subject;
  std::string error;
  if (!subject.load(context.plugin, &error)) {
    CheckResult result = failed(error);
    result.unloadable = true;
    return result;
  }
  const Layout& layout = subject.layout();
  if ((check.needs & kNeedsOutputs) && layout.outputs == 0) {
    return skipped("the plug-in has no outputs");
  }
  if ((check.needs & kNeedsParameters) && layout.parameters == 0) {
    return skipped("the plug-in has no parameters");
  }
  if ((check.needs & kNeedsPrograms) && layout.programs == 0) {
    return skipped("the plug-in has no programs");
  }
  if ((check.needs & kNeedsEditor) && !(layout.flags & kFlagHasEditor)) {
    return skipped("the plug-in has no editor");
  }
  // The generator is seeded only from the run's seed and the check's name, so which other checks
  // run, and in what order, does not change this check's noise.
  Random random(seedFor(context.seed, check.name));
  return check.run(subject, random);
}

namespace {

// kCycles also sets the heap limit in checkEntry: a growth of 200 bytes or more over 200 cycles
// fails, so the allowance is less than one byte per cycle.
constexpr int kCycles = 200;
// Warm-up lives run before the first measurement so that one-time allocations are not counted.
// Their results are not checked.
constexpr int kWarmUpCycles = 5;
// Of the 20 loads, the 19 after the first are measured against the heap as it stood after the
// first.
constexpr int kReloads = 20;
// The average number of bytes each reload may leave on the heap.
constexpr int64_t kReloadAllowance = 1024;

// One life of an instance as a host lives it: open, start, a block, texts, stop, close.
bool liveOnce(Subject& subject, const Signal& in, Signal& out) {
  // A null instance ends the life early with false, which checkEntry reports as main answering
  // null. As in the other checks, only the first 64 parameters get their display read.
  std::unique_ptr<Instance> instance = subject.start();
  if (!instance) return false;
  processRange(*instance, in, out, 0, in.frames(), false);
  for (int32_t i = 0; i < subject.layout().parameters && i < 64; ++i) {
    (*instance)->parameterDisplay(i);
  }
  (*instance)->programName();
  (*instance)->stop();
  return true;
}

// Every value carries a sign: 12 gives "+12 B", -8 gives "-8 B" and 0 gives "+0 B".
std::string bytesText(int64_t bytes) {
  return (bytes >= 0 ? "+" : "") + std::to_string(bytes) + " B";
}

// The requests whose pointer is a text or a record the plug-in fills: these always get a
// buffer; every other request is sent once with a null pointer as well.
bool takesBuffer(int32_t request) {
  // Any code not listed answers false, unknown codes included.
  switch (request) {
    case HostRequest::setProgramName:
    case HostRequest::getProgramName:
    case HostRequest::getParameterLabel:
    case HostRequest::getParameterDisplay:
    case HostRequest::getParameterName:
    case HostRequest::editorGetRect:
    case HostRequest::getProgramNameAt:
    case HostRequest::getVendorText:
    case HostRequest::getProductText: return true;
    default: return false;
  }
}

// A block of noise through the instance: answers the first non-finite output, if any.
std::string processesFinite(Instance& instance, const Layout& layout, Random& random) {
  // The same 512 frames are processed twice into one output, replacing and then adding, so the
  // second pass sums onto the first. Only the result of both passes is searched. An empty string
  // means nothing bad was found.
  const Signal in = noise(layout.inputs, 512, 1.0f, random);
  Signal out(layout.outputs, 512);
  processRange(instance, in, out, 0, 512, false);
  processRange(instance, in, out, 0, 512, true);
  const BadSample bad = findBadSample(out, 0, 512, false);
  return bad.found ? bad.describe("output") : std::string();
}

}  // namespace

CheckResult checkEntry(Subject& subject, Random& random) {
  {
    // The declining host answers 0 to every query. Its scope ends before any measuring, so neither
    // it nor an instance it might have received counts toward the heap or handles.
    hostlib::Host declining;
    declining.setResponder([](const hostlib::QueryRecord&) { return 0; });
    std::unique_ptr<hostlib::PluginInstance> instance =
        hostlib::PluginInstance::create(subject.library(), declining);
    if (instance) return failed("main answered a descriptor to a host that answered 0 to query 1");
    const std::vector<hostlib::QueryRecord> queries = declining.queries();
    // Only a single query is accepted: the host version, with no descriptor. Any further query, or
    // none at all, fails.
    if (queries.size() != 1 || queries[0].code != HostQuery::hostVersion ||
        queries[0].descriptor != nullptr) {
      return failed("main sent " + std::to_string(queries.size()) +
                    " queries to a declining host instead of query 1 alone");
    }
  }

  const Signal in = noise(subject.layout().inputs, 256, 1.0f, random);
  Signal out(subject.layout().outputs, 256);
  // The counters' own first use allocates (the system's window list, for one): once before.
  const HandleCounter handles;
  // The results are discarded. These calls exist only so the counters make their own first
  // allocations before the baseline is taken.
  handles.count();
  heapInUse();
  for (int i = 0; i < kWarmUpCycles; ++i) liveOnce(subject, in, out);
  const HandleUsage handlesBefore = handles.count();
  const HeapUsage heapBefore = heapInUse();
  for (int i = 0; i < kCycles; ++i) {
    if (!liveOnce(subject, in, out)) {
      return failed("main answered null in cycle " + std::to_string(i));
    }
  }
  const HeapUsage heapAfter = heapInUse();
  const HandleUsage handlesAfter = handles.count();

  // The detail grows as each measurement passes, so the final message states both the heap outcome
  // and the handle outcome.
  std::string detail =
      "a declining host gets null; " + std::to_string(kCycles) + " create/destroy cycles: heap ";
  if (heapBefore.measured) {
    const int64_t growth = heapAfter.bytes - heapBefore.bytes;
    detail += bytesText(growth) + " (" + heapBefore.source + ")";
    // Less than a byte per cycle: whatever stays behind is not per instance.
    if (growth >= kCycles)
      return failed("heap grew by " + bytesText(growth) + " over " + std::to_string(kCycles) +
                    " cycles (" + heapBefore.source + ")");
  } else {
    detail += "not measured";
  }
  // Handle counts are compared exactly: a single GDI or USER object more or fewer after 200 cycles
  // fails. When the counts are not measured, the source text carries the reason into the detail.
  if (handlesBefore.measured) {
    const int64_t gdi = handlesAfter.gdi - handlesBefore.gdi;
    const int64_t user = handlesAfter.user - handlesBefore.user;
    if (gdi != 0 || user != 0) {
      return failed("GDI objects changed by " + std::to_string(gdi) + ", USER objects by " +
                    std::to_string(user) + " over " + std::to_string(kCycles) + " cycles (" +
                    handlesBefore.source + ")");
    }
    detail += "; GDI +0, USER +0 (" + handlesBefore.source + ")";
  } else {
    detail += "; handles: " + handlesBefore.source;
  }
  return passed(detail);
}

CheckResult checkRequests(Subject& subject, Random& random) {
  const Layout& layout = subject.layout();
  std::unique_ptr<Instance> instance = subject.start();
  // Selecting program 0 gives the snapshot a known current program to compare against.
  if (layout.programs > 0) (*instance)->setProgram(0);
  const Snapshot before = takeSnapshot(*instance, layout);
  const std::string currentName = before.names.empty() ? std::string() : before.names[0];

  // Every code with zero arguments: once with a buffer (holding the current program's name,
  // so that request 4 renames nothing), once with a null pointer where no buffer is needed.
  // Request 1 destroys the instance and request 14 opens the editor in a parent window; the
  // editor checks send those.
  std::vector<char> buffer(1024);
  int sent = 0;
  // Pass 0 sends a buffer with every request. Pass 1 sends a buffer only where takesBuffer asks
  // for one, and a null pointer otherwise. Codes -1 through 200 are 202 codes; without close and
  // editorOpen that leaves 200 per pass, 400 in all.
  for (int pass = 0; pass < 2; ++pass) {
    for (int32_t request = -1; request <= 200; ++request) {
      if (request == HostRequest::close || request == HostRequest::editorOpen) continue;
      void* ptr = nullptr;
      if (pass == 0 || takesBuffer(request)) {
        // The buffer is cleared and refilled before each request, because the previous request may
        // have written into it.
        memset(buffer.data(), 0, buffer.size());
        memcpy(buffer.data(), currentName.data(), currentName.size());
        ptr = buffer.data();
      }
      (*instance)->dispatch(request, 0, 0, ptr, 0.0f);
      ++sent;
      // A quick look after each request; the full snapshot after all of them.
      if ((*instance)->program() != before.program) {
        return failed("request " + std::to_string(request) +
                      " with zero arguments changed the current program");
      }
      for (int32_t i = 0; i < layout.parameters && i < 64; ++i) {
        const float v = (*instance)->getParameter(i);
        // Values are compared by their bits rather than with ==. A NaN that stays NaN therefore
        // matches itself, while a change from +0 to -0 counts as a change.
        if (memcmp(&v, &before.values[0][static_cast<size_t>(i)], sizeof v) != 0) {
          return failed("request " + std::to_string(request) + " with zero arguments changed " +
                        "parameter " + std::to_string(i) + " to " + valueText(v));
        }
      }
    }
  }
  // The full snapshot compares everything it records, program names included, against the state
  // taken before the first request.
  std::string difference = takeSnapshot(*instance, layout).differenceFrom(before);
  if (!difference.empty()) return failed("after every request with zero arguments, " + difference);
  // Sample rate and block size are 0 now: the instance must still process.
  std::string bad = processesFinite(*instance, layout, random);
  if (!bad.empty()) return failed("after every request with zero arguments, " + bad);

  // Known requests with indices and values no host should send: one past the last
  // parameter or program, -1 and the int32 extremes.
  const int32_t parameterIndices[] = {-1, layout.parameters, std::numeric_limits<int32_t>::max(),
                                      std::numeric_limits<int32_t>::min()};
  const int32_t programIndices[] = {-1, layout.programs, std::numeric_limits<int32_t>::max(),
                                    std::numeric_limits<int32_t>::min()};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // send counts every request it forwards. The readGuarded calls below go around it, so they are
  // counted by hand.
  auto send = [&](int32_t request, int32_t index, int32_t value, void* ptr, float opt) {
    ++sent;
    return (*instance)->dispatch(request, index, value, ptr, opt);
  };
  std::string textError;
  // There are four rounds, each pairing the i-th bad parameter index with the i-th bad program
  // index.
  for (int i = 0; i < 4; ++i) {
    const int32_t parameter = parameterIndices[i], program = programIndices[i];
    for (int32_t request : {HostRequest::getParameterLabel, HostRequest::getParameterDisplay,
                            HostRequest::getParameterName}) {
      // Text problems collect in textError instead of returning, and are reported once all four
      // rounds have run.
      readGuarded(*instance, request, parameter, 0, &textError, "a parameter text");
      ++sent;
    }
    (*instance)->setParameter(parameter, 0.5f);
    (*instance)->getParameter(parameter);
    GuardedText name;
    // For an index with no program, request 29 must answer 0 and leave the guarded buffer exactly
    // as it was.
    if (send(HostRequest::getProgramNameAt, program, 0, name.data(), 0.0f) != 0 ||
        !name.untouched()) {
      return failed("request 29 with index " + std::to_string(program) +
                    " answered or wrote a name");
    }
    send(HostRequest::setProgram, 0, program, nullptr, 0.0f);
    // The numbered hooks that take an index, with a buffer for those that take a pointer.
    for (int32_t request : {26, 27, 30, 31, 32, 33, 34, 55, 56, 62, 63, 64, 65, 66}) {
      // Each hook gets a fresh guarded buffer, in case it writes through the pointer.
      GuardedText scratch;
      send(request, parameter, parameter, scratch.data(), 0.0f);
    }
    send(HostRequest::editorKeyDown, parameter, parameter, nullptr, 1e30f);
    send(HostRequest::editorKeyUp, parameter, parameter, nullptr, nan);
    send(HostRequest::editorSetKnobMode, 0, parameter, nullptr, 0.0f);
    send(HostRequest::customRequest, parameter, parameter, nullptr, inf);
  }
  if (!textError.empty()) return failed(textError + " for a bad index");
  // Each bad rate is sent alone, and again through the combined request with a block size of -1.
  for (float rate : {nan, -inf, inf, -44100.0f, 0.0f, 1e30f}) {
    send(HostRequest::setSampleRate, 0, 0, nullptr, rate);
    send(HostRequest::setBlockSizeAndSampleRate, 0, -1, nullptr, rate);
  }
  // The block sizes reuse the bad parameter indices: -1, the parameter count, INT32_MAX and
  // INT32_MIN.
  for (int32_t size : parameterIndices) send(HostRequest::setBlockSize, 0, size, nullptr, 0.0f);
  send(HostRequest::customRequest, kWheelRequestIndex, kWheelRequestValue, nullptr, nan);
  // This compares against the snapshot taken before any request, so every bad index and rate must
  // have left the state as it was.
  difference = takeSnapshot(*instance, layout).differenceFrom(before);
  if (!difference.empty()) return failed("after requests with bad indices, " + difference);
  bad = processesFinite(*instance, layout, random);
  if (!bad.empty()) return failed("after requests with bad indices and rates, " + bad);

  return passed(std::to_string(sent) +
                " requests: codes -1..200 with zero arguments (with and "
                "without a buffer; 1 and 14 left to close and the editor), then bad indices "
                "(-1, one past the last, INT32_MAX, INT32_MIN), sample rates and block sizes; "
                "nothing changed and processing stays finite");
}

CheckResult checkParameters(Subject& subject, Random& random) {
  const Layout& layout = subject.layout();
  const float inf = std::numeric_limits<float>::infinity();
  const float values[] = {
      0.0f, 1.0f, -0.001f, 1.001f, 1e-40f, std::numeric_limits<float>::quiet_NaN(),
      inf,  -inf, 1e30f,   -1e30f};
  const Signal quiet = noise(layout.inputs, 512, 1.0f, random);
  const Signal loud = noise(layout.inputs, 512, 100.0f, random);
  Signal out(layout.outputs, 512);
  // At least one program round runs, so a plug-in with no programs is still tested once, without
  // setProgram. Parameters are capped at 64. Example: 3 parameters and 2 programs give 2 × 4
  // targets × 10 values = 80 instances, each one freshly started.
  const int32_t programs = std::max(layout.programs, 1);
  const int32_t parameters = std::min(layout.parameters, 64);
  int instances = 0;

  for (int32_t program = 0; program < programs; ++program) {
    // Each parameter alone, then all of them at once (target -1).
    for (int32_t t = 0; t <= parameters; ++t) {
      // A t equal to the parameter count stands for setting every parameter at once.
      const int32_t target = t < parameters ? t : -1;
      for (float value : values) {
        // A new instance for each value means that a value which breaks one instance cannot leak
        // into the next test.
        std::unique_ptr<Instance> instance = subject.start();
        ++instances;
        if (layout.programs > 0) (*instance)->setProgram(program);
        for (int32_t i = 0; i < parameters; ++i) {
          if (target < 0 || i == target) (*instance)->setParameter(i, value);
        }
        const std::string where =
            "program " + std::to_string(program) + ", " +
            (target < 0 ? std::string("every parameter") : "parameter " + std::to_string(target)) +
            " = " + valueText(value);
        std::string textError;
        for (int32_t i = 0; i < parameters; ++i) {
          if (target >= 0 && i != target) continue;
          (*instance)->getParameter(i);
          readGuarded(*instance, HostRequest::getParameterDisplay, i, 0, &textError, "display");
          readGuarded(*instance, HostRequest::getParameterLabel, i, 0, &textError, "label");
          readGuarded(*instance, HostRequest::getParameterName, i, 0, &textError, "name");
        }
        if (!textError.empty()) return failed(where + ": " + textError);
        for (const Signal* in : {&quiet, &loud}) {
          for (bool adding : {false, true}) {
            // The output is cleared before each pass, so the adding pass sums onto zeros and both
            // ways depend on this block alone.
            out.fill(0.0f);
            processRange(*instance, *in, out, 0, 512, adding);
            const BadSample bad = findBadSample(out, 0, 512, false);
            if (bad.found) {
              return failed(where + ", noise +-" + (in == &quiet ? "1" : "100") + ", " +
                            (adding ? "adding" : "replacing") + ": " + bad.describe("output"));
            }
          }
        }
      }
    }
  }
  return passed(std::to_string(instances) + " instances: each of " + std::to_string(parameters) +
                " parameters and all at once at 10 values in " + std::to_string(programs) +
                " programs; texts fit 65 bytes, noise +-1 and +-100 gives finite output");
}

CheckResult checkPrograms(Subject& subject, Random&) {
  const Layout& layout = subject.layout();
  std::unique_ptr<Instance> instance = subject.start();

  // Every program's name through request 29 and, selected, through request 5.
  std::string textError;
  for (int32_t p = 0; p < layout.programs; ++p) {
    readGuarded(*instance, HostRequest::getProgramNameAt, p, 0, &textError, "program name");
    (*instance)->setProgram(p);
    // The current program is read back after each selection and a mismatch fails at once, while
    // name problems are gathered and reported after the loop.
    if ((*instance)->program() != p) {
      return failed("request 2 with program " + std::to_string(p) + " left program " +
                    std::to_string((*instance)->program()) + " current");
    }
    readGuarded(*instance, HostRequest::getProgramName, 0, 0, &textError, "program name");
  }
  if (!textError.empty()) return failed(textError);

  // Starting on program 1 when there is one means that an out-of-range index which falls back to
  // program 0 changes the current program, and the snapshot shows it.
  const int32_t start = layout.programs > 1 ? 1 : 0;
  (*instance)->setProgram(start);
  const Snapshot before = takeSnapshot(*instance, layout);
  const int32_t outside[] = {-1, layout.programs, std::numeric_limits<int32_t>::max(),
                             std::numeric_limits<int32_t>::min()};
  // Each of the four indices is sent through request 2, and the snapshot must stay unchanged after
  // each one.
  for (int32_t program : outside) {
    (*instance)->dispatch(HostRequest::setProgram, 0, program);
    const std::string difference = takeSnapshot(*instance, layout).differenceFrom(before);
    if (!difference.empty()) {
      return failed("request 2 with program " + std::to_string(program) + ": " + difference);
    }
    // Request 29 is tried with value 0 and with a value equal to the index. Either way it must
    // answer 0 and leave the guarded buffer untouched.
    for (int32_t value : {0, program}) {
      GuardedText name;
      const int32_t answer =
          (*instance)->dispatch(HostRequest::getProgramNameAt, program, value, name.data());
      if (answer != 0 || !name.untouched()) {
        return failed("request 29 with program " + std::to_string(program) + " answered " +
                      std::to_string(answer) + (name.untouched() ? "" : " and wrote a name"));
      }
    }
  }

  // A name far longer than any buffer: what comes back must still fit.
  const std::string longName(300, 'n');
  (*instance)->setProgramName(longName);
  // The name is read back through the current-program request and by index at start. The rejected
  // selections above changed nothing, so start is still current.
  readGuarded(*instance, HostRequest::getProgramName, 0, 0, &textError, "a 300-character name");
  readGuarded(*instance, HostRequest::getProgramNameAt, start, 0, &textError,
              "a 300-character name");
  if (!textError.empty()) return failed(textError + " when read back");

  return passed("programs -1, " + std::to_string(layout.programs) +
                ", INT32_MAX, INT32_MIN ignored by requests 2 and 29; " +
                std::to_string(layout.programs) +
                " names and a 300-character one read back within 65 bytes");
}

namespace {

// True when the library is still mapped after its last handle was closed.
bool stillLoaded(const std::string& path) {
#if defined(_WIN32)
  // GetModuleHandleA finds a module that is already loaded, without loading it or adding a
  // reference.
  return GetModuleHandleA(path.c_str()) != nullptr;
#else
  // A path without a slash gets "./" prepended, so dlopen looks at that file instead of searching
  // the library path.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  // With RTLD_NOLOAD, dlopen answers a handle only for a library that is already loaded, and loads
  // nothing. The handle still adds a reference, which is released at once.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
#endif
}

}  // namespace

CheckResult checkReload(Subject& loaded, Random& random) {
  const std::string path = loaded.path();
  // The caller's copy is unloaded first, so every round below loads and unloads the library by
  // itself, and stillLoaded does not see the caller's load.
  loaded.library().unload();
  Signal in;
  Signal first;
  int resident = 0;
  // One load: an instance processes 4096 frames of program 1 (or 0), then the library goes.
  auto loadOnce = [&](int round) -> std::string {
    std::string error;
    Subject subject;
    if (!subject.load(path, &error)) return error;
    const Layout& layout = subject.layout();
    // Round 0 makes the input noise from its own layout. Later rounds reuse that input and compare
    // their output with round 0's.
    if (round == 0) in = noise(layout.inputs, 4096, 1.0f, random);
    Signal out(layout.outputs, 4096);
    {
      // The instance lives in its own scope, so it is destroyed before its library is unloaded.
      std::unique_ptr<Instance> instance = subject.start();
      if (layout.programs > 1) (*instance)->setProgram(1);
      // This processes 4096 frames as 8 blocks of 512.
      for (size_t pos = 0; pos < 4096; pos += 512)
        processRange(*instance, in, out, pos, 512, false);
    }
    subject.library().unload();
    // A library that stays mapped is counted and reported, but does not fail the check.
    if (stillLoaded(path)) ++resident;
    if (round == 0) {
      first = out;
      return std::string();
    }
    const BadSample difference = firstDifference(first, out);
    if (!difference.found) return std::string();
    return "processes differently from the first: " + difference.describe("output") +
           " instead of " + valueText(first[difference.channel][difference.frame]);
  };

  HeapUsage heapAfterFirst;
  for (int round = 0; round < kReloads; ++round) {
    const std::string problem = loadOnce(round);
    if (!problem.empty()) return failed("load " + std::to_string(round + 1) + ": " + problem);
    // The heap is measured after the first round, so the first load's one-time allocations do not
    // count against the reloads.
    if (round == 0) heapAfterFirst = heapInUse();
  }
  std::string detail = std::to_string(kReloads) + " loads, each instance processing as the first";
  detail += resident == 0 ? "; unloaded every time"
                          : "; stayed mapped after " + std::to_string(resident) + " unloads";
  const HeapUsage heapAfter = heapInUse();
  if (heapAfterFirst.measured) {
    // What the loader and the run-time libraries keep per load is theirs to keep, up to a
    // few hundred bytes; a library that leaves a buffer or a table behind shows above that.
    const int64_t perReload = (heapAfter.bytes - heapAfterFirst.bytes) / (kReloads - 1);
    // Integer division drops the remainder. Example: 19,000 bytes over 19 reloads is 1000 per
    // reload and passes, while 19,456 bytes is 1024 per reload and fails.
    if (perReload >= kReloadAllowance) {
      return failed("heap grew by " + bytesText(perReload) + " per reload over " +
                    std::to_string(kReloads - 1) + " reloads (" + heapAfter.source + ")");
    }
    detail += "; heap " + bytesText(perReload) + " per reload (" + heapAfter.source + ")";
  }
  return passed(detail);
}

}  // namespace validation
}  // namespace app
