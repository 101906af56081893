/*
 * Runs audio through a plug-in instance in fixed-size blocks. BlockProcessor owns the planar
 * buffers the instance works on and converts between a file's interleaved frames and those
 * buffers. render() pulls blocks from an AudioReader, applies automation changes at their exact
 * frames by splitting a block into stretches, processes each stretch in place and passes the whole
 * block to an AudioWriter. LoopingReader wraps a reader and reopens the same path each time it
 * runs dry, so a render bounded by an automation end can run past the file's length.
 */
#include "app/Render.h"

#include <algorithm>

namespace app {

BlockProcessor::BlockProcessor(hostlib::PluginInstance& instance, int32_t channels,
                               int32_t maxFrames, bool adding)
    : instance_(instance), channels_(channels), adding_(adding) {
  const PluginDescriptor& d = *instance.descriptor();
  const size_t block = static_cast<size_t>(maxFrames);
  // Every buffer the plug-in announces exists, at least the stereo pair we feed and read.
  inputs_.assign(static_cast<size_t>(std::max(d.inputCount, 2)), std::vector<float>(block, 0.0f));
  outputs_.assign(static_cast<size_t>(std::max(d.outputCount, 2)),
                  std::vector<float>(block, 0.0f));
  // The pointer arrays are taken only after every inner vector has its final size, and process()
  // never resizes them, so the pointers stay valid for the processor's life.
  for (auto& b : inputs_) inputPointers_.push_back(b.data());
  for (auto& b : outputs_) outputPointers_.push_back(b.data());
}

void BlockProcessor::process(const float* in, float* out, int32_t frames) {
  const size_t n = static_cast<size_t>(frames);
  const size_t channels = static_cast<size_t>(channels_);
  for (size_t i = 0; i < n; ++i) {
    // Mono and stereo share this code. With one channel both inputs read in[i]. With two channels,
    // frame 3 puts in[6] into input 0 and in[7] into input 1.
    inputs_[0][i] = in[i * channels];
    inputs_[1][i] = in[i * channels + channels - 1];
  }
  // Cleared for both entries: a block the plug-in skips comes out silent, not as a copy of
  // the block before.
  for (auto& b : outputs_) std::fill(b.begin(), b.begin() + static_cast<ptrdiff_t>(n), 0.0f);
  if (adding_) {
    instance_.processAdd(inputPointers_.data(), outputPointers_.data(), frames);
  } else {
    instance_.processReplace(inputPointers_.data(), outputPointers_.data(), frames);
  }
  // For mono only output 0 goes back into the frame, so the instance's output 1 is dropped. For
  // stereo, output 0 and output 1 go to slots i*2 and i*2+1.
  for (size_t i = 0; i < n; ++i) {
    out[i * channels] = outputs_[0][i];
    if (channels == 2) out[i * channels + 1] = outputs_[1][i];
  }
}

int64_t render(hostlib::PluginInstance& instance, AudioReader& reader, AudioWriter& writer,
               const RenderOptions& options, std::string* error) {
  const int32_t channels = reader.format().channels;
  if (channels < 1 || channels > 2) {
    *error = "only mono and stereo files can be processed, this one has " +
             std::to_string(channels) + " channels";
    return -1;
  }
  BlockProcessor processor(instance, channels, options.blockSize, options.adding);
  std::vector<float> interleaved(static_cast<size_t>(options.blockSize) *
                                 static_cast<size_t>(channels));
  // The static empty list gives the reference something to bind to when there is no automation, so
  // the loop below has a single path.
  static const std::vector<AutomationChange> kNoChanges;
  const std::vector<AutomationChange>& changes =
      options.automation ? options.automation->changes : kNoChanges;
  // An end of -1 means no limit, and the render then stops only when the reader answers 0 frames.
  const int64_t end = options.automation ? options.automation->end : -1;
  size_t next = 0;  // the first change not applied yet

  int64_t done = 0;
  for (;;) {
    if (options.cancel && options.cancel->load()) {
      *error = "interrupted";
      return -1;
    }
    int64_t wanted = options.blockSize;
    // Example: with end 1000 and blocks of 512, the reads ask for 512 frames, then 488, then
    // wanted is 0 and the loop ends.
    if (end >= 0) wanted = std::min(wanted, end - done);
    if (wanted <= 0) break;
    const int64_t frames = reader.read(interleaved.data(), wanted, error);
    // A negative count is a read error whose reason the reader has already written into error.
    if (frames < 0) return -1;
    if (frames == 0) break;
    // Each stretch up to the next change's frame is one call, so a change lands on its frame.
    int64_t offset = 0;
    while (offset < frames) {
      // Changes are consumed in vector order, so they must be sorted by frame. A change whose
      // frame has already passed is applied at the start of the current stretch. Example: with
      // done at 1024 and a change at frame 1100, the first stretch is 76 frames, then the change
      // is set and the remaining 436 frames run.
      while (next < changes.size() && changes[next].frame <= done + offset) {
        instance.setParameter(changes[next].parameter, changes[next].value);
        ++next;
      }
      int64_t stretch = frames - offset;
      if (next < changes.size()) stretch = std::min(stretch, changes[next].frame - (done + offset));
      float* at = interleaved.data() + offset * channels;
      // Processing happens in place inside interleaved. A stretch never exceeds blockSize, so the
      // cast to int32 holds.
      processor.process(at, at, static_cast<int32_t>(stretch));
      offset += stretch;
    }
    if (!writer.write(interleaved.data(), frames, error)) return -1;
    done += frames;
    if (options.progress) options.progress(done);
  }
  return done;
}

std::unique_ptr<LoopingReader> LoopingReader::open(const std::string& path, std::string* error) {
  std::unique_ptr<AudioReader> inner = AudioReader::open(path, error);
  if (!inner) return nullptr;
  std::unique_ptr<LoopingReader> reader(new LoopingReader);
  reader->path_ = path;
  reader->inner_ = std::move(inner);
  return reader;
}

int64_t LoopingReader::read(float* samples, int64_t frames, std::string* error) {
  for (;;) {
    const int64_t got = inner_->read(samples, frames, error);
    // A negative answer is an error and is passed straight through. Any positive count records
    // that the current open has produced audio.
    if (got != 0) {
      if (got > 0) readSinceOpen_ = true;
      return got;
    }
    if (!readSinceOpen_) return 0;  // an empty file ends even a loop
    // The file is opened again rather than rewound. The new reader must keep the channel count and
    // sample rate, because render() sized its buffers and processor from the first format.
    std::unique_ptr<AudioReader> again = AudioReader::open(path_, error);
    if (!again) return -1;
    if (again->format().channels != inner_->format().channels ||
        again->format().sampleRate != inner_->format().sampleRate) {
      *error = path_ + " changed while it was being read";
      return -1;
    }
    inner_ = std::move(again);
    readSinceOpen_ = false;
  }
}

}  // namespace app
