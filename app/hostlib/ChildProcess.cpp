/*
 * Runs a piece of work in a separate process and collects the one marked line it sends back, so
 * that a crash, a non-zero exit or a hang becomes text in a ChildOutcome instead of ending the
 * caller. On POSIX the forked child calls `work` itself and writes the marked line into a pipe. On
 * Windows the program starts itself again with the given arguments; that child calls
 * prepareChildForCrashes and then sendChildLine. In both cases the parent reads the pipe until it
 * closes or the deadline passes, then reaps the child, and findLine picks the last marked line out
 * of everything read.
 */
#include "app/hostlib/ChildProcess.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#endif

namespace app {

namespace {

// The child's line among its output: the last line that carries the marker.
bool findLine(const std::string& output, std::string* line) {
  // rfind makes the last marked line win; on Windows a crash line written after an earlier
  // sendChildLine therefore replaces it.
  const size_t at = output.rfind(kChildLineMarker);
  if (at == std::string::npos) return false;
  const size_t begin = at + strlen(kChildLineMarker);
  const size_t end = output.find('\n', begin);
  *line = output.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
  return true;
}

}  // namespace

#if defined(_WIN32)

namespace {

const char* exceptionName(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION: return "access violation";
    case EXCEPTION_STACK_OVERFLOW: return "stack overflow";
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return "integer divide by zero";
    case EXCEPTION_ILLEGAL_INSTRUCTION: return "illegal instruction";
    case EXCEPTION_FLT_DIVIDE_BY_ZERO: return "floating-point divide by zero";
    case EXCEPTION_FLT_INVALID_OPERATION: return "floating-point invalid operation";
    case EXCEPTION_FLT_OVERFLOW: return "floating-point overflow";
    case 0xC00002B4: return "floating-point multiple faults";
    case 0xC00002B5: return "floating-point multiple traps";
    case 0xC0000374: return "heap corruption";
    case 0xC0000409: return "stack buffer overrun";
    case EXCEPTION_BREAKPOINT: return "breakpoint";
    // Unlisted codes get the generic word; exceptionText still shows the code in hex.
    default: return "exception";
  }
}

std::string exceptionText(DWORD code) {
  char text[96];
  // For example, 0xC0000005 gives "exception 0xC0000005 (access violation)".
  snprintf(text, sizeof text, "exception 0x%08lX (%s)", static_cast<unsigned long>(code),
           exceptionName(code));
  return text;
}

// Installed as the unhandled-exception filter in a Windows child. It writes with WriteFile on the
// raw stdout handle, so no stdio buffering is involved, then ends the process with the exception
// code as its exit status.
LONG WINAPI reportCrash(EXCEPTION_POINTERS* info) {
  const DWORD code = info->ExceptionRecord->ExceptionCode;
  char text[160];
  snprintf(text, sizeof text, "%scrashed: %s at %p\n", kChildLineMarker,
           exceptionText(code).c_str(), info->ExceptionRecord->ExceptionAddress);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(strlen(text)), &written,
            nullptr);
  TerminateProcess(GetCurrentProcess(), code);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void prepareChildForCrashes() {
  // Suppresses error boxes that would keep a crashed child waiting until the parent's timeout.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(reportCrash);
}

void sendChildLine(const std::string& line) {
  // Flushed at once so the line is in the pipe even if the process ends abruptly afterwards.
  printf("%s%s\n", kChildLineMarker, line.c_str());
  fflush(stdout);
}

// `work` is ignored here; the child is this executable run again.
ChildOutcome runInChild(const std::function<std::string()>&,
                        const std::vector<std::string>& windowsArguments, int timeoutSeconds) {
  ChildOutcome outcome;
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string commandLine = quoteArgument(self);
  for (const std::string& arg : windowsArguments) commandLine += " " + quoteArgument(arg);

  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
    outcome.abnormalEnd = "no pipe to a child";
    return outcome;
  }
  // Only the write end is passed on to the child.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  // stdin and stderr are shared with the parent; only stdout is captured.
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writeEnd;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process = {};
  // CreateProcessA takes a writable command line, hence the terminated copy.
  std::vector<char> mutableLine(commandLine.begin(), commandLine.end());
  mutableLine.push_back('\0');
  const BOOL started = CreateProcessA(self, mutableLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  // Once the parent drops its copy, only the child holds the write end, so the pipe breaks when
  // the child ends.
  CloseHandle(writeEnd);
  if (!started) {
    CloseHandle(readEnd);
    outcome.abnormalEnd = "could not start " + std::string(self);
    return outcome;
  }

  std::string output;
  // For example, timeoutSeconds 30 puts the deadline 30000 ms from now.
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutSeconds) * 1000;
  for (;;) {
    DWORD available = 0;
    // Peek fails once the pipe is broken, which is how the loop sees the child end.
    if (!PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr)) break;  // closed
    if (available > 0) {
      char chunk[4096];
      DWORD got = 0;
      // ReadFile is reached only when bytes are waiting, so it cannot block past the deadline.
      if (!ReadFile(readEnd, chunk, sizeof chunk, &got, nullptr) || got == 0) break;
      output.append(chunk, got);
      continue;
    }
    if (GetTickCount64() > deadline) {
      outcome.timedOut = true;
      TerminateProcess(process.hProcess, 1);
      break;
    }
    Sleep(5);
  }
  // After a kill this waits for the termination to finish, so the exit code read next is final.
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  CloseHandle(readEnd);

  outcome.answered = findLine(output, &outcome.line);
  // A line from reportCrash is a crash, not an answer: "crashed: exception 0xC0000005 (access
  // violation) at …" leaves abnormalEnd holding everything after "crashed: ".
  if (outcome.answered && outcome.line.rfind("crashed: ", 0) == 0) {
    outcome.answered = false;
    outcome.abnormalEnd = outcome.line.substr(strlen("crashed: "));
  } else if (!outcome.timedOut && status != 0) {
    outcome.abnormalEnd =
        status >= 0xC0000000u ? exceptionText(status) : "exit status " + std::to_string(status);
  }
  return outcome;
}

