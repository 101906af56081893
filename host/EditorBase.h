// The interface the effect and its request dispatcher talk to when an editor is attached.
// Every operation has a harmless default; a concrete editor overrides what it needs.
// Thread: the host's user-interface thread, except setParameter-style notifications that a
// derived editor may receive from the audio thread.
#pragma once

#include <stdint.h>

#include <atomic>

#include "host/PluginAbi.h"

class EffectBase;

class EditorBase {
 public:
  explicit EditorBase(EffectBase* effect);
  virtual ~EditorBase();

  EditorBase(const EditorBase&) = delete;
  EditorBase& operator=(const EditorBase&) = delete;

  // Request 13: stores a pointer to a size record that stays valid while the editor exists
  // and answers non-zero; the base has no size and stores null, answering 0.
  virtual int32_t getRect(EditorRect** out);
  // Request 14: opens inside the host's window; the answer goes to the host unchanged.
  virtual int32_t open(void* parentWindow);
  // Request 15.
  virtual void close();
  // Request 19: consumes a pending update.
  virtual void idle();
  virtual void update();
  virtual void postUpdate();
  // Requests 59 and 60: -1 means "not handled".
  virtual int32_t onKeyDown(KeyRecord* key);
  virtual int32_t onKeyUp(KeyRecord* key);
  // Request 61.
  virtual int32_t setKnobMode(int32_t mode);
  // Mouse-wheel motion handed on by the effect.
  virtual bool onWheel(float distance);
  // Every parameter change of the effect, from any source and on whatever thread made it
  // (host automation: the audio thread). The base marks an update; an editor that shows
  // parameters moves its controls, and must not touch them from a thread that is not
  // its own.
  virtual void setParameter(int32_t index, float value);

  EffectBase* effect;
  void* parentWindow = nullptr;
  // Set by postUpdate, which parameter changes may reach from the audio thread.
  std::atomic<bool> updatePending{false};
};
