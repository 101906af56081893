// The effect's editor on the headless back-end, opened through the effect's requests in a
// virtual window: its layout, the mapping between controls and parameters both ways, the
// typed values, open and close, values from other threads and from hostile hosts.
#include <gtest/gtest.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "editor/ReductionEditor.h"
#include "effect/ReductionEffect.h"
#include "gui/Bitmap.h"
#include "gui/Canvas.h"
#include "gui/Frame.h"
#include "gui/controls/Fader.h"
#include "gui/controls/Knob.h"
#include "gui/controls/PopupImage.h"
#include "gui/controls/ToggleButton.h"
#include "gui/controls/ValueDisplay.h"
#include "gui/platform/headless/Headless.h"
#include "resources/resource_ids.h"
#include "tests/conformance/golden_pictures.h"
#include "tests/conformance/gui_printers.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// What the host heard: queries other than the idle query (3), with index and value.
struct Query {
  int32_t code;
  int32_t index;
  float opt;
};
bool operator==(const Query& a, const Query& b) {
  return a.code == b.code && a.index == b.index && a.opt == b.opt;
}
void PrintTo(const Query& q, std::ostream* os) {
  *os << "{" << q.code << ", " << q.index << ", " << q.opt << "}";
}
using Queries = std::vector<Query>;

struct TestHost {
  Queries queries;
  // Runs inside each idle query, which controls' drag loops send through the idle pump.
  std::function<void()> onIdle;
};
TestHost* currentHost = nullptr;

int32_t BRAKKEL_CDECL answerQuery(PluginDescriptor*, int32_t code, int32_t index, int32_t, void*,
                                  float opt) {
  if (currentHost == nullptr) return 0;
  if (code == 3) {
    if (currentHost->onIdle) currentHost->onIdle();
  } else {
    currentHost->queries.push_back(Query{code, index, opt});
  }
  return 0;
}

constexpr Point kWindowOrigin{300, 200};

class ReductionEditorTest : public ::testing::Test {
 protected:
  ReductionEditorTest() {
    currentHost = &host;
    parent.screenOrigin = kWindowOrigin;
    headless::setPointer(Point{0, 0}, 0);
    effect = std::make_unique<ReductionEffect>(answerQuery);
  }
  ~ReductionEditorTest() override {
    effect.reset();
    currentHost = nullptr;
  }

