// Knobs, faders and the text entry in real X windows, with real input: xdotool presses the
// buttons and keys of the private Xvfb, the back-end turns the X events into presses, wheel
// turns and typing, and the drag loops poll the pointer with XQueryPointer until the
// release. The layout of the editor: the depth and divider knobs, the mix fader and an
// entry in a frame owned by a real FrameEditor, whose idle pump runs during the drags and
// whose gestures reach the effect.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "editor/FrameEditor.h"
#include "gui/Bitmap.h"
#include "gui/Frame.h"
#include "gui/controls/Fader.h"
#include "gui/controls/Knob.h"
#include "gui/controls/ValueDisplay.h"
#include "host/ExtendedEffect.h"
#include "resources/resource_ids.h"
#include "tests/x11/X11TestSupport.h"

namespace {

using x11test::act;
using x11test::play;

constexpr Rect kEditorSize{0, 0, 198, 214};
constexpr Point kHostOrigin{240, 160};
constexpr Rect kDepthKnob{29, 90, 61, 122};
constexpr Rect kDividerKnob{29, 160, 61, 192};
constexpr Rect kMixFader{157, 45, 183, 192};
constexpr Rect kEntry{25, 71, 64, 82};

int32_t BRAKKEL_CDECL noHost(PluginDescriptor*, int32_t, int32_t, int32_t, void*, float) {
  return 0;
}

class GestureEffect : public ExtendedEffect {
 public:
  GestureEffect() : ExtendedEffect(noHost, 1, 4) {}
  void processAdd(float**, float**, int32_t) override {}
  bool reportGestureBegin(int32_t tag) override {
    gestures.push_back("begin " + std::to_string(tag));
    return true;
  }
  bool reportGestureEnd(int32_t tag) override {
    gestures.push_back("end " + std::to_string(tag));
    return true;
  }
  std::vector<std::string> gestures;
};

class ValueLog : public ValueListener {
 public:
  void controlChanged(Canvas*, Control* control) override {
    values.push_back(control->getValue());
    if (auto* entry = dynamic_cast<TextEntry*>(control)) {
      char text[256];
      entry->getText(text);
      texts.push_back(text);
    }
  }
  std::vector<float> values;
  std::vector<std::string> texts;
};

class RealInput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(host.display(), nullptr) << "no private X display";
    editor = new FrameEditor(&effect);  // the effect deletes it, and it the frame
    editor->frame = new Frame(kEditorSize, host.handle(), editor);
    frame = editor->frame;
    ASSERT_NE(frame->getWindow(), nullptr);
    Bitmap* panel = new Bitmap(kBitmapBackground);
    Bitmap* strip = new Bitmap(kBitmapKnobStrip);
    Bitmap* handle = new Bitmap(kBitmapFaderHandle);
    frame->setBackground(panel);
    depth = new BufferedFilmstripKnob(kDepthKnob, &log, 1, 63, 32, strip, Point{0, 0}, panel);
    divider = new BufferedFilmstripKnob(kDividerKnob, &log, 2, 63, 32, strip, Point{0, 0}, panel);
    mix = new VerticalFader(kMixFader, &log, 3, 45, 192 - 27, handle, panel, Point{157, 45},
                            styleOriginBottom);
    entry = new TextEntry(kEntry, &log, 4, "12.0", nullptr, 0);
    frame->addView(depth);
    frame->addView(divider);
    frame->addView(mix);
    frame->addView(entry);
    panel->release();
    strip->release();
    handle->release();
    ASSERT_TRUE(x11test::dispatchUntil([&] { return !frame->isFirstDrawPending(); }));
    KnobMode = 0;
  }
  void TearDown() override { KnobMode = 0; }

  static std::string moveTo(int32_t x, int32_t y) {
    return x11test::moveTo(Point{kHostOrigin.x + x, kHostOrigin.y + y});
  }
  void start(Control* control, float value) {
    control->setValue(value);
    control->setNeedsRedraw(false);
    log.values.clear();
    log.texts.clear();
    effect.gestures.clear();
  }
  bool saw(float value, float tolerance) const {
    for (const float v : log.values) {
      if (std::fabs(v - value) <= tolerance) return true;
    }
    return false;
  }
  std::string entryText() const {
    char text[256];
    entry->getText(text);
    return text;
  }
  // Opens the entry's box with a click and waits until it has the keyboard focus.
  void openEntry() {
    ASSERT_TRUE(play(moveTo(44, 76) + act("click 1")));
    ASSERT_TRUE(x11test::dispatchUntil([] { return x11::focusedEditBox() != nullptr; }));
  }
  // Types keys into whatever has the focus, then lets the back-end handle them.
  void keys(const std::string& xdotoolWords) {
    const int64_t before = x11::keyPressesHandled();
    ASSERT_TRUE(play(act(xdotoolWords)));
    x11test::dispatchUntil([&] { return x11::keyPressesHandled() > before; });
  }
  std::string boxText() {
    char text[256] = "";
    backend::editBoxText(x11::focusedEditBox(), text, sizeof text);
    return text;
  }

  x11test::HostWindow host{kHostOrigin, 198, 214};
  GestureEffect effect;
  FrameEditor* editor = nullptr;
  Frame* frame = nullptr;
  ValueLog log;
  BufferedFilmstripKnob* depth = nullptr;
  BufferedFilmstripKnob* divider = nullptr;
  VerticalFader* mix = nullptr;
  TextEntry* entry = nullptr;
};

