// Running a piece of work in a child process and hearing back one line from it, so that a
// crash or a hang of the work is reported instead of taking the caller down.
//
// POSIX: the child is a fork of this process and runs `work` directly. Windows: the child is
// this program started again with `windowsArguments` (a hidden command that does the same
// work and prints its line), since Windows has no fork.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace app {

struct ChildOutcome {
  bool answered = false;  // the child sent its line
  std::string line;
  bool timedOut = false;
  // How the child ended when it did not end normally with status 0: "signal 11 (...)",
  // "exception 0xC0000005 (access violation)" or "exit status 66". Empty otherwise.
  std::string abnormalEnd;
};

// Marks the line a child sends back among whatever else it may print.
constexpr const char* kChildLineMarker = "@@child-line@@ ";

// Runs `work` (POSIX) or this program with `windowsArguments` (Windows) and waits at most
// `timeoutSeconds`; a child still running then is killed.
ChildOutcome runInChild(const std::function<std::string()>& work,
                        const std::vector<std::string>& windowsArguments, int timeoutSeconds);

// In a Windows child: a crash prints its exception as the child's line and ends the process
// at once (no debugger, no error box). Nothing to do elsewhere.
void prepareChildForCrashes();

// Sends the child's line from a Windows child started by runInChild.
void sendChildLine(const std::string& line);

// One argument quoted for a Windows command line, so that the C run-time's parser reads it
// back unchanged.
std::string quoteArgument(const std::string& arg);

}  // namespace app