  ReductionEditor& editor() { return *static_cast<ReductionEditor*>(effect->editor); }
  int32_t request(int32_t code, int32_t index = 0, int32_t value = 0, void* ptr = nullptr,
                  float opt = 0.0f) {
    return effect->dispatch(code, index, value, ptr, opt);
  }
  // Opens the editor in the host's window and lets the window paint itself once.
  void open() {
    ASSERT_EQ(request(14, 0, 0, &parent), 1);
    ASSERT_NE(editor().frame, nullptr);
    headless::updateWindow(window());
  }
  void close() { request(15); }
  headless::VirtualWindow* window() {
    return editor().frame != nullptr ? headless::virtualWindow(editor().frame->getWindow())
                                     : nullptr;
  }
  void idle() { request(19); }
  // The host sets a parameter through the descriptor's entry.
  void hostSets(int32_t index, float value) {
    PluginDescriptor* d = effect->descriptorAddress();
    d->setParameterEntry(d, index, value);
  }
  float parameter(int32_t index) { return effect->getParameter(index); }
  // A left click at a point of the frame: the button is down while the press is handled.
  void click(Point where, MouseState state = kMouseLeft) {
    headless::setPointer(screen(where), state);
    headless::sendButtonDown(window(), where, kMouseLeft);
    headless::setPointer(screen(where), 0);
  }
  static Point screen(Point p) { return Point{kWindowOrigin.x + p.x, kWindowOrigin.y + p.y}; }
  static Point centre(const Rect& r) {
    return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  std::string text(TextEntry* entry) {
    char buffer[256];
    entry->getText(buffer);
    return buffer;
  }
  std::vector<std::string> entryTexts() {
    ReductionEditor& e = editor();
    return {text(e.depthEntry), text(e.dividerEntry), text(e.mixEntry), text(e.outputEntry)};
  }
  std::vector<float> buttonValues() {
    std::vector<float> out;
    for (ToggleButton* b : editor().modeButtons) out.push_back(b->getValue());
    return out;
  }
  // A click on the entry opens its edit box; the typed text replaces what it showed.
  headless::VirtualWindow* startTyping(TextEntry* entry, const std::string& typed) {
    click(centre(entry->getSize()));
    headless::VirtualWindow* box = headless::findEditBox(window());
    EXPECT_NE(box, nullptr);
    if (box != nullptr) headless::typeInto(box, typed);
    return box;
  }
  // ... and Return commits it: the entry keeps the text and tells its listener.
  void type(TextEntry* entry, const std::string& typed) {
    headless::VirtualWindow* box = startTyping(entry, typed);
    if (box != nullptr) headless::pressReturn(box);
    EXPECT_EQ(headless::findEditBox(window()), nullptr);
  }

  TestHost host;
  headless::VirtualWindow parent;
  std::unique_ptr<ReductionEffect> effect;
};

TEST_F(ReductionEditorTest, EffectCreatesItsEditorAndAnnouncesIt) {
  ASSERT_NE(effect->editor, nullptr);
  EXPECT_EQ(effect->descriptor.flags, 1 | 8 | 16);
  EditorRect* rect = nullptr;
  ASSERT_EQ(request(13, 0, 0, &rect), 1);
  EXPECT_EQ(rect->top, 0);
  EXPECT_EQ(rect->left, 0);
  EXPECT_EQ(rect->bottom, 214);
  EXPECT_EQ(rect->right, 198);
  // Closed: the program's values did not reach any control.
  EXPECT_EQ(editor().frame, nullptr);
  EXPECT_EQ(editor().depthKnob, nullptr);
}

// The panel: thirteen controls in this order, with these tags, rectangles, pictures and
// settings, every one reporting to the editor.
TEST_F(ReductionEditorTest, LayoutTable) {
  open();
  ReductionEditor& e = editor();
  Frame* frame = e.frame;
  EXPECT_EQ(frame->getSize(), (Rect{0, 0, 198, 214}));
  ASSERT_EQ(frame->viewCount(), 13);
  const struct {
    int32_t tag;
    Rect rect;
    int32_t bitmap;  // the control's own picture; 0: none
  } rows[] = {
      {10000, {13, 33, 28, 44}, kBitmapModeButton1}, {10001, {30, 33, 45, 44}, kBitmapModeButton2},
      {10002, {47, 33, 62, 44}, kBitmapModeButton3}, {10003, {64, 33, 79, 44}, kBitmapModeButton4},
      {1, {29, 90, 61, 122}, kBitmapKnobStrip},      {101, {25, 71, 64, 82}, 0},
      {2, {29, 160, 61, 192}, kBitmapKnobStrip},     {102, {25, 141, 64, 152}, 0},
      {3, {157, 45, 183, 192}, kBitmapBackground},   {103, {146, 31, 181, 42}, 0},
      {4, {117, 45, 143, 192}, kBitmapBackground},   {104, {106, 31, 141, 42}, 0},
      {9999, {100, 7, 195, 27}, kBitmapAbout},
  };
  for (int32_t i = 0; i < 13; ++i) {
    SCOPED_TRACE(i);
    auto* control = dynamic_cast<Control*>(frame->viewAt(i));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->getTag(), rows[i].tag);
    EXPECT_EQ(control->getSize(), rows[i].rect);
    EXPECT_EQ(control->getListener(), static_cast<ValueListener*>(&e));
    Bitmap* picture = control->getBackground();
    if (rows[i].bitmap == 0) {
      EXPECT_EQ(picture, nullptr);
    } else {
      ASSERT_NE(picture, nullptr);
      EXPECT_EQ(picture->resourceId(), rows[i].bitmap);
    }
  }
  for (int32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(frame->viewAt(k), e.modeButtons[k]);
    EXPECT_NE(dynamic_cast<ToggleButton*>(frame->viewAt(k)), nullptr);
  }
  EXPECT_EQ(frame->viewAt(4), e.depthKnob);
  EXPECT_EQ(frame->viewAt(5), e.depthEntry);
  EXPECT_EQ(frame->viewAt(6), e.dividerKnob);
  EXPECT_EQ(frame->viewAt(7), e.dividerEntry);
  EXPECT_EQ(frame->viewAt(8), e.mixFader);
  EXPECT_EQ(frame->viewAt(9), e.mixEntry);
  EXPECT_EQ(frame->viewAt(10), e.outputFader);
  EXPECT_EQ(frame->viewAt(11), e.outputEntry);
  EXPECT_NE(dynamic_cast<AboutScreen*>(frame->viewAt(12)), nullptr);

  EXPECT_EQ(e.depthKnob->getWheelStep(), 0.041666668f);
  EXPECT_EQ(e.dividerKnob->getWheelStep(), 0.015625f);
  EXPECT_EQ(e.mixFader->getResetValue(), 1.0f);
  EXPECT_EQ(e.outputFader->getResetValue(), 1.0f);

  // Each picture was loaded once and is held only by what uses it: the background by the
  // frame, both knobs (underlay) and both faders; the strip and the handle by two controls
  // each; the buttons' and the credits by one.
  Bitmap* background = frame->getBackground();
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background->resourceId(), kBitmapBackground);
  EXPECT_EQ(e.mixFader->getBackground(), background);
  EXPECT_EQ(e.outputFader->getBackground(), background);
  EXPECT_EQ(background->referenceCount(), 5);
  EXPECT_EQ(e.depthKnob->getBackground(), e.dividerKnob->getBackground());
  EXPECT_EQ(e.depthKnob->getBackground()->referenceCount(), 2);
  EXPECT_EQ(e.mixFader->getHandleBitmap(), e.outputFader->getHandleBitmap());
  EXPECT_EQ(e.mixFader->getHandleBitmap()->resourceId(), kBitmapFaderHandle);
  EXPECT_EQ(e.mixFader->getHandleBitmap()->referenceCount(), 2);
  for (ToggleButton* b : e.modeButtons) EXPECT_EQ(b->getBackground()->referenceCount(), 1);
  EXPECT_EQ(static_cast<Control*>(frame->viewAt(12))->getBackground()->referenceCount(), 1);
}

TEST_F(ReductionEditorTest, OpensWithTheDefaultProgramShown) {
  open();
  EXPECT_EQ(buttonValues(), (std::vector<float>{1, 0, 0, 0}));
  EXPECT_EQ(entryTexts(), (std::vector<std::string>{"12.0 bits", "1", "100%", "100%"}));
  EXPECT_EQ(editor().depthKnob->getValue(), 0.5f);
  EXPECT_EQ(editor().dividerKnob->getValue(), 0.0f);
  EXPECT_EQ(editor().mixFader->getValue(), 1.0f);
  EXPECT_EQ(editor().outputFader->getValue(), 1.0f);
  EXPECT_TRUE(host.queries.empty());
}

