#include "editor/ReductionEditor.h"

#include <stdio.h>

#include <new>

#include "gui/Bitmap.h"
#include "gui/Frame.h"
#include "gui/controls/Fader.h"
#include "gui/controls/Knob.h"
#include "gui/controls/PopupImage.h"
#include "gui/controls/ToggleButton.h"
#include "gui/controls/ValueDisplay.h"
#include "host/EffectBase.h"
#include "host/Numeric.h"
#include "resources/resource_ids.h"

namespace {

// Layout, in frame coordinates. Sizes that the pictures give are taken from them when the
// panel is built: the frame, the buttons, the knobs, the faders' travel, the about screen.
constexpr int32_t kButtonLeft = 13;
constexpr int32_t kButtonPitch = 17;
constexpr int32_t kButtonTop = 33;
constexpr int32_t kKnobFrames = 63;
constexpr Point kDepthKnobOrigin{29, 90};
constexpr Point kDividerKnobOrigin{29, 160};
constexpr Rect kDepthEntryRect{25, 71, 64, 82};
constexpr Rect kDividerEntryRect{25, 141, 64, 152};
constexpr Rect kMixFaderRect{157, 45, 183, 192};
constexpr Rect kMixEntryRect{146, 31, 181, 42};
constexpr Rect kOutputFaderRect{117, 45, 143, 192};
constexpr Rect kOutputEntryRect{106, 31, 141, 42};
constexpr Rect kAboutHotArea{100, 7, 195, 27};
constexpr Point kAboutTextPosition{0, 172};
constexpr int32_t kFaderStyle = 64;  // value 1 at the top, 0 at the bottom
constexpr int32_t kEntryFont = 6;
constexpr char kVersionFormat[] = "Version %s";
// The product's version, from the project's build file.
constexpr char kVersion[] = BRAKKEL_VERSION;

// Wheel steps of the knobs: one bit, and one sixty-fourth.
constexpr float kDepthWheelStep = 1.0f / 24;
constexpr float kDividerWheelStep = 1.0f / 64;
// The value each mode button sends: its index times 1/3, as a single-precision float.
constexpr float kModeStep = 0.33333334f;

// setParameter runs on the audio thread too, where nothing may lock.
static_assert(std::atomic<std::thread::id>::is_always_lock_free, "thread identity without a lock");
static_assert(std::atomic<uint32_t>::is_always_lock_free, "pending bits without a lock");

// Entries keep up to 255 characters; a typed text is read whole.
constexpr int32_t kEntryTextCapacity = 256;

void configureEntry(TextEntry* entry) {
  entry->setFontIndex(kEntryFont);
  entry->setTextColor(ReductionEditor::panelTextColor);
  entry->setBorderColor(ReductionEditor::panelBoxColor);
  entry->setFillColor(ReductionEditor::panelBoxColor);
}

}  // namespace

ReductionEditor::ReductionEditor(EffectBase* owner)
    : FrameEditor(owner), userInterfaceThread(std::this_thread::get_id()) {
  editorRect = EditorRect{0, 0, 214, 198};
}

ReductionEditor::~ReductionEditor() { close(); }

