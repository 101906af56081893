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
};

inline CheckResult passed(std::string detail) { return {Verdict::pass, std::move(detail)}; }
inline CheckResult failed(std::string detail) { return {Verdict::fail, std::move(detail)}; }
inline CheckResult skipped(std::string detail) { return {Verdict::skip, std::move(detail)}; }

struct CheckContext {
  std::string plugin;
  uint32_t seed = 0;
};

struct Check {
  const char* name;
  CheckResult (*run)(const CheckContext& context);
};

// Every check, in the order the report lists them.
const std::vector<Check>& checks();
const Check* findCheck(const std::string& name);

// The checks, by area (ValidateChecks.cpp, ValidateProcessing.cpp, ValidateThreads.cpp).
CheckResult checkEntry(const CheckContext& context);
CheckResult checkRequests(const CheckContext& context);
CheckResult checkParameters(const CheckContext& context);
CheckResult checkPrograms(const CheckContext& context);
CheckResult checkGrid(const CheckContext& context);
CheckResult checkRecovery(const CheckContext& context);
CheckResult checkInvariance(const CheckContext& context);
CheckResult checkSubnormals(const CheckContext& context);
CheckResult checkFloatingPointState(const CheckContext& context);
CheckResult checkThreads(const CheckContext& context);
CheckResult checkInstances(const CheckContext& context);
CheckResult checkReload(const CheckContext& context);

}  // namespace validation
}  // namespace app
