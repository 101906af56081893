// A plug-in with an editor that passes the validator's editor checks, or fails one on purpose:
// BRAKKEL_TEST_FAULT names the fault, as for the faulty plug-in without an editor.
//
// Without a fault: two inputs and two outputs, two parameters (0 a gain limited to 0..1),
// and an editor with one text entry showing parameter 0 as "0.500"; a typed value is read
// as a number, anything not finite is refused and the rest limited to 0..1.
// Faults:
// - brush-per-open: every request 14 makes a brush that stays until the library unloads;
// - gdi-per-open: every request 14 makes a GDI brush (on Windows) kept in room reserved at
//   load, so that GDI objects grow and the heap does not;
// - leak-16: every request 14 keeps 16 bytes of heap until the library unloads;
// - alloc-once-300: the 300th request 14 keeps 4096 bytes until the library unloads, a
//   one-off that is no leak;
// - stale-editor: the editor shows changes made on threads other than its own only when it
//   opens;
// - tells-nan, tells-1.5: a typed value is stored, and the host is told NaN or 1.5;
// - open-twice: request 14 while the editor is open crashes;
// - unterminated-entry: once a NaN has come, the entry's text loses its terminator;
// - parser-1e999: the parser answers 1.5 for "1e999".
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "editor/FrameEditor.h"
#include "gui/Frame.h"
#include "gui/controls/ValueDisplay.h"
#include "gui/platform/Backend.h"
#include "host/ExtendedEffect.h"
#include "host/PluginEntry.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

std::string chosenFault() {
  const char* chosen = getenv("BRAKKEL_TEST_FAULT");
  return chosen ? chosen : "";
}

// Brushes the brush-per-open fault made: kept until the library unloads, so that a leak
// checker at exit stays quiet while the heap and GDI counts grow with every open.
struct KeptBrushes {
  ~KeptBrushes() {
    for (void* brush : brushes) backend::destroyBrush(brush);
  }
  std::vector<void*> brushes;
} gKeptBrushes;

// What gdi-per-open, leak-16 and alloc-once-300 keep, freed at unload for the same reason.
struct KeptObjects {
  ~KeptObjects() {
#if defined(_WIN32)
    for (int i = 0; i < gdiCount; ++i) DeleteObject(gdi[i]);
#endif
    while (blocks != nullptr) {
      Block* next = blocks->next;
      free(blocks);
      blocks = next;
    }
  }
  // Kept blocks of the heap, chained through their first bytes.
  struct Block {
    Block* next;
  };
  void keep(size_t bytes) {
    Block* block = static_cast<Block*>(malloc(bytes < sizeof(Block) ? sizeof(Block) : bytes));
    if (block == nullptr) return;
    block->next = blocks;
    blocks = block;
  }
  Block* blocks = nullptr;
  int opens = 0;
#if defined(_WIN32)
  HGDIOBJ gdi[4096];
  int gdiCount = 0;
#endif
} gKept;

float limited(float v) { return v >= 0.0f && v <= 1.0f ? v : (v > 1.0f ? 1.0f : 0.0f); }

class FaultyEditor : public FrameEditor, public ValueListener {
 public:
  static constexpr Rect kSize{0, 0, 198, 214};
  static constexpr Rect kEntry{40, 60, 120, 76};

  FaultyEditor(EffectBase* owner, const std::string& fault) : FrameEditor(owner), fault_(fault) {
    editorRect = EditorRect{0, 0, int16_t(kSize.bottom), int16_t(kSize.right)};
  }

  int32_t open(void* parent) override {
    FrameEditor::open(parent);
    openedOn = std::this_thread::get_id();
    if (fault_ == "brush-per-open") {
      void* brush = nullptr;
      gKeptBrushes.brushes.push_back(
          backend::colorEditBox(nullptr, colorBlack, colorWhite, &brush));
    }
    ++gKept.opens;
#if defined(_WIN32)
    if (fault_ == "gdi-per-open" && gKept.gdiCount < 4096) {
      gKept.gdi[gKept.gdiCount++] = CreateSolidBrush(RGB(1, 2, 3));
    }
#endif
    if (fault_ == "leak-16") gKept.keep(16);
    if (fault_ == "alloc-once-300" && gKept.opens == 300) gKept.keep(4096);
    frame = new Frame(kSize, parent, this);
    entry_ = new TextEntry(kEntry, this, 0, "", nullptr, styleInset);
    frame->addView(entry_);
    update();
    return 1;
  }
  void close() override {
    delete frame;
    frame = nullptr;
    entry_ = nullptr;
  }
  bool isOpen() const { return frame != nullptr; }

