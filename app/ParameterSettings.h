// Settings a user gives brakkel-host: a program, normalised parameter values, and the
// friendly setters that take the effect's own units (mode I..IV, bits, divider, percent)
// and turn them into the normalised value whose display and processing land exactly there.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "app/hostlib/HostLibrary.h"

namespace app {

// An option in the user's units for one of the effect's parameters, found by name.
struct FriendlySetter {
  const char* option;     // "--bits"
  const char* parameter;  // "Bit Depth"
  const char* range;      // "0..24", for help and errors
  // False when the text is not a value in range.
  bool (*parse)(const std::string& text, float* value);
};

const std::vector<FriendlySetter>& friendlySetters();
// Null when `option` is not one of them.
const FriendlySetter* findFriendlySetter(const std::string& option);

// Lower case, every run of other characters than letters and digits as one '-':
// "80s Atmo" and "80S_ATMO" both give "80s-atmo". Names are matched in this form.
std::string nameKey(const std::string& name);

// What the command line asked for, in order, before a plug-in is there to check it.
struct Settings {
  std::string program;  // empty: leave the plug-in's current program
  struct Change {
    const FriendlySetter* setter;  // null for --param NAME=VALUE
    std::string name;              // --param's NAME
    std::string value;             // the value as typed
  };
  std::vector<Change> changes;
};

// Parses --param's "NAME=VALUE"; false when there is no '=' or no name.
bool splitParam(const std::string& text, std::string* name, std::string* value);

// Index of the parameter named `name` (or numbered: "2"); -1 when there is none.
int32_t findParameter(hostlib::PluginInstance& instance, const std::string& name);
// Index of the program named `name` (or numbered: "0" is the first); -1 when there is none.
int32_t findProgram(hostlib::PluginInstance& instance, const std::string& name);

// Selects the program, then sets every value in command-line order. False with a one-line
// reason (unknown program or parameter, value out of range) before anything is processed.
bool applySettings(hostlib::PluginInstance& instance, const Settings& settings, std::string* error);

}  // namespace app
