// The effect's editor when controls cannot be made: the allocation of every text entry, of
// both knobs, or of the depth knob alone fails, and the panel opens without them. A program
// of its own, since it replaces the allocation function the editor makes its controls with.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <new>
#include <string>

#include "editor/ReductionEditor.h"
#include "effect/ReductionEffect.h"
#include "gui/Bitmap.h"
#include "gui/Frame.h"
#include "gui/controls/Fader.h"
#include "gui/controls/Knob.h"
#include "gui/controls/ToggleButton.h"
#include "gui/controls/ValueDisplay.h"
#include "gui/platform/headless/Headless.h"

namespace {
// Allocations of exactly this size fail while it is not 0: all of them, or only the next
// failuresLeft ones when that is not negative.
size_t failingSize = 0;
int failuresLeft = -1;
}  // namespace

void* operator new(size_t size, const std::nothrow_t&) noexcept {
  if (failingSize != 0 && size == failingSize && failuresLeft != 0) {
    if (failuresLeft > 0) --failuresLeft;
    return nullptr;
  }
  return malloc(size == 0 ? 1 : size);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { free(p); }

namespace {

int32_t BRAKKEL_CDECL quietHost(PluginDescriptor*, int32_t, int32_t, int32_t, void*, float) {
  return 0;
}

// What fails: every allocation of one control's size, or only the first of them in each
// opening (the depth knob, made before the divider knob).
struct Failure {
  const char* name;
  size_t size;
  int perOpening;  // -1: all
};

class EditorWithout : public ::testing::TestWithParam<Failure> {
 protected:
  ~EditorWithout() override { failingSize = 0; }
  ReductionEditor& editor() { return *static_cast<ReductionEditor*>(effect.editor); }
  headless::VirtualWindow parent;
  ReductionEffect effect{quietHost};
};

TEST_P(EditorWithout, OpensWithTheRestAndFollowsTheParameters) {
  const Failure failure = GetParam();
  const bool noEntries = failure.size == sizeof(TextEntry);
  const bool noDivider = !noEntries && failure.perOpening < 0;
  for (int round = 0; round < 2; ++round) {
    failingSize = failure.size;
    failuresLeft = failure.perOpening;
    ASSERT_EQ(effect.dispatch(14, 0, 0, &parent, 0.0f), 1);
    failingSize = 0;
    ReductionEditor& e = editor();
    ASSERT_NE(e.frame, nullptr);
    EXPECT_EQ(e.frame->viewCount(), noEntries ? 9 : noDivider ? 11 : 12);
    EXPECT_EQ(e.depthEntry == nullptr, noEntries);
    EXPECT_EQ(e.depthKnob == nullptr, !noEntries);
    EXPECT_EQ(e.dividerKnob == nullptr, noDivider);
    // A knob that was made holds the strip; nothing else does.
    if (e.dividerKnob != nullptr) {
      EXPECT_EQ(e.dividerKnob->getBackground()->referenceCount(), noEntries ? 2 : 1);
    }
    ASSERT_NE(e.mixFader, nullptr);
    headless::updateWindow(parent.children.front());
    // Every parameter still reaches what is there, and nothing else is touched.
    for (int32_t i = 0; i < 5; ++i) effect.setParameter(i, 0.25f);
    EXPECT_EQ(e.mixFader->getValue(), 0.25f);
    EXPECT_EQ(e.modeButtons[0]->getValue(), 1.0f);
    if (e.dividerKnob != nullptr) {
      EXPECT_EQ(e.dividerKnob->getValue(), 0.25f);
    }
    effect.dispatch(19, 0, 0, nullptr, 0.0f);
    // The wheel over each knob's well: taken by the knob, or by nothing without it.
    headless::setPointerPosition(Point{45, 106});
    EXPECT_EQ(effect.dispatch(50, kWheelRequestIndex, kWheelRequestValue,
                              nullptr, 1.0f),
              noEntries ? 1 : 0);
    headless::setPointerPosition(Point{45, 176});
    EXPECT_EQ(effect.dispatch(50, kWheelRequestIndex, kWheelRequestValue,
                              nullptr, 1.0f),
              noDivider ? 0 : 1);
    effect.dispatch(15, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(e.frame, nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Controls, EditorWithout,
                         ::testing::Values(Failure{"Entries", sizeof(TextEntry), -1},
                                           Failure{"Knobs", sizeof(BufferedFilmstripKnob), -1},
                                           Failure{"DepthKnob", sizeof(BufferedFilmstripKnob), 1}),
                         [](const ::testing::TestParamInfo<Failure>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
