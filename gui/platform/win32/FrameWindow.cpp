// The frame window on USER: its class, its procedure, device contexts for drawing outside
// paint messages, the edit box's colours, cursors, OLE and the system clock.
#include <ole2.h>

#include "gui/Frame.h"
#include "gui/platform/Backend.h"
#include "gui/platform/win32/Win32.h"
#include "host/Module.h"

namespace {

Frame* attachedFrame(HWND window) {
  return reinterpret_cast<Frame*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

}  // namespace

// Exactly the messages below reach the frame; everything else (background erasing, moves,
// releases, the keyboard) gets the default. The class asks for no double-click messages, so
// a double click arrives as two presses.
LRESULT CALLBACK FrameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Frame* frame = attachedFrame(window);
  if (frame != nullptr) {
    switch (message) {
      case WM_DESTROY: frame->windowDestroyed(); break;
      case WM_PAINT:
        // A paint with nothing to update is left to the default, which draws nothing.
        if (GetUpdateRect(window, nullptr, FALSE)) {
          PAINTSTRUCT paint;
          HDC dc = BeginPaint(window, &paint);
          frame->windowPainted(toDeviceContext(dc),
                               Rect{paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right,
                                    paint.rcPaint.bottom});
          EndPaint(window, &paint);
          return 0;
        }
        break;
      case WM_CTLCOLOREDIT:
        if (void* brush = frame->colorEditBox(toDeviceContext(reinterpret_cast<HDC>(wParam)))) {
          return reinterpret_cast<LRESULT>(brush);
        }
        break;
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN: {
        const MouseState button = message == WM_LBUTTONDOWN   ? kMouseLeft
                                  : message == WM_RBUTTONDOWN ? kMouseRight
                                                              : kMouseMiddle;
        HDC dc = GetDC(window);
        frame->windowPressed(toDeviceContext(dc),
                             Point{int32_t(LOWORD(lParam)), int32_t(HIWORD(lParam))}, button);
        ReleaseDC(window, dc);
        return 0;
      }
      case WM_MOUSEWHEEL:
        // Taken here and not handed up (the default passes it to the parent): a host that
        // also forwards turns through the editor would otherwise count each one twice.
        frame->windowWheel(float(GET_WHEEL_DELTA_WPARAM(wParam)) / float(WHEEL_DELTA));
        return 0;
      default: break;
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

namespace backend {

void registerFrameClass(const char* name) {
  WNDCLASSA windowClass{};
  windowClass.style = CS_GLOBALCLASS;
  windowClass.lpfnWndProc = FrameWindowProc;
  windowClass.cbClsExtra = 0;
  windowClass.cbWndExtra = 0;
  windowClass.hInstance = static_cast<HINSTANCE>(moduleHandle());
  windowClass.hIcon = nullptr;
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  windowClass.lpszMenuName = nullptr;
  windowClass.lpszClassName = name;
  RegisterClassA(&windowClass);
}

void unregisterFrameClass(const char* name) {
  UnregisterClassA(name, static_cast<HINSTANCE>(moduleHandle()));
}

WindowHandle createFrameWindow(const char* className, WindowHandle parent, int32_t width,
                               int32_t height, Frame* frame) {
  HWND window =
      CreateWindowExA(0, className, "Window", WS_CHILD | WS_VISIBLE, 0, 0, width, height,
                      toHwnd(parent), nullptr, static_cast<HINSTANCE>(moduleHandle()), nullptr);
  if (window != nullptr) {
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(frame));
  }
  return toWindowHandle(window);
}

void destroyFrameWindow(WindowHandle handle) {
  HWND window = toHwnd(handle);
  SetWindowLongPtrA(window, GWLP_USERDATA, 0);
  DestroyWindow(window);
}

DeviceContext windowDeviceContext(WindowHandle window) {
  return window != nullptr ? toDeviceContext(GetDC(toHwnd(window))) : nullptr;
}

void releaseWindowDeviceContext(WindowHandle window, DeviceContext dc) {
  ReleaseDC(toHwnd(window), toHdc(dc));
}

bool dispatchPendingPaint() {
  MSG message;
  if (!PeekMessageA(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) {
    return false;
  }
  DispatchMessageA(&message);
  return true;
}

// The host's message loop dispatches the frame window's messages.
void dispatchWindowEvents() {}

void* colorEditBox(DeviceContext editDc, Color text, Color fill, void** brush) {
  if (brush == nullptr) {
    return nullptr;
  }
  HDC dc = toHdc(editDc);
  SetTextColor(dc, text.rgb());
  SetBkColor(dc, fill.rgb());
  if (*brush != nullptr) {
    DeleteObject(static_cast<HBRUSH>(*brush));
  }
  *brush = CreateSolidBrush(fill.rgb());
  return *brush;
}

void destroyBrush(void* brush) {
  if (brush != nullptr) {
    DeleteObject(static_cast<HBRUSH>(brush));
  }
}

CursorHandle currentCursor() { return GetCursor(); }

CursorHandle systemCursor(int32_t shape) {
  static const LPCSTR kCursors[] = {IDC_WAIT,    IDC_SIZEWE,   IDC_SIZENS,
                                    IDC_SIZEALL, IDC_SIZENESW, IDC_SIZENWSE};
  if (shape < 1 || shape > 6) {
    return nullptr;
  }
  return LoadCursorA(nullptr, kCursors[shape - 1]);
}

void showCursor(CursorHandle cursor) { SetCursor(static_cast<HCURSOR>(cursor)); }

// S_FALSE (already initialised here) is counted too and wants its uninitialisation as well.
bool initializeOle() { return SUCCEEDED(OleInitialize(nullptr)); }

void uninitializeOle() { OleUninitialize(); }

uint32_t tickCount() { return GetTickCount(); }

void sleepMs(uint32_t milliseconds) { Sleep(milliseconds); }

}  // namespace backend
