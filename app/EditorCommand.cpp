// brakkel-host editor PLUGIN [SETTINGS] [--knob-mode 0|1|2] [--no-wheel-forward]
// [--snapshot FILE.png]: opens a
// plug-in's editor the way a host does, shows on stderr what the editor tells the host, and
// prints the values it ends with as settings `process` takes.
#include <stdio.h>

#include "app/Commands.h"
#include "app/EditorWindow.h"
#include "app/PendingOutput.h"
#include "app/PluginSession.h"
#include "app/Terminal.h"
#include "gui/PngFile.h"

namespace app {

namespace {

// Editors larger than this are taken for a garbled size record.
constexpr int32_t kMaxEditorSide = 8192;

// What the editor tells the host (queries 0, 43, 44 and 3), on stderr: on a terminal one
// status line rewritten in place, otherwise one line per query.
class StatusLine {
 public:
  StatusLine() : terminal_(isTerminal(stderr)) {}
  ~StatusLine() { finish(); }

  int32_t onQuery(hostlib::PluginInstance& plugin, const hostlib::QueryRecord& q) {
    switch (q.code) {
      case HostQuery::hostVersion: return hostlib::Host::kHostVersion;
      case HostQuery::parameterChanged:
        parameter_ = describe(plugin, q.index);
        show("query 0: " + parameter_);
        break;
      case HostQuery::gestureBegin:
        dragging_ = true;
        show("query 43: " + parameterName(plugin, q.index));
        break;
      case HostQuery::gestureEnd:
        dragging_ = false;
        show("query 44: " + parameterName(plugin, q.index));
        break;
      case HostQuery::idle:
        ++idleQueries_;
        show("query 3");
        break;
      default: break;
    }
    return 0;
  }

  void finish() {
    if (width_ > 0) fprintf(stderr, "\r%*s\r", static_cast<int>(width_), "");
    width_ = 0;
  }

 private:
  static std::string parameterName(hostlib::PluginInstance& plugin, int32_t index) {
    const std::string name = plugin.parameterName(index);
    return name.empty() ? "parameter " + std::to_string(index) : name;
  }
  static std::string describe(hostlib::PluginInstance& plugin, int32_t index) {
    std::string text = parameterName(plugin, index) + " " + plugin.parameterDisplay(index);
    const std::string label = plugin.parameterLabel(index);
    return label.empty() ? text : text + " " + label;
  }

  void show(const std::string& event) {
    if (!terminal_) {
      fprintf(stderr, "%s\n", event.c_str());
      fflush(stderr);
      return;
    }
    std::string line = parameter_.empty() ? "(no change yet)" : parameter_;
    if (dragging_) line += "  [dragging]";
    if (idleQueries_ > 0) line += "  host idle x" + std::to_string(idleQueries_);
    const size_t previous = width_;
    width_ = line.size();
    fprintf(stderr, "\r%s%*s", line.c_str(),
            static_cast<int>(previous > width_ ? previous - width_ : 0), "");
    fflush(stderr);
  }

  bool terminal_;
  size_t width_ = 0;
  std::string parameter_;
  bool dragging_ = false;
  int64_t idleQueries_ = 0;
};

// How a friendly setter's unit relates to the normalised value: a scale for continuous
// parameters, or 0 where the processing uses only what the display text shows (the mode's
// numeral, the hold length), so the text alone gives the same sound.
double unitScale(const FriendlySetter& setter) {
  const std::string option = setter.option;
  if (option == "--bits") return 24.0;
  if (option == "--mix" || option == "--output") return 100.0;
  return 0.0;
}

// A text the setter turns back into exactly `value`, with the fewest decimals; for the discrete
// ones the display text, which gives the same processing. Empty when there is none.
std::string friendlyText(const FriendlySetter& setter, const std::string& display, float value) {
  float parsed = 0.0f;
  const double scale = unitScale(setter);
  if (scale == 0.0) return setter.parse(display, &parsed) ? display : std::string();
  if (value != value) return std::string();
  // Fixed decimals first ("80", "7.9999995"), significant digits for the very small.
  char text[64];
  for (int decimals = 0; decimals <= 12; ++decimals) {
    snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value) * scale);
    if (setter.parse(text, &parsed) && parsed == value) return text;
  }
  for (int digits = 1; digits <= 17; ++digits) {
    snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value) * scale);
    if (setter.parse(text, &parsed) && parsed == value) return text;
  }
  return std::string();
}

bool isPlainWord(const std::string& text) {
  for (char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.';
    if (!plain) return false;
  }
  return !text.empty();
}

