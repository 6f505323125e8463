#include "app/page_range.h"

#include <cstring>

namespace {

// Optional leading white space, an optional sign, then digits up to the
// first other character; `digits` tells whether there were any.
int ReadNumber(const char* p, bool* digits) {
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long long value = 0;
  *digits = false;
  while (*p >= '0' && *p <= '9') {
    *digits = true;
    if (value < 100000000) value = value * 10 + (*p - '0');
    ++p;
  }
  return static_cast<int>(negative ? -value : value);
}

}  // namespace

PageRange ParsePageRange(const char* text) {
  PageRange range;
  if (!text) return range;
  bool digits = false;
  range.first = ReadNumber(text, &digits);
  const char* dash = std::strchr(text, '-');
  if (!dash) {
    range.last = -1;
    return range;
  }
  range.last = ReadNumber(dash + 1, &digits);
  // "3-" has no end page: it runs to the end rather than backwards to page 0.
  if (!digits) range.last = -1;
  return range;
}
