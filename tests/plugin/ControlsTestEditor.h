// An editor holding one control of each kind (knobs and faders included), for tests that open it in
// a real window: the object-count cycles under Wine and the controls test plug-in that a host
// drives with real input. Its listener writes one line per notification ("changed TAG VALUE TEXT")
// and one per gesture ("begin TAG", "end TAG") to a log the test chooses.
#pragma once

#include <stdio.h>

#include "editor/FrameEditor.h"
#include "gui/Bitmap.h"
#include "gui/Frame.h"
#include "gui/controls/Control.h"
#include "gui/controls/Fader.h"
#include "gui/controls/Knob.h"
#include "gui/controls/PopupImage.h"
#include "gui/controls/ToggleButton.h"
#include "gui/controls/ValueDisplay.h"
#include "host/Numeric.h"
#include "resources/resource_ids.h"

// A bar that follows the pointer: value = (x - left) / width, through the base's press
// prologue (Ctrl+click resets), drag loop and wheel, the way knobs and faders use them.
class SliderBar : public Control {
 public:
  // The bar passes a null fourth argument to Control, where the toggle button and the about screen
  // pass a picture, so it draws itself instead.
  SliderBar(const Rect& bounds, ValueListener* valueListener, int32_t controlTag)
      : Control(bounds, valueListener, controlTag, nullptr) {}
  void draw(Canvas* canvas) override {
    canvas->setFillColor(colorBlack);
    canvas->fillRect(Rect{size.left - 1, size.top - 1, size.right, size.bottom});
    const float v = getValue();
    // The value is clamped to 0..1 before scaling, so the green part never passes the black. With
    // kSlider 160 wide, a value of 0.5 fills 80 pixels from the left edge.
    const int32_t filled = truncateToInt32((v > 1.0f ? 1.0f : v < 0.0f ? 0.0f : v) * size.width());
    canvas->setFillColor(colorGreen);
    canvas->fillRect(Rect{size.left - 1, size.top - 1, size.left + filled, size.bottom});
    // This clears the redraw flag so the frame does not draw the bar again until its value
    // changes.
    setNeedsRedraw(false);
  }
  // If pressPrologue returns false, the press has been handled already, for example by a
  // Ctrl+click reset, and no drag follows.
  void onMouseDown(Canvas* canvas, Point& where) override {
    MouseState state = 0;
    if (!pressPrologue(canvas, state)) return;
    trackDrag(canvas, where, ReleaseCheck::beforePass, [this](MouseState, const Point& at) {
      // A point past the bar gives a value outside 0..1, which clampValue then pulls back. For
      // example, x = 200 on kSlider gives (200 - 20) / 160 = 1.125, which is clamped to 1.
      setValue(float(at.x - size.left) / float(size.width()));
      clampValue();
      return true;
    });
  }
  bool onMouseWheel(Canvas* canvas, const Point&, float distance) override {
    return turnWheel(canvas, distance);
  }
};

class ControlsTestEditor : public FrameEditor, public ValueListener {
 public:
  static constexpr Rect kSize{0, 0, 198, 214};
  static constexpr Rect kButton{10, 10, 25, 21};
  static constexpr Rect kEntry{40, 60, 120, 76};
  static constexpr Rect kDisplay{40, 90, 120, 106};
  static constexpr Rect kSlider{20, 120, 180, 140};
  static constexpr Rect kAboutHot{100, 7, 195, 27};
  static constexpr Rect kPopupHot{4, 190, 20, 206};
  static constexpr Rect kRotary{130, 32, 162, 64};
  static constexpr Rect kStrip{163, 32, 195, 64};
  static constexpr Rect kBufferedStrip{130, 72, 162, 104};
  static constexpr Rect kVerticalFader{170, 72, 184, 116};
  static constexpr Rect kFader{30, 150, 130, 177};
  static constexpr Color kEntryFill{0, 15, 67, 0};
  static constexpr Color kEntryText{255, 255, 0, 0};
  // These tags, with the literal 2 given to the popup image, are the TAG numbers in the log lines.
  enum : int32_t { kSliderTag = 1, kEntryTag = 101, kButtonTag = 10000, kAboutTag = 9999 };

  explicit ControlsTestEditor(EffectBase* owner) : FrameEditor(owner) {
    // The editor's rectangle takes kSize's bottom (214) and right (198), narrowed to int16_t.
    editorRect = EditorRect{0, 0, int16_t(kSize.bottom), int16_t(kSize.right)};
  }

  // The panel bitmap is released only after both the frame background and the popup image have
  // been given it.
  int32_t open(void* parent) override {
    FrameEditor::open(parent);
    frame = new Frame(kSize, parent, this);
    Bitmap* panel = new Bitmap(kBitmapBackground);
    frame->setBackground(panel);
    Bitmap* button = new Bitmap(kBitmapModeButton1);
    frame->addView(new ToggleButton(kButton, this, kButtonTag, button));
    button->release();
    entry = new TextEntry(kEntry, this, kEntryTag, "0.50", nullptr, styleInset);
    entry->setFillColor(kEntryFill);
    entry->setTextColor(kEntryText);
    frame->addView(entry);
    // The display has no listener and tag 0, so it never writes a log line.
    auto* display = new ValueDisplay(kDisplay, nullptr, 0);
    display->setValue(0.5f);
    frame->addView(display);
    slider = new SliderBar(kSlider, this, kSliderTag);
    frame->addView(slider);
    frame->addView(
        new PopupImage(kPopupHot, this, 2, panel, Rect{0, 150, 198, 214}, Point{0, 150}));
    panel->release();
    Bitmap* aboutPicture = new Bitmap(kBitmapAbout);
    about = new AboutScreen(kAboutHot, this, kAboutTag, aboutPicture, kSize, Point{0, 0},
                            Point{0, 172}, "Version 1.0");
    aboutPicture->release();
    about->setTextColor(colorWhite);
    frame->addView(about);
    return 1;
  }

  // entry, slider and about point at views that were added to the frame. They are cleared together
  // with it, so the comparison in controlChanged cannot match an old view after the editor is
  // reopened.
  void close() override {
    delete frame;
    frame = nullptr;
    entry = nullptr;
    slider = nullptr;
    about = nullptr;
  }

  void controlChanged(Canvas*, Control* control) override {
    // Only the text entry fills text. Every other control logs an empty TEXT, so a slider at 0.5
    // writes "changed 1 0.5 " with a trailing space.
    char text[256] = "";
    if (control == entry) entry->getText(text);
    record("changed %d %g %s\n", control->getTag(), double(control->getValue()), text);
  }
  void beginGesture(int32_t tag) override {
    record("begin %d\n", tag);
    // The line is recorded before the base sees the gesture, so "begin" comes in the log before
    // anything that handling causes.
    FrameEditor::beginGesture(tag);
  }
  void endGesture(int32_t tag) override {
    record("end %d\n", tag);
    FrameEditor::endGesture(tag);
  }

  // The test owns this file; while it is null, record only counts.
  FILE* log = nullptr;
  // This counts every notification and gesture, whether or not a log is set.
  int32_t notifications = 0;
  TextEntry* entry = nullptr;
  SliderBar* slider = nullptr;
  AboutScreen* about = nullptr;

 private:
  template <typename... Args>
  void record(const char* format, Args... args) {
    ++notifications;
    if (log != nullptr) {
      fprintf(log, format, args...);
      // Flushing after each line lets a test that reads the file while the host runs see every
      // line as soon as it happens.
      fflush(log);
    }
  }
};
