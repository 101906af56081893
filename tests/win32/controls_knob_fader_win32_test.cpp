// Knobs and faders on GDI under Wine.
//
// Real input: xdotool moves the X pointer and presses the buttons and keys of the Xvfb
// display, Wine turns that into window messages, and the drag loops running inside the
// press poll GetAsyncKeyState and GetCursorPos until the release. The editor's layout: the
// depth and divider knobs and the mix fader in a frame owned by a real FrameEditor, whose
// idle pump runs during the drags and whose gestures reach the effect.
//
// What reaches the window: each control drawn on an enhanced-metafile device context, which
// records every GDI call made on it.
#include <gtest/gtest.h>
#include <stdio.h>
#include <windows.h>

#include <cmath>
#include <string>
#include <vector>

#include "editor/FrameEditor.h"
#include "gui/Bitmap.h"
#include "gui/Frame.h"
#include "gui/controls/Fader.h"
#include "gui/controls/Knob.h"
#include "gui/platform/win32/Win32.h"
#include "host/ExtendedEffect.h"
#include "resources/resource_ids.h"

namespace {

constexpr Rect kEditorSize{0, 0, 198, 214};
constexpr POINT kHostOrigin{240, 160};
constexpr Rect kDepthKnob{29, 90, 61, 122};
constexpr Rect kDividerKnob{29, 160, 61, 192};
constexpr Rect kMixFader{157, 45, 183, 192};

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
  void controlChanged(Canvas*, Control* control) override { values.push_back(control->getValue()); }
  std::vector<float> values;
};

void pumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

