/*
 * Pairs hexadecimal digits into bytes, high digit first, and hands them to the sink in blocks of
 * up to 4096.
 */
#include "pdf/filters/ascii_hex_filter.h"

#include "pdf/filters/decoded_sink.h"

namespace {

bool IsWhite(unsigned char c) {
  return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

int DigitValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 15;
}

}  // namespace

DecodeStatus DecodeASCIIHex(const unsigned char* data, int length, DynString& out, int maxOutput) {
  if (!data || length < 0) length = 0;
  DecodedSink sink(out, maxOutput);
  unsigned char piece[4096];
  int used = 0;
  // The first digit of a pair waits here; -1 means none is pending, since 0 is a valid digit.
  int high = -1;
  for (int i = 0; i < length; ++i) {
    unsigned char c = data[i];
    if (IsWhite(c)) continue;
    if (c == '>') break;
    if (high < 0) {
      high = DigitValue(c);
      continue;
    }
    piece[used++] = static_cast<unsigned char>(high << 4 | DigitValue(c));
    high = -1;
    if (used == sizeof piece) {
      if (!sink.Append(piece, used)) return DecodeStatus::kTooLarge;
      used = 0;
    }
  }
  // The loop empties a full piece at once, so this byte has room. A lone 7 becomes 0x70.
  if (high >= 0) piece[used++] = static_cast<unsigned char>(high << 4);
  if (!sink.Append(piece, used)) return DecodeStatus::kTooLarge;
  return DecodeStatus::kOk;
}
