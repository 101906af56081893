// What a frame asks of the editor that owns it. The toolkit knows its owner only through
// this: controls reach it through their frame while they track the mouse, and the owner
// decides what each call means for the plug-in (editor/FrameEditor implements it).
//
// Thread: the host's user-interface thread, inside window messages and drag loops.
#pragma once

#include <stdint.h>

class FrameOwner {
 public:
  // Lets the owner and its host breathe during a drag loop; the owner throttles itself.
  virtual void pumpIdle() = 0;
  // The user starts or stops changing the value of the control with this tag.
  virtual void beginGesture(int32_t tag) = 0;
  virtual void endGesture(int32_t tag) = 0;
  // Milliseconds of the system clock.
  virtual uint32_t tickCount() const = 0;
  // How knobs follow a drag: 2 linear, any other value circular.
  virtual int32_t knobMode() const = 0;

 protected:
  ~FrameOwner() = default;
};
