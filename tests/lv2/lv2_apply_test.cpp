// lv2apply, a host we did not write, renders the demo clip through the bundle, and the samples
// equal brakkel-host's: each preset as written in the bundle against its program, and settings
// with the mix and the output away from 100 % against the same settings given to brakkel-host.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "effect/ReductionEffect.h"
#include "lv2/BrakkelLv2.h"
#include "tests/e2e/AppTestSupport.h"

namespace {

using apptest::Scratch;
using apptest::Wav;

std::string shellQuoted(const std::string& text) { return "'" + text + "'"; }

std::string bundleDir() {
  char cwd[4096];
  return std::string(getcwd(cwd, sizeof cwd) ? cwd : ".") + "/brakkel.lv2";
}

// A preset as lilv's tools read the bundle: its label and its port values by symbol, as
// written (sordi turns the Turtle into one triple a line).
struct Preset {
  std::string label;
  std::vector<std::pair<std::string, std::string>> values;
};

std::vector<Preset> readPresets() {
  const std::string command = "sordi -o ntriples " + shellQuoted(bundleDir() + "/brakkel.ttl");
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string text;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  if (pclose(pipe) != 0) return {};

  const std::string lv2 = "http://lv2plug.in/ns/lv2core#";
  const std::regex triple(R"re(^(\S+) <([^>]+)> (?:"([^"]*)"(?:\^\^<[^>]+>)?|(\S+)) \.$)re");
  std::map<std::string, std::string> labels, symbols, values;  // by subject
  std::vector<std::pair<std::string, std::string>> ports;      // (preset, port node)
  std::vector<std::string> presets;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    std::smatch m;
    if (!std::regex_match(line, m, triple)) continue;
    const std::string subject = m[1], predicate = m[2], literal = m[3], node = m[4];
    if (predicate == "http://www.w3.org/1999/02/22-rdf-syntax-ns#type" &&
        node == "<http://lv2plug.in/ns/ext/presets#Preset>") {
      presets.push_back(subject);
    } else if (predicate == "http://www.w3.org/2000/01/rdf-schema#label") {
      labels[subject] = literal;
    } else if (predicate == lv2 + "port") {
      ports.emplace_back(subject, node);
    } else if (predicate == lv2 + "symbol") {
      symbols[subject] = literal;
    } else if (predicate == "http://lv2plug.in/ns/ext/presets#value") {
      values[subject] = literal;
    }
  }
  std::vector<Preset> found;
  for (const std::string& uri : presets) {
    Preset preset{labels[uri], {}};
    for (const auto& port : ports) {
      if (port.first == uri) preset.values.emplace_back(symbols[port.second], values[port.second]);
    }
    found.push_back(preset);
  }
  return found;
}

class Lv2Apply : public ::testing::Test {
 protected:
  void SetUp() override {
    // lilv reads every folder in LV2_PATH as a bundle: give it one holding only ours.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    lv2Path_ = std::string(cwd) + "/" + scratch_.path("lv2");
    ASSERT_EQ(system(("mkdir -p " + shellQuoted(lv2Path_) + " && ln -sfn " +
                      shellQuoted(bundleDir()) + " " + shellQuoted(lv2Path_ + "/brakkel.lv2"))
                         .c_str()),
              0);
    demo_ = apptest::readWav(apptest::kDemoClip);
    ASSERT_EQ(demo_.channels, 2);
    clip_ = scratch_.path("clip.wav");
    apptest::writeFloatWav(clip_, 2, demo_.sampleRate, demo_.samples);
  }

  // The clip through lv2apply with `controls` (symbol, value as text).
  Wav throughLv2apply(const std::vector<std::pair<std::string, std::string>>& controls) {
    std::string command = "LV2_PATH=" + shellQuoted(lv2Path_) + " lv2apply -i " +
                          shellQuoted(clip_) + " -o " + shellQuoted(scratch_.path("lv2.wav"));
    for (const auto& control : controls) command += " -c " + control.first + " " + control.second;
    command += std::string(" ") + brakkellv2::kPluginUri;
    EXPECT_EQ(system(command.c_str()), 0) << command;
    return apptest::readWav(scratch_.path("lv2.wav"));
  }

