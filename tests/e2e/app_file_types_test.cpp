// brakkel-host between file types (native build): every input type rendered into every
// output type, each output checked against a 32-bit float render of the same input within
// what the output's encoding can carry, and the output's encoding checked against the rule
// (--encoding, else the input's where the type holds it, else the type's own). The inputs
// are written here with libsndfile, not by the host under test.
#include <gtest/gtest.h>
#include <math.h>
#include <sndfile.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/AppTestSupport.h"

namespace {

using apptest::runHost;
using apptest::Scratch;

constexpr int kRate = 44100;
constexpr int kFrames = kRate / 2;

struct Decoded {
  int format = 0;
  int channels = 0;
  std::vector<float> samples;
};

Decoded decode(const std::string& path) {
  Decoded d;
  SF_INFO info = {};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    ADD_FAILURE() << "cannot read " << path << ": " << sf_strerror(nullptr);
    return d;
  }
  d.format = info.format;
  d.channels = info.channels;
  d.samples.resize(static_cast<size_t>(info.frames * info.channels));
  d.samples.resize(
      static_cast<size_t>(sf_readf_float(file, d.samples.data(), info.frames) * info.channels));
  sf_close(file);
  return d;
}

// Two tones per channel with soft ends: material a lossy codec keeps well, so its error
// is measurable against a fixed bound.
void writeInput(const std::string& path, int format) {
  std::vector<float> samples(2 * kFrames);
  for (int i = 0; i < kFrames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double envelope = sin(M_PI * i / kFrames);
    samples[2 * i] = static_cast<float>(
        envelope * (0.5 * sin(2 * M_PI * 440 * t) + 0.2 * sin(2 * M_PI * 1250 * t)));
    samples[2 * i + 1] = static_cast<float>(
        envelope * (0.4 * sin(2 * M_PI * 330 * t) + 0.2 * sin(2 * M_PI * 2000 * t)));
  }
  SF_INFO info = {};
  info.format = format;
  info.channels = 2;
  info.samplerate = kRate;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
  EXPECT_EQ(sf_writef_float(file, samples.data(), kFrames), kFrames);
  sf_close(file);
}

struct InputType {
  const char* name;
  const char* extension;
  int format;
};

