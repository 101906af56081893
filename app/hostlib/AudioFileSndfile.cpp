// The native audio file back-end: libsndfile.
//
// Integer-coded files are read as left-justified 32-bit integers and 16/24/32-bit (and 8-bit)
// PCM files are written from integers, both converted by SampleConversion.h, so that the
// values match the Windows back-end and never depend on libsndfile's own float scaling.
// Float and lossy formats go through libsndfile's float path.
#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <sndfile.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "app/hostlib/AudioFile.h"
#include "app/hostlib/SampleConversion.h"

namespace app {

namespace {

int subtypeOf(int32_t format) { return format & SF_FORMAT_SUBMASK; }
int majorOf(int32_t format) { return format & SF_FORMAT_TYPEMASK; }

SampleEncoding encodingOf(int32_t format) {
  switch (subtypeOf(format)) {
    case SF_FORMAT_PCM_16: return SampleEncoding::pcm16;
    case SF_FORMAT_PCM_24: return SampleEncoding::pcm24;
    case SF_FORMAT_PCM_32: return SampleEncoding::pcm32;
    case SF_FORMAT_FLOAT: return SampleEncoding::float32;
    default: return SampleEncoding::other;
  }
}

int subtypeFor(SampleEncoding encoding) {
  switch (encoding) {
    case SampleEncoding::pcm16: return SF_FORMAT_PCM_16;
    case SampleEncoding::pcm24: return SF_FORMAT_PCM_24;
    case SampleEncoding::pcm32: return SF_FORMAT_PCM_32;
    case SampleEncoding::float32: return SF_FORMAT_FLOAT;
    case SampleEncoding::other: break;
  }
  return 0;
}

// Bits of the integer PCM subtypes this back-end writes itself; 0 for the others.
int pcmBitsOf(int32_t format) {
  switch (subtypeOf(format)) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return 8;
    case SF_FORMAT_PCM_16: return 16;
    case SF_FORMAT_PCM_24: return 24;
    case SF_FORMAT_PCM_32: return 32;
    default: return 0;
  }
}

// Samples that are not integers in the file: read and write them as floats.
bool isFloatCoded(int32_t format) {
  switch (subtypeOf(format)) {
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
    case SF_FORMAT_VORBIS:
    case SF_FORMAT_OPUS:
    case SF_FORMAT_MPEG_LAYER_I:
    case SF_FORMAT_MPEG_LAYER_II:
    case SF_FORMAT_MPEG_LAYER_III: return true;
    default: return false;
  }
}

std::string formatName(int format) {
  SF_FORMAT_INFO info = {};
  info.format = format;
  if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 || !info.name) {
    return "format " + std::to_string(format);
  }
  return info.name;
}

std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

// The extension of the last path component, lower case, without the dot; "" when none.
std::string extensionOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return lowerCase(path.substr(dot + 1));
}

// libsndfile lists one extension per container; these are the other common spellings.
std::string canonicalExtension(const std::string& extension) {
  if (extension == "aif" || extension == "aifc") return "aiff";
  if (extension == "ogg" || extension == "opus") return "oga";
  if (extension == "mp3") return "m1a";
  if (extension == "snd") return "au";
  return extension;
}

const char* const kExtensionAliases[][2] = {
    {"aiff", ".aif .aifc"}, {"oga", ".ogg .opus"}, {"m1a", ".mp3"}, {"au", ".snd"}};

std::vector<SF_FORMAT_INFO> listedFormats(int countCommand, int itemCommand) {
  int count = 0;
  sf_command(nullptr, countCommand, &count, sizeof count);
  std::vector<SF_FORMAT_INFO> list;
  for (int i = 0; i < count; ++i) {
    SF_FORMAT_INFO info = {};
    info.format = i;
    if (sf_command(nullptr, itemCommand, &info, sizeof info) == 0) list.push_back(info);
  }
  return list;
}

std::vector<SF_FORMAT_INFO> containerTypes() {
  return listedFormats(SFC_GET_FORMAT_MAJOR_COUNT, SFC_GET_FORMAT_MAJOR);
}

