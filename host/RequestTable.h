// A dispatcher's requests as one table: a row per code names the request, says which of
// the four arguments its operation reads and whether it writes through ptr, and holds the
// call. Dispatching and the null-buffer rule both read the row.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The four arguments a host sends with every request.
struct RequestArguments {
  int32_t index;
  int32_t value;
  void* ptr;
  float opt;
};

// Which arguments an operation reads (bits of RequestEntry::arguments).
enum RequestArgument : uint8_t {
  kArgIndex = 1 << 0,
  kArgValue = 1 << 1,
  kArgPtr = 1 << 2,
  kArgOpt = 1 << 3,
};

template <class Effect>
struct RequestEntry {
  int32_t code;  // the request's code, dispatch's `request`
  // The operation's name; a numbered hook's name carries the request's code.
  const char* name;
  uint8_t arguments;
  // ptr is a buffer the operation writes (a text, or the rectangle pointer of request 13).
  // A null ptr would be written through, so the request answers 0 without the call.
  bool writesBuffer;
  int32_t (*call)(Effect& effect, const RequestArguments& arguments);
};

template <class Effect>
struct RequestTable {
  const RequestEntry<Effect>* rows;
  size_t count;

  const RequestEntry<Effect>* begin() const { return rows; }
  const RequestEntry<Effect>* end() const { return rows + count; }
  // The row of `code`; null when this table has none.
  const RequestEntry<Effect>* find(int32_t code) const {
    for (const RequestEntry<Effect>& row : *this) {
      if (row.code == code) return &row;
    }
    return nullptr;
  }
};

// Runs one row under the null-buffer rule.
template <class Effect>
int32_t runRequest(const RequestEntry<Effect>& row, Effect& effect,
                   const RequestArguments& arguments) {
  if (row.writesBuffer && arguments.ptr == nullptr) return 0;
  return row.call(effect, arguments);
}
