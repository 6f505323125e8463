/*
 * Decodes base-85 text in one pass, gathering five digits at a time into a 32-bit number that
 * becomes four bytes, high byte first, in a bounded sink.
 */
#include "pdf/filters/ascii85_filter.h"

#include <cstdint>

#include "pdf/filters/decoded_sink.h"

DecodeStatus DecodeASCII85(const unsigned char* data, int length, DynString& out, int maxOutput) {
  if (!data || length < 0) length = 0;
  DecodedSink sink(out, maxOutput);
  DecodeStatus status = DecodeStatus::kOk;
  uint32_t group = 0;  // wraps for groups beyond "s8W-!", which no encoder writes
  int digits = 0;
  for (int i = 0; i < length; ++i) {
    unsigned char c = data[i];
    if (c < '!') continue;
    if (c <= 'u') {
      group = group * 85 + (c - '!');
      if (++digits == 5) {
        unsigned char bytes[4] = {
            static_cast<unsigned char>(group >> 24), static_cast<unsigned char>(group >> 16),
            static_cast<unsigned char>(group >> 8), static_cast<unsigned char>(group)};
        if (!sink.Append(bytes, 4)) return DecodeStatus::kTooLarge;
        group = 0;
        digits = 0;
      }
      continue;
    }
    // Shorthand for four zero bytes, accepted between groups alone; after one to four pending
    // digits it falls through and ends decoding as corrupt.
    if (c == 'z' && digits == 0) {
      static const unsigned char kZeros[4] = {0, 0, 0, 0};
      if (!sink.Append(kZeros, 4)) return DecodeStatus::kTooLarge;
      continue;
    }
    if (!(c == '~' && i + 1 < length && data[i + 1] == '>')) status = DecodeStatus::kCorrupt;
    break;
  }
  // n digits yield n - 1 bytes; a lone digit yields none. Digits 24 and 63 pad to 1292118999,
  // whose top byte is 77, where padding with zeros would give 76.
  if (digits >= 2) {
    // Pad with the highest digit so that the kept bytes round correctly.
    for (int k = digits; k < 5; ++k) group = group * 85 + 84;
    unsigned char bytes[3] = {static_cast<unsigned char>(group >> 24),
                              static_cast<unsigned char>(group >> 16),
                              static_cast<unsigned char>(group >> 8)};
    if (!sink.Append(bytes, digits - 1)) return DecodeStatus::kTooLarge;
  }
  return status;
}
