// The frame's real window under Wine: its class, style and procedure, paint and press
// messages, the edit box's colours, cursors and the idle pump's paint; then the frame test
// plug-in opened the way a host opens an editor, in a window of its own, again and again.
#include <gtest/gtest.h>
#include <ole2.h>
#include <stdio.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "app/HostLibrary.h"
#include "editor/FrameEditor.h"
#include "gui/Bitmap.h"
#include "gui/Canvas.h"
#include "gui/Frame.h"
#include "gui/platform/win32/Win32.h"
#include "host/ExtendedEffect.h"
#include "host/Module.h"
#include "resources/resource_ids.h"
#include "tests/conformance/frame_probes.h"
#include "tests/conformance/gui_printers.h"
#include "tests/win32/GdiObjectCounter.h"

namespace {

using Calls = std::vector<std::string>;

constexpr Rect kEditorSize{0, 0, 198, 214};
constexpr POINT kHostOrigin{100, 80};

void pumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

std::string classNameOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

bool classRegistered(HINSTANCE module, const std::string& name) {
  WNDCLASSA info{};
  return GetClassInfoA(module, name.c_str(), &info) != 0;
}

// What the test host window saw of its children going away: each child's user data at the
// moment the parent hears of its destruction, which comes before the child's own
// WM_DESTROY.
std::vector<LONG_PTR> userDataAtDestroy;

LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PARENTNOTIFY && LOWORD(wParam) == WM_DESTROY) {
    userDataAtDestroy.push_back(GetWindowLongPtrA(reinterpret_cast<HWND>(lParam), GWLP_USERDATA));
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// One top-level window for the whole program (Wine without a window manager takes seconds
// to destroy one); each test gets a fresh child of it to stand for the host's window, which
// is quick to make and destroy.
HWND topWindow() {
  static HWND window = [] {
    WNDCLASSA host{};
    host.lpfnWndProc = hostWindowProc;
    host.hInstance = GetModuleHandleA(nullptr);
    host.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    host.lpszClassName = "BrakkelTestHost";
    RegisterClassA(&host);
    HWND made = CreateWindowExA(WS_EX_TOPMOST, "BrakkelTestHost", "host", WS_POPUP | WS_VISIBLE,
                                kHostOrigin.x, kHostOrigin.y, 420, 260, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    UpdateWindow(made);
    SetForegroundWindow(made);
    pumpMessages();
    return made;
  }();
  return window;
}

HWND makeHostWindow() {
  return CreateWindowExA(0, "BrakkelTestHost", "editor host", WS_CHILD | WS_VISIBLE, 0, 0, 420, 260,
                         topWindow(), nullptr, GetModuleHandleA(nullptr), nullptr);
}

// The colours of a window's client area, read back through a canvas on its device context.
std::vector<uint32_t> readWindow(HWND window, const Rect& area) {
  std::vector<uint32_t> pixels(size_t(area.width()) * size_t(area.height()));
  HDC dc = GetDC(window);
  {
    Canvas canvas(nullptr, toDeviceContext(dc), toWindowHandle(window));
    EXPECT_TRUE(canvas.readPixels(area, pixels.data()));
  }
  ReleaseDC(window, dc);
  return pixels;
}

void fillWindow(HWND window, COLORREF colour) {
  HDC dc = GetDC(window);
  HBRUSH brush = CreateSolidBrush(colour);
  RECT all{0, 0, 198, 214};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  ReleaseDC(window, dc);
}

// The background picture as the frame draws it.
std::vector<uint32_t> backgroundPixels() {
  OffscreenCanvas canvas(nullptr, 198, 214, colorBlack);
  Bitmap* bitmap = new Bitmap(kBitmapBackground);
  bitmap->draw(&canvas, kEditorSize, Point{0, 0});
  bitmap->release();
  std::vector<uint32_t> pixels(198 * 214);
  EXPECT_TRUE(canvas.readPixels(kEditorSize, pixels.data()));
  return pixels;
}

// A frame of this program in a host window of its own, with the background and two views.
class FrameWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    host = makeHostWindow();
    ASSERT_NE(host, nullptr);
    pumpMessages();
    frame = std::make_unique<Frame>(kEditorSize, toWindowHandle(host), nullptr);
    window = toHwnd(frame->getWindow());
    ASSERT_NE(window, nullptr);
    Bitmap* bitmap = new Bitmap(kBitmapBackground);
    frame->setBackground(bitmap);
    bitmap->release();
    left = add("left", Rect{10, 10, 60, 60}, colorRed);
    right = add("right", Rect{100, 100, 150, 150}, colorBlue);
    log.take();
  }
  void TearDown() override {
    frame.reset();
    if (host != nullptr) DestroyWindow(host);
  }
  ProbeView* add(const char* name, const Rect& r, Color fill) {
    auto* view = new ProbeView(name, r, &log);
    view->filled = true;
    view->fill = fill;
    frame->addView(view);
    return view;
  }

  CallLog log;
  HWND host = nullptr;
  std::unique_ptr<Frame> frame;
  HWND window = nullptr;
  ProbeView* left = nullptr;
  ProbeView* right = nullptr;
};

