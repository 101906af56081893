// brakkel.lv2/brakkel_ui.so as LV2 hosts load it: found through lilv, instantiated through
// suil in an X window of this test's own connection on the build tree's private Xvfb, fed
// port values, driven with xdotool while its idle interface is called. Its window is read
// back from the server and compared with the effect's editor drawn headless for the same
// values. Also: 200 opens and closes leave no window, pixmap or GC on the server and no heap
// behind, and a hostile host (values no port has, ports and protocols that do not exist, its
// window destroyed first) crashes nothing.
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/ui/ui.h>
#include <malloc.h>
#include <spawn.h>
#include <suil/suil.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "editor/ReductionEditor.h"
#include "effect/ParameterUnits.h"
#include "effect/ReductionEffect.h"
#include "gui/Frame.h"
#include "gui/platform/headless/Headless.h"
#include "lv2/BrakkelLv2.h"
#include "lv2/UiTurtle.h"
#include "tests/conformance/golden_pictures.h"
#include "tests/x11/TestDisplay.h"

// Xlib's macros (None, Bool, Status) last, after every header that might use those words.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>

extern char** environ;

namespace {

using brakkellv2::firstControl;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
enum Param : uint32_t { kMode = 0, kBits, kDivider, kMix, kOutput };
using Units = std::array<float, ReductionEffect::kParameterCount>;
constexpr Units kDefaults = {1, 12, 1, 100, 100};

// The effect's editor drawn headless with these port values: what the panel must show.
std::vector<uint32_t> editorShowing(const Units& units) {
  headless::VirtualWindow parent;
  ReductionEffect effect(nullptr);
  for (int32_t i = 0; i < ReductionEffect::kParameterCount; ++i) {
    effect.setParameter(i, units::normalisedFromUnit(i, units[size_t(i)]));
  }
  if (effect.editor == nullptr) new ReductionEditor(&effect);
  auto* editor = static_cast<ReductionEditor*>(effect.editor);
  editor->open(&parent);
  auto* window = headless::virtualWindow(editor->frame->getWindow());
  headless::updateWindow(window);
  std::vector<uint32_t> p(
      window->surface->data(),
      window->surface->data() + window->surface->width() * window->surface->height());
  editor->close();
  return p;
}

struct Write {
  uint32_t port;
  float value;
};
struct Touch {
  uint32_t port;
  bool grabbed;
};

// lilv's view of the bundle, through an LV2_PATH holding only it.
class World {
 public:
  World() {
    world_ = lilv_world_new();
    LilvNode* path = lilv_new_file_uri(world_, nullptr, BRAKKEL_LV2_BUNDLE "/");
    lilv_world_load_bundle(world_, path);
    lilv_node_free(path);
    LilvNode* uri = lilv_new_uri(world_, brakkellv2::kPluginUri);
    plugin_ = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), uri);
    lilv_node_free(uri);
    if (plugin_ != nullptr) uis_ = lilv_plugin_get_uis(plugin_);
  }
  ~World() {
    if (uis_ != nullptr) lilv_uis_free(uis_);
    lilv_world_free(world_);
  }
  LilvWorld* world() const { return world_; }
  const LilvPlugin* plugin() const { return plugin_; }
  // The plug-in's one UI that suil can embed in an X window.
  const LilvUI* ui() const {
    if (uis_ == nullptr) return nullptr;
    LILV_FOREACH(uis, i, uis_) {
      const LilvUI* ui = lilv_uis_get(uis_, i);
      const LilvNode* type = nullptr;
      LilvNode* x11 = lilv_new_uri(world_, LV2_UI__X11UI);
      const bool supported = lilv_ui_is_supported(ui, suil_ui_supported, x11, &type) > 0;
      lilv_node_free(x11);
      if (supported) return ui;
    }
    return nullptr;
  }

 private:
  LilvWorld* world_;
  const LilvPlugin* plugin_ = nullptr;
  LilvUIs* uis_ = nullptr;
};

World& world() {
  static World w;
  return w;
}

