// The text entry's edit box on USER: an "EDIT" child of the frame window, subclassed so that
// Return and the loss of the keyboard focus commit, with a font made to the canvas's table.
#include "gui/platform/Backend.h"
#include "gui/platform/win32/Win32.h"
#include "host/Module.h"

namespace {

// The class procedure the subclassing replaced, shared by every box of the module, and the
// one commit function.
WNDPROC previousEditProc = nullptr;
backend::EditBoxCommit commitFunction = nullptr;

LRESULT CALLBACK EditBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KILLFOCUS || (message == WM_KEYDOWN && wParam == VK_RETURN)) {
    void* owner = reinterpret_cast<void*>(GetWindowLongPtrA(box, GWLP_USERDATA));
    if (owner != nullptr && commitFunction != nullptr) {
      commitFunction(owner);
    }
    // Return commits by destroying the box: its own procedure gets no message after that.
    if (!IsWindow(box)) {
      return 0;
    }
  }
  return CallWindowProcA(previousEditProc, box, message, wParam, lParam);
}

}  // namespace

namespace backend {

EditBox openEditBox(WindowHandle parent, const Rect& r, const char* text, int32_t alignment,
                    const FontRequest& font, void* owner, EditBoxCommit commit) {
  const DWORD align = alignment == 0 ? ES_LEFT : alignment == 2 ? ES_RIGHT : ES_CENTER;
  HWND box =
      CreateWindowExA(0, "EDIT", text, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | align, r.left,
                      r.top, r.right - r.left + 1, r.bottom - r.top + 1, toHwnd(parent), nullptr,
                      static_cast<HINSTANCE>(moduleHandle()), nullptr);
  if (box == nullptr) {
    return EditBox{nullptr, nullptr};
  }
  LOGFONTA logFont{};
  logFont.lfHeight = -font.height;
  logFont.lfWidth = 0;
  logFont.lfWeight = FW_NORMAL;
  logFont.lfItalic = FALSE;
  logFont.lfUnderline = FALSE;
  logFont.lfStrikeOut = FALSE;
  logFont.lfCharSet = ANSI_CHARSET;
  logFont.lfOutPrecision = OUT_STRING_PRECIS;
  logFont.lfClipPrecision = CLIP_STROKE_PRECIS;
  logFont.lfQuality = DEFAULT_QUALITY;
  logFont.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  lstrcpynA(logFont.lfFaceName, font.face != nullptr ? font.face : "", LF_FACESIZE);
  HFONT boxFont = CreateFontIndirectA(&logFont);

  SetWindowLongPtrA(box, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
  SendMessageA(box, WM_SETFONT, reinterpret_cast<WPARAM>(boxFont), TRUE);
  SendMessageA(box, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(0, 0));
  SendMessageA(box, EM_SETSEL, 0, -1);
  SetFocus(box);
  commitFunction = commit;
  previousEditProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditBoxProc)));
  return EditBox{toWindowHandle(box), boxFont};
}

void editBoxText(WindowHandle box, char* out, int32_t capacity) {
  if (out == nullptr || capacity <= 0) {
    return;
  }
  out[0] = '\0';
  GetWindowTextA(toHwnd(box), out, capacity);
}

void destroyEditBox(WindowHandle box) { DestroyWindow(toHwnd(box)); }

void destroyFont(void* font) {
  if (font != nullptr) {
    DeleteObject(static_cast<HFONT>(font));
  }
}

uint32_t doubleClickTime() { return GetDoubleClickTime(); }

}  // namespace backend
