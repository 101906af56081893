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

#include "gui/Canvas.h"
#include "gui/Frame.h"
#include "gui/FrameOwner.h"
#include "gui/controls/Control.h"
#include "gui/platform/headless/Headless.h"

namespace control_test {

using Log = std::vector<std::string>;

struct PointerStep {
  Point at;
  MouseState state;
};

inline std::string valueText(float v) {
  char text[32];
  snprintf(text, sizeof text, "%g", double(v));
  return text;
}

// The frame's owner: gestures and idle pumps go into the log; each pump plays the next step
// of the pointer script. The clock is the back-end's virtual one.
class ScriptedOwner final : public FrameOwner {
 public:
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
  void beginGesture(int32_t tag) override { log->push_back("begin " + std::to_string(tag)); }
  void endGesture(int32_t tag) override { log->push_back("end " + std::to_string(tag)); }
  uint32_t tickCount() const override { return headless::clock(); }
  int32_t knobMode() const override { return mode; }

  Log* log = nullptr;
  std::deque<PointerStep> script;
  int32_t pumps = 0;
  int32_t mode = 0;
};

class Harness : public ValueListener {
 public:
  // withWindow: the frame gets its child window in a host window at the screen's origin,
  // so that presses can come as window events and drawing shows in the window's pixels.
  explicit Harness(bool withWindow = false)
      : frame(Rect{0, 0, 198, 214}, withWindow ? headless::windowHandle(&host) : nullptr, &owner),
        canvas(&frame, nullptr, nullptr) {
    owner.log = &log;
    headless::setPointer(Point{0, 0}, 0);
  }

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
    owner.script.assign(steps.begin(), steps.end());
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
  ScriptedOwner owner;
  Frame frame;
  Canvas canvas;
  bool lastWheelAnswer = false;
  void (*onChanged)(Control*) = nullptr;
};

}  // namespace control_test