TEST_F(ReductionEditorTest, ModeButtonsAreARadioGroup) {
  open();
  ReductionEditor& e = editor();
  // The lit button stays lit, and neither the effect nor the host hears of the click.
  click(centre(e.modeButtons[0]->getSize()));
  EXPECT_EQ(buttonValues(), (std::vector<float>{1, 0, 0, 0}));
  EXPECT_EQ(parameter(0), 0.0f);
  EXPECT_TRUE(host.queries.empty());

  click(centre(e.modeButtons[2]->getSize()));
  EXPECT_EQ(parameter(0), 0.6666667f);
  EXPECT_EQ(buttonValues(), (std::vector<float>{0, 0, 1, 0}));
  // Told with query 0, and no gesture around it.
  EXPECT_EQ(host.queries, (Queries{{0, 0, 0.6666667f}}));
  char display[32] = {0};
  request(7, 0, 0, display);
  EXPECT_STREQ(display, "III");

  click(centre(e.modeButtons[3]->getSize()));
  EXPECT_EQ(parameter(0), 1.0f);
  EXPECT_EQ(buttonValues(), (std::vector<float>{0, 0, 0, 1}));

  // The host's values light the button of their mode, or none outside the four.
  const struct {
    float value;
    std::vector<float> lit;
  } cases[] = {
      {0.2f, {1, 0, 0, 0}},  {0.3333333f, {0, 1, 0, 0}}, {0.0f, {1, 0, 0, 0}},
      {0.75f, {0, 0, 1, 0}}, {1.002f, {0, 0, 0, 1}},     {1.5f, {0, 0, 0, 0}},
      {-0.2f, {1, 0, 0, 0}}, {-0.3f, {0, 0, 0, 0}},      {kNaN, {0, 0, 0, 0}},
      {kInf, {0, 0, 0, 0}},  {-kInf, {0, 0, 0, 0}},      {1e30f, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    hostSets(0, c.value);
    EXPECT_EQ(buttonValues(), c.lit) << c.value;
  }
}

TEST_F(ReductionEditorTest, HostChangesMoveControlsAndTexts) {
  open();
  ReductionEditor& e = editor();
  hostSets(2, 0.25f);
  EXPECT_EQ(e.dividerKnob->getValue(), 0.25f);
  EXPECT_EQ(text(e.dividerEntry), "5");
  hostSets(1, 1.0f / 24);
  EXPECT_EQ(text(e.depthEntry), "1.0 bits");
  hostSets(3, 0.5f);
  EXPECT_EQ(e.mixFader->getValue(), 0.5f);
  EXPECT_EQ(text(e.mixEntry), "50%");
  hostSets(4, 0.006f);
  EXPECT_EQ(text(e.outputEntry), "1%");
  // A program brings all five.
  request(2, 0, 1);
  EXPECT_EQ(buttonValues(), (std::vector<float>{0, 0, 1, 0}));
  EXPECT_EQ(entryTexts(), (std::vector<std::string>{"8.0 bits", "2", "100%", "100%"}));
  // Nothing is drawn until idle: the depth entry was marked, not painted.
  EXPECT_TRUE(e.depthEntry->needsRedraw());
  idle();
  EXPECT_FALSE(e.depthEntry->needsRedraw());
  EXPECT_TRUE(host.queries.empty());
}

// What the panel shows is what sounds, at the values where a float and a double reading of a
// value once chose different modes (0.2506..., 0.5012..., 0.7518...) and hold lengths.
TEST_F(ReductionEditorTest, PanelShowsWhatSoundsAtTheStepsOfModeAndDivider) {
  open();
  ReductionEditor& e = editor();
  constexpr int32_t kFrames = 256;
  // A rising ramp: every frame a different sample, so a held capture shows as a run.
  auto render = [&](float modeValue, float dividerValue) {
    effect->deactivate();
    hostSets(ReductionEffect::mode, modeValue);
    hostSets(ReductionEffect::bitDepth, 1.0f);
    hostSets(ReductionEffect::sampleDivider, dividerValue);
    hostSets(ReductionEffect::mixLevel, 1.0f);
    hostSets(ReductionEffect::outputLevel, 1.0f);
    std::vector<float> left(kFrames), right(kFrames), outLeft(kFrames), outRight(kFrames);
    for (int32_t i = 0; i < kFrames; ++i) left[i] = right[i] = float(i + 1) / 1024.0f;
    float* in[2] = {left.data(), right.data()};
    float* out[2] = {outLeft.data(), outRight.data()};
    effect->processReplace(in, out, kFrames);
    return outLeft;
  };
  auto display = [&](int32_t index) {
    char text[65] = "";
    request(7, index, 0, text);
    return std::string(text);
  };
  const char* const modeTexts[] = {"I", "II", "III", "IV"};
  for (float v : {0.250626564f, 0.501253128f, 0.751879692f, 0.0f, 1.0f / 3, 1.0f}) {
    SCOPED_TRACE(testing::Message() << "mode " << v);
    const std::vector<float> heard = render(v, 0.5f);
    std::vector<float> lit = buttonValues();
    const auto litButton = std::find(lit.begin(), lit.end(), 1.0f) - lit.begin();
    ASSERT_LT(litButton, ReductionEditor::kModeCount);
    EXPECT_EQ(std::count(lit.begin(), lit.end(), 1.0f), 1);
    EXPECT_EQ(display(ReductionEffect::mode), modeTexts[litButton]);
    // The lit button's own value sounds the same.
    EXPECT_EQ(render(float(litButton) * 0.33333334f, 0.5f), heard);
  }
  for (float v : {0.176776692f, 0.707106769f, 0.960143209f, 0.0f, 1.0f}) {
    SCOPED_TRACE(testing::Message() << "divider " << v);
    const std::vector<float> heard = render(0.0f, v);
    const std::string shown = text(e.dividerEntry);
    EXPECT_EQ(display(ReductionEffect::sampleDivider), shown);
    // Mode I holds the first capture for one hold period.
    const int32_t run = int32_t(
        std::find_if(heard.begin(), heard.end(), [&](float x) { return x != heard[0]; }) -
        heard.begin());
    EXPECT_EQ(std::to_string(run), shown);
  }
}

// Typed values: what the parameter becomes, what the entry then shows, and the host told
// with query 0 (or, for a text that holds no number, nothing changed and the value's text
// shown again).
TEST_F(ReductionEditorTest, TypedValues) {
  open();
  const struct {
    int32_t parameter;
    const char* typed;
    float value;  // NaN: unchanged
    const char* shown;
  } cases[] = {
      {1, "7", 0.29166669f, "7.0 bits"},
      {1, "3,5", 0.14583334f, "3.5 bits"},
      {1, "30", 1.0f, "24.0 bits"},
      {1, "-5", 0.0f, "0.0 bits"},
      {1, "abc", kNaN, "0.0 bits"},
      {2, "17", 0.5f, "17"},
      {2, "100", 1.0f, "65"},
      {2, "0", 0.0f, "1"},
      {2, "0.5", 0.0f, "1"},
      {2, "8", -1.0f, "8"},
      {3, "50%", 0.5f, "50%"},
      {3, "150", 1.0f, "100%"},
      {3, "-3", 0.0f, "0%"},
      {3, "", kNaN, "0%"},
      {4, "12,5 %", 0.125f, "13%"},
      {4, "bits", kNaN, "13%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.typed + "\"");
    ReductionEditor& e = editor();
    TextEntry* entries[] = {nullptr, e.depthEntry, e.dividerEntry, e.mixEntry, e.outputEntry};
    const float before = parameter(c.parameter);
    host.queries.clear();
    type(entries[c.parameter], c.typed);
    EXPECT_EQ(text(entries[c.parameter]), c.shown);
    if (std::isnan(c.value)) {
      EXPECT_EQ(parameter(c.parameter), before);
      EXPECT_TRUE(host.queries.empty());
    } else {
      if (c.value >= 0.0f) {
        EXPECT_EQ(parameter(c.parameter), c.value);
      }
      ASSERT_EQ(host.queries.size(), 1u);
      EXPECT_EQ(host.queries[0].code, 0);
      EXPECT_EQ(host.queries[0].index, c.parameter);
      EXPECT_EQ(host.queries[0].opt, parameter(c.parameter));
    }
  }
}

// The entry holds up to 255 characters; the editor reads all of them, so the number at the
// end of a long text is the one that counts.
TEST_F(ReductionEditorTest, LongTypedTextsAreReadWhole) {
  open();
  // 253 zeros and the digit: the 254 characters an entry keeps.
  for (size_t zeros : {126u, 127u, 128u, 200u, 253u}) {
    hostSets(1, 0.5f);
    type(editor().depthEntry, std::string(zeros, '0') + "7");
    EXPECT_EQ(parameter(1), 0.29166669f) << zeros;
    EXPECT_EQ(text(editor().depthEntry), "7.0 bits") << zeros;
  }
}

// A wheel notch over each knob and fader, handed on by the host (request 50) or taken by the
// editor's own window: that control's parameter changes and no other, the host hears it
// with query 0 under that parameter's index, and the entry above the control shows it.
TEST_F(ReductionEditorTest, AWheelNotchOverEachKnobAndFaderTurnsItsOwnParameter) {
  enum Route { forwarded, ownWindow };
  const struct {
    int32_t parameter;
    float notches;
    MouseState keys;
    float after;  // from the default program: 0.5, 0, 1, 1
    const char* shown;
  } cases[] = {
      {1, 1.0f, 0, 0.5f + 0.041666668f, "13.0 bits"},
      {1, -2.0f, 0, 0.5f - 2 * 0.041666668f, "10.0 bits"},
      {1, 1.0f, kMouseShift, 0.5f + 0.0041666669f, "12.1 bits"},
      {2, 1.0f, 0, 0.015625f, "1"},
      {2, 32.0f, 0, 0.5f, "17"},
      {3, -1.0f, 0, 0.9f, "90%"},
      {3, -1.0f, kMouseShift, 0.99f, "99%"},
      {4, -1.0f, 0, 0.9f, "90%"},
      {4, -2.0f, 0, 0.8f, "80%"},
  };
  float program[5];
  for (int32_t i = 0; i < 5; ++i) program[i] = parameter(i);
  for (Route route : {forwarded, ownWindow}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << (route == forwarded ? "forwarded" : "own window")
                                      << ", parameter " << c.parameter << ", " << c.notches);
      for (int32_t i = 0; i < 5; ++i) hostSets(i, program[i]);
      open();
      ReductionEditor& e = editor();
      Control* const controls[] = {nullptr, e.depthKnob, e.dividerKnob, e.mixFader,
                                   e.outputFader};
      TextEntry* const entries[] = {nullptr, e.depthEntry, e.dividerEntry, e.mixEntry,
                                    e.outputEntry};
      float before[5];
      for (int32_t i = 0; i < 5; ++i) before[i] = parameter(i);
      host.queries.clear();
      headless::setPointer(screen(centre(controls[c.parameter]->getSize())), c.keys);
      if (route == forwarded) {
        EXPECT_EQ(request(50, kWheelRequestIndex, kWheelRequestValue, nullptr,
                          c.notches),
                  1);
      } else {
        headless::sendWheel(window(), c.notches);
      }
      headless::setPointerState(0);
      for (int32_t i = 0; i < 5; ++i) {
        if (i == c.parameter) {
          EXPECT_NEAR(parameter(i), c.after, 1e-6);
        } else {
          EXPECT_EQ(parameter(i), before[i]) << "parameter " << i;
        }
      }
      EXPECT_EQ(host.queries, (Queries{{0, c.parameter, parameter(c.parameter)}}));
      EXPECT_EQ(controls[c.parameter]->getValue(), parameter(c.parameter));
      EXPECT_EQ(text(entries[c.parameter]), c.shown);
      close();
    }
  }
  // Away from the controls neither route takes the turn.
  open();
  host.queries.clear();
  headless::setPointerPosition(screen(Point{5, 205}));
  EXPECT_EQ(request(50, kWheelRequestIndex, kWheelRequestValue, nullptr, 1.0f),
            0);
  headless::sendWheel(window(), 1.0f);
  EXPECT_TRUE(host.queries.empty());
}

