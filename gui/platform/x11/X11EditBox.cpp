// The text entry's edit box on X11: a child window of the frame window with the keyboard
// focus, keeping its text, caret and whole-text selection as the Windows box does, and
// drawn with the headless rasteriser like the headless box.
#define XK_MISCELLANY
#define XK_LATIN1
#include <X11/keysymdef.h>

#include <algorithm>
#include <string>

#include "gui/Frame.h"
#include "gui/platform/headless/HeadlessText.h"
#include "gui/platform/x11/X11Internal.h"

namespace x11::detail {

namespace {

// The module's one commit function, as the one replaced window procedure on Windows.
backend::EditBoxCommit commitFunction = nullptr;
// The edit box that has the keyboard focus as this module tracks it, 0 for none. Every path that
// takes the focus away clears it before calling commit, so a later FocusOut for the same box finds
// it no longer focused and does not commit a second time.
Window focused = 0;
// Counts every KeyPress that reaches a box, including those ignored because the box is closing or
// destroyed.
int64_t keyPresses = 0;

// A single-line box holds at most this many bytes, beyond anything an entry reads back.
constexpr size_t kMaxText = 1024;

// Looks the window up by id on each call. It does nothing for a window that is gone, is not a box,
// or has no owner, and nothing before any box was opened with a commit function. Callers look the
// window up again afterwards instead of keeping their pointer.
void commit(Window id) {
  Win* win = find(id);
  if (win == nullptr || win->box == nullptr || win->box->owner == nullptr ||
      commitFunction == nullptr) {
    return;
  }
  commitFunction(win->box->owner);
}

// XLookupString gives a keysym and at most 32 bytes. The keysym picks the editing keys, and the
// bytes are typed for every other key. Return, and keys that type nothing, return without
// repainting; every other path repaints the box and sends it.
void typeKey(Win* win, XKeyEvent& key) {
  EditState& box = *win->box;
  char bytes[32];
  KeySym symbol = NoSymbol;
  const int count = XLookupString(&key, bytes, sizeof bytes, &symbol, nullptr);
  // With the whole text selected, a deleting or typing key first empties the box. Returning true
  // stops Backspace and Delete from also removing a byte: "abc" all selected, then Backspace,
  // gives "" with caret 0, not a further deletion.
  const auto clearSelection = [&box] {
    if (box.allSelected) {
      box.text.clear();
      box.caret = 0;
      box.allSelected = false;
      return true;
    }
    return false;
  };
  switch (symbol) {
    case XK_Return:
    case XK_KP_Enter: commit(win->id); return;
    case XK_BackSpace:
      // Caret 3 in "abc" gives "ab" with caret 2; at caret 0 nothing changes.
      if (!clearSelection() && box.caret > 0) {
        box.text.erase(box.caret - 1, 1);
        --box.caret;
      }
      break;
    case XK_Delete:
    case XK_KP_Delete:
      if (!clearSelection() && box.caret < box.text.size()) box.text.erase(box.caret, 1);
      break;
    case XK_Left:
    case XK_KP_Left:
      // Left on a whole-text selection only drops the selection and puts the caret at the start,
      // without moving it one further.
      if (box.allSelected) {
        box.caret = 0;
      } else if (box.caret > 0) {
        --box.caret;
      }
      box.allSelected = false;
      break;
    case XK_Right:
    case XK_KP_Right:
      // Right on a whole-text selection puts the caret after the last byte, the mirror of Left.
      if (box.allSelected) {
        box.caret = box.text.size();
      } else if (box.caret < box.text.size()) {
        ++box.caret;
      }
      box.allSelected = false;
      break;
    case XK_Home:
    case XK_KP_Home:
      box.caret = 0;
      box.allSelected = false;
      break;
    case XK_End:
    case XK_KP_End:
      box.caret = box.text.size();
      box.allSelected = false;
      break;
    default: {
      // Printable bytes only: control characters (Tab, Escape, Ctrl+letters) type nothing.
      std::string typed;
      for (int i = 0; i < count; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        // Bytes from 0x80 up are kept, so Latin-1 letters type; only bytes below 0x20 and 0x7f are
        // dropped.
        if (byte >= 0x20 && byte != 0x7f) typed += static_cast<char>(byte);
      }
      if (typed.empty()) return;
      clearSelection();
      // The selection was cleared just before this, so a selected text's full room of 1024 bytes
      // goes to the replacement. Otherwise the room is kMaxText minus the current size: a
      // 1020-byte text keeps only 4 of 8 typed bytes, and a full text gets none. std::min keeps
      // the subtraction from wrapping.
      typed = typed.substr(0, kMaxText - std::min(kMaxText, box.text.size()));
      box.text.insert(box.caret, typed);
      box.caret += typed.size();
      break;
    }
  }
  paintBox(win);
}

}  // namespace

// Redraws the whole box each time and sends all of it. The colours are reset to black on white
// first, so colours from an earlier paint do not carry over. The parent frame's colorEditBox gets
// the surface's device context and returns a brush, or null for the white default.
void paintBox(Win* win) {
  EditState& box = *win->box;
  headless::Surface& surface = win->surface;
  // The window system's defaults for an edit box, black on white, then the parent's colours.
  surface.textColor = colorBlack.rgb();
  surface.backgroundColor = colorWhite.rgb();
  void* brush = nullptr;
  Win* parent = find(win->parent);
  if (parent != nullptr && parent->frame != nullptr) {
    brush = parent->frame->colorEditBox(surface.deviceContext());
  }
  surface.fill(brush != nullptr ? headless::brushColor(brush) : colorWhite);
  // The FontRequest copied in openEditBox points at the caller's face string. Here it is pointed
  // at the box's own copy, which lives as long as the box.
  box.font.face = box.face.c_str();
  headless::renderTextLine(&surface, box.font, box.text.c_str(),
                           Rect{0, 0, surface.width(), surface.height()}, false, box.alignment);
  // The whole surface is sent next, so its damage is dropped here. Otherwise presentAll would send
  // the same pixels again.
  surface.takeDamage();
  present(win, Rect{0, 0, surface.width(), surface.height()});
}

// Every event reaching a box is treated as the box's, so this always answers true.
bool handleBoxEvent(Win* win, XEvent& event) {
  const Window id = win->id;
  switch (event.type) {
    case Expose:
      // The surface already holds the box's picture, so an Expose only resends it, once the last
      // of a series arrives (count 0), without drawing again.
      if (event.xexpose.count == 0) present(win, Rect{0, 0, win->surface.width(),
                                                      win->surface.height()});
      return true;
    case KeyPress:
      ++keyPresses;
      // closing is set by destroyEditBox before its commit runs, so keys arriving during teardown
      // change nothing.
      if (!win->destroyed && !win->box->closing) typeKey(win, event.xkey);
      return true;
    case FocusOut:
      // Grabs and the pointer's own focus changes are not a loss of the focus.
      if (event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab ||
          event.xfocus.detail == NotifyPointer || event.xfocus.detail == NotifyInferior) {
        return true;
      }
      // destroyEditBox and openEditBox clear or move focused before their own commit, so this
      // skips a box already committed that way.
      if (focused == id) {
        focused = 0;
        if (!win->box->closing) commit(id);
      }
      return true;
    case DestroyNotify:
      // Marks the window gone so destroyEditBox does not destroy it again. The entry stays in the
      // map until destroyEditBox erases it.
      if (event.xdestroywindow.window == id) win->destroyed = true;
      return true;
    default: return true;
  }
}

}  // namespace x11::detail

