// Side-by-side speed of the reduction effect and its peers, in one run and one table.
//
// Rows (nanoseconds per stereo frame, median over repetitions that interleave all rows, so
// a change in the machine's load touches every row alike):
//   brakkel    the product library loaded like a host loads it, processReplace through the
//              descriptor; modes I to IV at hold lengths 1, 6 and 35, 8 bits, mix and
//              output 1
//   decimator  the LADSPA decimator (mono: one instance per channel), 8 bits, at the full
//              sample rate (hold length 1) and at a sixth of it
//   bound      the serial chain of the delta modes and nothing else: subtract, scale,
//              truncate, back to double, scale, add, round to float, per frame and channel
//              (packed: both channels in one register, as the kernels do; scalar: plain C++;
//              rounding: packed with the AVX2 kernel's truncation, where the CPU has it);
//              the ratios use the fastest of them. It bounds a kernel that steps the
//              chain frame by frame; the AVX2 kernels predict the chain and check the
//              prediction, and may come in under it
//   baseline   processReductionBlockReference, the plain per-frame loop, called directly
// and the ratios of each brakkel row to the decimator (the full-rate one for hold length 1,
// the sixth for the others), to the tighter of the two bounds and to the baseline, with the
// targets: modes I and II at most 0.5 x decimator, modes III and IV at most 1.0 x decimator
// (hold 6 and 35) and at most 1.25 x bound (hold 1).
//
// The signal is white noise of amplitude 0.5 on both channels (independent), the same for
// every row. The Windows build has no LADSPA rows.
#include <immintrin.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#if defined(__GNUC__)
#include <cpuid.h>
#endif

#include "app/HostLibrary.h"
#include "effect/ReductionKernels.h"
#include "effect/ReductionProcessing.h"

#if defined(BRAKKEL_HAVE_LADSPA)
#include <dlfcn.h>
#include <ladspa.h>
#endif

