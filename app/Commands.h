// brakkel-host's commands. Each takes the arguments after its name and answers the exit
// status: 0 on success, 1 when the work failed, 2 when the command line is wrong, 128 + the
// signal's number when an interrupt stopped it (130 for Ctrl+C, 143 for SIGTERM). Every
// failure prints one line on stderr starting with "brakkel-host: error: ".
//
// A new command is one more entry in the table in main.cpp and one run function here.
#pragma once

#include <string>
#include <vector>

#include "app/ParameterSettings.h"

namespace app {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

struct Command {
  const char* name;
  const char* synopsis;  // "info PLUGIN [SETTINGS]"
  const char* summary;   // one line for the command list
  const char* details;   // the rest of `brakkel-host COMMAND --help`
  int (*run)(const std::vector<std::string>& args);
};

const std::vector<Command>& commands();

int runInfo(const std::vector<std::string>& args);
int runProcess(const std::vector<std::string>& args);
int runValidate(const std::vector<std::string>& args);
int runEditor(const std::vector<std::string>& args);
// The hidden command validate starts each check's child process with on Windows.
int runValidateCheck(const std::vector<std::string>& args);
const char* validateChildCommand();

// Prints "brakkel-host: error: MESSAGE" and answers `status`.
int reportError(const std::string& message, int status = kExitFailure);

// Walks a command's arguments: options ("--name VALUE" or "--name=VALUE") and positional
// arguments in any order; "--" ends the options.
class ArgumentCursor {
 public:
  explicit ArgumentCursor(const std::vector<std::string>& args) : args_(args) {}
  // Moves to the next argument; false at the end.
  bool next();
  bool isOption() const { return isOption_; }
  // The option's name without any "=VALUE" part, or the positional argument.
  const std::string& current() const { return current_; }
  // The option's value: the "=VALUE" part or the next argument. False with a reason.
  bool value(std::string* value, std::string* error);
  // For options without a value: false with a reason when one was given with '='.
  bool noValue(std::string* error) const;

 private:
  const std::vector<std::string>& args_;
  size_t position_ = 0;
  bool optionsEnded_ = false;
  bool isOption_ = false;
  std::string current_;
  bool hasInline_ = false;
  std::string inline_;
};

// Handles --program, --param and the friendly setters. Answers 1 when it took the current
// option, 0 when the option is none of these, -1 with a reason when its value is missing
// or malformed.
int takeSettingOption(ArgumentCursor& cursor, Settings* settings, std::string* error);

// The settings' lines for help texts.
std::string settingsHelp();

}  // namespace app
