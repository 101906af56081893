// Writes the bundle's manifest.ttl and brakkel.ttl: the plug-in, its ports and the effect's
// programs as presets. Names, defaults and preset values are read from the effect itself, so
// the Turtle cannot drift from the code.
//
// Usage: brakkel-lv2-bundle BUNDLE_DIR LIBRARY_FILE_NAME
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "effect/ParameterUnits.h"
#include "effect/ReductionProcessing.h"
#include "lv2/BrakkelLv2.h"
#include "lv2/UiTurtle.h"

namespace {

const char kPrefixes[] =
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n\n";

// The word after each mode's numeral.
const char* const kModeWords[4] = {"hold", "ramp", "delta hold", "delta ramp"};

// Units of the control ports; "bits" is ours, LV2 has none for it. The mode is a choice of
// four, named by its scale points, and has no unit.
const char* const kControlUnits[ReductionEffect::kParameterCount] = {
    nullptr,
    "[\n\t\t\ta units:Unit ;\n\t\t\trdfs:label \"bits\" ;\n\t\t\tunits:symbol \"bits\" ;\n"
    "\t\t\tunits:render \"%.1f bits\"\n\t\t]",
    "units:frame", "units:pc", "units:pc"};

// LV2 has two version numbers, both even in a release (an odd one, or a minor version of 0,
// marks a development build that hosts may hide): the product's MAJOR.MINOR, each doubled.
const int kLv2MinorVersion = 2 * BRAKKEL_VERSION_MAJOR;
const int kLv2MicroVersion = 2 * BRAKKEL_VERSION_MINOR;
static_assert(kLv2MinorVersion > 0, "a minor version of 0 marks a development build");

const char kDescription[] =
    "Stereo bit-depth and sample-rate reduction: captures one input frame in every 1 to 65 and "
    "truncates samples to a chosen bit depth, in four modes (held or ramped captures, "
    "quantising the signal or its change), with a dry/wet mix and an output level.";

// The stereo pair's groups, and which audio port is which channel of which.
const char* const kGroupSuffixes[2] = {":in", ":out"};
struct AudioPortGroup {
  int group;  // 0 in, 1 out
  const char* channel;
};
const AudioPortGroup kAudioPortGroups[brakkellv2::firstControl] = {
    {0, "pg:left"}, {0, "pg:right"}, {1, "pg:left"}, {1, "pg:right"}};

std::string number(double v) {
  char text[32];
  snprintf(text, sizeof text, "%.9g", v);
  return text;
}

// Turtle string literal; the texts here are plain, but quotes and backslashes stay safe.
std::string quoted(const char* text) {
  std::string out = "\"";
  for (const char* c = text; *c; ++c) {
    if (*c == '"' || *c == '\\') out += '\\';
    out += *c;
  }
  return out + "\"";
}

std::string uri(const std::string& text) { return "<" + text + ">"; }

std::string presetUri(int32_t program) {
  return std::string(brakkellv2::kPluginUri) + ":program-" + std::to_string(program + 1);
}

std::string groupUri(int group) {
  return uri(std::string(brakkellv2::kPluginUri) + kGroupSuffixes[group]);
}

std::string versions() {
  return "\tlv2:minorVersion " + std::to_string(kLv2MinorVersion) + " ;\n\tlv2:microVersion " +
         std::to_string(kLv2MicroVersion) + " ;\n";
}

std::string parameterName(ReductionEffect& effect, int32_t index) {
  char text[65] = {};
  effect.getParameterName(index, text);
  return text;
}

// The value a host reads from `text`: a decimal, taken as a float.
float hostReads(const std::string& text) {
  return static_cast<float>(strtod(text.c_str(), nullptr));
}

// The shortest text for a preset's port that gives the program's own value once a host has
// read it and the adapter has taken it into the effect. Mode and hold length are whole numbers
// selecting the same mode and length as the program; bits and levels land on the program's
// float exactly (LoFi's 7.9999992 bits, not the 8 that the display rounds to). Empty when no
// text does, which the caller refuses rather than write a value that sounds otherwise.
std::string exactPresetValue(const brakkellv2::PortValues& ports, float programValue,
                             int32_t index) {
  const units::UnitRange range = units::rangeOf(index);
  if (range.whole) {
    const std::string text = number(units::unitFromNormalised(index, programValue));
    const float value = ports.normalised(index, hostReads(text));
    const bool same = index == ReductionEffect::mode
                          ? modeIndexOf(value) == modeIndexOf(programValue)
                          : holdLengthOf(value) == holdLengthOf(programValue);
    return same ? text : std::string();
  }
  // Bits and levels scale linearly from 0 over the port's range.
  const double unit =
      range.minimum + static_cast<double>(programValue) * (range.maximum - range.minimum);
  char text[64];
  for (int decimals = 0; decimals <= 12; ++decimals) {
    snprintf(text, sizeof text, "%.*f", decimals, unit);
    if (ports.normalised(index, hostReads(text)) == programValue) return text;
  }
  for (int digits = 1; digits <= 17; ++digits) {
    snprintf(text, sizeof text, "%.*g", digits, unit);
    if (ports.normalised(index, hostReads(text)) == programValue) return text;
  }
  return std::string();
}

// Parameter `index` of `program` as a port value; a program no port value gives stops the
// build rather than ship a preset that sounds otherwise.
std::string programPortValue(ReductionEffect& effect, int32_t program, int32_t index) {
  const brakkellv2::PortValues ports(
      effect);  // the effect is fresh: its programs are the built-in ones
  const std::string value =
      exactPresetValue(ports, effect.programValues[program][index].load(), index);
  if (value.empty()) {
    fprintf(stderr, "brakkel-lv2-bundle: no value of port %s gives program %d's\n",
            brakkellv2::kControlSymbols[index], program);
    exit(1);
  }
  return value;
}

// "II ramp": the mode's display text and what it does.
std::string modeLabel(int32_t modeIndex) {
  ReductionEffect scratch(nullptr, ReductionEffect::withoutEditor);
  scratch.setParameter(ReductionEffect::mode, units::modeValue(modeIndex));
  char numeral[65] = {};
  scratch.getParameterDisplay(ReductionEffect::mode, numeral);
  return std::string(numeral) + " " + kModeWords[modeIndex];
}

std::string manifest(ReductionEffect& effect, const char* library) {
  std::string t = kPrefixes;
  t += uri(brakkellv2::kPluginUri) + "\n\ta lv2:Plugin ;\n\tlv2:binary " + uri(library) + " ;\n" +
       versions() + "\trdfs:seeAlso <brakkel.ttl> .\n";
  for (int32_t p = 0; p < effect.programCount; ++p) {
    t += "\n" + uri(presetUri(p)) + "\n\ta pset:Preset ;\n\tlv2:appliesTo " +
         uri(brakkellv2::kPluginUri) + " ;\n\trdfs:seeAlso <brakkel.ttl> .\n";
  }
  return t + brakkellv2::uiManifest();
}

std::string controlPort(ReductionEffect& defaults, int32_t index) {
  const units::UnitRange range = units::rangeOf(index);
  std::string t = "\t\ta lv2:ControlPort , lv2:InputPort ;\n";
  t += "\t\tlv2:index " + std::to_string(brakkellv2::firstControl + index) + " ;\n";
  t += "\t\tlv2:symbol " + quoted(brakkellv2::kControlSymbols[index]) + " ;\n";
  t += "\t\tlv2:name " + quoted(parameterName(defaults, index).c_str()) + " ;\n";
  t += "\t\tlv2:default " + programPortValue(defaults, 0, index) + " ;\n";
  t += "\t\tlv2:minimum " + number(range.minimum) + " ;\n";
  t += "\t\tlv2:maximum " + number(range.maximum);
  if (index == ReductionEffect::mode) {
    t += " ;\n\t\tlv2:portProperty lv2:integer , lv2:enumeration ;\n\t\tlv2:scalePoint ";
    for (int32_t m = 0; m < 4; ++m) {
      if (m > 0) t += " , ";
      t += "[\n\t\t\trdfs:label " + quoted(modeLabel(m).c_str()) + " ;\n\t\t\trdf:value " +
           number(m + 1) + "\n\t\t]";
    }
  } else if (range.whole) {
    t += " ;\n\t\tlv2:portProperty lv2:integer";
  }
  if (kControlUnits[index]) t += " ;\n\t\tunits:unit " + std::string(kControlUnits[index]);
  return t + "\n";
}

std::string bypassPort() {
  return "\t\ta lv2:ControlPort , lv2:InputPort ;\n\t\tlv2:index " +
         std::to_string(brakkellv2::enabled) + " ;\n\t\tlv2:symbol " +
         quoted(brakkellv2::kEnabledSymbol) +
         " ;\n\t\tlv2:name \"Enabled\" ;\n\t\tlv2:designation lv2:enabled ;\n"
         "\t\tlv2:portProperty lv2:toggled ;\n\t\tlv2:default 1 ;\n\t\tlv2:minimum 0 ;\n"
         "\t\tlv2:maximum 1\n";
}

std::string audioPort(uint32_t index) {
  const brakkellv2::AudioPortInfo& port = brakkellv2::kAudioPorts[index];
  const AudioPortGroup& group = kAudioPortGroups[index];
  std::string t = std::string("\t\ta lv2:AudioPort , ") +
                  (port.output ? "lv2:OutputPort" : "lv2:InputPort") + " ;\n";
  t += "\t\tlv2:index " + std::to_string(index) + " ;\n";
  t += "\t\tlv2:symbol " + quoted(port.symbol) + " ;\n";
  t += "\t\tlv2:name " + quoted(port.name) + " ;\n";
  t += "\t\tpg:group " + groupUri(group.group) + " ;\n";
  return t + "\t\tlv2:designation " + group.channel + "\n";
}

// The input and output pairs, the output coming from the input.
std::string portGroups() {
  std::string t;
  for (int group = 0; group < 2; ++group) {
    t += "\n" + groupUri(group) + "\n\ta " + (group ? "pg:OutputGroup" : "pg:InputGroup") +
         " , pg:StereoGroup ;\n\tlv2:symbol " + quoted(group ? "out" : "in") + " ;\n\trdfs:label " +
         quoted(group ? "Output" : "Input") + " ;\n";
    if (group == 1) t += "\tpg:source " + groupUri(0) + " ;\n";
    t += "\tpg:element ";
    for (uint32_t i = 0; i < brakkellv2::firstControl; ++i) {
      if (kAudioPortGroups[i].group != group) continue;
      if (t.back() == ']') t += " , ";
      t += "[\n\t\tlv2:index " + std::to_string(i) + " ;\n\t\tlv2:designation " +
           kAudioPortGroups[i].channel + "\n\t]";
    }
    t += " .\n";
  }
  return t;
}

std::string plugin(ReductionEffect& effect) {
  char product[65] = {}, vendor[65] = {};
  effect.getProductText(product);
  effect.getVendorText(vendor);
  const std::string project = uri(std::string(brakkellv2::kPluginUri) + ":project");
  std::string t = kPrefixes;
  t += project + "\n\ta doap:Project ;\n\tdoap:name " + quoted(product) +
       " ;\n\tdoap:maintainer [\n\t\ta foaf:Organization ;\n\t\tfoaf:name " + quoted(vendor) +
       "\n\t] .\n\n";
  t += uri(brakkellv2::kPluginUri) + "\n\ta lv2:Plugin , lv2:DistortionPlugin ;\n";
  t += "\tdoap:name " + quoted(product) + " ;\n";
  // The maker is the project's (hosts look there too).
  t += "\tlv2:project " + project + " ;\n";
  // No open licence has been granted: the licence is the text in the bundle.
  t += "\tdoap:license <LICENSE> ;\n";
  t += "\trdfs:comment " + quoted(kDescription) + " ;\n";
  t += versions();
  t += "\tpg:mainInput " + groupUri(0) + " ;\n\tpg:mainOutput " + groupUri(1) + " ;\n";
  t += "\tlv2:optionalFeature lv2:hardRTCapable ;\n\tlv2:port ";
  for (uint32_t i = 0; i < brakkellv2::kPortCount; ++i) {
    t += i == 0 ? "[\n" : " , [\n";
    if (i < brakkellv2::firstControl) {
      t += audioPort(i);
    } else if (i < brakkellv2::enabled) {
      t += controlPort(effect, static_cast<int32_t>(i - brakkellv2::firstControl));
    } else {
      t += bypassPort();
    }
    t += "\t]";
  }
  t += " .\n";
  t += portGroups();
  for (int32_t p = 0; p < effect.programCount; ++p) {
    char name[ReductionEffect::kNameCapacity] = {};
    effect.getProgramNameAt(0, p, name);
    t += "\n" + uri(presetUri(p)) + "\n\ta pset:Preset ;\n\tlv2:appliesTo " +
         uri(brakkellv2::kPluginUri) + " ;\n\trdfs:label " + quoted(name) + " ;\n\tlv2:port ";
    for (int32_t i = 0; i < ReductionEffect::kParameterCount; ++i) {
      if (i > 0) t += " , ";
      t += "[\n\t\tlv2:symbol " + quoted(brakkellv2::kControlSymbols[i]) + " ;\n\t\tpset:value " +
           programPortValue(effect, p, i) + "\n\t]";
    }
    t += " .\n";
  }
  return t;
}

bool writeFile(const std::string& path, const std::string& text) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
  return fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: brakkel-lv2-bundle BUNDLE_DIR LIBRARY_FILE_NAME\n");
    return 2;
  }
  const std::string dir = argv[1];
  ReductionEffect effect(nullptr, ReductionEffect::withoutEditor);
  if (!writeFile(dir + "/manifest.ttl", manifest(effect, argv[2])) ||
      !writeFile(dir + "/brakkel.ttl", plugin(effect))) {
    fprintf(stderr, "brakkel-lv2-bundle: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
