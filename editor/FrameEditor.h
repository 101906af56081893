// The editor that owns a Frame while it is open: keeps its size for the host, forwards idle
// work and wheel turns to the frame, and runs the throttled idle pump that controls call
// while they track the mouse inside a window message.
//
// Threads: the host's user-interface thread, except setParameter, which runs on whatever
// thread changed the parameter (possibly the audio thread) and only marks an update.
#pragma once

#include <stdint.h>

#include "gui/FrameOwner.h"
#include "gui/OleUse.h"
#include "host/EditorBase.h"

class Frame;

// How knobs follow a drag, for every editor and control of this module: 2 linear, any other
// value circular. Written by FrameEditor::setKnobMode (request 61), read through
// Frame::knobMode.
inline int32_t KnobMode = 0;

class FrameEditor : public EditorBase, public FrameOwner {
 public:
  // Registers itself with the effect (its editor field and descriptor flag bit 0) and
  // initialises the thread for OLE (see OleUse).
  explicit FrameEditor(EffectBase* effect);
  // A frame still open is deleted with its views and window (hosts should close first);
  // then OLE is undone, where it is ours to undo.
  ~FrameEditor() override;

  // Stores the address of editorRect and answers 1.
  int32_t getRect(EditorRect** out) override;
  // Marks an update and remembers the host's window; a derived editor builds its frame
  // after calling this.
  int32_t open(void* parentWindow) override;
  // Nothing while pumpIdle waits for the host; otherwise the pending update, then the
  // frame's dirty views.
  void idle() override;
  // Stores mode into KnobMode and answers 1.
  int32_t setKnobMode(int32_t mode) override;
  // The frame's wheel routing (the view under the pointer); false while closed.
  bool onWheel(float distance) override;

  // The whole frame, drawn now; area is not used.
  virtual void redrawAll(EditorRect* area);
  // Lets the editor and the host breathe during a control's drag loop, at most once every
  // 46 to 100 ms: the idle work, one pending paint message and the host's idle query. A
  // call that comes early sleeps 4 ms so that the loop does not spin.
  void pumpIdle() override;

  // The rest of what the frame asks of its owner: gestures go to the effect as host
  // queries 43 and 44 (when it is an extended effect), the clock is the system's, and the
  // knob mode is the process-wide KnobMode.
  void beginGesture(int32_t tag) override;
  void endGesture(int32_t tag) override;
  uint32_t tickCount() const override;
  int32_t knobMode() const override;

  EditorRect editorRect{0, 0, 0, 0};
  Frame* frame = nullptr;
  // When pumpIdle may next do its work (the system tick count).
  uint32_t nextIdleTick;
  bool inPumpIdle = false;
  OleUse ole;
};
