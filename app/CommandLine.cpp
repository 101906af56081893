// Argument handling shared by the commands.
#include <stdio.h>

#include "app/Commands.h"

namespace app {

// Newlines and carriage returns become spaces, so each failure stays one stderr line. Returning
// `status` lets a caller write `return reportError(...)`.
int reportError(const std::string& message, int status) {
  // One line, whatever a system or plug-in message carried.
  std::string line = message;
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  fprintf(stderr, "brakkel-host: error: %s\n", line.c_str());
  return status;
}

// The inline value is cleared on every step, so it never leaks from the previous option. The first
// "--" is consumed and the next argument is returned in its place. After it, even "-x" is
// positional, and a lone "-" is always positional.
bool ArgumentCursor::next() {
  if (position_ >= args_.size()) return false;
  const std::string& arg = args_[position_++];
  hasInline_ = false;
  inline_.clear();
  if (!optionsEnded_ && arg == "--") {
    optionsEnded_ = true;
    return next();
  }
  isOption_ = !optionsEnded_ && arg.size() > 1 && arg[0] == '-';
  current_ = arg;
  if (isOption_) {
    // The split is at the first '=', so "--param=Mix=0.5" gives the option "--param" and the value
    // "Mix=0.5".
    const size_t equals = arg.find('=');
    if (equals != std::string::npos) {
      current_ = arg.substr(0, equals);
      inline_ = arg.substr(equals + 1);
      hasInline_ = true;
    }
  }
  return true;
}

bool ArgumentCursor::value(std::string* value, std::string* error) {
  if (hasInline_) {
    *value = inline_;
    return true;
  }
  // A value taken from the next argument is used even if it starts with '-', so "--param -1" takes
  // "-1".
  if (position_ >= args_.size()) {
    *error = current_ + " needs a value";
    return false;
  }
  *value = args_[position_++];
  return true;
}

bool ArgumentCursor::noValue(std::string* error) const {
  if (hasInline_) *error = current_ + " takes no value";
  return !hasInline_;
}

int takeSettingOption(ArgumentCursor& cursor, Settings* settings, std::string* error) {
  const std::string& option = cursor.current();
  std::string text;
  if (option == "--program") {
    if (!cursor.value(&text, error)) return -1;
    if (text.empty()) {
      *error = "--program needs a number or a name";
      return -1;
    }
    settings->program = text;
    return 1;
  }
  if (option == "--param") {
    if (!cursor.value(&text, error)) return -1;
    // A null setter marks a change by name or number, carried in `name`.
    Settings::Change change{nullptr, "", ""};
    if (!splitParam(text, &change.name, &change.value)) {
      *error = "--param takes NAME=VALUE, not \"" + text + "\"";
      return -1;
    }
    settings->changes.push_back(change);
    return 1;
  }
  // Tried last, so --program and --param never reach the friendly setters.
  if (const FriendlySetter* setter = findFriendlySetter(option)) {
    if (!cursor.value(&text, error)) return -1;
    settings->changes.push_back(Settings::Change{setter, "", text});
    return 1;
  }
  return 0;
}

std::string settingsHelp() {
  return "  --program N|NAME    select a built-in program first (number from 0, or name:\n"
         "                      \"80s Atmo\", 80s-atmo and 80S_ATMO are alike)\n"
         "  --param NAME=VALUE  set a parameter, by name or number, to a normalised 0..1\n"
         "  --mode I..IV        Mode (also 1..4)\n"
         "  --bits 0..24        Bit Depth in bits\n"
         "  --divider 1..65     Sample Divider: each capture is held this many frames\n"
         "  --mix 0..100        Mix Level in percent (wet share)\n"
         "  --output 0..100     Output Level in percent\n"
         "The program is selected first; the other settings apply in the order given.\n";
}

}  // namespace app
