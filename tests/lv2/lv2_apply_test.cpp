// lv2apply, a host we did not write, renders the demo clip through the bundle with each
// program's settings, and the samples equal brakkel-host's with the same settings.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "effect/ParameterUnits.h"
#include "effect/ReductionEffect.h"
#include "lv2/BrakkelLv2.h"
#include "tests/e2e/AppTestSupport.h"

namespace {

using apptest::Scratch;
using apptest::Wav;

std::string number(double v) {
  char text[32];
  snprintf(text, sizeof text, "%.9g", v);
  return text;
}

std::string shellQuoted(const std::string& text) { return "'" + text + "'"; }

TEST(Lv2Apply, TheDemoClipThroughEachProgramEqualsBrakkelHost) {
  Scratch scratch;
  // lilv reads every folder in LV2_PATH as a bundle: give it one holding only ours.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::string lv2Path = std::string(cwd) + "/" + scratch.path("lv2");
  const std::string bundleLink = lv2Path + "/brakkel.lv2";
  ASSERT_EQ(system(("mkdir -p " + shellQuoted(lv2Path) + " && ln -sfn " +
                    shellQuoted(std::string(cwd) + "/brakkel.lv2") + " " + shellQuoted(bundleLink))
                       .c_str()),
            0);

  const Wav demo = apptest::readWav(apptest::kDemoClip);
  ASSERT_EQ(demo.channels, 2);
  const std::string clip = scratch.path("clip.wav");
  apptest::writeFloatWav(clip, 2, demo.sampleRate, demo.samples);

  ReductionEffect effect(nullptr);
  for (int32_t program = 0; program < ReductionEffect::kProgramCount; ++program) {
    char name[ReductionEffect::kNameCapacity] = {};
    effect.getProgramNameAt(0, program, name);
    std::string lv2Controls;
    std::vector<std::string> hostArgs = {"process", apptest::kProductPlugin, clip,
                                         scratch.path("host.wav")};
    const char* const hostOptions[] = {"--mode", "--bits", "--divider", "--mix", "--output"};
    for (int32_t i = 0; i < ReductionEffect::kParameterCount; ++i) {
      const std::string value =
          number(units::unitFromNormalised(i, effect.programValues[program][i].load()));
      lv2Controls += std::string(" -c ") + brakkellv2::kControlSymbols[i] + " " + value;
      hostArgs.push_back(hostOptions[i]);
      hostArgs.push_back(value);
    }
    SCOPED_TRACE(std::string(name) + ":" + lv2Controls);

    const std::string lv2Out = scratch.path("lv2.wav");
    const std::string command = "LV2_PATH=" + shellQuoted(lv2Path) + " lv2apply -i " +
                                shellQuoted(clip) + " -o " + shellQuoted(lv2Out) + lv2Controls +
                                " " + brakkellv2::kPluginUri;
    ASSERT_EQ(system(command.c_str()), 0) << command;
    const apptest::RunResult host = apptest::runHost(hostArgs);
    ASSERT_EQ(host.status, 0) << host.err;

    const Wav lv2 = apptest::readWav(lv2Out);
    const Wav ours = apptest::readWav(scratch.path("host.wav"));
    EXPECT_EQ(lv2.formatTag, 3);
    EXPECT_EQ(ours.formatTag, 3);
    ASSERT_EQ(lv2.samples.size(), demo.samples.size());
    ASSERT_EQ(ours.samples.size(), demo.samples.size());
    size_t differing = 0, first = 0;
    for (size_t s = 0; s < lv2.samples.size(); ++s) {
      if (memcmp(&lv2.samples[s], &ours.samples[s], sizeof(float)) != 0 && differing++ == 0) {
        first = s;
      }
    }
    EXPECT_EQ(differing, 0u) << "first at sample " << first << ": " << lv2.samples[first]
                             << " against " << ours.samples[first];
    // And the program does something: the render is not the clip.
    EXPECT_NE(lv2.samples, demo.samples);
  }
}

}  // namespace