namespace {

#if defined(_WIN32)
const char kPluginFile[] = "Brakkel.dll";
#else
const char kPluginFile[] = "brakkel.so";
#endif

constexpr float kDepth8Bits = 8.0f / 24.0f;
constexpr int kHolds[] = {1, 6, 35};
constexpr int kBlocks[] = {64, 512, 4096};
const char* const kModeNames[] = {"I", "II", "III", "IV"};

float dividerFor(int hold) {  // trunc(d * d * 64 + 1) = hold
  switch (hold) {
    case 1: return 0.0f;
    case 6: return 0.30322f;
    case 35: return 0.734944f;
  }
  return 0.0f;
}

struct Signal {
  std::vector<float> left, right;
};

Signal noise(size_t frames) {
  Signal s{std::vector<float>(frames), std::vector<float>(frames)};
  uint32_t x = 12345;
  const auto next = [&x] {
    x = x * 1664525u + 1013904223u;
    return (static_cast<float>(x >> 8) / 16777216.0f - 0.5f);  // -0.5 .. 0.5
  };
  for (size_t i = 0; i < frames; ++i) {
    s.left[i] = next();
    s.right[i] = next();
  }
  return s;
}

// One block of processing: inputs and outputs of `frames` frames.
using BlockFunction = std::function<void(float** inputs, float** outputs, int32_t frames)>;

struct Row {
  std::string group;  // brakkel, decimator, bound, baseline
  std::string label;
  int mode = -1;  // 0..3 for brakkel and baseline rows
  int hold = 0;
  BlockFunction process;
  std::vector<std::vector<double>> samples;  // [block index][repetition], ns per frame
};

double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// ---- the serial-chain bound ---------------------------------------------------------

struct ChainParameters {
  double quantScale, inverseQuantScale;
};

ChainParameters chainParameters() {
  const ReductionBlockValues v = deriveBlockValues(1.0f, kDepth8Bits, 0.0f, 1.0f, 1.0f);
  return {v.quantScale, v.inverseQuantScale};
}

// Both channels in one register; the conversion with no saturation (the signal stays far
// inside the int32 range), so this is the chain alone.
void chainPacked(const float* inL, const float* inR, float* outL, float* outR, int32_t frames,
                 float* state, const ChainParameters& p) {
  const __m128d scale = _mm_set1_pd(p.quantScale), step = _mm_set1_pd(p.inverseQuantScale);
  __m128 acc = _mm_setr_ps(state[0], state[1], 0.0f, 0.0f);
  __m128d accD = _mm_cvtps_pd(acc);
  for (int32_t i = 0; i < frames; ++i) {
    const __m128d source = _mm_set_pd(inR[i], inL[i]);
    const __m128d q =
        _mm_cvtepi32_pd(_mm_cvttpd_epi32(_mm_mul_pd(scale, _mm_sub_pd(source, accD))));
    acc = _mm_cvtpd_ps(_mm_add_pd(accD, _mm_mul_pd(q, step)));
    accD = _mm_cvtps_pd(acc);
    _mm_store_ss(outL + i, acc);
    _mm_store_ss(outR + i, _mm_shuffle_ps(acc, acc, 1));
  }
  _mm_store_ss(state, acc);
  _mm_store_ss(state + 1, _mm_shuffle_ps(acc, acc, 1));
}

#if defined(BRAKKEL_HAS_AVX2_KERNEL)
// The AVX2 kernel's chain: rounding toward zero in the double domain, one instruction where
// the conversion there and back takes two.
__attribute__((target("avx2"))) void chainRounding(const float* inL, const float* inR, float* outL,
                                                   float* outR, int32_t frames, float* state,
                                                   const ChainParameters& p) {
  const __m128d scale = _mm_set1_pd(p.quantScale), step = _mm_set1_pd(p.inverseQuantScale);
  __m128 acc = _mm_setr_ps(state[0], state[1], 0.0f, 0.0f);
  __m128d accD = _mm_cvtps_pd(acc);
  for (int32_t i = 0; i < frames; ++i) {
    const __m128d source = _mm_set_pd(inR[i], inL[i]);
    const __m128d q = _mm_round_pd(_mm_mul_pd(scale, _mm_sub_pd(source, accD)),
                                   _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    acc = _mm_cvtpd_ps(_mm_add_pd(accD, _mm_mul_pd(q, step)));
    accD = _mm_cvtps_pd(acc);
    _mm_store_ss(outL + i, acc);
    _mm_store_ss(outR + i, _mm_shuffle_ps(acc, acc, 1));
  }
  _mm_store_ss(state, acc);
  _mm_store_ss(state + 1, _mm_shuffle_ps(acc, acc, 1));
}
#endif

void chainScalar(const float* inL, const float* inR, float* outL, float* outR, int32_t frames,
                 float* state, const ChainParameters& p) {
  float accL = state[0], accR = state[1];
  for (int32_t i = 0; i < frames; ++i) {
    const int32_t qL = static_cast<int32_t>(p.quantScale * (static_cast<double>(inL[i]) - accL));
    const int32_t qR = static_cast<int32_t>(p.quantScale * (static_cast<double>(inR[i]) - accR));
    accL = static_cast<float>(accL + qL * p.inverseQuantScale);
    accR = static_cast<float>(accR + qR * p.inverseQuantScale);
    outL[i] = accL;
    outR[i] = accR;
  }
  state[0] = accL;
  state[1] = accR;
}

// ---- the LADSPA decimator -----------------------------------------------------------

#if defined(BRAKKEL_HAVE_LADSPA)
class Decimator {
 public:
  ~Decimator() {
    for (LADSPA_Handle h : handles_) {
      if (descriptor_->cleanup) descriptor_->cleanup(h);
    }
    if (library_) dlclose(library_);
  }

  bool load(const std::string& path, std::string* error) {
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library_) {
      *error = dlerror();
      return false;
    }
    const auto entry =
        reinterpret_cast<LADSPA_Descriptor_Function>(dlsym(library_, "ladspa_descriptor"));
    for (unsigned long i = 0; entry && (descriptor_ = entry(i)) != nullptr; ++i) {
      if (strcmp(descriptor_->Label, "decimator") == 0) return true;
    }
    *error = path + " has no plug-in labelled \"decimator\"";
    return false;
  }

  // One mono instance per channel at `sampleRate`, reducing to `bits` at `rate` Hz.
  bool start(unsigned long sampleRate, float bits, float rate) {
    bits_ = bits;
    rate_ = rate;
    for (int c = 0; c < 2; ++c) {
      LADSPA_Handle h = descriptor_->instantiate(descriptor_, sampleRate);
      if (!h) return false;
      handles_.push_back(h);
      int control = 0;
      for (unsigned long port = 0; port < descriptor_->PortCount; ++port) {
        const LADSPA_PortDescriptor d = descriptor_->PortDescriptors[port];
        if (LADSPA_IS_PORT_CONTROL(d) && LADSPA_IS_PORT_INPUT(d)) {
          // "Bit depth", then "Sample rate (Hz)".
          descriptor_->connect_port(h, port, control++ == 0 ? &bits_ : &rate_);
        } else if (LADSPA_IS_PORT_AUDIO(d)) {
          (LADSPA_IS_PORT_INPUT(d) ? audioIn_ : audioOut_)[c] = port;
        }
      }
      if (descriptor_->activate) descriptor_->activate(h);
    }
    return true;
  }

  void process(float** inputs, float** outputs, int32_t frames) {
    for (int c = 0; c < 2; ++c) {
      descriptor_->connect_port(handles_[c], audioIn_[c], inputs[c]);
      descriptor_->connect_port(handles_[c], audioOut_[c], outputs[c]);
      descriptor_->run(handles_[c], static_cast<unsigned long>(frames));
    }
  }

 private:
  void* library_ = nullptr;
  const LADSPA_Descriptor* descriptor_ = nullptr;
  std::vector<LADSPA_Handle> handles_;
  unsigned long audioIn_[2] = {0, 0}, audioOut_[2] = {0, 0};
  LADSPA_Data bits_ = 8.0f, rate_ = 44100.0f;
};
#endif

std::string cpuModel() {
#if defined(__GNUC__)
  unsigned int regs[12];
  if (static_cast<unsigned int>(__get_cpuid_max(0x80000000u, nullptr)) >= 0x80000004u) {
    for (unsigned int i = 0; i < 3; ++i) {
      __get_cpuid(0x80000002u + i, &regs[i * 4], &regs[i * 4 + 1], &regs[i * 4 + 2],
                  &regs[i * 4 + 3]);
    }
    std::string s(reinterpret_cast<const char*>(regs), sizeof regs);
    s = s.c_str();
    const size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? s : s.substr(first);
  }
#endif
  return "unknown";
}

std::string directoryOf(const char* path) {
  const std::string p = path;
  const size_t slash = p.find_last_of("/\\");
  return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
}

void usage() {
  fprintf(stderr,
          "usage: compare [--reps N] [--frames N] [--plugin PATH] [--decimator PATH]\n"
          "  --reps N         repetitions per row and block size (median reported; default 15)\n"
          "  --frames N       stereo frames per repetition (default 131072)\n"
          "  --plugin PATH    the product library (default: %s beside this program)\n"
          "  --decimator PATH the LADSPA library (default /usr/lib/ladspa/decimator_1202.so)\n",
          kPluginFile);
}

}  // namespace

