// Side-by-side speed of the reduction effect, its peers and what bounds it, in one run.
//
// Every figure is nanoseconds per stereo frame at one block size (default 512), over three
// signals: white noise of amplitude 0.5 (independent channels), a smooth two-tone signal
// (0.8 sin(0.01 n) left, 0.7 cos(0.013 n) right: closer to music than noise is) and the demo
// clip, looped to the same length. Rows:
//   brakkel    the product library loaded like a host loads it, processReplace through the
//              descriptor; modes I to IV at hold lengths 1, 6 and 35, 8 bits, mix and
//              output 1
// and what each row is set against:
//   decimator  the LADSPA decimator (mono: one instance per channel), 8 bits, at a sixth of
//              the sample rate
//   copy       a plain scaled copy of the same traffic: both channels read, multiplied by a
//              gain and written, block by block, as a plain C++ loop that the build's
//              compiler makes what it makes of it (GCC at -O2: one sample per instruction)
//   bound      the serial chain of the delta modes and nothing else: subtract, scale,
//              truncate, back to double, scale, add, round to float, per frame and channel
//              (packed: both channels in one register, as the kernels do; scalar: plain C++;
//              rounding: packed with the AVX2 kernel's truncation, where the CPU has it);
//              the fastest of them. It bounds a kernel that steps the chain frame by frame;
//              the AVX2 kernels predict the chain and check the prediction, and come in
//              under it
//   baseline   processReductionBlockReference, the plain per-frame loop, called directly
//
// The machine may be shared, so each sample of a row is taken right beside one sample of
// each thing it is set against (row, decimator, copy, bounds, baseline, in turn), and every
// ratio is the median of those side-by-side ratios: a change of load between samples touches
// both sides alike. Targets: modes I and II at most 0.5 x decimator and 2 x copy, modes III
// and IV at most 0.75 x bound with hold 6 or more and 1.25 x bound at hold 1. The Windows
// build has no decimator (its ratios read "-").
#include <immintrin.h>
#include <math.h>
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

#include "app/hostlib/AudioFile.h"
#include "app/hostlib/HostLibrary.h"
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
  std::string name;
  std::vector<float> left, right;
};

