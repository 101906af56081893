// brakkel-host editor PLUGIN [SETTINGS] [--knob-mode 0|1|2] [--no-wheel-forward]
// [--snapshot FILE.png]: opens a
// plug-in's editor the way a host does, shows on stderr what the editor tells the host, and
// prints the values it ends with as settings `process` takes.
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <limits>

#include "app/AudioDevice.h"
#include "app/Automation.h"
#include "app/Commands.h"
#include "app/EditorWindow.h"
#include "app/Player.h"
#include "app/Terminal.h"
#include "app/hostlib/AudioFile.h"
#include "app/hostlib/PendingOutput.h"
#include "app/hostlib/PluginSession.h"
#include "gui/PngFile.h"

namespace app {

namespace {

// Editors larger than this are taken for a garbled size record.
constexpr int32_t kMaxEditorSide = 8192;

// What the editor tells the host (queries 0, 43, 44 and 3), on stderr: on a terminal one
// status line rewritten in place, otherwise one line per query.
class StatusLine {
 public:
  // Whether stderr is a terminal is decided once; it chooses between redrawing one line and
  // printing one line per event.
  StatusLine() : terminal_(isTerminal(stderr)) {}
  // Clears a drawn status line on any way out, including early returns.
  ~StatusLine() { finish(); }

  // Only the host-version query gets a non-zero answer; other unknown codes print nothing and
  // answer 0.
  int32_t onQuery(hostlib::PluginInstance& plugin, const hostlib::QueryRecord& q) {
    switch (q.code) {
      case HostQuery::hostVersion: return hostlib::Host::kHostVersion;
      case HostQuery::parameterChanged:
        // The last change is kept so the terminal line keeps showing it until the next one.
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
    // Spaces as wide as the drawn line erase it and '\r' returns the cursor, so later output
    // starts clean. width_ of 0 makes a second call do nothing.
    if (width_ > 0) fprintf(stderr, "\r%*s\r", static_cast<int>(width_), "");
    width_ = 0;
  }

  // While playing: where it is and how many dropouts so far, redrawn on a terminal.
  void setPlay(const std::string& play) {
    // Unchanged text is skipped, so ticks repeating the same clock do not redraw. Off a terminal
    // the play text is only stored.
    if (play == play_) return;
    play_ = play;
    if (terminal_) show("");
  }

 private:
  static std::string parameterName(hostlib::PluginInstance& plugin, int32_t index) {
    const std::string name = plugin.parameterName(index);
    return name.empty() ? "parameter " + std::to_string(index) : name;
  }
  static std::string describe(hostlib::PluginInstance& plugin, int32_t index) {
    // A name "Mix Level" with display "80" and label "%" reads "Mix Level 80 %"; an empty label
    // adds nothing.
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
    // On a terminal the event text is not printed; the line is rebuilt from the stored state.
    std::string line = parameter_.empty() ? "(no change yet)" : parameter_;
    if (!play_.empty()) line = play_ + "  " + line;
    if (dragging_) line += "  [dragging]";
    if (idleQueries_ > 0) line += "  host idle x" + std::to_string(idleQueries_);
    const size_t previous = width_;
    width_ = line.size();
    // A shorter line is padded by the difference, e.g. 30 then 22 characters adds 8 spaces to
    // cover the old tail. The cursor is left at the line's end for finish().
    fprintf(stderr, "\r%s%*s", line.c_str(),
            static_cast<int>(previous > width_ ? previous - width_ : 0), "");
    fflush(stderr);
  }

  bool terminal_;
  size_t width_ = 0;
  std::string parameter_;
  bool dragging_ = false;
  int64_t idleQueries_ = 0;
  std::string play_;
};

// How a friendly setter's unit relates to the normalised value: a scale for continuous
// parameters, or 0 where the processing uses only what the display text shows (the mode's
// numeral, the hold length), so the text alone gives the same sound.
double unitScale(const FriendlySetter& setter) {
  // Only --bits, --mix and --output get a scale; every other setter gets 0 and is written through
  // its display text.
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
  // For discrete setters the display text is kept only if the setter accepts it; the parsed value
  // is not compared.
  if (scale == 0.0) return setter.parse(display, &parsed) ? display : std::string();
  // Only NaN differs from itself, and no text could compare equal to it.
  if (value != value) return std::string();
  // Fixed decimals first ("80", "7.9999995"), significant digits for the very small.
  char text[64];
  // Tries "%.0f", "%.1f" and so on on value times scale; the first text the setter turns back into
  // exactly `value` wins, so it has the fewest decimals.
  for (int decimals = 0; decimals <= 12; ++decimals) {
    snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value) * scale);
    if (setter.parse(text, &parsed) && parsed == value) return text;
  }
  // Reached for values too small to survive 12 fixed decimals; %g keeps significant digits
  // instead.
  for (int digits = 1; digits <= 17; ++digits) {
    snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value) * scale);
    if (setter.parse(text, &parsed) && parsed == value) return text;
  }
  return std::string();
}

