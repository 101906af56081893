// The Windows back-end: the toolkit on GDI, for the plug-in DLL and the Windows host.
//
// Implements (gui/platform/Backend.h):
// - canvases on any HDC: pens (PS_SOLID, PS_DOT), solid brushes and fonts made per canvas
//   with CreatePen, CreateSolidBrush and CreateFontIndirectA, each selected before the one
//   it replaces is deleted, and the objects found in the device context put back at the
//   end; MoveToEx, LineTo, FillRect with the null pen, DrawTextA; GetAsyncKeyState,
//   GetCursorPos and GetWindowRect for the input queries; pixels read back through a
//   32-bit DIB section;
// - off-screen canvases: a memory DC and a bitmap compatible with the display (the frame's
//   window shows the display's format, so this is the format a window DC would give);
// - bitmaps: RT_BITMAP resources of moduleHandle() through LoadBitmapA, a monochrome mask
//   made by a colour-to-monochrome BitBlt, the eight-BitBlt transparent copy that writes the
//   destination once, and AlphaBlend (msimg32) with constant alpha;
// - the frame window: the class (CS_GLOBALCLASS, FrameWindowProc, arrow cursor, button-face
//   brush) registered with the module's handle, the child window "Window", its procedure,
//   GetDC for drawing outside WM_PAINT, one pending WM_PAINT through PeekMessageA and
//   DispatchMessageA, the edit box's colours for WM_CTLCOLOREDIT; GetCursor, LoadCursorA and
//   SetCursor; OleInitialize and OleUninitialize; GetTickCount and Sleep;
// - the text entry's edit box: an "EDIT" child subclassed with one module-wide previous
//   procedure, its font from CreateFontIndirectA, GetWindowTextA, GetDoubleClickTime;
// - the OLE drop target (FileDropTarget.h): RegisterDragDrop and RevokeDragDrop, CF_TEXT
//   and CF_HDROP through DragQueryFileA, shell shortcuts resolved with the shell link object.
//
// Only files in this folder include <windows.h>; the rest of the toolkit sees DeviceContext
// and WindowHandle as opaque pointers.
#pragma once

#include <windows.h>

#include "gui/Canvas.h"

inline DeviceContext toDeviceContext(HDC dc) { return dc; }
inline HDC toHdc(DeviceContext dc) { return static_cast<HDC>(dc); }
inline WindowHandle toWindowHandle(HWND window) { return window; }
inline HWND toHwnd(WindowHandle window) { return static_cast<HWND>(window); }
