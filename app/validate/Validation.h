// brakkel-host validate: the checks a host's validator runs against a plug-in library of this
// ABI, each in a process of its own so that a crash or a hang is that check's failure.
//
// A check loads the library itself, drives fresh instances the way hosts do (and the ways
// careless hosts do), and answers one verdict: PASS with what it covered, FAIL with the first
// failing sample or value, or SKIP with the reason. Checks adapt to the descriptor's counts,
// so they run against any library of the ABI; what only makes sense for a particular effect
// adapts to what the library announces (its parameter names, for example).
//
// Everything random comes from the run's seed: `--seed N --only NAME` repeats a check
// exactly.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace app {
namespace validation {

enum class Verdict { pass, fail, skip };

struct CheckResult {
  Verdict verdict = Verdict::fail;
  std::string detail;
  // The library could not be loaded as a plug-in at all: every other check would fail the
  // same way, so the run stops after this one.
  bool unloadable = false;
};

inline CheckResult passed(std::string detail) { return {Verdict::pass, std::move(detail)}; }
inline CheckResult failed(std::string detail) { return {Verdict::fail, std::move(detail)}; }
inline CheckResult skipped(std::string detail) { return {Verdict::skip, std::move(detail)}; }

struct CheckContext {
  std::string plugin;
  uint32_t seed = 0;
};

class Subject;
class Random;

// What a check needs of the plug-in beyond loading; without it the check is skipped with
// the reason (bits of Check::needs).
enum CheckNeed : uint32_t {
  kNeedsOutputs = 1u << 0,
  kNeedsParameters = 1u << 1,
  kNeedsPrograms = 1u << 2,
  kNeedsEditor = 1u << 3,
};

// A check: its name, what it needs, and its body. The runner loads the library for the
// body (`subject`, with its layout read and its descriptor checked) and gives it a random
// stream of its own, seeded from the run's seed and the check's name. A name "group.part"
// makes the check one part of a group that --only selects by the group's name.
struct Check {
  const char* name;
  uint32_t needs;
  CheckResult (*run)(Subject& subject, Random& random);
};

// Every check, in the order the report lists them.
const std::vector<Check>& checks();
// The check named `name`, or every part of the group `name`; empty when there is none.
std::vector<const Check*> findChecks(const std::string& name);
// Loads the plug-in, skips the check when the plug-in lacks what it needs, and runs it.
CheckResult runCheck(const Check& check, const CheckContext& context);

// The bodies, by area (ValidateChecks.cpp, ValidateProcessing.cpp, ValidateThreads.cpp).
CheckResult checkEntry(Subject& subject, Random& random);
CheckResult checkRequests(Subject& subject, Random& random);
CheckResult checkParameters(Subject& subject, Random& random);
CheckResult checkPrograms(Subject& subject, Random& random);
CheckResult checkGrid(Subject& subject, Random& random);
CheckResult checkRecovery(Subject& subject, Random& random);
CheckResult checkSplits(Subject& subject, Random& random);
CheckResult checkAdding(Subject& subject, Random& random);
CheckResult checkInPlace(Subject& subject, Random& random);
CheckResult checkSubnormals(Subject& subject, Random& random);
CheckResult checkStateRestored(Subject& subject, Random& random);
CheckResult checkSamplesUnderHostStates(Subject& subject, Random& random);
CheckResult checkEntriesKeepControlBits(Subject& subject, Random& random);
CheckResult checkThreads(Subject& subject, Random& random);
CheckResult checkInstances(Subject& subject, Random& random);
CheckResult checkReload(Subject& subject, Random& random);
// ValidateEditor.cpp
CheckResult checkEditorCycles(Subject& subject, Random& random);
CheckResult checkEditorRequests(Subject& subject, Random& random);
CheckResult checkEditorAutomation(Subject& subject, Random& random);
CheckResult checkEditorInput(Subject& subject, Random& random);

}  // namespace validation
}  // namespace app