// A tap: the window delivers the press, but the button is already up when the press is
// handled (a touchpad tap, a tablet, remote desktop, a busy host). It does what a held
// click does; a drag it starts ends after its first pass.
TEST_F(ReductionEditorTest, ATapWhoseReleaseCameFirstActsAsAClick) {
  const Rect depth{29, 90, 61, 122};
  const Rect mix{157, 45, 183, 192};
  const Rect output{117, 45, 143, 192};
  const struct {
    const char* name;
    Point at;
    MouseState keys;     // held while the press is handled; the left button never is
    MouseState button;   // the button the window delivered
    int32_t preset;      // parameter set to 0.25 before the tap; -1 none
    int32_t parameter;   // what should change; -1 nothing
    float value;
    bool gesture;
  } cases[] = {
      {"mode III", {54, 38}, 0, kMouseLeft, -1, 0, 0.6666667f, false},
      {"mode IV", {71, 38}, 0, kMouseLeft, -1, 0, 1.0f, false},
      {"mix fader jumps to the pointer", {170, 117}, 0, kMouseLeft, -1, 3, 0.5f, true},
      {"output fader near the bottom", {130, 177}, 0, kMouseLeft, -1, 4, 0.0f, true},
      {"depth knob jumps to the angle", {depth.left, 106}, 0, kMouseLeft, -1, 1,
       0.16666667f, true},
      {"Ctrl+tap resets the mix fader", centre(mix), kMouseControl, kMouseLeft, 3, 3, 1.0f,
       false},
      {"Ctrl+tap resets the output fader", centre(output), kMouseControl, kMouseLeft, 4, 4, 1.0f,
       false},
      {"Ctrl+tap resets the depth knob", centre(depth), kMouseControl, kMouseLeft, 1, 1, 0.5f,
       false},
      {"a right tap is no left click", {54, 38}, 0, kMouseRight, -1, -1, 0, false},
      {"a middle tap is no left click", centre(mix), 0, kMouseMiddle, -1, -1, 0, false},
  };
  float program[5];
  for (int32_t i = 0; i < 5; ++i) program[i] = parameter(i);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int32_t i = 0; i < 5; ++i) hostSets(i, program[i]);
    open();
    if (c.preset >= 0) {
      hostSets(c.preset, 0.25f);
      idle();  // drawn there, so that the reset is a change to show
    }
    float before[5];
    for (int32_t i = 0; i < 5; ++i) before[i] = parameter(i);
    host.queries.clear();
    headless::setPointer(screen(c.at), c.keys);
    headless::sendButtonDown(window(), c.at, c.button);
    headless::setPointerState(0);
    for (int32_t i = 0; i < 5; ++i) {
      if (i == c.parameter) {
        EXPECT_NEAR(parameter(i), c.value, 1e-6);
      } else {
        EXPECT_EQ(parameter(i), before[i]) << "parameter " << i;
      }
    }
    Queries expected;
    if (c.gesture) expected.push_back({43, c.parameter, 0.0f});
    if (c.parameter >= 0) expected.push_back({0, c.parameter, parameter(c.parameter)});
    if (c.gesture) expected.push_back({44, c.parameter, 0.0f});
    EXPECT_EQ(host.queries, expected);
    close();
  }

  // The entry opens its edit box; the about screen opens, and closes with the next tap.
  open();
  ReductionEditor& e = editor();
  headless::setPointer(screen(centre(e.mixEntry->getSize())), 0);
  headless::sendButtonDown(window(), centre(e.mixEntry->getSize()), kMouseLeft);
  ASSERT_NE(headless::findEditBox(window()), nullptr);
  EXPECT_EQ(e.frame->getFocusView(), e.mixEntry);
  const Point title{147, 17};
  headless::setPointer(screen(title), 0);
  headless::sendButtonDown(window(), title, kMouseLeft);
  EXPECT_EQ(headless::findEditBox(window()), nullptr);
  EXPECT_NE(e.frame->getModalView(), nullptr);
  headless::sendButtonDown(window(), title, kMouseLeft);
  EXPECT_EQ(e.frame->getModalView(), nullptr);
}

