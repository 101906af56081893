// Speed of the effect's editor: opening it (request 14 to the end of the first paint), one
// full redraw (the whole window invalidated and painted), one knob redraw as in a drag (a
// "Bit Depth" change on the user-interface thread, then the idle call that redraws the knob
// and its entry), and an idle call when nothing changed.
//
//   bench-editor [Google Benchmark options]       native: the editor on the headless back-end
//   bench-editor.exe [PLUGIN] [repetitions]       Windows: Brakkel.dll (or PLUGIN) loaded the
//                                                 way a host loads it, in a real window
//
// Natively the effect is linked in and its editor drawn into virtual windows, with Google
// Benchmark. Debian has no Windows build of Google Benchmark, so the Windows program times
// the same four operations itself: each is repeated (200 times by default, 50 for opening)
// and the median, the fastest and the mean are printed in microseconds.
//
// Goals: idle with nothing dirty under 5 us (and it draws nothing: the editor tests check
// that), opening under Wine under 20 ms. Natively the X11 rows (a real window of the X
// server): opening to the first paint under 20 ms, idle with nothing changed under 5 us and
// sending nothing to the server, a knob redraw in a drag under 300 us with the transfer.
#include <stdint.h>
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
#include <cpuid.h>
#endif

namespace {

std::string cpuName() {
#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
  unsigned regs[12] = {0};
  for (unsigned i = 0; i < 3; ++i) {
    __get_cpuid(0x80000002u + i, &regs[i * 4], &regs[i * 4 + 1], &regs[i * 4 + 2],
                &regs[i * 4 + 3]);
  }
  std::string s(reinterpret_cast<const char*>(regs), sizeof regs);
  s = s.c_str();
  const size_t first = s.find_first_not_of(' ');
  return first == std::string::npos ? "unknown" : s.substr(first);
#else
  return "unknown";
#endif
}

// The values a drag walks through: a full sweep of "Bit Depth" in 63 steps, so that every
// step shows a new knob frame and a new text.
float dragValue(int64_t step) { return static_cast<float>(step % 63) / 62.0f; }

}  // namespace

#if defined(_WIN32)

#include <windows.h>

#include <memory>

#include "app/hostlib/HostLibrary.h"