// Only letters, digits, '-', '_' and '.' count; such a word needs no quoting in the printed line.
// An empty text is not plain.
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
    // A parameter whose name does not lead back to it is written by number instead.
    const bool nameFinds = !name.empty() && findParameter(plugin, name) == i;
    const float value = plugin.getParameter(i);
    std::string setting;
    for (const FriendlySetter& setter : friendlySetters()) {
      // Every matching setter is tried, and a later non-empty text replaces an earlier one.
      if (!nameFinds || nameKey(setter.parameter) != nameKey(name)) continue;
      const std::string text = friendlyText(setter, plugin.parameterDisplay(i), value);
      if (!text.empty()) setting = std::string(setter.option) + " " + text;
    }
    if (setting.empty()) {
      char number[32];
      snprintf(number, sizeof number, "%.9g", static_cast<double>(value));
      // Parameter 3 named "Mix Level" at 0.5 prints --param "Mix Level=0.5", quoted because of the
      // space. A name that does not find it prints --param 3=0.5.
      const std::string assignment = (nameFinds ? name : std::to_string(i)) + "=" + number;
      setting =
          "--param " + (isPlainWord(name) || !nameFinds ? assignment : "\"" + assignment + "\"");
    }
    line += (line.empty() ? "" : " ") + setting;
  }
  return line;
}


// What --play and its companions asked for.
struct PlayOptions {
  std::string input;       // --play IN; empty: no playing
  std::string record;      // --record OUT
  std::string automation;  // --automation FILE
  std::string device;      // --device NAME
  bool loop = false;
  int32_t block = 256;
  // Tells an explicit --block from the default, so --block without --play can be rejected.
  bool blockGiven = false;
};

constexpr int32_t kMaxPlayBlock = 8192;
// The whole input is held in memory for the audio thread (no file work there).
constexpr size_t kMaxPlaySamples = size_t(1) << 28;

std::atomic<bool> gPlayInterrupted{false};
// The handler only stores the atomic flag; onTick reads it and ends the window loop.
extern "C" void onPlayInterrupt(int) { gPlayInterrupted.store(true); }

// float32 and other encodings both ask the device for float samples.
DeviceSampleType deviceTypeFor(SampleEncoding encoding) {
  switch (encoding) {
    case SampleEncoding::pcm16: return DeviceSampleType::s16;
    case SampleEncoding::pcm24: return DeviceSampleType::s24;
    case SampleEncoding::pcm32: return DeviceSampleType::s32;
    case SampleEncoding::float32:
    case SampleEncoding::other: break;
  }
  return DeviceSampleType::float32;
}

// 52224 frames at 44100 Hz is 1.184 s and prints "0:01.2"; 90 s prints "1:30.0". %04.1f pads
// seconds below ten to two digits.
std::string clockText(int64_t frames, int32_t rate) {
  const double seconds = static_cast<double>(frames) / rate;
  const int64_t minutes = static_cast<int64_t>(seconds / 60.0);
  char text[48];
  snprintf(text, sizeof text, "%lld:%04.1f", static_cast<long long>(minutes),
           seconds - 60.0 * static_cast<double>(minutes));
  return text;
}