TEST_F(ReductionEditorTest, CloseAndOpenMakeEverythingNew) {
  for (int round = 0; round < 3; ++round) {
    open();
    ReductionEditor& e = editor();
    EXPECT_EQ(parent.children.size(), 1u);
    ASSERT_EQ(e.frame->viewCount(), 13);
    // A mark the editor never sets: new controls do not carry it.
    for (int32_t i = 0; i < 13; ++i) {
      auto* control = static_cast<Control*>(e.frame->viewAt(i));
      EXPECT_EQ(control->getMin(), 0.0f) << round << " " << i;
      control->setMin(-0.25f);
    }
    close();
    EXPECT_EQ(e.frame, nullptr);
    for (ToggleButton* b : e.modeButtons) EXPECT_EQ(b, nullptr);
    EXPECT_EQ(e.depthKnob, nullptr);
    EXPECT_EQ(e.dividerKnob, nullptr);
    EXPECT_EQ(e.mixFader, nullptr);
    EXPECT_EQ(e.outputFader, nullptr);
    EXPECT_EQ(e.depthEntry, nullptr);
    EXPECT_EQ(e.dividerEntry, nullptr);
    EXPECT_EQ(e.mixEntry, nullptr);
    EXPECT_EQ(e.outputEntry, nullptr);
    EXPECT_TRUE(parent.children.empty());
    // Closed: changes reach the effect and leave no trace in the editor until it opens.
    hostSets(1, 0.25f * float(round + 1) / 3);
    hostSets(0, 1.0f);
    EXPECT_EQ(
        request(50, kWheelRequestIndex, kWheelRequestValue, nullptr, 1.0f), 0);
    idle();
    open();
    EXPECT_EQ(text(editor().depthEntry), formatBits(0.25f * float(round + 1) / 3).text);
    EXPECT_EQ(buttonValues(), (std::vector<float>{0, 0, 0, 1}));
    close();
  }
  // Opening twice without closing replaces the panel.
  open();
  open();
  EXPECT_EQ(parent.children.size(), 1u);
  EXPECT_EQ(editor().frame->viewCount(), 13);
}