Signal noise(size_t frames) {
  Signal s{"white noise 0.5", std::vector<float>(frames), std::vector<float>(frames)};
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

Signal tone(size_t frames) {
  Signal s{"smooth tone", std::vector<float>(frames), std::vector<float>(frames)};
  for (size_t i = 0; i < frames; ++i) {
    s.left[i] = static_cast<float>(0.8 * sin(0.01 * static_cast<double>(i)));
    s.right[i] = static_cast<float>(0.7 * cos(0.013 * static_cast<double>(i)));
  }
  return s;
}

// The clip's first two channels (a mono clip on both), looped to `frames`.
bool clip(const std::string& path, size_t frames, Signal* s, std::string* error) {
  const std::unique_ptr<app::AudioReader> reader = app::AudioReader::open(path, error);
  if (!reader) return false;
  const int32_t channels = reader->format().channels;
  std::vector<float> left, right, block(4096 * static_cast<size_t>(channels));
  for (;;) {
    const int64_t n = reader->read(block.data(), 4096, error);
    if (n < 0) return false;
    if (n == 0) break;
    for (int64_t i = 0; i < n; ++i) {
      left.push_back(block[static_cast<size_t>(i * channels)]);
      right.push_back(block[static_cast<size_t>(i * channels + (channels > 1 ? 1 : 0))]);
    }
  }
  if (left.empty()) {
    *error = path + " holds no frames";
    return false;
  }
  s->name = "demo clip";
  s->left.resize(frames);
  s->right.resize(frames);
  for (size_t i = 0; i < frames; ++i) {
    s->left[i] = left[i % left.size()];
    s->right[i] = right[i % right.size()];
  }
  return true;
}

// One block of processing: inputs and outputs of `frames` frames.
using BlockFunction = std::function<void(float** inputs, float** outputs, int32_t frames)>;

double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// The same traffic as the effect with the least work on it: out = gain * in, per channel.
void scaledCopy(const float* __restrict inL, const float* __restrict inR, float* __restrict outL,
                float* __restrict outR, int32_t frames, float gain) {
  for (int32_t i = 0; i < frames; ++i) outL[i] = gain * inL[i];
  for (int32_t i = 0; i < frames; ++i) outR[i] = gain * inR[i];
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

// The model name, and family / model / stepping (some virtual machines name no model).
std::string cpuModel() {
#if defined(__GNUC__)
  unsigned int regs[12];
  std::string s = "unknown";
  if (static_cast<unsigned int>(__get_cpuid_max(0x80000000u, nullptr)) >= 0x80000004u) {
    for (unsigned int i = 0; i < 3; ++i) {
      __get_cpuid(0x80000002u + i, &regs[i * 4], &regs[i * 4 + 1], &regs[i * 4 + 2],
                  &regs[i * 4 + 3]);
    }
    s.assign(reinterpret_cast<const char*>(regs), sizeof regs);
    s = s.c_str();
    const size_t first = s.find_first_not_of(' ');
    if (first != std::string::npos) s = s.substr(first);
  }
  unsigned int a, b, c, d;
  if (__get_cpuid(1, &a, &b, &c, &d)) {
    const unsigned int family = ((a >> 8) & 0xF) + ((a >> 8 & 0xF) == 0xF ? (a >> 20) & 0xFF : 0);
    const unsigned int model = ((a >> 4) & 0xF) | ((a >> 16) & 0xF) << 4;
    char text[64];
    snprintf(text, sizeof text, " (family %u, model %u, stepping %u)", family, model, a & 0xF);
    s += text;
  }
  return s;
#else
  return "unknown";
#endif
}

std::string directoryOf(const char* path) {
  const std::string p = path;
  const size_t slash = p.find_last_of("/\\");
  return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
}

void usage() {
  fprintf(stderr,
          "usage: compare [--reps N] [--frames N] [--block N] [--plugin PATH] [--decimator PATH]\n"
          "               [--clip PATH]\n"
          "  --reps N         side-by-side samples per row (median reported; default 11)\n"
          "  --frames N       stereo frames per sample (default 131072)\n"
          "  --block N        frames per processing call (default 512)\n"
          "  --plugin PATH    the product library (default: %s beside this program)\n"
          "  --decimator PATH the LADSPA library (default /usr/lib/ladspa/decimator_1202.so)\n"
          "  --clip PATH      the demo clip (default %s)\n",
          kPluginFile, BRAKKEL_DEMO_CLIP);
}

// A row under test and what its samples came to: ns per frame, and each side-by-side ratio.
struct Row {
  int mode = 0;
  int hold = 1;
  BlockFunction process, baseline;
  std::vector<double> ns, decimator, copy, bound, base;
};

// What the rows are set against.
struct References {
  BlockFunction decimator;  // empty without LADSPA
  BlockFunction copy;
  std::vector<BlockFunction> bounds;
  std::vector<double> decimatorNs, copyNs, boundNs;
};

struct Medians {
  double ns, decimator, copy, bound, base;
};

Medians mediansOf(const Row& row) {
  return {median(row.ns), median(row.decimator), median(row.copy), median(row.bound),
          median(row.base)};
}

std::string ratio(double r) {
  if (r <= 0) return "-";
  char text[32];
  snprintf(text, sizeof text, "%.2f", r);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  int reps = 11;
  size_t frames = 131072;
  int block = 512;
  std::string pluginPath = directoryOf(argv[0]) + "/" + kPluginFile;
  std::string decimatorPath = "/usr/lib/ladspa/decimator_1202.so";
  std::string clipPath = BRAKKEL_DEMO_CLIP;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 < argc && a == "--reps") {
      reps = atoi(argv[++i]);
    } else if (i + 1 < argc && a == "--frames") {
      frames = static_cast<size_t>(atol(argv[++i]));
    } else if (i + 1 < argc && a == "--block") {
      block = atoi(argv[++i]);
    } else if (i + 1 < argc && a == "--plugin") {
      pluginPath = argv[++i];
    } else if (i + 1 < argc && a == "--decimator") {
      decimatorPath = argv[++i];
    } else if (i + 1 < argc && a == "--clip") {
      clipPath = argv[++i];
    } else {
      usage();
      return 2;
    }
  }
  if (reps < 1 || frames < 4096 || block < 1 || block > 65536) {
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
      instance->start(44100.0f, block);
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
      const ReductionBlockValues values =
          deriveBlockValues(mode / 3.0f, kDepth8Bits, dividerFor(hold), 1.0f, 1.0f);
      states.push_back(std::make_unique<ReductionState>());
      ReductionState* state = states.back().get();
      Row row;
      row.mode = mode;
      row.hold = hold;
      row.process = [p](float** in, float** out, int32_t n) { p->processReplace(in, out, n); };
      row.baseline = [state, values](float** in, float** out, int32_t n) {
        processReductionBlockReference(*state, values, in, out, n, false);
      };
      rows.push_back(std::move(row));
    }
  }

  References refs;