// The instance's current values as settings `process` takes, so that a sound found in the
// editor renders with one paste: each parameter through its friendly setter when one names
// it, otherwise (or when no text of the setter gives the value back) as --param with the
// float's nine significant digits, which read back exactly.
std::string settingsLine(hostlib::PluginInstance& plugin) {
  std::string line;
  const int32_t count = plugin.descriptor()->parameterCount;
  for (int32_t i = 0; i < count; ++i) {
    const std::string name = plugin.parameterName(i);
    const bool nameFinds = !name.empty() && findParameter(plugin, name) == i;
    const float value = plugin.getParameter(i);
    std::string setting;
    for (const FriendlySetter& setter : friendlySetters()) {
      if (!nameFinds || nameKey(setter.parameter) != nameKey(name)) continue;
      const std::string text = friendlyText(setter, plugin.parameterDisplay(i), value);
      if (!text.empty()) setting = std::string(setter.option) + " " + text;
    }
    if (setting.empty()) {
      char number[32];
      snprintf(number, sizeof number, "%.9g", static_cast<double>(value));
      const std::string assignment = (nameFinds ? name : std::to_string(i)) + "=" + number;
      setting =
          "--param " + (isPlainWord(name) || !nameFinds ? assignment : "\"" + assignment + "\"");
    }
    line += (line.empty() ? "" : " ") + setting;
  }
  return line;
}

}  // namespace

int runEditor(const std::vector<std::string>& args) {
  ArgumentCursor cursor(args);
  Settings settings;
  std::vector<std::string> positional;
  EditorWindowOptions options;
  std::string snapshotPath;
  std::string error;
  std::string text;
  while (cursor.next()) {
    if (!cursor.isOption()) {
      positional.push_back(cursor.current());
      continue;
    }
    const std::string option = cursor.current();
    if (option == "--knob-mode") {
      if (!cursor.value(&text, &error)) return reportError(error, kExitUsage);
      if (text != "0" && text != "1" && text != "2") {
        return reportError("--knob-mode takes 0, 1 or 2, not \"" + text + "\"", kExitUsage);
      }
      options.knobMode = text[0] - '0';
      continue;
    }
    if (option == "--no-wheel-forward") {
      options.forwardWheel = false;
      continue;
    }
    if (option == "--snapshot") {
      if (!cursor.value(&snapshotPath, &error)) return reportError(error, kExitUsage);
      if (snapshotPath.empty()) return reportError("--snapshot needs a file", kExitUsage);
      options.snapshot = true;
      continue;
    }
    const int taken = takeSettingOption(cursor, &settings, &error);
    if (taken < 0) return reportError(error, kExitUsage);
    if (taken == 0) return reportError("editor does not take " + option, kExitUsage);
  }
  if (positional.size() != 1) {
    return reportError("editor takes one plug-in file (see brakkel-host editor --help)",
                       kExitUsage);
  }
  if (!editorWindowIsInteractive() && !options.snapshot) {
    return reportError(
        "no display to show the editor in (DISPLAY is not set, or this build has no X11): "
        "give --snapshot FILE.png",
        kExitUsage);
  }
  // The snapshot's file, as process writes its output: checked before anything else, and in
  // place only once written whole.
  PendingOutput pending(snapshotPath);
  if (options.snapshot) {
    catchInterrupts();
    if (!pending.prepare(&error)) return reportError(error);
  }
  std::unique_ptr<PluginSession> session = PluginSession::open(positional[0], &error);
  if (!session) return reportError(error);
  hostlib::PluginInstance& plugin = session->instance();
  if ((session->descriptor().flags & kFlagHasEditor) == 0) {
    return reportError(positional[0] + " has no editor (flag bit 0 is clear)");
  }
  if (!applySettings(plugin, settings, &error)) return reportError(error, kExitUsage);

  EditorRect* size = nullptr;
  if (plugin.dispatch(HostRequest::editorGetRect, 0, 0, &size) == 0 || size == nullptr) {
    return reportError(positional[0] + " answered no editor size (request 13)");
  }
  options.width = size->right - size->left;
  options.height = size->bottom - size->top;
  if (options.width <= 0 || options.height <= 0 || options.width > kMaxEditorSide ||
      options.height > kMaxEditorSide) {
    return reportError(positional[0] + " answered an editor size of " +
                       std::to_string(options.width) + " x " + std::to_string(options.height));
  }
  options.title = plugin.productText();
  if (options.title.empty()) options.title = positional[0];

  StatusLine status;
  session->host().setResponder(
      [&](const hostlib::QueryRecord& q) { return status.onQuery(plugin, q); });
  std::vector<uint32_t> pixels;
  const bool shown = runEditorWindow(plugin, options, &pixels, &error);
  session->host().setResponder([](const hostlib::QueryRecord& q) {
    return q.code == HostQuery::hostVersion ? hostlib::Host::kHostVersion : 0;
  });
  status.finish();
  if (!shown) return reportError(error);
  if (options.snapshot) {
    std::vector<unsigned char> png;
    if (pixels.size() != static_cast<size_t>(options.width) * options.height ||
        !encodePng(options.width, options.height, pixels.data(), &png)) {
      return reportError("cannot make a PNG of the editor's " + std::to_string(options.width) +
                         " x " + std::to_string(options.height) + " pixels");
    }
    if (!pending.writeAll(png.data(), png.size(), &error)) return reportError(error);
    if (interruptFlag().load()) {
      return reportError("interrupted by " + interruptName() + "; " + snapshotPath +
                             " left as it was",
                         interruptExitStatus());
    }
    if (!pending.commit(&error)) return reportError(error);
  }
  printf("%s\n", settingsLine(plugin).c_str());
  return 0;
}

}  // namespace app