int main(int argc, char** argv) {
  int reps = 15;
  size_t frames = 131072;
  std::string pluginPath = directoryOf(argv[0]) + "/" + kPluginFile;
  std::string decimatorPath = "/usr/lib/ladspa/decimator_1202.so";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 < argc && a == "--reps") {
      reps = atoi(argv[++i]);
    } else if (i + 1 < argc && a == "--frames") {
      frames = static_cast<size_t>(atol(argv[++i]));
    } else if (i + 1 < argc && a == "--plugin") {
      pluginPath = argv[++i];
    } else if (i + 1 < argc && a == "--decimator") {
      decimatorPath = argv[++i];
    } else {
      usage();
      return 2;
    }
  }
  if (reps < 1 || frames < 4096) {
    usage();
    return 2;
  }

  hostlib::PluginLibrary library;
  std::string error;
  if (!library.load(pluginPath, &error)) {
    fprintf(stderr, "compare: %s\n", error.c_str());
    return 1;
  }
  hostlib::Host host;
  std::vector<std::unique_ptr<hostlib::PluginInstance>> instances;
  std::vector<std::unique_ptr<ReductionState>> states;
  std::vector<Row> rows;

  for (int mode = 0; mode < 4; ++mode) {
    for (int hold : kHolds) {
      auto instance = hostlib::PluginInstance::create(library, host);
      if (!instance) {
        fprintf(stderr, "compare: the plug-in made no instance\n");
        return 1;
      }
      instance->start(44100.0f, 4096);
      instance->setParameter(0, mode / 3.0f);
      instance->setParameter(1, kDepth8Bits);
      instance->setParameter(2, dividerFor(hold));
      instance->setParameter(3, 1.0f);
      instance->setParameter(4, 1.0f);
      // The settings as the effect reads them back, so a row never measures something else.
      if (instance->parameterDisplay(0) != kModeNames[mode] ||
          instance->parameterDisplay(1) != "8.0" ||
          instance->parameterDisplay(2) != std::to_string(hold)) {
        fprintf(stderr, "compare: mode %s hold %d reads back as %s, %s bits, hold %s\n",
                kModeNames[mode], hold, instance->parameterDisplay(0).c_str(),
                instance->parameterDisplay(1).c_str(), instance->parameterDisplay(2).c_str());
        return 1;
      }
      hostlib::PluginInstance* p = instance.get();
      instances.push_back(std::move(instance));
      Row row;
      row.group = "brakkel";
      row.label = std::string("brakkel ") + kModeNames[mode] + " hold " + std::to_string(hold);
      row.mode = mode;
      row.hold = hold;
      row.process = [p](float** in, float** out, int32_t n) { p->processReplace(in, out, n); };
      rows.push_back(std::move(row));
    }
  }

