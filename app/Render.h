// Streams an audio file through a plug-in instance block by block, the way a host plays it.
#pragma once

#include <stdint.h>

#include <atomic>
#include <functional>
#include <string>

#include "app/AudioFile.h"
#include "app/HostLibrary.h"

namespace app {

struct RenderOptions {
  int32_t blockSize = 512;
  // Use the adding entry, into output buffers cleared before each block.
  bool adding = false;
  // Checked between blocks; the render stops with an error once it is set.
  const std::atomic<bool>* cancel = nullptr;
  // Called after each block with the frames done so far.
  std::function<void(int64_t framesDone)> progress;
};

// Mono files feed both inputs with the one channel and keep the left output; stereo files
// map left and right to inputs and outputs 0 and 1. The instance should already be started
// (sample rate, block size, processing on). Answers the frames rendered, or -1 with a reason.
int64_t render(hostlib::PluginInstance& instance, AudioReader& reader, AudioWriter& writer,
               const RenderOptions& options, std::string* error);

}  // namespace app
