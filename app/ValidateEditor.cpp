// The editor checks: the editor opened and closed many times while other threads process
// and automate, editor requests in hostile orders and with hostile arguments, hostile
// automation while the editor is open, and scripted presses and typed texts.
//
// The editor lives in a parent window of ours: natively a virtual window of the headless
// back-end, whose events reach the plug-in's copy of the back-end through the window's
// procedure; on Windows a real top-level window, never shown, driven by sent messages.
//
// Sizes are the constants below: editor-cycles opens, idles and closes the editor while one
// thread processes and another automates every parameter, and measures the cycles after the
// warm-up in windows; editor-automation sends hostile values and back while the editor idles
// every 10 ms; editor-input makes random presses and types every test text into every entry.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <iterator>
#include <limits>
#include <thread>

#include "app/ResourceUsage.h"
#include "app/ValidateSupport.h"
#include "gui/Canvas.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include "gui/platform/headless/Headless.h"
#endif

namespace app {
namespace validation {

namespace {

constexpr int kEditorCycles = 500;
constexpr int kEditorWarmUp = 20;
// The cycles after the warm-up are measured in this many windows: a leak grows in each.
constexpr int kEditorWindows = 5;
constexpr int kHostileRounds = 100000;
constexpr int kMinimumIdles = 20;
constexpr int kRandomPresses = 400;
constexpr int kRandomTexts = 8;
// Request 50 with these codes turns the mouse wheel over the editor by `opt` notches.
// What an entry's text may hold: 255 bytes and the terminator.
constexpr size_t kEntryTextLimit = 255;
// The grid that presses look for entries on, in pixels.
constexpr int32_t kProbeStep = 4;

// The window the host opens the editor in, and the editor's window in it.
class ParentWindow {
 public:
  ParentWindow(int32_t width, int32_t height);
  ~ParentWindow();
  ParentWindow(const ParentWindow&) = delete;
  ParentWindow& operator=(const ParentWindow&) = delete;

  void* handle();
  // Whether presses can hold a button that the plug-in's controls see: natively, through the
  // headless window; not with messages to a real window, whose controls ask the system.
  static bool scriptsInput();
  // The editor's window: the parent's child that is still alive, or null.
  bool hasEditorWindow();
  // Delivers what waits (paints, posted messages).
  void pump();
  // A left press and release at (x, y), in the editor window's client coordinates; natively
  // the button may be held over `steps` reads while the pointer drags to (toX, toY), with
  // modifier bits.
  void press(int32_t x, int32_t y) { drag(x, y, x, y, 1, kMouseLeft); }
  void drag(int32_t x, int32_t y, int32_t toX, int32_t toY, int32_t steps, MouseState buttons);
  // The pointer over (x, y) with no button down.
  void hover(int32_t x, int32_t y);
  // The open edit box in the editor window, if any: its text, and typing into it.
  bool editBoxOpen();
  std::string editBoxText();
  void typeIntoEditBox(const std::string& text);
  // The editor window's pixels (natively); empty where they cannot be read.
  std::vector<uint32_t> pixels();

