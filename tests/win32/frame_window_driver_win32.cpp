// The frame-window suite's driver on USER and GDI under Wine: real host windows, messages
// sent to the frame's window procedure, the real pointer and cursor, and pixels read back.
#include <string.h>
#include <windows.h>

#include <vector>

#include "gui/Canvas.h"
#include "gui/platform/win32/FileDropTarget.h"
#include "gui/platform/win32/Win32.h"
#include "tests/conformance/frame_window_driver.h"
#include "tests/win32/test_data_object.h"
#include "tests/win32/test_windows.h"

namespace {

// Filled by hostWindowProc with the user data each child of a host held when its destruction was
// announced. A frame that clears its user data before it is destroyed leaves a 0 here;
// userDataAtDestroy hands the list to the suite.
std::vector<LONG_PTR> destroyedUserData;

// The notification's lParam is the child being destroyed. It still exists at this point, so its
// GWLP_USERDATA can still be read.
LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PARENTNOTIFY && LOWORD(wParam) == WM_DESTROY) {
    destroyedUserData.push_back(GetWindowLongPtrA(reinterpret_cast<HWND>(lParam), GWLP_USERDATA));
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// One top-level window for the whole program (Wine without a window manager takes seconds
// to destroy one); each host window is a child of it, quick to make and destroy.
HWND topWindow() {
  // The lambda runs only on the first call, registering the class and making the window; every
  // later call returns the same handle. Topmost and brought to the foreground so that the tests'
  // real cursor moves and clicks land on its children.
  static HWND window = [] {
    WNDCLASSA host{};
    host.lpfnWndProc = hostWindowProc;
    host.hInstance = GetModuleHandleA(nullptr);
    host.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    host.lpszClassName = "BrakkelTestHost";
    RegisterClassA(&host);
    HWND made = CreateWindowExA(WS_EX_TOPMOST, "BrakkelTestHost", "host", WS_POPUP | WS_VISIBLE,
                                kHostOrigin.x, kHostOrigin.y, 420, 260, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    UpdateWindow(made);
    SetForegroundWindow(made);
    pumpMessages();
    return made;
  }();
  return window;
}

// The cursors of the frame's shapes 1 to 6.
HCURSOR shapeCursor(int32_t shape) {
  // Shape n maps to names[n-1], so shape 3 gives IDC_SIZENS. Any shape outside 1 to 6, 0 included,
  // gives nullptr.
  static const LPCSTR names[] = {IDC_WAIT,    IDC_SIZEWE,   IDC_SIZENS,
                                 IDC_SIZEALL, IDC_SIZENESW, IDC_SIZENWSE};
  return shape >= 1 && shape <= 6 ? LoadCursorA(nullptr, names[shape - 1]) : nullptr;
}

Color colorOf(COLORREF c) { return Color::fromWord(uint32_t(c)); }

class Win32Driver : public FrameWindowDriver {
 public:
  // Pumped so the new host's creation messages are handled before the frame is made in it.
  WindowHandle makeParent() override {
    HWND host = makeHostWindow();
    pumpMessages();
    return toWindowHandle(host);
  }
  void destroyParent(WindowHandle parent) override { DestroyWindow(toHwnd(parent)); }
  // The top window is a borderless popup at kHostOrigin and the host sits at its (0,0), so this is
  // kHostOrigin.
  Point screenOrigin(WindowHandle parent) override {
    POINT origin{0, 0};
    ClientToScreen(toHwnd(parent), &origin);
    return Point{origin.x, origin.y};
  }

  bool isWindow(WindowHandle window) override { return IsWindow(toHwnd(window)) != 0; }
  WindowHandle parentOf(WindowHandle window) override {
    return toWindowHandle(GetParent(toHwnd(window)));
  }
  // Counts direct children only, walking the sibling chain from the first child.
  int32_t childCount(WindowHandle parent) override {
    int32_t count = 0;
    for (HWND child = GetWindow(toHwnd(parent), GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
      ++count;
    }
    return count;
  }
  // The window rectangle comes in screen coordinates; mapping its two corners as points gives them
  // in the parent's client coordinates.
  Rect boundsInParent(WindowHandle window) override {
    RECT r{};
    GetWindowRect(toHwnd(window), &r);
    MapWindowPoints(nullptr, GetParent(toHwnd(window)), reinterpret_cast<POINT*>(&r), 2);
    return Rect{r.left, r.top, r.right, r.bottom};
  }
  std::string className(WindowHandle window) override { return classNameOf(toHwnd(window)); }
  std::string title(WindowHandle window) override {
    char text[64] = {};
    GetWindowTextA(toHwnd(window), text, sizeof text);
    return text;
  }
  bool isClassRegistered(const std::string& name) override {
    return classRegistered(GetModuleHandleA(nullptr), name);
  }

  void fill(WindowHandle window, Color colour) override {
    fillWindow(toHwnd(window), COLORREF(colour.rgb()));
  }
  void validate(WindowHandle window) override { ValidateRect(toHwnd(window), nullptr); }
  bool paintPending(WindowHandle window) override {
    return GetUpdateRect(toHwnd(window), nullptr, FALSE) != 0;
  }
  // Invalidated without erasing. UpdateWindow then sends WM_PAINT at once if the update region is
  // not empty.
  void paint(WindowHandle window, const Rect* area) override {
    if (area != nullptr) {
      const RECT r{area->left, area->top, area->right, area->bottom};
      InvalidateRect(toHwnd(window), &r, FALSE);
    } else {
      InvalidateRect(toHwnd(window), nullptr, FALSE);
    }
    UpdateWindow(toHwnd(window));
  }
  // A WM_PAINT with nothing invalid, so the procedure's paint sees an empty update area.
  void paintNothing(WindowHandle window) override { SendMessageA(toHwnd(window), WM_PAINT, 0, 0); }
  // Any button other than right or middle presses the left one. The point is in the window's
  // client coordinates, with no key flags.
  void press(WindowHandle window, Point where, MouseState button) override {
    const UINT message = button == kMouseRight    ? WM_RBUTTONDOWN
                         : button == kMouseMiddle ? WM_MBUTTONDOWN
                                                  : WM_LBUTTONDOWN;
    SendMessageA(toHwnd(window), message, 0, MAKELPARAM(where.x, where.y));
  }
  void movePointer(Point screen) override { SetCursorPos(screen.x, screen.y); }
  std::vector<uint32_t> read(WindowHandle window, const Rect& area) override {
    return readWindow(toHwnd(window), area);
  }

  // System cursors loaded by name share one handle, so comparing handles finds the shape. The
  // arrow, or any other cursor, answers 0.
  int32_t shownCursorShape() override {
    const HCURSOR shown = GetCursor();
    for (int32_t shape = 1; shape <= 6; ++shape) {
      if (shown == shapeCursor(shape)) return shape;
    }
    return 0;
  }
  // 0 shows the arrow. A shape outside 1 to 6 sets a null cursor, which removes the cursor from
  // the screen.
  void showCursorShape(int32_t shape) override {
    SetCursor(shape == 0 ? LoadCursorA(nullptr, IDC_ARROW) : shapeCursor(shape));
  }

  // Without drops enabled, nothing reaches the frame and the answer is false. Kind 1 passes the
  // first item as text, its terminating null included; any other kind passes all count items as
  // file names.
  bool drop(Frame* frame, Point screen, char** items, int32_t count, int32_t kind) override {
    if (!frame->isFileDropEnabled()) return false;
    SetCursorPos(screen.x, screen.y);
    TestDataObject data;
    if (kind == 1) {
      data.setText(std::string(items[0], strlen(items[0]) + 1), SIZE_T(count));
    } else {
      data.setFiles(std::vector<std::string>(items, items + count));
    }
    // What OLE does with the target registered for the window under the pointer.
    FileDropTarget target(frame);
    // Offers copy and move. The drop counts as taken unless the target answers DROPEFFECT_NONE.
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    target.DragEnter(&data, 0, POINTL{screen.x, screen.y}, &effect);
    target.Drop(&data, 0, POINTL{screen.x, screen.y}, &effect);
    return effect != DROPEFFECT_NONE;
  }

  // Sends WM_CTLCOLOREDIT to the frame for a temporary edit child, as the box itself would. The
  // colours the frame sets on the box's DC are read back from the DC before it is released.
  EditBoxAnswer askEditBoxColours(Frame* frame) override {
    HWND parent = toHwnd(frame->getWindow());
    HWND edit = CreateWindowExA(0, "EDIT", "1.0", WS_CHILD | WS_VISIBLE, 5, 5, 60, 16, parent,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
    HDC dc = GetDC(edit);
    EditBoxAnswer answer;
    const LRESULT brush = SendMessageA(parent, WM_CTLCOLOREDIT, WPARAM(dc), LPARAM(edit));
    // The default procedure answers a system brush of its own: only the frame's counts.
    void** held = nullptr;
    if (auto* box = dynamic_cast<EditBoxColoring*>(frame->getFocusView())) {
      held = box->editBoxBrush();
    }
    if (held != nullptr && *held != nullptr && brush == reinterpret_cast<LRESULT>(*held)) {
      answer.brush = *held;
      LOGBRUSH described{};
      GetObjectA(reinterpret_cast<HBRUSH>(brush), sizeof described, &described);
      answer.brushColor = colorOf(described.lbColor);
    }
    answer.text = colorOf(GetTextColor(dc));
    answer.background = colorOf(GetBkColor(dc));
    ReleaseDC(edit, dc);
    DestroyWindow(edit);
    return answer;
  }
};

}  // namespace

// Dispatches without TranslateMessage, so key messages yield no WM_CHAR; the tests send characters
// themselves. Returns once the queue is empty.
void pumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

namespace {
BOOL CALLBACK countOne(HWND, LPARAM counter) {
  ++*reinterpret_cast<int*>(counter);
  return TRUE;
}
// EnumChildWindows already visits every descendant, so each window of the thread is counted once.
// For example, the top window, one host and its frame give 3.
BOOL CALLBACK countWithDescendants(HWND window, LPARAM counter) {
  ++*reinterpret_cast<int*>(counter);
  EnumChildWindows(window, countOne, counter);
  return TRUE;
}
}  // namespace

int countWindows() {
  int count = 0;
  EnumThreadWindows(GetCurrentThreadId(), countWithDescendants, reinterpret_cast<LPARAM>(&count));
  return count;
}

// Names longer than 63 characters are cut short; a failed call gives an empty string.
std::string classNameOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

bool classRegistered(HINSTANCE module, const std::string& name) {
  WNDCLASSA info{};
  return GetClassInfoA(module, name.c_str(), &info) != 0;
}

// Each host covers the shared top window at its origin. Its children's destruction is reported to
// hostWindowProc.
HWND makeHostWindow() {
  return CreateWindowExA(0, "BrakkelTestHost", "editor host", WS_CHILD | WS_VISIBLE, 0, 0, 420, 260,
                         topWindow(), nullptr, GetModuleHandleA(nullptr), nullptr);
}

// Row-major, one value per pixel. For an area of 198 by 214, pixel (x,y) sits at y*198+x, as the
// tests index it. The canvas is scoped so that it is gone before the DC is released.
std::vector<uint32_t> readWindow(HWND window, const Rect& area) {
  std::vector<uint32_t> pixels(size_t(area.width()) * size_t(area.height()));
  HDC dc = GetDC(window);
  {
    Canvas canvas(nullptr, toDeviceContext(dc), toWindowHandle(window));
    canvas.readPixels(area, pixels.data());
  }
  ReleaseDC(window, dc);
  return pixels;
}

// Always fills 198 by 214, the editor's size, whatever the window's size.
void fillWindow(HWND window, COLORREF colour) {
  HDC dc = GetDC(window);
  HBRUSH brush = CreateSolidBrush(colour);
  RECT all{0, 0, 198, 214};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  ReleaseDC(window, dc);
}

std::vector<LONG_PTR>& userDataAtDestroy() { return destroyedUserData; }

// One driver for the whole program, made on first use.
FrameWindowDriver& frameWindowDriver() {
  static Win32Driver driver;
  return driver;
}
