// The editor's top-level view: it owns the editor's child window inside the host's window,
// holds the views in drawing order with the background under them, keeps the modal view and
// the focus view, routes presses, wheel turns and dropped data, and redraws at idle time
// whatever needs it.
//
// The rules here are the same on every back-end; the window itself is behind the platform
// seam (gui/platform/Backend.h), whose procedure calls the window* entries below.
// Everything runs on the host's user-interface thread, and re-entry is normal: a control's
// drag loop runs inside onMouseDown and pumps the editor's idle work, which may update and
// paint the frame while the press is still being handled.
#pragma once

#include <stdint.h>

#include "gui/Canvas.h"
#include "gui/View.h"

#include "gui/OleUse.h"

class Bitmap;
class FrameOwner;

// What setCursorShape shows: the cursor found at the frame's first call, or a system one.
using CursorShape = int32_t;
enum : CursorShape {
  kCursorSaved = 0,
  kCursorWait = 1,
  kCursorSizeWE = 2,
  kCursorSizeNS = 3,
  kCursorSizeAll = 4,
  kCursorSizeNESW = 5,
  kCursorSizeNWSE = 6,
};

// A focus view that opens an operating-system edit box (the text entry) implements this, so
// that the frame can colour the box when the window system asks.
class EditBoxColoring {
 public:
  virtual Color editBoxTextColor() const = 0;
  virtual Color editBoxFillColor() const = 0;
  // Where the box's brush is kept: each colour request deletes the brush there and stores a
  // new one; the owner deletes the last one when the box closes.
  virtual void** editBoxBrush() = 0;

 protected:
  ~EditBoxColoring() = default;
};

class Frame : public View {
 public:
  // size: the editor's rectangle. parentWindow: the host's window; null gives a frame
  // without a window, which still holds views and draws them on canvases it is given.
  // editor: the owner the frame's services below go to; null gives a frame without them.
  Frame(const Rect& size, WindowHandle parentWindow, FrameOwner* editor);

  // /* N */: slot order of the view's virtual operations (gui/View.h). Slots 0 to 28 are
  // View's; the frame's own run from 29 to 34.
  // Puts back the cursor, removes and releases every view and the background, then
  // destroys the window.
  /* 0 */ ~Frame() override;
  // Background, every view in list order, then the modal view again on top.
  /* 1 */ void draw(Canvas* canvas) override;
  // The background under the area only, the views that overlap it, and the modal view.
  /* 2 */ void drawArea(Canvas* canvas, const Rect& area) override;
  // Exactly one view at most gets the press; an open focus view loses the focus first.
  /* 4 */ void onMouseDown(Canvas* canvas, Point& where) override;
  /* 5 */ void redrawIfDirty(Canvas* canvas) override;
  // Refused while a modal or focus view is set; otherwise offered from the top down.
  /* 7 */ bool acceptDrop(char** items, int32_t count, int32_t kind, const Point& where) override;
  // The topmost view under the pointer gets the turn, modal view or not, whether or not it
  // accepts the mouse; where is not used (the pointer is read). canvas may be null.
  /* 8 */ bool onMouseWheel(Canvas* canvas, const Point& where, float distance) override;
  /* 23 */ FrameOwner* owningEditor() const override;

  // Takes over the creator's reference. False when the list cannot grow (or for null): the
  // view is then neither added nor told anything, and the list stays as it was.
  /* 29 */ virtual bool addView(View* view);
  // True whether or not the view was in the list.
  /* 30 */ virtual bool removeView(View* view, const bool& release);
  /* 31 */ virtual bool removeAllViews(const bool& release);
  /* 32 */ virtual bool containsView(View* view);
  /* 33 */ virtual int32_t viewCount();
  // Null outside 0 .. viewCount - 1.
  /* 34 */ virtual View* viewAt(int32_t index);