bool readWholeInput(AudioReader& reader, const std::string& path, std::vector<float>* samples,
                    std::string* error) {
  const size_t channels = static_cast<size_t>(reader.format().channels);
  std::vector<float> chunk(65536 * channels);
  for (;;) {
    // read answers frames, not samples; a negative count comes with its reason already in *error.
    const int64_t got = reader.read(chunk.data(), 65536, error);
    if (got < 0) {
      *error = "cannot read " + path + ": " + *error;
      return false;
    }
    if (got == 0) return true;
    // Checked before inserting, so the buffer never passes the limit.
    if (samples->size() + static_cast<size_t>(got) * channels > kMaxPlaySamples) {
      *error = path + " is too long to play (the player holds it in memory, at most " +
               std::to_string(kMaxPlaySamples / channels) + " frames)";
      return false;
    }
    samples->insert(samples->end(), chunk.begin(), chunk.begin() + got * static_cast<int64_t>(channels));
  }
}

int listDevices() {
  std::vector<std::string> lines;
  std::string error;
  if (!AudioDevice::list(&lines, &error)) return reportError(error);
  for (const std::string& line : lines) printf("%s\n", line.c_str());
  if (lines.empty()) fprintf(stderr, "brakkel-host: no sound output devices\n");
  return 0;
}

