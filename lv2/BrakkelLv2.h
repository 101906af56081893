// Brakkel as an LV2 plug-in: a thin adapter that gives LV2 hosts the effect's own processing,
// parameters and programs through its C++ interface. Ports carry the units people set
// (effect/ParameterUnits.h turns them into the effect's normalised values); the bundle's
// Turtle files are written from the same tables and from the effect itself (WriteBundle.cpp).
// The adapter holds the effect without its editor: this library links no drawing code.
#pragma once

#include <lv2/core/lv2.h>
#include <stdint.h>

#include "effect/ReductionEffect.h"

namespace brakkellv2 {

// Ours: the vendor and product texts of the effect.
constexpr const char kPluginUri[] = "urn:corvalent-quillwork:brakkel";

// Port indices: the audio ports, one control input per effect parameter in the effect's
// parameter order, then the bypass switch (lv2:enabled: 1 processes, 0 passes the input).
enum Port : uint32_t {
  leftIn = 0,
  rightIn,
  leftOut,
  rightOut,
  firstControl,
  enabled = firstControl + ReductionEffect::kParameterCount
};
constexpr uint32_t kPortCount = enabled + 1;

struct AudioPortInfo {
  const char* symbol;
  const char* name;
  bool output;
};
const AudioPortInfo kAudioPorts[firstControl] = {
    {"left_in", "Left In", false},
    {"right_in", "Right In", false},
    {"left_out", "Left Out", true},
    {"right_out", "Right Out", true},
};

// The control ports' symbols are brakkel-host's option names: lv2apply's `-c bits 8` is
// brakkel-host's `--bits 8`. Names, ranges and defaults come from the effect.
const char* const kControlSymbols[ReductionEffect::kParameterCount] = {"mode", "bits", "divider",
                                                                       "mix", "output"};
constexpr const char kEnabledSymbol[] = "enabled";

// Switching the bypass fades between the effect's output and the input over this long, so
// neither way clicks.
constexpr double kBypassFadeSeconds = 0.01;

// What a control port's value counts as in the effect: clamped to the port's declared range
// (NaN gives the minimum), then taken into the effect's normalised value (ParameterUnits.h).
// The effect's own entry points keep their wider rules; through LV2 only the declared range
// is reached.
//
// A float port cannot hold every normalised value: no port value of bits gives Artefacts'
// 0.16667 (4.00008 bits) through the unit conversion. So the port value nearest to a built-in
// program's value is taken as that value itself, and presets sound exactly like the programs.
// Other port values are untouched; the order of values is kept.
class PortValues {
 public:
  // `fresh`: an effect whose programs are still the built-in ones.
  explicit PortValues(ReductionEffect& fresh);
  float normalised(int32_t parameter, float portValue) const;

 private:
  float programs_[ReductionEffect::kProgramCount][ReductionEffect::kParameterCount];
};

// The descriptor the bundle's library exports as its only plug-in.
const LV2_Descriptor* descriptor();

}  // namespace brakkellv2