TEST_F(FrameWindow, IsAVisibleChildAtTheHostsOriginOfTheModulesGlobalClass) {
  HINSTANCE module = GetModuleHandleA(nullptr);
  ASSERT_EQ(moduleHandle(), module);
  char expected[32];
  snprintf(expected, sizeof expected, "Plugin%08x", unsigned(reinterpret_cast<uintptr_t>(module)));
  EXPECT_EQ(classNameOf(window), expected);
  EXPECT_STREQ(Frame::windowClassName(), expected);

  char title[32] = {};
  GetWindowTextA(window, title, sizeof title);
  EXPECT_STREQ(title, "Window");
  EXPECT_EQ(GetParent(window), host);
  const LONG style = GetWindowLongA(window, GWL_STYLE);
  EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE | WS_POPUP | WS_BORDER | WS_CAPTION),
            LONG(WS_CHILD | WS_VISIBLE));
  EXPECT_EQ(GetWindowLongA(window, GWL_EXSTYLE) & ~WS_EX_NOPARENTNOTIFY, 0);
  RECT inHost{};
  GetWindowRect(window, &inHost);
  MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&inHost), 2);
  EXPECT_EQ(inHost.left, 0);
  EXPECT_EQ(inHost.top, 0);
  EXPECT_EQ(inHost.right, 198);
  EXPECT_EQ(inHost.bottom, 214);
  EXPECT_EQ(GetWindowLongPtrA(window, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(frame.get()));

  WNDCLASSA info{};
  ASSERT_NE(GetClassInfoA(module, expected, &info), 0);
  EXPECT_EQ(info.style, UINT(CS_GLOBALCLASS));  // no double-click messages
  EXPECT_EQ(info.hCursor, LoadCursorA(nullptr, IDC_ARROW));
  EXPECT_EQ(info.hbrBackground, GetSysColorBrush(COLOR_BTNFACE));
  EXPECT_EQ(info.cbClsExtra, 0);
  EXPECT_EQ(info.cbWndExtra, 0);
  // No drop target yet: asking for drops answers false.
  EXPECT_FALSE(frame->isFileDropEnabled());
}

TEST_F(FrameWindow, ASecondFrameReusesTheClassWhichGoesWithTheLastFrame) {
  HINSTANCE module = GetModuleHandleA(nullptr);
  const std::string name = classNameOf(window);
  EXPECT_EQ(Frame::windowClassUseCount(), 1);
  auto second = std::make_unique<Frame>(kEditorSize, toWindowHandle(host), nullptr);
  HWND secondWindow = toHwnd(second->getWindow());
  EXPECT_EQ(GetClassLongA(secondWindow, GCW_ATOM), GetClassLongA(window, GCW_ATOM));
  EXPECT_EQ(Frame::windowClassUseCount(), 2);
  frame.reset();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(classRegistered(module, name));
  second.reset();
  EXPECT_FALSE(IsWindow(secondWindow));
  EXPECT_FALSE(classRegistered(module, name));
  // The next frame registers it again.
  Frame again(kEditorSize, toWindowHandle(host), nullptr);
  EXPECT_TRUE(classRegistered(module, name));
}