#if defined(BRAKKEL_HAVE_LADSPA)
  std::vector<std::unique_ptr<Decimator>> decimators;
  for (int hold : {1, 6}) {
    auto d = std::make_unique<Decimator>();
    if (!d->load(decimatorPath, &error) || !d->start(44100, 8.0f, 44100.0f / hold)) {
      fprintf(stderr, "compare: decimator: %s\n", error.c_str());
      return 1;
    }
    Decimator* p = d.get();
    decimators.push_back(std::move(d));
    Row row;
    row.group = "decimator";
    row.label = "decimator rate / " + std::to_string(hold);
    row.hold = hold;
    row.process = [p](float** in, float** out, int32_t n) { p->process(in, out, n); };
    rows.push_back(std::move(row));
  }
#endif

  const ChainParameters chain = chainParameters();
  static float chainStates[3][2] = {{0, 0}, {0, 0}, {0, 0}};
  rows.push_back(Row{"bound",
                     "chain bound, packed",
                     -1,
                     1,
                     [&chain](float** in, float** out, int32_t n) {
                       chainPacked(in[0], in[1], out[0], out[1], n, chainStates[0], chain);
                     },
                     {}});
  rows.push_back(Row{"bound",
                     "chain bound, scalar",
                     -1,
                     1,
                     [&chain](float** in, float** out, int32_t n) {
                       chainScalar(in[0], in[1], out[0], out[1], n, chainStates[1], chain);
                     },
                     {}});
#if defined(BRAKKEL_HAS_AVX2_KERNEL)
  if (reductionKernelAvx2Runs()) {
    rows.push_back(Row{"bound",
                       "chain bound, rounding",
                       -1,
                       1,
                       [&chain](float** in, float** out, int32_t n) {
                         chainRounding(in[0], in[1], out[0], out[1], n, chainStates[2], chain);
                       },
                       {}});
  }
