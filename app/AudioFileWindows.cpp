// The Windows audio file back-end: WAV files through the system's multimedia file functions
// (mmio), which find and size the RIFF chunks. Samples are 16, 24 or 32-bit PCM or 32-bit
// float, in a plain or an extensible format header.
#include <windows.h>
// The multimedia headers build on windows.h.
#include <ctype.h>
#include <mmreg.h>
#include <mmsystem.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "app/AudioFile.h"
#include "app/SampleConversion.h"

namespace app {

namespace {

// Chunk IDs and the RIFF form type that open looks for and the writer creates.
const FOURCC kWave = mmioFOURCC('W', 'A', 'V', 'E');
const FOURCC kFormatChunk = mmioFOURCC('f', 'm', 't', ' ');
const FOURCC kFactChunk = mmioFOURCC('f', 'a', 'c', 't');
const FOURCC kDataChunk = mmioFOURCC('d', 'a', 't', 'a');

// Bits per sample; 0 for other. Reader and writer divide this by 8 for bytes per sample.
int bitsOf(SampleEncoding encoding) {
  switch (encoding) {
    case SampleEncoding::pcm16: return 16;
    case SampleEncoding::pcm24: return 24;
    case SampleEncoding::pcm32:
    case SampleEncoding::float32: return 32;
    case SampleEncoding::other: break;
  }
  return 0;
}

// The format tag an extensible header carries in the first field of its sub-format GUID;
// the other fields are those of every audio sub-format.
bool subFormatTag(const GUID& guid, WORD* tag) {
  static const unsigned char tail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  if (guid.Data2 != 0x0000 || guid.Data3 != 0x0010 || memcmp(guid.Data4, tail, 8) != 0 ||
      guid.Data1 > 0xFFFF) {
    return false;
  }
  *tag = static_cast<WORD>(guid.Data1);
  return true;
}

// Any existing path passes, a directory included; mmioOpenA then fails with "cannot open".
bool fileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Little-endian signed samples. For 3 bytes they are placed in the top 24 bits and shifted back
// down by 8 to carry the sign, so FF FF FF becomes -1; 2 bytes take their sign from the int16_t
// cast.
int32_t readSample(const unsigned char* p, int bytes) {
  switch (bytes) {
    case 2: return static_cast<int16_t>(p[0] | (p[1] << 8));
    case 3:
      return static_cast<int32_t>(static_cast<uint32_t>(p[0] << 8 | p[1] << 16 | p[2] << 24)) >> 8;
    default:
      return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                  static_cast<uint32_t>(p[2]) << 16 |
                                  static_cast<uint32_t>(p[3]) << 24);
  }
}

// Low byte first; bits above the requested width are dropped.
void writeSample(unsigned char* p, int bytes, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// open leaves file_ at the start of the data chunk, and frames_ comes from that chunk's size.
// left_ counts the frames still unread, and each read turns raw_ into interleaved floats.
class MmioReader : public AudioReader {
 public:
  MmioReader(HMMIO file, const AudioFormat& format, int64_t frames)
      : file_(file), format_(format), frames_(frames), left_(frames) {}
  ~MmioReader() override { mmioClose(file_, 0); }

  const AudioFormat& format() const override { return format_; }
  int64_t frames() const override { return frames_; }

  // samples must hold frames * channels floats. Returns the frames delivered, 0 once left_ is used
  // up, and -1 if mmioRead fails. A partial frame at the end is dropped: with 24-bit stereo (6
  // bytes a frame), 1000 bytes give 166 frames.
  int64_t read(float* samples, int64_t frames, std::string* error) override {
    if (frames > left_) frames = left_;
    if (frames <= 0) return 0;
    const int bytes = bitsOf(format_.encoding) / 8;
    const LONG frameBytes = bytes * format_.channels;
    raw_.resize(static_cast<size_t>(frames * frameBytes));
    const LONG got = mmioRead(file_, reinterpret_cast<HPSTR>(raw_.data()),
                              static_cast<LONG>(frames * frameBytes));
    if (got < 0) {
      if (error) *error = "reading the samples failed";
      return -1;
    }
    const int64_t whole = got / frameBytes;
    const unsigned char* p = raw_.data();
    for (int64_t i = 0; i < whole * format_.channels; ++i, p += bytes) {
      if (format_.encoding == SampleEncoding::float32) {
        memcpy(&samples[i], p, 4);
      } else {
        samples[i] = pcmToFloat(readSample(p, bytes), bytes * 8);
      }
    }
    // A data chunk cut short by the end of the file ends the audio there.
    if (whole < frames) {
      // frames_ - left_ + whole is the total delivered so far. Example: a header of 1000 frames,
      // 900 read before and 50 now gives "holds 950". left_ = 0 makes the next read return 0.
      shortfall_ = "its header announces " + std::to_string(frames_) +
                   " frames, the file holds " + std::to_string(frames_ - left_ + whole);
      left_ = 0;
    } else {
      left_ -= whole;
    }
    return whole;
  }

  // Empty unless a read ran short of the header's count.
  std::string shortfall() const override { return shortfall_; }

 private:
  HMMIO file_;
  AudioFormat format_;
  int64_t frames_;
  int64_t left_;
  std::string shortfall_;
  std::vector<unsigned char> raw_;
};

// create calls start, which writes the RIFF/WAVE header, the format chunk, a fact chunk for float,
// and opens the data chunk. Then write appends samples any number of times, and finish closes the
// chunks, patches the fact count and closes the file, once.
class MmioWriter : public AudioWriter {
 public:
  MmioWriter(HMMIO file, const AudioFormat& format) : file_(file), format_(format) {}
  ~MmioWriter() override {
    if (file_) mmioClose(file_, 0);
  }

  bool start(std::string* error) {
    riff_ = MMCKINFO();
    riff_.fccType = kWave;
    if (mmioCreateChunk(file_, &riff_, MMIO_CREATERIFF) != MMSYSERR_NOERROR) {
      return fail(error, "cannot write the RIFF header");
    }
    const bool isFloat = format_.encoding == SampleEncoding::float32;
    WAVEFORMATEX header = {};
    header.wFormatTag = isFloat ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM;
    header.nChannels = static_cast<WORD>(format_.channels);
    header.nSamplesPerSec = static_cast<DWORD>(format_.sampleRate);
    header.wBitsPerSample = static_cast<WORD>(bitsOf(format_.encoding));
    header.nBlockAlign = static_cast<WORD>(header.nChannels * header.wBitsPerSample / 8);
    header.nAvgBytesPerSec = header.nSamplesPerSec * header.nBlockAlign;
    header.cbSize = 0;
    // PCM headers end before cbSize; the float header carries it.
    const LONG headerBytes = isFloat ? 18 : 16;
    MMCKINFO chunk = MMCKINFO();
    chunk.ckid = kFormatChunk;
    if (mmioCreateChunk(file_, &chunk, 0) != MMSYSERR_NOERROR ||
        mmioWrite(file_, reinterpret_cast<const char*>(&header), headerBytes) != headerBytes ||
        mmioAscend(file_, &chunk, 0) != MMSYSERR_NOERROR) {
      return fail(error, "cannot write the format chunk");
    }
    if (isFloat) {
      // Non-PCM data wants a frame count; it is filled in when the file is finished.
      chunk = MMCKINFO();
      chunk.ckid = kFactChunk;
      const DWORD placeholder = 0;
      if (mmioCreateChunk(file_, &chunk, 0) != MMSYSERR_NOERROR ||
          mmioWrite(file_, reinterpret_cast<const char*>(&placeholder), 4) != 4 ||
          mmioAscend(file_, &chunk, 0) != MMSYSERR_NOERROR) {
        return fail(error, "cannot write the fact chunk");
      }
      // File position of the fact chunk's four data bytes, which finish overwrites; it stays 0 for
      // PCM, and that tells finish to skip the patch.
      factOffset_ = static_cast<LONG>(chunk.dwDataOffset);
    }
    data_ = MMCKINFO();
    data_.ckid = kDataChunk;
    if (mmioCreateChunk(file_, &data_, 0) != MMSYSERR_NOERROR) {
      return fail(error, "cannot write the data chunk");
    }
    return true;
  }

  // Converts the whole block into raw_ first. Example: 16-bit stereo gives bytes 2 and count
  // frames * 2.
  bool write(const float* samples, int64_t frames, std::string* error) override {
    const int bytes = bitsOf(format_.encoding) / 8;
    const int64_t count = frames * format_.channels;
    raw_.resize(static_cast<size_t>(count * bytes));
    unsigned char* p = raw_.data();
    for (int64_t i = 0; i < count; ++i, p += bytes) {
      if (format_.encoding == SampleEncoding::float32) {
        memcpy(p, &samples[i], 4);
      } else {
        writeSample(p, bytes, floatToPcm(samples[i], bytes * 8));
      }
    }
    // More than its header can count would leave a WAV whose sizes wrapped around.
    if ((written_ + frames) * bytes * format_.channels > kWavDataLimit) {
      return fail(error, "the samples outgrow the 4 GiB a WAV file can hold");
    }
    const LONG size = static_cast<LONG>(raw_.size());
    if (mmioWrite(file_, reinterpret_cast<const char*>(raw_.data()), size) != size) {
      return fail(error, "writing the samples failed (disk full?)");
    }
    written_ += frames;
    return true;
  }

  bool finish(std::string* error) override {
    // Ascending fixes each chunk's size from the position reached; the RIFF chunk ends the
    // file, so the fact chunk is patched only after it.
    if (mmioAscend(file_, &data_, 0) != MMSYSERR_NOERROR ||
        mmioAscend(file_, &riff_, 0) != MMSYSERR_NOERROR) {
      return fail(error, "cannot complete the chunk sizes");
    }
    if (factOffset_ != 0) {
      const DWORD frames = static_cast<DWORD>(written_);
      // After the RIFF ascent, seeks back to the fact data and writes written_ as a 32-bit count.
      if (mmioSeek(file_, factOffset_, SEEK_SET) != factOffset_ ||
          mmioWrite(file_, reinterpret_cast<const char*>(&frames), 4) != 4) {
        return fail(error, "cannot complete the fact chunk");
      }
    }
    const MMRESULT closed = mmioClose(file_, 0);
    // Cleared so the destructor does not close the file a second time.
    file_ = nullptr;
    if (closed != MMSYSERR_NOERROR) return fail(error, "closing the file failed (disk full?)");
    return true;
  }

 private:
  // Copies the reason only when error is non-null; always returns false.
  static bool fail(std::string* error, const char* reason) {
    if (error) *error = reason;
    return false;
  }

  HMMIO file_;
  AudioFormat format_;
  // riff_ and data_ stay open from start until finish, which needs their offsets to ascend.
  MMCKINFO riff_ = MMCKINFO();
  MMCKINFO data_ = MMCKINFO();
  LONG factOffset_ = 0;
  int64_t written_ = 0;
  std::vector<unsigned char> raw_;
};

// Reads the format chunk into a format description; false with a reason when the samples
// are not of a kind this back-end reads.
bool readFormat(HMMIO file, MMCKINFO* riff, AudioFormat* format, int* blockAlign,
                std::string* error) {
  // Searches only inside riff for the format chunk.
  MMCKINFO chunk = MMCKINFO();
  chunk.ckid = kFormatChunk;
  if (mmioDescend(file, &chunk, riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) {
    *error = "it has no format chunk";
    return false;
  }
  // At most 40 bytes are read: enough for an extensible header, whose sub-format GUID sits at
  // bytes 24 to 39. Ascending skips the rest of a longer chunk, and fewer than 16 bytes are
  // refused.
  unsigned char bytes[40] = {};
  const LONG want = chunk.cksize < sizeof bytes ? static_cast<LONG>(chunk.cksize) : sizeof bytes;
  if (want < 16 || mmioRead(file, reinterpret_cast<HPSTR>(bytes), want) != want) {
    *error = "its format chunk is too short";
    return false;
  }
  mmioAscend(file, &chunk, 0);
  WAVEFORMATEX header = {};
  // Only the 16 bytes every header has; cbSize and later fields stay 0.
  memcpy(&header, bytes, 16);
  WORD tag = header.wFormatTag;
  if (tag == WAVE_FORMAT_EXTENSIBLE) {
    GUID subFormat;
    // When fewer than 40 bytes were read, the GUID copies zeroed bytes, and want < 40 then refuses
    // it.
    memcpy(&subFormat, bytes + 24, sizeof subFormat);
    if (want < 40 || !subFormatTag(subFormat, &tag)) {
      *error = "its extensible format names an unknown sample type";
      return false;
    }
  }
  format->channels = header.nChannels;
  format->sampleRate = static_cast<int32_t>(header.nSamplesPerSec);
  if (tag == WAVE_FORMAT_PCM && header.wBitsPerSample == 16) {
    format->encoding = SampleEncoding::pcm16;
  } else if (tag == WAVE_FORMAT_PCM && header.wBitsPerSample == 24) {
    format->encoding = SampleEncoding::pcm24;
  } else if (tag == WAVE_FORMAT_PCM && header.wBitsPerSample == 32) {
    format->encoding = SampleEncoding::pcm32;
  } else if (tag == WAVE_FORMAT_IEEE_FLOAT && header.wBitsPerSample == 32) {
    format->encoding = SampleEncoding::float32;
  } else {
    *error = "format tag " + std::to_string(tag) + " with " +
             std::to_string(header.wBitsPerSample) +
             "-bit samples is not one of 16/24/32-bit PCM or 32-bit float";
    return false;
  }
  *blockAlign = format->channels * header.wBitsPerSample / 8;
  // Example: stereo 24-bit gives 6, which nBlockAlign must equal. Refusing channels < 1 keeps
  // blockAlign non-zero for open's division by it.
  if (format->channels < 1 || format->sampleRate < 1 || header.nBlockAlign != *blockAlign) {
    *error = "its format chunk is inconsistent";
    return false;
  }
  return true;
}

}  // namespace

// Example: "WAV, " then the encoding text, ", mono" and ", 44100 Hz".
std::string describe(const AudioFormat& format) {
  std::string text = std::string("WAV, ") + encodingText(format.encoding);
  text += format.channels == 1 ? ", mono" : ", " + std::to_string(format.channels) + " channels";
  return text + ", " + std::to_string(format.sampleRate) + " Hz";
}

// Existence is checked first so that a missing file gets its own message. mmioOpenA takes a
// non-const name, hence the NUL-terminated copy.
std::unique_ptr<AudioReader> AudioReader::open(const std::string& path, std::string* error) {
  std::string reason;
  if (!fileExists(path)) {
    if (error) *error = "no such file: " + path;
    return nullptr;
  }
  std::vector<char> name(path.begin(), path.end());
  name.push_back('\0');
  HMMIO file = mmioOpenA(name.data(), nullptr, MMIO_READ | MMIO_ALLOCBUF | MMIO_DENYWRITE);
  if (file == nullptr) {
    if (error) *error = "cannot open " + path;
    return nullptr;
  }
  MMCKINFO riff = MMCKINFO();
  riff.fccType = kWave;
  AudioFormat format;
  int blockAlign = 0;
  // Looks for a RIFF chunk of form type WAVE.
  if (mmioDescend(file, &riff, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR) {
    reason = "it is not a WAV file";
  } else if (readFormat(file, &riff, &format, &blockAlign, &reason)) {
    MMCKINFO data = MMCKINFO();
    data.ckid = kDataChunk;
    if (mmioDescend(file, &data, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) {
      reason = "it has no data chunk";
    } else {
      // The reader takes over file. Frames are the data size over blockAlign, bytes of a partial
      // frame dropped: 1001 bytes at blockAlign 4 give 250.
      return std::unique_ptr<AudioReader>(
          new MmioReader(file, format, static_cast<int64_t>(data.cksize / blockAlign)));
    }
  }
  // Every failure after the open ends here, so file is closed on each of them.
  mmioClose(file, 0);
  if (error) *error = "cannot read " + path + " as audio: " + reason;
  return nullptr;
}

// Refuses a WAV whose announced data would pass kWavDataLimit before creating the file. The
// unnamed string parameter is not used.
std::unique_ptr<AudioWriter> AudioWriter::create(const std::string& path, const AudioFormat& format,
                                                 int64_t expectedFrames, std::string*,
                                                 std::string* error) {
  // No RF64 here: a WAV that would pass 4 GiB is refused before anything is written. A length
  // not known in advance (editor --play --loop --record) is written until write() finds it
  // would pass 4 GiB.
  const int64_t frameBytes = bitsOf(format.encoding) / 8 * format.channels;
  // Testing expectedFrames alone first keeps the product below overflow in the second test.
  if (expectedFrames > kWavDataLimit || expectedFrames * frameBytes > kWavDataLimit) {
    if (error) {
      char size[32];
      // Bytes over 2^30, for the message.
      snprintf(size, sizeof size, "%.1f GiB",
               expectedFrames * static_cast<double>(frameBytes) / 1073741824.0);
      *error = "the samples would take " + std::string(size) +
               ", more than the 4 GiB a WAV file holds; this build writes no RF64 "
               "(the Linux build does), so take a smaller --encoding or a shorter input";
    }
    return nullptr;
  }
  std::vector<char> name(path.begin(), path.end());
  name.push_back('\0');
  HMMIO file =
      mmioOpenA(name.data(), nullptr, MMIO_CREATE | MMIO_WRITE | MMIO_ALLOCBUF | MMIO_EXCLUSIVE);
  if (file == nullptr) {
    if (error) *error = "cannot create " + path;
    return nullptr;
  }
  // Held in a unique_ptr so that a failing start destroys the writer and closes the file; the
  // partly written file is left on disk.
  std::unique_ptr<MmioWriter> writer(new MmioWriter(file, format));
  std::string reason;
  if (!writer->start(&reason)) {
    if (error) *error = "cannot write " + path + ": " + reason;
    return nullptr;
  }
  return std::unique_ptr<AudioWriter>(writer.release());
}

// An extension counts only after the last path separator, so "dir.v2/out" has none and passes. The
// comparison ignores case. The output keeps the input's channels and rate, and takes requested's
// encoding when given.
bool chooseOutputFormat(const AudioFormat& input, const std::string& outputPath,
                        const SampleEncoding* requested, AudioFormat* output, std::string* error) {
  const size_t separator = outputPath.find_last_of("/\\");
  const size_t dot = outputPath.find_last_of('.');
  if (dot != std::string::npos && (separator == std::string::npos || dot > separator)) {
    std::string extension = outputPath.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (extension != "wav") {
      if (error) *error = "this build writes only WAV files, not \"." + extension + "\"";
      return false;
    }
  }
  *output = input;
  if (requested) output->encoding = *requested;
  // other comes from the input when nothing was requested.
  if (output->encoding == SampleEncoding::other) {
    if (error) *error = "this build writes only 16/24/32-bit PCM or 32-bit float samples";
    return false;
  }
  return true;
}

// Help text listing the four encodings this back-end reads and writes.
std::string fileTypesHelp() {
  std::string text =
      "File types: this build reads and writes WAV (.wav) only, in a plain or an\n"
      "extensible header, with these encodings:\n ";
  const char* separator = " ";
  for (SampleEncoding e : {SampleEncoding::pcm16, SampleEncoding::pcm24, SampleEncoding::pcm32,
                           SampleEncoding::float32}) {
    text = text + separator + encodingText(e);
    separator = ", ";
  }
  return text + ".\nOUT gets --encoding's when given, else IN's.\n";
}

}  // namespace app