// The test's connection and the host windows on it.
class Server {
 public:
  Server() {
    if (useTestDisplay()) display_ = XOpenDisplay(nullptr);
  }
  ~Server() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  Display* display() const { return display_; }
  // A mapped host window at the origin, above everything.
  Window hostWindow(int x, int y) {
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = 0x404040;
    a.event_mask = StructureNotifyMask;
    const Window w = XCreateWindow(display_, DefaultRootWindow(display_), x, y, 198, 214, 0,
                                   CopyFromParent, InputOutput, CopyFromParent,
                                   CWOverrideRedirect | CWBackPixel | CWEventMask, &a);
    XMapRaised(display_, w);
    for (XEvent e;;) {
      XWindowEvent(display_, w, StructureNotifyMask, &e);
      if (e.type == MapNotify) break;
    }
    XSync(display_, False);
    return w;
  }
  std::vector<uint32_t> read(Window w) {
    std::vector<uint32_t> out;
    XSync(display_, False);
    XImage* image = XGetImage(display_, w, 0, 0, 198, 214, AllPlanes, ZPixmap);
    if (image == nullptr) return out;
    for (int y = 0; y < 214; ++y) {
      for (int x = 0; x < 198; ++x) {
        const unsigned long p = XGetPixel(image, x, y);
        out.push_back(uint32_t(((p >> 16) & 0xff) | (p & 0xff00) | ((p & 0xff) << 16)));
      }
    }
    XDestroyImage(image);
    return out;
  }

 private:
  Display* display_ = nullptr;
};

Server& server() {
  static Server s;
  return s;
}

// One UI through suil, as jalv makes it.
class Panel {
 public:
  explicit Panel(Window parent, bool offerParent = true) : parent_(parent) {
    host_ = suil_host_new(write, nullptr, nullptr, nullptr);
    suil_host_set_touch_func(host_, touch);
    const LilvUI* ui = world().ui();
    if (ui == nullptr) return;
    resize_ = {this, resize};
    std::vector<const LV2_Feature*> features;
    if (offerParent) features.push_back(&parentFeature_);
    features.push_back(&resizeFeature_);
    features.push_back(nullptr);
    char* bundle = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_bundle_uri(ui)), nullptr);
    char* binary = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
    instance_ = suil_instance_new(host_, this, LV2_UI__X11UI, brakkellv2::kPluginUri,
                                  lilv_node_as_uri(lilv_ui_get_uri(ui)), LV2_UI__X11UI, bundle,
                                  binary, features.data());
    lilv_free(bundle);
    lilv_free(binary);
    if (instance_ != nullptr) {
      idle_ = static_cast<const LV2UI_Idle_Interface*>(
          suil_instance_extension_data(instance_, LV2_UI__idleInterface));
    }
  }
  ~Panel() {
    close();
    suil_host_free(host_);
  }
  void close() {
    if (instance_ != nullptr) suil_instance_free(instance_);
    instance_ = nullptr;
  }

  SuilInstance* instance() const { return instance_; }
  Window widget() const {
    return instance_ ? Window(reinterpret_cast<uintptr_t>(suil_instance_get_widget(instance_))) : 0;
  }
  int idle() { return idle_ != nullptr ? idle_->idle(suil_instance_get_handle(instance_)) : -1; }
  void portEvent(uint32_t port, float value, uint32_t protocol = 0, uint32_t size = sizeof(float)) {
    suil_instance_port_event(instance_, port, size, protocol, &value);
  }
  void set(const Units& units) {
    for (uint32_t i = 0; i < units.size(); ++i) portEvent(firstControl + i, units[i]);
  }
  // Idles until the panel's window on the server shows `expected` (5 s at most).
  bool shows(const std::vector<uint32_t>& expected) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
      idle();
      if (server().read(widget()) == expected) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }
  // Runs xdotool commands in a process of their own while the host idles, as a host's main
  // loop does (a drag runs inside the panel's idle call).
  bool play(const std::string& commands) {
    const std::string script = "set -e\n" + commands;
    const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
      return false;
    }
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (waitpid(pid, &status, WNOHANG) != pid) {
      if (std::chrono::steady_clock::now() > end) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return false;
      }
      idle();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (int i = 0; i < 10; ++i) {
      idle();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  std::string at(int x, int y) const {
    return "xdotool mousemove --window " + std::to_string(widget()) + " " + std::to_string(x) +
           " " + std::to_string(y) + "\nsleep 0.1\n";
  }

  std::vector<Write> writes;
  std::vector<Touch> touches;
  std::vector<std::pair<int, int>> sizes;
  int badWrites = 0;

 private:
  static void write(SuilController controller, uint32_t port, uint32_t size, uint32_t protocol,
                    const void* buffer) {
    Panel* panel = static_cast<Panel*>(controller);
    if (size != sizeof(float) || protocol != 0 || buffer == nullptr) {
      ++panel->badWrites;
      return;
    }
    float v;
    memcpy(&v, buffer, sizeof v);
    panel->writes.push_back({port, v});
  }
  static void touch(SuilController controller, uint32_t port, bool grabbed) {
    static_cast<Panel*>(controller)->touches.push_back({port, grabbed});
  }
  static int resize(LV2UI_Feature_Handle handle, int width, int height) {
    static_cast<Panel*>(handle)->sizes.push_back({width, height});
    return 0;
  }

  Window parent_;
  SuilHost* host_ = nullptr;
  SuilInstance* instance_ = nullptr;
  const LV2UI_Idle_Interface* idle_ = nullptr;
  LV2UI_Resize resize_{};
  LV2_Feature parentFeature_{LV2_UI__parent, reinterpret_cast<void*>(uintptr_t(parent_))};
  LV2_Feature resizeFeature_{LV2_UI__resize, &resize_};
};