std::vector<SF_FORMAT_INFO> sampleEncodings() {
  return listedFormats(SFC_GET_FORMAT_SUBTYPE_COUNT, SFC_GET_FORMAT_SUBTYPE);
}

// The container types whose listed extension is `extension`, in libsndfile's order.
std::vector<int> majorsForExtension(const std::string& extension) {
  std::vector<int> majors;
  for (const SF_FORMAT_INFO& info : containerTypes()) {
    if (info.extension && lowerCase(info.extension) == extension) majors.push_back(info.format);
  }
  return majors;
}

// A file written into memory: proves that libsndfile can really write a format.
// sf_format_check alone accepts pairs it then refuses to open (MP3 inside WAV).
struct MemoryFile {
  std::vector<char> bytes;
  sf_count_t position = 0;

  static MemoryFile& of(void* user) { return *static_cast<MemoryFile*>(user); }
  static sf_count_t length(void* user) { return static_cast<sf_count_t>(of(user).bytes.size()); }
  static sf_count_t seek(sf_count_t offset, int whence, void* user) {
    MemoryFile& f = of(user);
    const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f.position : length(user);
    f.position = std::max<sf_count_t>(0, base + offset);
    return f.position;
  }
  static sf_count_t read(void* out, sf_count_t count, void* user) {
    MemoryFile& f = of(user);
    const sf_count_t size = length(user);
    const sf_count_t n = std::max<sf_count_t>(0, std::min(count, size - f.position));
    if (n > 0) memcpy(out, f.bytes.data() + f.position, static_cast<size_t>(n));
    f.position += n;
    return n;
  }
  static sf_count_t write(const void* in, sf_count_t count, void* user) {
    MemoryFile& f = of(user);
    if (f.position + count > length(user)) f.bytes.resize(static_cast<size_t>(f.position + count));
    memcpy(f.bytes.data() + f.position, in, static_cast<size_t>(count));
    f.position += count;
    return count;
  }
  static sf_count_t tell(void* user) { return of(user).position; }
};

bool formatWorks(int format, int channels, int sampleRate) {
  SF_INFO info = {};
  info.format = format;
  info.channels = channels;
  info.samplerate = sampleRate;
  if (sf_format_check(&info) == 0) return false;
  SF_VIRTUAL_IO io = {MemoryFile::length, MemoryFile::seek, MemoryFile::read, MemoryFile::write,
                      MemoryFile::tell};
  MemoryFile memory;
  SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
  if (file == nullptr) return false;
  sf_close(file);
  return true;
}

bool formatWorks(int format, const AudioFormat& like) {
  return formatWorks(format, like.channels, like.sampleRate);
}

// The encodings of `major` that libsndfile writes in mono or stereo at 44.1 or 48 kHz (some
// types and codecs take only a few).
std::vector<SF_FORMAT_INFO> writableEncodings(int major) {
  std::vector<SF_FORMAT_INFO> writable;
  for (const SF_FORMAT_INFO& subtype : sampleEncodings()) {
    for (const int channels : {2, 1}) {
      if (formatWorks(major | subtype.format, channels, 44100) ||
          formatWorks(major | subtype.format, channels, 48000)) {
        writable.push_back(subtype);
        break;
      }
    }
  }
  return writable;
}

// The extension of a container type with the other spellings we take for it: ".aiff .aif .aifc".
std::string extensionNames(const std::string& extension) {
  std::string names = "." + extension;
  for (const auto& alias : kExtensionAliases) {
    if (extension == alias[0]) names += std::string(" ") + alias[1];
  }
  return names;
}

// ".aiff .aif .aifc, .au .snd, ..." : the extensions of the container types this build writes.
std::string writableExtensions() {
  std::string list;
  std::vector<std::string> seen;
  for (const SF_FORMAT_INFO& major : containerTypes()) {
    if (!major.extension || writableEncodings(major.format).empty()) continue;
    const std::string extension = lowerCase(major.extension);
    if (std::find(seen.begin(), seen.end(), extension) != seen.end()) continue;
    seen.push_back(extension);
    list += (list.empty() ? "" : ", ") + extensionNames(extension);
  }
  return list;
}

