/*
 * Turns the bytes of a PDF text string into UTF-8. TextStringToUtf8 picks the decoder from the
 * leading bytes: FE FF leads to FromUtf16, EF BB BF to FromUtf8, and text with neither is mapped
 * byte by byte through the two tables. All three routes end in Append, which encodes one code
 * point and silently drops those XmlAllows refuses, so no decoder has to filter for XML itself.
 */
#include "pdf/document/text_string_utf8.h"

#include <cstdint>

namespace {

// PDFDocEncoding where it differs from Latin-1; 0 is undefined.
constexpr uint16_t kLow[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
// Indexed by byte minus 0x80, so it covers 0x80 to 0xA0: byte 0xA0 takes the last entry, U+20AC.
// The 0 stands at 0x9F.
constexpr uint16_t kHigh[33] = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
    0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0,      0x20AC};

bool XmlAllows(uint32_t c) {
  if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

// For example U+20AC takes the three-byte branch and becomes E2 82 AC.
void Append(std::string& out, uint32_t c) {
  if (!XmlAllows(c)) return;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Reads big-endian units two bytes at a time; an odd byte at the end is ignored.
std::string FromUtf16(std::string_view b) {
  std::string out;
  for (size_t i = 0; i + 1 < b.size(); i += 2) {
    uint32_t c = (static_cast<uint8_t>(b[i]) << 8) | static_cast<uint8_t>(b[i + 1]);
    // A language mark: ESC, a language code, ESC.
    if (c == 0x1B) {
      // Stops on the closing ESC, which the loop's own step then passes. Without a closing ESC the
      // rest of the string is dropped.
      size_t end = i + 2;
      while (end + 1 < b.size() && !(b[end] == 0 && b[end + 1] == 0x1B)) end += 2;
      i = end;
      continue;
    }
    // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. A high surrogate without its partner
    // falls through to Append, which drops it.
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < b.size()) {
      uint32_t low = (static_cast<uint8_t>(b[i + 2]) << 8) | static_cast<uint8_t>(b[i + 3]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        Append(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    Append(out, c);
  }
  return out;
}

// Well-formed sequences pass, anything else is left out.
std::string FromUtf8(std::string_view b) {
  std::string out;
  size_t i = 0;
  while (i < b.size()) {
    const uint8_t lead = static_cast<uint8_t>(b[i]);
    int n = lead < 0x80                   ? 0
            : lead >= 0xF0 && lead < 0xF5 ? 3
            : lead >= 0xE0                ? 2
            : lead >= 0xC2                ? 1
                                          : -1;
    // n counts the bytes that must follow the lead. A stray continuation byte, or a sequence cut
    // off by the end of the text, is skipped one byte at a time.
    if (n < 0 || i + static_cast<size_t>(n) >= b.size()) {
      ++i;
      continue;
    }
    // The mask keeps the lead's payload bits: 0x1F for n = 1, 0x0F for 2, 0x07 for 3.
    uint32_t c = n == 0 ? lead : lead & (0x3F >> n);
    bool ok = true;
    for (int k = 1; k <= n; ++k) {
      const uint8_t next = static_cast<uint8_t>(b[i + static_cast<size_t>(k)]);
      if ((next & 0xC0) != 0x80) ok = false;
      c = (c << 6) | (next & 0x3F);
    }
    // Overlong forms are no characters.
    if (ok && ((n == 2 && c < 0x800) || (n == 3 && c < 0x10000))) ok = false;
    if (ok) Append(out, c);
    // After a bad sequence only the lead is skipped, so E2 41 42 still yields "AB".
    i += ok ? static_cast<size_t>(n) + 1 : 1;
  }
  return out;
}

}  // namespace

std::string TextStringToUtf8(std::string_view bytes) {
  if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFE &&
      static_cast<uint8_t>(bytes[1]) == 0xFF)
    return FromUtf16(bytes.substr(2));
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return FromUtf8(bytes.substr(3));
  std::string out;
  for (char ch : bytes) {
    const uint8_t c = static_cast<uint8_t>(ch);
    if (c >= 0x18 && c <= 0x1F)
      Append(out, kLow[c - 0x18]);
    else if (c >= 0x80 && c <= 0xA0)
      Append(out, kHigh[c - 0x80] ? kHigh[c - 0x80] : 0xFFFF);
    else if (c == 0xAD)
      continue;
    else
      Append(out, c);
  }
  return out;
}