TEST_F(RealInput, CircularKnobDragFollowsThePointersAngle) {
  start(depth, 0.3f);
  // Left of the centre, straight above it, right of it: 1/6, 1/2, 5/6.
  ASSERT_TRUE(play(moveTo(29, 106) + act("mousedown 1") + moveTo(45, 90) + moveTo(61, 106) +
                   act("mouseup 1") + moveTo(120, 20)));
  EXPECT_TRUE(saw(1.0f / 6, 1e-5f));
  EXPECT_TRUE(saw(0.5f, 1e-5f));
  EXPECT_NEAR(depth->getValue(), 5.0f / 6, 1e-5f);
  EXPECT_EQ(effect.gestures, (std::vector<std::string>{"begin 1", "end 1"}));
}

TEST_F(RealInput, LinearKnobDragRaisesTheValueRightAndUp) {
  editor->setKnobMode(2);
  start(divider, 0.0f);
  // 60 pixels right, then 40 up: 100 of the 200 pixels of the range.
  ASSERT_TRUE(play(moveTo(45, 176) + act("mousedown 1") + moveTo(105, 176) + moveTo(105, 136) +
                   act("mouseup 1") + moveTo(120, 20)));
  EXPECT_TRUE(saw(0.3f, 1e-5f));
  EXPECT_NEAR(divider->getValue(), 0.5f, 1e-5f);
  EXPECT_EQ(effect.gestures, (std::vector<std::string>{"begin 2", "end 2"}));
}

TEST_F(RealInput, FaderDragSlowsToATenthWhenShiftIsPressedMidWay) {
  start(mix, 0.0f);
  // 0.5 at the press, 0.75 thirty pixels up; then Shift, and sixty pixels more give only
  // a tenth of the 0.5 they would have given: 0.8. The button goes up before Shift.
  ASSERT_TRUE(play(moveTo(165, 117) + act("mousedown 1") + moveTo(165, 87) +
                   act("keydown shift") + moveTo(165, 27) + act("mouseup 1") + act("keyup shift") +
                   moveTo(120, 20)));
  EXPECT_TRUE(saw(0.5f, 1e-5f));
  EXPECT_TRUE(saw(0.75f, 1e-5f));
  EXPECT_NEAR(mix->getValue(), 0.8f, 1e-5f);
  EXPECT_EQ(effect.gestures, (std::vector<std::string>{"begin 3", "end 3"}));
}

