#include "host/DecimalText.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Blanks as isspace counts them in the C locale.
bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Whether an out-of-range number is too large (rather than too small): the decimal
// exponent of its first non-zero digit plus the written exponent is not negative. The
// exponent is read with saturation, so "1e99999999999" cannot overflow the count.
bool isTooLarge(const char* mantissa, const char* mantissaEnd, const char* end) {
  int64_t integerDigits = 0;
  while (mantissa + integerDigits != mantissaEnd && mantissa[integerDigits] != '.') {
    ++integerDigits;
  }
  // The power of ten of the first non-zero digit (an all-zero mantissa is never out of range).
  int64_t magnitude = 0;
  int64_t power = integerDigits - 1;
  for (const char* p = mantissa; p != mantissaEnd; ++p) {
    if (*p == '.') continue;
    if (*p != '0') {
      magnitude = power;
      break;
    }
    --power;
  }
  int64_t exponent = 0;
  if (mantissaEnd != end) {
    const char* p = mantissaEnd + 1;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    for (; p != end; ++p) {
      if (exponent < 1000000) exponent = exponent * 10 + (*p - '0');
    }
    if (negative) exponent = -exponent;
  }
  return magnitude + exponent >= 0;
}

}  // namespace

int32_t formatDecimal(char* out, size_t capacity, double value, int32_t decimals) {
  if (out == nullptr || capacity == 0) return 0;
  char* const last = out + capacity - 1;
  std::to_chars_result r = std::to_chars(out, last, value, std::chars_format::fixed, decimals);
  if (r.ec != std::errc{}) {
    r = std::to_chars(out, last, value, std::chars_format::scientific, decimals);
  }
  if (r.ec != std::errc{}) r.ptr = out;
  *r.ptr = '\0';
  return static_cast<int32_t>(r.ptr - out);
}

bool readDecimal(const char* text, float& out) {
  if (text == nullptr) return false;
  const char* p = text;
  while (isBlank(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  const char* const mantissa = p;
  int32_t digits = 0;
  for (; isDigit(*p); ++p) ++digits;
  if (*p == '.') {
    for (++p; isDigit(*p); ++p) ++digits;
  }
  if (digits == 0) return false;
  const char* const mantissaEnd = p;
  // An exponent counts only with at least one digit: "2e" and "2e+" read as 2.
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    if (isDigit(*q)) {
      while (isDigit(*q)) ++q;
      p = q;
    }
  }
  float value = 0.0f;
  const std::from_chars_result r = std::from_chars(mantissa, p, value);
  if (r.ec == std::errc::result_out_of_range) {
    value = isTooLarge(mantissa, mantissaEnd, p) ? std::numeric_limits<float>::infinity() : 0.0f;
  } else if (r.ec != std::errc{}) {
    return false;
  }
  out = negative ? -value : value;
  return true;
}