class Lv2UiX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (server().display() == nullptr) GTEST_SKIP() << "no X display";
    ASSERT_NE(world().plugin(), nullptr);
    ASSERT_NE(world().ui(), nullptr) << "lilv finds no X11 UI of the plug-in";
  }
};

TEST_F(Lv2UiX11, LilvFindsTheUiWithItsLibraryAndRequiredFeatures) {
  const LilvUI* ui = world().ui();
  EXPECT_STREQ(lilv_node_as_uri(lilv_ui_get_uri(ui)), brakkellv2::kUiUri);
  char* binary = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
  EXPECT_EQ(std::string(binary), std::string(BRAKKEL_LV2_BUNDLE "/brakkel_ui.so"));
  lilv_free(binary);
  LilvNode* required = lilv_new_uri(world().world(), LV2_CORE__requiredFeature);
  LilvNodes* features =
      lilv_world_find_nodes(world().world(), lilv_ui_get_uri(ui), required, nullptr);
  std::vector<std::string> names;
  LILV_FOREACH(nodes, i, features) names.push_back(lilv_node_as_uri(lilv_nodes_get(features, i)));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{LV2_UI__idleInterface, LV2_UI__parent}));
  lilv_nodes_free(features);
  lilv_node_free(required);
}

TEST_F(Lv2UiX11, AHostOfferingNoParentGetsNoUi) {
  Panel panel(0, false);
  EXPECT_EQ(panel.instance(), nullptr);
}

TEST_F(Lv2UiX11, ShowsTheGoldenPanelAndTheHostsValues) {
  const Window parent = server().hostWindow(40, 40);
  Panel panel(parent);
  ASSERT_NE(panel.instance(), nullptr);
  ASSERT_NE(panel.widget(), 0u);
  ASSERT_EQ(panel.sizes.size(), 1u);
  EXPECT_EQ(panel.sizes[0], std::make_pair(198, 214));
  panel.set(kDefaults);
  int32_t w = 0, h = 0;
  std::vector<uint32_t> golden;
  ASSERT_TRUE(readImageFile(BRAKKEL_EXPECTED_DIR "/program_0_default.png", &w, &h, &golden));
  EXPECT_TRUE(panel.shows(golden));
  panel.portEvent(firstControl + kBits, 4);
  EXPECT_TRUE(panel.shows(editorShowing({1, 4, 1, 100, 100})));
  EXPECT_TRUE(panel.writes.empty());
  panel.close();
  XDestroyWindow(server().display(), parent);
}