// An entry still open for typing commits when the host closes the editor, and when it
// destroys the effect with the editor open: the value reaches the effect and the host.
TEST_F(ReductionEditorTest, AnOpenEntryCommitsOnCloseAndOnDestruction) {
  open();
  startTyping(editor().depthEntry, "7");
  close();
  EXPECT_EQ(parameter(1), 0.29166669f);
  EXPECT_EQ(host.queries, (Queries{{0, 1, 0.29166669f}}));
  EXPECT_EQ(editor().frame, nullptr);

  open();
  startTyping(editor().mixEntry, "25");
  host.queries.clear();
  effect.reset();
  EXPECT_EQ(host.queries, (Queries{{0, 3, 0.25f}}));
}

// Automation arrives on the audio thread: it never touches a control there; the next idle
// call on the user-interface thread shows the effect's value.
TEST_F(ReductionEditorTest, ChangesFromAnotherThreadShowAtTheNextIdle) {
  open();
  ReductionEditor& e = editor();
  idle();
  std::thread audio([&] {
    hostSets(2, 0.5f);
    hostSets(0, 0.4f);
  });
  audio.join();
  EXPECT_EQ(parameter(2), 0.5f);
  EXPECT_EQ(e.dividerKnob->getValue(), 0.0f);
  EXPECT_EQ(text(e.dividerEntry), "1");
  EXPECT_TRUE(e.updatePending);
  idle();
  EXPECT_EQ(e.dividerKnob->getValue(), 0.5f);
  EXPECT_EQ(text(e.dividerEntry), "17");
  EXPECT_EQ(buttonValues(), (std::vector<float>{0, 1, 0, 0}));
  // Drawn in that same idle call.
  EXPECT_FALSE(e.dividerEntry->needsRedraw());
}

// The audio thread automates all the time while the user opens, idles and closes: no data
// race (ThreadSanitizer), and the editor ends showing the last values.
TEST_F(ReductionEditorTest, AutomationWhileOpeningAndClosing) {
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    for (int i = 0; !stop.load(std::memory_order_relaxed); ++i) {
      hostSets(i % 5, float(i % 101) / 100.0f);
    }
  });
  for (int round = 0; round < 20; ++round) {
    open();
    for (int i = 0; i < 5; ++i) idle();
    close();
  }
  stop = true;
  audio.join();
  open();
  idle();
  EXPECT_EQ(editor().depthKnob->getValue(), parameter(1));
  EXPECT_EQ(text(editor().mixEntry), formatPercent(parameter(3)).text);
}

