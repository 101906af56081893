/*
 * Implements ParentWindow over a headless virtual window that the object itself holds: handle()
 * hands out its address, the plug-in adds its windows as children of it, and every call looks up
 * the editor afresh as the first live child with a surface, so no pointer is kept past the
 * editor's destruction. Input and painting go through the back-end's calls on that child, and the
 * edit box is read and typed into as its title string.
 */
#include "app/validate/ParentWindow.h"
#include "gui/platform/headless/Headless.h"

namespace app {
namespace validation {

namespace {

// The edit box is the plug-in's: found by its class, typed into through its text as the
// window system keeps it.
headless::VirtualWindow* findBox(headless::VirtualWindow* editor) {
  if (editor == nullptr) return nullptr;
  for (headless::VirtualWindow* child : editor->children) {
    // Destroyed children stay in the list, so they are skipped; the first live "EDIT" child is the
    // one used.
    if (!child->destroyed && child->className == "EDIT") return child;
  }
  return nullptr;
}

}  // namespace

struct ParentWindow::Native {
  headless::VirtualWindow window;
  // The editor's window: the parent's child that is still alive, or null.
  headless::VirtualWindow* editor() {
    for (headless::VirtualWindow* child : window.children) {
      if (!child->destroyed && child->surface != nullptr) return child;
    }
    return nullptr;
  }
};

ParentWindow::ParentWindow(int32_t width, int32_t height) : native_(new Native) {
  native_->window.bounds = Rect{0, 0, width, height};
  native_->window.title = "validate";
}
ParentWindow::~ParentWindow() = default;
void* ParentWindow::handle() { return &native_->window; }
bool ParentWindow::scriptsInput() { return true; }
bool ParentWindow::hasEditorWindow() { return native_->editor() != nullptr; }
void ParentWindow::pump() {
  if (headless::VirtualWindow* e = native_->editor()) headless::updateWindow(e);
}
void ParentWindow::drag(int32_t x, int32_t y, int32_t toX, int32_t toY, int32_t steps,
                        MouseState buttons) {
  if (headless::VirtualWindow* e = native_->editor()) {
    headless::sendPress(e, Point{x, y}, buttons, Point{toX, toY}, steps);
  }
  // Pumps even when no editor was found; pump() then updates the editor so the press's effect is
  // painted before pixels() reads it.
  pump();
}
void ParentWindow::hover(int32_t x, int32_t y) {
  // Unlike drag, this does not pump, so a repaint the move causes waits for the next pump().
  if (headless::VirtualWindow* e = native_->editor()) headless::sendPointerMove(e, Point{x, y});
}
bool ParentWindow::editBoxOpen() { return findBox(native_->editor()) != nullptr; }
std::string ParentWindow::editBoxText() {
  headless::VirtualWindow* box = findBox(native_->editor());
  return box ? box->title : std::string();
}
void ParentWindow::typeIntoEditBox(const std::string& text) {
  // Typing replaces the whole text at once, with no key events reaching the plug-in.
  if (headless::VirtualWindow* box = findBox(native_->editor())) box->title = text;
}
std::vector<uint32_t> ParentWindow::pixels() {
  headless::VirtualWindow* e = native_->editor();
  if (e == nullptr || e->surface == nullptr) return {};
  const headless::Surface& s = *e->surface;
  // Copies width × height values from the surface's data, so a 400 x 300 surface gives 120000
  // pixels.
  return std::vector<uint32_t>(s.data(), s.data() + static_cast<size_t>(s.width()) * s.height());
}

}  // namespace validation
}  // namespace app
