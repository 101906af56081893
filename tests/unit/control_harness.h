// A frame without a window for headless control tests: a listener, the frame's gesture
// reports and idle pumps all write into one log in the order they happen, and a script of
// pointer states plays one step at each idle pump, which is where a drag loop hands control
// to the rest of the program between two polls of the pointer.
//
// Without a window a canvas's origin is (0, 0), so pointer positions are frame coordinates.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>

#include <deque>
#include <string>
#include <vector>

#include "editor/FrameEditor.h"
#include "gui/Canvas.h"
#include "gui/Frame.h"
#include "gui/controls/Control.h"
#include "gui/platform/headless/Headless.h"
#include "host/ExtendedEffect.h"

namespace control_test {

using Log = std::vector<std::string>;

struct PointerStep {
  Point at;
  MouseState state;
};

inline Log* currentLog = nullptr;

inline std::string valueText(float v) {
  char text[32];
  snprintf(text, sizeof text, "%g", double(v));
  return text;
}

// Host queries 43 and 44 are the gesture reports.
inline int32_t BRAKKEL_CDECL recordGestures(PluginDescriptor*, int32_t code, int32_t index, int32_t,
                                            void*, float) {
  if (currentLog != nullptr && (code == 43 || code == 44)) {
    currentLog->push_back((code == 43 ? "begin " : "end ") + std::to_string(index));
  }
  return 0;
}

class GestureEffect : public ExtendedEffect {
 public:
  GestureEffect() : ExtendedEffect(recordGestures, 1, 1) {}
  void processAdd(float**, float**, int32_t) override {}
};

class ScriptedEditor : public FrameEditor {
 public:
  explicit ScriptedEditor(EffectBase* owner) : FrameEditor(owner) {}
  void pumpIdle() override {
    log->push_back("idle");
    if (!script.empty()) {
      headless::setPointer(script.front().at, script.front().state);
      script.pop_front();
    }
    // A loop whose release never comes would otherwise run forever.
    if (++pumps > 10000) {
      headless::setPointerState(0);
      ADD_FAILURE() << "drag loop did not end";
    }
  }
  Log* log = nullptr;
  std::deque<PointerStep> script;
  int32_t pumps = 0;
};

class Harness : public ValueListener {
 public:
  // withWindow: the frame gets its child window in a host window at the screen's origin,
  // so that presses can come as window events and drawing shows in the window's pixels.
  explicit Harness(bool withWindow = false)
      : editor(new ScriptedEditor(&effect)),
        frame(Rect{0, 0, 198, 214}, withWindow ? headless::windowHandle(&host) : nullptr, editor),
        canvas(&frame, nullptr, nullptr) {
    editor->log = &log;
    currentLog = &log;
    headless::setPointer(Point{0, 0}, 0);
  }
  ~Harness() override { currentLog = nullptr; }

  void controlChanged(Canvas*, Control* control) override {
    log.push_back("changed " + valueText(control->getValue()));
    if (onChanged) onChanged(control);
  }

  // Adds a control to the frame, which takes over the creator's reference.
  template <typename C>
  C* add(C* control) {
    frame.addView(control);
    return control;
  }

  // A press at where with state held; the script then plays one step per idle pump.
  Log press(View* view, Point where, MouseState state, std::vector<PointerStep> steps = {}) {
    headless::setPointer(where, state);
    editor->script.assign(steps.begin(), steps.end());
    view->onMouseDown(&canvas, where);
    headless::setPointerState(0);
    return take();
  }
  Log wheel(View* view, float distance, MouseState state = 0) {
    headless::setPointerState(state);
    lastWheelAnswer = view->onMouseWheel(&canvas, Point{0, 0}, distance);
    headless::setPointerState(0);
    return take();
  }
  // A press as the window system sends it: the frame routes it.
  Log click(Point where, MouseState state, MouseState button = kMouseLeft) {
    headless::setPointer(where, state);
    headless::sendButtonDown(frameWindow(), where, button);
    headless::setPointerState(0);
    return take();
  }
  headless::VirtualWindow* frameWindow() { return headless::virtualWindow(frame.getWindow()); }
  headless::Surface* pixels() { return frameWindow()->surface.get(); }

  Log take() {
    Log out;
    out.swap(log);
    return out;
  }

  Log log;
  headless::VirtualWindow host;
  GestureEffect effect;
  ScriptedEditor* editor;  // owned by the effect
  Frame frame;
  Canvas canvas;
  bool lastWheelAnswer = false;
  void (*onChanged)(Control*) = nullptr;
};

}  // namespace control_test