// Values and events a hostile host sends, right after opening (the window not yet shown by
// the server) and once it is shown: the panel ends up showing the values within the ports'
// ranges, as the editor shows them.
TEST_F(Lv2UiX11, HostileValuesShowClampedAndUnknownEventsChangeNothing) {
  const Window parent = server().hostWindow(40, 40);
  for (bool early : {true, false}) {
    SCOPED_TRACE(early ? "before the first idle" : "after the panel was shown");
    Panel panel(parent);
    ASSERT_NE(panel.instance(), nullptr);
    if (!early) {
      ASSERT_TRUE(panel.shows(editorShowing(kDefaults)));
    }
    panel.portEvent(firstControl + kBits, kNaN);
    panel.portEvent(firstControl + kMode, kInf);
    panel.portEvent(firstControl + kDivider, -kInf);
    panel.portEvent(firstControl + kMix, 1e30f);
    panel.portEvent(firstControl + kOutput, -5);
    for (uint32_t port :
         {0u, 3u, uint32_t(brakkellv2::enabled), brakkellv2::kPortCount, 0xffffffffu}) {
      panel.portEvent(port, 9);
    }
    for (uint32_t protocol : {1u, 0xffffffffu}) panel.portEvent(firstControl + kBits, 9, protocol);
    panel.portEvent(firstControl + kBits, 9, 0, 0);
    suil_instance_port_event(panel.instance(), firstControl + kBits, sizeof(float), 0, nullptr);
    EXPECT_TRUE(panel.shows(editorShowing({4, 0, 1, 100, 0})));
    EXPECT_TRUE(panel.writes.empty());
  }
  XDestroyWindow(server().display(), parent);
}

// A click and a drag in the real window become port writes in the ports' units, the drag
// inside one touch gesture.
TEST_F(Lv2UiX11, ClicksAndDragsBecomePortWritesAndTouches) {
  const Window parent = server().hostWindow(40, 40);
  Panel panel(parent);
  ASSERT_NE(panel.instance(), nullptr);
  panel.set(kDefaults);
  ASSERT_TRUE(panel.shows(editorShowing(kDefaults)));

  ASSERT_TRUE(panel.play(panel.at(54, 38) + "xdotool click 1\n"));
  ASSERT_EQ(panel.writes.size(), 1u);
  EXPECT_EQ(panel.writes[0].port, firstControl + kMode);
  EXPECT_EQ(panel.writes[0].value, 3.0f);
  EXPECT_TRUE(panel.touches.empty());

  ASSERT_TRUE(panel.play(panel.at(45, 106) + "xdotool mousedown 1\nsleep 0.2\n" +
                         panel.at(20, 120) + panel.at(15, 125) + "xdotool mouseup 1\n"));
  ASSERT_GT(panel.writes.size(), 1u);
  for (size_t i = 1; i < panel.writes.size(); ++i) {
    EXPECT_EQ(panel.writes[i].port, firstControl + kBits);
  }
  ASSERT_EQ(panel.touches.size(), 2u);
  EXPECT_EQ(panel.touches[0].port, firstControl + kBits);
  EXPECT_TRUE(panel.touches[0].grabbed);
  EXPECT_EQ(panel.touches[1].port, firstControl + kBits);
  EXPECT_FALSE(panel.touches[1].grabbed);
  EXPECT_EQ(panel.badWrites, 0);
  // The panel shows what the host heard.
  Units heard = kDefaults;
  for (const Write& w : panel.writes) heard[w.port - firstControl] = w.value;
  EXPECT_NE(heard[kBits], 12.0f);
  EXPECT_TRUE(panel.shows(editorShowing(heard)));
  panel.close();
  XDestroyWindow(server().display(), parent);
}

TEST_F(Lv2UiX11, SeveralPanelsAtOnceEachShowTheirOwnValues) {
  std::vector<Window> parents;
  std::vector<std::unique_ptr<Panel>> panels;
  for (int i = 0; i < 3; ++i) {
    parents.push_back(server().hostWindow(40 + 210 * i, 300));
    panels.push_back(std::make_unique<Panel>(parents.back()));
    ASSERT_NE(panels.back()->instance(), nullptr);
  }
  for (int i = 0; i < 3; ++i) {
    Units u = kDefaults;
    u[kDivider] = float(1 + 20 * i);
    panels[size_t(i)]->set(u);
  }
  for (int i = 0; i < 3; ++i) {
    Units u = kDefaults;
    u[kDivider] = float(1 + 20 * i);
    EXPECT_TRUE(panels[size_t(i)]->shows(editorShowing(u))) << i;
  }
  panels.clear();
  for (Window p : parents) XDestroyWindow(server().display(), p);
}

