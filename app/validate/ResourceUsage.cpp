/*
 * Measures what the process holds for the growth checks. heapInUse chooses its method at compile
 * time: the sanitizer runtime's count when ASan or TSan is built in, a walk of every heap on
 * Windows, mallinfo2 elsewhere, and it names the method in source. HandleCounter decides once, in
 * its constructor, how GDI and USER objects are counted; count() then asks GetGuiResources, or
 * reads the probed handle table and walks windows, or reports itself unmeasured. Off Windows
 * nothing is counted.
 */
#include "app/validate/ResourceUsage.h"

#include <stddef.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC signals sanitizers with these macros, Clang through __has_feature; either sets the same
// flag.
#define BRAKKEL_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define BRAKKEL_SANITIZER_HEAP 1
#endif
#endif

#if defined(BRAKKEL_SANITIZER_HEAP)
// From the sanitizer runtime's allocator interface (GCC ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#endif

namespace app {
namespace validation {

HeapUsage heapInUse() {
  HeapUsage usage;
#if defined(BRAKKEL_SANITIZER_HEAP)
  usage.measured = true;
  usage.bytes = static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
  usage.source = "the sanitizer's allocator";
#elif defined(_WIN32)
  // Every heap of the process: the process heap, the C run-time's and any a library made.
  HANDLE heaps[256];
  const DWORD count = GetProcessHeaps(256, heaps);
  // GetProcessHeaps returns the total number of heaps even when more exist than fit; above 256 the
  // array holds only part, so the result stays unmeasured rather than low. Zero means the call
  // failed.
  if (count == 0 || count > 256) return usage;
  for (DWORD h = 0; h < count; ++h) {
    // Locking keeps other threads from changing the heap during the walk; a heap that cannot be
    // locked is skipped, which makes the total low.
    if (!HeapLock(heaps[h])) continue;
    PROCESS_HEAP_ENTRY entry = {};
    while (HeapWalk(heaps[h], &entry)) {
      // Only busy entries are allocations, so free blocks are left out; cbData is the entry's data
      // size.
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) usage.bytes += entry.cbData;
    }
    HeapUnlock(heaps[h]);
  }
  usage.measured = true;
  usage.source = "HeapWalk over every process heap";
#else
  const struct mallinfo2 info = mallinfo2();
  usage.measured = true;
  // Bytes in use in the arenas plus bytes in separately mapped blocks: 1 MB in arenas and 4 MB
  // mapped give 5 MB.
  usage.bytes = static_cast<int64_t>(info.uordblks + info.hblkhd);
  usage.source = "mallinfo2";
#endif
  return usage;
}

#if defined(_WIN32)

namespace {

// Wine's GDI handle table entry: 8-byte object, 4-byte owner, 2-byte unique, 1-byte type...
constexpr size_t kGdiEntries = 0x10000;
constexpr size_t kGdiEntrySize = 24;

uint16_t gdiUnique(const unsigned char* table, size_t i) {
  // Following the entry layout above, unique sits after the 8-byte object and 4-byte owner, at
  // offset 12, and type at 14.
  return *reinterpret_cast<const uint16_t*>(table + i * kGdiEntrySize + 12);
}
uint8_t gdiType(const unsigned char* table, size_t i) { return table[i * kGdiEntrySize + 14]; }

BOOL CALLBACK countChild(HWND, LPARAM count) {
  ++*reinterpret_cast<int64_t*>(count);
  return TRUE;
}

BOOL CALLBACK countOwnWindow(HWND window, LPARAM count) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == GetCurrentProcessId()) {
    ++*reinterpret_cast<int64_t*>(count);
    // EnumChildWindows visits every descendant, so the count is this process's top-level windows
    // plus all of theirs.
    EnumChildWindows(window, countChild, count);
  }
  return TRUE;
}

}  // namespace

HandleCounter::HandleCounter() {
  // A non-zero GDI count means GetGuiResources works here, so the table is never probed.
  if (GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS) != 0) {
    guiResources_ = true;
    return;
  }
  // The process environment block's GdiSharedHandleTable; trusted only when a fresh pen
  // shows up in it where it should and goes away again.
  const unsigned char* peb = nullptr;
#if defined(__x86_64__)
  asm("movq %%gs:0x60, %0" : "=r"(peb));
  const unsigned char* table = *reinterpret_cast<const unsigned char* const*>(peb + 0xf8);
#else
  asm("movl %%fs:0x30, %0" : "=r"(peb));
  const unsigned char* table = *reinterpret_cast<const unsigned char* const*>(peb + 0x94);
#endif
  if (table == nullptr) return;
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
  // The low word of the handle is used as the table index and the high word must equal that
  // entry's unique; the pen must show a non-zero type while alive and type 0 after DeleteObject,
  // or the table is not used.
  const size_t index = LOWORD(reinterpret_cast<uintptr_t>(pen));
  const bool seen = gdiUnique(table, index) == HIWORD(reinterpret_cast<uintptr_t>(pen)) &&
                    gdiType(table, index) != 0;
  DeleteObject(pen);
  if (seen && gdiType(table, index) == 0) gdiTable_ = table;
}

HandleUsage HandleCounter::count() const {
  HandleUsage usage;
  if (guiResources_) {
    usage.measured = true;
    usage.gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    usage.user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    usage.source = "GetGuiResources";
    return usage;
  }
  if (gdiTable_ == nullptr) {
    usage.source = "GetGuiResources answers 0 and no GDI handle table was found";
    return usage;
  }
  usage.measured = true;
  for (size_t i = 0; i < kGdiEntries; ++i) usage.gdi += gdiType(gdiTable_, i) != 0 ? 1 : 0;
  // USER objects are approximated by windows alone.
  EnumWindows(countOwnWindow, reinterpret_cast<LPARAM>(&usage.user));
  usage.source = "GDI handle table; USER as this process's windows";
  return usage;
}

#else

HandleCounter::HandleCounter() {}

HandleUsage HandleCounter::count() const {
  HandleUsage usage;
  usage.source = "no GDI or USER objects on this system";
  return usage;
}

#endif

}  // namespace validation
}  // namespace app