// Plays IN through a second instance of the plug-in while its editor is open: the editor's
// instance belongs to the window thread, the audio thread's to the audio thread, and every
// change the editor reports goes from the one to the other through the player's ring. So
// each block sees values that changed only at its start, and the same changes at the same
// frames give the same samples in `process --automation`.
int playWithEditor(PluginSession& session, const Settings& settings, EditorWindowOptions options,
                   const PlayOptions& play, StatusLine& status) {
  std::string error;
  std::unique_ptr<AudioReader> reader = AudioReader::open(play.input, &error);
  if (!reader) return reportError(error);
  const AudioFormat inputFormat = reader->format();
  if (inputFormat.channels > 2) {
    return reportError(play.input + " has " + std::to_string(inputFormat.channels) +
                       " channels; only mono and stereo files can be played");
  }
  std::vector<float> input;
  if (!readWholeInput(*reader, play.input, &input, &error)) return reportError(error);
  // The file is closed once it is in memory; the player reads only the vector.
  reader.reset();
  AudioFormat recordFormat = inputFormat;
  if (!play.record.empty() &&
      !chooseOutputFormat(inputFormat, play.record, nullptr, &recordFormat, &error)) {
    return reportError(play.record + ": " + error);
  }

  // A separate session from the same file gives the audio thread its own instance, apart from the
  // editor's.
  std::unique_ptr<PluginSession> audioSession = PluginSession::open(session.path(), &error);
  if (!audioSession) return reportError(error);
  hostlib::PluginInstance& audio = audioSession->instance();
  if (audioSession->descriptor().outputCount < 1) {
    return reportError(session.path() + " announces no outputs");
  }
  // The editor's instance already had the settings applied in runEditor; this gives the audio
  // instance the same start.
  if (!applySettings(audio, settings, &error)) return reportError(error, kExitUsage);

  DeviceRequest request;
  request.name = play.device;
  request.channels = inputFormat.channels;
  request.sampleRate = inputFormat.sampleRate;
  request.type = deviceTypeFor(recordFormat.encoding);
  request.blockFrames = play.block;
  std::unique_ptr<AudioDevice> device = AudioDevice::open(request, &error);
  if (!device) return reportError(error);

  // The outputs appear under their names only when complete, as process writes OUT.
  std::unique_ptr<PendingOutput> pendingRecord, pendingAutomation;
  std::unique_ptr<AudioWriter> recordWriter;
  FILE* automationFile = nullptr;
  if (!play.record.empty()) {
    pendingRecord.reset(new PendingOutput(play.record));
    if (!pendingRecord->prepare(&error)) return reportError(error);
    // Without --loop a play is at most the input's length, which `process` announces to its
    // writer too, so both choose the same header; a loop's length is unknown until it stops.
    const int64_t inputFrames = static_cast<int64_t>(input.size()) / inputFormat.channels;
    recordWriter = AudioWriter::create(pendingRecord->temporaryPath(), recordFormat,
                                       play.loop ? -1 : inputFrames, nullptr, &error);
    if (!recordWriter) return reportError(pendingRecord->nameTarget(error));
  }
  if (!play.automation.empty()) {
    pendingAutomation.reset(new PendingOutput(play.automation));
    if (!pendingAutomation->prepare(&error)) return reportError(error);
    automationFile = fopen(pendingAutomation->temporaryPath().c_str(), "wb");
    if (!automationFile) return reportError("cannot write " + play.automation);
  }
  std::vector<std::string> names;
  const int32_t parameterCount = audio.descriptor()->parameterCount;
  // Names come from the audio instance before playing; onApplied only indexes them by parameter
  // number, which the responder keeps in range.
  for (int32_t i = 0; i < parameterCount; ++i) names.push_back(automationName(audio, i));
  if (automationFile) {
    fprintf(automationFile,
            "# brakkel-host automation: FRAME PARAMETER VALUE, one change a line; frames of\n"
            "# %s at %d Hz, values normalised 0..1. Replay: brakkel-host process PLUGIN IN OUT\n"
            "# --automation THIS\n# the settings it started with\n",
            play.input.c_str(), inputFormat.sampleRate);
    // The starting values go in at frame 0, so a replay starts from the same settings before the
    // recorded changes.
    for (int32_t i = 0; i < parameterCount; ++i) {
      fputs(automationLine(names[size_t(i)], 0, audio.getParameter(i)).c_str(), automationFile);
    }
    fputs("# the changes made while it played\n", automationFile);
  }

  std::string writeError;
  PlayerSetup setup;
  setup.instance = &audio;
  setup.device = device.get();
  setup.input = &input;
  setup.channels = inputFormat.channels;
  setup.blockFrames = play.block;
  setup.loop = play.loop;
  if (recordWriter) {
    setup.onPlayed = [&](const float* samples, int64_t frames) {
      std::string reason;
      // Only the first write failure is kept; later blocks are skipped, and the reason is reported
      // after playing.
      if (writeError.empty() && !recordWriter->write(samples, frames, &reason)) {
        writeError = play.record + ": " + reason;
      }
    };
  }
  if (automationFile) {
    setup.onApplied = [&](const AutomationChange& change) {
      fputs(automationLine(names[size_t(change.parameter)], change.frame, change.value).c_str(),
            automationFile);
    };
  }

  audio.start(static_cast<float>(inputFormat.sampleRate), play.block);
  hostlib::PluginInstance& editor = session.instance();
  // Both instances start with the input's rate and the play block, so the editor's displays match
  // what is heard.
  editor.start(static_cast<float>(inputFormat.sampleRate), play.block);
  Player player(setup);
  // The responder forwards the value read back from the editor's instance rather than the query's
  // own, so the audio instance gets exactly what the editor stored.
  session.host().setResponder([&](const hostlib::QueryRecord& q) {
    const int32_t answer = status.onQuery(editor, q);
    if (q.code == HostQuery::parameterChanged && q.index >= 0 && q.index < parameterCount) {
      // The value as the editor's instance stored it, which the audio instance then gets.
      player.change(q.index, editor.getParameter(q.index));
    }
    return answer;
  });
  // Cleared so an interrupt from an earlier play does not end this one at once.
  gPlayInterrupted.store(false);
  signal(SIGINT, onPlayInterrupt);
  signal(SIGTERM, onPlayInterrupt);
  const int32_t rate = inputFormat.sampleRate;
  options.onTick = [&] {
    std::string text = clockText(player.position(), rate);
    if (player.dropouts() > 0) text += "  dropouts " + std::to_string(player.dropouts());
    status.setPlay(text);
    // Returning false ends the window: when the player stops (the input ran out without --loop) or
    // an interrupt arrived.
    return player.playing() && !gPlayInterrupted.load();
  };
  player.start();
  std::vector<uint32_t> unusedPixels;
  const bool shown = runEditorWindow(editor, options, &unusedPixels, &error);
  // Stopping is requested first, then finish() waits, so position() and the counters are final
  // afterwards.
  player.requestStop();
  player.finish();
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  // The previous responder captures player and status by reference; it is replaced before they go
  // out of scope so a late query cannot reach them.
  session.host().setResponder([](const hostlib::QueryRecord& q) {
    return q.code == HostQuery::hostVersion ? hostlib::Host::kHostVersion : 0;
  });
  audio.stop();
  editor.stop();
  status.finish();

  const int64_t played = player.position();
  int exitStatus = 0;
  if (player.changesApplied() != player.changesQueued() ||
      player.changesHandedOn() != player.changesApplied()) {
    // Not expected: the rings wait rather than drop. Said plainly should it ever happen.
    fprintf(stderr, "brakkel-host: %lld change(s) made, %lld applied, %lld written\n",
            static_cast<long long>(player.changesQueued()),
            static_cast<long long>(player.changesApplied()),
            static_cast<long long>(player.changesHandedOn()));
  }
  if (automationFile) {
    if (play.loop) fputs("loop\n", automationFile);
    // The frames actually played, so a replay renders the same length even when the play was
    // stopped early.
    fprintf(automationFile, "end %lld\n", static_cast<long long>(played));
    const bool failed = ferror(automationFile) != 0;
    // A stream error or a failed close both count; commit runs only after a clean close, so the
    // file appears under its name only when whole.
    if (fclose(automationFile) != 0 || failed) {
      exitStatus = reportError("cannot write " + play.automation);
    } else if (!pendingAutomation->commit(&error)) {
      exitStatus = reportError(error);
    }
  }
  if (recordWriter) {
    std::string reason;
    // The record is committed only when no write failed, nothing overflowed and finish succeeded;
    // the writer is released first so its file is closed.
    if (!writeError.empty()) {
      exitStatus = reportError(writeError);
    } else if (player.recordingOverflowed()) {
      exitStatus = reportError(play.record + ": the disk fell behind the sound; not written");
    } else if (!recordWriter->finish(&reason)) {
      exitStatus = reportError(play.record + ": " + reason);
    } else {
      recordWriter.reset();
      if (!pendingRecord->commit(&error)) exitStatus = reportError(error);
    }
  }
  // A window failure is reported after the outputs are settled, so what was recorded is still kept
  // or dropped as above.
  if (!shown) return reportError(error);
  fprintf(stderr, "brakkel-host: played %s (%lld frames), %lld dropout(s), %lld change(s)\n",
          clockText(played, rate).c_str(), static_cast<long long>(played),
          static_cast<long long>(player.dropouts()),
          static_cast<long long>(player.changesApplied()));
  printf("%s\n", settingsLine(editor).c_str());
  // A device failure is reported last and its status replaces any earlier one.
  if (player.deviceFailed()) {
    return reportError(device->failure() + " after " + clockText(played, rate) +
                       (play.record.empty() ? std::string()
                                            : "; what was played is in " + play.record));
  }
  return exitStatus;
}

}  // namespace

