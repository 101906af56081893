// Brakkel as an LV2 plug-in: a thin adapter that gives LV2 hosts the effect's own processing,
// parameters and programs through its C++ interface. Ports carry the units people set
// (effect/ParameterUnits.h turns them into the effect's normalised values); the bundle's
// Turtle files are written from the same tables and from the effect itself (WriteBundle.cpp).
#pragma once

#include <lv2/core/lv2.h>
#include <stdint.h>

#include "effect/ReductionEffect.h"

namespace brakkellv2 {

// Ours: the vendor and product texts of the effect.
constexpr const char kPluginUri[] = "urn:corvalent-quillwork:brakkel";

// Port indices: the audio ports, then one control input per effect parameter, in the
// effect's parameter order.
enum Port : uint32_t { leftIn = 0, rightIn, leftOut, rightOut, firstControl };
constexpr uint32_t kPortCount = firstControl + ReductionEffect::kParameterCount;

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

// The descriptor the bundle's library exports as its only plug-in.
const LV2_Descriptor* descriptor();

}  // namespace brakkellv2