 private:
#if defined(_WIN32)
  HWND editor();
  HWND editBox();
  HWND window_ = nullptr;
#else
  headless::VirtualWindow* editor();
  headless::VirtualWindow window_;
#endif
};

#if defined(_WIN32)

const char* parentClass() {
  static const char* name = [] {
    WNDCLASSA c{};
    c.lpfnWndProc = DefWindowProcA;
    c.hInstance = GetModuleHandleA(nullptr);
    c.lpszClassName = "BrakkelValidateParent";
    RegisterClassA(&c);
    return "BrakkelValidateParent";
  }();
  return name;
}

ParentWindow::ParentWindow(int32_t width, int32_t height) {
  RECT r{0, 0, width, height};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  window_ =
      CreateWindowExA(0, parentClass(), "validate", WS_OVERLAPPEDWINDOW, 0, 0, r.right - r.left,
                      r.bottom - r.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}
ParentWindow::~ParentWindow() {
  if (window_ != nullptr) DestroyWindow(window_);
  pump();
}
void* ParentWindow::handle() { return window_; }
bool ParentWindow::scriptsInput() { return false; }
HWND ParentWindow::editor() { return window_ ? GetWindow(window_, GW_CHILD) : nullptr; }
bool ParentWindow::hasEditorWindow() { return editor() != nullptr; }
void ParentWindow::pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}
void ParentWindow::drag(int32_t x, int32_t y, int32_t toX, int32_t toY, int32_t,
                        MouseState buttons) {
  HWND e = editor();
  if (e == nullptr) return;
  const bool right = (buttons & kMouseRight) != 0;
  SendMessageA(e, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, right ? MK_RBUTTON : MK_LBUTTON,
               MAKELPARAM(x, y));
  SendMessageA(e, WM_MOUSEMOVE, 0, MAKELPARAM(toX, toY));
  SendMessageA(e, right ? WM_RBUTTONUP : WM_LBUTTONUP, 0, MAKELPARAM(toX, toY));
  pump();
}
void ParentWindow::hover(int32_t x, int32_t y) {
  if (HWND e = editor()) {
    POINT p{x, y};
    ClientToScreen(e, &p);
    SetCursorPos(p.x, p.y);
    SendMessageA(e, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
  }
}
HWND ParentWindow::editBox() {
  HWND e = editor();
  return e ? FindWindowExA(e, nullptr, "EDIT", nullptr) : nullptr;
}
bool ParentWindow::editBoxOpen() { return editBox() != nullptr; }
std::string ParentWindow::editBoxText() {
  HWND box = editBox();
  if (box == nullptr) return std::string();
  std::vector<char> text(static_cast<size_t>(GetWindowTextLengthA(box)) + 2);
  GetWindowTextA(box, text.data(), static_cast<int>(text.size()));
  return text.data();
}
void ParentWindow::typeIntoEditBox(const std::string& text) {
  if (HWND box = editBox()) SetWindowTextA(box, text.c_str());
}
std::vector<uint32_t> ParentWindow::pixels() { return {}; }

#else

ParentWindow::ParentWindow(int32_t width, int32_t height) {
  window_.bounds = Rect{0, 0, width, height};
  window_.title = "validate";
}
ParentWindow::~ParentWindow() = default;
void* ParentWindow::handle() { return &window_; }
bool ParentWindow::scriptsInput() { return true; }
headless::VirtualWindow* ParentWindow::editor() {
  for (headless::VirtualWindow* child : window_.children) {
    if (!child->destroyed && child->surface != nullptr) return child;
  }
  return nullptr;
}
bool ParentWindow::hasEditorWindow() { return editor() != nullptr; }
void ParentWindow::pump() {
  if (headless::VirtualWindow* e = editor()) headless::updateWindow(e);
}
void ParentWindow::drag(int32_t x, int32_t y, int32_t toX, int32_t toY, int32_t steps,
                        MouseState buttons) {
  if (headless::VirtualWindow* e = editor()) {
    headless::sendPress(e, Point{x, y}, buttons, Point{toX, toY}, steps);
  }
  pump();
}
void ParentWindow::hover(int32_t x, int32_t y) {
  if (headless::VirtualWindow* e = editor()) headless::sendPointerMove(e, Point{x, y});
}
// The edit box is the plug-in's: found by its class, typed into through its text as the
// window system keeps it.
headless::VirtualWindow* findBox(headless::VirtualWindow* editor) {
  if (editor == nullptr) return nullptr;
  for (headless::VirtualWindow* child : editor->children) {
    if (!child->destroyed && child->className == "EDIT") return child;
  }
  return nullptr;
}
bool ParentWindow::editBoxOpen() { return findBox(editor()) != nullptr; }
std::string ParentWindow::editBoxText() {
  headless::VirtualWindow* box = findBox(editor());
  return box ? box->title : std::string();
}
void ParentWindow::typeIntoEditBox(const std::string& text) {
  if (headless::VirtualWindow* box = findBox(editor())) box->title = text;
}
std::vector<uint32_t> ParentWindow::pixels() {
  headless::VirtualWindow* e = editor();
  if (e == nullptr || e->surface == nullptr) return {};
  const headless::Surface& s = *e->surface;
  return std::vector<uint32_t>(s.data(), s.data() + static_cast<size_t>(s.width()) * s.height());
}

#endif

// BRAKKEL_VALIDATE_EDITOR_CYCLES sets the count (from 2), for slow systems; 500 otherwise.
int editorCycleCount() {
  const char* text = getenv("BRAKKEL_VALIDATE_EDITOR_CYCLES");
  const int n = text != nullptr ? atoi(text) : 0;
  return n >= 2 ? n : kEditorCycles;
}

// The editor's size from request 13, or a default when the plug-in gives none.
void editorSize(Instance& instance, int32_t* width, int32_t* height) {
  EditorRect* rect = nullptr;
  *width = 200;
  *height = 200;
  if (instance->dispatch(HostRequest::editorGetRect, 0, 0, &rect) != 0 && rect != nullptr &&
      rect->right > rect->left && rect->bottom > rect->top) {
    *width = rect->right - rect->left;
    *height = rect->bottom - rect->top;
  }
}

// Hostile values a host's automation may send.
const float kHostile[] = {std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          1e30f,
                          -1e30f,
                          -0.5f,
                          2.0f};

// Processes blocks on its own thread and automates on another until stopped; both can be
// held still while the heap is measured.
class Background {
 public:
  Background(Instance& instance, const Layout& layout, uint32_t seed)
      : instance_(instance), layout_(layout), seed_(seed) {}
  ~Background() { stop(); }

  void start() {
    audio_ = std::thread([this] { audioLoop(); });
    automation_ = std::thread([this] { automationLoop(); });
  }
  // Holds both threads between two of their steps.
  void hold() {
    held_ = true;
    while (parked_.load() < 2) std::this_thread::yield();
  }
  void release() {
    held_ = false;
    while (parked_.load() > 0) std::this_thread::yield();
  }
  void stop() {
    if (stopped_) return;
    stopped_ = true;
    done_ = true;
    held_ = false;
    if (audio_.joinable()) audio_.join();
    if (automation_.joinable()) automation_.join();
  }
  long blocks() const { return blocks_.load(); }
  long changes() const { return changes_.load(); }
  const std::string& bad() const { return bad_; }

 private:
  void park() {
    if (!held_.load()) return;
    ++parked_;
    while (held_.load()) std::this_thread::yield();
    --parked_;
  }
  void audioLoop() {
    Random random(seed_);
    const Signal in = noise(layout_.inputs, 256, 1.0f, random);
    Signal out(layout_.outputs, 256);
    while (!done_.load()) {
      park();
      processInto(instance_, in, 0, out, 256, false);
      const BadSample b = findBadSample(out, 0, 256, false);
      if (b.found && bad_.empty()) bad_ = b.describe("output");
      ++blocks_;
    }
  }
  void automationLoop() {
    Random random(seed_ + 1);
    while (!done_.load()) {
      park();
      for (int32_t i = 0; i < layout_.parameters; ++i) {
        instance_->setParameter(i, random.uniform(0.0f, 1.0f));
        ++changes_;
      }
    }
  }

  Instance& instance_;
  const Layout& layout_;
  uint32_t seed_;
  std::thread audio_, automation_;
  std::atomic<bool> done_{false}, held_{false};
  std::atomic<int> parked_{0};
  std::atomic<long> blocks_{0}, changes_{0};
  std::string bad_;  // the audio thread's, read after it ends
  bool stopped_ = false;
};

std::string signedText(int64_t v) { return (v >= 0 ? "+" : "") + std::to_string(v); }

// Points of the editor where a press opens an edit box: one per box found, the box closed
// again by a second press there. Presses elsewhere may change what the controls hold.
std::vector<std::pair<int32_t, int32_t>> findEntries(ParentWindow& parent, int32_t width,
                                                     int32_t height, std::string* problem) {
  std::vector<std::pair<int32_t, int32_t>> entries;
  bool inside = false;  // the previous probe was in an entry already found
  for (int32_t y = kProbeStep / 2; y < height; y += kProbeStep) {
    for (int32_t x = kProbeStep / 2; x < width; x += kProbeStep) {
      parent.press(x, y);
      if (!parent.editBoxOpen()) {
        inside = false;
        continue;
      }
      const std::string text = parent.editBoxText();
      if (text.size() > kEntryTextLimit && problem->empty()) {
        *problem = "the entry at (" + std::to_string(x) + ", " + std::to_string(y) +
                   ") opened its box with a text of " + std::to_string(text.size()) +
                   " bytes: not terminated within its 256-byte buffer";
      }
      // One point per entry: the first probe of a run along a row, and not below a run
      // already taken.
      bool known = inside;
      for (const auto& e : entries) {
        if (x >= e.first - kProbeStep && x <= e.first + 24 * kProbeStep && y > e.second &&
            y <= e.second + 6 * kProbeStep) {
          known = true;
        }
      }
      if (!known) entries.push_back({x, y});
      inside = true;
      parent.press(x, y);
      if (parent.editBoxOpen()) parent.press(0, 0);
    }
  }
  return entries;
}

}  // namespace

CheckResult checkEditorCycles(Subject& subject, Random& random) {
  const Layout& layout = subject.layout();
  std::unique_ptr<Instance> instance = subject.start();
  int32_t width, height;
  editorSize(*instance, &width, &height);
  ParentWindow parent(width, height);
  Background background(*instance, layout, random.next());

  auto cycle = [&](int n, std::string* problem) {
    (*instance)->dispatch(HostRequest::editorOpen, 0, 0, parent.handle());
    if (!parent.hasEditorWindow()) {
      *problem = "cycle " + std::to_string(n) + ": request 14 opened no window in the parent";
      return false;
    }
    parent.pump();
    (*instance)->dispatch(HostRequest::editorIdle);
    parent.pump();
    (*instance)->dispatch(HostRequest::editorClose);
    parent.pump();
    if (parent.hasEditorWindow()) {
      *problem = "cycle " + std::to_string(n) + ": request 15 left the editor's window open";
      return false;
    }
    return true;
  };

  // A leak grows with the cycles, so it shows in every window of them; a one-off (glyphs
  // first drawn, caches filling, the C library making room for a thread under contention)
  // shows in one window at most and is no leak, however large.
  const int cycles = editorCycleCount();
  const int windows = cycles < kEditorWindows ? cycles : kEditorWindows;
  auto windowStart = [&](int k) { return k * cycles / windows; };
  const HandleCounter handles;
  const HandleUsage handleKind = handles.count();
  const HeapUsage heapKind = heapInUse();
  background.start();
  std::string problem;
  for (int i = 0; i < kEditorWarmUp; ++i) {
    if (!cycle(i, &problem)) return failed(problem);
  }
  // Numbers only, so that the readings keep nothing on the heap they measure.
  struct Reading {
    int64_t heap = 0, gdi = 0, user = 0;
  };
  Reading readings[kEditorWindows + 1];
  auto read = [&](Reading* r) {
    background.hold();
    r->heap = heapInUse().bytes;
    const HandleUsage h = handles.count();
    r->gdi = h.gdi;
    r->user = h.user;
    background.release();
  };
  read(&readings[0]);
  const auto began = std::chrono::steady_clock::now();
  for (int k = 0; k < windows; ++k) {
    for (int i = windowStart(k); i < windowStart(k + 1); ++i) {
      if (!cycle(kEditorWarmUp + i, &problem)) return failed(problem);
    }
    read(&readings[k + 1]);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  background.stop();
  if (!background.bad().empty()) {
    return failed("while the editor opened and closed: " + background.bad());
  }

  // What one kind of reading did in each window, and whether it grew in each by at least
  // `leastPerWindow`: a byte per cycle of heap, one object of a kind.
  const std::string perWindow = std::to_string(cycles / windows) + " editor cycles";
  auto growth = [&](int64_t Reading::*field, int64_t leastPerWindow, bool* leak) {
    std::string text;
    *leak = true;
    for (int k = 0; k < windows; ++k) {
      const int64_t grew = readings[k + 1].*field - readings[k].*field;
      if (grew < leastPerWindow) *leak = false;
      text += (k ? ", " : "") + signedText(grew);
    }
    return text;
  };
  const int64_t leastBytes = windowStart(1) > 0 ? windowStart(1) : 1;
  std::string leaks, detail;
  auto report = [&](const std::string& what, int64_t Reading::*field, int64_t least,
                    const char* unit, const std::string& source) {
    bool leak = false;
    const std::string grew = growth(field, least, &leak);
    if (leak) {
      leaks += (leaks.empty() ? "" : "; ") + what + " grew in each of " + std::to_string(windows) +
               " windows of " + perWindow + ": " + grew + unit + " (" + source + ")";
    }
    detail += "; " + what + " per " + perWindow + ": " + grew + unit + " (" + source + ")";
  };
  if (heapKind.measured) {
    report("heap", &Reading::heap, leastBytes, " B", heapKind.source);
  } else {
    detail += "; heap not measured";
  }
  if (handleKind.measured) {
    report("GDI objects", &Reading::gdi, 1, "", handleKind.source);
    report("USER objects", &Reading::user, 1, "", handleKind.source);
  } else {
    detail += "; handles: " + handleKind.source;
  }
  if (!leaks.empty()) return failed(leaks);

  char timing[64];
  snprintf(timing, sizeof timing, " in %.1f s", seconds);
  return passed(std::to_string(cycles) + " open/idle/close cycles" + timing + " while " +
                std::to_string(background.blocks()) + " blocks processed and " +
                std::to_string(background.changes()) + " parameter changes came" + detail);
}

CheckResult checkEditorRequests(Subject& subject, Random& random) {
  std::unique_ptr<Instance> instance = subject.start();
  int32_t width, height;
  editorSize(*instance, &width, &height);
  ParentWindow parent(width, height);
  auto send = [&](int32_t request, int32_t index = 0, int32_t value = 0, void* ptr = nullptr,
                  float opt = 0.0f) {
    const int32_t answer = (*instance)->dispatch(request, index, value, ptr, opt);
    parent.pump();
    return answer;
  };
  const int32_t knobModes[] = {-1, 3, std::numeric_limits<int32_t>::max()};
  const float distances[] = {std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), 1e30f, -1e30f};

  // Closed: what needs an open editor.
  send(HostRequest::editorGetRect, 0, 0, nullptr);
  send(HostRequest::editorIdle);
  send(HostRequest::editorClose);
  for (int32_t mode : knobModes) send(HostRequest::editorSetKnobMode, 0, mode);
  if (send(HostRequest::editorOpen, 0, 0, nullptr) != 0) {
    return failed("request 14 with a null parent answered non-zero");
  }
  send(HostRequest::editorIdle);
  send(HostRequest::editorClose);

  // Open, and opened again without a close.
  send(HostRequest::editorOpen, 0, 0, parent.handle());
  if (!parent.hasEditorWindow()) return failed("request 14 opened no window in the parent");
  send(HostRequest::editorOpen, 0, 0, parent.handle());
  send(HostRequest::editorIdle);
  send(HostRequest::editorGetRect, 0, 0, nullptr);
  for (int32_t mode : knobModes) send(HostRequest::editorSetKnobMode, 0, mode);
  int customs = 0, keys = 0;
  for (float d : distances) {
    send(HostRequest::customRequest, kWheelRequestIndex, kWheelRequestValue, nullptr, d);
    send(HostRequest::customRequest, kWheelRequestIndex, 0, nullptr, d);
    send(HostRequest::customRequest, static_cast<int32_t>(random.next()),
         static_cast<int32_t>(random.next()), nullptr, d);
    customs += 3;
  }
  const int32_t extremes[] = {
      0, -1, 255, 256, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()};
  for (int i = 0; i < 64; ++i) {
    const int32_t index = i < 6 ? extremes[i] : static_cast<int32_t>(random.next());
    const int32_t value = i < 6 ? extremes[5 - i] : static_cast<int32_t>(random.below(256));
    send(HostRequest::editorKeyDown, index, value, nullptr, random.uniform(-1e6f, 1e6f));
    send(HostRequest::editorKeyUp, index, value, nullptr, random.uniform(-1e6f, 1e6f));
    keys += 2;
  }
  send(HostRequest::editorIdle);
  send(HostRequest::editorClose);
  if (parent.hasEditorWindow()) {
    return failed("request 14 twice, then 15: the editor's window stayed in the parent");
  }
  send(HostRequest::editorClose);
  send(HostRequest::editorIdle);

  // Request 1 with the editor open: the instance goes, and its editor with it.
  send(HostRequest::editorOpen, 0, 0, parent.handle());
  (*instance)->close();
  parent.pump();
  if (parent.hasEditorWindow()) {
    return failed("request 1 with the editor open left the editor's window in the parent");
  }
  return passed(
      "13 with a null pointer, 19 and 15 while closed, 14 with a null parent (answered 0), 14 "
      "twice then 15, 15 and 19 after 15, 61 with -1, 3 and INT32_MAX, " +
      std::to_string(customs) + " requests 50 with NaN, +-Inf and +-1e30 distances, " +
      std::to_string(keys) + " key requests 59/60, request 1 while open: no crash, no window left");
}

CheckResult checkEditorAutomation(Subject& subject, Random& random) {
  const Layout& layout = subject.layout();
  std::unique_ptr<Instance> instance = subject.start();
  int32_t width, height;
  editorSize(*instance, &width, &height);
  ParentWindow parent(width, height);
  (*instance)->dispatch(HostRequest::editorOpen, 0, 0, parent.handle());
  if (!parent.hasEditorWindow()) return failed("request 14 opened no window in the parent");

  std::atomic<bool> done{false};
  const uint32_t audioSeed = random.next();
  std::thread audio([&] {
    Random r(audioSeed);
    const Signal in = noise(layout.inputs, 256, 1.0f, r);
    Signal out(layout.outputs, 256);
    while (!done.load()) processInto(*instance, in, 0, out, 256, false);
  });
  std::atomic<bool> automating{true};
  std::atomic<int> idles{0};
  const uint32_t automationSeed = random.next();
  // At the end a clean value everywhere, from the automation thread as a host's automation
  // comes: the editor must then show what a fresh one shows.
  std::vector<float> clean;
  for (int32_t i = 0; i < layout.parameters; ++i) clean.push_back(random.uniform(0.0f, 1.0f));
  std::thread automation([&] {
    Random r(automationSeed);
    // The rounds are spread over at least kMinimumIdles idle calls.
    for (int n = 0; n < kHostileRounds && layout.parameters > 0; ++n) {
      const int32_t index = n % layout.parameters;
      (*instance)->setParameter(index, kHostile[static_cast<size_t>(n) % std::size(kHostile)]);
      (*instance)->setParameter(index, r.uniform(0.0f, 1.0f));
      while (idles.load() * kHostileRounds < n * kMinimumIdles) std::this_thread::yield();
    }
    applySettings(*instance, clean);
    automating = false;
  });
  while (automating.load()) {
    (*instance)->dispatch(HostRequest::editorIdle);
    parent.pump();
    ++idles;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  automation.join();

  for (int i = 0; i < 3; ++i) {
    (*instance)->dispatch(HostRequest::editorIdle);
    parent.pump();
  }
  done = true;
  audio.join();
  std::string shows, differs;
  {
    std::unique_ptr<Instance> fresh = subject.start();
    applySettings(*fresh, clean);
    ParentWindow other(width, height);
    (*fresh)->dispatch(HostRequest::editorOpen, 0, 0, other.handle());
    for (int i = 0; i < 3; ++i) {
      (*fresh)->dispatch(HostRequest::editorIdle);
      other.pump();
    }
    const std::vector<uint32_t> expected = other.pixels();
    const std::vector<uint32_t> actual = parent.pixels();
    (*fresh)->dispatch(HostRequest::editorClose);
    if (!expected.empty() && expected.size() == actual.size()) {
      for (size_t i = 0; i < expected.size() && differs.empty(); ++i) {
        if (expected[i] != actual[i]) {
          differs = "after the values " + valuesText(clean) + " the editor's pixel (" +
                    std::to_string(i % static_cast<size_t>(width)) + ", " +
                    std::to_string(i / static_cast<size_t>(width)) +
                    ") differs from a fresh editor's with those values";
        }
      }
      shows = "; then shows what a fresh editor shows for " + valuesText(clean);
    } else {
      shows = "; pixels not compared (not readable here)";
    }
  }
  // The entries' texts, which explain a difference when one lost its terminator.
  std::string problem, entries = "entries' texts not read (no scripted input here)";
  if (ParentWindow::scriptsInput()) {
    entries = std::to_string(findEntries(parent, width, height, &problem).size()) +
              " entries' texts within 255 bytes";
  }
  (*instance)->dispatch(HostRequest::editorClose);
  if (!problem.empty()) return failed(problem);
  if (!differs.empty()) return failed(differs);
  return passed(std::to_string(kHostileRounds) +
                " hostile values (NaN, +-Inf, +-1e30, -0.5, 2) and back, " +
                std::to_string(idles.load()) + " idle calls 10 ms apart, processing throughout" +
                shows + "; " + entries);
}

CheckResult checkEditorInput(Subject& subject, Random& random) {
  if (!ParentWindow::scriptsInput()) {
    return skipped(
        "scripted presses need the headless window: a real window's controls read "
        "the system's buttons, which sent messages do not hold");
  }
  const Layout& layout = subject.layout();
  std::unique_ptr<Instance> instance = subject.start();
  int32_t width, height;
  editorSize(*instance, &width, &height);
  ParentWindow parent(width, height);
  (*instance)->dispatch(HostRequest::editorOpen, 0, 0, parent.handle());
  if (!parent.hasEditorWindow()) return failed("request 14 opened no window in the parent");
  std::string problem;
  const std::vector<std::pair<int32_t, int32_t>> entries =
      findEntries(parent, width, height, &problem);
  instance->host.clearQueries();

  std::string step;
  auto inRange = [&]() -> std::string {
    for (int32_t i = 0; i < layout.parameters; ++i) {
      const float v = (*instance)->getParameter(i);
      if (!(v >= 0.0f && v <= 1.0f)) {
        return step + ": parameter " + std::to_string(i) + " is " + valueText(v);
      }
    }
    return std::string();
  };
  std::vector<std::string> texts = {"nan",
                                    "inf",
                                    "-inf",
                                    "1e999",
                                    "-1e999",
                                    "-0",
                                    ",,,",
                                    "%n%n",
                                    "%s%s%s",
                                    "",
                                    std::string(300, '9'),
                                    "0." + std::string(200, '1'),
                                    std::string(40, '9') + "e-999"};
  for (int i = 0; i < kRandomTexts; ++i) {
    std::string t(random.below(301), ' ');
    for (char& c : t) c = static_cast<char>(1 + random.below(255));
    texts.push_back(t);
  }
  auto shown = [](const std::string& t) {
    std::string s;
    for (char c : t.substr(0, 24)) {
      const unsigned char u = static_cast<unsigned char>(c);
      if (u >= 32 && u < 127) {
        s += c;
      } else {
        char hex[8];
        snprintf(hex, sizeof hex, "\\x%02x", u);
        s += hex;
      }
    }
    return "\"" + s + (t.size() > 24 ? "...\" (" + std::to_string(t.size()) + " bytes)" : "\"");
  };
  int typed = 0;
  for (const auto& entry : entries) {
    for (const std::string& text : texts) {
      parent.press(entry.first, entry.second);
      if (!parent.editBoxOpen()) continue;
      parent.typeIntoEditBox(text);
      parent.press(0, 0);  // elsewhere: the box commits
      if (parent.editBoxOpen()) parent.press(entry.first, entry.second);
      (*instance)->dispatch(HostRequest::editorIdle);
      parent.pump();
      ++typed;
      step = "typing " + shown(text) + " into the entry at (" + std::to_string(entry.first) + ", " +
             std::to_string(entry.second) + ")";
      const std::string bad = inRange();
      if (!bad.empty()) return failed(bad);
    }
  }
  const MouseState buttons[] = {kMouseLeft,
                                kMouseLeft,
                                kMouseRight,
                                kMouseLeft | kMouseShift,
                                kMouseLeft | kMouseControl,
                                kMouseLeft | kMouseAlt};
  auto point = [&](uint32_t size) {
    // Mostly inside, sometimes beyond the edges, as a drag goes.
    return static_cast<int32_t>(random.below(size + 40)) - 20;
  };
  int drags = 0, wheels = 0;
  for (int i = 0; i < kRandomPresses; ++i) {
    const int32_t x = point(static_cast<uint32_t>(width));
    const int32_t y = point(static_cast<uint32_t>(height));
    if (random.below(4) == 0) {
      const float notches = static_cast<float>(static_cast<int32_t>(random.below(13)) - 6) *
                            (random.below(2) ? 1.0f : 0.25f);
      parent.hover(x, y);
      (*instance)->dispatch(HostRequest::customRequest, kWheelRequestIndex, kWheelRequestValue,
                            nullptr, notches);
      step = "a wheel turn of " + valueText(notches) + " at (" + std::to_string(x) + ", " +
             std::to_string(y) + ")";
      ++wheels;
    } else {
      const int32_t toX = point(static_cast<uint32_t>(width));
      const int32_t toY = point(static_cast<uint32_t>(height));
      const MouseState b = buttons[random.below(6)];
      const int32_t steps = 1 + static_cast<int32_t>(random.below(40));
      parent.drag(x, y, toX, toY, steps, b);
      if (parent.editBoxOpen()) parent.press(x, y);
      step = "a press (buttons " + std::to_string(b) + ") at (" + std::to_string(x) + ", " +
             std::to_string(y) + ") dragged to (" + std::to_string(toX) + ", " +
             std::to_string(toY) + ") over " + std::to_string(steps) + " reads";
      ++drags;
    }
    (*instance)->dispatch(HostRequest::editorIdle);
    parent.pump();
    const std::string bad = inRange();
    if (!bad.empty()) return failed(bad);
  }
  (*instance)->dispatch(HostRequest::editorClose);

  // What the host heard: changes within 0..1, gestures in matched pairs, nothing else.
  int depth = 0, changes = 0, gestures = 0;
  for (const hostlib::QueryRecord& q : instance->host.queries()) {
    if (q.code == HostQuery::parameterChanged) {
      ++changes;
      if (!(q.opt >= 0.0f && q.opt <= 1.0f)) {
        return failed("query 0 told the host parameter " + std::to_string(q.index) + " is " +
                      valueText(q.opt));
      }
    } else if (q.code == HostQuery::gestureBegin) {
      ++depth;
      ++gestures;
    } else if (q.code == HostQuery::gestureEnd) {
      if (--depth < 0) return failed("query 44 without query 43 before it");
    } else if (q.code != HostQuery::hostVersion && q.code != HostQuery::idle) {
      return failed("the editor sent query " + std::to_string(q.code) +
                    " while pressed and typed into");
    }
  }
  if (depth != 0) return failed(std::to_string(depth) + " queries 43 without their 44");
  return passed(std::to_string(entries.size()) + " entries given " + std::to_string(typed) +
                " typed texts (nan, inf, 1e999, -0, ,,,, %n%n, 300 digits, random bytes), " +
                std::to_string(drags) + " random presses and drags, " + std::to_string(wheels) +
                " wheel turns: parameters within 0..1; " + std::to_string(changes) +
                " changes told, " + std::to_string(gestures) + " gestures in pairs");
}

}  // namespace validation
}  // namespace app