  void update() override {
    if (entry_ == nullptr) return;
    char text[32];
    snprintf(text, sizeof text, "%.3f", static_cast<double>(effect->getParameter(0)));
    entry_->setText(text);
    if (fault_ == "unterminated-entry" && sawNaN.load()) {
      memset(const_cast<char*>(entry_->text()), '7', 256);
      entry_->setNeedsRedraw(true);
    }
  }

  void controlChanged(Canvas*, Control* control) override {
    if (control != entry_) return;
    char text[256];
    entry_->getText(text);
    float value = 0.0f;
    if (parse(text, &value)) {
      beginGesture(0);
      effect->setParameterAndNotify(0, value);
      endGesture(0);
    }
    update();
  }

  bool parse(const char* text, float* value) const {
    if (fault_ == "parser-1e999" && strcmp(text, "1e999") == 0) {
      *value = 1.5f;
      return true;
    }
    char* end = nullptr;
    const double v = strtod(text, &end);
    if (end == text || !isfinite(v)) return false;
    *value = limited(static_cast<float>(v));
    return true;
  }

  std::atomic<bool> sawNaN{false};
  std::atomic<std::thread::id> openedOn{};

 private:
  const std::string fault_;
  TextEntry* entry_ = nullptr;
};

class FaultyEditorEffect : public ExtendedEffect {
 public:
  explicit FaultyEditorEffect(HostCallback callback)
      : ExtendedEffect(callback, 1, 2), fault_(chosenFault()) {
    setInputCount(2);
    setOutputCount(2);
    setReplaceSupported(true);
    for (auto& v : values_) v.store(0.5f);
    editor_ = new (std::nothrow) FaultyEditor(this, fault_);
  }

  int32_t dispatch(int32_t request, int32_t index, int32_t value, void* ptr, float opt) override {
    if (request == HostRequest::editorOpen && fault_ == "open-twice" && editor_ != nullptr &&
        editor_->isOpen()) {
      *static_cast<volatile int*>(nullptr) = 1;
    }
    return ExtendedEffect::dispatch(request, index, value, ptr, opt);
  }

  void setParameter(int32_t index, float value) override {
    if (index < 0 || index >= 2) return;
    values_[index].store(value);
    if (editor_ != nullptr) {
      if (isnan(value)) editor_->sawNaN = true;
      if (fault_ != "stale-editor" || std::this_thread::get_id() == editor_->openedOn.load()) {
        editor_->setParameter(index, value);
      }
    }
  }
  void setParameterAndNotify(int32_t index, float value) override {
    if (fault_ != "tells-nan" && fault_ != "tells-1.5") {
      ExtendedEffect::setParameterAndNotify(index, value);
      return;
    }
    setParameter(index, value);
    const float told = fault_ == "tells-nan" ? nanf("") : 1.5f;
    if (hasHost()) callHost(HostQuery::parameterChanged, index, 0, nullptr, told);
  }
  float getParameter(int32_t index) override {
    return index >= 0 && index < 2 ? values_[index].load() : 0.0f;
  }

  void processReplace(float** inputs, float** outputs, int32_t frames) override {
    const float g = limited(values_[0].load());
    for (int c = 0; c < 2; ++c) {
      for (int32_t i = 0; i < frames; ++i) outputs[c][i] = inputs[c][i] * g;
    }
  }
  void processAdd(float** inputs, float** outputs, int32_t frames) override {
    const float g = limited(values_[0].load());
    for (int c = 0; c < 2; ++c) {
      for (int32_t i = 0; i < frames; ++i) outputs[c][i] += inputs[c][i] * g;
    }
  }

 private:
  const std::string fault_;
  std::atomic<float> values_[2];
  FaultyEditor* editor_ = nullptr;
};

}  // namespace

EffectBase* createEffect(HostCallback callback) {
  return new (std::nothrow) FaultyEditorEffect(callback);
}
