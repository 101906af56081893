// The checks with threads: an instance used from a host's audio, automation and
// user-interface threads at once, and many instances on many threads.
//
// Sizes: threads — 2 automation threads of 100 000 parameter changes each and one thread
// switching programs 20 000 times (reading a display text after each), all released at once,
// while one thread processes blocks of 512 frames until they are done; instances — 64
// instances (every program, half of them with random settings), 8 threads, 8192 frames in
// blocks of 256, compared bit for bit with each setting run alone.
#include <atomic>
#include <thread>

#include "app/validate/ValidateSupport.h"

namespace app {
namespace validation {

namespace {

constexpr int kAutomationChanges = 100000;
constexpr long kProgramSwitches = 20000;
constexpr int kInstances = 64;
constexpr int kThreads = 8;
constexpr size_t kInstanceFrames = 8192;
constexpr size_t kInstanceBlock = 256;

}  // namespace

CheckResult checkThreads(Subject& subject, Random& random) {
  const Layout& layout = subject.layout();
  std::unique_ptr<Instance> instance = subject.start();
  const Signal in = noise(layout.inputs, 8192, 1.0f, random);
  const uint32_t threadSeeds[] = {random.next(), random.next(), random.next()};

  // Every thread waits at the gate, so that all of them run at once.
  std::atomic<bool> gate{false};
  auto waitAtGate = [&] {
    while (!gate.load()) std::this_thread::yield();
  };
  std::atomic<int> busyLeft{3};  // the automation threads and the interface thread
  long blocks = 0;
  long blocksDuringAutomation = 0;
  std::string bad;  // written by the audio thread only, read after it ends

  std::thread audio([&] {
    Signal out(layout.outputs, 512);
    size_t pos = 0;
    waitAtGate();
    for (; busyLeft.load() > 0 || blocks < 16; ++blocks) {
      const bool adding = blocks % 2 == 1;
      if (adding) out.fill(0.0f);
      processInto(*instance, in, pos, out, 512, adding);
      const BadSample b = findBadSample(out, 0, 512, false);
      if (b.found && bad.empty()) {
        bad = "block " + std::to_string(blocks) + (adding ? " (adding)" : " (replacing)") + ": " +
              b.describe("output");
      }
      if (busyLeft.load() > 0) ++blocksDuringAutomation;
      pos = (pos + 512) % in.frames();
    }
  });
  auto automate = [&](uint32_t seed) {
    Random r(seed);
    waitAtGate();
    for (int i = 0; i < kAutomationChanges && layout.parameters > 0; ++i) {
      const int32_t index = static_cast<int32_t>(r.below(static_cast<uint32_t>(layout.parameters)));
      (*instance)->setParameter(index, r.uniform(0.0f, 1.0f));
      (*instance)->getParameter(index);
    }
    --busyLeft;
  };
  std::thread automation1(automate, threadSeeds[0]);
  std::thread automation2(automate, threadSeeds[1]);
  long switches = 0;
  std::thread interface([&] {
    Random r(threadSeeds[2]);
    waitAtGate();
    for (long n = 0; n < kProgramSwitches; ++n) {
      if (layout.programs > 0) {
        (*instance)->setProgram(
            static_cast<int32_t>(r.below(static_cast<uint32_t>(layout.programs))));
        ++switches;
      }
      if (layout.parameters > 0) {
        (*instance)->parameterDisplay(
            static_cast<int32_t>(r.below(static_cast<uint32_t>(layout.parameters))));
      }
    }
    --busyLeft;
  });
  gate = true;
  automation1.join();
  automation2.join();
  interface.join();
  audio.join();

  if (!bad.empty()) return failed(bad);
  return passed(std::to_string(blocks) + " blocks of 512 frames (" +
                std::to_string(blocksDuringAutomation) +
                " while the others ran): 2 threads "
                "made " +
                std::to_string(kAutomationChanges) +
                " parameter changes each "
                "and one switched programs " +
                std::to_string(switches) + " times: no crash, output finite");
}

CheckResult checkInstances(Subject& subject, Random& random) {
  const Layout& layout = subject.layout();
  const Signal in = noise(layout.inputs, kInstanceFrames, 1.0f, random);

  // Every instance its own setting: a program, and for odd instances random values too.
  std::vector<std::vector<float>> values(kInstances);
  for (int k = 1; k < kInstances; k += 2) {
    for (int32_t i = 0; i < layout.parameters; ++i) {
      values[static_cast<size_t>(k)].push_back(random.uniform(0.0f, 1.0f));
    }
  }
  auto setUp = [&](Instance& instance, int k) {
    if (layout.programs > 0) instance->setProgram(k % layout.programs);
    applySettings(instance, values[static_cast<size_t>(k)]);
  };

  // Each setting alone, one after another.
  std::vector<Signal> expected;
  for (int k = 0; k < kInstances; ++k) {
    std::unique_ptr<Instance> instance = subject.start();
    setUp(*instance, k);
    Signal out(layout.outputs, kInstanceFrames);
    for (size_t pos = 0; pos < kInstanceFrames; pos += kInstanceBlock) {
      processRange(*instance, in, out, pos, kInstanceBlock, false);
    }
    expected.push_back(out);
  }

  // All at once: every thread makes its instances and processes them in turn, block by block.
  std::vector<Signal> actual(kInstances, Signal(layout.outputs, kInstanceFrames));
  std::atomic<int> nulls{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const int perThread = kInstances / kThreads;
      std::vector<std::unique_ptr<Instance>> mine;
      for (int j = 0; j < perThread; ++j) {
        mine.push_back(subject.start());
        if (!mine.back()) {
          ++nulls;
          return;
        }
        setUp(*mine.back(), t * perThread + j);
      }
      for (size_t pos = 0; pos < kInstanceFrames; pos += kInstanceBlock) {
        for (int j = 0; j < perThread; ++j) {
          processRange(*mine[static_cast<size_t>(j)], in,
                       actual[static_cast<size_t>(t * perThread + j)], pos, kInstanceBlock, false);
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  if (nulls.load() > 0)
    return failed("main answered null on " + std::to_string(nulls.load()) + " threads");
  for (int k = 0; k < kInstances; ++k) {
    const BadSample d =
        firstDifference(expected[static_cast<size_t>(k)], actual[static_cast<size_t>(k)]);
    if (d.found) {
      return failed("instance " + std::to_string(k) + " (program " +
                    std::to_string(layout.programs > 0 ? k % layout.programs : 0) +
                    (values[static_cast<size_t>(k)].empty()
                         ? std::string()
                         : " with settings " + valuesText(values[static_cast<size_t>(k)])) +
                    "): " + d.describe("output") + " where it alone gives " +
                    valueText(expected[static_cast<size_t>(k)][d.channel][d.frame]));
    }
  }
  return passed(std::to_string(kInstances) + " instances made and run on " +
                std::to_string(kThreads) +
                " threads, 8192 frames each: bit for bit what each "
                "gives alone");
}

}  // namespace validation
}  // namespace app