// The encodings a new file of this type may get when the input's does not fit, best first:
// 24-bit PCM where it can be had, else the type's own codec. ".opus" names the codec inside
// its container, so it allows that one only.
std::vector<int> naturalEncodings(const std::string& extension) {
  if (extension == "opus") return {SF_FORMAT_OPUS};
  std::vector<int> order = {SF_FORMAT_PCM_24,         SF_FORMAT_PCM_16, SF_FORMAT_VORBIS,
                            SF_FORMAT_MPEG_LAYER_III, SF_FORMAT_FLOAT,  SF_FORMAT_PCM_32};
  for (const SF_FORMAT_INFO& subtype : sampleEncodings()) order.push_back(subtype.format);
  return order;
}

// libsndfile reads a file whose sample chunk is cut short up to where it ends, and says so
// only in its log: "data : 4000 (should be 2001)" (SSND for AIFF). Empty when it is whole.
std::string shortfallInLog(SNDFILE* file) {
  std::vector<char> log(16384, '\0');
  sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()) - 1);
  const std::string text(log.data());
  for (const char* chunk : {"\ndata : ", "\nSSND : "}) {
    const size_t at = text.find(chunk);
    if (at == std::string::npos) continue;
    const size_t end = text.find('\n', at + 1);
    const std::string line = text.substr(at + 1, end == std::string::npos ? end : end - at - 1);
    long long announced = 0, present = 0;
    if (sscanf(line.c_str() + 7, "%lld (should be %lld)", &announced, &present) == 2 &&
        present < announced) {
      return "its header announces " + std::to_string(announced) +
             " bytes of samples, the file holds " + std::to_string(present);
    }
  }
  return std::string();
}

class SndfileReader : public AudioReader {
 public:
  SndfileReader(SNDFILE* file, const SF_INFO& info)
      : file_(file), frames_(info.frames), shortfall_(shortfallInLog(file)) {
    format_.channels = info.channels;
    format_.sampleRate = info.samplerate;
    format_.encoding = encodingOf(info.format);
    format_.backendFormat = info.format;
    asIntegers_ = !isFloatCoded(info.format);
  }
  ~SndfileReader() override { sf_close(file_); }

  const AudioFormat& format() const override { return format_; }
  int64_t frames() const override { return frames_; }

  int64_t read(float* samples, int64_t frames, std::string* error) override {
    sf_count_t got;
    if (asIntegers_) {
      integers_.resize(static_cast<size_t>(frames * format_.channels));
      got = sf_readf_int(file_, integers_.data(), frames);
      for (sf_count_t i = 0; i < got * format_.channels; ++i) {
        samples[i] = pcmToFloat(integers_[static_cast<size_t>(i)], 32);
      }
    } else {
      got = sf_readf_float(file_, samples, frames);
    }
    if (sf_error(file_) != SF_ERR_NO_ERROR) {
      if (error) *error = sf_strerror(file_);
      return -1;
    }
    return got;
  }

  std::string shortfall() const override { return shortfall_; }

 private:
  SNDFILE* file_;
  AudioFormat format_;
  int64_t frames_;
  std::string shortfall_;
  bool asIntegers_;
  std::vector<int> integers_;
};

// The output file under libsndfile, through its virtual I/O: runs of zero bytes written at
// the end of the file become a hole instead of blocks on disk, so silence costs no space
// (a file system without holes stores zeros as usual). Every failure keeps its errno for
// the message.
struct SparseFile {
  int fd = -1;
  sf_count_t position = 0;
  sf_count_t size = 0;
  int failure = 0;

