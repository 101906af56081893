#include "editor/FrameEditor.h"

#include "gui/Frame.h"
#include "gui/platform/Backend.h"
#include "host/ExtendedEffect.h"

namespace {

// The pump works at most once per interval; a call within the quiet part of it (more than
// kQuietMs before the next turn, once the early sleep is counted) does nothing else.
constexpr uint32_t kIdleIntervalMs = 100;
constexpr uint32_t kQuietMs = 50;
constexpr uint32_t kEarlySleepMs = 4;

}  // namespace

FrameEditor::FrameEditor(EffectBase* owner)
    : EditorBase(owner), nextIdleTick(backend::tickCount()) {
  if (effect != nullptr) {
    effect->editor = this;
    effect->descriptor.flags |= kFlagHasEditor;
  }
}

FrameEditor::~FrameEditor() {
  // A host that destroys the effect without closing the editor would otherwise leave the
  // window behind, with a frame that still points at this editor.
  delete frame;
  frame = nullptr;
  ole.end();
}

int32_t FrameEditor::getRect(EditorRect** out) {
  if (out != nullptr) {
    *out = &editorRect;
  }
  return 1;
}

int32_t FrameEditor::open(void* parent) {
  postUpdate();
  parentWindow = parent;
  return 0;
}

void FrameEditor::idle() {
  // The host may ask for idle work from inside its answer to our own idle query.
  if (inPumpIdle) {
    return;
  }
  // Where no host's loop reaches the editor's windows (X11), their events arrive here.
  backend::dispatchWindowEvents();
  EditorBase::idle();
  if (frame != nullptr) {
    frame->updateDirtyViews();
  }
}

int32_t FrameEditor::setKnobMode(int32_t mode) {
  KnobMode = mode;
  return 1;
}

bool FrameEditor::onWheel(float distance) {
  if (frame == nullptr) {
    return false;
  }
  return frame->onMouseWheel(nullptr, Point{0, 0}, distance);
}

void FrameEditor::redrawAll(EditorRect*) {
  if (frame != nullptr) {
    frame->redraw(nullptr);
  }
}

void FrameEditor::beginGesture(int32_t tag) {
  if (auto* extended = dynamic_cast<ExtendedEffect*>(effect)) {
    extended->reportGestureBegin(tag);
  }
}

void FrameEditor::endGesture(int32_t tag) {
  if (auto* extended = dynamic_cast<ExtendedEffect*>(effect)) {
    extended->reportGestureEnd(tag);
  }
}

uint32_t FrameEditor::tickCount() const { return backend::tickCount(); }

int32_t FrameEditor::knobMode() const { return KnobMode; }

void FrameEditor::pumpIdle() {
  uint32_t now = backend::tickCount();
  // How far the next turn lies ahead, as a signed difference so that the throttle keeps
  // working when the tick count wraps around. A call that slept sets the turn a little more
  // than one interval ahead of the clock it read, so only the sign tells past from future.
  const int32_t ahead = static_cast<int32_t>(nextIdleTick - now);
  if (ahead > 0) {
    backend::sleepMs(kEarlySleepMs);
    now += kEarlySleepMs;
    if (ahead > static_cast<int32_t>(kEarlySleepMs + kQuietMs)) {
      return;
    }
  }
  idle();
  backend::dispatchPendingPaint();
  nextIdleTick = now + kIdleIntervalMs;
  inPumpIdle = true;
  if (effect != nullptr) {
    effect->hostIdle();
  }
  inPumpIdle = false;
}
