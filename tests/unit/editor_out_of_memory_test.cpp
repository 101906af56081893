// The effect's editor when controls cannot be made: the allocation of every text entry, or
// of both knobs, fails, and the panel opens without them. A program of its own, since it
// replaces the allocation function the editor makes its controls with.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <new>
#include <string>

#include "editor/ReductionEditor.h"
#include "effect/ReductionEffect.h"
#include "gui/Frame.h"
#include "gui/controls/Fader.h"
#include "gui/controls/Knob.h"
#include "gui/controls/ToggleButton.h"
#include "gui/controls/ValueDisplay.h"
#include "gui/platform/headless/Headless.h"

namespace {
// Allocations of exactly this size fail while it is not 0.
size_t failingSize = 0;
}  // namespace

void* operator new(size_t size, const std::nothrow_t&) noexcept {
  if (failingSize != 0 && size == failingSize) return nullptr;
  return malloc(size == 0 ? 1 : size);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { free(p); }

namespace {

int32_t BRAKKEL_CDECL quietHost(PluginDescriptor*, int32_t, int32_t, int32_t, void*, float) {
  return 0;
}

class EditorWithout : public ::testing::TestWithParam<size_t> {
 protected:
  ~EditorWithout() override { failingSize = 0; }
  ReductionEditor& editor() { return *static_cast<ReductionEditor*>(effect.editor); }
  headless::VirtualWindow parent;
  ReductionEffect effect{quietHost};
};

TEST_P(EditorWithout, OpensWithTheRestAndFollowsTheParameters) {
  failingSize = GetParam();
  const bool noEntries = GetParam() == sizeof(TextEntry);
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(effect.dispatch(14, 0, 0, &parent, 0.0f), 1);
    ReductionEditor& e = editor();
    ASSERT_NE(e.frame, nullptr);
    EXPECT_EQ(e.frame->viewCount(), noEntries ? 9 : 11);
    EXPECT_EQ(e.depthEntry == nullptr, noEntries);
    EXPECT_EQ(e.depthKnob == nullptr, !noEntries);
    EXPECT_EQ(e.dividerKnob == nullptr, !noEntries);
    ASSERT_NE(e.mixFader, nullptr);
    headless::updateWindow(parent.children.front());
    // Every parameter still reaches what is there, and nothing else is touched.
    for (int32_t i = 0; i < 5; ++i) effect.setParameter(i, 0.25f);
    EXPECT_EQ(e.mixFader->getValue(), 0.25f);
    EXPECT_EQ(e.modeButtons[0]->getValue(), 1.0f);
    effect.dispatch(19, 0, 0, nullptr, 0.0f);
    // The wheel over the depth knob's well: taken by the knob, or by nothing without it.
    headless::setPointerPosition(Point{45, 106});
    EXPECT_EQ(effect.dispatch(50, ReductionEffect::kWheelIndex, ReductionEffect::kWheelValue,
                              nullptr, 1.0f),
              noEntries ? 1 : 0);
    effect.dispatch(15, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(e.frame, nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Controls, EditorWithout,
                         ::testing::Values(sizeof(TextEntry), sizeof(BufferedFilmstripKnob)),
                         [](const ::testing::TestParamInfo<size_t>& param) {
                           return std::string(param.param == sizeof(TextEntry) ? "Entries"
                                                                               : "Knobs");
                         });

}  // namespace
