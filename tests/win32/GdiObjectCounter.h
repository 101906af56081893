// Counting the GDI objects a process holds, for tests that check nothing is left behind.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <windows.h>

// Live GDI objects of this process. GetGuiResources where it counts them; Wine answers 0,
// so there the handle table that the process environment block points to is counted
// (Wine's entry layout: 8-byte object, 4-byte owner, 2-byte unique, 1-byte type, ...).
class GdiObjectCounter {
 public:
  GdiObjectCounter() {
    if (GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS) != 0) {
      useGuiResources_ = true;
      return;
    }
    // The process environment block and its GdiSharedHandleTable field.
    const unsigned char* peb = nullptr;
#if defined(__x86_64__)
    asm("movq %%gs:0x60, %0" : "=r"(peb));
    table_ = *reinterpret_cast<const unsigned char* const*>(peb + 0xf8);
#else
    asm("movl %%fs:0x30, %0" : "=r"(peb));
    table_ = *reinterpret_cast<const unsigned char* const*>(peb + 0x94);
#endif
    // Trust the layout only if a fresh pen shows up where it should, and goes away.
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    const size_t index = LOWORD(reinterpret_cast<uintptr_t>(pen));
    const bool seen = table_ != nullptr &&
                      unique(index) == HIWORD(reinterpret_cast<uintptr_t>(pen)) && type(index) != 0;
    DeleteObject(pen);
    if (!seen || type(index) != 0) {
      table_ = nullptr;
    }
  }

  bool works() const { return useGuiResources_ || table_ != nullptr; }

  int count() const {
    if (useGuiResources_) {
      return int(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
    }
    int n = 0;
    for (size_t i = 0; i < kEntries; ++i) {
      n += type(i) != 0 ? 1 : 0;
    }
    return n;
  }

 private:
  static constexpr size_t kEntries = 0x10000;
  static constexpr size_t kEntrySize = 24;
  uint16_t unique(size_t i) const {
    return *reinterpret_cast<const uint16_t*>(table_ + i * kEntrySize + 12);
  }
  uint8_t type(size_t i) const { return table_[i * kEntrySize + 14]; }

  bool useGuiResources_ = false;
  const unsigned char* table_ = nullptr;
};