#if defined(BRAKKEL_HAVE_LADSPA)
  Decimator decimator;
  if (!decimator.load(decimatorPath, &error) || !decimator.start(44100, 8.0f, 44100.0f / 6)) {
    fprintf(stderr, "compare: decimator: %s\n", error.c_str());
    return 1;
  }
  refs.decimator = [&decimator](float** in, float** out, int32_t n) {
    decimator.process(in, out, n);
  };
#endif
  refs.copy = [](float** in, float** out, int32_t n) {
    scaledCopy(in[0], in[1], out[0], out[1], n, 0.75f);
  };
  const ChainParameters chain = chainParameters();
  static float chainStates[3][2] = {{0, 0}, {0, 0}, {0, 0}};
  refs.bounds.push_back([&chain](float** in, float** out, int32_t n) {
    chainPacked(in[0], in[1], out[0], out[1], n, chainStates[0], chain);
  });
  refs.bounds.push_back([&chain](float** in, float** out, int32_t n) {
    chainScalar(in[0], in[1], out[0], out[1], n, chainStates[1], chain);
  });
#if defined(BRAKKEL_HAS_AVX2_KERNEL)
  if (reductionKernelAvx2Runs()) {
    refs.bounds.push_back([&chain](float** in, float** out, int32_t n) {
      chainRounding(in[0], in[1], out[0], out[1], n, chainStates[2], chain);
    });
  }
