// A plug-in library with an editor: the minimal effect of the framework tests plus the plain
// views editor, so that tests can open a frame in a real window through the plug-in boundary.
//
// For tests that drive a host from outside: one parameter, "Level", which a wheel turn
// moves by a twentieth per notch and reports to the host as a user's change, whether the
// host forwards the turn (the custom request 'zqRD' 'Whee') or it reaches the editor's
// window over the fourth box; that box also holds a press the way a control holds a drag
// (gesture begins, the idle pump runs until the button is up, gesture ends); and, when
// BRAKKEL_TEST_REQUEST_LOG names a file, one line there for each editor request and the
// closing request, as they arrive.
#include <stdio.h>
#include <stdlib.h>

#include <new>
#include <string>

#include "host/ExtendedEffect.h"
#include "host/PluginEntry.h"
#include "tests/plugin/PlainViewsEditor.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include "gui/platform/headless/Headless.h"
#endif

namespace {


// "WIDTHxHEIGHT "TITLE"" of the window the host opens the editor in.
std::string describeParent(void* parent) {
  char text[384];
  if (parent == nullptr) return "null";
#if defined(_WIN32)
  RECT client{};
  GetClientRect(static_cast<HWND>(parent), &client);
  char title[256] = {};
  GetWindowTextA(static_cast<HWND>(parent), title, sizeof title);
  snprintf(text, sizeof text, "%ldx%ld \"%s\"", client.right, client.bottom, title);
#else
  const headless::VirtualWindow* window = static_cast<headless::VirtualWindow*>(parent);
  snprintf(text, sizeof text, "%dx%d \"%.256s\"", window->bounds.width(), window->bounds.height(),
           window->title.c_str());
#endif
  return text;
}

// "Level" moved by a twentieth per wheel notch, within 0..1, as a user's change.
void turnLevel(EffectBase* effect, float notches) {
  float moved = effect->getParameter(0) + notches / 20.0f;
  moved = moved < 0.0f ? 0.0f : (moved > 1.0f ? 1.0f : moved);
  effect->setParameterAndNotify(0, moved);
}

// Tells the host of a gesture on "Level" for as long as the left button stays down, and
// turns it with the wheel.
class GestureBox : public ColourBox {
 public:
  static constexpr Rect kBounds{150, 20, 190, 60};
  static constexpr Color kColour{200, 200, 30, 0};
  explicit GestureBox(EffectBase* effect) : ColourBox(kBounds, kColour), effect_(effect) {}
  void onMouseDown(Canvas* canvas, Point&) override {
    ownerFrame->beginGesture(0);
    while (canvas->mouseState() & kMouseLeft) ownerFrame->pumpIdle();
    ownerFrame->endGesture(0);
  }
  bool onMouseWheel(Canvas*, const Point&, float distance) override {
    turnLevel(effect_, distance);
    return true;
  }

 private:
  EffectBase* effect_;
};

class GestureEditor : public PlainViewsEditor {
 public:
  using PlainViewsEditor::PlainViewsEditor;
  int32_t open(void* parent) override {
    const int32_t opened = PlainViewsEditor::open(parent);
    frame->addView(new GestureBox(effect));
    return opened;
  }
};

class FrameTestEffect : public ExtendedEffect {
 public:
  explicit FrameTestEffect(HostCallback callback) : ExtendedEffect(callback, 1, 1) {
    // Registers itself as this effect's editor; deleted with the effect.
    new (std::nothrow) GestureEditor(this);
    if (const char* path = getenv("BRAKKEL_TEST_REQUEST_LOG")) log_ = fopen(path, "a");
  }
  ~FrameTestEffect() override {
    if (log_ != nullptr) fclose(log_);
  }

  int32_t dispatch(int32_t request, int32_t index, int32_t value, void* ptr, float opt) override {
    if (log_ != nullptr) record(request, index, value, ptr, opt);
    return ExtendedEffect::dispatch(request, index, value, ptr, opt);
  }
  void setParameter(int32_t index, float value) override {
    if (index == 0) level_ = value;
  }
  float getParameter(int32_t index) override { return index == 0 ? level_ : 0.0f; }
  void getParameterName(int32_t index, char* text) override {
    if (index == 0) snprintf(text, 65, "Level");
  }
  void getParameterDisplay(int32_t index, char* text) override {
    if (index == 0) snprintf(text, 65, "%.2f", static_cast<double>(level_));
  }
  bool getProductText(char* text) override {
    snprintf(text, 65, "Frame Test");
    return true;
  }
  int32_t onCustomRequest(int32_t index, int32_t value, void*, float opt) override {
    if (index != kWheelRequestIndex || value != kWheelRequestValue) return 0;
    turnLevel(this, opt);
    return 1;
  }
  void processAdd(float**, float**, int32_t) override {}

 private:
  void record(int32_t request, int32_t index, int32_t value, void* ptr, float opt) {
    switch (request) {
      case 1:
      case 13:
      case 15:
      case 19: fprintf(log_, "%d\n", request); break;
      case 14: fprintf(log_, "14 %s\n", describeParent(ptr).c_str()); break;
      case 50:
        fprintf(log_, "50 %08x %08x %g\n", static_cast<unsigned>(index),
                static_cast<unsigned>(value), static_cast<double>(opt));
        break;
      case 61: fprintf(log_, "61 %d\n", value); break;
      default: return;
    }
    fflush(log_);
  }

  float level_ = 0.5f;
  FILE* log_ = nullptr;
};

}  // namespace

EffectBase* createEffect(HostCallback callback) {
  return new (std::nothrow) FrameTestEffect(callback);
}
