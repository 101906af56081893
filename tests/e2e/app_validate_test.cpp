// brakkel-host validate against a plug-in that is sound, and against the same plug-in with
// one fault at a time: each fault must fail the check meant to find it, naming the first
// failing value and how to repeat the check, and leave the other checks alone.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "app/validate/ValidateSupport.h"
#include "tests/e2e/AppTestSupport.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

#if defined(_WIN32)
constexpr const char* kFaultyPlugin = "faulty-test-plugin.dll";
constexpr const char* kFaultyEditorPlugin = "faulty-editor-test-plugin.dll";
#else
constexpr const char* kFaultyPlugin = "faulty-test-plugin.so";
constexpr const char* kFaultyEditorPlugin = "faulty-editor-test-plugin.so";
#endif

constexpr const char* kEditorChecks[] = {"editor-cycles", "editor-requests", "editor-automation",
                                         "editor-input"};

// Chooses the faulty plug-in's fault for the programs started while it lives.
class ScopedFault {
 public:
  explicit ScopedFault(const char* fault) {
#if defined(_WIN32)
    SetEnvironmentVariableA("BRAKKEL_TEST_FAULT", fault);
#else
    setenv("BRAKKEL_TEST_FAULT", fault, 1);
#endif
  }
  ~ScopedFault() {
#if defined(_WIN32)
    SetEnvironmentVariableA("BRAKKEL_TEST_FAULT", nullptr);
#else
    unsetenv("BRAKKEL_TEST_FAULT");
#endif
  }
};