// A host that destroys its window (and with it the panel's) before closing the UI, and goes
// on sending values and idling meanwhile.
TEST_F(Lv2UiX11, OutlivesTheHostsWindow) {
  const Window parent = server().hostWindow(40, 40);
  Panel panel(parent);
  ASSERT_NE(panel.instance(), nullptr);
  ASSERT_TRUE(panel.shows(editorShowing(kDefaults)));
  XDestroyWindow(server().display(), parent);
  XSync(server().display(), False);
  for (int i = 0; i < 20; ++i) {
    panel.portEvent(firstControl + kBits, float(i));
    EXPECT_EQ(panel.idle(), 0);
  }
  panel.close();
  // The module still makes panels afterwards.
  const Window again = server().hostWindow(40, 40);
  Panel next(again);
  ASSERT_NE(next.instance(), nullptr);
  EXPECT_TRUE(next.shows(editorShowing(kDefaults)));
  next.close();
  XDestroyWindow(server().display(), again);
}

// The server's windows, pixmaps and graphics contexts of the client that owns `window`.
struct ServerResources {
  long windows = 0;
  long pixmaps = 0;
  long gcs = 0;
  bool operator==(const ServerResources& o) const {
    return windows == o.windows && pixmaps == o.pixmaps && gcs == o.gcs;
  }
};
void PrintTo(const ServerResources& r, std::ostream* os) {
  *os << r.windows << " windows, " << r.pixmaps << " pixmaps, " << r.gcs << " GCs";
}

ServerResources resourcesOfClientOwning(Display* d, Window window) {
  ServerResources out;
  int count = 0;
  XResClient* clients = nullptr;
  if (!XResQueryClients(d, &count, &clients)) return out;
  for (int i = 0; i < count; ++i) {
    if ((window & ~clients[i].resource_mask) != clients[i].resource_base) continue;
    int types = 0;
    XResType* list = nullptr;
    XResQueryClientResources(d, clients[i].resource_base, &types, &list);
    for (int t = 0; t < types; ++t) {
      char* name = XGetAtomName(d, list[t].resource_type);
      const std::string type = name != nullptr ? name : "";
      if (name != nullptr) XFree(name);
      if (type == "WINDOW") out.windows = list[t].count;
      if (type == "PIXMAP") out.pixmaps = list[t].count;
      if (type == "GC") out.gcs = list[t].count;
    }
    XFree(list);
  }
  XFree(clients);
  return out;
}

// 200 opens and closes in one process: the server holds as many windows, pixmaps and GCs of
// the panel's connection as after the first, and the heap stays where it was after the
// first 20. A first panel stays open throughout, so the module keeps its connection and
// whatever a closed panel leaves would stay on the server.
TEST_F(Lv2UiX11, TwoHundredOpensAndClosesLeaveNothingBehind) {
  Display* d = server().display();
  const Window keeperParent = server().hostWindow(40, 40);
  Panel keeper(keeperParent);
  ASSERT_NE(keeper.instance(), nullptr);
  ASSERT_TRUE(keeper.shows(editorShowing(kDefaults)));
  const Window parent = server().hostWindow(260, 40);

  ServerResources first;
  size_t heapAfterWarmUp = 0;
  for (int cycle = 1; cycle <= 200; ++cycle) {
    Panel panel(parent);
    ASSERT_NE(panel.instance(), nullptr) << cycle;
    panel.set(kDefaults);
    panel.portEvent(firstControl + kBits, float(cycle % 25));
    panel.idle();
    if (cycle == 1) {
      Units u = kDefaults;
      u[kBits] = 1;
      ASSERT_TRUE(panel.shows(editorShowing(u)));
    }
    panel.close();
    XSync(d, False);
    keeper.idle();
    if (cycle == 1) first = resourcesOfClientOwning(d, keeper.widget());
    if (cycle == 20) heapAfterWarmUp = mallinfo2().uordblks;
  }
  const ServerResources last = resourcesOfClientOwning(d, keeper.widget());
  EXPECT_GT(first.windows, 0);
  EXPECT_EQ(last, first);
  const size_t heap = mallinfo2().uordblks;
  printf(
      "after 1 cycle: %ld windows, %ld pixmaps, %ld GCs; after 200: %ld, %ld, %ld; heap "
      "%+ld bytes from cycle 20 to 200\n",
      first.windows, first.pixmaps, first.gcs, last.windows, last.pixmaps, last.gcs,
      long(heap) - long(heapAfterWarmUp));
  EXPECT_LT(heap, heapAfterWarmUp + 64 * 1024)
      << "heap grew by " << (long(heap) - long(heapAfterWarmUp)) << " bytes in 180 cycles";
  keeper.close();
  XDestroyWindow(d, parent);
  XDestroyWindow(d, keeperParent);
}

}  // namespace