  static SparseFile& of(void* user) { return *static_cast<SparseFile*>(user); }
  static sf_count_t length(void* user) { return of(user).size; }
  static sf_count_t seek(sf_count_t offset, int whence, void* user) {
    SparseFile& f = of(user);
    const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f.position : f.size;
    f.position = std::max<sf_count_t>(0, base + offset);
    return f.position;
  }
  static sf_count_t read(void* out, sf_count_t count, void* user) {
    SparseFile& f = of(user);
    sf_count_t done = 0;
    while (done < count) {
      const ssize_t n = pread(f.fd, static_cast<char*>(out) + done, static_cast<size_t>(count - done),
                              static_cast<off_t>(f.position + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += n;
    }
    f.position += done;
    return done;
  }
  // Each byte equal to the next and the first zero: the library's fast comparison.
  static bool allZero(const char* p, sf_count_t count) {
    return p[0] == 0 && memcmp(p, p + 1, static_cast<size_t>(count - 1)) == 0;
  }
  static sf_count_t write(const void* in, sf_count_t count, void* user) {
    SparseFile& f = of(user);
    const char* p = static_cast<const char*>(in);
    if (count > 0 && f.position >= f.size && allZero(p, count)) {
      if (ftruncate(f.fd, static_cast<off_t>(f.position + count)) != 0) {
        f.failure = errno;
        return 0;
      }
      f.position += count;
      f.size = f.position;
      return count;
    }
    sf_count_t done = 0;
    while (done < count) {
      const ssize_t n = pwrite(f.fd, p + done, static_cast<size_t>(count - done),
                               static_cast<off_t>(f.position + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        f.failure = n < 0 ? errno : ENOSPC;
        break;
      }
      done += n;
    }
    f.position += done;
    f.size = std::max(f.size, f.position);
    return done;
  }
  static sf_count_t tell(void* user) { return of(user).position; }

  // The first failure, else the library's own words.
  std::string reason(SNDFILE* file) const {
    return failure != 0 ? std::string(strerror(failure)) : std::string(sf_strerror(file));
  }
};

// Bytes one frame takes in the file; a generous guess for compressed encodings, which only
// decides whether a WAV needs RF64.
int64_t frameBytes(int32_t format, int32_t channels) {
  int64_t bytes = 8;
  switch (subtypeOf(format)) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW: bytes = 1; break;
    case SF_FORMAT_PCM_16: bytes = 2; break;
    case SF_FORMAT_PCM_24: bytes = 3; break;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT: bytes = 4; break;
    default: break;
  }
  return bytes * channels;
}

bool isPlainWav(int32_t format) {
  return majorOf(format) == SF_FORMAT_WAV || majorOf(format) == SF_FORMAT_WAVEX;
}

class SndfileWriter : public AudioWriter {
 public:
  SndfileWriter(std::unique_ptr<SparseFile> sink, SNDFILE* file, const AudioFormat& format)
      : sink_(std::move(sink)), file_(file), format_(format),
        pcmBits_(pcmBitsOf(format.backendFormat)),
        frameBytes_(frameBytes(format.backendFormat, format.channels)),
        limited_(isPlainWav(format.backendFormat)) {}
  ~SndfileWriter() override {
    if (file_) sf_close(file_);
    if (sink_->fd >= 0) close(sink_->fd);
  }

  bool write(const float* samples, int64_t frames, std::string* error) override {
    // More than its header can count would leave a WAV whose sizes wrapped around.
    if (limited_ && (written_ + frames) * frameBytes_ > kWavDataLimit) {
      if (error) *error = "the samples outgrow the 4 GiB a WAV file can hold";
      return false;
    }
    sf_count_t put;
    if (pcmBits_ != 0) {
      integers_.resize(static_cast<size_t>(frames * format_.channels));
      for (int64_t i = 0; i < frames * format_.channels; ++i) {
        // Left-justified, as libsndfile takes integers for every PCM width.
        const uint32_t bits = static_cast<uint32_t>(floatToPcm(samples[i], pcmBits_));
        integers_[static_cast<size_t>(i)] = static_cast<int>(bits << (32 - pcmBits_));
      }
      put = sf_writef_int(file_, integers_.data(), frames);
    } else {
      put = sf_writef_float(file_, samples, frames);
    }
    if (put != frames) {
      if (error) *error = sink_->reason(file_);
      return false;
    }
    written_ += frames;
    return true;
  }

  bool finish(std::string* error) override {
    const int status = sf_close(file_);
    file_ = nullptr;
    const int closed = close(sink_->fd);
    if (closed != 0 && sink_->failure == 0) sink_->failure = errno;
    sink_->fd = -1;
    if (status != 0 || sink_->failure != 0) {
      if (error) {
        *error = sink_->failure != 0 ? std::string(strerror(sink_->failure))
                                     : std::string(sf_error_number(status));
      }
      return false;
    }
    return true;
  }

 private:
  std::unique_ptr<SparseFile> sink_;
  SNDFILE* file_;
  AudioFormat format_;
  int pcmBits_;
  int64_t frameBytes_;
  bool limited_;
  int64_t written_ = 0;
  std::vector<int> integers_;
};

}  // namespace

std::string describe(const AudioFormat& format) {
  std::string text = formatName(majorOf(format.backendFormat)) + ", " +
                     formatName(subtypeOf(format.backendFormat));
  text += format.channels == 1 ? ", mono" : ", " + std::to_string(format.channels) + " channels";
  return text + ", " + std::to_string(format.sampleRate) + " Hz";
}

std::unique_ptr<AudioReader> AudioReader::open(const std::string& path, std::string* error) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    if (error) *error = "no such file: " + path;
    return nullptr;
  }
  SF_INFO info = {};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    if (error) *error = "cannot read " + path + " as audio: " + sf_strerror(nullptr);
    return nullptr;
  }
  if (info.channels < 1 || info.samplerate < 1) {
    sf_close(file);
    if (error) *error = "cannot read " + path + " as audio: no channels or no sample rate";
    return nullptr;
  }
  return std::unique_ptr<AudioReader>(new SndfileReader(file, info));
}

