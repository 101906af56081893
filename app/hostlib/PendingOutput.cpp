/*
 * Writes an output file through a temporary file beside it, so the target name only ever refers to
 * the old file or the complete new one. prepare() resolves the target (following symbolic links on
 * POSIX), refuses anything but an absent or writable regular file, records an existing file's mode
 * and owner, and creates an empty temporary file named after the process id. writeAll() fills that
 * file, and commit() flushes it, restores the mode and owner and renames it over the resolved
 * file. discard() also runs from the destructor and from a failing commit(); done_ lets commit and
 * discard act at most once between them. The interrupt functions record a caught signal in atomics
 * that long work polls.
 */
#include "app/hostlib/PendingOutput.h"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace app {

namespace {

// Used to make the temporary name differ between processes, so two concurrent runs on the same
// target never share one temporary file.
long processId() {
#if defined(_WIN32)
  return static_cast<long>(GetCurrentProcessId());
#else
  return static_cast<long>(getpid());
#endif
}

// The folder a path lies in, as the user would name it.
std::string folderOf(const std::string& path) {
#if defined(_WIN32)
  // Windows accepts both separators, so the last of either ends the folder.
  const size_t slash = path.find_last_of("/\\");
#else
  const size_t slash = path.find_last_of('/');
#endif
  // A bare name lies in the current directory: "out.wav" gives ".".
  if (slash == std::string::npos) return ".";
  // A slash at index 0 means the root: "/out.wav" gives "/" rather than an empty string, while
  // "a/b/out.wav" gives "a/b".
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string lowerFirst(std::string text) {
  // Only an ASCII capital in the first byte changes, so "Permission denied" reads as "permission
  // denied" after a colon; an empty string stays empty.
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

#if defined(_WIN32)

// Gives a Windows error code the same lower-case, unpunctuated form that the POSIX paths get from
// strerror().
std::string systemMessage(DWORD code) {
  // Zero-initialised so that a failing FormatMessageA leaves an empty string.
  char message[512] = {0};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                 message, sizeof message, nullptr);
  std::string text = message;
  // System texts end in a full stop and CRLF; stripping them lets the text follow a colon
  // mid-sentence.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.')) {
    text.pop_back();
  }
  // A code the system has no text for is reported by number, e.g. "error 1234".
  return text.empty() ? "error " + std::to_string(code) : lowerFirst(text);
}

#else

// "a FIFO (named pipe)" and so on, for what is not a regular file.
const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "no regular file";
}

#endif

}  // namespace

// file_ starts as the target itself; the POSIX prepare() may move it to where links lead, while
// target_ stays as given for messages.
PendingOutput::PendingOutput(const std::string& target) : target_(target), file_(target) {}

// A PendingOutput that was never committed leaves no temporary file, also when the work returns
// early or unwinds through an exception.
PendingOutput::~PendingOutput() { discard(); }

#if defined(_WIN32)

bool PendingOutput::prepare(std::string* error) {
  const DWORD attributes = GetFileAttributesA(target_.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    // A missing file or folder is no error at this point: the file will be created, and a missing
    // folder shows when the temporary file cannot be created.
    if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
      *error = "cannot look at " + target_ + ": " + systemMessage(code);
      return false;
    }
  } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    *error = target_ + " is a directory; brakkel-host writes regular files only";
    return false;
  } else if (attributes & FILE_ATTRIBUTE_DEVICE) {
    *error = target_ + " is a device; brakkel-host writes regular files only";
    return false;
  } else if (attributes & FILE_ATTRIBUTE_READONLY) {
    *error = "cannot write " + target_ + ": it is read-only for us";
    return false;
  }
  // For "out.wav" in process 4120 this gives "out.wav.partial-4120".
  temporary_ = file_ + ".partial-" + std::to_string(processId());
  // CREATE_ALWAYS truncates a leftover from an earlier run with the same id; the handle is closed
  // at once, because writeAll() reopens the file by name.
  HANDLE handle = CreateFileA(temporary_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    const std::string folder = folderOf(file_);
    if (code == ERROR_PATH_NOT_FOUND) {
      *error = "cannot create " + target_ + ": the folder " + folder + " does not exist";
    } else if (code == ERROR_ACCESS_DENIED) {
      *error = "cannot create " + target_ + ": no permission to create files in " + folder;
    } else {
      *error = "cannot create " + target_ + ": " + systemMessage(code);
    }
    return false;
  }
  CloseHandle(handle);
  created_ = true;
  return true;
}

