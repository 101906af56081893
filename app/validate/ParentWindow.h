// The window the editor checks open a plug-in's editor in, and the editor's window in it:
// on Windows a real top-level window, never shown, driven by sent messages
// (ParentWindowWin32.cpp); natively a virtual window of the headless back-end, whose events
// reach the plug-in's copy of the back-end through the window's procedure
// (ParentWindowHeadless.cpp).
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/Canvas.h"

namespace app {
namespace validation {

class ParentWindow {
 public:
  ParentWindow(int32_t width, int32_t height);
  ~ParentWindow();
  ParentWindow(const ParentWindow&) = delete;
  ParentWindow& operator=(const ParentWindow&) = delete;

  void* handle();
  // Whether presses can hold a button that the plug-in's controls see: natively, through the
  // headless window; not with messages to a real window, whose controls ask the system.
  static bool scriptsInput();
  // The editor's window: the parent's child that is still alive, or null.
  bool hasEditorWindow();
  // Delivers what waits (paints, posted messages).
  void pump();
  // A left press and release at (x, y), in the editor window's client coordinates; natively
  // the button may be held over `steps` reads while the pointer drags to (toX, toY), with
  // modifier bits.
  void press(int32_t x, int32_t y) { drag(x, y, x, y, 1, kMouseLeft); }
  void drag(int32_t x, int32_t y, int32_t toX, int32_t toY, int32_t steps, MouseState buttons);
  // The pointer over (x, y) with no button down.
  void hover(int32_t x, int32_t y);
  // The open edit box in the editor window, if any: its text, and typing into it.
  bool editBoxOpen();
  std::string editBoxText();
  void typeIntoEditBox(const std::string& text);
  // The editor window's pixels (natively); empty where they cannot be read.
  std::vector<uint32_t> pixels();

 private:
  struct Native;  // the window system's side (ParentWindowWin32.cpp, ParentWindowHeadless.cpp)
  std::unique_ptr<Native> native_;
};

}  // namespace validation
}  // namespace app