namespace {

void pumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

HWND makeHostWindow() {
  WNDCLASSA host{};
  host.lpfnWndProc = DefWindowProcA;
  host.hInstance = GetModuleHandleA(nullptr);
  host.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  host.lpszClassName = "BrakkelBenchHost";
  RegisterClassA(&host);
  HWND window = CreateWindowExA(0, "BrakkelBenchHost", "bench-editor", WS_POPUP | WS_VISIBLE, 40,
                                40, 240, 260, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  UpdateWindow(window);
  pumpMessages();
  return window;
}

struct Row {
  const char* name;
  std::vector<double> micros;
};

void print(const Row& row) {
  std::vector<double> v = row.micros;
  std::sort(v.begin(), v.end());
  double sum = 0;
  for (double x : v) sum += x;
  printf("%-28s %10.2f %10.2f %10.2f %8zu\n", row.name, v[v.size() / 2], v.front(),
         sum / double(v.size()), v.size());
}

template <typename Fn>
double timeMicros(Fn fn) {
  const auto start = std::chrono::steady_clock::now();
  fn();
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::micro>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : "Brakkel.dll";
  const int repetitions = argc > 2 ? std::max(1, atoi(argv[2])) : 200;
  hostlib::PluginLibrary library;
  std::string error;
  if (!library.load(path, &error)) {
    fprintf(stderr, "bench-editor: %s\n", error.c_str());
    return 1;
  }
  hostlib::Host host;
  std::unique_ptr<hostlib::PluginInstance> instance =
      hostlib::PluginInstance::create(library, host);
  if (!instance) {
    fprintf(stderr, "bench-editor: main answered null\n");
    return 1;
  }
  HWND parent = makeHostWindow();
  const auto childOf = [parent] { return GetWindow(parent, GW_CHILD); };

  Row open{"open (14 to first paint)", {}};
  for (int i = 0; i < std::max(1, repetitions / 4); ++i) {
    open.micros.push_back(timeMicros([&] {
      instance->dispatch(14, 0, 0, parent);
      UpdateWindow(childOf());
    }));
    instance->dispatch(15);
    pumpMessages();
  }

  instance->dispatch(14, 0, 0, parent);
  UpdateWindow(childOf());
  pumpMessages();
  HWND child = childOf();
  Row full{"full redraw", {}};
  Row knob{"knob redraw in a drag", {}};
  Row idle{"idle, nothing changed", {}};
  for (int i = 0; i < repetitions; ++i) {
    full.micros.push_back(timeMicros([&] {
      InvalidateRect(child, nullptr, FALSE);
      UpdateWindow(child);
    }));
    knob.micros.push_back(timeMicros([&] {
      instance->setParameter(1, dragValue(i + 1));
      instance->dispatch(19);
    }));
    idle.micros.push_back(timeMicros([&] { instance->dispatch(19); }));
  }
  instance->dispatch(15);
  instance->close();
  DestroyWindow(parent);

  printf("bench-editor: %s, CPU %s\n", path.c_str(), cpuName().c_str());
  printf("%-28s %10s %10s %10s %8s\n", "microseconds", "median", "fastest", "mean", "runs");
  for (const Row* row : {&open, &full, &knob, &idle}) print(*row);
  return 0;
}

#else  // the headless back-end, with Google Benchmark

#include <benchmark/benchmark.h>

#include <memory>

#include "editor/ReductionEditor.h"
#include "effect/ReductionEffect.h"
#include "gui/Frame.h"
#include "gui/platform/headless/Headless.h"
#if BRAKKEL_X11
#include <X11/Xlib.h>
// X.h names a constant CursorShape, which is the toolkit's type of cursor shapes.
#undef CursorShape
#include <stdlib.h>
#include <string.h>

#include "gui/platform/x11/X11.h"
#endif

namespace {

int32_t BRAKKEL_CDECL quietHost(PluginDescriptor*, int32_t, int32_t, int32_t, void*, float) {
  return 0;
}

struct OpenEditor {
  OpenEditor() : effect(quietHost) {
    effect.dispatch(14, 0, 0, &parent, 0.0f);
    headless::updateWindow(window());
  }
  ~OpenEditor() { effect.dispatch(15, 0, 0, nullptr, 0.0f); }
  headless::VirtualWindow* window() {
    return parent.children.empty() ? nullptr : parent.children.front();
  }
  headless::VirtualWindow parent;
  ReductionEffect effect;
};

void BM_Open(benchmark::State& state) {
  headless::VirtualWindow parent;
  ReductionEffect effect(quietHost);
  for (auto _ : state) {
    effect.dispatch(14, 0, 0, &parent, 0.0f);
    headless::updateWindow(parent.children.front());
    state.PauseTiming();
    effect.dispatch(15, 0, 0, nullptr, 0.0f);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Open)->Unit(benchmark::kMicrosecond);

void BM_FullRedraw(benchmark::State& state) {
  OpenEditor editor;
  for (auto _ : state) {
    headless::invalidate(editor.window());
    headless::updateWindow(editor.window());
  }
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMicrosecond);

void BM_KnobRedrawInADrag(benchmark::State& state) {
  OpenEditor editor;
  int64_t step = 0;
  for (auto _ : state) {
    editor.effect.setParameter(1, dragValue(++step));
    editor.effect.dispatch(19, 0, 0, nullptr, 0.0f);
  }
}
BENCHMARK(BM_KnobRedrawInADrag)->Unit(benchmark::kMicrosecond);

void BM_IdleNothingChanged(benchmark::State& state) {
  OpenEditor editor;
  editor.effect.dispatch(19, 0, 0, nullptr, 0.0f);
  for (auto _ : state) editor.effect.dispatch(19, 0, 0, nullptr, 0.0f);
}
BENCHMARK(BM_IdleNothingChanged)->Unit(benchmark::kNanosecond);

#if BRAKKEL_X11
// The same on the X11 back-end, in a real window of the display (DISPLAY, else the build
// tree's private Xvfb of scripts/x-display). Each row ends once the server has handled what
// was sent (XSync), so the transfer of the pixels is included. The idle row also counts the
// requests it sent to the server.
struct X11Host {
  X11Host() {
    const char* shown = getenv("DISPLAY");
    if (shown == nullptr || shown[0] == '\0') {
      FILE* pipe = popen("'" BRAKKEL_SOURCE_DIR "/scripts/x-display' --prepare '" BRAKKEL_X_STATE "'",
                         "r");
      char line[64] = "";
      if (pipe != nullptr && fgets(line, sizeof line, pipe) != nullptr && line[0] == ':') {
        line[strcspn(line, "\r\n")] = '\0';
        setenv("DISPLAY", line, 1);
      }
      if (pipe != nullptr) pclose(pipe);
    }
    display = XOpenDisplay(nullptr);
    if (display == nullptr) return;
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.event_mask = StructureNotifyMask;
    window = XCreateWindow(display, DefaultRootWindow(display), 40, 40, 198, 214, 0,
                           CopyFromParent, InputOutput, CopyFromParent,
                           CWOverrideRedirect | CWEventMask, &attributes);
    XMapRaised(display, window);
    for (XEvent event;;) {
      XWindowEvent(display, window, StructureNotifyMask, &event);
      if (event.type == MapNotify) break;
    }
    XSync(display, False);
  }
  ~X11Host() {
    if (display != nullptr) XCloseDisplay(display);
  }
  void* parent() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(window)); }
  Display* display = nullptr;
  Window window = 0;
};

X11Host& x11Host() {
  static X11Host host;
  return host;
}

// Dispatches the editor's events until its first paint has been sent and handled.
void awaitFirstPaint(ReductionEffect& effect) {
  Frame* frame = static_cast<ReductionEditor*>(effect.editor)->frame;
  while (frame != nullptr && frame->isFirstDrawPending()) x11::synchronize();
  x11::synchronize();
}

void BM_X11_OpenToFirstPaint(benchmark::State& state) {
  if (x11Host().display == nullptr) return state.SkipWithError("no X display");
  ReductionEffect effect(quietHost);
  for (auto _ : state) {
    effect.dispatch(14, 0, 0, x11Host().parent(), 0.0f);
    awaitFirstPaint(effect);
    state.PauseTiming();
    effect.dispatch(15, 0, 0, nullptr, 0.0f);
    state.ResumeTiming();
  }
  state.counters["shared_memory"] = x11::sharesMemory() ? 1 : 0;
}
BENCHMARK(BM_X11_OpenToFirstPaint)->Unit(benchmark::kMicrosecond);

void BM_X11_KnobRedrawInADrag(benchmark::State& state) {
  if (x11Host().display == nullptr) return state.SkipWithError("no X display");
  ReductionEffect effect(quietHost);
  effect.dispatch(14, 0, 0, x11Host().parent(), 0.0f);
  awaitFirstPaint(effect);
  const int64_t before = x11::transfers();
  int64_t step = 0;
  for (auto _ : state) {
    effect.setParameter(1, dragValue(++step));
    effect.dispatch(19, 0, 0, nullptr, 0.0f);
    XSync(x11::connection(), False);
  }
  state.counters["transfers_per_redraw"] =
      benchmark::Counter(double(x11::transfers() - before) / double(state.iterations()));
  state.counters["shared_memory"] = x11::sharesMemory() ? 1 : 0;
  effect.dispatch(15, 0, 0, nullptr, 0.0f);
}
BENCHMARK(BM_X11_KnobRedrawInADrag)->Unit(benchmark::kMicrosecond);

void BM_X11_IdleNothingChanged(benchmark::State& state) {
  if (x11Host().display == nullptr) return state.SkipWithError("no X display");
  ReductionEffect effect(quietHost);
  effect.dispatch(14, 0, 0, x11Host().parent(), 0.0f);
  awaitFirstPaint(effect);
  effect.dispatch(19, 0, 0, nullptr, 0.0f);
  Display* own = x11::connection();
  XFlush(own);
  const unsigned long requestsBefore = NextRequest(own);
  for (auto _ : state) effect.dispatch(19, 0, 0, nullptr, 0.0f);
  // Requests numbered since: what the idle calls sent (or queued) to the server.
  state.counters["requests_sent"] = double(NextRequest(own) - requestsBefore);
  effect.dispatch(15, 0, 0, nullptr, 0.0f);
}
BENCHMARK(BM_X11_IdleNothingChanged)->Unit(benchmark::kNanosecond);
#endif

}  // namespace

int main(int argc, char** argv) {
  benchmark::AddCustomContext("cpu_name", cpuName());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

#endif