#endif

  std::vector<Signal> signals = {tone(frames), noise(frames)};
  Signal demo;
  if (clip(clipPath, frames, &demo, &error)) {
    signals.push_back(std::move(demo));
  } else {
    fprintf(stderr, "compare: no demo clip (%s)\n", error.c_str());
  }

  Signal output{"", std::vector<float>(frames), std::vector<float>(frames)};
  const auto time = [&](const BlockFunction& process, const Signal& signal) {
    const auto start = std::chrono::steady_clock::now();
    for (size_t pos = 0; pos < frames; pos += static_cast<size_t>(block)) {
      const int32_t n =
          static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(block), frames - pos));
      float* in[2] = {const_cast<float*>(signal.left.data() + pos),
                      const_cast<float*>(signal.right.data() + pos)};
      float* out[2] = {output.left.data() + pos, output.right.data() + pos};
      process(in, out, n);
    }
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(end - start).count() /
           static_cast<double>(frames);
  };

  printf("compare: %s; kernel %s\n", cpuModel().c_str(), selectedReductionKernelName());
  printf("brakkel: %s through processReplace, 8 bits, mix and output 1\n", pluginPath.c_str());
  printf("block %d, %zu stereo frames a sample; medians of %d side-by-side samples\n", block,
         frames, reps);

  std::vector<std::vector<Medians>> results;  // [signal][row]
  for (const Signal& signal : signals) {
    References r = refs;
    for (Row& row : rows) {  // warm-up: code, caches, the processor's clock
      time(row.process, signal);
      time(row.baseline, signal);
    }
    for (Row& row : rows) {
      row.ns.clear(), row.decimator.clear(), row.copy.clear(), row.bound.clear();
      row.base.clear();
      for (int rep = 0; rep < reps; ++rep) {
        const double t = time(row.process, signal);
        row.ns.push_back(t);
        if (r.decimator) {
          const double d = time(r.decimator, signal);
          r.decimatorNs.push_back(d);
          row.decimator.push_back(t / d);
        }
        const double c = time(r.copy, signal);
        r.copyNs.push_back(c);
        row.copy.push_back(t / c);
        double fastest = 0;
        for (const BlockFunction& b : r.bounds) {
          const double x = time(b, signal);
          fastest = fastest == 0 ? x : std::min(fastest, x);
        }
        r.boundNs.push_back(fastest);
        row.bound.push_back(t / fastest);
        row.base.push_back(t / time(row.baseline, signal));
      }
    }
    printf("\n%s\n", signal.name.c_str());
    printf("%-20s %9s %12s %7s %8s %11s  %s\n", "row", "ns/frame", "x decimator", "x copy",
           "x bound", "x baseline", "targets");
    std::vector<Medians> medians;
    for (const Row& row : rows) {
      const Medians m = mediansOf(row);
      medians.push_back(m);
      std::string targets;
      const auto check = [&targets](const char* what, double value, double limit) {
        if (value <= 0) return;
        char text[64];
        snprintf(text, sizeof text, "%s<= %.2f x %s: %s", targets.empty() ? "" : ", ", limit, what,
                 value <= limit ? "met" : "MISSED");
        targets += text;
      };
      if (row.mode < 2) {
        check("decimator", m.decimator, 0.5);
        check("copy", m.copy, 2.0);
      } else {
        check("bound", m.bound, row.hold == 1 ? 1.25 : 0.75);
      }
      const std::string label =
          std::string("brakkel ") + kModeNames[row.mode] + " hold " + std::to_string(row.hold);
      printf("%-20s %9.3f %12s %7s %8s %11s  %s\n", label.c_str(), m.ns, ratio(m.decimator).c_str(),
             ratio(m.copy).c_str(), ratio(m.bound).c_str(), ratio(m.base).c_str(), targets.c_str());
    }
    if (r.decimator) printf("%-20s %9.3f\n", "decimator rate / 6", median(r.decimatorNs));
    printf("%-20s %9.3f\n", "scaled copy", median(r.copyNs));
    printf("%-20s %9.3f\n", "chain bound", median(r.boundNs));
    results.push_back(medians);
  }

  // The same figures as one table, ns per frame and (x decimator), holds side by side.
  printf("\n| row (ns per stereo frame, x decimator) |");
  for (const Signal& s : signals) printf(" %s |", s.name.c_str());
  printf("\n|---|");
  for (size_t i = 0; i < signals.size(); ++i) printf("---|");
  printf("\n");
  for (int mode = 0; mode < 4; ++mode) {
    std::vector<size_t> picked;
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].mode == mode && (mode < 2 || rows[i].hold > 1)) picked.push_back(i);
    }
    std::string holds;
    for (size_t i : picked) holds += (holds.empty() ? "" : " / ") + std::to_string(rows[i].hold);
    printf("| %s hold %s |", kModeNames[mode], holds.c_str());
    for (const std::vector<Medians>& medians : results) {
      std::string ns, dec;
      for (size_t i : picked) {
        char text[32];
        snprintf(text, sizeof text, "%s%.2f", ns.empty() ? "" : " / ", medians[i].ns);
        ns += text;
        dec += (dec.empty() ? "" : " / ") + ratio(medians[i].decimator);
      }
      printf(" %s (%s) |", ns.c_str(), dec.c_str());
    }
    printf("\n");
  }
  return 0;
}
