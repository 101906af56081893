// Whether a standard stream is a terminal: progress bars and rewritten status lines only
// go to one.
#pragma once

#include <stdio.h>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace app {

inline bool isTerminal(FILE* stream) {
#if defined(_WIN32)
  return _isatty(_fileno(stream)) != 0;
#else
  return isatty(fileno(stream)) != 0;
#endif
}

}  // namespace app
