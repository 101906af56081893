/*
 * Implements ParentWindow with a real top-level window, never shown, of a class registered on
 * first use; the plug-in opens its editor as a child of it, found each time as the first child,
 * and the edit box as an "EDIT" child of that editor. Input is delivered synchronously with
 * SendMessageA, and pump() drains this thread's message queue so posted work runs as well.
 */
#include <windows.h>

#include "app/validate/ParentWindow.h"

namespace app {
namespace validation {

namespace {

const char* parentClass() {
  // The static local runs the registration only once, on the first call; later calls return the
  // same name.
  static const char* name = [] {
    WNDCLASSA c{};
    c.lpfnWndProc = DefWindowProcA;
    c.hInstance = GetModuleHandleA(nullptr);
    c.lpszClassName = "BrakkelValidateParent";
    RegisterClassA(&c);
    return "BrakkelValidateParent";
  }();
  return name;
}

}  // namespace

struct ParentWindow::Native {
  HWND window = nullptr;
  // The editor's window: the parent's child, if it has one.
  HWND editor() const { return window ? GetWindow(window, GW_CHILD) : nullptr; }
  HWND editBox() const {
    HWND e = editor();
    return e ? FindWindowExA(e, nullptr, "EDIT", nullptr) : nullptr;
  }
};

ParentWindow::ParentWindow(int32_t width, int32_t height) : native_(new Native) {
  RECT r{0, 0, width, height};
  // Grows the rectangle by frame and caption so the client area, where the editor sits, is width ×
  // height.
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  native_->window =
      CreateWindowExA(0, parentClass(), "validate", WS_OVERLAPPEDWINDOW, 0, 0, r.right - r.left,
                      r.bottom - r.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}
ParentWindow::~ParentWindow() {
  if (native_->window != nullptr) DestroyWindow(native_->window);
  // Pumps after destroying so the messages destruction leaves queued are delivered while the
  // object still exists.
  pump();
}
void* ParentWindow::handle() { return native_->window; }
bool ParentWindow::scriptsInput() { return false; }
bool ParentWindow::hasEditorWindow() { return native_->editor() != nullptr; }
void ParentWindow::pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}
// The steps are ignored: the button cannot be held across reads here, so a drag is a press at (x,
// y), one move and a release at (toX, toY), with the right button when kMouseRight is among the
// buttons and the left otherwise.
void ParentWindow::drag(int32_t x, int32_t y, int32_t toX, int32_t toY, int32_t,
                        MouseState buttons) {
  HWND e = native_->editor();
  if (e == nullptr) return;
  const bool right = (buttons & kMouseRight) != 0;
  SendMessageA(e, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, right ? MK_RBUTTON : MK_LBUTTON,
               MAKELPARAM(x, y));
  SendMessageA(e, WM_MOUSEMOVE, 0, MAKELPARAM(toX, toY));
  SendMessageA(e, right ? WM_RBUTTONUP : WM_LBUTTONUP, 0, MAKELPARAM(toX, toY));
  pump();
}
void ParentWindow::hover(int32_t x, int32_t y) {
  if (HWND e = native_->editor()) {
    POINT p{x, y};
    ClientToScreen(e, &p);
    // Moves the system cursor as well, because controls in a real window ask the system where the
    // pointer is.
    SetCursorPos(p.x, p.y);
    SendMessageA(e, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
  }
}
bool ParentWindow::editBoxOpen() { return native_->editBox() != nullptr; }
std::string ParentWindow::editBoxText() {
  HWND box = native_->editBox();
  if (box == nullptr) return std::string();
  // The extra room covers the terminating NUL; GetWindowTextA stops at the buffer size, and the
  // string is taken up to the first NUL.
  std::vector<char> text(static_cast<size_t>(GetWindowTextLengthA(box)) + 2);
  GetWindowTextA(box, text.data(), static_cast<int>(text.size()));
  return text.data();
}
void ParentWindow::typeIntoEditBox(const std::string& text) {
  if (HWND box = native_->editBox()) SetWindowTextA(box, text.c_str());
}
std::vector<uint32_t> ParentWindow::pixels() { return {}; }

}  // namespace validation
}  // namespace app
