// brakkel-host info PLUGIN [SETTINGS]: what a plug-in announces, and where its parameters
// stand after the settings given (so `info --bits 8` shows what --bits 8 lands on).
#include <stdio.h>

#include <algorithm>

#include "app/Commands.h"
#include "app/hostlib/PluginSession.h"

namespace app {

namespace {

// Names each set bit from lowest to highest: bit 0 is the editor, bit 4 replacing, any other "bit
// N"; flags 17 gives "17 (editor, replacing)", and 0 gives just "0" with no parentheses.
std::string flagsText(int32_t flags) {
  std::string names;
  for (int bit = 0; bit < 32; ++bit) {
    if (!(flags & (1 << bit))) continue;
    if (!names.empty()) names += ", ";
    if (bit == 0) {
      names += "editor";
    } else if (bit == 4) {
      names += "replacing";
    } else {
      names += "bit " + std::to_string(bit);
    }
  }
  return std::to_string(flags) + (names.empty() ? "" : " (" + names + ")");
}

std::string textOrNone(const std::string& text) { return text.empty() ? "(none)" : text; }

// The name is padded to 16 columns so the values of every field start in one column.
void field(const char* name, const std::string& value) {
  printf("%-16s %s\n", name, value.c_str());
}

}  // namespace

// Every option must be a setting, which takeSettingOption consumes: a negative count means its
// value was bad, zero that info does not know it; plain words are collected as the plug-in path.
// Settings are applied before anything is read, so the printed values show where they land.
int runInfo(const std::vector<std::string>& args) {
  ArgumentCursor cursor(args);
  Settings settings;
  std::vector<std::string> positional;
  std::string error;
  while (cursor.next()) {
    if (!cursor.isOption()) {
      positional.push_back(cursor.current());
      continue;
    }
    const int taken = takeSettingOption(cursor, &settings, &error);
    if (taken < 0) return reportError(error, kExitUsage);
    if (taken == 0) return reportError("info does not take " + cursor.current(), kExitUsage);
  }
  // Zero or several paths are both usage errors.
  if (positional.size() != 1) {
    return reportError("info takes one plug-in file (see brakkel-host info --help)", kExitUsage);
  }
  std::unique_ptr<PluginSession> session = PluginSession::open(positional[0], &error);
  if (!session) return reportError(error);
  hostlib::PluginInstance& plugin = session->instance();
  if (!applySettings(plugin, settings, &error)) return reportError(error, kExitUsage);
  const PluginDescriptor& d = session->descriptor();

  field("plug-in", session->path());
  field("magic", hostlib::fourCharText(d.magic));
  field("product", textOrNone(plugin.productText()));
  field("vendor", textOrNone(plugin.vendorText()));
  field("product version", std::to_string(plugin.dispatch(HostRequest::getProductVersion)));
  field("category", std::to_string(plugin.dispatch(HostRequest::getCategory)));
  field("unique id", hostlib::fourCharText(d.uniqueId));
  field("effect version", std::to_string(d.effectVersion));
  field("channels",
        std::to_string(d.inputCount) + " in, " + std::to_string(d.outputCount) + " out");
  field("flags", flagsText(d.flags));

  field("parameters", std::to_string(d.parameterCount));
  // Names are gathered in a first pass so the widest one sets the column width of the table below.
  std::vector<std::string> names;
  size_t width = 0;
  for (int32_t i = 0; i < d.parameterCount; ++i) {
    names.push_back(plugin.parameterName(i));
    width = std::max(width, names.back().size());
  }
  for (int32_t i = 0; i < d.parameterCount; ++i) {
    std::string shown = plugin.parameterDisplay(i);
    const std::string label = plugin.parameterLabel(i);
    if (!label.empty()) shown += " " + label;
    // Each row shows the index, the name padded to the widest, the plug-in's display text with its
    // label, and the raw parameter value to seven significant digits.
    printf("  %2d  %-*s  %-12s  %.7g\n", i, static_cast<int>(width), names[i].c_str(),
           shown.c_str(), static_cast<double>(plugin.getParameter(i)));
  }

  const int32_t current = plugin.program();
  field("programs", std::to_string(d.programCount) + ", current " + std::to_string(current));
  // Programs are listed by index; an empty name shows as "(none)".
  for (int32_t i = 0; i < d.programCount; ++i) {
    printf("  %2d  %s\n", i, textOrNone(plugin.programNameAt(i)).c_str());
  }
  return 0;
}

}  // namespace app