#else

// POSIX needs no set-up: a signal ends the forked child and waitpid reports it.
void prepareChildForCrashes() {}

void sendChildLine(const std::string& line) {
  printf("%s%s\n", kChildLineMarker, line.c_str());
  fflush(stdout);
}

ChildOutcome runInChild(const std::function<std::string()>& work, const std::vector<std::string>&,
                        int timeoutSeconds) {
  ChildOutcome outcome;
  int fds[2];
  if (pipe(fds) != 0) {
    outcome.abnormalEnd = "no pipe to a child";
    return outcome;
  }
  // Flushed before fork because the child's exit flushes stdio, which would print any pending
  // parent output a second time.
  fflush(stdout);
  fflush(stderr);
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    outcome.abnormalEnd = "could not fork";
    return outcome;
  }
  if (pid == 0) {
    close(fds[0]);
    // The result is marked the same way sendChildLine marks its line.
    const std::string line = kChildLineMarker + work() + "\n";
    // Loops over partial writes and gives up on an error.
    for (size_t done = 0; done < line.size();) {
      const ssize_t n = write(fds[1], line.data() + done, line.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    close(fds[1]);
    // exit, not _exit: the sanitizers' checks at exit (leaks, races) belong to the verdict.
    exit(0);
  }
  // With its own write end closed, the parent's read returns 0 once the child's copy closes.
  close(fds[1]);

  std::string output;
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // For example, start 5.9 s and now 7.1 s: 2*1000 + (-800) = 1200 ms.
    const long elapsedMs =
        (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    const long leftMs = static_cast<long>(timeoutSeconds) * 1000 - elapsedMs;
    if (leftMs <= 0) {
      outcome.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    pollfd p = {fds[0], POLLIN, 0};
    // Waits at most one second at a time, so the deadline is checked regularly; with 300 ms left,
    // it waits 300.
    const int ready = poll(&p, 1, static_cast<int>(leftMs > 1000 ? 1000 : leftMs));
    if (ready < 0 && errno == EINTR) continue;
    // Timeouts and failed polls go back to the deadline check.
    if (ready <= 0) continue;
    char chunk[4096];
    const ssize_t got = read(fds[0], chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // the child closed its end: it is ending
    output.append(chunk, static_cast<size_t>(got));
  }
  close(fds[0]);
  int status = 0;
  // Reaps the child, retrying when interrupted, including one just killed by SIGKILL.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  outcome.answered = findLine(output, &outcome.line);
  // After a timeout the line is still returned, and abnormalEnd stays empty.
  if (outcome.timedOut) return outcome;
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    // For example, "signal 11 (" followed by strsignal's text and ")".
    outcome.abnormalEnd = "signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
  } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    outcome.abnormalEnd = "exit status " + std::to_string(WEXITSTATUS(status));
  }
  return outcome;
}

#endif

std::string quoteArgument(const std::string& arg) {
  // A non-empty argument without spaces, tabs or quotes passes unchanged; an empty one becomes ""
  // so it still counts as an argument.
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled and one more escapes the quote (a\"b becomes
    // "a\\\"b"); anywhere else they stay as they are.
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

}  // namespace app
