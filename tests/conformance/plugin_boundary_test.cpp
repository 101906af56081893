// A plug-in library built from the framework, loaded the way a host loads it (dlopen
// natively, LoadLibrary under Wine) and driven only through `main` and the descriptor.
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/hostlib/HostLibrary.h"

namespace {

#if defined(_WIN32)
// Each test loads its plug-in by file name, and the name differs only in extension per platform.
const char kPluginFile[] = "framework-test-plugin.dll";
const char kSlotPluginFile[] = "slot-test-plugin.dll";
#else
const char kPluginFile[] = "framework-test-plugin.so";
const char kSlotPluginFile[] = "slot-test-plugin.so";
#endif

// SetUp loads the framework plug-in once per test, so every test starts with a fresh library and a
// Host whose recorded queries are empty.
class PluginBoundaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(library.load(kPluginFile, &error)) << error;
  }
  hostlib::PluginLibrary library;
  hostlib::Host host;
};

// memcpy reads four bytes at any offset without an alignment requirement. The function is used
// only in the 32-bit branch, hence [[maybe_unused]].
[[maybe_unused]] int32_t readInt(const unsigned char* bytes, size_t offset) {
  int32_t v;
  memcpy(&v, bytes + offset, 4);
  return v;
}

TEST_F(PluginBoundaryTest, DescriptorReadsByteForByte) {
  auto instance = hostlib::PluginInstance::create(library, host);
  ASSERT_NE(instance, nullptr);
  const auto* bytes = reinterpret_cast<const unsigned char*>(instance->descriptor());
  // The word little-endian ('QorP' unless the tree was built with another): the first
  // byte in memory is the least significant.
  const uint32_t word = static_cast<uint32_t>(kDescriptorMagic);
  // Each byte is checked on its own, so a word stored in the wrong byte order fails here even if a
  // whole-word comparison would pass on this machine. For example, a word 0x11223344 must appear
  // as 44 33 22 11.
  EXPECT_EQ(bytes[0], word & 0xFF);
  EXPECT_EQ(bytes[1], (word >> 8) & 0xFF);
  EXPECT_EQ(bytes[2], (word >> 16) & 0xFF);
  EXPECT_EQ(bytes[3], word >> 24);
  const PluginDescriptor* d = instance->descriptor();
#if UINTPTR_MAX == 0xFFFFFFFFu
  // The 32-bit record is fixed by offset.
  for (size_t offset : {4u, 8u, 12u, 16u, 80u}) {
    // In the 32-bit record, offsets 4, 8, 12, 16 and 80 hold the five entry pointers, and none may
    // be null.
    EXPECT_NE(readInt(bytes, offset), 0) << "entry at " << offset;
  }
  EXPECT_EQ(readInt(bytes, 20), 3);   // programCount
  EXPECT_EQ(readInt(bytes, 24), 4);   // parameterCount
  EXPECT_EQ(readInt(bytes, 28), 1);   // inputCount
  EXPECT_EQ(readInt(bytes, 32), 2);   // outputCount
  EXPECT_EQ(readInt(bytes, 36), 0);   // flags
  // Offsets 40, 44, 48, 52 and 56 are five words that must all be zero.
  for (size_t offset = 40; offset <= 56; offset += 4) EXPECT_EQ(readInt(bytes, offset), 0);
  float scale;
  memcpy(&scale, bytes + 60, 4);
  EXPECT_EQ(scale, 1.0f);
  EXPECT_NE(readInt(bytes, 64), 0);   // effect back-pointer
  EXPECT_EQ(readInt(bytes, 68), 0);   // opaqueWord
  EXPECT_EQ(readInt(bytes, 72), 0x4E6F4566);  // 'NoEf'
  EXPECT_EQ(readInt(bytes, 76), 1);   // effectVersion
  // Bytes 84 to 143, 60 in all, form the zeroed tail of the 144-byte record.
  for (size_t offset = 84; offset < 144; ++offset) EXPECT_EQ(bytes[offset], 0) << offset;
  // Ties the named fields to the raw layout: dispatchEntry must be the word at offset 4 and
  // processReplaceEntry the word at offset 80.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(d->dispatchEntry), static_cast<uintptr_t>(readInt(bytes, 4)));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(d->processReplaceEntry),
            static_cast<uintptr_t>(readInt(bytes, 80)));
#else
  // On 64-bit builds the offsets shift with the pointer size, so the same values are checked
  // through the named fields.
  EXPECT_TRUE(d->dispatchEntry && d->processAddEntry && d->setParameterEntry &&
              d->getParameterEntry && d->processReplaceEntry);
  EXPECT_EQ(d->programCount, 3);
  EXPECT_EQ(d->parameterCount, 4);
  EXPECT_EQ(d->inputCount, 1);
  EXPECT_EQ(d->outputCount, 2);
  EXPECT_EQ(d->flags, 0);
  EXPECT_EQ(d->reserved1 | d->reserved2 | d->auxValue1 | d->auxValue2 | d->auxValue3, 0);
  EXPECT_EQ(d->scaleFactor, 1.0f);
  EXPECT_NE(d->effect, nullptr);
  EXPECT_EQ(d->opaqueWord, 0);
  EXPECT_EQ(d->uniqueId, 0x4E6F4566);
  EXPECT_EQ(d->effectVersion, 1);
  for (char c : d->reservedTail) EXPECT_EQ(c, 0);
#endif
}

