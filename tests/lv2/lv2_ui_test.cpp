// The LV2 UI's adapter over virtual windows, driven the way LV2 hosts drive it: features
// offered or not, port values from the host (also hostile ones), the user's changes going
// back as port writes with touch gestures, several panels, many opens and closes. What the
// panel shows is compared with the effect's own editor showing the expected values, so "as
// the editor shows them" is checked pixel for pixel.
#include <gtest/gtest.h>
#include <math.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "editor/ReductionEditor.h"
#include "effect/ParameterUnits.h"
#include "effect/ReductionEffect.h"
#include "gui/Frame.h"
#include "gui/platform/headless/Headless.h"
#include "lv2/BrakkelLv2.h"
#include "lv2/BrakkelUi.h"
#include "lv2/UiTurtle.h"
#include "tests/conformance/golden_pictures.h"

namespace {

using brakkellv2::firstControl;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr Point kParentOrigin{400, 300};

enum Param : uint32_t { kMode = 0, kBits, kDivider, kMix, kOutput };

struct Write {
  uint32_t port;
  float value;
};
struct Touch {
  uint32_t port;
  bool grabbed;
};

// What a host records of one UI.
struct Host {
  std::vector<Write> writes;
  std::vector<Touch> touches;
  std::vector<std::pair<int, int>> sizes;
  // Anything but 0-protocol floats of 4 bytes counts as a fault of the UI.
  int badWrites = 0;

