/*
 * Carries out PendingOutput's commit-or-discard life. The constructor derives the temporary path
 * from the target and the process id; commit renames that file over the target, and discard
 * deletes it. done_ makes both one-shot: once either has run, commit returns false and discard
 * does nothing. The destructor calls discard, so a temporary that was never committed is removed.
 */
#include "app/PendingOutput.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace app {

namespace {

long processId() {
#if defined(_WIN32)
  return static_cast<long>(GetCurrentProcessId());
#else
  return static_cast<long>(getpid());
#endif
}

}  // namespace

PendingOutput::PendingOutput(const std::string& target)
    : target_(target), temporary_(target + ".partial-" + std::to_string(processId())) {}

PendingOutput::~PendingOutput() { discard(); }

bool PendingOutput::commit(std::string* error) {
  // A second commit returns false without setting error.
  if (done_) return false;
#if defined(_WIN32)
  const bool moved =
      MoveFileExA(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  const std::string reason = moved ? "" : "error " + std::to_string(GetLastError());
#else
  const bool moved = rename(temporary_.c_str(), target_.c_str()) == 0;
  const std::string reason = moved ? "" : strerror(errno);
#endif
  if (!moved) {
    if (error) *error = "cannot move the finished output to " + target_ + ": " + reason;
    // A failed move also removes the temporary file, leaving the target untouched.
    discard();
    return false;
  }
  done_ = true;
  return true;
}

void PendingOutput::discard() {
  if (done_) return;
  remove(temporary_.c_str());
  done_ = true;
}

}  // namespace app