namespace x11 {

using namespace detail;

int64_t keyPressesHandled() { return keyPresses; }

WindowHandle focusedEditBox() { return focused != 0 ? windowHandle(focused) : nullptr; }

// Answers a pair of nulls without a connection, for an unknown or destroyed parent, or when the
// parent is itself a box. The rectangle is inclusive: left 10, right 109 gives a width of 100,
// with at least 1 pixel.
backend::EditBox openEditBox(WindowHandle parentHandle, const Rect& r, const char* text,
                             int32_t alignment, const FontRequest& font, void* owner,
                             backend::EditBoxCommit commitWith) {
  Connection* c = current();
  Win* parent = isWindowId(parentHandle) ? find(windowId(parentHandle)) : nullptr;
  if (c == nullptr || parent == nullptr || parent->destroyed || parent->box != nullptr) {
    return backend::EditBox{nullptr, nullptr};
  }
  const int32_t width = std::max(r.right - r.left + 1, 1);
  const int32_t height = std::max(r.bottom - r.top + 1, 1);
  auto win = std::make_unique<Win>(width, height, colorWhite);
  win->parent = parent->id;
  win->visual = parent->visual;
  win->depth = parent->depth;
  win->box = std::make_unique<EditState>();
  EditState& box = *win->box;
  box.text = text != nullptr ? std::string(text).substr(0, kMaxText) : std::string();
  box.caret = box.text.size();
  // Alignments 0 and 2 are kept; any other value becomes 1.
  box.alignment = alignment == 0 ? 0 : alignment == 2 ? 2 : 1;
  box.font = font;
  // Whatever the request asked for, the box's font is regular weight, not italic and not
  // underlined.
  box.font.weight = 400;
  box.font.italic = false;
  box.font.underline = false;
  box.face = font.face != nullptr ? font.face : "";
  box.owner = owner;

  XSetWindowAttributes attributes{};
  attributes.event_mask =
      ExposureMask | KeyPressMask | FocusChangeMask | StructureNotifyMask | ButtonPressMask;
  takeErrors();
  win->id = XCreateWindow(c->display, parent->id, r.left, r.top, unsigned(width), unsigned(height),
                          0, parent->depth, InputOutput, parent->visual, CWEventMask, &attributes);
  if (win->id == 0) return backend::EditBox{nullptr, nullptr};
  XStoreName(c->display, win->id, "");
  XClassHint hint{};
  std::string className = "EDIT";
  hint.res_name = className.data();
  hint.res_class = className.data();
  XSetClassHint(c->display, win->id, &hint);
  win->gc = XCreateGC(c->display, win->id, 0, nullptr);
  // Without an image to send pixels through, the box is unusable, so the window and its GC are
  // released again.
  if (!prepareTransfer(c, win.get())) {
    XFreeGC(c->display, win->gc);
    XDestroyWindow(c->display, win->id);
    XFlush(c->display);
    return backend::EditBox{nullptr, nullptr};
  }
  const Window id = win->id;
  Win* made = win.get();
  // The map owns the window from here. made stays a plain pointer into it, looked up again after
  // commit.
  c->windows[id] = std::move(win);
  XMapWindow(c->display, id);
  // Only one commit function for the whole module: each opening replaces it.
  commitFunction = commitWith;
  // The box that had the focus before loses it first.
  const Window previous = focused;
  focused = id;
  if (previous != 0 && previous != id) commit(previous);
  XSetInputFocus(c->display, id, RevertToParent, CurrentTime);
  // The commit of the previous box ran between, so the new box is looked up by id again rather
  // than trusted through made.
  made = find(id);
  if (made != nullptr) paintBox(made);
  return backend::EditBox{windowHandle(id), headless::createEditBoxFont(made != nullptr
                                                                             ? made->box->font
                                                                             : font)};
}

// Copies at most capacity − 1 bytes and always terminates: capacity 1 gives "", and an unknown
// handle gives "".
void editBoxText(WindowHandle handle, char* out, int32_t capacity) {
  if (out == nullptr || capacity <= 0) return;
  out[0] = '\0';
  Win* win = isWindowId(handle) ? find(windowId(handle)) : nullptr;
  if (win == nullptr || win->box == nullptr) return;
  const std::string& text = win->box->text;
  const size_t n = std::min(text.size(), size_t(capacity - 1));
  text.copy(out, n);
  out[n] = '\0';
}

// closing guards against re-entry, for example from the commit function destroying the box again.
// Committing comes before any teardown, so the commit can still read the text. The window is then
// destroyed unless the server already did so, and the connection closes if this was its last
// window.
void destroyEditBox(WindowHandle handle) {
  Connection* c = current();
  Win* win = isWindowId(handle) ? find(windowId(handle)) : nullptr;
  if (c == nullptr || win == nullptr || win->box == nullptr || win->box->closing) return;
  win->box->closing = true;
  const Window id = win->id;
  // Destroying the focus window takes the focus from it first, as the window system does.
  if (focused == id) {
    focused = 0;
    commit(id);
    // The commit may have changed the window map, so the box is looked up by id again.
    win = find(id);
    if (win == nullptr) return;
  }
  releaseTransfer(c, win);
  if (!win->destroyed) XDestroyWindow(c->display, id);
  if (win->gc != nullptr) XFreeGC(c->display, win->gc);
  c->windows.erase(id);
  XFlush(c->display);
  closeIfUnused();
}

}  // namespace x11
