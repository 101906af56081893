// Brakkel's LV2 bundle against mda Degrade (Debian's mda-lv2, a bit-depth and sample-rate
// reducer), both loaded as an LV2 host loads them and run in one process, alternating: each
// round times a stretch of blocks of Degrade, then of Brakkel in each mode, so a busy machine
// slows every side alike. Medians over the rounds, and the median of each round's ratio.
//
// Usage: bench-lv2-compare [ROUNDS]    (from the build tree; Degrade from /usr/lib/lv2)
//
// Both at their port defaults except Brakkel's mode (12 bits, divider 1, full mix); input is
// stereo white noise at half scale, then silence; output in separate buffers, blocks of 512
// frames.
#include <dlfcn.h>
#include <lv2/core/lv2.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kBlock = 512;
constexpr int kBlocksPerStretch = 256;

struct Contestant {
  std::string label;
  const LV2_Descriptor* descriptor = nullptr;
  LV2_Handle handle = nullptr;
  std::vector<float> controls;
  uint32_t audio[4];  // left in, right in, left out, right out
  std::vector<double> nsPerFrame;
};

const LV2_Descriptor* load(const std::string& library, const char* uri) {
  void* module = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    fprintf(stderr, "bench-lv2-compare: %s\n", dlerror());
    return nullptr;
  }
  using Entry = const LV2_Descriptor* (*)(uint32_t);
  Entry entry = reinterpret_cast<Entry>(dlsym(module, "lv2_descriptor"));
  for (uint32_t i = 0; entry && entry(i); ++i) {
    if (strcmp(entry(i)->URI, uri) == 0) return entry(i);
  }
  fprintf(stderr, "bench-lv2-compare: %s offers no %s\n", library.c_str(), uri);
  return nullptr;
}

bool start(Contestant& c, const std::string& bundle, std::vector<float>* buffers) {
  // No features offered: an empty list, never a null one.
  static const LV2_Feature* const kNoFeatures[] = {nullptr};
  c.handle = c.descriptor->instantiate(c.descriptor, 44100.0, bundle.c_str(), kNoFeatures);
  if (!c.handle) return false;
  for (uint32_t i = 0; i < c.controls.size(); ++i) {
    c.descriptor->connect_port(c.handle, i, &c.controls[i]);
  }
  for (int i = 0; i < 4; ++i) c.descriptor->connect_port(c.handle, c.audio[i], buffers[i].data());
  if (c.descriptor->activate) c.descriptor->activate(c.handle);  // optional in LV2
  return true;
}

double timeStretch(Contestant& c) {
  const auto begin = std::chrono::steady_clock::now();
  for (int b = 0; b < kBlocksPerStretch; ++b) c.descriptor->run(c.handle, kBlock);
  const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - begin;
  return took.count() / (kBlocksPerStretch * kBlock);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

std::string cpuName() {
  FILE* f = fopen("/proc/cpuinfo", "r");
  char line[512];
  std::string name = "unknown CPU";
  while (f && fgets(line, sizeof line, f)) {
    if (strncmp(line, "model name", 10) == 0) {
      const char* colon = strchr(line, ':');
      if (colon) name = std::string(colon + 2, strcspn(colon + 2, "\n"));
      break;
    }
  }
  if (f) fclose(f);
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? atoi(argv[1]) : 30;
  std::string dir = argv[0];
  dir = dir.find('/') == std::string::npos ? "." : dir.substr(0, dir.rfind('/'));
  const std::string ours = dir + "/brakkel.lv2/";
  const std::string peer = "/usr/lib/lv2/mda.lv2/";

  std::vector<Contestant> all;
  Contestant degrade;
  degrade.label = "mda Degrade";
  degrade.descriptor = load(peer + "Degrade.so", "http://drobilla.net/plugins/mda/Degrade");
  // Its ports' defaults as its bundle gives them: headroom, quant, rate, post filter,
  // non-linearity, output; then the audio ports.
  degrade.controls = {0.8f, 0.5f, 0.65f, 0.9f, 0.58f, 0.5f};
  const uint32_t degradeAudio[4] = {6, 7, 8, 9};
  std::copy(degradeAudio, degradeAudio + 4, degrade.audio);
  all.push_back(degrade);
  const char* const modes[4] = {"Brakkel I hold", "Brakkel II ramp", "Brakkel III delta hold",
                                "Brakkel IV delta ramp"};
  const LV2_Descriptor* brakkel = load(ours + "brakkel.so", "urn:corvalent-quillwork:brakkel");
  for (int m = 0; m < 4; ++m) {
    Contestant c;
    c.label = modes[m];
    c.descriptor = brakkel;
    c.controls = {0, 0, 0, 0, static_cast<float>(m + 1), 12, 1, 100, 100, 1};  // ports 4..9
    const uint32_t audio[4] = {0, 1, 2, 3};
    std::copy(audio, audio + 4, c.audio);
    all.push_back(c);
  }
  if (!all[0].descriptor || !brakkel) return 1;

  std::vector<float> buffers[4];
  for (auto& b : buffers) b.assign(kBlock, 0.0f);
  for (Contestant& c : all) {
    if (!start(c, &c == &all[0] ? peer : ours, buffers)) {
      fprintf(stderr, "bench-lv2-compare: %s does not instantiate\n", c.label.c_str());
      return 1;
    }
  }
  printf("bench-lv2-compare, %s, %d rounds of %d blocks of %u frames each, alternating\n",
         cpuName().c_str(), rounds, kBlocksPerStretch, kBlock);
  // Noise, then silence (what lv2bench feeds).
  for (const char* input : {"white noise at half scale", "silence"}) {
    uint32_t seed = 1;
    for (uint32_t n = 0; n < kBlock; ++n) {
      for (int c = 0; c < 2; ++c) {
        seed = seed * 1664525u + 1013904223u;
        const bool silent = input[0] == 's';
        buffers[c][n] =
            silent ? 0.0f : static_cast<float>(static_cast<int32_t>(seed) / 4294967296.0);
      }
    }
    for (Contestant& c : all) {
      c.nsPerFrame.clear();
      timeStretch(c);  // warm-up
    }
    for (int r = 0; r < rounds; ++r) {
      for (Contestant& c : all) c.nsPerFrame.push_back(timeStretch(c));
    }
    printf("\ninput: %s\n%-24s %12s %18s\n", input, "plug-in", "ns/frame", "/ mda Degrade");
    for (Contestant& c : all) {
      std::vector<double> ratios;
      for (int r = 0; r < rounds; ++r) ratios.push_back(c.nsPerFrame[r] / all[0].nsPerFrame[r]);
      printf("%-24s %12.2f %18.3f\n", c.label.c_str(), median(c.nsPerFrame), median(ratios));
    }
  }
  for (Contestant& c : all) {
    if (c.descriptor->deactivate) c.descriptor->deactivate(c.handle);
    c.descriptor->cleanup(c.handle);
  }
  return 0;
}