const InputType kInputs[] = {
    {"wav16", "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
    {"wav24", "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24},
    {"wavfloat", "wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
    {"flac", "flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
    {"ogg", "ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
    {"mp3", "mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
    {"aiff", "aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
};

struct OutputType {
  const char* name;
  const char* extension;
  const char* encoding;  // --encoding, or null
  int major;
  // The input encodings this type keeps; any other gets `natural`.
  std::vector<int> keeps;
  int natural;
};

const std::vector<OutputType>& outputTypes() {
  static const std::vector<OutputType> types = {
      {"wav",
       "wav",
       nullptr,
       SF_FORMAT_WAV,
       {SF_FORMAT_PCM_16, SF_FORMAT_PCM_24, SF_FORMAT_FLOAT},
       SF_FORMAT_PCM_24},
      {"wav16", "wav", "pcm16", SF_FORMAT_WAV, {}, SF_FORMAT_PCM_16},
      {"wav24", "wav", "pcm24", SF_FORMAT_WAV, {}, SF_FORMAT_PCM_24},
      {"wavfloat", "wav", "float", SF_FORMAT_WAV, {}, SF_FORMAT_FLOAT},
      {"flac",
       "flac",
       nullptr,
       SF_FORMAT_FLAC,
       {SF_FORMAT_PCM_16, SF_FORMAT_PCM_24},
       SF_FORMAT_PCM_24},
      {"ogg", "ogg", nullptr, SF_FORMAT_OGG, {}, SF_FORMAT_VORBIS},
      {"mp3", "mp3", nullptr, SF_FORMAT_MPEG, {}, SF_FORMAT_MPEG_LAYER_III},
      {"aiff",
       "aif",
       nullptr,
       SF_FORMAT_AIFF,
       {SF_FORMAT_PCM_16, SF_FORMAT_PCM_24, SF_FORMAT_FLOAT},
       SF_FORMAT_PCM_24},
  };
  return types;
}

double rms(const std::vector<float>& v) {
  double sum = 0;
  for (float x : v) sum += static_cast<double>(x) * x;
  return v.empty() ? 0.0 : sqrt(sum / static_cast<double>(v.size()));
}

void PrintTo(const InputType& t, std::ostream* os) { *os << t.name; }

class FileTypeTableTest : public ::testing::TestWithParam<InputType> {};

TEST_P(FileTypeTableTest, EveryOutputTypeMatchesTheFloatRender) {
  const InputType& in = GetParam();
  Scratch scratch;
  const std::string input = scratch.path(std::string("in.") + in.extension);
  writeInput(input, in.format);
  // The framework's test plug-in at gain 0.5: left input on both outputs, halved.
  const std::vector<std::string> gain = {"--param", "0=0.5"};
  std::vector<std::string> args = {"process",    apptest::kFrameworkPlugin,
                                   input,        scratch.path("reference.wav"),
                                   "--encoding", "float"};
  args.insert(args.end(), gain.begin(), gain.end());
  apptest::RunResult run = runHost(args);
  ASSERT_EQ(run.status, 0) << run.err;
  const Decoded reference = decode(scratch.path("reference.wav"));
  ASSERT_EQ(reference.samples.size(), 2u * kFrames);
  ASSERT_GT(rms(reference.samples), 0.1);

  for (const OutputType& out : outputTypes()) {
    SCOPED_TRACE(std::string(in.name) + " -> " + out.name);
    const std::string path = scratch.path(std::string("out-") + out.name + "." + out.extension);
    args = {"process", apptest::kFrameworkPlugin, input, path};
    if (out.encoding) args.insert(args.end(), {"--encoding", out.encoding});
    args.insert(args.end(), gain.begin(), gain.end());
    run = runHost(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const Decoded got = decode(path);
    const int inputEncoding = in.format & SF_FORMAT_SUBMASK;
    const bool kept =
        std::find(out.keeps.begin(), out.keeps.end(), inputEncoding) != out.keeps.end();
    EXPECT_EQ(got.format & SF_FORMAT_TYPEMASK, out.major);
    const int encoding = got.format & SF_FORMAT_SUBMASK;
    EXPECT_EQ(encoding, kept ? inputEncoding : out.natural);
    ASSERT_EQ(got.channels, 2);
    // Lossy encoders pad and trim; the decoded length must still be the input's.
    ASSERT_EQ(got.samples.size(), reference.samples.size());

    std::vector<float> error(got.samples.size());
    double worst = 0;
    for (size_t i = 0; i < error.size(); ++i) {
      error[i] = got.samples[i] - reference.samples[i];
      worst = std::max(worst, fabs(static_cast<double>(error[i])));
    }
    switch (encoding) {
      case SF_FORMAT_FLOAT: EXPECT_EQ(worst, 0.0); break;
      // Rounded to the nearest step.
      case SF_FORMAT_PCM_16: EXPECT_LE(worst, 0.5 / 32768 * (1 + 1e-6)); break;
      case SF_FORMAT_PCM_24: EXPECT_LE(worst, 0.5 / 8388608 * (1 + 1e-6)); break;
      default: {
        // A lossy codec: the difference at least 30 dB below the signal (37 to 41 dB with
        // Debian's encoders). Output shifted by one frame would be 24 dB below at best.
        const double belowSignal = 20 * log10(rms(reference.samples) / rms(error));
        EXPECT_GE(belowSignal, 30.0);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, FileTypeTableTest, ::testing::ValuesIn(kInputs),
                         [](const ::testing::TestParamInfo<InputType>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