#else

bool PendingOutput::prepare(std::string* error) {
  // Follow links to the file OUT names; the temporary file goes beside that file.
  struct stat st;
  bool exists = false;
  // Each pass lstat()s the current name without following it; a link's text replaces file_ and the
  // loop looks again, giving up on the 41st link.
  for (int hops = 0;; ++hops) {
    if (lstat(file_.c_str(), &st) != 0) {
      if (errno == ENOENT) break;  // absent (or where a dangling link leads): created
      const std::string reason = errno == ENOTDIR
                                     ? "a part of the path before the name is not a directory"
                                     : lowerFirst(strerror(errno));
      *error = "cannot write " + target_ + ": " + reason;
      return false;
    }
    if (!S_ISLNK(st.st_mode)) {
      exists = true;
      break;
    }
    char link[4096];
    // One byte is held back for the terminator, which readlink() does not write.
    const ssize_t n = readlink(file_.c_str(), link, sizeof link - 1);
    if (n < 0 || hops == 40) {
      *error = "cannot write " + target_ + ": " +
               (n < 0 ? lowerFirst(strerror(errno)) : "too many levels of symbolic links");
      return false;
    }
    link[n] = '\0';
    // A relative link is read from the folder holding the link: file_ "d/out" with link "x/y"
    // gives "d/x/y"; an absolute link replaces file_ outright.
    file_ = link[0] == '/' ? std::string(link) : folderOf(file_) + "/" + link;
  }
  // With no existing file keepMode_ stays false, so the new file keeps the 0666-minus-umask mode
  // open() gives it.
  if (exists) {
    if (!S_ISREG(st.st_mode)) {
      *error = target_ + (file_ != target_ ? " leads to " + file_ + ", " : " is ") +
               kindOf(st.st_mode) + "; brakkel-host writes regular files only";
      return false;
    }
    // Checked here because rename() needs only the folder's permission: a read-only target would
    // otherwise be replaced anyway at commit.
    if (access(file_.c_str(), W_OK) != 0) {
      *error = "cannot write " + target_ + ": " +
               (errno == EACCES ? std::string("it is read-only for us")
                                : lowerFirst(strerror(errno)));
      return false;
    }
    keepMode_ = true;
    // Only permission, set-id and sticky bits are kept, so chmod() gets a plain mode: 0100644
    // becomes 0644.
    mode_ = st.st_mode & 07777;
    owner_ = static_cast<long>(st.st_uid);
    group_ = static_cast<long>(st.st_gid);
  }
  temporary_ = file_ + ".partial-" + std::to_string(processId());
  // Made afresh: whatever a run with our number left there (even a link) goes first.
  unlink(temporary_.c_str());
  // O_EXCL after the unlink makes the open fail rather than follow anything that reappeared at
  // that name in between.
  const int fd = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    const std::string folder = folderOf(file_);
    if (errno == ENOENT) {
      *error = "cannot create " + target_ + ": the folder " + folder + " does not exist";
    } else if (errno == EACCES || errno == EPERM) {
      *error = "cannot create " + target_ + ": no permission to create files in " + folder;
    } else if (errno == ENOTDIR) {
      *error = "cannot create " + target_ + ": " + folder + " is not a directory";
    } else {
      *error = "cannot create " + target_ + ": " + lowerFirst(strerror(errno));
    }
    return false;
  }
  // The empty file only reserves the name and proves the folder writable; writeAll() reopens it by
  // name.
  close(fd);
  created_ = true;
  return true;
}

#endif

bool PendingOutput::writeAll(const void* data, size_t size, std::string* error) {
  // "wb" truncates, so each call replaces the whole content rather than appending; before a
  // successful prepare() temporary_ is empty and the open fails.
  FILE* file = fopen(temporary_.c_str(), "wb");
  if (file == nullptr) {
    *error = "cannot write " + target_ + ": " + lowerFirst(strerror(errno));
    return false;
  }
  // The flush makes a write error held in the stdio buffer show here, and errno is saved before
  // fclose() can change it.
  bool ok = fwrite(data, 1, size, file) == size && fflush(file) == 0;
  int problem = ok ? 0 : errno;
  // A close failure counts only if all before it succeeded, so the first error is the one
  // reported.
  if (fclose(file) != 0 && ok) {
    ok = false;
    problem = errno;
  }
  if (!ok) *error = "cannot write " + target_ + ": " + lowerFirst(strerror(problem));
  return ok;
}

