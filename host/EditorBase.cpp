/*
 * Default editor behaviour: open only records the parent window, key handlers answer -1, and
 * setParameter just raises an atomic flag. idle, on the user-interface thread, clears that flag
 * with exchange before calling update, so several posted changes cause a single update.
 */
#include "host/EditorBase.h"

EditorBase::EditorBase(EffectBase* owner) : effect(owner) {}

EditorBase::~EditorBase() = default;

int32_t EditorBase::getRect(EditorRect** out) {
  if (out) *out = nullptr;
  return 0;
}

int32_t EditorBase::open(void* parent) {
  parentWindow = parent;
  return 0;
}

void EditorBase::close() {}

void EditorBase::idle() {
  if (updatePending.exchange(false, std::memory_order_relaxed)) update();
}

void EditorBase::update() {}

void EditorBase::postUpdate() { updatePending.store(true, std::memory_order_relaxed); }

int32_t EditorBase::onKeyDown(KeyRecord*) { return -1; }

int32_t EditorBase::onKeyUp(KeyRecord*) { return -1; }

int32_t EditorBase::setKnobMode(int32_t) { return 0; }

bool EditorBase::onWheel(float) { return false; }

void EditorBase::setParameter(int32_t, float) { postUpdate(); }