#endif

  for (int mode = 0; mode < 4; ++mode) {
    for (int hold : kHolds) {
      const ReductionBlockValues values =
          deriveBlockValues(mode / 3.0f, kDepth8Bits, dividerFor(hold), 1.0f, 1.0f);
      states.push_back(std::make_unique<ReductionState>());
      ReductionState* state = states.back().get();
      Row row;
      row.group = "baseline";
      row.label = std::string("baseline ") + kModeNames[mode] + " hold " + std::to_string(hold);
      row.mode = mode;
      row.hold = hold;
      row.process = [state, values](float** in, float** out, int32_t n) {
        processReductionBlockReference(*state, values, in, out, n, false);
      };
      rows.push_back(std::move(row));
    }
  }

  const Signal signal = noise(frames);
  Signal output{std::vector<float>(frames), std::vector<float>(frames)};
  const size_t blockCount = sizeof kBlocks / sizeof kBlocks[0];
  for (Row& row : rows) row.samples.assign(blockCount, {});

  const auto runOnce = [&](Row& row, int block) {
    const auto start = std::chrono::steady_clock::now();
    for (size_t pos = 0; pos < frames; pos += static_cast<size_t>(block)) {
      const int32_t n =
          static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(block), frames - pos));
      float* in[2] = {const_cast<float*>(signal.left.data() + pos),
                      const_cast<float*>(signal.right.data() + pos)};
      float* out[2] = {output.left.data() + pos, output.right.data() + pos};
      row.process(in, out, n);
    }
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(end - start).count() /
           static_cast<double>(frames);
  };

  for (Row& row : rows) {  // warm-up: code, caches, the processor's clock
    for (int block : kBlocks) runOnce(row, block);
  }
  for (int r = 0; r < reps; ++r) {
    for (size_t b = 0; b < blockCount; ++b) {
      for (Row& row : rows) row.samples[b].push_back(runOnce(row, kBlocks[b]));
    }
  }

  printf(
      "compare: %s; %zu stereo frames per repetition, median of %d; white noise, amplitude 0.5\n",
      cpuModel().c_str(), frames, reps);
  printf("brakkel: %s through processReplace; kernel %s\n", pluginPath.c_str(),
         selectedReductionKernelName());
  for (size_t b = 0; b < blockCount; ++b) {
    std::vector<double> med(rows.size());
    double decimator1 = 0, decimator6 = 0, bound = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
      med[i] = median(rows[i].samples[b]);
      if (rows[i].group == "decimator") (rows[i].hold == 1 ? decimator1 : decimator6) = med[i];
      if (rows[i].group == "bound") bound = bound == 0 ? med[i] : std::min(bound, med[i]);
    }
    printf("\nblock %d\n", kBlocks[b]);
    printf("%-24s %9s %12s %10s %11s  %s\n", "row", "ns/frame", "x decimator", "x bound",
           "x baseline", "target");
    for (size_t i = 0; i < rows.size(); ++i) {
      const Row& row = rows[i];
      char dec[32] = "-", bnd[32] = "-", base[32] = "-", target[64] = "";
      if (row.group == "brakkel") {
        const double d = row.hold == 1 ? decimator1 : decimator6;
        if (d > 0) snprintf(dec, sizeof dec, "%.2f", med[i] / d);
        snprintf(bnd, sizeof bnd, "%.2f", med[i] / bound);
        for (size_t j = 0; j < rows.size(); ++j) {
          if (rows[j].group == "baseline" && rows[j].mode == row.mode && rows[j].hold == row.hold) {
            snprintf(base, sizeof base, "%.3f", med[i] / med[j]);
          }
        }
        if (row.mode < 2) {
          if (d > 0)
            snprintf(target, sizeof target, "<= 0.50 x decimator: %s",
                     med[i] <= 0.5 * d ? "met" : "MISSED");
        } else if (row.hold == 1) {
          snprintf(target, sizeof target, "<= 1.25 x bound: %s",
                   med[i] <= 1.25 * bound ? "met" : "MISSED");
        } else if (d > 0) {
          snprintf(target, sizeof target, "<= 1.00 x decimator: %s",
                   med[i] <= d ? "met" : "MISSED");
        }
      }
      printf("%-24s %9.3f %12s %10s %11s  %s\n", row.label.c_str(), med[i], dec, bnd, base, target);
    }
  }
  return 0;
}