// Hostile values from the host: every text and position stays defined (UBSan) and the panel
// draws.
TEST_F(ReductionEditorTest, HostileHostValues) {
  open();
  const float values[] = {kNaN,
                          kInf,
                          -kInf,
                          1e30f,
                          -1e30f,
                          -1.0f,
                          2.0f,
                          std::numeric_limits<float>::max(),
                          std::numeric_limits<float>::denorm_min()};
  for (float v : values) {
    for (int32_t index = 0; index < 5; ++index) hostSets(index, v);
    idle();
    editor().redrawAll(nullptr);
    for (const std::string& t : entryTexts()) EXPECT_LT(t.size(), 32u) << v;
  }
  hostSets(1, kNaN);
  hostSets(2, kNaN);
  hostSets(3, kNaN);
  EXPECT_EQ(entryTexts()[0], "nan bits");
  EXPECT_EQ(entryTexts()[1], "1");
  EXPECT_EQ(entryTexts()[2], "0%");
  hostSets(1, 1e30f);
  hostSets(3, -kInf);
  EXPECT_EQ(entryTexts()[0], "2.4e+31 bits");
  EXPECT_EQ(entryTexts()[2], "-2147483648%");
}

}  // namespace

// With a comma-decimal locale in the host's process, the entries, the effect's display
// texts and the typed values are as in the C locale.
TEST_F(ReductionEditorTest, TheHostsLocaleChangesNoText) {
  const std::string saved = setlocale(LC_NUMERIC, nullptr);
  setenv("LOCPATH", BRAKKEL_LOCALE_DIR, 1);
  ASSERT_NE(setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
  char probe[16];
  snprintf(probe, sizeof probe, "%.1f", 0.5);
  ASSERT_STREQ(probe, "0,5");
  request(2, 0, 3);
  open();
  EXPECT_EQ(entryTexts(), (std::vector<std::string>{"4.0 bits", "6", "100%", "100%"}));
  char display[32] = {0};
  request(7, 1, 0, display);
  EXPECT_STREQ(display, "4.0");
  for (const char* typed : {"3.5", "3,5"}) {
    hostSets(1, 0.5f);
    type(editor().depthEntry, typed);
    EXPECT_EQ(parameter(1), 3.5f * 0.041666668f) << typed;
    EXPECT_EQ(text(editor().depthEntry), "3.5 bits") << typed;
    request(7, 1, 0, display);
    EXPECT_STREQ(display, "3.5");
  }
  setlocale(LC_NUMERIC, saved.c_str());
}

// ---- pictures ---------------------------------------------------------------------------

namespace pictures {

// The block a knob shows for a frame of the strip: the panel under it with the frame drawn
// through its white surround.
std::vector<uint32_t> knobBlock(Point origin, int32_t frameIndex) {
  Bitmap* panel = new Bitmap(kBitmapBackground);
  Bitmap* strip = new Bitmap(kBitmapKnobStrip);
  OffscreenCanvas canvas(nullptr, 32, 32, colorBlack);
  panel->draw(&canvas, Rect{0, 0, 32, 32}, origin);
  strip->drawTransparent(&canvas, Rect{0, 0, 32, 32}, Point{0, 32 * frameIndex});
  std::vector<uint32_t> out(32 * 32);
  canvas.readPixels(Rect{0, 0, 32, 32}, out.data());
  panel->release();
  strip->release();
  return out;
}

std::vector<uint32_t> windowBlock(headless::VirtualWindow* w, const Rect& r) {
  std::vector<uint32_t> out;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    for (int32_t x = r.left; x < r.right; ++x) out.push_back(w->surface->pixel(x, y));
  }
  return out;
}

}  // namespace pictures

TEST_F(ReductionEditorTest, KnobsAndFadersShowTheDefaultProgram) {
  open();
  headless::VirtualWindow* w = window();
  // The depth knob at 0.5 shows the middle frame of 63, the divider knob at 0 the first.
  EXPECT_EQ(pictures::windowBlock(w, Rect{29, 90, 61, 122}),
            pictures::knobBlock(Point{29, 90}, 31));
  EXPECT_EQ(pictures::windowBlock(w, Rect{29, 160, 61, 192}),
            pictures::knobBlock(Point{29, 160}, 0));
  EXPECT_NE(pictures::windowBlock(w, Rect{29, 90, 61, 122}),
            pictures::knobBlock(Point{29, 90}, 30));
  // Both faders at the top: the handle (27 high) covers rows 45 to 71, and below it the
  // track shows the panel unchanged.
  Bitmap* panel = new Bitmap(kBitmapBackground);
  OffscreenCanvas canvas(nullptr, 198, 214, colorBlack);
  panel->draw(&canvas, Rect{0, 0, 198, 214}, Point{0, 0});
  panel->release();
  for (const Rect& fader : {Rect{157, 45, 183, 192}, Rect{117, 45, 143, 192}}) {
    int32_t changedTop = 0;
    int32_t changedBelow = 0;
    for (int32_t y = fader.top; y < fader.bottom; ++y) {
      for (int32_t x = fader.left; x < fader.right; ++x) {
        uint32_t panelPixel = 0;
        canvas.readPixels(Rect{x, y, x + 1, y + 1}, &panelPixel);
        if (w->surface->pixel(x, y) == panelPixel) continue;
        (y < fader.top + 27 ? changedTop : changedBelow)++;
      }
    }
    EXPECT_GT(changedTop, 100) << fader.left;
    EXPECT_EQ(changedBelow, 0) << fader.left;
  }
}

