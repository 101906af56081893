// The UI library's one export.
#include "lv2/BrakkelUi.h"

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
  return index == 0 ? brakkellv2::uiDescriptor() : nullptr;
}
