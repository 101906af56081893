// The edit box model of the headless back-end: the text entry's box as a child window with
// its text, selection, font and focus, driven by tests in place of a keyboard.
#include <algorithm>
#include <map>

#include "gui/platform/Backend.h"
#include "gui/platform/headless/Headless.h"
#include "gui/platform/headless/HeadlessText.h"

namespace headless {

namespace {

struct Box {
  EditBoxState state;
  void* owner;
  // destroyEditBox is under way: a commit it causes may ask again.
  bool closing;
};

// The module's one commit function, as the one replaced window procedure on Windows.
backend::EditBoxCommit commitFunction = nullptr;

thread_local std::map<VirtualWindow*, Box> boxes;
thread_local VirtualWindow* focused = nullptr;
thread_local int32_t fonts = 0;
uint32_t doubleClickMs = 500;

struct Font {
  FontRequest request;
};

Box* boxOf(VirtualWindow* window) {
  auto it = boxes.find(window);
  return it != boxes.end() ? &it->second : nullptr;
}

// What the window procedure does before the box's own handling of Return or a focus loss.
void commit(VirtualWindow* window) {
  Box* box = boxOf(window);
  if (box != nullptr && box->owner != nullptr && commitFunction != nullptr) {
    commitFunction(box->owner);
  }
}

// The box paints itself: its parent chooses the colours, then the text goes on the fill.
void paint(VirtualWindow* window) {
  Box* box = boxOf(window);
  if (box == nullptr || window->surface == nullptr) {
    return;
  }
  Surface* surface = window->surface.get();
  // The window system's defaults for an edit box: black on white.
  surface->textColor = colorBlack.rgb();
  surface->backgroundColor = colorWhite.rgb();
  void* brush = nullptr;
  if (VirtualWindow* parent = window->parent; parent != nullptr && parent->procedure != nullptr) {
    WindowEvent request{WindowEvent::colorEdit, Point{0, 0}, 0};
    request.editDc = surface->deviceContext();
    request.brush = &brush;
    parent->procedure(parent, request);
  }
  ++box->state.colorRequests;
  surface->fill(brush != nullptr ? brushColor(brush) : colorWhite);
  renderTextLine(surface, box->state.font, window->title.c_str(),
                 Rect{0, 0, surface->width(), surface->height()}, false, box->state.alignment);
}

void setFocus(VirtualWindow* window) {
  VirtualWindow* previous = focused;
  focused = window;
  if (previous != nullptr && previous != window) {
    commit(previous);
  }
}

void editBoxProcedure(VirtualWindow* window, const WindowEvent& event) {
  // Destroying the focus window moves the focus away first, as the window system does.
  if (event.kind == WindowEvent::destroy && focused == window) {
    focused = nullptr;
    commit(window);
  }
}

}  // namespace

VirtualWindow* findEditBox(VirtualWindow* window) {
  if (window == nullptr) {
    return nullptr;
  }
  for (VirtualWindow* child : window->children) {
    if (boxOf(child) != nullptr && !child->destroyed) {
      return child;
    }
  }
  return nullptr;
}

const EditBoxState* editBoxState(VirtualWindow* window) {
  Box* box = boxOf(window);
  return box != nullptr ? &box->state : nullptr;
}

VirtualWindow* focusWindow() { return focused; }

void typeInto(VirtualWindow* window, const std::string& text) {
  Box* box = boxOf(window);
  if (box == nullptr || window->destroyed) {
    return;
  }
  window->title = box->state.allSelected ? text : window->title + text;
  box->state.allSelected = false;
  paint(window);
}

void pressReturn(VirtualWindow* window) {
  if (window != nullptr && !window->destroyed) {
    commit(window);
  }
}

void takeFocusAway() { setFocus(nullptr); }

int32_t liveEditBoxes() { return int32_t(boxes.size()); }

int32_t liveFonts() { return fonts; }

void* createEditBoxFont(const FontRequest& font) {
  ++fonts;
  return new Font{font};
}

void setDoubleClickTime(uint32_t milliseconds) { doubleClickMs = milliseconds; }

}  // namespace headless

namespace headless::windows {

using backend::EditBox;
using backend::EditBoxCommit;

EditBox openEditBox(WindowHandle parentHandle, const Rect& r, const char* text, int32_t alignment,
                    const FontRequest& font, void* owner, EditBoxCommit commit) {
  headless::VirtualWindow* parent = headless::virtualWindow(parentHandle);
  if (parent == nullptr || parent->destroyed) {
    return EditBox{nullptr, nullptr};
  }
  auto* window = new headless::VirtualWindow();
  const int32_t width = r.right - r.left + 1;
  const int32_t height = r.bottom - r.top + 1;
  window->parent = parent;
  window->bounds = Rect{r.left, r.top, r.left + width, r.top + height};
  window->screenOrigin = Point{parent->screenOrigin.x + r.left, parent->screenOrigin.y + r.top};
  window->className = "EDIT";
  window->title = text != nullptr ? text : "";
  window->procedure = headless::editBoxProcedure;
  window->surface = std::make_unique<headless::Surface>(width, height, colorWhite);
  parent->children.push_back(window);

  FontRequest boxFont = font;
  boxFont.weight = 400;
  boxFont.italic = false;
  boxFont.underline = false;
  void* fontObject = headless::createEditBoxFont(boxFont);

  headless::Box box{};
  box.state.alignment = alignment == 0 ? 0 : alignment == 2 ? 2 : 1;
  box.state.font = boxFont;
  box.state.face = font.face != nullptr ? font.face : "";
  box.state.font.face = nullptr;  // the request's text may not outlive the call
  box.state.allSelected = true;
  box.state.colorRequests = 0;
  box.owner = owner;
  box.closing = false;
  headless::boxes[window] = box;
  headless::commitFunction = commit;
  headless::setFocus(window);
  headless::paint(window);
  return EditBox{headless::windowHandle(window), fontObject};
}

void editBoxText(WindowHandle handle, char* out, int32_t capacity) {
  if (out == nullptr || capacity <= 0) {
    return;
  }
  out[0] = '\0';
  headless::VirtualWindow* window = headless::virtualWindow(handle);
  if (headless::boxOf(window) == nullptr) {
    return;
  }
  const std::string& text = window->title;
  const size_t n = std::min(text.size(), size_t(capacity - 1));
  text.copy(out, n);
  out[n] = '\0';
}

void destroyEditBox(WindowHandle handle) {
  headless::VirtualWindow* window = headless::virtualWindow(handle);
  headless::Box* box = headless::boxOf(window);
  if (box == nullptr || box->closing) {
    return;
  }
  box->closing = true;
  // What the box covered waits to be painted again, as when a child window goes.
  if (window->parent != nullptr) {
    headless::invalidate(window->parent, &window->bounds);
  }
  // A box whose parent went first is already destroyed; only its memory is left.
  headless::destroyWindow(window);
  headless::boxes.erase(window);
  delete window;
}

}  // namespace headless::windows

namespace backend {

void destroyFont(void* font) {
  if (font != nullptr) {
    delete static_cast<headless::Font*>(font);
    --headless::fonts;
  }
}

uint32_t doubleClickTime() { return headless::doubleClickMs; }

}  // namespace backend
