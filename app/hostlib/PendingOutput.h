// An output file that appears under its name only once it is complete: everything is
// written to a temporary file beside it, which replaces the target on commit and is removed
// otherwise. A failed or interrupted run leaves the target as it was.
//
// OUT must be absent or a regular file we may write. A symbolic link is followed and the file
// it names is written (the link stays; a dangling link gets its file created); an existing
// file keeps its permission bits (and, when we may, its owner). A directory, FIFO, device or
// socket is refused. prepare() checks all this and creates the temporary file before any
// work, so a wrong OUT costs nothing; every message names OUT, never the temporary file.
#pragma once

#include <stddef.h>

#include <atomic>
#include <string>

namespace app {

class PendingOutput {
 public:
  explicit PendingOutput(const std::string& target);
  // Removes the temporary file unless committed.
  ~PendingOutput();
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;

  // Checks OUT as above and creates the (empty) temporary file. False with a one-line reason.
  bool prepare(std::string* error);

  // "<file>.partial-<process id>" beside the file OUT names, so the final rename stays on
  // one disk. Valid after a successful prepare().
  const std::string& temporaryPath() const { return temporary_; }
  // OUT as given: what messages name.
  const std::string& target() const { return target_; }

  // Writes `size` bytes as the whole temporary file: every write and the close are checked
  // (a full disk is an error here, not a short file later).
  bool writeAll(const void* data, size_t size, std::string* error);

  // A writer's message with the temporary file's name replaced by OUT's.
  std::string nameTarget(const std::string& message) const;

  // Flushes the finished temporary file to disk, gives it OUT's mode and moves it over the
  // file OUT names. False with a reason (the temporary file is removed then).
  bool commit(std::string* error);
  void discard();

 private:
  std::string target_;
  std::string file_;  // the file OUT names: OUT itself, or where its links lead
  std::string temporary_;
  bool created_ = false;
  bool done_ = false;
  bool keepMode_ = false;
  unsigned mode_ = 0;
  long owner_ = -1;
  long group_ = -1;
};

// Interrupts while output is pending. From catchInterrupts() on, SIGINT, SIGTERM and SIGHUP
// (on Windows Ctrl+C and Ctrl+Break) only set a flag that long work polls, so that it stops
// between steps and its PendingOutput is discarded on the way out; a second signal of the
// same kind ends the program at once. Blocking reads are not resumed after the signal.
void catchInterrupts();
// Set once an interrupt came.
const std::atomic<bool>& interruptFlag();
// The signal that came (0 while none did).
int interruptSignal();
// What a shell reports for a program that the signal ended: 128 + its number (130 for
// SIGINT, 143 for SIGTERM, 129 for SIGHUP).
int interruptExitStatus();
// "SIGTERM" and so on.
std::string interruptName();

}  // namespace app
