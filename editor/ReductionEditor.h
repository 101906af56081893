// The effect's editor: a 198 x 214 panel with four mode buttons, knobs for "Bit Depth" and
// "Sample Divider", faders for "Mix Level" and "Output Level", a text entry over each knob
// and fader, and the about screen. It builds its controls anew at every open, moves them
// when a parameter changes, and turns what the user does to them into parameter changes
// that the host is told of.
//
// Threads: open, close, idle, controlChanged and syncFromEffect run on the host's
// user-interface thread. setParameter may come from any thread (host automation arrives on
// the audio thread): on the thread that last opened the editor it moves the controls at
// once; from any other thread it only records which parameter changed, and the next idle
// call on the user-interface thread shows the effect's value, so no control, text or frame
// pointer is ever touched outside that thread.
#pragma once

#include <stdint.h>

#include <atomic>
#include <thread>

#include "editor/FrameEditor.h"
#include "editor/ReductionTexts.h"
#include "effect/ReductionParameters.h"
#include "gui/Geometry.h"
#include "gui/controls/Control.h"

class AboutScreen;
class BufferedFilmstripKnob;
class TextEntry;
class ToggleButton;
class VerticalFader;

// The parameters it shows (mode, bitDepth, ..., kModeCount) are the effect's own
// (effect/ReductionParameters.h), and so is what a value selects.
class ReductionEditor : public FrameEditor, public ValueListener, public ReductionParameters {
 public:
  // Tags: the parameter number for knobs and faders, plus 100 for their entries, 10000 plus
  // the mode index for the buttons, 9999 for the about screen.
  static constexpr int32_t kModeButtonTag = 10000;
  static constexpr int32_t kEntryTagOffset = 100;
  static constexpr int32_t kAboutTag = 9999;

  // Text and box colours of the four entries; the about screen's line is in the text colour.
  static constexpr Color panelTextColor{255, 255, 255, 0};
  static constexpr Color panelBoxColor{0, 15, 67, 0};

  // Registers itself with the effect (FrameEditor); closed, with every control field null.
  explicit ReductionEditor(EffectBase* effect);
  // Closes an open frame first, so that an entry committing its text on the way out still
  // reaches a whole editor.
  ~ReductionEditor() override;

  // Builds the panel in the host's window and shows the effect's values; answers 1. An open
  // editor is closed first.
  int32_t open(void* parentWindow) override;
  // Commits an open entry, then deletes the frame with its controls; every field is null
  // afterwards.
  void close() override;
  // Shows parameter changes that arrived from other threads, then the FrameEditor's idle
  // work (the views that need it are redrawn).
  void idle() override;
  // Moves the control of the parameter and rewrites its entry's text; nothing while closed.
  // Draws nothing: the next idle call does.
  void setParameter(int32_t index, float value) override;
  // setParameter with the effect's value, for each of the five parameters.
  virtual void syncFromEffect();

  // A control the user changed: a parameter change of the effect (told to the host), or, for
  // the lit mode button clicked again, nothing but lighting it again.
  void controlChanged(Canvas* canvas, Control* control) override;

  ToggleButton* modeButtons[kModeCount] = {nullptr, nullptr, nullptr, nullptr};
  BufferedFilmstripKnob* depthKnob = nullptr;
  BufferedFilmstripKnob* dividerKnob = nullptr;
  VerticalFader* mixFader = nullptr;
  VerticalFader* outputFader = nullptr;
  TextEntry* depthEntry = nullptr;
  TextEntry* dividerEntry = nullptr;
  TextEntry* mixEntry = nullptr;
  TextEntry* outputEntry = nullptr;

 private:
  void buildControls();
  void forgetControls();
  // The controls of one parameter, on the user-interface thread.
  void showParameter(int32_t index, float value);
  // The value typed into an entry, or its current value shown again when the text begins
  // with no number.
  void applyTypedText(TextEntry* entry, int32_t parameter);
  bool onUserInterfaceThread() const;

  // One bit per parameter changed on another thread and not yet shown.
  std::atomic<uint32_t> pendingParameters{0};
  // The thread that last opened the editor (until then, the one that made it).
  std::atomic<std::thread::id> userInterfaceThread;
};
