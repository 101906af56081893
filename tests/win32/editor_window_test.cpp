// What only the real window under Wine shows, beyond the frame-window suite both back-ends
// run (tests/conformance/gui_frame_window_test.cpp): the class's and window's styles, the
// messages the procedure leaves alone, a real click, the idle pump's paint and OLE; then
// the frame test plug-in opened the way a host opens an editor, again and again.
#include <gtest/gtest.h>
#include <ole2.h>
#include <stdio.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "app/hostlib/HostLibrary.h"
#include "editor/FrameEditor.h"
#include "gui/Bitmap.h"
#include "gui/Canvas.h"
#include "gui/Frame.h"
#include "gui/platform/win32/Win32.h"
#include "host/ExtendedEffect.h"
#include "host/Module.h"
#include "resources/resource_ids.h"
#include "tests/conformance/frame_probes.h"
#include "tests/conformance/frame_window_fixture.h"
#include "tests/conformance/gui_printers.h"
#include "tests/win32/GdiObjectCounter.h"
#include "tests/win32/test_windows.h"

namespace {

using Calls = std::vector<std::string>;

TEST_F(FrameWindow, HasTheStylesAndTheGlobalClassOfTheModule) {
  HINSTANCE module = GetModuleHandleA(nullptr);
  ASSERT_EQ(moduleHandle(), module);
  const std::string expected = Frame::windowClassName();
  const LONG style = GetWindowLongA(toHwnd(window), GWL_STYLE);
  EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE | WS_POPUP | WS_BORDER | WS_CAPTION),
            LONG(WS_CHILD | WS_VISIBLE));
  EXPECT_EQ(GetWindowLongA(toHwnd(window), GWL_EXSTYLE) & ~WS_EX_NOPARENTNOTIFY, 0);
  EXPECT_EQ(GetWindowLongPtrA(toHwnd(window), GWLP_USERDATA),
            reinterpret_cast<LONG_PTR>(frame.get()));

  WNDCLASSA info{};
  ASSERT_NE(GetClassInfoA(module, expected.c_str(), &info), 0);
  EXPECT_EQ(info.style, UINT(CS_GLOBALCLASS));  // no double-click messages
  EXPECT_EQ(info.hCursor, LoadCursorA(nullptr, IDC_ARROW));
  EXPECT_EQ(info.hbrBackground, GetSysColorBrush(COLOR_BTNFACE));
  EXPECT_EQ(info.cbClsExtra, 0);
  EXPECT_EQ(info.cbWndExtra, 0);
  // The window takes drops from the start.
  EXPECT_TRUE(frame->isFileDropEnabled());
}

TEST_F(FrameWindow, OnlyPressesReachTheFrameAndARealClickDoes) {
  const UINT others[] = {WM_LBUTTONUP, WM_MOUSEMOVE, WM_LBUTTONDBLCLK, WM_KEYDOWN, WM_RBUTTONUP};
  for (UINT message : others) {
    SendMessageA(toHwnd(window), message, 0, MAKELPARAM(25, 35));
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

// The host's window, counting the wheel messages that reach it.
int wheelsAtHost = 0;
WNDPROC hostProcedure = nullptr;
LRESULT CALLBACK countingHostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MOUSEWHEEL) ++wheelsAtHost;
  return CallWindowProcA(hostProcedure, window, message, wParam, lParam);
}

// The wheel over the frame's window turns the view under the pointer there, in notches, and
// goes no further: the default procedure would hand it to the host's window, and a host
// that also forwards turns through the editor would count it twice.
TEST_F(FrameWindow, TheWheelOverTheWindowTurnsTheViewUnderThePointerAndStopsThere) {
  HWND host = toHwnd(parent);
  hostProcedure = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
      host, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(countingHostProcedure)));
  wheelsAtHost = 0;
  pumpMessages();
  log.take();
  SetCursorPos(kHostOrigin.x + 120, kHostOrigin.y + 130);
  SendMessageA(toHwnd(window), WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-2 * WHEEL_DELTA)),
               MAKELPARAM(kHostOrigin.x + 120, kHostOrigin.y + 130));
  EXPECT_EQ(log.take(), (Calls{"right.wheel(120,130) -2"}));
  // A real notch through the window system's input.
  INPUT notch = {};
  notch.type = INPUT_MOUSE;
  notch.mi.dwFlags = MOUSEEVENTF_WHEEL;
  notch.mi.mouseData = DWORD(WHEEL_DELTA);
  ASSERT_EQ(SendInput(1, &notch, sizeof(INPUT)), 1u);
  pumpMessages();
  EXPECT_EQ(log.take(), (Calls{"right.wheel(120,130) 1"}));
  // Away from every view: taken by nobody, and still not passed on.
  SetCursorPos(kHostOrigin.x + 80, kHostOrigin.y + 200);
  SendMessageA(toHwnd(window), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA),
               MAKELPARAM(kHostOrigin.x + 80, kHostOrigin.y + 200));
  EXPECT_EQ(log.take(), Calls{});
  EXPECT_EQ(wheelsAtHost, 0);
  SetWindowLongPtrA(host, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(hostProcedure));
}

TEST_F(FrameWindow, UserDataIsClearedBeforeTheWindowIsDestroyed) {
  userDataAtDestroy().clear();
  frame.reset();
  ASSERT_EQ(userDataAtDestroy().size(), 1u);
  EXPECT_EQ(userDataAtDestroy()[0], 0);
}

class QuietEffect : public ExtendedEffect {
 public:
  QuietEffect() : ExtendedEffect(nullptr, 1, 1) {}
  void processAdd(float**, float**, int32_t) override {}
};

TEST_F(FrameWindow, PumpIdleDispatchesOnePendingPaintAtMost) {
  QuietEffect effect;
  auto* editor = new FrameEditor(&effect);
  auto second = std::make_unique<Frame>(kEditorSize, parent, editor);
  HWND secondWindow = toHwnd(second->getWindow());
  pumpMessages();
  log.take();
  InvalidateRect(toHwnd(window), nullptr, FALSE);
  InvalidateRect(secondWindow, nullptr, FALSE);
  editor->nextIdleTick = GetTickCount();  // due now
  editor->pumpIdle();
  const int stillPending = (GetUpdateRect(toHwnd(window), nullptr, FALSE) ? 1 : 0) +
                           (GetUpdateRect(secondWindow, nullptr, FALSE) ? 1 : 0);
  EXPECT_EQ(stillPending, 1);
  editor->nextIdleTick = GetTickCount();
  second->pumpIdle();
  EXPECT_FALSE(GetUpdateRect(toHwnd(window), nullptr, FALSE));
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