  // Registers (on) or revokes the window's drop target. True when that worked, and at once
  // when there is nothing to change; false without a window or when the window system
  // refuses the registration.
  bool enableFileDrop(bool on);
  // Holds one reference on the bitmap (null allowed); marks nothing for redraw.
  void setBackground(Bitmap* bitmap);
  // False, changing nothing, for a view while another one is modal.
  bool setModalView(View* view);
  // Stores the new focus view first, then tells the old one loseFocus (no canvas).
  void setFocusView(View* view);
  // The last view whose size holds the pointer, or null.
  View* viewUnderMouse();
  // The pointer relative to the frame window (to the screen without a window).
  bool mouseLocation(Point& out);
  // Draws the view if it is in the list, otherwise (also for null) the whole frame, on the
  // window's device context. Nothing without a window.
  void redraw(View* view);
  bool hasDirtyViews();
  // The editor's idle call: redraws what needs it, on the window's device context; nothing
  // before the window's first paint, after the window is destroyed, or without a window.
  void updateDirtyViews();
  // The owner's services, for the views; each does nothing (or answers 0) without an owner.
  // The editor's throttled idle pump; controls call it in their drag loops.
  void pumpIdle();
  // Milliseconds of the system clock.
  uint32_t tickCount() const;
  // The process-wide knob mode the host sets through the editor.
  int32_t knobMode() const;
  // Tell the host that the user starts or stops changing the parameter of this tag.
  void beginGesture(int32_t tag);
  void endGesture(int32_t tag);
  // 0 shows the cursor found at the frame's first call again, 1 to 6 a system cursor (wait,
  // sizes west-east, north-south, all, north-east-south-west, north-west-south-east); other
  // values do nothing.
  void setCursorShape(CursorShape shape);

  FrameOwner* getEditor() const { return editor; }
  WindowHandle getWindow() const { return window; }
  WindowHandle getParentWindow() const { return parentWindow; }
  Bitmap* getBackground() const { return background; }
  View* getModalView() const { return modalView; }
  View* getFocusView() const { return focusView; }
  bool isFirstDrawPending() const { return firstDrawPending; }
  bool isWindowOpen() const { return isOpen; }
  bool isFileDropEnabled() const { return fileDropEnabled; }
  int32_t getViewCapacity() const { return viewCapacity; }

  // The frame windows' class, shared by every frame of this module: its name ("Plugin" and
  // the module handle as eight lowercase hexadecimal digits) and the number of frames whose
  // windows use it. Registered by the first, unregistered after the last.
  static const char* windowClassName();
  static int32_t windowClassUseCount();
  static void formatWindowClassName(void* module, char out[16]);

  // Called by the frame window's procedure (gui/platform/*), with a device context it got
  // for the event: a paint with a non-empty update area, a button press at a point of the
  // client area, the window's destruction, and the colour request of an open edit box
  // (answers the brush, or null for the window system's default).
  void windowPainted(DeviceContext dc, const Rect& updateArea);
  // button: the one the window delivered, kMouseLeft, kMouseMiddle or kMouseRight. It counts
  // as held where the press is handled even when its release has already happened (a tap),
  // so a tap does what a held click does; after that the controls poll the live state.
  void windowPressed(DeviceContext dc, Point where, MouseState button);
  // A wheel turn the window itself received, in notches (positive away from the user; a
  // fraction for fine wheels), routed as onMouseWheel to the view under the pointer. The
  // procedure keeps the turn from the parent window, so a host that also hands turns on
  // through the editor cannot count one twice. Answers whether a view took it.
  bool windowWheel(float distance);
  void windowDestroyed();
  // Data dropped on the window (kind 0: count paths; kind 1: one text block of count bytes),
  // offered to the views with the pointer's position now, in frame coordinates. Answers
  // whether a view took it.
  bool windowDropped(char** items, int32_t count, int32_t kind);
  void* colorEditBox(DeviceContext editDc);

 private:
  bool createWindow(WindowHandle parent);

  FrameOwner* editor;
  WindowHandle parentWindow;
  Bitmap* background;
  int32_t viewCount_;
  int32_t viewCapacity;
  View** views;
  View* modalView;
  View* focusView;
  bool firstDrawPending;
  bool isOpen;
  bool fileDropEnabled;
  WindowHandle window;
  void* savedCursor;
  bool cursorSaved;
  // Made before the window and its drop target, ended after the target is revoked.
  OleUse ole;
};