  static void write(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol,
                    const void* buffer) {
    Host* host = static_cast<Host*>(controller);
    if (size != sizeof(float) || protocol != 0 || buffer == nullptr) {
      ++host->badWrites;
      return;
    }
    float v;
    memcpy(&v, buffer, sizeof v);
    host->writes.push_back({port, v});
  }
  static void touch(LV2UI_Feature_Handle handle, uint32_t port, bool grabbed) {
    static_cast<Host*>(handle)->touches.push_back({port, grabbed});
  }
  static int resize(LV2UI_Feature_Handle handle, int width, int height) {
    static_cast<Host*>(handle)->sizes.push_back({width, height});
    return 0;
  }
};

Picture shown(headless::VirtualWindow* w) {
  Picture p;
  p.width = w->surface->width();
  p.height = w->surface->height();
  p.pixels.assign(w->surface->data(), w->surface->data() + p.width * p.height);
  if (headless::VirtualWindow* box = headless::findEditBox(w)) {
    for (int32_t y = 0; y < box->surface->height(); ++y) {
      for (int32_t x = 0; x < box->surface->width(); ++x) {
        p.pixels[size_t(box->bounds.top + y) * size_t(p.width) + size_t(box->bounds.left + x)] =
            box->surface->pixel(x, y);
      }
    }
  }
  return p;
}

// The effect's own editor showing the given port values (units), as a host's generic
// controls would set them: the picture the panel must equal.
Picture editorShowing(const float (&units)[ReductionEffect::kParameterCount]) {
  headless::VirtualWindow parent;
  ReductionEffect effect(nullptr);
  for (int32_t i = 0; i < ReductionEffect::kParameterCount; ++i) {
    effect.setParameter(i, units::normalisedFromUnit(i, units[i]));
  }
  if (effect.editor == nullptr) new ReductionEditor(&effect);
  auto* editor = static_cast<ReductionEditor*>(effect.editor);
  editor->open(&parent);
  auto* window = headless::virtualWindow(editor->frame->getWindow());
  headless::updateWindow(window);
  Picture p = shown(window);
  editor->close();
  return p;
}

bool samePicture(const Picture& a, const Picture& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

// One UI instance in a virtual parent window.
class Ui {
 public:
  struct Offer {
    bool parent = true;
    bool touch = true;
    bool resize = true;
    bool write = true;
  };

  Ui() : Ui(Offer()) {}
  explicit Ui(Offer offer) {
    parent_.screenOrigin = kParentOrigin;
    touch_ = {&host, Host::touch};
    resize_ = {&host, Host::resize};
    std::vector<const LV2_Feature*> features;
    if (offer.parent) features.push_back(&parentFeature_);
    if (offer.touch) features.push_back(&touchFeature_);
    if (offer.resize) features.push_back(&resizeFeature_);
    features.push_back(&unknownFeature_);
    features.push_back(nullptr);
    handle_ =
        d()->instantiate(d(), brakkellv2::kPluginUri, "/nowhere/brakkel.lv2/",
                         offer.write ? Host::write : nullptr, &host, &widget_, features.data());
  }
  ~Ui() { cleanup(); }
  void cleanup() {
    if (handle_) d()->cleanup(handle_);
    handle_ = nullptr;
  }

  static const LV2UI_Descriptor* d() { return brakkellv2::uiDescriptor(); }
  LV2UI_Handle handle() const { return handle_; }
  headless::VirtualWindow* window() const { return static_cast<headless::VirtualWindow*>(widget_); }
  headless::VirtualWindow& parent() { return parent_; }

  void portEvent(uint32_t port, float value, uint32_t protocol = 0, uint32_t size = sizeof(float)) {
    d()->port_event(handle_, port, size, protocol, &value);
  }
  void control(Param p, float value) { portEvent(firstControl + p, value); }
  int idle() {
    auto* idle =
        static_cast<const LV2UI_Idle_Interface*>(d()->extension_data(LV2_UI__idleInterface));
    return idle->idle(handle_);
  }
  Picture picture() {
    headless::updateWindow(window());
    idle();
    return shown(window());
  }
  // A press in the panel, held for steps reads of the button while it moves to `to`.
  void press(Point where, MouseState button = kMouseLeft, Point to = {-1, -1}, int steps = 3) {
    if (to.x < 0) to = where;
    headless::sendPress(window(), where, button, to, steps);
  }
  void typeInEntry(Point entry, const char* text) {
    press(entry);
    headless::VirtualWindow* box = headless::findEditBox(window());
    ASSERT_NE(box, nullptr);
    headless::typeInto(box, text);
    headless::pressReturn(box);
    // Hosts idle between one action of the user and the next.
    idle();
  }
  // The values the host last heard for each control port, starting from `start`.
  void heard(float (&units)[ReductionEffect::kParameterCount]) const {
    for (const Write& w : host.writes) units[w.port - firstControl] = w.value;
  }

  Host host;

 private:
  headless::VirtualWindow parent_;
  LV2UI_Touch touch_;
  LV2UI_Resize resize_;
  LV2_Feature parentFeature_{LV2_UI__parent, &parent_};
  LV2_Feature touchFeature_{LV2_UI__touch, &touch_};
  LV2_Feature resizeFeature_{LV2_UI__resize, &resize_};
  LV2_Feature unknownFeature_{"urn:nowhere:feature", nullptr};
  LV2UI_Handle handle_ = nullptr;
  LV2UI_Widget widget_ = nullptr;
};

constexpr Point kDepthKnob{45, 106};
constexpr Point kDividerKnob{45, 176};
constexpr Point kDepthEntry{44, 76};
constexpr Point kDividerEntry{44, 146};
constexpr Point kMixEntry{163, 36};
constexpr Point kMixFader{170, 60};
constexpr Point kModeButtonIII{54, 38};

// Program "Default" in port units: what a host sets first.
constexpr float kDefaults[ReductionEffect::kParameterCount] = {1, 12, 1, 100, 100};

TEST(Lv2UiTurtle, DeclaresAnX11UiWithItsFeaturesLinkedFromThePlugin) {
  const std::string t = brakkellv2::uiDeclaration();
  EXPECT_NE(
      t.find(std::string("<") + brakkellv2::kPluginUri + ">\n\tui:ui <" + brakkellv2::kUiUri + ">"),
      std::string::npos);
  for (const char* needed : {"a ui:X11UI", "ui:binary <brakkel_ui.so>",
                             "lv2:requiredFeature ui:parent , ui:idleInterface", "ui:noUserResize",
                             "lv2:extensionData ui:idleInterface"}) {
    EXPECT_NE(t.find(needed), std::string::npos) << needed;
  }
  EXPECT_STREQ(Ui::d()->URI, brakkellv2::kUiUri);
}

TEST(Lv2Ui, HostsWithoutAParentOrForAnotherPluginGetNull) {
  Ui noParent(Ui::Offer{false, true, true, true});
  EXPECT_EQ(noParent.handle(), nullptr);
  EXPECT_EQ(noParent.window(), nullptr);

  LV2UI_Widget widget = reinterpret_cast<LV2UI_Widget>(1);
  const LV2_Feature nullParent{LV2_UI__parent, nullptr};
  const LV2_Feature* const withNullParent[] = {&nullParent, nullptr};
  EXPECT_EQ(Ui::d()->instantiate(Ui::d(), brakkellv2::kPluginUri, "", Host::write, nullptr, &widget,
                                 withNullParent),
            nullptr);
  EXPECT_EQ(widget, nullptr);
  EXPECT_EQ(Ui::d()->instantiate(Ui::d(), brakkellv2::kPluginUri, "", Host::write, nullptr, &widget,
                                 nullptr),
            nullptr);

  headless::VirtualWindow parent;
  const LV2_Feature parentFeature{LV2_UI__parent, &parent};
  const LV2_Feature* const features[] = {&parentFeature, nullptr};
  EXPECT_EQ(Ui::d()->instantiate(Ui::d(), "urn:another:plugin", "", Host::write, nullptr, &widget,
                                 features),
            nullptr);
  EXPECT_TRUE(parent.children.empty());
  // Null handles reach nothing.
  Ui::d()->port_event(nullptr, firstControl, sizeof(float), 0, &kDefaults[0]);
  Ui::d()->cleanup(nullptr);
}

TEST(Lv2Ui, OpensThePanelInTheParentAndTellsItsSize) {
  Ui ui;
  ASSERT_NE(ui.handle(), nullptr);
  ASSERT_NE(ui.window(), nullptr);
  EXPECT_EQ(ui.window()->parent, &ui.parent());
  ASSERT_EQ(ui.host.sizes.size(), 1u);
  EXPECT_EQ(ui.host.sizes[0], std::make_pair(198, 214));
  EXPECT_EQ(ui.idle(), 0);
  compareWithExpected("program_0_default", ui.picture(), 0);
  EXPECT_TRUE(ui.host.writes.empty());
  EXPECT_EQ(Ui::d()->extension_data("urn:nowhere:extension"), nullptr);
}

// Values a host may send, and the value (in the port's unit) the panel shows for each.
struct HostValue {
  Param param;
  float sent;
  float shown;
};
const HostValue kHostValues[] = {
    {kMode, 3, 3},        {kMode, 2.6f, 3},     {kMode, 0, 1},           {kMode, 9, 4},
    {kMode, kNaN, 1},     {kMode, -kInf, 1},    {kBits, 4, 4},           {kBits, 6.5f, 6.5f},
    {kBits, 100, 24},     {kBits, -3, 0},       {kBits, kNaN, 0},        {kBits, kInf, 24},
    {kBits, -kInf, 0},    {kDivider, 17, 17},   {kDivider, 1e9f, 65},    {kDivider, kNaN, 1},
    {kDivider, -kInf, 1}, {kMix, 50, 50},       {kMix, 150, 100},        {kMix, -1, 0},
    {kOutput, kNaN, 0},   {kOutput, kInf, 100}, {kOutput, 37.5f, 37.5f},
};

TEST(Lv2Ui, HostValuesShowAsTheEditorShowsThemWithinThePortsRange) {
  for (bool beforeFirstPaint : {true, false}) {
    for (const HostValue& v : kHostValues) {
      SCOPED_TRACE(std::to_string(v.param) + " = " + std::to_string(v.sent) +
                   (beforeFirstPaint ? ", before the first paint" : ", after it"));
      Ui ui;
      ASSERT_NE(ui.handle(), nullptr);
      if (!beforeFirstPaint) ui.picture();
      // Two other values first, so that a stuck control shows.
      ui.control(v.param, 2);
      ui.control(v.param, 20);
      ui.control(v.param, v.sent);
      float expected[ReductionEffect::kParameterCount] = {1, 12, 1, 100, 100};
      expected[v.param] = v.shown;
      EXPECT_TRUE(samePicture(ui.picture(), editorShowing(expected)));
      EXPECT_TRUE(ui.host.writes.empty()) << "the host's own values go back to it";
    }
  }
}

TEST(Lv2Ui, EventsItCannotReadChangeNothing) {
  Ui ui;
  ASSERT_NE(ui.handle(), nullptr);
  const Picture before = ui.picture();
  for (uint32_t port :
       {0u, 1u, 2u, 3u, uint32_t(brakkellv2::enabled), brakkellv2::kPortCount, 100u, 0xffffffffu}) {
    ui.portEvent(port, 3);
  }
  for (uint32_t protocol : {1u, 2u, 0x7fffffffu, 0xffffffffu}) {
    ui.portEvent(firstControl + kBits, 3, protocol);
  }
  for (uint32_t size : {0u, 2u, 8u, 0xffffffffu}) ui.portEvent(firstControl + kBits, 3, 0, size);
  Ui::d()->port_event(ui.handle(), firstControl + kBits, sizeof(float), 0, nullptr);
  EXPECT_TRUE(samePicture(ui.picture(), before));
  EXPECT_TRUE(ui.host.writes.empty());
}

// The user's changes reach the host in the ports' units: the panel then looks like the
// editor showing what the host heard.
TEST(Lv2Ui, UserChangesAreWrittenInPortUnits) {
  Ui ui;
  ASSERT_NE(ui.handle(), nullptr);
  for (uint32_t i = 0; i < ReductionEffect::kParameterCount; ++i) {
    ui.portEvent(firstControl + i, kDefaults[i]);
  }
  ui.picture();

  ui.press(kModeButtonIII);
  ASSERT_EQ(ui.host.writes.size(), 1u);
  EXPECT_EQ(ui.host.writes[0].port, firstControl + kMode);
  EXPECT_EQ(ui.host.writes[0].value, 3.0f);

  ui.typeInEntry(kDividerEntry, "17");
  EXPECT_EQ(ui.host.writes.back().port, firstControl + kDivider);
  EXPECT_EQ(ui.host.writes.back().value, 17.0f);
  ui.typeInEntry(kMixEntry, "50%");
  EXPECT_EQ(ui.host.writes.back().port, firstControl + kMix);
  EXPECT_EQ(ui.host.writes.back().value, 50.0f);
  ui.typeInEntry(kDepthEntry, "7");
  EXPECT_EQ(ui.host.writes.back().port, firstControl + kBits);
  EXPECT_NEAR(ui.host.writes.back().value, 7.0f, 1e-5);

  // A drag on the depth knob: one gesture around the writes.
  const size_t before = ui.host.writes.size();
  ui.press(kDepthKnob, kMouseLeft, Point{kDepthKnob.x + 30, kDepthKnob.y - 30}, 12);
  ASSERT_GT(ui.host.writes.size(), before);
  for (size_t i = before; i < ui.host.writes.size(); ++i) {
    EXPECT_EQ(ui.host.writes[i].port, firstControl + kBits);
  }
  ASSERT_EQ(ui.host.touches.size(), 2u);
  EXPECT_EQ(ui.host.touches[0].port, firstControl + kBits);
  EXPECT_TRUE(ui.host.touches[0].grabbed);
  EXPECT_EQ(ui.host.touches[1].port, firstControl + kBits);
  EXPECT_FALSE(ui.host.touches[1].grabbed);

  // Control-click on the mix fader resets it to 100 %.
  ui.press(kMixFader, kMouseLeft | kMouseControl);
  EXPECT_EQ(ui.host.writes.back().port, firstControl + kMix);
  EXPECT_EQ(ui.host.writes.back().value, 100.0f);
  EXPECT_EQ(ui.host.badWrites, 0);

  float heard[ReductionEffect::kParameterCount] = {1, 12, 1, 100, 100};
  ui.heard(heard);
  EXPECT_EQ(heard[kMode], 3.0f);
  EXPECT_TRUE(samePicture(ui.picture(), editorShowing(heard)));
}

// Hosts echo what the UI wrote; the rounded hold length must not move the knob the user left.
TEST(Lv2Ui, TheEchoOfItsOwnWriteMovesNothing) {
  Ui ui;
  ASSERT_NE(ui.handle(), nullptr);
  ui.picture();
  ui.press(kDividerKnob, kMouseLeft, Point{kDividerKnob.x + 20, kDividerKnob.y - 25}, 8);
  ASSERT_FALSE(ui.host.writes.empty());
  const Picture dragged = ui.picture();
  for (const Write& w : ui.host.writes) ui.portEvent(w.port, w.value);
  EXPECT_TRUE(samePicture(ui.picture(), dragged));
}

TEST(Lv2Ui, WorksWithoutTouchResizeOrEvenAWriteFunction) {
  Ui ui(Ui::Offer{true, false, false, false});
  ASSERT_NE(ui.handle(), nullptr);
  ui.picture();
  ui.press(kDepthKnob, kMouseLeft, Point{kDepthKnob.x, kDepthKnob.y - 30}, 6);
  ui.press(kModeButtonIII);
  EXPECT_TRUE(ui.host.writes.empty());
  EXPECT_TRUE(ui.host.touches.empty());
  EXPECT_TRUE(ui.host.sizes.empty());
  float expected[ReductionEffect::kParameterCount] = {3, 12, 1, 100, 100};
  ui.control(kBits, 4);
  expected[kBits] = 4;
  EXPECT_TRUE(samePicture(ui.picture(), editorShowing(expected)));
}

// An entry still open when the host closes the UI commits, and the host hears it.
TEST(Lv2Ui, ClosingWithAnEntryOpenWritesItsValue) {
  Ui ui;
  ASSERT_NE(ui.handle(), nullptr);
  ui.picture();
  ui.press(kDividerEntry);
  headless::VirtualWindow* box = headless::findEditBox(ui.window());
  ASSERT_NE(box, nullptr);
  headless::typeInto(box, "33");
  ui.cleanup();
  ASSERT_FALSE(ui.host.writes.empty());
  EXPECT_EQ(ui.host.writes.back().port, firstControl + kDivider);
  EXPECT_EQ(ui.host.writes.back().value, 33.0f);
  EXPECT_EQ(headless::liveEditBoxes(), 0);
  EXPECT_TRUE(ui.parent().children.empty());
}

// Each panel has its own model: values sent to one show in that one only.
TEST(Lv2Ui, SeveralPanelsAtOnceKeepTheirOwnValues) {
  constexpr int kPanels = 4;
  std::vector<std::unique_ptr<Ui>> uis;
  for (int i = 0; i < kPanels; ++i) {
    uis.push_back(std::make_unique<Ui>());
    ASSERT_NE(uis.back()->handle(), nullptr);
  }
  for (int i = 0; i < kPanels; ++i) uis[i]->control(kDivider, float(10 * i + 1));
  for (int i = 0; i < kPanels; ++i) {
    float expected[ReductionEffect::kParameterCount] = {1, 12, float(10 * i + 1), 100, 100};
    EXPECT_TRUE(samePicture(uis[i]->picture(), editorShowing(expected))) << i;
  }
  uis[1]->press(kModeButtonIII);
  for (int i = 0; i < kPanels; ++i) EXPECT_EQ(uis[i]->host.writes.size(), i == 1 ? 1u : 0u);
}

// Opening and closing many times leaves no window, edit box, font or brush behind, and the
// last panel still works.
TEST(Lv2Ui, OpensAndClosesAnyNumberOfTimes) {
  const int32_t fonts = headless::liveFonts();
  const int32_t brushes = headless::liveBrushes();
  headless::VirtualWindow parent;
  const LV2_Feature parentFeature{LV2_UI__parent, &parent};
  const LV2_Feature* const features[] = {&parentFeature, nullptr};
  Host host;
  for (int i = 0; i < 100; ++i) {
    LV2UI_Widget widget = nullptr;
    LV2UI_Handle ui = Ui::d()->instantiate(Ui::d(), brakkellv2::kPluginUri, "", Host::write, &host,
                                           &widget, features);
    ASSERT_NE(ui, nullptr);
    headless::updateWindow(static_cast<headless::VirtualWindow*>(widget));
    const float bits = float(i % 25);
    Ui::d()->port_event(ui, firstControl + kBits, sizeof bits, 0, &bits);
    if (i % 10 == 0) {
      headless::sendPress(static_cast<headless::VirtualWindow*>(widget), kDepthEntry, kMouseLeft,
                          kDepthEntry, 1);
    }
    Ui::d()->cleanup(ui);
    ASSERT_TRUE(parent.children.empty()) << i;
  }
  EXPECT_EQ(headless::liveEditBoxes(), 0);
  EXPECT_EQ(headless::liveFonts(), fonts);
  EXPECT_EQ(headless::liveBrushes(), brushes);
  EXPECT_EQ(Frame::windowClassUseCount(), 0);
}

// A host that destroys its window before closing the UI (the window system takes the
// panel's window with it) and goes on sending values.
TEST(Lv2Ui, OutlivesTheHostsWindow) {
  Ui ui;
  ASSERT_NE(ui.handle(), nullptr);
  ui.picture();
  headless::destroyWindow(&ui.parent());
  ui.control(kBits, 4);
  ui.control(kMix, kNaN);
  EXPECT_EQ(ui.idle(), 0);
  ui.cleanup();
}

}  // namespace
