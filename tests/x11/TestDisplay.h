// The native tests of real windows run on their build tree's private Xvfb
// (scripts/x-display), never on a desktop a developer may have: DISPLAY is pointed there,
// starting the server when no test has yet.
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

inline bool useTestDisplay() {
  const std::string command =
      std::string("'" BRAKKEL_SOURCE_DIR "/scripts/x-display' --prepare '") + BRAKKEL_X_STATE + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char line[64] = "";
  const bool read = fgets(line, sizeof line, pipe) != nullptr;
  const bool ok = pclose(pipe) == 0 && read && line[0] == ':';
  if (!ok) return false;
  line[strcspn(line, "\r\n")] = '\0';
  setenv("DISPLAY", line, 1);
  return true;
}

// Runs xdotool with the arguments; true when it succeeded.
inline bool xdotool(const std::string& arguments) {
  return system(("xdotool " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}