bool ReductionEditor::onUserInterfaceThread() const {
  return userInterfaceThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

int32_t ReductionEditor::open(void* parent) {
  if (frame != nullptr) close();
  userInterfaceThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
  FrameEditor::open(parent);
  // What other threads changed so far is read with everything else below.
  pendingParameters.store(0, std::memory_order_relaxed);
  buildControls();
  syncFromEffect();
  return 1;
}

void ReductionEditor::buildControls() {
  Bitmap* background = new Bitmap(kBitmapBackground);
  frame = new Frame(Rect{0, 0, background->width(), background->height()}, parentWindow, this);
  frame->setBackground(background);
  // The frame holds the background from here on; the knobs and faders take their own
  // references to it.
  background->release();

  for (int32_t i = 0; i < kModeCount; ++i) {
    Bitmap* picture = new Bitmap(kBitmapModeButton1 + i);
    // Two pictures stacked: the button is one of them high.
    const int32_t left = kButtonLeft + kButtonPitch * i;
    const Rect size{left, kButtonTop, left + picture->width(), kButtonTop + picture->height() / 2};
    modeButtons[i] = new (std::nothrow) ToggleButton(size, this, kModeButtonTag + i, picture);
    if (modeButtons[i] != nullptr) frame->addView(modeButtons[i]);
    picture->release();
  }

  Bitmap* strip = new Bitmap(kBitmapKnobStrip);
  const int32_t knobWidth = strip->width();
  const int32_t frameHeight = strip->height() / kKnobFrames;
  auto makeKnob = [&](Point origin, int32_t tag, float wheelStep) {
    const Rect size{origin.x, origin.y, origin.x + knobWidth, origin.y + frameHeight};
    BufferedFilmstripKnob* knob = new (std::nothrow) BufferedFilmstripKnob(
        size, this, tag, kKnobFrames, frameHeight, strip, Point{0, 0}, background);
    if (knob != nullptr) {
      knob->setWheelStep(wheelStep);
      frame->addView(knob);
    }
    return knob;
  };
  auto makeEntry = [&](const Rect& size, int32_t parameter) {
    TextEntry* entry =
        new (std::nothrow) TextEntry(size, this, parameter + kEntryTagOffset, nullptr, nullptr, 0);
    // An entry that cannot be made is left out; the panel works without it.
    if (entry != nullptr) {
      configureEntry(entry);
      frame->addView(entry);
    }
    return entry;
  };

  depthKnob = makeKnob(kDepthKnobOrigin, bitDepth, kDepthWheelStep);
  depthEntry = makeEntry(kDepthEntryRect, bitDepth);
  dividerKnob = makeKnob(kDividerKnobOrigin, sampleDivider, kDividerWheelStep);
  // Each knob holds a reference of its own; ours goes only when both were tried, since a
  // knob that could not be made took none.
  strip->release();
  dividerEntry = makeEntry(kDividerEntryRect, sampleDivider);

  Bitmap* handle = new Bitmap(kBitmapFaderHandle);
  auto makeFader = [&](const Rect& size, int32_t tag) {
    VerticalFader* fader = new (std::nothrow)
        VerticalFader(size, this, tag, size.top, size.bottom - handle->height(), handle, background,
                      Point{size.left, size.top}, kFaderStyle);
    if (fader != nullptr) {
      fader->setResetValue(1.0f);
      frame->addView(fader);
    }
    return fader;
  };
  mixFader = makeFader(kMixFaderRect, mixLevel);
  mixEntry = makeEntry(kMixEntryRect, mixLevel);
  outputFader = makeFader(kOutputFaderRect, outputLevel);
  handle->release();
  outputEntry = makeEntry(kOutputEntryRect, outputLevel);

  Bitmap* credits = new Bitmap(kBitmapAbout);
  char version[32];
  snprintf(version, sizeof version, kVersionFormat, kVersion);
  AboutScreen* about = new (std::nothrow) AboutScreen(
      kAboutHotArea, this, kAboutTag, credits, Rect{0, 0, credits->width(), credits->height()},
      Point{0, 0}, kAboutTextPosition, version);
  if (about != nullptr) {
    about->setTextColor(panelTextColor);
    frame->addView(about);
  }
  credits->release();
}

void ReductionEditor::close() {
  if (frame == nullptr) {
    forgetControls();
    return;
  }
  // An entry still open for typing commits now, while every control is there to show the
  // result.
  View* focus = frame->getFocusView();
  if (focus != nullptr) focus->loseFocus(nullptr);
  // From here on the editor counts as closed: anything the frame's teardown reports (a
  // window system's late focus loss) reaches the effect but no control.
  Frame* closing = frame;
  frame = nullptr;
  forgetControls();
  delete closing;
}

void ReductionEditor::forgetControls() {
  for (ToggleButton*& button : modeButtons) button = nullptr;
  depthKnob = nullptr;
  dividerKnob = nullptr;
  mixFader = nullptr;
  outputFader = nullptr;
  depthEntry = nullptr;
  dividerEntry = nullptr;
  mixEntry = nullptr;
  outputEntry = nullptr;
}

void ReductionEditor::idle() {
  if (!inPumpIdle && frame != nullptr) {
    const uint32_t pending = pendingParameters.exchange(0, std::memory_order_acquire);
    for (int32_t i = 0; i < kParameterCount; ++i) {
      if (pending & (1u << i)) showParameter(i, effect->getParameter(i));
    }
  }
  FrameEditor::idle();
}

void ReductionEditor::setParameter(int32_t index, float value) {
  if (!onUserInterfaceThread()) {
    // The value is the effect's already; record which one changed (release: the stored
    // value is visible to the idle call that sees the bit).
    if (index >= 0 && index < kParameterCount) {
      pendingParameters.fetch_or(1u << index, std::memory_order_release);
    }
    postUpdate();
    return;
  }
  if (frame == nullptr) return;
  showParameter(index, value);
  postUpdate();
}

void ReductionEditor::showParameter(int32_t index, float value) {
  auto show = [](Control* control, TextEntry* entry, float v, ValueText text) {
    if (control != nullptr) control->setValue(v);
    if (entry != nullptr) entry->setText(text.text);
  };
  switch (index) {
    case mode: {
      // The button of the mode the effect plays; none for a value that selects no mode.
      const int32_t m = modeIndexOf(value);
      for (int32_t k = 0; k < kModeCount; ++k) {
        if (modeButtons[k] != nullptr) modeButtons[k]->setValue(k == m ? 1.0f : 0.0f);
      }
      break;
    }
    case bitDepth: show(depthKnob, depthEntry, value, formatBits(value)); break;
    case sampleDivider: show(dividerKnob, dividerEntry, value, formatDivider(value)); break;
    case mixLevel: show(mixFader, mixEntry, value, formatPercent(value)); break;
    case outputLevel: show(outputFader, outputEntry, value, formatPercent(value)); break;
    default: break;
  }
}

void ReductionEditor::syncFromEffect() {
  if (effect == nullptr) return;
  for (int32_t i = 0; i < kParameterCount; ++i) setParameter(i, effect->getParameter(i));
}

void ReductionEditor::controlChanged(Canvas*, Control* control) {
  if (control == nullptr || effect == nullptr) return;
  const int32_t tag = control->getTag();
  if (tag >= kModeButtonTag && tag < kModeButtonTag + kModeCount) {
    // The lit button was clicked and went dark: it stays lit, and nothing changes.
    if (control->getValue() < 0.5f) {
      control->setValue(1.0f);
      return;
    }
    effect->setParameterAndNotify(mode, static_cast<float>(tag - kModeButtonTag) * kModeStep);
  } else if (tag >= bitDepth && tag < kParameterCount) {
    effect->setParameterAndNotify(tag, control->getValue());
  } else if (tag >= bitDepth + kEntryTagOffset && tag < kParameterCount + kEntryTagOffset) {
    applyTypedText(static_cast<TextEntry*>(control), tag - kEntryTagOffset);
  }
}

void ReductionEditor::applyTypedText(TextEntry* entry, int32_t parameter) {
  char text[kEntryTextCapacity];
  entry->getText(text);
  float value = 0.0f;
  bool read = false;
  switch (parameter) {
    case bitDepth: read = parseBits(text, value); break;
    case sampleDivider: read = parseDivider(text, value); break;
    default: read = parsePercent(text, value); break;
  }
  if (read) {
    // The effect calls back setParameter, which replaces the typed text with the value's.
    effect->setParameterAndNotify(parameter, value);
  } else {
    // No number: the parameter stays, and its text comes back.
    setParameter(parameter, effect->getParameter(parameter));
  }
}
