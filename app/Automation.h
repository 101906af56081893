// Automation files: parameter changes stamped with the frame of the input at which they take
// effect, written by `editor --play` and replayed by `process --automation`.
//
//   # anything after '#' is a comment; blank lines are ignored
//   0 Mode 0.333333343          FRAME PARAMETER VALUE: from FRAME on, PARAMETER is VALUE
//   0 Bit Depth 0.5             (the name is everything between the first and the last
//   52224 Bit Depth 0.541666687  field; a parameter's number works too)
//   loop                        the input starts again at its end ...
//   end 441000                  ... and the render stops after this many frames
//
// Values are normalised (0..1) and written with nine significant digits, which read back
// as the same float. Frames count the frames rendered, at the input's own rate, and never
// go backwards. The lines at frame 0 that precede every other change are the settings the
// session started with.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "app/hostlib/HostLibrary.h"

namespace app {

struct AutomationChange {
  int64_t frame;
  int32_t parameter;
  float value;
};

struct Automation {
  std::vector<AutomationChange> changes;  // in order of frame, then of the file
  bool loop = false;                      // the input repeats until `end`
  int64_t end = -1;                       // frames to render; -1: the whole input
};

// Reads `path`, naming parameters as `plugin` does. False with a reason that names the file
// and line ("a.txt:7: ...") at the first line that cannot be read: a frame that is no whole
// number or goes backwards, an unknown parameter, a value outside 0..1, `loop` without
// `end`.
bool readAutomation(const std::string& path, hostlib::PluginInstance& plugin,
                    Automation* automation, std::string* error);

// Parses the text of a file; `name` is used in the reasons.
bool parseAutomation(const std::string& text, const std::string& name,
                     hostlib::PluginInstance& plugin, Automation* automation, std::string* error);

// The name a parameter is written under: its own when that finds it again, else its number.
std::string automationName(hostlib::PluginInstance& plugin, int32_t parameter);

// One change as a line, newline included: "52224 Bit Depth 0.541666687\n".
std::string automationLine(const std::string& name, int64_t frame, float value);

}  // namespace app