  // The clip through brakkel-host process with `options`.
  Wav throughBrakkelHost(const std::vector<std::string>& options) {
    std::vector<std::string> args = {"process", apptest::kProductPlugin, clip_,
                                     scratch_.path("host.wav")};
    args.insert(args.end(), options.begin(), options.end());
    const apptest::RunResult host = apptest::runHost(args);
    EXPECT_EQ(host.status, 0) << host.err;
    return apptest::readWav(scratch_.path("host.wav"));
  }

  // Both renders hold every sample of the clip, as floats, bit for bit the same.
  void expectSameSamples(const Wav& lv2, const Wav& ours) {
    EXPECT_EQ(lv2.formatTag, 3);
    EXPECT_EQ(ours.formatTag, 3);
    ASSERT_EQ(lv2.samples.size(), demo_.samples.size());
    ASSERT_EQ(ours.samples.size(), demo_.samples.size());
    size_t differing = 0, first = 0;
    for (size_t s = 0; s < lv2.samples.size(); ++s) {
      if (memcmp(&lv2.samples[s], &ours.samples[s], sizeof(float)) != 0 && differing++ == 0) {
        first = s;
      }
    }
    EXPECT_EQ(differing, 0u) << "of " << lv2.samples.size() << ", first at sample " << first << ": "
                             << lv2.samples[first] << " against " << ours.samples[first];
    // And the settings do something: the render is not the clip.
    EXPECT_NE(lv2.samples, demo_.samples);
  }

  Scratch scratch_;
  std::string lv2Path_;
  std::string clip_;
  Wav demo_;
};

// The bundle's presets, read back as a host reads them, against brakkel-host --program.
TEST_F(Lv2Apply, EachPresetSoundsExactlyLikeItsProgram) {
  const std::vector<Preset> presets = readPresets();
  ReductionEffect effect(nullptr, ReductionEffect::withoutEditor);
  ASSERT_EQ(presets.size(), static_cast<size_t>(ReductionEffect::kProgramCount));
  for (int32_t program = 0; program < ReductionEffect::kProgramCount; ++program) {
    char name[ReductionEffect::kNameCapacity] = {};
    effect.getProgramNameAt(0, program, name);
    const Preset* preset = nullptr;
    for (const Preset& p : presets) {
      if (p.label == name) preset = &p;
    }
    ASSERT_NE(preset, nullptr) << "no preset " << name;
    std::string settings;
    for (const auto& value : preset->values) settings += " " + value.first + "=" + value.second;
    SCOPED_TRACE(std::string(name) + ":" + settings);
    EXPECT_EQ(preset->values.size(), static_cast<size_t>(ReductionEffect::kParameterCount));

    expectSameSamples(throughLv2apply(preset->values),
                      throughBrakkelHost({"--program", std::to_string(program)}));
  }
}

// The same settings in the units of both hosts, with the mix and the output level away from
// 100 %, so that a port mixing up the two or scaling them otherwise shows.
TEST_F(Lv2Apply, SettingsAwayFromFullMixAndOutputEqualBrakkelHost) {
  const char* const rows[][5] = {
      // mode, bits, divider, mix, output
      {"2", "6", "12", "37", "62"},     {"4", "3.5", "5", "80", "45"}, {"1", "10", "1", "0", "30"},
      {"3", "7.25", "20", "55", "100"}, {"1", "12", "3", "100", "20"},
  };
  const char* const options[] = {"--mode", "--bits", "--divider", "--mix", "--output"};
  for (const auto& row : rows) {
    std::vector<std::pair<std::string, std::string>> controls;
    std::vector<std::string> hostOptions;
    for (int32_t i = 0; i < ReductionEffect::kParameterCount; ++i) {
      controls.emplace_back(brakkellv2::kControlSymbols[i], row[i]);
      hostOptions.insert(hostOptions.end(), {options[i], row[i]});
    }
    SCOPED_TRACE(std::string("mode ") + row[0] + ", bits " + row[1] + ", divider " + row[2] +
                 ", mix " + row[3] + ", output " + row[4]);
    expectSameSamples(throughLv2apply(controls), throughBrakkelHost(hostOptions));
  }
}

}  // namespace
