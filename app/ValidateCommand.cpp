// brakkel-host validate PLUGIN [--seed N] [--only NAME[,NAME...]] [--timeout SECONDS]
//
// Runs each check in a child process and prints one line per check, then a summary. Exit
// status 0 when no check failed (a skipped check says why it does not apply), 1 when one
// did, 2 for a wrong command line.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>

#include "app/Commands.h"
#include "app/hostlib/ChildProcess.h"
#include "app/validate/Validation.h"

namespace app {

namespace {

using validation::Check;
using validation::CheckContext;
using validation::CheckResult;
using validation::runCheck;
using validation::Verdict;

constexpr int kDefaultTimeoutSeconds = 300;
constexpr const char* kChildCommand = "validate-check";

// Pass and skip get their own words; any other value, including one outside the enum, falls
// through to "FAIL".
const char* verdictWord(Verdict v) {
  switch (v) {
    case Verdict::pass: return "PASS";
    case Verdict::skip: return "SKIP";
    case Verdict::fail: break;
  }
  return "FAIL";
}

// The child's line: "PASS detail", "FAIL detail", "SKIP detail", or "LOAD detail" when the
// library could not be loaded as a plug-in.
std::string encode(const CheckResult& r) {
  // Line breaks in the detail become spaces so the encoded result stays one line that decode reads
  // back whole; for example "bad\nvalue" becomes "bad value".
  std::string detail = r.detail;
  for (char& c : detail) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return std::string(r.unloadable ? "LOAD" : verdictWord(r.verdict)) + " " + detail;
}

// Takes the first four characters as the word and the detail from index 5, after the single space
// that encode puts there, so "PASS" or "PASS " gives an empty detail. Lines shorter than four
// characters and unknown words answer false; by then an unknown word has already cleared
// r->unloadable.
bool decode(const std::string& line, CheckResult* r) {
  if (line.size() < 4) return false;
  const std::string word = line.substr(0, 4);
  r->unloadable = false;
  if (word == "PASS") {
    r->verdict = Verdict::pass;
  } else if (word == "FAIL") {
    r->verdict = Verdict::fail;
  } else if (word == "LOAD") {
    // A load failure counts as a failed verdict; the unloadable flag is what makes runValidate
    // stop the whole run.
    r->verdict = Verdict::fail;
    r->unloadable = true;
  } else if (word == "SKIP") {
    r->verdict = Verdict::skip;
  } else {
    return false;
  }
  r->detail = line.size() > 5 ? line.substr(5) : std::string();
  return true;
}

bool parseUnsigned(const std::string& text, unsigned long max, unsigned long* value) {
  // Only digits are allowed, so a sign, spaces or a hex prefix that strtoul would accept are
  // refused. errno catches values beyond unsigned long, and max bounds the rest.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long v = strtoul(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v > max) return false;
  *value = v;
  return true;
}

struct Options {
  std::string plugin;
  uint32_t seed = 0;
  bool seedGiven = false;
  // Filled by --only in the order given. Everything findChecks returns is appended, so overlapping
  // names run a check more than once.
  std::vector<const Check*> selected;
  int timeoutSeconds = kDefaultTimeoutSeconds;
};

// The comma-separated list of every check name, for the error message about an unknown --only
// name.
std::string checkNames() {
  std::string names;
  for (const Check& c : validation::checks())
    names += (names.empty() ? "" : ", ") + std::string(c.name);
  return names;
}

// Answers 0 when the options are sound, else the exit status after reporting.
int parseOptions(const std::vector<std::string>& args, Options* options) {
  ArgumentCursor cursor(args);
  std::vector<std::string> positional;
  std::string error, value;
  while (cursor.next()) {
    if (!cursor.isOption()) {
      positional.push_back(cursor.current());
      continue;
    }
    const std::string option = cursor.current();
    // Only these three options exist, and each takes a value read by cursor.value.
    if (option != "--seed" && option != "--only" && option != "--timeout") {
      return reportError("validate does not take " + option, kExitUsage);
    }
    if (!cursor.value(&value, &error)) return reportError(error, kExitUsage);
    unsigned long number = 0;
    if (option == "--seed") {
      if (!parseUnsigned(value, 0xFFFFFFFFul, &number)) {
        return reportError("--seed takes a whole number from 0 to 4294967295", kExitUsage);
      }
      options->seed = static_cast<uint32_t>(number);
      options->seedGiven = true;
    } else if (option == "--timeout") {
      // Zero is refused separately because parseUnsigned accepts it.
      if (!parseUnsigned(value, 86400, &number) || number == 0) {
        return reportError("--timeout takes seconds from 1 to 86400", kExitUsage);
      }
      options->timeoutSeconds = static_cast<int>(number);
    } else {
      // Splits the value at commas; for example, "a,b" looks up "a" (comma at 1), then "b" from 2
      // to the end. The condition `begin <= value.size()` lets an empty last piece through, so an
      // empty value or a trailing comma looks up an empty name.
      size_t begin = 0;
      while (begin <= value.size()) {
        const size_t comma = value.find(',', begin);
        const std::string name =
            value.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
        const std::vector<const Check*> found = validation::findChecks(name);
        if (found.empty()) {
          return reportError("no check named \"" + name + "\" (checks: " + checkNames() + ")",
                             kExitUsage);
        }
        options->selected.insert(options->selected.end(), found.begin(), found.end());
        if (comma == std::string::npos) break;
        begin = comma + 1;
      }
    }
  }
  // Positional arguments may sit anywhere among the options, but exactly one is required.
  if (positional.size() != 1) {
    return reportError("validate takes one plug-in file (see brakkel-host validate --help)",
                       kExitUsage);
  }
  options->plugin = positional[0];
  // Without --only, every check runs, in the order of validation::checks().
  if (options->selected.empty()) {
    for (const Check& c : validation::checks()) options->selected.push_back(&c);
  }
  return 0;
}

// Folds the clock's high 32 bits into the low ones, then keeps six decimal digits so the seed is
// short to retype. For example, t = 0x0000000100000005 gives 5 ^ 1 = 4.
uint32_t freshSeed() {
  const uint64_t t =
      static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
  return static_cast<uint32_t>(t ^ (t >> 32)) % 1000000u;
}

}  // namespace

int runValidate(const std::vector<std::string>& args) {
  Options options;
  // A non-zero status means parseOptions has already printed the error.
  if (const int status = parseOptions(args, &options)) return status;
  if (FILE* f = fopen(options.plugin.c_str(), "rb")) {
    fclose(f);
  } else {
    return reportError("cannot open " + options.plugin, kExitFailure);
  }
  // The seed is printed in the header, whether given or fresh, so any run can be repeated with
  // --seed.
  if (!options.seedGiven) options.seed = freshSeed();

  printf("validate %s, seed %u\n", options.plugin.c_str(), options.seed);
  fflush(stdout);
  // The name column is at least 10 wide, widened to the longest selected name, so the verdict
  // lines align.
  int nameWidth = 10;
  for (const Check* check : options.selected) {
    nameWidth = std::max(nameWidth, static_cast<int>(strlen(check->name)));
  }
  int passes = 0, failures = 0, skips = 0;
  for (const Check* check : options.selected) {
    const CheckContext context{options.plugin, options.seed};
    // The lambda runs the check and encodes its result. The argument list gives the plug-in, the
    // seed and this check's name in the form runValidateCheck parses, and timeoutSeconds sets the
    // limit.
    const ChildOutcome outcome = runInChild([&] { return encode(runCheck(*check, context)); },
                                            {kChildCommand, options.plugin, "--seed",
                                             std::to_string(options.seed), "--only", check->name},
                                            options.timeoutSeconds);
    CheckResult result;
    // The order matters: a timeout first, then no line or an unreadable one, then an abnormal end
    // after a readable verdict, which turns even a pass into a failure.
    if (outcome.timedOut) {
      result = validation::failed("no verdict within " + std::to_string(options.timeoutSeconds) +
                                  " s: hung, killed");
    } else if (!outcome.answered || !decode(outcome.line, &result)) {
      result = validation::failed("crashed: " + (outcome.abnormalEnd.empty()
                                                     ? std::string("ended without a verdict")
                                                     : outcome.abnormalEnd));
    } else if (!outcome.abnormalEnd.empty()) {
      // A verdict, then a sanitizer's report at exit (leaks, races) set the status.
      result =
          validation::failed("the check's process ended with " + outcome.abnormalEnd +
                             " after its verdict (" + result.detail + "); see the report above");
    }
    // The first unloadable result ends the run. The remaining checks never start, and passes or
    // failures already printed are left out of this summary.
    if (result.unloadable) {
      // No check can run on it: one line that says why, instead of the same line per check.
      printf("FAIL  %-*s  %s\n", nameWidth, "load", result.detail.c_str());
      printf("0 passed, 1 failed, 0 skipped: no check can run on it\n");
      return kExitFailure;
    }
    std::string line = result.detail;
    // Each failure line carries a command that reruns only this check with the same seed.
    if (result.verdict == Verdict::fail) {
      line += " (reproduce: brakkel-host validate " + options.plugin + " --seed " +
              std::to_string(options.seed) + " --only " + check->name + ")";
      ++failures;
    } else if (result.verdict == Verdict::skip) {
      ++skips;
    } else {
      ++passes;
    }
    printf("%s  %-*s  %s\n", verdictWord(result.verdict), nameWidth, check->name, line.c_str());
    fflush(stdout);
  }
  printf("%d passed, %d failed, %d skipped\n", passes, failures, skips);
  // Skipped checks do not affect the exit status.
  return failures == 0 ? 0 : kExitFailure;
}

// The hidden command a Windows parent starts each check with.
int runValidateCheck(const std::vector<std::string>& args) {
  Options options;
  if (const int status = parseOptions(args, &options)) return status;
  // Needs exactly one check, so an --only name that matches several checks is refused here.
  if (options.selected.size() != 1) return reportError("validate-check runs one check", kExitUsage);
  // Called before runCheck, so it is in place for the whole check.
  prepareChildForCrashes();
  const CheckContext context{options.plugin, options.seed};
  // Sends the single encoded line that the parent decodes.
  sendChildLine(encode(runCheck(*options.selected[0], context)));
  return 0;
}

const char* validateChildCommand() { return kChildCommand; }

}  // namespace app
