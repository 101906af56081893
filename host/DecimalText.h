// Decimal numbers to and from text, the same in every locale. The C library's printf and
// scanf follow the process's LC_NUMERIC, which a host may set to a comma-decimal locale;
// these always use a point, so texts and typed values never depend on the host.
// Any thread; no allocation.
#pragma once

#include <stddef.h>
#include <stdint.h>

// What "%.*f" writes in the C locale, correctly rounded, NUL-terminated, into capacity
// bytes; answers the length. A number whose fixed form does not fit is written in
// exponent form ("2.4e+31"); NaN and infinities as "nan", "inf" and "-inf".
int32_t formatDecimal(char* out, size_t capacity, double value, int32_t decimals);

// Reads a number from the start of text the way "%f" does in the C locale: leading blanks
// skipped, an optional sign, digits with an optional point, an optional exponent, and the
// rest of the text ignored ("50%" reads 50). The result is the nearest float; magnitudes
// beyond the float range give infinity, below it zero. False, leaving out alone, when the
// text does not begin with a number (also for "inf" and "nan", which are no setting).
bool readDecimal(const char* text, float& out);