int runEditor(const std::vector<std::string>& args) {
  ArgumentCursor cursor(args);
  Settings settings;
  std::vector<std::string> positional;
  EditorWindowOptions options;
  PlayOptions play;
  bool listing = false;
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
      // The value was checked to be "0", "1" or "2", so this gives 0..2.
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
    if (option == "--play" || option == "--record" || option == "--automation" ||
        option == "--device") {
      std::string* target = option == "--play"     ? &play.input
                            : option == "--record" ? &play.record
                            : option == "--device" ? &play.device
                                                   : &play.automation;
      if (!cursor.value(target, &error)) return reportError(error, kExitUsage);
      // Catches "--play=" and its companions given an empty value.
      if (target->empty()) return reportError(option + " needs a value", kExitUsage);
      continue;
    }
    if (option == "--loop" || option == "--list-devices") {
      if (!cursor.noValue(&error)) return reportError(error, kExitUsage);
      (option == "--loop" ? play.loop : listing) = true;
      continue;
    }
    if (option == "--block") {
      if (!cursor.value(&text, &error)) return reportError(error, kExitUsage);
      char* end = nullptr;
      const long block = strtol(text.c_str(), &end, 10);
      // *end must be the terminator, so "256k" fails; the range is 1..kMaxPlayBlock.
      if (text.empty() || *end != '\0' || block < 1 || block > kMaxPlayBlock) {
        return reportError("--block takes 1.." + std::to_string(kMaxPlayBlock) +
                           " frames, not \"" + text + "\"",
                           kExitUsage);
      }
      play.block = static_cast<int32_t>(block);
      play.blockGiven = true;
      continue;
    }
    const int taken = takeSettingOption(cursor, &settings, &error);
    if (taken < 0) return reportError(error, kExitUsage);
    // takeSettingOption answers 0 for an option it does not know, which is the last possibility
    // here.
    if (taken == 0) return reportError("editor does not take " + option, kExitUsage);
  }
  // Listing ignores every other argument, including a missing plug-in.
  if (listing) return listDevices();
  const bool playing = !play.input.empty();
  if (!playing && (play.loop || play.blockGiven || !play.record.empty() ||
                   !play.automation.empty() || !play.device.empty())) {
    return reportError("--loop, --record, --automation, --device and --block go with --play IN",
                       kExitUsage);
  }
  if (playing && options.snapshot) {
    return reportError("--snapshot and --play do not go together", kExitUsage);
  }
  if (positional.size() != 1) {
    return reportError("editor takes one plug-in file (see brakkel-host editor --help)",
                       kExitUsage);
  }
  // Without a display, only a snapshot or a play can go ahead.
  if (!editorWindowIsInteractive() && !options.snapshot && !playing) {
    return reportError(
        "no display to show the editor in (DISPLAY is not set, or this build has no X11): "
        "give --snapshot FILE.png",
        kExitUsage);
  }
  // The snapshot's file, as process writes its output: checked before anything else, and in
  // place only once written whole.
  PendingOutput pending(snapshotPath);
  if (options.snapshot) {
    // Interrupts are caught only for a snapshot; `pending` with an empty path is otherwise never
    // used.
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
  // A zero answer or a null rectangle both mean no size.
  if (plugin.dispatch(HostRequest::editorGetRect, 0, 0, &size) == 0 || size == nullptr) {
    return reportError(positional[0] + " answered no editor size (request 13)");
  }
  // Width and height come from the rectangle's edges; an inverted or oversized rectangle fails the
  // check below.
  options.width = size->right - size->left;
  options.height = size->bottom - size->top;
  if (options.width <= 0 || options.height <= 0 || options.width > kMaxEditorSide ||
      options.height > kMaxEditorSide) {
    return reportError(positional[0] + " answered an editor size of " +
                       std::to_string(options.width) + " x " + std::to_string(options.height));
  }
  options.title = plugin.productText();
  // The plug-in's file name stands in when it gives no product text.
  if (options.title.empty()) options.title = positional[0];

  StatusLine status;
  if (playing) return playWithEditor(*session, settings, options, play, status);
  session->host().setResponder(
      [&](const hostlib::QueryRecord& q) { return status.onQuery(plugin, q); });
  std::vector<uint32_t> pixels;
  const bool shown = runEditorWindow(plugin, options, &pixels, &error);
  // The responder captured `status` by reference; it is reset before `status` goes out of scope.
  session->host().setResponder([](const hostlib::QueryRecord& q) {
    return q.code == HostQuery::hostVersion ? hostlib::Host::kHostVersion : 0;
  });
  status.finish();
  if (!shown) return reportError(error);
  if (options.snapshot) {
    std::vector<unsigned char> png;
    // The pixel count must match width times height before encoding, so a short capture fails here
    // instead of in the encoder.
    if (pixels.size() != static_cast<size_t>(options.width) * options.height ||
        !encodePng(options.width, options.height, pixels.data(), &png)) {
      return reportError("cannot make a PNG of the editor's " + std::to_string(options.width) +
                         " x " + std::to_string(options.height) + " pixels");
    }
    if (!pending.writeAll(png.data(), png.size(), &error)) return reportError(error);
    // Checked after writing the temporary file but before commit, so an interrupt leaves the named
    // file as it was.
    if (interruptFlag().load()) {
      return reportError("interrupted by " + interruptName() + "; " + snapshotPath +
                             " left as it was",
                         interruptExitStatus());
    }
    if (!pending.commit(&error)) return reportError(error);
  }
  // The settings the editor ends with go to stdout, ready to paste after `process`.
  printf("%s\n", settingsLine(plugin).c_str());
  return 0;
}

}  // namespace app
