// The product library loaded like a host loads it: its descriptor, its texts through
// requests, and its processing through the entries.
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "app/hostlib/HostLibrary.h"

namespace {

#if defined(_WIN32)
// The product library has a different base name on each platform, as well as a different
// extension.
const char kPluginFile[] = "Brakkel.dll";
#else
const char kPluginFile[] = "brakkel.so";
#endif

class ProductPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(library.load(kPluginFile, &error)) << error;
    // The instance is made in SetUp, so a load or create failure stops each test before its body
    // runs.
    instance = hostlib::PluginInstance::create(library, host);
    ASSERT_NE(instance, nullptr);
  }
  hostlib::PluginLibrary library;
  hostlib::Host host;
  std::unique_ptr<hostlib::PluginInstance> instance;
};

TEST_F(ProductPluginTest, DescriptorBytes) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(instance->descriptor());
  // Reads a 32-bit word at any byte offset without an alignment requirement.
  auto at = [bytes](size_t offset) {
    int32_t v;
    memcpy(&v, bytes + offset, 4);
    return v;
  };
  EXPECT_EQ(at(0), kDescriptorMagic);  // 0x516F7250 unless built with another word
#if UINTPTR_MAX == 0xFFFFFFFFu
  // In order, these are program, parameter, input and output counts, matching the fields named in
  // the 64-bit branch.
  EXPECT_EQ(at(20), 5);
  EXPECT_EQ(at(24), 5);
  EXPECT_EQ(at(28), 2);
  EXPECT_EQ(at(32), 2);
  EXPECT_EQ(at(36), 25);  // editor, bit 3, replacing
  EXPECT_EQ(at(72), 0x51583432);  // 'QX42'
  EXPECT_EQ(at(76), 1);
  for (size_t offset = 40; offset <= 56; offset += 4) EXPECT_EQ(at(offset), 0);
  EXPECT_EQ(at(68), 0);
  // Bytes 84 to 143 form the reserved tail and must all be zero.
  for (size_t offset = 84; offset < 144; ++offset) EXPECT_EQ(bytes[offset], 0) << offset;
#else
  const PluginDescriptor* d = instance->descriptor();
  EXPECT_EQ(d->programCount, 5);
  EXPECT_EQ(d->parameterCount, 5);
  EXPECT_EQ(d->inputCount, 2);
  EXPECT_EQ(d->outputCount, 2);
  EXPECT_EQ(d->flags, 25);
  EXPECT_EQ(d->uniqueId, 0x51583432);
#endif
}

TEST_F(ProductPluginTest, TextsThroughRequests) {
  EXPECT_EQ(instance->parameterName(2), "Sample Divider");
  EXPECT_EQ(instance->parameterLabel(1), "bits");
  // Shows the text for parameter 1's current value, checked before any program change.
  EXPECT_EQ(instance->parameterDisplay(1), "12.0");
  EXPECT_EQ(instance->programName(), "Default");
  EXPECT_EQ(instance->programNameAt(4), "Imperial Code");
  EXPECT_EQ(instance->vendorText(), "Corvalent - Quillwork");
  EXPECT_EQ(instance->productText(), "Brakkel");
  instance->setProgram(1);
  // Changing to program 1 changes what parameter 0 displays, so programs carry their own parameter
  // values.
  EXPECT_EQ(instance->parameterDisplay(0), "III");
  // Each of these two requests must answer 1.
  EXPECT_EQ(instance->dispatch(35), 1);
  EXPECT_EQ(instance->dispatch(49), 1);
}

TEST_F(ProductPluginTest, ProcessesThroughBothEntries) {
  instance->start(44100.0f, 4);
  std::vector<float> left = {0.30001f, -0.30001f, 0.5f, 0.0f};
  std::vector<float> right = left;
  float* inputs[2] = {left.data(), right.data()};
  std::vector<float> outL(4, 1.0f), outR(4, 1.0f);
  float* outputs[2] = {outL.data(), outR.data()};
  instance->processReplace(inputs, outputs, 4);
  // 0.30001 × 4096 = 1228.84. The expected 1228/4096 is that count cut toward zero, and the
  // negative input gives the same magnitude with its sign.
  EXPECT_EQ(outL[0], 1228.0f / 4096);
  EXPECT_EQ(outR[1], -1228.0f / 4096);
  instance->processAdd(inputs, outputs, 4);
  EXPECT_EQ(outL[0], 2 * 1228.0f / 4096);
  // 0.5 is exactly 2048/4096, so replacing gives 0.5 and adding gives another 0.5 on top, 1.0.
  EXPECT_EQ(outL[2], 1.0f);
}

}  // namespace
