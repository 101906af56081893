/*
 * Turns automation text into an Automation and back. parseAutomation splits the text at newlines,
 * cuts each line at '#', and splits what is left into blank-separated fields with fields(). Each
 * line is then either 'loop', 'end N', or FRAME PARAMETER VALUE, with parseFrame and parseValue
 * checking the numbers. readAutomation loads a whole file into memory and hands it to
 * parseAutomation. automationName and automationLine produce names and lines that parse back to
 * the same parameter and value. The caller's Automation is written only when every line parses, so
 * on failure it stays as it was.
 */
#include "app/Automation.h"

#include <ctype.h>
#include <errno.h>
#include <math.h>
#include <stdlib.h>

#include "app/ParameterSettings.h"

namespace app {

namespace {

// Frames beyond this are taken for a typing error (about 6.6 years at 44.1 kHz).
constexpr int64_t kMaxFrame = int64_t(1) << 43;

// Carriage return counts as blank, so a CRLF file's '\r' vanishes into the field split instead of
// sticking to the last field.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Runs of blanks separate fields and empty fields are dropped: "  0 Bit  Depth 0.5\r" gives "0",
// "Bit", "Depth", "0.5".
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isBlank(line[i])) ++i;
    const size_t start = i;
    while (i < line.size() && !isBlank(line[i])) ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// Digits only, so signs, spaces and hex never reach strtoll. The 15-digit cap keeps the value far
// inside long long, and kMaxFrame then bounds it: 8796093022208 passes, 8796093022209 does not.
bool parseFrame(const std::string& text, int64_t* frame) {
  if (text.empty() || text.size() > 15) return false;
  for (char c : text) {
    if (!isdigit(static_cast<unsigned char>(c))) return false;
  }
  const long long v = strtoll(text.c_str(), nullptr, 10);
  if (v > kMaxFrame) return false;
  *frame = v;
  return true;
}

// The end pointer must reach the end of the text, so "0.5x" fails. isfinite turns away the "nan"
// and "inf" that strtod accepts. The range is inclusive, so "0" and "1" pass.
bool parseValue(const std::string& text, float* value) {
  char* end = nullptr;
  errno = 0;
  const double v = strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || !isfinite(v) || v < 0.0 || v > 1.0) {
    return false;
  }
  *value = static_cast<float>(v);
  return true;
}

}  // namespace

std::string automationName(hostlib::PluginInstance& plugin, int32_t parameter) {
  const std::string name = plugin.parameterName(parameter);
  // A name that is blank, starts with a digit (it would read as a number) or finds another
  // parameter first is written as the number.
  const std::vector<std::string> words = fields(name);
  // name[0] is safe here because a non-empty word list implies a non-empty name. A '#' would be
  // cut off as a comment when read back, and a newline would split the line.
  if (words.empty() || isdigit(static_cast<unsigned char>(name[0])) || name.find('#') != std::string::npos ||
      name.find('\n') != std::string::npos || findParameter(plugin, name) != parameter) {
    return std::to_string(parameter);
  }
  std::string joined;
  // Inner blank runs collapse to one space, as parseAutomation rejoins fields with single spaces:
  // "Bit  Depth" is written "Bit Depth".
  for (const std::string& w : words) joined += (joined.empty() ? "" : " ") + w;
  return joined;
}

std::string automationLine(const std::string& name, int64_t frame, float value) {
  char number[32];
  // Nine significant digits are enough for any float to read back as the same float, e.g.
  // 0.541666687.
  snprintf(number, sizeof number, "%.9g", static_cast<double>(value));
  return std::to_string(frame) + " " + name + " " + number + "\n";
}

bool parseAutomation(const std::string& text, const std::string& name,
                     hostlib::PluginInstance& plugin, Automation* automation, std::string* error) {
  Automation result;
  // Starting at 0 lets the first change sit at any frame. Equal frames pass the check, so several
  // changes at one frame keep their file order.
  int64_t lastFrame = 0;
  size_t lineNumber = 0;
  size_t position = 0;
  while (position < text.size()) {
    size_t newline = text.find('\n', position);
    if (newline == std::string::npos) newline = text.size();
    std::string line = text.substr(position, newline - position);
    // A last line without a newline ends at text.size(), and a trailing "\n" adds no extra empty
    // line.
    position = newline + 1;
    ++lineNumber;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    const std::vector<std::string> words = fields(line);
    if (words.empty()) continue;
    // lineNumber counts blank and comment lines too, so a reason names the line as it stands in
    // the file.
    const std::string where = name + ":" + std::to_string(lineNumber) + ": ";
    if (words[0] == "loop") {
      if (words.size() != 1) {
        *error = where + "'loop' takes nothing after it";
        return false;
      }
      result.loop = true;
      continue;
    }
    if (words[0] == "end") {
      int64_t end = 0;
      if (words.size() != 2 || !parseFrame(words[1], &end) || end == 0) {
        *error = where + "'end' takes a frame count above 0";
        return false;
      }
      // A later 'end' line replaces an earlier one; a repeated 'loop' changes nothing.
      result.end = end;
      continue;
    }
    AutomationChange change{};
    if (!parseFrame(words[0], &change.frame)) {
      *error = where + "expected FRAME PARAMETER VALUE (or 'loop', 'end N'), and \"" + words[0] +
               "\" is no frame number";
      return false;
    }
    // The frame is checked before the field count, so a first word that is no number gets the
    // message listing every line form.
    if (words.size() < 3) {
      *error = where + "expected FRAME PARAMETER VALUE, found " + std::to_string(words.size()) +
               " field" + (words.size() == 1 ? "" : "s");
      return false;
    }
    if (change.frame < lastFrame) {
      *error = where + "frame " + words[0] + " comes before the frame of an earlier line (" +
               std::to_string(lastFrame) + ")";
      return false;
    }
    std::string parameter;
    // The parameter is every field between the first and the last, so "52224 Bit Depth 0.5" looks
    // up "Bit Depth".
    for (size_t i = 1; i + 1 < words.size(); ++i) parameter += (i > 1 ? " " : "") + words[i];
    change.parameter = findParameter(plugin, parameter);
    if (change.parameter < 0) {
      *error = where + "no parameter \"" + parameter +
               "\" (parameters are numbered from 0 or named as 'info' lists them)";
      return false;
    }
    if (!parseValue(words.back(), &change.value)) {
      *error = where + "\"" + words.back() + "\" is no normalised value 0..1";
      return false;
    }
    // lastFrame moves only once the whole line has passed, so a rejected line never sets the
    // order.
    lastFrame = change.frame;
    result.changes.push_back(change);
  }
  // end stays -1 without an 'end' line. 'end' without 'loop' is accepted and only limits the
  // render.
  if (result.loop && result.end < 0) {
    *error = name + ": 'loop' needs an 'end' line, or the render would never stop";
    return false;
  }
  *automation = std::move(result);
  return true;
}

bool readAutomation(const std::string& path, hostlib::PluginInstance& plugin,
                    Automation* automation, std::string* error) {
  // Binary mode passes bytes unchanged; the '\r' of CRLF lines is dropped later by fields().
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) {
    *error = "cannot read the automation file " + path;
    return false;
  }
  std::string text;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  // fread returns 0 both at end of file and on an error, so ferror tells the two apart before the
  // text is trusted.
  const bool failed = ferror(file) != 0;
  fclose(file);
  if (failed) {
    *error = "cannot read the automation file " + path;
    return false;
  }
  return parseAutomation(text, path, plugin, automation, error);
}

}  // namespace app