TEST_F(PluginBoundaryTest, MainAsksForTheHostVersionFirstWithNoDescriptor) {
  auto instance = hostlib::PluginInstance::create(library, host);
  ASSERT_NE(instance, nullptr);
  // create calls main, and main must make exactly one query before any instance exists: code 1, a
  // null descriptor and every other argument zero.
  auto queries = host.queries();
  ASSERT_EQ(queries.size(), 1u);
  EXPECT_EQ(queries[0].code, 1);
  EXPECT_EQ(queries[0].descriptor, nullptr);
  EXPECT_EQ(queries[0].index, 0);
  EXPECT_EQ(queries[0].value, 0);
  EXPECT_EQ(queries[0].ptr, nullptr);
  EXPECT_EQ(queries[0].opt, 0.0f);
}

TEST_F(PluginBoundaryTest, MainAnswersNullWhenTheHostDeclines) {
  // A responder that answers 0 to every query makes main give up, so create yields null.
  host.setResponder([](const hostlib::QueryRecord&) { return 0; });
  EXPECT_EQ(hostlib::PluginInstance::create(library, host), nullptr);
  EXPECT_EQ(library.mainEntry()(nullptr), nullptr) << "a null callback must not be called";
  // The count stays at 1 because only create's call to main queried the host. The direct call with
  // a null callback added nothing.
  EXPECT_EQ(host.countOf(1), 1u);
}

TEST_F(PluginBoundaryTest, InstancesAreIndependent) {
  auto a = hostlib::PluginInstance::create(library, host);
  auto b = hostlib::PluginInstance::create(library, host);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->descriptor(), b->descriptor());
  // Distinct descriptors alone are not enough: each must also point at its own effect, or
  // parameter changes would leak between instances.
  EXPECT_NE(a->descriptor()->effect, b->descriptor()->effect);
  a->setParameter(1, 0.75f);
  a->setProgram(2);
  EXPECT_EQ(a->getParameter(1), 0.75f);
  EXPECT_EQ(b->getParameter(1), 0.0f);
  EXPECT_EQ(a->program(), 2);
  // b still reports the defaults, parameter 0.0 and program 0, after a was changed.
  EXPECT_EQ(b->program(), 0);
}

TEST_F(PluginBoundaryTest, RequestsAndEntriesReachTheEffect) {
  auto instance = hostlib::PluginInstance::create(library, host);
  ASSERT_NE(instance, nullptr);
  // The sample rate and block size are given before any request or processing.
  instance->start(48000.0f, 64);
  EXPECT_EQ(instance->dispatch(22), 0x4E764566);
  EXPECT_EQ(instance->dispatch(58), 2200);
  EXPECT_EQ(instance->dispatch(63), -1);
  EXPECT_EQ(instance->dispatch(13), 0) << "no editor";
  EXPECT_EQ(instance->parameterName(0), "");

  instance->setParameter(0, 0.5f);
  std::vector<float> in(64, 0.5f), left(64, 1.0f), right(64, 1.0f);
  float* inputs[2] = {in.data(), in.data()};
  float* outputs[2] = {left.data(), right.data()};
  instance->processReplace(inputs, outputs, 64);
  // left started at 1.0, so 0.25 here shows that replacing overwrites the buffer rather than
  // adding to it.
  EXPECT_EQ(left[63], 0.25f);
  instance->processAdd(inputs, outputs, 64);
  // The expected 0.5 is the 0.25 that replacing left in right, plus another 0.25 added on top of
  // it.
  EXPECT_EQ(right[0], 0.5f);
}

TEST_F(PluginBoundaryTest, CloseDestroysTheInstanceAndAnswersOne) {
  auto instance = hostlib::PluginInstance::create(library, host);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->close(), 1);
  EXPECT_TRUE(instance->closed());
  // Many create/close cycles must not leak (checked by the sanitizer build).
  for (int i = 0; i < 200; ++i) {
    auto again = hostlib::PluginInstance::create(library, host);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->close(), 1);
  }
}

// The slot plug-in hands a freed instance's address to the next instance while the closing
// call still runs: a host that forgets the closed descriptor after request 1 returns would
// forget the new instance's registration too, and its queries would go unanswered.
TEST(HostRouting, QueriesReachTheirHostWhenAnAddressComesBackOnAnotherThread) {
  hostlib::PluginLibrary library;
  std::string error;
  ASSERT_TRUE(library.load(kSlotPluginFile, &error)) << error;
  // Four threads of 50 rounds each, so addresses are reused often and across threads.
  constexpr int kThreads = 4;
  constexpr int kRounds = 50;
  std::vector<size_t> recorded(kThreads, 0);
  std::vector<int> created(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread owns its Host, so a query routed to the wrong host shows up as a shortfall on
      // the thread that sent it.
      hostlib::Host host;
      for (int round = 0; round < kRounds; ++round) {
        auto instance = hostlib::PluginInstance::create(library, host);
        // A failed create is skipped rather than asserted, which keeps the thread running. The
        // created count then exposes the failure.
        if (!instance) continue;
        ++created[t];
        instance->dispatch(HostRequest::customRequest);
        instance->close();
      }
      // The count is read while this thread's Host is still alive. Each thread writes only its own
      // slot of recorded and created.
      recorded[t] = host.countOf(2);
    });
  }
  // All threads are joined before the shared vectors are read.
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    // Each round must both create an instance and record one query with code 2 on its own host, so
    // both counts must equal kRounds.
    EXPECT_EQ(created[t], kRounds) << "thread " << t;
    EXPECT_EQ(recorded[t], static_cast<size_t>(kRounds)) << "queries lost on thread " << t;
  }
}

}  // namespace