std::unique_ptr<AudioWriter> AudioWriter::create(const std::string& path, const AudioFormat& format,
                                                 int64_t expectedFrames, std::string* notice,
                                                 std::string* error) {
  AudioFormat written = format;
  // A WAV whose samples may pass 4 GiB becomes RF64, the WAV with 64-bit sizes; one that
  // turns out smaller (a pipe's length is unknown) is written as a plain WAV after all.
  const bool large = expectedFrames < 0 || expectedFrames > kWavDataLimit ||
                     expectedFrames * frameBytes(format.backendFormat, format.channels) >
                         kWavDataLimit;
  const bool rf64 = isPlainWav(format.backendFormat) && large;
  if (rf64) {
    written.backendFormat =
        SF_FORMAT_RF64 | subtypeOf(format.backendFormat) | (format.backendFormat & SF_FORMAT_ENDMASK);
  }
  SF_INFO info = {};
  info.format = written.backendFormat;
  info.channels = format.channels;
  info.samplerate = format.sampleRate;
  std::unique_ptr<SparseFile> sink(new SparseFile);
  sink->fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (sink->fd < 0) {
    if (error) *error = "cannot create " + path + ": " + strerror(errno);
    return nullptr;
  }
  SF_VIRTUAL_IO io = {SparseFile::length, SparseFile::seek, SparseFile::read, SparseFile::write,
                      SparseFile::tell};
  SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, sink.get());
  if (file == nullptr) {
    if (error) *error = "cannot create " + path + ": " + sink->reason(nullptr);
    close(sink->fd);
    return nullptr;
  }
  if (rf64) {
    sf_command(file, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    if (notice && expectedFrames >= 0) {
      *notice = "the samples take more than the 4 GiB a WAV file holds: written as RF64 (WAV "
                "with 64-bit sizes)";
    }
  }
  // No PEAK chunk: it carries a time stamp, and the same render should give the same bytes.
  sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  if (!isFloatCoded(format.backendFormat)) sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  return std::unique_ptr<AudioWriter>(new SndfileWriter(std::move(sink), file, written));
}

