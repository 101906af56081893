// One use of OLE (drag and drop) by the thread that makes it: initialised at construction,
// undone by end() or the destructor, and only when the initialisation took and only on the
// thread that made it. A host thread already in multithreaded COM refuses OLE, and undoing
// there would shut the host's COM down; an editor deleted on another thread must not undo
// what it never did there (the thread that made the use keeps it: nothing can undo it from
// elsewhere, and one initialisation too many is the lesser harm).
#pragma once

#include <thread>

#include "gui/platform/Backend.h"

class OleUse {
 public:
  OleUse() : took_(backend::initializeOle()), thread_(std::this_thread::get_id()) {}
  ~OleUse() { end(); }
  OleUse(const OleUse&) = delete;
  OleUse& operator=(const OleUse&) = delete;

  // Undoes the initialisation now, when it is ours to undo; later calls do nothing.
  void end() {
    if (took_ && std::this_thread::get_id() == thread_) backend::uninitializeOle();
    took_ = false;
  }

 private:
  bool took_;
  std::thread::id thread_;
};
