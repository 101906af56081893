// The frame-window suite's driver on the headless back-end: virtual host windows, events
// sent straight to the window procedure, the scripted pointer, and the window's surface.
#include <memory>
#include <vector>

#include "gui/platform/Backend.h"
#include "gui/platform/headless/Headless.h"
#include "tests/conformance/frame_window_driver.h"

namespace {

using headless::VirtualWindow;

// Window handles in this back-end resolve to virtual windows through the headless layer; every
// query below reads their fields directly.
VirtualWindow* virtualOf(WindowHandle window) { return headless::virtualWindow(window); }

// Implements the frame-window suite's driver on the headless back-end: windows are virtual
// objects, events go straight to the window procedure, and pixels are read from each window's
// surface.
class HeadlessDriver : public FrameWindowDriver {
 public:
  // Parents are owned by parents_ for the driver's lifetime, so their handles stay valid; the
  // fixed screen origin (300, 200) gives a known offset for screen-coordinate checks.
  WindowHandle makeParent() override {
    parents_.push_back(std::make_unique<VirtualWindow>());
    parents_.back()->screenOrigin = Point{300, 200};
    return parents_.back().get();
  }
  // Destroying goes through the headless layer, but the object stays owned by parents_, so
  // isWindow can still read its destroyed flag afterwards.
  void destroyParent(WindowHandle parent) override { headless::destroyWindow(virtualOf(parent)); }
  Point screenOrigin(WindowHandle parent) override { return virtualOf(parent)->screenOrigin; }

  bool isWindow(WindowHandle window) override { return !virtualOf(window)->destroyed; }
  WindowHandle parentOf(WindowHandle window) override { return virtualOf(window)->parent; }
  int32_t childCount(WindowHandle parent) override {
    return int32_t(virtualOf(parent)->children.size());
  }
  Rect boundsInParent(WindowHandle window) override { return virtualOf(window)->bounds; }
  std::string className(WindowHandle window) override { return virtualOf(window)->className; }
  std::string title(WindowHandle window) override { return virtualOf(window)->title; }
  bool isClassRegistered(const std::string& name) override {
    return headless::isClassRegistered(name);
  }

  void fill(WindowHandle window, Color colour) override {
    virtualOf(window)->surface->fill(colour);
  }
  // An all-zero update area counts as empty, so paintPending reports false until something is
  // invalidated again.
  void validate(WindowHandle window) override { virtualOf(window)->updateArea = Rect{0, 0, 0, 0}; }
  bool paintPending(WindowHandle window) override {
    const Rect& r = virtualOf(window)->updateArea;
    return r.right > r.left && r.bottom > r.top;
  }
  // Invalidates the given area and then forces the update, so the window procedure paints
  // synchronously before this returns.
  void paint(WindowHandle window, const Rect* area) override {
    headless::invalidate(virtualOf(window), area);
    headless::updateWindow(virtualOf(window));
  }
  // Sends a paint with no prior invalidation, for the case where a paint arrives with nothing to
  // update.
  void paintNothing(WindowHandle window) override { headless::sendPaint(virtualOf(window)); }
  void press(WindowHandle window, Point where, MouseState button) override {
    headless::sendButtonDown(virtualOf(window), where, button);
  }
  void movePointer(Point screen) override { headless::setPointerPosition(screen); }
  // Pixels come back row by row, top to bottom and left to right within each row; an empty or
  // inverted area yields an empty vector.
  std::vector<uint32_t> read(WindowHandle window, const Rect& area) override {
    const headless::Surface& surface = *virtualOf(window)->surface;
    std::vector<uint32_t> pixels;
    for (int32_t y = area.top; y < area.bottom; ++y) {
      for (int32_t x = area.left; x < area.right; ++x) pixels.push_back(surface.pixel(x, y));
    }
    return pixels;
  }

  // Shapes outside 1..6 are reported as 0.
  int32_t shownCursorShape() override {
    const int32_t shape = headless::shownCursorShape();
    return shape >= 1 && shape <= 6 ? shape : 0;
  }
  void showCursorShape(int32_t shape) override { headless::showCursorShape(shape); }

  // The pointer is moved to the drop point first, so the window sees the drop at that screen
  // position; `taken` reports whether the frame accepted the items.
  bool drop(Frame* frame, Point screen, char** items, int32_t count, int32_t kind) override {
    headless::setPointerPosition(screen);
    bool taken = false;
    headless::sendDrop(virtualOf(frame->getWindow()), items, count, kind, &taken);
    return taken;
  }

  // A separate 20 x 10 surface supplies the device context; colorEditBox sets its text and
  // background colours and may return a brush, whose colour is read only when it is not null.
  EditBoxAnswer askEditBoxColours(Frame* frame) override {
    // The edit box's device context: what the window procedure would be handed.
    headless::Surface box(20, 10);
    EditBoxAnswer answer;
    answer.brush = frame->colorEditBox(box.deviceContext());
    answer.text = Color::fromWord(box.textColor);
    answer.background = Color::fromWord(box.backgroundColor);
    if (answer.brush != nullptr) answer.brushColor = headless::brushColor(answer.brush);
    return answer;
  }

 private:
  std::vector<std::unique_ptr<VirtualWindow>> parents_;
};

}  // namespace

// A single static driver serves every test, so parents made in one test remain owned until the
// program ends.
FrameWindowDriver& frameWindowDriver() {
  static HeadlessDriver driver;
  return driver;
}
