// The bundle library's one export.
#include "lv2/BrakkelLv2.h"

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
  return index == 0 ? brakkellv2::descriptor() : nullptr;
}
