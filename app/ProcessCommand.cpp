// brakkel-host process PLUGIN IN OUT [OPTIONS]: renders an audio file through a plug-in.
//
// Everything that can be checked is checked before OUT is touched; the output is written
// to a temporary file beside OUT and moved over it only when complete.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>

#include "app/Commands.h"
#include "app/Render.h"
#include "app/Terminal.h"
#include "app/hostlib/AudioFile.h"
#include "app/hostlib/PendingOutput.h"
#include "app/hostlib/PluginSession.h"

namespace app {

namespace {

// The default block size; --block can change it.
constexpr int32_t kDefaultBlock = 512;
constexpr int32_t kMaxBlock = 1 << 20;
// Files this long (in seconds of audio) get a progress bar on a terminal.
constexpr double kLongFileSeconds = 30.0;

// A bar redrawn on one terminal line at most ten times a second, erased when done.
class ProgressBar {
 public:
  // Disabled when total is zero or negative, since no share could be computed.
  ProgressBar(int64_t total, bool enabled) : total_(total), enabled_(enabled && total > 0) {}
  ~ProgressBar() { finish(); }
  void finish() {
    // Overwrites the line with kWidth+8 spaces, which covers the brackets, the 40-wide bar and the
    // percentage.
    if (drawn_) fprintf(stderr, "\r%*s\r", kWidth + 8, "");
    drawn_ = false;
    enabled_ = false;
  }
  void update(int64_t done) {
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    // At most one redraw every 100 ms; the first call always draws.
    if (drawn_ && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    drawn_ = true;
    // done at or past total is clamped to full. For example, 250 of 1000 gives 10 '#', 30 '.' and
    // 25%.
    const double share = done >= total_ ? 1.0 : static_cast<double>(done) / total_;
    const int filled = static_cast<int>(share * kWidth);
    fprintf(stderr, "\r[%s%s] %3d%%", std::string(filled, '#').c_str(),
            std::string(kWidth - filled, '.').c_str(), static_cast<int>(share * 100.0));
    fflush(stderr);
  }

 private:
  static constexpr int kWidth = 40;
  int64_t total_;
  bool enabled_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point last_;
};

bool parseBlock(const std::string& text, int32_t* block) {
  char* end = nullptr;
  const long v = strtol(text.c_str(), &end, 10);
  // end must reach the terminator, so "512x" fails. Leading spaces or a '+' that strtol skips
  // still pass. Both 0 and values above 1<<20 are refused.
  if (text.empty() || *end != '\0' || v < 1 || v > kMaxBlock) return false;
  *block = static_cast<int32_t>(v);
  return true;
}

}  // namespace

int runProcess(const std::vector<std::string>& args) {
  ArgumentCursor cursor(args);
  Settings settings;
  RenderOptions options;
  options.blockSize = kDefaultBlock;
  bool haveEncoding = false;
  SampleEncoding encoding = SampleEncoding::other;
  std::vector<std::string> positional;
  std::string error, text, automationPath;
  // Non-options are collected as positional arguments in order. takeSettingOption is tried first:
  // negative means a usage error, positive means it consumed the option.
  while (cursor.next()) {
    if (!cursor.isOption()) {
      positional.push_back(cursor.current());
      continue;
    }
    const int taken = takeSettingOption(cursor, &settings, &error);
    if (taken < 0) return reportError(error, kExitUsage);
    if (taken > 0) continue;
    const std::string& option = cursor.current();
    if (option == "--block") {
      if (!cursor.value(&text, &error)) return reportError(error, kExitUsage);
      if (!parseBlock(text, &options.blockSize)) {
        return reportError(
            "--block takes 1.." + std::to_string(kMaxBlock) + " frames, not \"" + text + "\"",
            kExitUsage);
      }
    } else if (option == "--automation") {
      if (!cursor.value(&automationPath, &error)) return reportError(error, kExitUsage);
      if (automationPath.empty()) return reportError("--automation needs a file", kExitUsage);
    } else if (option == "--adding") {
      if (!cursor.noValue(&error)) return reportError(error, kExitUsage);
      options.adding = true;
    } else if (option == "--encoding") {
      if (!cursor.value(&text, &error)) return reportError(error, kExitUsage);
      if (!parseSampleEncoding(text, &encoding)) {
        return reportError("--encoding takes pcm16, pcm24, pcm32 or float, not \"" + text + "\"",
                           kExitUsage);
      }
      haveEncoding = true;
    } else {
      return reportError("process does not take " + option, kExitUsage);
    }
  }
  // Exactly three positional arguments are required; anything else is a usage error.
  if (positional.size() != 3) {
    return reportError("process takes PLUGIN IN OUT (see brakkel-host process --help)", kExitUsage);
  }
  // From here on an interrupt stops the render between blocks and cleans up.
  catchInterrupts();
  const std::string& pluginPath = positional[0];
  const std::string& inputPath = positional[1];
  const std::string& outputPath = positional[2];

  std::unique_ptr<AudioReader> reader = AudioReader::open(inputPath, &error);
  if (!reader) return reportError(error);
  // A copy: a looping reader may replace this one below.
  const AudioFormat inputFormat = reader->format();
  // Files with more than two channels are refused before OUT is touched.
  if (inputFormat.channels > 2) {
    return reportError(inputPath + " has " + std::to_string(inputFormat.channels) +
                       " channels; only mono and stereo files can be processed");
  }
  // OUT itself, before its type or the plug-in: a directory, a device or a folder we may
  // not write in is found before any work.
  PendingOutput pending(outputPath);
  // OUT is prepared before the output format or the plug-in, so an unwritable target fails before
  // any work.
  if (!pending.prepare(&error)) return reportError(error);
  AudioFormat outputFormat;
  // Without --encoding, a null pointer leaves the choice of encoding to chooseOutputFormat.
  if (!chooseOutputFormat(inputFormat, outputPath, haveEncoding ? &encoding : nullptr,
                          &outputFormat, &error)) {
    return reportError(outputPath + ": " + error);
  }
  const int64_t total = reader->frames();
  // A pipe's length is unknown (announced as the largest count).
  const bool knownLength = total >= 0 && total < INT64_MAX / 2;
  std::string notice;
  std::unique_ptr<AudioWriter> writer = AudioWriter::create(
      pending.temporaryPath(), outputFormat, knownLength ? total : -1, &notice, &error);
  if (!writer) return reportError(outputPath + ": " + pending.nameTarget(error));

  std::unique_ptr<PluginSession> session = PluginSession::open(pluginPath, &error);
  if (!session) return reportError(error);
  if (session->descriptor().outputCount < 1) {
    return reportError(pluginPath + " announces no outputs");
  }
  hostlib::PluginInstance& plugin = session->instance();
  // Settings are applied before the automation is read; a bad setting ends with the usage exit
  // status.
  if (!applySettings(plugin, settings, &error)) return reportError(error, kExitUsage);
  Automation automation;
  if (!automationPath.empty()) {
    if (!readAutomation(automationPath, plugin, &automation, &error)) return reportError(error);
    options.automation = &automation;
    if (automation.loop) {
      // Loop automation swaps in a LoopingReader; inputFormat remains the copy taken from the
      // first reader.
      std::unique_ptr<LoopingReader> looping = LoopingReader::open(inputPath, &error);
      if (!looping) return reportError(error);
      reader = std::move(looping);
    }
  }

  if (!notice.empty()) fprintf(stderr, "brakkel-host: note: %s: %s\n", outputPath.c_str(), notice.c_str());

  const double rate = inputFormat.sampleRate;
  // The bar is shown only when the length is known, stderr is a terminal and the file lasts at
  // least 30 s: at 44100 Hz, that is 1,323,000 frames.
  ProgressBar bar(total, knownLength && isTerminal(stderr) &&
                             static_cast<double>(total) >= kLongFileSeconds * rate);
  options.progress = [&bar](int64_t done) { bar.update(done); };
  options.cancel = &interruptFlag();

  const auto started = std::chrono::steady_clock::now();
  // The plug-in is started with the input's rate and the block size, and it is stopped right after
  // render whatever the result.
  plugin.start(static_cast<float>(rate), options.blockSize);
  const int64_t frames = render(plugin, *reader, *writer, options, &error);
  plugin.stop();
  // The bar is erased before any message, so the message starts on a clean line.
  bar.finish();
  // Checked before frames < 0, so an interrupted render reports the interruption rather than a
  // failure.
  if (interruptFlag().load()) {
    return reportError("interrupted by " + interruptName() + "; " + outputPath + " left as it was",
                       interruptExitStatus());
  }
  if (frames < 0) {
    return reportError("processing " + inputPath + " into " + outputPath +
                       " failed: " + pending.nameTarget(error));
  }
  // The writer is finished before the commit, so the moved file is complete.
  if (!writer->finish(&error)) return reportError(outputPath + ": " + pending.nameTarget(error));
  const std::string shortfall = reader->shortfall();
  if (!shortfall.empty()) {
    fprintf(stderr, "brakkel-host: note: %s is cut short: %s; processed what is there\n",
            inputPath.c_str(), shortfall.c_str());
  }
  reader.reset();  // IN may be OUT: let go of it before the move
  // Checked again, in case an interrupt arrived while the writer was finishing.
  if (interruptFlag().load()) {
    return reportError("interrupted by " + interruptName() + "; " + outputPath + " left as it was",
                       interruptExitStatus());
  }
  // Only now is OUT replaced; every return before this leaves it as it was.
  if (!pending.commit(&error)) return reportError(error);
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const double seconds = static_cast<double>(frames) / rate;
  printf("%s: %lld frames, %.3f s, rendered in %.3f s (%.1fx realtime)\n", outputPath.c_str(),
         static_cast<long long>(frames), seconds, elapsed,
         seconds / (elapsed > 1e-9 ? elapsed : 1e-9));
  return 0;
}

}  // namespace app