// What an idle call draws, seen on a window painted over with a colour the panel never
// shows: with nothing changed, nothing; after a "Bit Depth" change, the depth knob and its
// entry and nothing else.
TEST_F(ReductionEditorTest, IdleRedrawsOnlyWhatChanged) {
  open();
  idle();
  headless::VirtualWindow* w = window();
  constexpr Color kMark{255, 0, 255, 0};
  const auto touched = [&] {
    Rect r{1000, 1000, -1, -1};
    for (int32_t y = 0; y < w->surface->height(); ++y) {
      for (int32_t x = 0; x < w->surface->width(); ++x) {
        if (w->surface->colorAt(x, y) == kMark) continue;
        r = Rect{std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1),
                 std::max(r.bottom, y + 1)};
      }
    }
    return r;
  };
  w->surface->fill(kMark);
  const int32_t copiesBefore = w->surface->blockCopiesIn;
  const int32_t drawingsBefore = w->surface->otherDrawingsIn;
  idle();
  EXPECT_EQ(touched(), (Rect{1000, 1000, -1, -1}));
  EXPECT_EQ(w->surface->blockCopiesIn, copiesBefore);
  EXPECT_EQ(w->surface->otherDrawingsIn, drawingsBefore);

  hostSets(1, 0.75f);
  idle();
  // The knob arrives in one block copy of its rectangle; the entry draws its box, outline and
  // text straight onto the window.
  EXPECT_EQ(w->surface->blockCopiesIn, copiesBefore + 1);
  EXPECT_EQ(w->surface->lastBlockCopy, (Rect{29, 90, 61, 122}));
  EXPECT_GT(w->surface->otherDrawingsIn, drawingsBefore);
  // Everything drawn lies in the knob (29, 90, 61, 122: its block) or the entry (25, 71, 64,
  // 82: its outline, right and bottom edge included), and both were drawn whole.
  int32_t knobLeft = 0;
  int32_t entryLeft = 0;
  int32_t drawnOutside = 0;
  for (int32_t y = 0; y < w->surface->height(); ++y) {
    for (int32_t x = 0; x < w->surface->width(); ++x) {
      const bool drawn = w->surface->colorAt(x, y) != kMark;
      if (x >= 29 && x < 61 && y >= 90 && y < 122) {
        knobLeft += drawn ? 0 : 1;
      } else if (x >= 25 && x <= 64 && y >= 71 && y <= 82) {
        entryLeft += drawn ? 0 : 1;
      } else {
        drawnOutside += drawn ? 1 : 0;
      }
    }
  }
  EXPECT_EQ(knobLeft, 0);
  EXPECT_EQ(entryLeft, 0);
  EXPECT_EQ(drawnOutside, 0);
}

// Golden images of the headless editor: each program, the about screen open, an entry open
// for typing. Expected pictures in tests/conformance/editor_expected/; refresh with
//   BRAKKEL_UPDATE_EXPECTED=1 ctest -R EditorPictures   (native tree)
// and look at every changed one. Each run writes the picture to
// gui-conformance/headless/editor_<name>.png in the build tree, and a mismatch
// <name>.diff.png beside it.
struct PictureCase {
  const char* name;
  int32_t program;
  // A click once the panel is painted; (-1, -1): none.
  Point click;
  // Typed into the edit box the click opened; null: nothing.
  const char* typed;
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

const PictureCase kPictureCases[] = {
    {"program_0_default", 0, {-1, -1}, nullptr},
    {"program_1_80s_atmo", 1, {-1, -1}, nullptr},
    {"program_2_lofi", 2, {-1, -1}, nullptr},
    {"program_3_artefacts", 3, {-1, -1}, nullptr},
    {"program_4_imperial_code", 4, {-1, -1}, nullptr},
    // The hot area over the title opens the credits over the whole panel.
    {"about_screen_open", 0, {150, 17}, nullptr},
    // The depth entry's edit box, open with a value typed and not yet committed.
    {"entry_open_for_typing", 0, {44, 76}, "7,5"},
};

class EditorPictures : public ReductionEditorTest,
                       public ::testing::WithParamInterface<PictureCase> {};

TEST_P(EditorPictures, MatchTheExpectedImage) {
  const PictureCase& c = GetParam();
  request(2, 0, c.program);
  open();
  if (c.click.x >= 0) click(c.click);
  if (c.typed != nullptr) {
    headless::VirtualWindow* box = headless::findEditBox(window());
    ASSERT_NE(box, nullptr);
    headless::typeInto(box, c.typed);
  }
  idle();
  headless::VirtualWindow* w = window();
  ASSERT_NE(w, nullptr);
  // The panel with an open edit box over it, as the screen shows them.
  Picture shown;
  shown.width = w->surface->width();
  shown.height = w->surface->height();
  shown.pixels.assign(w->surface->data(), w->surface->data() + shown.width * shown.height);
  if (headless::VirtualWindow* box = headless::findEditBox(w)) {
    for (int32_t y = 0; y < box->surface->height(); ++y) {
      for (int32_t x = 0; x < box->surface->width(); ++x) {
        shown.pixels[size_t(box->bounds.top + y) * size_t(shown.width) +
                     size_t(box->bounds.left + x)] = box->surface->pixel(x, y);
      }
    }
  }
  const std::string dump = outputDir() + "/editor_" + c.name + ".png";
  writePng(dump.c_str(), shown.width, shown.height, shown.pixels.data());
  compareWithExpected(c.name, shown, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, EditorPictures, ::testing::ValuesIn(kPictureCases),
                         [](const ::testing::TestParamInfo<PictureCase>& param) {
                           return std::string(param.param.name);
                         });
