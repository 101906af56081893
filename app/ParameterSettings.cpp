/*
 * Turns command-line settings into calls on a plug-in instance: first an optional program chosen
 * by number or name, then parameter values, each given either raw as a normalised 0..1 number or
 * through a friendly setter that reads the effect's own units. Number text must pass a strict
 * decimal grammar before strtod converts it. Each setter then checks the value against
 * units::rangeOf for its parameter and maps it with a units:: conversion. Parameters and programs
 * are matched first as a bare index, then by comparing the nameKey forms of the given name and
 * each instance name. applySettings stops at the first failure with one error line, and anything
 * it set before that failure stays set.
 */
#include "app/ParameterSettings.h"

#include <ctype.h>
#include <math.h>
#include <stdlib.h>

#include "effect/ParameterUnits.h"
#include "effect/ReductionEffect.h"

namespace app {

namespace {

// Plain decimal notation: [+-] digits [. digits] [e [+-] digits], with digits on at least one
// side of the point. strtod alone would also take hex ("0x1"), "inf", "nan" and spaces.
bool isDecimal(const std::string& text) {
  size_t i = 0;
  // Advances the shared index i past a run of ASCII digits and returns how many it passed, so each
  // call both scans and measures.
  auto digits = [&text, &i] {
    const size_t from = i;
    while (i < text.size() && isdigit(static_cast<unsigned char>(text[i]))) ++i;
    return i - from;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  // mantissa counts digits on both sides of the point, so "5.", ".5" and "5" all pass.
  size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  // Rejects "", "+", "." and "-." because no digits were found on either side of the point.
  if (mantissa == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // An exponent needs at least one digit, so "1e" and "1e+" fail.
    if (digits() == 0) return false;
  }
  // Any leftover character fails the whole text, so "1.5x" and " 1" are rejected.
  return i == text.size();
}

// A finite decimal number making up the whole text.
bool parseNumber(const std::string& text, double* value) {
  if (!isDecimal(text)) return false;
  char* end = nullptr;
  const double v = strtod(text.c_str(), &end);
  // isfinite rejects values too large for a double, such as "1e999", which strtod turns into
  // infinity.
  if (end != text.c_str() + text.size() || !isfinite(v)) return false;
  *value = v;
  return true;
}

bool parseInteger(const std::string& text, long* value) {
  double v;
  // The value must be whole, so "3.0" and "1e3" are accepted as 3 and 1000, and "3.5" fails. The
  // 1e9 cap keeps the cast to long in range even where long is 32 bits.
  if (!parseNumber(text, &v) || v != floor(v) || fabs(v) > 1e9) return false;
  *value = static_cast<long>(v);
  return true;
}

bool inRange(double value, int32_t parameter) {
  const units::UnitRange range = units::rangeOf(parameter);
  // Both bounds are inclusive.
  return value >= range.minimum && value <= range.maximum;
}

bool parseMode(const std::string& text, float* value) {
  static const char* const numerals[] = {"i", "ii", "iii", "iv"};
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  // Accepts a numeral case-insensitively or the digits 1..4, and passes the zero-based position,
  // so "III", "iii" and "3" all give modeValue(2).
  for (int32_t i = 0; i < 4; ++i) {
    if (lower == numerals[i] || lower == std::to_string(i + 1)) {
      *value = units::modeValue(i);
      return true;
    }
  }
  return false;
}

bool parseBits(const std::string& text, float* value) {
  double bits;
  // Bit depth may be fractional; only the range is checked.
  if (!parseNumber(text, &bits) || !inRange(bits, ReductionEffect::bitDepth)) return false;
  *value = units::bitDepthValue(bits);
  return true;
}

bool parseDivider(const std::string& text, float* value) {
  long length;
  // The divider must be whole, so "8.0" gives 8 and "8.5" is refused.
  if (!parseInteger(text, &length) || !inRange(length, ReductionEffect::sampleDivider)) {
    return false;
  }
  *value = units::sampleDividerValue(static_cast<int32_t>(length));
  return true;
}

bool parseLevel(const std::string& text, float* value) {
  double percent;
  if (!parseNumber(text, &percent) || !inRange(percent, ReductionEffect::mixLevel)) return false;
  *value = units::levelValue(percent);
  return true;
}

bool parseNormalised(const std::string& text, float* value) {
  double v;
  // The raw path does no unit conversion; 0 and 1 themselves are accepted.
  if (!parseNumber(text, &v) || v < 0.0 || v > 1.0) return false;
  *value = static_cast<float>(v);
  return true;
}

// Index given as digits alone within [0, count); -1 otherwise.
int32_t indexFromText(const std::string& text, int32_t count) {
  // A sign, space or empty text means "not an index" and leads to a name lookup. More than 9
  // digits are refused so that strtol cannot overflow.
  if (text.empty() || text.size() > 9 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return -1;
  }
  const long index = strtol(text.c_str(), nullptr, 10);
  // An index at or past count also gives -1, so the caller falls back to a name match: with 5
  // parameters, "7" is looked up as a name.
  return index < count ? static_cast<int32_t>(index) : -1;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

const std::vector<FriendlySetter>& friendlySetters() {
  // Built once on first use. --mix and --output share parseLevel and differ only in the parameter
  // name they look up.
  static const std::vector<FriendlySetter> setters = {
      {"--mode", "Mode", "I..IV", parseMode},
      {"--bits", "Bit Depth", "0..24", parseBits},
      {"--divider", "Sample Divider", "1..65", parseDivider},
      {"--mix", "Mix Level", "0..100", parseLevel},
      {"--output", "Output Level", "0..100", parseLevel},
  };
  return setters;
}

const FriendlySetter* findFriendlySetter(const std::string& option) {
  for (const FriendlySetter& s : friendlySetters()) {
    // The match is exact and case-sensitive on the option text.
    if (option == s.option) return &s;
  }
  return nullptr;
}

std::string nameKey(const std::string& name) {
  std::string key;
  bool gap = false;
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (isalnum(u)) {
      // A hyphen is added only for a gap between two alphanumeric runs, so leading and trailing
      // punctuation leave none: "  Mix Level!" gives "mix-level".
      if (gap && !key.empty()) key += '-';
      key += static_cast<char>(tolower(u));
      gap = false;
    } else {
      gap = true;
    }
  }
  return key;
}

bool splitParam(const std::string& text, std::string* name, std::string* value) {
  // The last '=' splits the text, so "a=b=0.5" gives the name "a=b". "x=" succeeds with an empty
  // value, which the value parser rejects later.
  const size_t equals = text.rfind('=');
  if (equals == std::string::npos || equals == 0) return false;
  *name = text.substr(0, equals);
  *value = text.substr(equals + 1);
  return true;
}

int32_t findParameter(hostlib::PluginInstance& instance, const std::string& name) {
  const int32_t count = instance.descriptor()->parameterCount;
  const int32_t index = indexFromText(name, count);
  if (index >= 0) return index;
  const std::string key = nameKey(name);
  // A name with no letters or digits cannot match any parameter, so the scan is skipped.
  if (key.empty()) return -1;
  for (int32_t i = 0; i < count; ++i) {
    // The instance's names are normalised the same way, so "mix_level" finds "Mix Level".
    if (nameKey(instance.parameterName(i)) == key) return i;
  }
  return -1;
}

int32_t findProgram(hostlib::PluginInstance& instance, const std::string& name) {
  const int32_t count = instance.descriptor()->programCount;
  const int32_t index = indexFromText(name, count);
  if (index >= 0) return index;
  const std::string key = nameKey(name);
  if (key.empty()) return -1;
  for (int32_t i = 0; i < count; ++i) {
    // Program names are compared in nameKey form, as parameter names are.
    if (nameKey(instance.programNameAt(i)) == key) return i;
  }
  return -1;
}

bool applySettings(hostlib::PluginInstance& instance, const Settings& settings,
                   std::string* error) {
  if (!settings.program.empty()) {
    const int32_t program = findProgram(instance, settings.program);
    if (program < 0) {
      *error = "no program " + quoted(settings.program) + " (programs are numbered 0 to " +
               std::to_string(instance.descriptor()->programCount - 1) +
               " or named as 'info' lists them)";
      return false;
    }
    // The program is set before any change, so the changes below override the program's values.
    instance.setProgram(program);
  }
  // Changes are applied in command-line order, so a later change to the same parameter wins.
  for (const Settings::Change& change : settings.changes) {
    float value = 0.0f;
    int32_t index;
    if (change.setter) {
      // A friendly setter looks up its fixed parameter name, so a plug-in without that parameter
      // fails here even if the value itself is valid.
      index = findParameter(instance, change.setter->parameter);
      if (index < 0) {
        *error = std::string(change.setter->option) + " needs a parameter named " +
                 quoted(change.setter->parameter) + ", which this plug-in lacks";
        return false;
      }
      if (!change.setter->parse(change.value, &value)) {
        *error = std::string(change.setter->option) + " takes " + change.setter->range + ", not " +
                 quoted(change.value);
        return false;
      }
    } else {
      index = findParameter(instance, change.name);
      if (index < 0) {
        *error = "no parameter " + quoted(change.name) +
                 " (parameters are numbered from 0 or named as 'info' lists them)";
        return false;
      }
      if (!parseNormalised(change.value, &value)) {
        *error = "--param " + quoted(change.name) + " takes a normalised value 0..1, not " +
                 quoted(change.value);
        return false;
      }
    }
    // Reached only after both the lookup and the parse succeeded for this change.
    instance.setParameter(index, value);
  }
  return true;
}

}  // namespace app
