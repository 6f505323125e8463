/*
 * Turns integers and reals into text and back. Formatters build the text backwards from the end of
 * the caller's buffer, so no length is needed beforehand and the result usually starts inside the
 * buffer, not at its front. The integer formatters share WriteDigits; the parsers stop at the
 * first character they do not accept and return what they have so far.
 */
#include "base/number_format.h"

#include <cmath>

namespace {

// Writes the digits of magnitude right-aligned ending before buffer[size-1].
char* WriteDigits(uint64_t magnitude, bool negative, char* buffer, int size, bool zeroPad,
                  unsigned base) {
  if (!buffer || size <= 0) return buffer;
  char* end = buffer + size - 1;
  *end = 0;
  char* p = end;
  const char* digits = "0123456789ABCDEF";
  // Runs at least once, so that zero gives "0".
  do {
    // A full buffer ends the number early and keeps its low digits: 12345 with size 4 gives "345".
    if (p == buffer) return p;
    *--p = digits[magnitude % base];
    magnitude /= base;
  } while (magnitude != 0);
  // Padding fills the buffer to its front: 42 with size 6 gives "00042".
  if (zeroPad) {
    while (p > buffer) *--p = '0';
    return p;
  }
  if (negative && p > buffer) *--p = '-';
  return p;
}

}  // namespace

char* FormatInt(int32_t value, char* buffer, int size, bool zeroPad) {
  return FormatInt64(value, buffer, size, zeroPad);
}

char* FormatInt64(int64_t value, char* buffer, int size, bool zeroPad) {
  bool negative = value < 0;
  // Negated as unsigned, because the lowest int64_t has no positive counterpart in the signed
  // type.
  uint64_t magnitude =
      negative ? (~static_cast<uint64_t>(value) + 1) : static_cast<uint64_t>(value);
  return WriteDigits(magnitude, negative, buffer, size, zeroPad, 10);
}

char* FormatHex(uint32_t value, char* buffer, int size, bool zeroPad) {
  return WriteDigits(value, false, buffer, size, zeroPad, 16);
}

char* FormatReal(double value, char* buffer, int size) {
  if (!buffer || size <= 0) return buffer;
  // NaN and the infinities are written as 0.
  if (!std::isfinite(value)) value = 0;
  bool negative = value < 0;
  // Adding half of the third decimal lets the floors below round, with the carry reaching the
  // integer part: 2.9996 becomes 3.0001 and prints as "3".
  double b = std::fabs(value) + 0.0005;
  if (b > 9.0e15) b = 9.0e15;  // keep the integer part representable
  // Each decimal is cut from b separately: 0.25 becomes 0.2505, whose floors 250, 25 and 2 give
  // the digits 0, 5 and 2.
  int d3 = static_cast<int>(std::fmod(std::floor(b * 1000), 10));
  int d2 = static_cast<int>(std::fmod(std::floor(b * 100), 10));
  int d1 = static_cast<int>(std::fmod(std::floor(b * 10), 10));
  char* end = buffer + size - 1;
  *end = 0;
  char* p = end;
  bool written = false;
  auto put = [&](char c) {
    if (p > buffer) *--p = c;
  };
  // Going from the last decimal to the first, zeros are skipped until a digit has been written;
  // 1.05 thus loses its third decimal but keeps the inner zero.
  if (d3 != 0) {
    put(static_cast<char>('0' + d3));
    written = true;
  }
  if (written || d2 != 0) {
    put(static_cast<char>('0' + d2));
    written = true;
  }
  if (written || d1 != 0) {
    put(static_cast<char>('0' + d1));
    written = true;
  }
  if (written) put('.');
  uint64_t whole = static_cast<uint64_t>(std::floor(b));
  do {
    put(static_cast<char>('0' + whole % 10));
    whole /= 10;
  } while (whole != 0);
  if (negative) put('-');
  return p;
}

int32_t ParseInt(const char* text) {
  // Keeps the low 32 bits of the wider result: "4294967297" gives 1.
  return static_cast<int32_t>(ParseInt64(text));
}

int64_t ParseInt64(const char* text) {
  if (!text) return 0;
  uint64_t value = 0;
  bool negative = false;
  for (const char* p = text; *p; ++p) {
    char c = *p;
    if (c == '-') {
      negative = true;
    } else if (c >= '0' && c <= '9') {
      value = value * 10 + static_cast<uint64_t>(c - '0');
    } else if (c == ' ' && value == 0) {
      continue;
    } else {
      break;
    }
  }
  return static_cast<int64_t>(negative ? ~value + 1 : value);
}

double ParseReal(const char* text) {
  if (!text) return 0;
  double value = 0;
  // Zero means no point has been seen; afterwards it is the weight of the last decimal. In "12.5"
  // the point sets it to 1 and the 5 counts 0.1. A second point ends the number.
  double scale = 0;
  bool negative = false;
  for (const char* p = text; *p; ++p) {
    char c = *p;
    if (c == ' ') continue;
    if (c == '-') {
      negative = true;
    } else if (c == '.') {
      if (scale != 0) break;
      scale = 1;
    } else if (c >= '0' && c <= '9') {
      if (scale == 0) {
        value = value * 10 + (c - '0');
      } else {
        scale /= 10;
        value += (c - '0') * scale;
      }
    } else {
      break;
    }
  }
  return negative ? -value : value;
}

uint32_t ParseHexDigits(const char** cursor) {
  uint32_t value = 0;
  if (!cursor || !*cursor) return 0;
  const char* p = *cursor;
  while (*p) {
    // Advances before the test, so the character that ends the digits is consumed too: "1F>2"
    // gives 31 and leaves the cursor at the 2.
    char c = *p++;
    if (c >= '0' && c <= '9') {
      value = value * 16 + static_cast<uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      value = value * 16 + static_cast<uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      value = value * 16 + static_cast<uint32_t>(c - 'A' + 10);
    } else {
      break;
    }
  }
  *cursor = p;
  return value;
}
