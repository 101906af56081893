// Audio files for brakkel-host: interleaved float frames in and out, streamed block by block.
//
// Two back-ends share this header: libsndfile natively (every format it reads; the container
// of an output file follows its extension), and on Windows the system's multimedia file
// functions for WAV with 16, 24 or 32-bit PCM or 32-bit float samples. Both convert integer
// samples with the functions in SampleConversion.h, so the two builds read and write the
// same sample values.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>

namespace app {

// How the samples of a file are stored. `other` covers what only libsndfile knows
// (8-bit, A-law, Vorbis, ...), which it converts itself.
enum class SampleEncoding { pcm16, pcm24, pcm32, float32, other };

// "pcm16", "pcm24", "pcm32", "float"; false for anything else.
bool parseSampleEncoding(const std::string& text, SampleEncoding* encoding);

// "16-bit PCM", "24-bit PCM", "32-bit PCM", "32-bit float"; "other" for the rest.
const char* encodingText(SampleEncoding encoding);

struct AudioFormat {
  int32_t channels = 0;
  int32_t sampleRate = 0;
  SampleEncoding encoding = SampleEncoding::other;
  // libsndfile's format code (container and sample type) natively; unused on Windows.
  int32_t backendFormat = 0;
};

// Human-readable, e.g. "WAV, 16-bit PCM, 2 channels, 44100 Hz".
std::string describe(const AudioFormat& format);

class AudioReader {
 public:
  virtual ~AudioReader() = default;
  // Null with a one-line reason when the file is missing or not a readable audio file.
  static std::unique_ptr<AudioReader> open(const std::string& path, std::string* error);

  virtual const AudioFormat& format() const = 0;
  // Length in frames as the file announces it.
  virtual int64_t frames() const = 0;
  // Reads up to `frames` frames into `samples` (frames × channels floats, interleaved).
  // Answers how many frames were read, 0 at the end, -1 with a reason on failure.
  virtual int64_t read(float* samples, int64_t frames, std::string* error) = 0;
  // Once the end is reached: empty, or how the file falls short of what its header announces
  // (a file cut short is read up to where it ends).
  virtual std::string shortfall() const = 0;
};

// The most sample data a plain WAV file holds: its sizes are 32-bit, and the RIFF size
// counts the header chunks too. Larger WAV output is written as RF64 natively and refused
// on Windows.
constexpr int64_t kWavDataLimit = 0xFFFFFFFFll - 4096;

class AudioWriter {
 public:
  virtual ~AudioWriter() = default;
  // Creates `path` in `format` (resolved by chooseOutputFormat) for `expectedFrames` frames
  // (-1 when unknown, as for a pipe). Null with a reason, before any sample is written, when
  // the type cannot hold that many. `notice` (may be null) gets a line for the user when
  // the file is written differently than its type suggests (RF64 for a large WAV).
  static std::unique_ptr<AudioWriter> create(const std::string& path, const AudioFormat& format,
                                             int64_t expectedFrames, std::string* notice,
                                             std::string* error);

  // Appends interleaved frames; integer formats round to the nearest step and clip.
  virtual bool write(const float* samples, int64_t frames, std::string* error) = 0;
  // Completes the file (sizes in headers) and closes it.
  virtual bool finish(std::string* error) = 0;
};

// The format an output file gets. The extension of `outputPath` picks the container (the
// input's when it takes that extension); the sample encoding is `requested` when not null,
// else the input's where the container holds it, else the container's natural one (24-bit
// PCM where it can be had, else its codec). False with a reason naming what can be written
// when the extension names no writable type or the type cannot hold the samples.
bool chooseOutputFormat(const AudioFormat& input, const std::string& outputPath,
                        const SampleEncoding* requested, AudioFormat* output, std::string* error);

// The file types and encodings this build reads and writes, as the audio library reports
// them: lines for `brakkel-host process --help`.
std::string fileTypesHelp();

}  // namespace app
