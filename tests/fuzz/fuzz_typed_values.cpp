// Typed values: arbitrary bytes through each of the editor's parsers, and typed into one of
// the editor's four entries and committed with Return, so that they reach the effect the way
// a user's typing does. Every parser reads a heap copy of exactly the text and its
// terminator (an over-read is caught); whatever a parser or a commit accepts lies within
// 0..1, and an entry's text stays terminated within its 256 bytes.
//
// Input: one byte choosing the entry (low two bits) and whether the text goes through the
// entry as well (bit 2), then the text (at most 300 bytes, as a box may hold after a paste).
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>

#include "editor/ReductionEditor.h"
#include "editor/ReductionTexts.h"
#include "gui/controls/ValueDisplay.h"
#include "gui/platform/headless/Headless.h"
#include "host/EffectBase.h"
#include "host/PluginEntry.h"

namespace {

constexpr size_t kLongestText = 300;

int32_t BRAKKEL_CDECL fuzzHost(PluginDescriptor*, int32_t code, int32_t, int32_t, void*, float) {
  return code == 1 ? 2400 : 0;
}

bool withinUnit(float v) { return v >= 0.0f && v <= 1.0f; }

void checkParser(bool (*parse)(char*, float&), const std::string& text) {
  std::unique_ptr<char[]> copy(new char[text.size() + 1]);
  memcpy(copy.get(), text.c_str(), text.size() + 1);
  float value = -7.0f;
  if (parse(copy.get(), value)) {
    if (!withinUnit(value)) abort();
  } else if (value != -7.0f) {
    abort();  // a refusal leaves the value alone
  }
}

// One effect with its editor open in a virtual window, kept across inputs.
struct OpenEditor {
  OpenEditor() {
    effect = createEffect(fuzzHost);
    if (effect == nullptr) abort();
    editor = dynamic_cast<ReductionEditor*>(effect->editor);
    if (editor == nullptr) abort();
    parent.bounds = Rect{0, 0, 198, 214};
    if (effect->dispatch(HostRequest::editorOpen, 0, 0, &parent, 0.0f) == 0) abort();
    window = parent.children.front();
  }
  EffectBase* effect = nullptr;
  ReductionEditor* editor = nullptr;
  headless::VirtualWindow parent;
  headless::VirtualWindow* window = nullptr;
};

void typeIntoEntry(int which, const std::string& text) {
  static OpenEditor* open = new OpenEditor();  // lives for the process
  TextEntry* entries[4] = {open->editor->depthEntry, open->editor->dividerEntry,
                           open->editor->mixEntry, open->editor->outputEntry};
  TextEntry* entry = entries[which];
  if (entry == nullptr) abort();
  const Rect r = entry->getSize();
  const Point centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  headless::sendPress(open->window, centre, kMouseLeft, centre, 1);
  headless::VirtualWindow* box = headless::findEditBox(open->window);
  if (box == nullptr) abort();  // a press on an entry opens its box
  headless::typeInto(box, text);
  headless::pressReturn(box);
  if (headless::findEditBox(open->window) != nullptr) abort();  // Return closes it
  for (int32_t i = 0; i < open->effect->descriptorAddress()->parameterCount; ++i) {
    if (!withinUnit(open->effect->getParameter(i))) abort();
  }
  for (TextEntry* e : entries) {
    if (memchr(e->text(), '\0', 256) == nullptr) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t choice = data[0];
  const size_t length = size - 1 < kLongestText ? size - 1 : kLongestText;
  // The text as a box holds it: up to its first zero byte.
  const std::string text(reinterpret_cast<const char*>(data + 1),
                         strnlen(reinterpret_cast<const char*>(data + 1), length));
  checkParser(parseBits, text);
  checkParser(parseDivider, text);
  checkParser(parsePercent, text);
  if (choice & 4) typeIntoEntry(choice & 3, text);
  return 0;
}
