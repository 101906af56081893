#include "app/Render.h"

#include <algorithm>
#include <vector>

namespace app {

int64_t render(hostlib::PluginInstance& instance, AudioReader& reader, AudioWriter& writer,
               const RenderOptions& options, std::string* error) {
  const int32_t channels = reader.format().channels;
  if (channels < 1 || channels > 2) {
    *error = "only mono and stereo files can be processed, this one has " +
             std::to_string(channels) + " channels";
    return -1;
  }
  const PluginDescriptor& d = *instance.descriptor();
  const size_t block = static_cast<size_t>(options.blockSize);
  // Every buffer the plug-in announces exists, at least the stereo pair we feed and read.
  std::vector<std::vector<float>> inputs(static_cast<size_t>(std::max(d.inputCount, 2)),
                                         std::vector<float>(block, 0.0f));
  std::vector<std::vector<float>> outputs(static_cast<size_t>(std::max(d.outputCount, 2)),
                                          std::vector<float>(block, 0.0f));
  std::vector<float*> inputPointers, outputPointers;
  for (auto& b : inputs) inputPointers.push_back(b.data());
  for (auto& b : outputs) outputPointers.push_back(b.data());
  std::vector<float> interleaved(block * static_cast<size_t>(channels));

  int64_t done = 0;
  for (;;) {
    if (options.cancel && options.cancel->load()) {
      *error = "interrupted";
      return -1;
    }
    const int64_t frames = reader.read(interleaved.data(), options.blockSize, error);
    if (frames < 0) return -1;
    if (frames == 0) break;
    const size_t n = static_cast<size_t>(frames);
    for (size_t i = 0; i < n; ++i) {
      inputs[0][i] = interleaved[i * channels];
      inputs[1][i] = interleaved[i * channels + channels - 1];
    }
    // Cleared for both entries: a block the plug-in skips comes out silent, not as a copy
    // of the block before.
    for (auto& b : outputs) std::fill(b.begin(), b.begin() + n, 0.0f);
    if (options.adding) {
      instance.processAdd(inputPointers.data(), outputPointers.data(), static_cast<int32_t>(n));
    } else {
      instance.processReplace(inputPointers.data(), outputPointers.data(), static_cast<int32_t>(n));
    }
    for (size_t i = 0; i < n; ++i) {
      interleaved[i * channels] = outputs[0][i];
      if (channels == 2) interleaved[i * channels + 1] = outputs[1][i];
    }
    if (!writer.write(interleaved.data(), frames, error)) return -1;
    done += frames;
    if (options.progress) options.progress(done);
  }
  return done;
}

}  // namespace app