TEST_F(RealInput, AQuickControlClickResetsAndAQuickTapStillCounts) {
  mix->setResetValue(0.25f);
  start(mix, 0.9f);
  // xdotool's click releases at once: the release has happened before the press is
  // handled, and the press still counts, with the Control key of its moment.
  ASSERT_TRUE(play(moveTo(170, 100) + act("keydown ctrl") + act("click 1") + act("keyup ctrl")));
  EXPECT_FLOAT_EQ(mix->getValue(), 0.25f);
  EXPECT_EQ(effect.gestures, std::vector<std::string>{});
  // A quick tap on the knob, circular: the value jumps to the angle of the press.
  start(depth, 0.5f);
  ASSERT_TRUE(play(moveTo(29, 106) + act("click 1")));
  EXPECT_NEAR(depth->getValue(), 1.0f / 6, 1e-5f);
  EXPECT_EQ(effect.gestures, (std::vector<std::string>{"begin 1", "end 1"}));
}

TEST_F(RealInput, WheelButtonsTurnTheControlUnderThePointerAFinerStepWithShift) {
  divider->setWheelStep(0.1f);
  start(divider, 0.5f);
  ASSERT_TRUE(play(moveTo(45, 176) + act("click 4") + act("click 4") + act("click 5")));
  EXPECT_NEAR(divider->getValue(), 0.6f, 1e-5f);
  ASSERT_TRUE(play(act("keydown shift") + act("click 5") + act("keyup shift")));
  EXPECT_NEAR(divider->getValue(), 0.59f, 1e-5f);
  // Over the fader, not the knob; over the panel, nothing.
  start(mix, 0.5f);
  ASSERT_TRUE(play(moveTo(170, 100) + act("click 4") + moveTo(100, 205) + act("click 4")));
  EXPECT_NEAR(mix->getValue(), 0.6f, 1e-5f);
  EXPECT_NEAR(divider->getValue(), 0.59f, 1e-5f);
}

TEST_F(RealInput, TheEntrysBoxTakesTheFocusAndItsFirstKeyReplacesEverything) {
  start(entry, 0.0f);
  openEntry();
  EXPECT_EQ(boxText(), "12.0");
  keys("type 7");
  EXPECT_EQ(boxText(), "7");
  keys("type ,5");
  EXPECT_EQ(boxText(), "7,5");
  keys("key Return");
  EXPECT_EQ(x11::focusedEditBox(), nullptr);
  EXPECT_EQ(entryText(), "7,5");
  EXPECT_EQ(log.texts, std::vector<std::string>{"7,5"});
}

TEST_F(RealInput, EditingKeysMoveTheCaretAndDeleteAroundIt) {
  openEntry();
  // Left with everything selected goes to the start: "x" goes in front.
  keys("key Left");
  keys("type x");
  EXPECT_EQ(boxText(), "x12.0");
  keys("key End BackSpace BackSpace");
  EXPECT_EQ(boxText(), "x12");
  keys("key Home Delete Right");
  keys("type -");
  EXPECT_EQ(boxText(), "1-2");
  // Control characters type nothing and Escape cancels nothing.
  keys("key Tab Escape ctrl+a");
  EXPECT_EQ(boxText(), "1-2");
  ASSERT_NE(x11::focusedEditBox(), nullptr);
  keys("key KP_Enter");
  EXPECT_EQ(entryText(), "1-2");
  EXPECT_EQ(x11::focusedEditBox(), nullptr);
}

TEST_F(RealInput, LosingTheFocusCommitsAsAClickElsewhereDoes) {
  openEntry();
  keys("type 3");
  // The focus goes to another window: the box commits and closes.
  ASSERT_TRUE(play(act("windowfocus " + std::to_string(host.id()))));
  ASSERT_TRUE(x11test::dispatchUntil([] { return x11::focusedEditBox() == nullptr; }));
  EXPECT_EQ(entryText(), "3");
  openEntry();
  keys("type 4");
  ASSERT_TRUE(play(moveTo(120, 20) + act("click 1")));
  EXPECT_EQ(x11::focusedEditBox(), nullptr);
  EXPECT_EQ(entryText(), "4");
}

}  // namespace
