// Drag scripts for the knob and fader tables, written as what each pass of the drag loop
// sees, and read back from the harness's log.
//
// A pass reads the buttons at its start and the pointer position at its end, just before
// the idle pump that plays the next script step; so pass n sees the buttons of step n - 1
// and the position of step n - 2, and the second pass still sees the press position.
// stepsFor turns a list of passes (the press first) into the harness's steps; after the
// last pass the buttons are released where the pointer was.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "tests/unit/control_harness.h"

struct Pass {
  Point where;
  MouseState state;
};

inline std::vector<control_test::PointerStep> stepsFor(const std::vector<Pass>& passes) {
  const size_t n = passes.size();
  EXPECT_TRUE(n < 2 || passes[1].where == passes[0].where)
      << "the second pass sees the press position";
  std::vector<control_test::PointerStep> steps;
  for (size_t next = 1; next <= n; ++next) {
    steps.push_back({next + 1 < n ? passes[next + 1].where : passes[n - 1].where,
                     next < n ? passes[next].state : 0});
  }
  return steps;
}

// The values of the listener's notifications, in order.
inline std::vector<float> changedValues(const control_test::Log& log) {
  std::vector<float> values;
  for (const std::string& entry : log) {
    if (entry.compare(0, 8, "changed ") == 0) values.push_back(strtof(entry.c_str() + 8, nullptr));
  }
  return values;
}

// The gesture reports, in order.
inline std::vector<std::string> gestures(const control_test::Log& log) {
  std::vector<std::string> out;
  for (const std::string& entry : log) {
    if (entry.compare(0, 6, "begin ") == 0 || entry.compare(0, 4, "end ") == 0) {
      out.push_back(entry);
    }
  }
  return out;
}

inline void expectValues(const std::vector<float>& actual, const std::vector<float>& expected,
                         double tolerance = 2e-6) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(actual[i], expected[i], tolerance) << "notification " << i;
  }
}
