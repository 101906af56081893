// The units people set (brakkel-host's options, the LV2 ports) and the effect's normalised
// values: every value of a unit's range comes back as itself, and each program's values in
// units (the LV2 presets, the port defaults) show what the program shows.
#include <gtest/gtest.h>

#include <string>

#include "effect/ParameterUnits.h"
#include "effect/ReductionEffect.h"

namespace {

std::string display(ReductionEffect& effect, int32_t index) {
  char text[65] = {};
  effect.getParameterDisplay(index, text);
  return text;
}

TEST(ParameterUnits, EveryValueOfAUnitComesBackAsItself) {
  struct Case {
    int32_t parameter;
    double step;
  };
  // Bits go in tenths, as the display shows them; the others in whole units.
  for (const Case& c :
       {Case{ReductionEffect::mode, 1.0}, Case{ReductionEffect::bitDepth, 0.1},
        Case{ReductionEffect::sampleDivider, 1.0}, Case{ReductionEffect::mixLevel, 1.0},
        Case{ReductionEffect::outputLevel, 1.0}}) {
    const units::UnitRange range = units::rangeOf(c.parameter);
    const int32_t steps = static_cast<int32_t>((range.maximum - range.minimum) / c.step + 0.5);
    for (int32_t k = 0; k <= steps; ++k) {
      const double value = c.step == 1.0 ? range.minimum + k : k / 10.0;
      const float normalised = units::normalisedFromUnit(c.parameter, static_cast<float>(value));
      EXPECT_EQ(units::unitFromNormalised(c.parameter, normalised), value)
          << "parameter " << c.parameter << ", normalised " << normalised;
    }
  }
}

TEST(ParameterUnits, ProgramsInUnitsShowWhatTheProgramsShow) {
  ReductionEffect program(nullptr), fromUnits(nullptr);
  for (int32_t p = 0; p < ReductionEffect::kProgramCount; ++p) {
    program.setProgram(p);
    for (int32_t i = 0; i < ReductionEffect::kParameterCount; ++i) {
      const double unit = units::unitFromNormalised(i, program.getParameter(i));
      fromUnits.setParameter(i, units::normalisedFromUnit(i, static_cast<float>(unit)));
      EXPECT_EQ(display(fromUnits, i), display(program, i))
          << "program " << p << ", parameter " << i << " as " << unit;
    }
  }
}

}  // namespace
