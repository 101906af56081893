// Views that write what the frame asks of them into a shared log, for the frame and editor
// suites of both back-ends.
#pragma once

#include <stdio.h>

#include <string>
#include <vector>

#include "gui/Canvas.h"
#include "gui/Frame.h"
#include "gui/View.h"

struct CallLog {
  std::vector<std::string> entries;
  void add(const std::string& entry) { entries.push_back(entry); }
  std::vector<std::string> take() {
    std::vector<std::string> out;
    out.swap(entries);
    return out;
  }
};

// Logs "<name>.<call>" for every operation the frame routes, and optionally fills its size
// with a colour when drawn, so that pictures show what was drawn.
class ProbeView : public View {
 public:
  ProbeView(std::string name, const Rect& bounds, CallLog* log)
      : View(bounds), name_(std::move(name)), log_(log) {}
  ~ProbeView() override { log("deleted"); }

  void draw(Canvas* canvas) override {
    log("draw");
    paint(canvas);
  }
  void drawArea(Canvas* canvas, const Rect& area) override {
    log("drawArea" + text(area));
    paint(canvas);
  }
  void onMouseDown(Canvas* canvas, Point& where) override {
    log("press" + text(where) + (canvas != nullptr ? "" : " no canvas") + focusText());
  }
  bool acceptDrop(char** items, int32_t count, int32_t kind, const Point& where) override {
    log("drop" + text(where) + " " + std::to_string(count) + "/" + std::to_string(kind));
    // Copies, as a view must make: the items live only for the call.
    dropped.clear();
    for (int32_t i = 0; i < (kind == 0 ? count : 1); ++i) dropped.emplace_back(items[i]);
    return takesDrops;
  }
  bool onMouseWheel(Canvas* canvas, const Point& where, float distance) override {
    log("wheel" + text(where) + " " + std::to_string(int(distance)) +
        (canvas != nullptr ? "" : " no canvas"));
    return usesWheel;
  }
  void loseFocus(Canvas*) override { log("loseFocus" + focusText()); }
  bool containsPoint(const Point& p) const override {
    if (!narrowHits) return View::containsPoint(p);
    return p.x >= hitArea.left && p.x <= hitArea.right && p.y >= hitArea.top &&
           p.y <= hitArea.bottom;
  }
  bool onRemoved(Frame*) override {
    log("removed");
    return true;
  }
  bool onAdded(Frame*) override {
    log("added");
    return true;
  }

  const std::string& name() const { return name_; }

  bool takesDrops = false;
  // The paths, or the text, of the last drop offered.
  std::vector<std::string> dropped;
  // When set, the view's own hit test answers for hitArea instead of its size.
  bool narrowHits = false;
  Rect hitArea{0, 0, 0, 0};
  bool usesWheel = true;
  // Drawn as a filled box of this colour when set.
  bool filled = false;
  Color fill = colorBlack;

  static std::string text(const Point& p) {
    return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
  }
  static std::string text(const Rect& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
  }

 private:
  void log(const std::string& what) {
    if (log_ != nullptr) log_->add(name_ + "." + what);
  }
  // Which view the frame holds as focus view at the time of the call.
  std::string focusText() const {
    const Frame* frame = getOwnerFrame();
    if (frame == nullptr) return "";
    const auto* focus = dynamic_cast<const ProbeView*>(frame->getFocusView());
    return std::string(" focus=") + (focus != nullptr ? focus->name_ : "none");
  }
  void paint(Canvas* canvas) {
    if (!filled || canvas == nullptr) return;
    canvas->setFillColor(fill);
    // fillRect covers left+1 .. right, top+1 .. bottom: start one pixel out.
    canvas->fillRect(Rect{size.left - 1, size.top - 1, size.right, size.bottom});
  }

  std::string name_;
  CallLog* log_;
};
