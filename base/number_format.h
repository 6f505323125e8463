// Number formatting and parsing shared by the value model, the serializer and
// the cross-reference code. Formatters write right-aligned into the caller's
// buffer and return a pointer to the first character written.
#pragma once

#include <cstdint>

char* FormatInt(int32_t value, char* buffer, int size, bool zeroPad);
char* FormatInt64(int64_t value, char* buffer, int size, bool zeroPad);
char* FormatHex(uint32_t value, char* buffer, int size, bool zeroPad);
// At most three decimals, rounded half up, trailing zeros and a bare point dropped.
char* FormatReal(double value, char* buffer, int size);

int32_t ParseInt(const char* text);
int64_t ParseInt64(const char* text);
double ParseReal(const char* text);
// Reads hexadecimal digits from *cursor, advancing it past the first
// character that is not one (or to the end of the text).
uint32_t ParseHexDigits(const char** cursor);