LRESULT CALLBACK hostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// Runs an xdotool script on the display and handles this thread's messages until it has
// ended; false when it did not end in time.
bool playOnDisplay(const std::string& commands) {
  const std::string dir = "/tmp/brakkel-controls-input-" + std::to_string(GetCurrentProcessId());
  const std::string script = dir + "/drag.sh";
  const std::string done = dir + "/done";
  const auto windowsPath = [](std::string unixPath) {
    for (char& c : unixPath) c = c == '/' ? '\\' : c;
    return "Z:" + unixPath;
  };
  CreateDirectoryA(windowsPath(dir).c_str(), nullptr);
  DeleteFileA(windowsPath(done).c_str());
  FILE* file = fopen(windowsPath(script).c_str(), "wb");
  if (file == nullptr) return false;
  fprintf(file, "set -e\n%s\ntouch %s\n", commands.c_str(), done.c_str());
  fclose(file);
  // Wine starts a Unix program given by its Unix path.
  std::string command = "/bin/sh " + script;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  const DWORD start = GetTickCount();
  bool ended = false;
  while (!ended && GetTickCount() - start < 20000) {
    pumpMessages();
    Sleep(5);
    ended = GetFileAttributesA(windowsPath(done).c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  pumpMessages();
  DeleteFileA(windowsPath(done).c_str());
  DeleteFileA(windowsPath(script).c_str());
  RemoveDirectoryA(windowsPath(dir).c_str());
  return ended;
}

// One top-level window for the whole program (Wine without a window manager takes seconds
// to destroy one); each test puts its frame in a fresh child of it.
HWND topWindow() {
  static HWND window = [] {
    WNDCLASSA hostClass{};
    hostClass.lpfnWndProc = hostProc;
    hostClass.hInstance = GetModuleHandleA(nullptr);
    hostClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    hostClass.lpszClassName = "BrakkelInputHost";
    RegisterClassA(&hostClass);
    HWND made = CreateWindowExA(WS_EX_TOPMOST, "BrakkelInputHost", "host", WS_POPUP | WS_VISIBLE,
                                kHostOrigin.x, kHostOrigin.y, 198, 214, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    SetForegroundWindow(made);
    return made;
  }();
  return window;
}

class RealInput : public ::testing::Test {
 protected:
  void SetUp() override {
    host = CreateWindowExA(0, "BrakkelInputHost", "editor host", WS_CHILD | WS_VISIBLE, 0, 0, 198,
                           214, topWindow(), nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(host, nullptr);
    editor = new FrameEditor(&effect);  // the effect deletes it, and it the frame
    editor->frame = new Frame(kEditorSize, toWindowHandle(host), editor);
    Frame* frame = editor->frame;
    Bitmap* panel = new Bitmap(kBitmapBackground);
    Bitmap* strip = new Bitmap(kBitmapKnobStrip);
    Bitmap* handle = new Bitmap(kBitmapFaderHandle);
    frame->setBackground(panel);
    depth = new BufferedFilmstripKnob(kDepthKnob, &log, 1, 63, 32, strip, Point{0, 0}, panel);
    divider = new BufferedFilmstripKnob(kDividerKnob, &log, 2, 63, 32, strip, Point{0, 0}, panel);
    mix = new VerticalFader(kMixFader, &log, 3, 45, 192 - 27, handle, panel, Point{157, 45},
                            styleOriginBottom);
    frame->addView(depth);
    frame->addView(divider);
    frame->addView(mix);
    panel->release();
    strip->release();
    handle->release();
    // Let the windows appear.
    for (int i = 0; i < 20; ++i) {
      pumpMessages();
      Sleep(10);
    }
    POINT origin{0, 0};
    ClientToScreen(toHwnd(frame->getWindow()), &origin);
    screen = origin;
    KnobMode = 0;
  }
  void TearDown() override {
    KnobMode = 0;
    if (host != nullptr) DestroyWindow(host);
  }

  // xdotool's words for a pointer move to a point of the frame.
  std::string moveTo(int32_t x, int32_t y) const {
    return "xdotool mousemove " + std::to_string(screen.x + x) + " " +
           std::to_string(screen.y + y) + "\nsleep 0.15\n";
  }
  static std::string act(const std::string& what) { return "xdotool " + what + "\nsleep 0.15\n"; }

  void start(Control* control, float value) {
    control->setValue(value);
    control->setNeedsRedraw(false);
    log.values.clear();
    effect.gestures.clear();
  }
  bool saw(float value, float tolerance) const {
    for (const float v : log.values) {
      if (std::fabs(v - value) <= tolerance) return true;
    }
    return false;
  }

  GestureEffect effect;
  FrameEditor* editor = nullptr;
  HWND host = nullptr;
  POINT screen{0, 0};
  ValueLog log;
  BufferedFilmstripKnob* depth = nullptr;
  BufferedFilmstripKnob* divider = nullptr;
  VerticalFader* mix = nullptr;
};

TEST_F(RealInput, CircularKnobDragFollowsThePointersAngle) {
  start(depth, 0.3f);
  // Left of the centre, straight above it, right of it: 1/6, 1/2, 5/6.
  ASSERT_TRUE(playOnDisplay(moveTo(29, 106) + act("mousedown 1") + moveTo(45, 90) +
                            moveTo(61, 106) + act("mouseup 1") + moveTo(120, 20)));
  EXPECT_TRUE(saw(1.0f / 6, 1e-5f));
  EXPECT_TRUE(saw(0.5f, 1e-5f));
  EXPECT_NEAR(depth->getValue(), 5.0f / 6, 1e-5f);
  EXPECT_EQ(effect.gestures, (std::vector<std::string>{"begin 1", "end 1"}));
}

TEST_F(RealInput, LinearKnobDragRaisesTheValueRightAndUp) {
  editor->setKnobMode(2);
  start(divider, 0.0f);
  // 60 pixels right, then 40 up: 100 of the 200 pixels of the range.
  ASSERT_TRUE(playOnDisplay(moveTo(45, 176) + act("mousedown 1") + moveTo(105, 176) +
                            moveTo(105, 136) + act("mouseup 1") + moveTo(120, 20)));
  EXPECT_TRUE(saw(0.3f, 1e-5f));
  EXPECT_NEAR(divider->getValue(), 0.5f, 1e-5f);
  EXPECT_EQ(effect.gestures, (std::vector<std::string>{"begin 2", "end 2"}));
}

TEST_F(RealInput, FaderDragSlowsToATenthWhenShiftIsPressedMidWay) {
  start(mix, 0.0f);
  // 0.5 at the press, 0.75 thirty pixels up; then Shift, and sixty pixels more give only
  // a tenth of the 0.5 they would have given: 0.8. The button goes up before Shift.
  ASSERT_TRUE(playOnDisplay(moveTo(165, 117) + act("mousedown 1") + moveTo(165, 87) +
                            act("keydown shift") + moveTo(165, 27) + act("mouseup 1") +
                            act("keyup shift") + moveTo(120, 20)));
  EXPECT_TRUE(saw(0.5f, 1e-5f));
  EXPECT_TRUE(saw(0.75f, 1e-5f));
  EXPECT_NEAR(mix->getValue(), 0.8f, 1e-5f);
  EXPECT_EQ(effect.gestures, (std::vector<std::string>{"begin 3", "end 3"}));
}

// ---- what a draw sends to the window --------------------------------------------------------

struct Recorded {
  std::vector<RECT> blockCopies;  // destination rectangles of BitBlt records
  int otherDrawings = 0;          // every other record that puts pixels on the device
};

int CALLBACK countRecord(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM data) {
  auto* recorded = reinterpret_cast<Recorded*>(data);
  switch (record->iType) {
    case EMR_BITBLT: {
      const auto* blt = reinterpret_cast<const EMRBITBLT*>(record);
      recorded->blockCopies.push_back(
          RECT{blt->xDest, blt->yDest, blt->xDest + blt->cxDest, blt->yDest + blt->cyDest});
      break;
    }
    case EMR_STRETCHBLT:
    case EMR_MASKBLT:
    case EMR_PLGBLT:
    case EMR_TRANSPARENTBLT:
    case EMR_ALPHABLEND:
    case EMR_SETDIBITSTODEVICE:
    case EMR_STRETCHDIBITS:
    case EMR_LINETO:
    case EMR_POLYLINE:
    case EMR_POLYLINE16:
    case EMR_POLYLINETO:
    case EMR_POLYLINETO16:
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYLINE16:
    case EMR_RECTANGLE:
    case EMR_FILLRGN:
    case EMR_PAINTRGN:
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW:
    case EMR_SETPIXELV: ++recorded->otherDrawings; break;
    default: break;
  }
  return 1;
}

// The GDI calls one draw of the view makes on its canvas's device context.
Recorded recordDraw(View* view) {
  HDC screen = GetDC(nullptr);
  HDC metafile = CreateEnhMetaFileA(screen, nullptr, nullptr, nullptr);
  ReleaseDC(nullptr, screen);
  {
    Canvas canvas(nullptr, toDeviceContext(metafile), nullptr);
    view->draw(&canvas);
  }
  HENHMETAFILE recording = CloseEnhMetaFile(metafile);
  Recorded recorded;
  EnumEnhMetaFile(nullptr, recording, countRecord, &recorded, nullptr);
  DeleteEnhMetaFile(recording);
  return recorded;
}

void expectOneCopyOf(const Recorded& r, const Rect& size) {
  ASSERT_EQ(r.blockCopies.size(), 1u);
  EXPECT_EQ(r.blockCopies[0].left, size.left);
  EXPECT_EQ(r.blockCopies[0].top, size.top);
  EXPECT_EQ(r.blockCopies[0].right, size.right);
  EXPECT_EQ(r.blockCopies[0].bottom, size.bottom);
  EXPECT_EQ(r.otherDrawings, 0);
}

TEST(WhatReachesTheWindow, BufferedKnobAndFaderOneBlockCopyPerDraw) {
  Bitmap* panel = new Bitmap(kBitmapBackground);
  Bitmap* strip = new Bitmap(kBitmapKnobStrip);
  Bitmap* handle = new Bitmap(kBitmapFaderHandle);
  auto* knob = new BufferedFilmstripKnob(kDepthKnob, nullptr, 1, 63, 32, strip, Point{0, 0}, panel);
  auto* fader = new VerticalFader(kMixFader, nullptr, 3, 45, 192 - 27, handle, panel,
                                  Point{157, 45}, styleOriginBottom);
  // A knob that draws straight onto the window: its picture, then the indicator's lines,
  // all seen by the recording.
  auto* direct = new RotaryKnob(kDividerKnob, nullptr, 2, panel, nullptr, Point{29, 160});
  panel->release();
  strip->release();
  handle->release();
  knob->onAdded(nullptr);
  fader->onAdded(nullptr);
  for (const float v : {0.0f, 0.5f, 1.0f}) {
    knob->setValue(v);
    fader->setValue(v);
    expectOneCopyOf(recordDraw(knob), kDepthKnob);
    expectOneCopyOf(recordDraw(fader), kMixFader);
  }
  const Recorded lines = recordDraw(direct);
  EXPECT_EQ(lines.blockCopies.size(), 1u);
  EXPECT_EQ(lines.otherDrawings, 2);
  knob->onRemoved(nullptr);
  fader->onRemoved(nullptr);
  knob->release();
  fader->release();
  direct->release();
}

}  // namespace
