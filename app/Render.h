// Streams an audio file through a plug-in instance block by block, the way a host plays it.
#pragma once

#include <stdint.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Automation.h"
#include "app/hostlib/AudioFile.h"
#include "app/hostlib/HostLibrary.h"

namespace app {

// Interleaved frames through an instance: mono feeds both inputs with the one channel and
// keeps the left output; stereo maps left and right to inputs and outputs 0 and 1. Every
// buffer is made up front, so process() allocates nothing: the player's audio thread and
// the render share it, and with it every sample they produce.
class BlockProcessor {
 public:
  BlockProcessor(hostlib::PluginInstance& instance, int32_t channels, int32_t maxFrames,
                 bool adding);
  // `in` and `out` hold frames x channels samples (1 <= frames <= maxFrames); they may be
  // the same buffer.
  void process(const float* in, float* out, int32_t frames);

 private:
  hostlib::PluginInstance& instance_;
  int32_t channels_;
  bool adding_;
  std::vector<std::vector<float>> inputs_, outputs_;
  std::vector<float*> inputPointers_, outputPointers_;
};

struct RenderOptions {
  int32_t blockSize = 512;
  // Use the adding entry, into output buffers cleared before each block.
  bool adding = false;
  // Parameter changes applied at their frames (a block is split where one falls inside
  // it); its `end` stops the render. Null: none.
  const Automation* automation = nullptr;
  // Checked between blocks; the render stops with an error once it is set.
  const std::atomic<bool>* cancel = nullptr;
  // Called after each block with the frames done so far.
  std::function<void(int64_t framesDone)> progress;
};

// The instance should already be started (sample rate, block size, processing on). Answers
// the frames rendered, or -1 with a reason.
int64_t render(hostlib::PluginInstance& instance, AudioReader& reader, AudioWriter& writer,
               const RenderOptions& options, std::string* error);

// A file read from its start again each time it ends, for automation that loops its input.
class LoopingReader : public AudioReader {
 public:
  // Null with a reason, as AudioReader::open.
  static std::unique_ptr<LoopingReader> open(const std::string& path, std::string* error);
  const AudioFormat& format() const override { return inner_->format(); }
  int64_t frames() const override { return inner_->frames(); }
  int64_t read(float* samples, int64_t frames, std::string* error) override;
  std::string shortfall() const override { return inner_->shortfall(); }

 private:
  std::string path_;
  std::unique_ptr<AudioReader> inner_;
  bool readSinceOpen_ = false;
};

}  // namespace app
