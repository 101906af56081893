// Writes the bundle's manifest.ttl and brakkel.ttl: the plug-in, its ports and the effect's
// programs as presets. Names, defaults and preset values are read from the effect itself, so
// the Turtle cannot drift from the code.
//
// Usage: brakkel-lv2-bundle BUNDLE_DIR LIBRARY_FILE_NAME
#include <stdio.h>

#include <string>

#include "effect/ParameterUnits.h"
#include "lv2/BrakkelLv2.h"
#include "lv2/UiTurtle.h"

namespace {

const char kPrefixes[] =
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n\n";

// The word after each mode's numeral.
const char* const kModeWords[4] = {"hold", "ramp", "delta hold", "delta ramp"};

// Units of the control ports; "bits" is ours, LV2 has none for it.
const char* const kControlUnits[ReductionEffect::kParameterCount] = {
    nullptr,
    "[\n\t\t\ta units:Unit ;\n\t\t\trdfs:label \"bits\" ;\n\t\t\tunits:symbol \"bits\" ;\n"
    "\t\t\tunits:render \"%.1f bits\"\n\t\t]",
    nullptr, "units:pc", "units:pc"};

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

std::string parameterName(ReductionEffect& effect, int32_t index) {
  char text[65] = {};
  effect.getParameterName(index, text);
  return text;
}

// The unit value that parameter `index` of `program` shows.
double programUnitValue(ReductionEffect& effect, int32_t program, int32_t index) {
  return units::unitFromNormalised(index, effect.programValues[program][index].load());
}

// "II ramp": the mode's display text and what it does.
std::string modeLabel(int32_t modeIndex) {
  ReductionEffect scratch(nullptr);
  scratch.setParameter(ReductionEffect::mode, units::modeValue(modeIndex));
  char numeral[65] = {};
  scratch.getParameterDisplay(ReductionEffect::mode, numeral);
  return std::string(numeral) + " " + kModeWords[modeIndex];
}

std::string manifest(ReductionEffect& effect, const char* library) {
  std::string t = kPrefixes;
  t += uri(brakkellv2::kPluginUri) + "\n\ta lv2:Plugin ;\n\tlv2:binary " + uri(library) +
       " ;\n\trdfs:seeAlso <brakkel.ttl> .\n";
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
  t += "\t\tlv2:default " + number(programUnitValue(defaults, 0, index)) + " ;\n";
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

std::string plugin(ReductionEffect& effect) {
  char product[65] = {}, vendor[65] = {};
  effect.getProductText(product);
  effect.getVendorText(vendor);
  std::string t = kPrefixes;
  t += uri(brakkellv2::kPluginUri) + "\n\ta lv2:Plugin , lv2:DistortionPlugin , doap:Project ;\n";
  t += "\tdoap:name " + quoted(product) + " ;\n";
  t += "\tdoap:maintainer [\n\t\tfoaf:name " + quoted(vendor) + "\n\t] ;\n";
  // An even micro version marks a release.
  t += "\tlv2:minorVersion 0 ;\n\tlv2:microVersion " + number(2 * effect.getProductVersion()) +
       " ;\n";
  t += "\tlv2:optionalFeature lv2:hardRTCapable ;\n\tlv2:port ";
  for (uint32_t i = 0; i < brakkellv2::kPortCount; ++i) {
    t += i == 0 ? "[\n" : " , [\n";
    if (i < brakkellv2::firstControl) {
      const brakkellv2::AudioPortInfo& port = brakkellv2::kAudioPorts[i];
      t += std::string("\t\ta lv2:AudioPort , ") +
           (port.output ? "lv2:OutputPort" : "lv2:InputPort") + " ;\n";
      t += "\t\tlv2:index " + std::to_string(i) + " ;\n";
      t += "\t\tlv2:symbol " + quoted(port.symbol) + " ;\n";
      t += "\t\tlv2:name " + quoted(port.name) + "\n";
    } else {
      t += controlPort(effect, static_cast<int32_t>(i - brakkellv2::firstControl));
    }
    t += "\t]";
  }
  t += " .\n";
  for (int32_t p = 0; p < effect.programCount; ++p) {
    char name[ReductionEffect::kNameCapacity] = {};
    effect.getProgramNameAt(0, p, name);
    t += "\n" + uri(presetUri(p)) + "\n\ta pset:Preset ;\n\tlv2:appliesTo " +
         uri(brakkellv2::kPluginUri) + " ;\n\trdfs:label " + quoted(name) + " ;\n\tlv2:port ";
    for (int32_t i = 0; i < ReductionEffect::kParameterCount; ++i) {
      if (i > 0) t += " , ";
      t += "[\n\t\tlv2:symbol " + quoted(brakkellv2::kControlSymbols[i]) + " ;\n\t\tpset:value " +
           number(programUnitValue(effect, p, i)) + "\n\t]";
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
  ReductionEffect effect(nullptr);
  if (!writeFile(dir + "/manifest.ttl", manifest(effect, argv[2])) ||
      !writeFile(dir + "/brakkel.ttl", plugin(effect))) {
    fprintf(stderr, "brakkel-lv2-bundle: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