TEST_F(FrameWindow, APaintWithAnEmptyUpdateRegionDrawsNothing) {
  add("corner", Rect{0, 0, 5, 5}, colorGreen);  // would overlap an empty area at (0, 0)
  log.take();
  fillWindow(window, RGB(0, 0, 0));
  ValidateRect(window, nullptr);
  EXPECT_EQ(SendMessageA(window, WM_PAINT, 0, 0), 0);
  EXPECT_EQ(log.take(), Calls{});
  EXPECT_TRUE(frame->isFirstDrawPending());
  for (uint32_t pixel : readWindow(window, Rect{0, 0, 198, 214})) {
    ASSERT_EQ(pixel, 0u);
  }
}

TEST_F(FrameWindow, APaintDrawsTheBackgroundAndViewsOfTheUpdateRegionOnly) {
  ValidateRect(window, nullptr);
  EXPECT_TRUE(frame->isFirstDrawPending());
  fillWindow(window, RGB(255, 0, 255));
  RECT area{40, 40, 120, 110};
  InvalidateRect(window, &area, FALSE);
  UpdateWindow(window);
  EXPECT_FALSE(frame->isFirstDrawPending());
  EXPECT_EQ(log.take(), (Calls{"left.drawArea(40,40,120,110)", "right.drawArea(40,40,120,110)"}));
  const std::vector<uint32_t> shown = readWindow(window, kEditorSize);
  const std::vector<uint32_t> background = backgroundPixels();
  for (int32_t y = 0; y < 214; ++y) {
    for (int32_t x = 0; x < 198; ++x) {
      const size_t i = size_t(y) * 198 + size_t(x);
      const bool inArea = x >= 40 && x < 120 && y >= 40 && y < 110;
      const bool inLeft = x >= 10 && x < 60 && y >= 10 && y < 60;
      const bool inRight = x >= 100 && x < 150 && y >= 100 && y < 150;
      const uint32_t expected = !inArea   ? colorMagenta.rgb()
                                : inLeft  ? colorRed.rgb()
                                : inRight ? colorBlue.rgb()
                                          : background[i];
      ASSERT_EQ(shown[i], expected) << x << "," << y;
    }
  }
}

