// The value-carrying view every interactive element of the editor is built on, and the
// interface told when the user changes a control.
//
// A control holds one normalised value, a tag that tells its listener which control spoke,
// and bounds used by the mouse and wheel paths (setValue stores anything). It knows it must
// be redrawn by comparing the value with the one last drawn. The shared mouse conventions
// live here: the press prologue (accepts the mouse, left button, Ctrl+click reset), the
// modal drag loop with gesture reports and idle pumping, and the wheel with Shift for fine
// steps. Concrete controls add their drawing and their own passes of the loop.
//
// Threads: everything runs on the user-interface thread except setValue/getValue, which
// the editor may call from the audio thread when the host automates a parameter; the value
// is a relaxed atomic, so a draw never sees a torn float and no lock is taken.
#pragma once

#include <stdint.h>

#include <atomic>

#include "gui/Canvas.h"
#include "gui/View.h"

class Bitmap;
class Control;

class ValueListener {
 public:
  virtual ~ValueListener() = default;
  // The user changed the control's value (or a text entry's text). canvas belongs to the
  // event that caused it and is valid during the call only. The listener may set the value
  // of the same control.
  virtual void controlChanged(Canvas* canvas, Control* control) = 0;
};

class Control : public View {
 public:
  // size: frame coordinates, also the mouse area. listener is not owned and may be null.
  // background may be null; the control holds a reference of its own on it.
  Control(const Rect& size, ValueListener* listener, int32_t tag, Bitmap* background);
  ~Control() override;

  // /* N */: slot order of the view's virtual operations (gui/View.h). Slots 0 to 28 are
  // View's; Control's own run from 29 to 45, and concrete controls continue at 46.
  // Concrete controls draw; the base draws nothing.
  /* 1 */ void draw(Canvas* canvas) override;
  // True when the value differs from the value last drawn (NaN always differs) or the
  // view's flag is set.
  /* 11 */ bool needsRedraw() const override;
  // false also records the value as drawn; true makes the drawn value one that differs from
  // the current value (-1, or 0 when the value is -1), so the control stays dirty until its
  // next draw whatever clears the flag.
  /* 12 */ void setNeedsRedraw(bool needed) override;

  // The frame's idle pump, when the control is in a frame.
  /* 29 */ virtual void pumpIdle();
  // Stores the value as given: no clamping, no notification; the next update redraws.
  // Any thread.
  /* 30 */ virtual void setValue(float v);
  /* 31 */ virtual float getValue() const;
  /* 32 */ virtual void setMin(float v);
  /* 33 */ virtual float getMin() const;
  /* 34 */ virtual void setMax(float v);
  /* 35 */ virtual float getMax() const;
  /* 36 */ virtual void setDrawnValue(float v);
  /* 37 */ virtual float getDrawnValue() const;
  /* 38 */ virtual void setResetValue(float v);
  /* 39 */ virtual float getResetValue() const;
  /* 40 */ virtual void setTag(int32_t newTag);
  // Releases the bitmap held, holds the new one (null allowed); marks nothing for redraw.
  /* 41 */ virtual void setBackground(Bitmap* bitmap);
  /* 42 */ virtual Bitmap* getBackground() const;
  /* 43 */ virtual void setWheelStep(float step);
  /* 44 */ virtual float getWheelStep() const;
  // The upper bound first: with min above max, a value above max becomes max and the
  // lower bound is not looked at.
  /* 45 */ virtual void clampValue();

  int32_t getTag() const { return tag; }
  ValueListener* getListener() const { return listener; }

 protected:
  // How a drag loop looks for the release of the left button: before computing a pass, or
  // after it (the pass that finds the button up still follows the pointer).
  enum class ReleaseCheck { beforePass, afterPass };

  // The start of every knob and fader press. Answers false when the press ends here: the
  // control does not accept the mouse, the left button is not down, or the state is exactly
  // left + Control (17), which restores the reset value (unclamped, no gesture) and tells the
  // listener if that changed anything. Otherwise state holds what was read. The press's own
  // button counts as down (Canvas::pressState).
  bool pressPrologue(Canvas* canvas, MouseState& state);

  // The modal drag loop: beginGesture, then passes until the left button is up, each
  // calling pass(state, where) to compute (and clamp) the value and telling the listener
  // when pass answers true and needsRedraw does; then where follows the pointer and the
  // idle pump runs; endGesture at the end. where starts as the press position. The first
  // pass counts the press's own button as held (a tap still moves the control), every
  // later pass polls the live state.
  template <typename Pass>
  void trackDrag(Canvas* canvas, Point& where, ReleaseCheck check, Pass&& pass) {
    beginGesture();
    for (bool first = true;; first = false) {
      const MouseState state = first ? canvas->pressState() : canvas->mouseState();
      if (check == ReleaseCheck::beforePass && (state & kMouseLeft) == 0) {
        break;
      }
      if (pass(state, where)) {
        notifyIfChanged(canvas);
      }
      canvas->mouseLocation(where);
      pumpIdle();
      if (check == ReleaseCheck::afterPass && (state & kMouseLeft) == 0) {
        break;
      }
    }
    endGesture();
  }

  // The wheel of knobs and faders: distance x wheelStep (a tenth of it with Shift) added,
  // clamped, the listener told if it shows. False, changing nothing, when the control does
  // not accept the mouse. Sends no gesture.
  bool turnWheel(Canvas* canvas, float distance);

  // The listener's controlChanged when needsRedraw answers true.
  void notifyIfChanged(Canvas* canvas);
  // The listener's controlChanged, always.
  void notify(Canvas* canvas);
  // The owner frame's gesture reports with this control's tag; nothing outside a frame.
  void beginGesture();
  void endGesture();

  ValueListener* listener;
  int32_t tag;
  float drawnValue;
  float resetValue;
  // Written by setValue from any thread; relaxed, since only the number itself is shared.
  std::atomic<float> value;
  float minValue;
  float maxValue;
  float wheelStep;
  Bitmap* background;
};