std::vector<std::string> reportLines(const std::string& out) {
  std::vector<std::string> lines;
  size_t begin = 0;
  while (begin < out.size()) {
    const size_t end = out.find('\n', begin);
    lines.push_back(out.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
    if (end == std::string::npos) break;
    begin = end + 1;
  }
  return lines;
}

// The report's line for `check`, or empty.
std::string lineOf(const std::string& out, const std::string& check) {
  for (const std::string& line : reportLines(out)) {
    if (line.size() > 6 && line.compare(6, check.size() + 1, check + " ") == 0) return line;
  }
  return std::string();
}

TEST(ValidateCommand, ASoundPluginPassesEveryCheck) {
  const apptest::RunResult run = apptest::runHost({"validate", kFaultyPlugin, "--seed", "5"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  const char* const checks[] = {"entry",
                                "requests",
                                "parameters",
                                "programs",
                                "grid",
                                "recovery",
                                "invariance.split",
                                "invariance.adding",
                                "invariance.in-place",
                                "subnormals",
                                "fpstate.restore",
                                "fpstate.samples",
                                "fpstate.entries",
                                "threads",
                                "instances",
                                "reload"};
  for (const char* check : checks) {
    EXPECT_EQ(lineOf(run.out, check).rfind("PASS", 0), 0u) << check << "\n" << run.out;
  }
  EXPECT_NE(run.out.find("validate " + std::string(kFaultyPlugin) + ", seed 5\n"),
            std::string::npos);
  // Without an editor, the editor checks do not apply.
  for (const char* check : kEditorChecks) {
    EXPECT_EQ(lineOf(run.out, check).rfind("SKIP", 0), 0u) << check << "\n" << run.out;
    EXPECT_NE(lineOf(run.out, check).find("the plug-in has no editor"), std::string::npos);
  }
  EXPECT_NE(run.out.find("16 passed, 0 failed, 4 skipped"), std::string::npos) << run.out;
  // It shows no hold period: recovery adapts to one block.
  EXPECT_NE(lineOf(run.out, "recovery").find("one block of 512 frames"), std::string::npos)
      << run.out;
}

struct FaultCase {
  const char* fault;
  const char* check;
  const char* evidence;          // in the FAIL line
  const char* absent = nullptr;  // not in it: what another detector of the check says
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.fault; }

class ValidateFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ValidateFaults, FailTheCheckMeantToFindThem) {
  const FaultCase& c = GetParam();
  const ScopedFault fault(c.fault);
  // The hang is waited for 5 s; the other faults get time for a sanitizer's slow run on a
  // loaded machine.
  const char* timeout = std::string(c.fault) == "hang" ? "5" : "120";
  const apptest::RunResult run = apptest::runHost(
      {"validate", kFaultyPlugin, "--seed", "5", "--only", c.check, "--timeout", timeout});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  const std::string line = lineOf(run.out, c.check);
  EXPECT_EQ(line.rfind("FAIL", 0), 0u) << run.out;
  EXPECT_NE(line.find(c.evidence), std::string::npos) << line;
  EXPECT_NE(line.find("(reproduce: brakkel-host validate " + std::string(kFaultyPlugin) +
                      " --seed 5 --only " + c.check + ")"),
            std::string::npos)
      << line;
}

INSTANTIATE_TEST_SUITE_P(
    EachFault, ValidateFaults,
    ::testing::Values(
        FaultCase{"leak", "entry", "heap grew by"},
        FaultCase{"crash-request", "requests", "crashed: "},
        FaultCase{"hang", "requests", "no verdict within 5 s: hung, killed"},
        FaultCase{"program-change", "requests",
                  "request 30 with zero arguments changed the current program"},
        FaultCase{"nan-gain", "parameters",
                  "program 0, parameter 0 = nan, noise +-1, replacing: output 0 frame 0 is nan"},
        FaultCase{"text-overflow", "parameters", "wrote beyond the 65-byte buffer (byte 65)"},
        FaultCase{"block-of-three", "grid",
                  "block 3, program 0, noise +-1, replacing call 0: "
                  "output 0 frame 0 is nan"},
        FaultCase{"sticky-nan", "recovery", "beyond the 512-frame block"},
        FaultCase{"split", "invariance.split", "split into"},
        FaultCase{"denormals", "subnormals", "subnormal noise, replacing: output 0 frame 0 is "},
        FaultCase{"rounding", "fpstate.restore", "processReplace with the host round up"},
        FaultCase{"torn-update", "threads", "): output "},
        FaultCase{"shared-state", "instances", "where it alone gives"},
        FaultCase{"load-leak", "reload", "heap grew by"}),
    [](const ::testing::TestParamInfo<FaultCase>& param) {
      std::string name = param.param.fault;
      for (char& ch : name) {
        if (ch == '-' || ch == '.') ch = '_';
      }
      return name;
    });

// The editor checks against a plug-in with an editor: sound, it passes them all; with a fault,
// the check meant for it fails with what showed the fault, and the other editor checks pass.
std::string allEditorChecks() {
  std::string names;
  for (const char* check : kEditorChecks) names += (names.empty() ? "" : ",") + std::string(check);
  return names;
}

TEST(ValidateEditor, ASoundEditorPassesEveryEditorCheck) {
  const apptest::RunResult run = apptest::runHost(
      {"validate", kFaultyEditorPlugin, "--seed", "5", "--only", allEditorChecks()});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
#if defined(_WIN32)
  // Presses are scripted through the headless window only.
  EXPECT_NE(run.out.find("3 passed, 0 failed, 1 skipped"), std::string::npos) << run.out;
  EXPECT_EQ(lineOf(run.out, "editor-input").rfind("SKIP", 0), 0u) << run.out;
  EXPECT_NE(lineOf(run.out, "editor-cycles").find("GDI objects"), std::string::npos) << run.out;
#else
  EXPECT_NE(run.out.find("4 passed, 0 failed, 0 skipped"), std::string::npos) << run.out;
  // The entry was found, typed into, and its commits reached the host as changes.
  EXPECT_NE(lineOf(run.out, "editor-input").find("1 entries given 21 typed texts"),
            std::string::npos)
      << run.out;
#endif
  EXPECT_NE(lineOf(run.out, "editor-requests").find("14 with a null parent (answered 0)"),
            std::string::npos)
      << run.out;
}

// The heap's growth in each window of editor-cycles, from its PASS line ("heap per 100
// cycles: +0, +4096, ... B").
std::vector<long long> heapGrowthByWindow(const std::string& line) {
  std::vector<long long> growth;
  size_t at = line.find("heap per ");
  if (at == std::string::npos || (at = line.find(": ", at)) == std::string::npos) return growth;
  const char* p = line.c_str() + at + 1;
  for (;;) {
    char* end = nullptr;
    const long long v = strtoll(p, &end, 10);
    if (end == p) break;
    growth.push_back(v);
    p = end;
    if (*p != ',') break;
    ++p;
  }
  return growth;
}

// A plug-in whose 300th open keeps 4 KiB: the heap grows in one window of cycles and in no
// other, which is a one-off and no leak (as a library's lazy allocation under load is).
TEST(ValidateEditor, AOneOffAllocationIsNoLeak) {
  const ScopedFault fault("alloc-once-300");
  const apptest::RunResult run =
      apptest::runHost({"validate", kFaultyEditorPlugin, "--seed", "5", "--only", "editor-cycles"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  const std::string line = lineOf(run.out, "editor-cycles");
  EXPECT_EQ(line.rfind("PASS", 0), 0u) << run.out;
  // It was measured, in one of the windows.
  const std::vector<long long> growth = heapGrowthByWindow(line);
  ASSERT_EQ(growth.size(), 5u) << line;
  EXPECT_GE(*std::max_element(growth.begin(), growth.end()), 4096) << line;
}

std::vector<FaultCase> editorFaults() {
  std::vector<FaultCase> faults = {
      FaultCase{"leak-16", "editor-cycles", "heap grew", "objects grew"},
      FaultCase{"open-twice", "editor-requests", "crashed: "},
  };
#if defined(_WIN32)
  // GDI objects are counted on Windows only.
  faults.push_back(FaultCase{"gdi-per-open", "editor-cycles", "GDI objects grew", "heap grew"});
#else
  // The headless back-end's brush is heap (on Windows this fault is gdi-per-open's and more).
  faults.push_back(FaultCase{"brush-per-open", "editor-cycles", "heap grew"});
  // Pixels are read, and typing scripted, through the headless window only.
  faults.push_back(FaultCase{"stale-editor", "editor-automation",
                             "differs from a fresh editor's with those values"});
  faults.push_back(
      FaultCase{"tells-nan", "editor-input", "query 0 told the host parameter 0 is nan"});
  faults.push_back(
      FaultCase{"tells-1.5", "editor-input", "query 0 told the host parameter 0 is 1.5"});
  // Found by typing into the entry and reading it, which only the headless window scripts.
  faults.push_back(
      FaultCase{"unterminated-entry", "editor-automation", "opened its box with a text of "});
  faults.push_back(FaultCase{"parser-1e999", "editor-input",
                             "typing \"1e999\" into the entry at (42, 62): parameter 0 is 1.5"});
#endif
  return faults;
}

class ValidateEditorFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ValidateEditorFaults, FailOnlyTheCheckMeantToFindThem) {
  const FaultCase& c = GetParam();
  const ScopedFault fault(c.fault);
  const apptest::RunResult run =
      apptest::runHost({"validate", kFaultyEditorPlugin, "--seed", "5", "--only", allEditorChecks(),
                        "--timeout", "120"});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  for (const char* check : kEditorChecks) {
    const std::string line = lineOf(run.out, check);
    if (std::string(check) == c.check) {
      EXPECT_EQ(line.rfind("FAIL", 0), 0u) << run.out;
      EXPECT_NE(line.find(c.evidence), std::string::npos) << line;
      if (c.absent != nullptr) {
        EXPECT_EQ(line.find(c.absent), std::string::npos) << line;
      }
    } else {
      EXPECT_TRUE(line.rfind("PASS", 0) == 0 || line.rfind("SKIP", 0) == 0)
          << c.fault << " also failed " << check << "\n"
          << run.out;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EachFault, ValidateEditorFaults, ::testing::ValuesIn(editorFaults()),
                         [](const ::testing::TestParamInfo<FaultCase>& param) {
                           std::string name = param.param.fault;
                           for (char& ch : name) {
                             if (ch == '-' || ch == '.') ch = '_';
                           }
                           return name;
                         });

// The runner gives a check the loaded plug-in, or skips it for what the plug-in lacks, and a
// random stream that follows the check's name.
uint32_t gFirstDrawn = 0;

app::validation::CheckResult drawOnce(app::validation::Subject&, app::validation::Random& random) {
  gFirstDrawn = random.next();
  return app::validation::passed("drew");
}

TEST(ValidateRunner, SkipsWhatThePluginLacksAndSeedsEachCheckFromItsName) {
  using namespace app::validation;
  const CheckContext context{kFaultyPlugin, 5};
  CheckResult result = runCheck(Check{"editor.probe", kNeedsEditor, drawOnce}, context);
  EXPECT_EQ(result.verdict, Verdict::skip);
  EXPECT_EQ(result.detail, "the plug-in has no editor");

  ASSERT_EQ(runCheck(Check{"probe.a", kNeedsOutputs, drawOnce}, context).verdict, Verdict::pass);
  const uint32_t a = gFirstDrawn;
  EXPECT_EQ(a, Random(seedFor(5, "probe.a")).next());
  runCheck(Check{"probe.b", 0, drawOnce}, context);
  EXPECT_NE(gFirstDrawn, a);
  runCheck(Check{"probe.a", 0, drawOnce}, CheckContext{kFaultyPlugin, 6});
  EXPECT_NE(gFirstDrawn, a);

  result = runCheck(Check{"probe.a", 0, drawOnce}, CheckContext{"no-such-plugin", 5});
  EXPECT_EQ(result.verdict, Verdict::fail);
  EXPECT_NE(result.detail.find("cannot load no-such-plugin"), std::string::npos) << result.detail;
}

TEST(ValidateRunner, AGroupNameSelectsEachOfItsParts) {
  std::vector<std::string> names;
  for (const app::validation::Check* c : app::validation::findChecks("invariance")) {
    names.push_back(c->name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"invariance.split", "invariance.adding",
                                             "invariance.in-place"}));
  ASSERT_EQ(app::validation::findChecks("invariance.adding").size(), 1u);
  EXPECT_TRUE(app::validation::findChecks("invar").empty());
}

TEST(ValidateCommand, WrongCommandLines) {
  apptest::RunResult run = apptest::runHost({"validate", kFaultyPlugin, "--only", "speed"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("no check named \"speed\" (checks: entry, requests,"), std::string::npos)
      << run.err;
  run = apptest::runHost({"validate", kFaultyPlugin, "--seed", "-3"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("--seed takes a whole number"), std::string::npos) << run.err;
  run = apptest::runHost({"validate", "no-such-plugin.so"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("cannot open no-such-plugin.so"), std::string::npos) << run.err;
  run = apptest::runHost({"validate"});
  EXPECT_EQ(run.status, 2);
}

// A file that is no plug-in, and a plug-in built for hosts that expect another first word:
// validate says why in one FAIL line and runs no check; info, process and editor refuse the
// word in one error line that names both words.
TEST(ValidateCommand, ALibraryItCannotLoadGetsOneFailLineAndNothingElse) {
  apptest::Scratch scratch;
  apptest::writeFile(scratch.path("notes.txt"), "these are not the entry points you are looking for\n");
  apptest::RunResult run = apptest::runHost({"validate", scratch.path("notes.txt"), "--seed", "3"});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  std::vector<std::string> fails;
  for (const std::string& line : reportLines(run.out)) {
    if (line.rfind("FAIL", 0) == 0) fails.push_back(line);
    EXPECT_EQ(line.rfind("PASS", 0), std::string::npos) << line;
  }
  ASSERT_EQ(fails.size(), 1u) << run.out;
  EXPECT_EQ(fails[0].rfind("FAIL  load", 0), 0u) << fails[0];
  EXPECT_NE(fails[0].find("cannot load"), std::string::npos) << fails[0];
  EXPECT_EQ(reportLines(run.out).size(), 3u) << run.out;  // the header, the line, the summary

  const std::string ours = hostlib::fourCharText(kDescriptorMagic);
  const std::string theirs = "'QorQ' (0x516F7251)";
  const ScopedFault otherWord("other-word");
  run = apptest::runHost({"validate", kFaultyPlugin, "--seed", "3"});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  fails.clear();
  for (const std::string& line : reportLines(run.out)) {
    if (line.rfind("FAIL", 0) == 0) fails.push_back(line);
  }
  ASSERT_EQ(fails.size(), 1u) << run.out;
  EXPECT_NE(fails[0].find("first word is " + theirs + " where this host expects " + ours),
            std::string::npos)
      << fails[0];

  apptest::writePcmWav(scratch.path("in.wav"), 1, 44100, 16, apptest::noise16(100, 3));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"info", kFaultyPlugin},
        std::vector<std::string>{"process", kFaultyPlugin, scratch.path("in.wav"),
                                 scratch.path("out.wav")}}) {
    run = apptest::runHost(args);
    EXPECT_EQ(run.status, 1) << args[0];
    EXPECT_EQ(run.out, "") << args[0];
    EXPECT_EQ(run.err, "brakkel-host: error: " + std::string(kFaultyPlugin) +
                           ": the descriptor's first word is " + theirs +
                           " where this host expects " + ours +
                           " (a library and a host built with different "
                           "BRAKKEL_DESCRIPTOR_MAGIC words, or no plug-in of this kind)\n")
        << args[0];
  }
  EXPECT_FALSE(apptest::fileExists(scratch.path("out.wav")));
}

}  // namespace