TEST_F(FrameWindow, PressesOfThreeButtonsReachTheFrameAndNothingElseDoes) {
  const UINT presses[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  for (UINT message : presses) {
    EXPECT_EQ(SendMessageA(window, message, 0, MAKELPARAM(25, 35)), 0);
    EXPECT_EQ(log.take(), (Calls{"left.press(25,35) focus=none"}));
  }
  const UINT others[] = {WM_LBUTTONUP,  WM_MOUSEMOVE, WM_LBUTTONDBLCLK,
                         WM_MOUSEWHEEL, WM_KEYDOWN,   WM_RBUTTONUP};
  for (UINT message : others) {
    SendMessageA(window, message, 0, MAKELPARAM(25, 35));
    EXPECT_EQ(log.take(), Calls{}) << message;
  }
  // A real click, through the window system's input.
  pumpMessages();
  log.take();
  SetCursorPos(kHostOrigin.x + 120, kHostOrigin.y + 130);
  INPUT click[2] = {};
  click[0].type = click[1].type = INPUT_MOUSE;
  click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  ASSERT_EQ(SendInput(2, click, sizeof(INPUT)), 2u);
  pumpMessages();
  EXPECT_EQ(log.take(), (Calls{"right.press(120,130) focus=none"}));
}

TEST_F(FrameWindow, ADestroyedHostWindowClosesTheFrame) {
  pumpMessages();
  EXPECT_TRUE(frame->isWindowOpen());
  DestroyWindow(host);
  host = nullptr;
  EXPECT_FALSE(frame->isWindowOpen());
  EXPECT_EQ(frame->getParentWindow(), nullptr);
  log.take();
  left->setNeedsRedraw(true);
  frame->updateDirtyViews();
  EXPECT_EQ(log.take(), Calls{});
  frame.reset();  // still answers, and goes quietly
  EXPECT_EQ(Frame::windowClassUseCount(), 0);
}

TEST_F(FrameWindow, UserDataIsClearedBeforeTheWindowIsDestroyed) {
  userDataAtDestroy.clear();
  frame.reset();
  ASSERT_EQ(userDataAtDestroy.size(), 1u);
  EXPECT_EQ(userDataAtDestroy[0], 0);
}

// A focus view with an edit box open.
class EntryProbe : public ProbeView, public EditBoxColoring {
 public:
  explicit EntryProbe(CallLog* log) : ProbeView("entry", Rect{0, 0, 20, 10}, log) {}
  ~EntryProbe() override {
    if (brush != nullptr) DeleteObject(static_cast<HBRUSH>(brush));
  }
  Color editBoxTextColor() const override { return colorYellow; }
  Color editBoxFillColor() const override { return makeColor(10, 20, 30); }
  void** editBoxBrush() override { return &brush; }
  void* brush = nullptr;
};

TEST_F(FrameWindow, TheEditBoxOfTheFocusViewIsColouredWithANewBrush) {
  HWND edit = CreateWindowExA(0, "EDIT", "1.0", WS_CHILD | WS_VISIBLE, 5, 5, 60, 16, window,
                              nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(edit, nullptr);
  HDC dc = GetDC(edit);
  const LRESULT unfocused = SendMessageA(window, WM_CTLCOLOREDIT, WPARAM(dc), LPARAM(edit));
  auto* entry = new EntryProbe(&log);
  frame->addView(entry);
  frame->setFocusView(entry);
  const LRESULT first = SendMessageA(window, WM_CTLCOLOREDIT, WPARAM(dc), LPARAM(edit));
  EXPECT_NE(first, unfocused);
  EXPECT_EQ(first, reinterpret_cast<LRESULT>(entry->brush));
  EXPECT_EQ(GetTextColor(dc), RGB(255, 255, 0));
  EXPECT_EQ(GetBkColor(dc), RGB(10, 20, 30));
  LOGBRUSH described{};
  ASSERT_NE(GetObjectA(reinterpret_cast<HBRUSH>(first), sizeof described, &described), 0);
  EXPECT_EQ(described.lbColor, RGB(10, 20, 30));
  // Each request replaces the brush and deletes the one before.
  const LRESULT second = SendMessageA(window, WM_CTLCOLOREDIT, WPARAM(dc), LPARAM(edit));
  EXPECT_EQ(second, reinterpret_cast<LRESULT>(entry->brush));
  if (second != first) {  // the handle may be reused at once
    EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(first)), 0u);
  }
  ReleaseDC(edit, dc);
  DestroyWindow(edit);
  frame->setFocusView(nullptr);
}

TEST_F(FrameWindow, CursorShapesAndTheCursorFoundFirst) {
  HCURSOR found = GetCursor();
  frame->setCursorShape(kCursorWait);
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_WAIT));
  const struct {
    CursorShape shape;
    LPCSTR cursor;
  } shapes[] = {{kCursorSizeWE, IDC_SIZEWE},
                {kCursorSizeNS, IDC_SIZENS},
                {kCursorSizeAll, IDC_SIZEALL},
                {kCursorSizeNESW, IDC_SIZENESW},
                {kCursorSizeNWSE, IDC_SIZENWSE}};
  for (const auto& s : shapes) {
    frame->setCursorShape(s.shape);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, s.cursor)) << s.shape;
  }
  frame->setCursorShape(9);
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_SIZENWSE));
  frame->setCursorShape(kCursorSaved);
  EXPECT_EQ(GetCursor(), found);
  frame->setCursorShape(kCursorWait);
  frame.reset();
  EXPECT_EQ(GetCursor(), found);
}

