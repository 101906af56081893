// An output file that appears under its name only once it is complete: everything is
// written to a temporary file beside it, which replaces the target on commit and is removed
// otherwise. A failed or interrupted run leaves the target as it was.
#pragma once

#include <string>

namespace app {

class PendingOutput {
 public:
  explicit PendingOutput(const std::string& target);
  // Removes the temporary file unless committed.
  ~PendingOutput();
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;

  // "<target>.partial-<process id>": same directory, so the final rename stays on one disk.
  const std::string& temporaryPath() const { return temporary_; }
  const std::string& target() const { return target_; }

  // Moves the finished temporary file over the target. False with a reason.
  bool commit(std::string* error);
  void discard();

 private:
  std::string target_;
  std::string temporary_;
  bool done_ = false;
};

}  // namespace app