// Before prepare() no message can contain a temporary name.
std::string PendingOutput::nameTarget(const std::string& message) const {
  if (temporary_.empty()) return message;
  std::string text = message;
  // The search resumes after the inserted target, so replaced text is never searched again:
  // "cannot open out.wav.partial-7" becomes "cannot open out.wav".
  for (size_t at = text.find(temporary_); at != std::string::npos;
       at = text.find(temporary_, at + target_.size())) {
    text.replace(at, temporary_.size(), target_);
  }
  return text;
}

bool PendingOutput::commit(std::string* error) {
  // A second commit, a commit after discard() or one without a prepared file returns false and
  // leaves error untouched.
  if (done_ || !created_) return false;
#if defined(_WIN32)
  // MOVEFILE_REPLACE_EXISTING lets the move overwrite the old file, and MOVEFILE_WRITE_THROUGH
  // returns only once the move is on disk.
  const bool moved = MoveFileExA(temporary_.c_str(), file_.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  const std::string reason = moved ? "" : systemMessage(GetLastError());
#else
  // On disk before it takes OUT's place: a delayed write error shows here, not as a short
  // file after a crash.
  const int fd = open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || fsync(fd) != 0) {
    const std::string reason = lowerFirst(strerror(errno));
    if (fd >= 0) close(fd);
    *error = "cannot write " + target_ + ": " + reason;
    // The unsynced temporary file goes, so the target stays as it was and the destructor finds
    // nothing left to do.
    discard();
    return false;
  }
  close(fd);
  if (keepMode_) {
    // The owner first: changing it may clear set-id bits that chmod then restores.
    if (owner_ >= 0 && chown(temporary_.c_str(), static_cast<uid_t>(owner_),
                             static_cast<gid_t>(group_)) != 0) {
      // Not ours to give away: the file becomes ours, as any rewrite would make it.
    }
    chmod(temporary_.c_str(), static_cast<mode_t>(mode_));
  }
  // Within one filesystem rename() swaps the name in one step: readers see the old or the new
  // file, and a link that OUT is keeps pointing at the replaced file.
  const bool moved = rename(temporary_.c_str(), file_.c_str()) == 0;
  const std::string reason = moved ? "" : lowerFirst(strerror(errno));
#endif
  if (!moved) {
    *error = "cannot replace " + target_ + ": " + reason;
    // Every failure path discards, so after a false from commit() no temporary file remains.
    discard();
    return false;
  }
  done_ = true;
  return true;
}

void PendingOutput::discard() {
  // After a successful commit done_ is set, so the renamed file is never removed under its
  // temporary name.
  if (done_) return;
  if (created_) remove(temporary_.c_str());
  done_ = true;
}

namespace {

// Set by the handler and read by polling work; it is never cleared once set.
std::atomic<bool> gInterrupted{false};
std::atomic<int> gSignal{0};

// The signal is stored before the flag, so work that sees the flag set reads the signal that
// caused it.
extern "C" void onInterrupt(int signal) {
  gSignal.store(signal);
  gInterrupted.store(true);
}

}  // namespace

void catchInterrupts() {
#if defined(_WIN32)
  // The C run-time resets each to its default before calling the handler: a second one ends
  // the program.
  signal(SIGINT, onInterrupt);
  signal(SIGTERM, onInterrupt);
  signal(SIGBREAK, onInterrupt);
#else
  struct sigaction action = {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a read blocked on a pipe returns, so the work sees the flag.
  action.sa_flags = SA_RESETHAND;
  // SIGHUP is caught as well, so a closed terminal ends the run through the same discard path.
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
#endif
}

const std::atomic<bool>& interruptFlag() { return gInterrupted; }

int interruptSignal() { return gSignal.load(); }

// SIGINT, number 2, gives 130; before any signal this gives 128.
int interruptExitStatus() { return 128 + gSignal.load(); }

std::string interruptName() {
  switch (gSignal.load()) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
#if defined(_WIN32)
    case SIGBREAK: return "SIGBREAK";
#else
    case SIGHUP: return "SIGHUP";
#endif
    // Any other number, including 0 before a signal came, gives e.g. "signal 0".
    default: break;
  }
  return "signal " + std::to_string(gSignal.load());
}

}  // namespace app