class QuietEffect : public ExtendedEffect {
 public:
  QuietEffect() : ExtendedEffect(nullptr, 1, 1) {}
  void processAdd(float**, float**, int32_t) override {}
};

TEST_F(FrameWindow, PumpIdleDispatchesOnePendingPaintAtMost) {
  QuietEffect effect;
  auto* editor = new FrameEditor(&effect);
  auto second = std::make_unique<Frame>(kEditorSize, toWindowHandle(host), editor);
  HWND secondWindow = toHwnd(second->getWindow());
  pumpMessages();
  log.take();
  InvalidateRect(window, nullptr, FALSE);
  InvalidateRect(secondWindow, nullptr, FALSE);
  editor->nextIdleTick = GetTickCount();  // due now
  editor->pumpIdle();
  const int stillPending = (GetUpdateRect(window, nullptr, FALSE) ? 1 : 0) +
                           (GetUpdateRect(secondWindow, nullptr, FALSE) ? 1 : 0);
  EXPECT_EQ(stillPending, 1);
  editor->nextIdleTick = GetTickCount();
  second->pumpIdle();
  EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE));
  EXPECT_FALSE(GetUpdateRect(secondWindow, nullptr, FALSE));
  EXPECT_EQ(log.take(), (Calls{"left.drawArea(0,0,198,214)", "right.drawArea(0,0,198,214)"}));
  second.reset();
}

TEST(OleState, EditorsAndFramesLeaveTheThreadAsTheyFoundIt) {
  HWND host = makeHostWindow();
  {
    QuietEffect effect;
    auto* editor = new FrameEditor(&effect);
    editor->frame = new Frame(kEditorSize, toWindowHandle(host), editor);
    // Initialised by this thread's editor and frame: one more call only counts up.
    EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
    OleUninitialize();
  }  // the effect deletes the editor, which deletes its open frame
  EXPECT_EQ(OleInitialize(nullptr), S_OK);  // uninitialised again
  OleUninitialize();
  DestroyWindow(host);
}

// ---- the frame test plug-in, opened as a host opens an editor ----------------------------

const char kPluginFile[] = "frame-test-plugin.dll";
// PlainViewsEditor's boxes (tests/plugin/PlainViewsEditor.h): a point inside each, and colours.
constexpr POINT kBoxPoints[3] = {{30, 40}, {100, 80}, {160, 170}};
constexpr COLORREF kBoxColours[3] = {RGB(200, 30, 30), RGB(30, 200, 30), RGB(30, 30, 200)};

// Windows of this thread, top-level ones and all their descendants.
BOOL CALLBACK countOne(HWND, LPARAM counter) {
  ++*reinterpret_cast<int*>(counter);
  return TRUE;
}
BOOL CALLBACK countWithDescendants(HWND window, LPARAM counter) {
  ++*reinterpret_cast<int*>(counter);
  EnumChildWindows(window, countOne, counter);
  return TRUE;
}
int countWindows() {
  int count = 0;
  EnumThreadWindows(GetCurrentThreadId(), countWithDescendants, reinterpret_cast<LPARAM>(&count));
  return count;
}

class PluginEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(library.load(kPluginFile, &error)) << error;
    module = static_cast<HINSTANCE>(library.nativeHandle());
    char name[32];
    snprintf(name, sizeof name, "Plugin%08x", unsigned(reinterpret_cast<uintptr_t>(module)));
    className = name;
  }
  std::unique_ptr<hostlib::PluginInstance> instance() {
    auto made = hostlib::PluginInstance::create(library, host);
    EXPECT_NE(made, nullptr);
    return made;
  }

  hostlib::Host host;
  hostlib::PluginLibrary library;
  HINSTANCE module = nullptr;
  std::string className;
};

