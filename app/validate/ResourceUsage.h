// What a process holds, for the validator's growth checks: bytes of heap in use, and on
// Windows the GDI objects and USER objects it owns.
#pragma once

#include <stdint.h>

#include <string>

namespace app {
namespace validation {

struct HeapUsage {
  bool measured = false;
  int64_t bytes = 0;
  const char* source = "";  // how it was counted, for the report
};

// Bytes of heap in use by the whole process (every heap on Windows, every arena natively;
// the sanitizer's allocator in sanitizer builds, whose heap the C library no longer sees).
HeapUsage heapInUse();

struct HandleUsage {
  bool measured = false;
  int64_t gdi = 0;
  int64_t user = 0;
  std::string source;  // how they were counted, or why they were not
};

// GDI and USER objects of this process. GetGuiResources where it counts them; Wine 8
// answers 0 there, so GDI objects are counted in Wine's shared handle table and USER
// objects as this process's windows. Not measured on other systems.
class HandleCounter {
 public:
  HandleCounter();
  HandleUsage count() const;

#if defined(_WIN32)
 private:
  bool guiResources_ = false;
  const unsigned char* gdiTable_ = nullptr;
#endif
};

}  // namespace validation
}  // namespace app