bool chooseOutputFormat(const AudioFormat& input, const std::string& outputPath,
                        const SampleEncoding* requested, AudioFormat* output, std::string* error) {
  *output = input;
  int major = majorOf(input.backendFormat);
  int endianness = input.backendFormat & SF_FORMAT_ENDMASK;
  const std::string written = extensionOf(outputPath);
  const std::string extension = canonicalExtension(written);
  if (!extension.empty()) {
    // The input's container when the extension names it (WAV and extensible WAV share
    // "wav"), else the first that takes this extension.
    const std::vector<int> majors = majorsForExtension(extension);
    if (majors.empty()) {
      if (error) {
        *error = "cannot tell which audio file type \"." + written +
                 "\" means; this build writes " + writableExtensions();
      }
      return false;
    }
    if (std::find(majors.begin(), majors.end(), major) == majors.end()) {
      major = majors.front();
      endianness = 0;
    }
  }
  if (writableEncodings(major).empty()) {
    if (error) {
      *error = "this build reads " + formatName(major) +
               " files but cannot write them; it writes " + writableExtensions();
    }
    return false;
  }
  if (requested) {
    const int format = major | subtypeFor(*requested) | endianness;
    if (!formatWorks(format, input)) {
      if (error) {
        std::string takes;
        for (const char* name : {"pcm16", "pcm24", "pcm32", "float"}) {
          SampleEncoding e;
          parseSampleEncoding(name, &e);
          if (formatWorks(major | subtypeFor(e) | endianness, input)) {
            takes += (takes.empty() ? "" : ", ") + std::string(name);
          }
        }
        std::string hint = "; --encoding " + takes + " can be written";
        if (takes.empty()) {
          for (int subtype : naturalEncodings(written)) {
            if (formatWorks(major | subtype | endianness, input)) {
              hint = "; without --encoding it gets " + formatName(subtype);
              break;
            }
          }
        }
        *error = formatName(major) + " files cannot hold " + encodingText(*requested) + " samples" +
                 hint;
      }
      return false;
    }
    output->backendFormat = format;
  } else {
    // The input's encoding where the type can hold it, else the type's natural one.
    std::vector<int> candidates = naturalEncodings(written);
    if (candidates.size() > 1)
      candidates.insert(candidates.begin(), subtypeOf(input.backendFormat));
    output->backendFormat = 0;
    for (int subtype : candidates) {
      if (formatWorks(major | subtype | endianness, input)) {
        output->backendFormat = major | subtype | endianness;
        break;
      }
    }
    if (output->backendFormat == 0) {
      if (error) {
        const std::string what =
            candidates.size() == 1 ? formatName(candidates[0]) + " in " : std::string();
        *error = what + formatName(major) + " files cannot hold " + std::to_string(input.channels) +
                 " channels at " + std::to_string(input.sampleRate) + " Hz";
      }
      return false;
    }
  }
  output->encoding = encodingOf(output->backendFormat);
  return true;
}

std::string fileTypesHelp() {
  std::string text = std::string("File types, as ") + sf_version_string() +
                     " reports them. IN's type is found from its\n"
                     "contents. OUT's extension picks its type: IN's where that takes the\n"
                     "extension, else the first listed with it. Below, the encodings each type\n"
                     "writes: OUT gets --encoding's, else IN's where the type holds it, else the\n"
                     "one marked *.\n";
  for (const SF_FORMAT_INFO& major : containerTypes()) {
    const std::string extension = major.extension ? lowerCase(major.extension) : "";
    std::string line = "  " + extensionNames(extension) + "  " + major.name + ": ";
    const std::vector<SF_FORMAT_INFO> encodings = writableEncodings(major.format);
    if (encodings.empty()) {
      line += "read only";
    } else {
      int natural = 0;
      for (int subtype : naturalEncodings(extension)) {
        if (std::any_of(encodings.begin(), encodings.end(),
                        [subtype](const SF_FORMAT_INFO& e) { return e.format == subtype; })) {
          natural = subtype;
          break;
        }
      }
      size_t lineStart = 0;
      for (size_t i = 0; i < encodings.size(); ++i) {
        std::string item = encodings[i].name;
        if (encodings[i].format == natural) item += "*";
        if (i + 1 < encodings.size()) item += ",";
        if (line.size() - lineStart + item.size() > 78) {
          line.back() = '\n';  // the space after the previous item
          lineStart = line.size();
          line += "      ";
        }
        line += item + " ";
      }
      line.pop_back();
    }
    text += line + "\n";
  }
  return text;
}

}  // namespace app
