// The smallest editor on the frame: the editor's size, the background picture and three
// plain coloured boxes, built when the host opens the editor and deleted when it closes it.
// The frame and editor suites drive it directly; the frame test plug-in wraps it in an
// effect for tests that open it the way a host does.
#pragma once

#include <functional>

#include "editor/FrameEditor.h"
#include "gui/Bitmap.h"
#include "gui/Canvas.h"
#include "gui/Frame.h"
#include "gui/View.h"
#include "resources/resource_ids.h"

// A filled box that counts its draws.
class ColourBox : public View {
 public:
  ColourBox(const Rect& bounds, Color colour) : View(bounds), colour_(colour) {}
  void draw(Canvas* canvas) override {
    ++draws;
    canvas->setFillColor(colour_);
    // fillRect covers left+1 .. right and top+1 .. bottom: the box's own pixels.
    canvas->fillRect(Rect{size.left - 1, size.top - 1, size.right, size.bottom});
  }
  Color colour() const { return colour_; }
  int draws = 0;

 private:
  Color colour_;
};

class PlainViewsEditor : public FrameEditor {
 public:
  static constexpr Rect kSize{0, 0, 198, 214};
  static constexpr Rect kBoxes[3] = {{20, 30, 60, 70}, {50, 60, 120, 100}, {140, 150, 190, 200}};
  static constexpr Color kColours[3] = {{200, 30, 30, 0}, {30, 200, 30, 0}, {30, 30, 200, 0}};

  explicit PlainViewsEditor(EffectBase* owner) : FrameEditor(owner) {
    editorRect = EditorRect{0, 0, int16_t(kSize.bottom), int16_t(kSize.right)};
  }

  int32_t open(void* parent) override {
    FrameEditor::open(parent);
    frame = new Frame(kSize, parent, this);
    Bitmap* background = new Bitmap(kBitmapBackground);
    frame->setBackground(background);
    background->release();
    for (int i = 0; i < 3; ++i) {
      frame->addView(new ColourBox(kBoxes[i], kColours[i]));
    }
    return 1;
  }

  void close() override {
    delete frame;
    frame = nullptr;
  }

  void idle() override {
    ++idles;
    if (duringIdle) duringIdle();
    FrameEditor::idle();
  }
  void update() override { ++updates; }

  ColourBox* box(int i) const {
    return frame != nullptr ? static_cast<ColourBox*>(frame->viewAt(i)) : nullptr;
  }

  int idles = 0;
  int updates = 0;
  // Runs inside every idle call, for tests that need the idle work to take time.
  std::function<void()> duringIdle;
};