TEST_F(PluginEditor, OpensInTheHostsWindowWithTheClassOfItsOwnModule) {
  auto first = instance();
  auto second = instance();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->descriptor()->flags & kFlagHasEditor, kFlagHasEditor);
  EditorRect* rect = nullptr;
  ASSERT_EQ(first->dispatch(13, 0, 0, &rect), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->bottom, 214);
  EXPECT_EQ(rect->right, 198);

  HWND hostA = makeHostWindow();
  HWND hostB = makeHostWindow();
  EXPECT_FALSE(classRegistered(module, className));
  EXPECT_EQ(first->dispatch(14, 0, 0, hostA), 1);
  EXPECT_EQ(second->dispatch(14, 0, 0, hostB), 1);
  HWND editorA = GetWindow(hostA, GW_CHILD);
  HWND editorB = GetWindow(hostB, GW_CHILD);
  ASSERT_TRUE(editorA != nullptr && editorB != nullptr);
  // The library's own class, not this program's.
  EXPECT_EQ(classNameOf(editorA), className);
  EXPECT_NE(className, Frame::windowClassName());
  EXPECT_EQ(GetClassLongA(editorA, GCW_ATOM), GetClassLongA(editorB, GCW_ATOM));

  // A real paint shows the background and the boxes.
  fillWindow(editorA, RGB(255, 0, 255));
  InvalidateRect(editorA, nullptr, FALSE);
  UpdateWindow(editorA);
  first->dispatch(19);
  const std::vector<uint32_t> shown = readWindow(editorA, kEditorSize);
  const std::vector<uint32_t> background = backgroundPixels();
  for (int i = 0; i < 3; ++i) {
    const size_t at = size_t(kBoxPoints[i].y) * 198 + size_t(kBoxPoints[i].x);
    EXPECT_EQ(shown[at], uint32_t(kBoxColours[i])) << i;
  }
  for (const POINT p : {POINT{5, 5}, POINT{100, 30}, POINT{190, 120}, POINT{10, 205}}) {
    const size_t at = size_t(p.y) * 198 + size_t(p.x);
    EXPECT_EQ(shown[at], background[at]) << p.x << "," << p.y;
  }

  EXPECT_EQ(first->dispatch(15), 0);
  EXPECT_FALSE(IsWindow(editorA));
  EXPECT_TRUE(classRegistered(module, className));
  EXPECT_EQ(second->dispatch(15), 0);
  EXPECT_FALSE(IsWindow(editorB));
  EXPECT_FALSE(classRegistered(module, className));
  DestroyWindow(hostA);
  DestroyWindow(hostB);
}

TEST_F(PluginEditor, TwoHundredOpenCloseCyclesLeaveUserAndGdiObjectsWhereTheyWere) {
  GdiObjectCounter gdi;
  ASSERT_TRUE(gdi.works());
  auto effect = instance();
  ASSERT_TRUE(effect);
  HWND hostWindow = makeHostWindow();
  // One cycle with a paint and an idle update, so that anything made once per process
  // exists before counting.
  const auto cycle = [&] {
    effect->dispatch(14, 0, 0, hostWindow);
    HWND editor = GetWindow(hostWindow, GW_CHILD);
    InvalidateRect(editor, nullptr, FALSE);
    UpdateWindow(editor);
    effect->dispatch(19);
    effect->dispatch(15);
  };
  cycle();
  pumpMessages();
  const int gdiBefore = gdi.count();
  const int windowsBefore = countWindows();
  const DWORD userBefore = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  for (int i = 0; i < 200; ++i) {
    cycle();
  }
  pumpMessages();
  EXPECT_EQ(gdi.count(), gdiBefore);
  EXPECT_EQ(countWindows(), windowsBefore);
  // Counted where the system counts them (Wine answers 0 here, so only the windows and
  // the class above speak for USER there).
  EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS), userBefore);
  EXPECT_EQ(GetWindow(hostWindow, GW_CHILD), nullptr);
  EXPECT_FALSE(classRegistered(module, className));
  // Shows in the XML report whether this system counts USER objects at all.
  RecordProperty("user_objects", int(userBefore));
  DestroyWindow(hostWindow);
}

}  // namespace
