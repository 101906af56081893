// The editor on Windows: a top-level window whose client area is the editor's size, the
// editor opened in it, idle requests from a 50 ms timer, wheel turns over the window handed
// on as the custom request (unless told not to), and the editor closed before the window goes. With a snapshot
// path the editor's pixels are read back from its window instead of waiting for the user.
#include <windows.h>
#include <windowsx.h>

#include <atomic>
#include <vector>

#include "app/EditorWindow.h"

namespace app {

namespace {

constexpr const char* kWindowClass = "BrakkelHostEditor";
constexpr UINT_PTR kIdleTimer = 1;
constexpr UINT kIdleMilliseconds = 50;
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

struct WindowState {
  hostlib::PluginInstance* plugin;
  bool forwardWheel;
  const std::function<bool()>* onTick;
  bool editorOpen = false;
};

// The console's Ctrl+C and close button end the editor the way the window's close does.
std::atomic<HWND> gConsoleTarget{nullptr};

BOOL WINAPI onConsoleEvent(DWORD) {
  if (HWND target = gConsoleTarget.load()) PostMessageA(target, WM_CLOSE, 0, 0);
  return TRUE;
}

void closeEditor(WindowState* state) {
  if (state == nullptr || !state->editorOpen) return;
  state->editorOpen = false;
  state->plugin->dispatch(HostRequest::editorClose);
}

LRESULT CALLBACK editorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<WindowState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  switch (message) {
    case WM_TIMER:
      if (state != nullptr && state->editorOpen && wParam == kIdleTimer) {
        state->plugin->dispatch(HostRequest::editorIdle);
        if (*state->onTick && !(*state->onTick)()) PostMessageA(window, WM_CLOSE, 0, 0);
      }
      return 0;
    case WM_MOUSEWHEEL: {
      // Turns over this window outside the editor's own (which keeps what it gets), or
      // all of them where the window system hands the wheel to the focus window; only a
      // turn with the pointer over this window goes to the editor.
      const POINT pointer{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT bounds;
      GetWindowRect(window, &bounds);
      if (state != nullptr && state->editorOpen && state->forwardWheel &&
          PtInRect(&bounds, pointer)) {
        const float notches =
            static_cast<float>(GET_WHEEL_DELTA_WPARAM(wParam)) / static_cast<float>(WHEEL_DELTA);
        state->plugin->dispatch(HostRequest::customRequest, kWheelRequestIndex, kWheelRequestValue, nullptr,
                                notches);
      }
      return 0;
    }
    case WM_CLOSE:
      // The editor goes while its parent window still exists.
      KillTimer(window, kIdleTimer);
      closeEditor(state);
      DestroyWindow(window);
      return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

void pumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

// The client area of the editor's own window (the host window's first child), through a
// block copy of its device context. False when the editor made no window.
bool readEditorPixels(HWND host, int32_t width, int32_t height, std::vector<uint32_t>* out) {
  HWND editor = GetWindow(host, GW_CHILD);
  if (editor == nullptr) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC windowDc = GetDC(editor);
  HDC memoryDc = CreateCompatibleDC(windowDc);
  HBITMAP bitmap = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = memoryDc != nullptr && bitmap != nullptr;
  if (ok) {
    HGDIOBJ old = SelectObject(memoryDc, bitmap);
    ok = BitBlt(memoryDc, 0, 0, width, height, windowDc, 0, 0, SRCCOPY) != 0;
    GdiFlush();
    SelectObject(memoryDc, old);
  }
  if (ok) {
    // Blue, green, red in memory order: swap to colour words with red lowest.
    const auto* pixels = static_cast<const uint32_t*>(bits);
    out->resize(size_t(width) * size_t(height));
    for (size_t i = 0; i < out->size(); ++i) {
      const uint32_t p = pixels[i];
      (*out)[i] = ((p >> 16) & 0xff) | (p & 0xff00) | ((p & 0xff) << 16);
    }
  }
  if (bitmap != nullptr) DeleteObject(bitmap);
  if (memoryDc != nullptr) DeleteDC(memoryDc);
  ReleaseDC(editor, windowDc);
  return ok;
}

}  // namespace

bool editorWindowIsInteractive() { return true; }

bool runEditorWindow(hostlib::PluginInstance& plugin, const EditorWindowOptions& options,
                     std::vector<uint32_t>* snapshotPixels, std::string* error) {
  HINSTANCE module = GetModuleHandleA(nullptr);
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = editorWindowProc;
  windowClass.hInstance = module;
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
  windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  windowClass.lpszClassName = kWindowClass;
  RegisterClassA(&windowClass);

  // A snapshot needs no frame: a plain popup of the editor's size, which Wine without a
  // window manager also destroys at once rather than after waiting two seconds for one.
  const bool snapshot = options.snapshot;
  const DWORD style = snapshot ? WS_POPUP : kWindowStyle;
  RECT outer{0, 0, options.width, options.height};
  AdjustWindowRectEx(&outer, style, FALSE, 0);
  HWND window = CreateWindowExA(0, kWindowClass, options.title.c_str(), style, CW_USEDEFAULT,
                                CW_USEDEFAULT, outer.right - outer.left, outer.bottom - outer.top,
                                nullptr, nullptr, module, nullptr);
  if (window == nullptr) {
    *error = "cannot create the editor's window";
    return false;
  }
  WindowState state{&plugin, options.forwardWheel, &options.onTick};
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
  ShowWindow(window, SW_SHOWNORMAL);
  SetForegroundWindow(window);
  UpdateWindow(window);

  if (options.knobMode >= 0) plugin.dispatch(HostRequest::editorSetKnobMode, 0, options.knobMode);
  plugin.dispatch(HostRequest::editorOpen, 0, 0, window);
  state.editorOpen = true;

  bool ok = true;
  if (snapshot) {
    pumpMessages();  // the first paint
    plugin.dispatch(HostRequest::editorIdle);
    pumpMessages();
    if (!readEditorPixels(window, options.width, options.height, snapshotPixels)) {
      *error = "the editor opened no window to read back, or reading it failed";
      ok = false;
    }
    SendMessageA(window, WM_CLOSE, 0, 0);
  } else {
    SetTimer(window, kIdleTimer, kIdleMilliseconds, nullptr);
    gConsoleTarget = window;
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
  }
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  SetConsoleCtrlHandler(onConsoleEvent, FALSE);
  gConsoleTarget = nullptr;
  closeEditor(&state);
  UnregisterClassA(kWindowClass, module);
  return ok;
}

}  // namespace app
