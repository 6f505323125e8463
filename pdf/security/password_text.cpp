#include "pdf/security/password_text.h"

#include <stringprep.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "pdf/security/password_hash.h"

namespace {

// The code points of bytes 0x18 to 0x1F and 0x80 to 0xA0, where the
// encoding differs from Latin-1; 0 where it has no character.
constexpr uint32_t kPdfDocHigh[] = {
    0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC,  // 0x18
};
constexpr uint32_t kPdfDocUpper[] = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044,  // 0x80
    0x2039, 0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018,  // 0x88
    0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160,  // 0x90
    0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0,       // 0x98
    0x20AC,                                                          // 0xA0
};

// The byte of code point c; -1 when the encoding has none for it.
int PdfDocByte(uint32_t c) {
  for (int i = 0; i < 8; ++i)
    if (kPdfDocHigh[i] == c) return 0x18 + i;
  for (int i = 0; i < 33; ++i)
    if (kPdfDocUpper[i] != 0 && kPdfDocUpper[i] == c) return 0x80 + i;
  if (c >= 1 && c < 0x18) return static_cast<int>(c);
  if (c >= 0x20 && c < 0x7F) return static_cast<int>(c);
  if (c >= 0xA1 && c <= 0xFF && c != 0xAD) return static_cast<int>(c);
  return -1;
}

// The next code point of well-formed UTF-8 at *at; false at a malformed
// sequence, an overlong one, a surrogate or a value beyond U+10FFFF.
bool NextCodePoint(std::string_view text, size_t* at, uint32_t* c) {
  const unsigned char lead = static_cast<unsigned char>(text[*at]);
  int extra = 0;
  uint32_t value = lead;
  if (lead >= 0xF0 && lead < 0xF5) {
    extra = 3;
    value = lead & 0x07;
  } else if (lead >= 0xE0) {
    extra = lead < 0xF0 ? 2 : -1;
    value = lead & 0x0F;
  } else if (lead >= 0xC2) {
    extra = 1;
    value = lead & 0x1F;
  } else if (lead >= 0x80) {
    extra = -1;
  }
  if (extra < 0 || *at + static_cast<size_t>(extra) >= text.size()) return false;
  for (int i = 1; i <= extra; ++i) {
    const unsigned char next = static_cast<unsigned char>(text[*at + static_cast<size_t>(i)]);
    if ((next & 0xC0) != 0x80) return false;
    value = (value << 6) | (next & 0x3F);
  }
  static constexpr uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[extra] || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000))
    return false;
  *at += static_cast<size_t>(extra) + 1;
  *c = value;
  return true;
}

const char* ToPdfDoc(std::string_view utf8, SecretText* prepared) {
  auto bytes = std::make_unique<char[]>(utf8.size() + 1);
  size_t length = 0;
  const char* problem = nullptr;
  for (size_t at = 0; at < utf8.size() && !problem;) {
    uint32_t c = 0;
    if (!NextCodePoint(utf8, &at, &c)) {
      problem = "it is not valid UTF-8";
    } else if (const int byte = PdfDocByte(c); byte < 0) {
      problem = "it holds a character that PDFDocEncoding, which this encryption takes, lacks";
    } else {
      bytes[length++] = static_cast<char>(byte);
    }
  }
  if (!problem) prepared->Assign(std::string_view(bytes.get(), length));
  WipeBytes(bytes.get(), utf8.size() + 1);
  return problem;
}

const char* ToSaslPrep(std::string_view utf8, bool stored, SecretText* prepared) {
  for (size_t at = 0; at < utf8.size();) {
    uint32_t c = 0;
    if (!NextCodePoint(utf8, &at, &c)) return "it is not valid UTF-8";
    if (c == 0) return "it holds a NUL character";
  }
  // The library takes a NUL-terminated text.
  SecretText input(utf8);
  char* out = nullptr;
  const int rc = stringprep_profile(input.c_str(), &out, "SASLprep",
                                    stored ? STRINGPREP_NO_UNASSIGNED : Stringprep_profile_flags{});
  if (rc != STRINGPREP_OK || !out) {
    std::free(out);
    return "SASLprep refuses a character in it (a control or unassigned one, or mixed "
           "directions)";
  }
  size_t length = std::strlen(out);
  // Longer passwords count with their first 127 bytes.
  const size_t kept = length < static_cast<size_t>(kMaxAes256PasswordLength)
                          ? length
                          : static_cast<size_t>(kMaxAes256PasswordLength);
  prepared->Assign(std::string_view(out, kept));
  WipeBytes(out, length);
  std::free(out);
  return nullptr;
}

}  // namespace

const char* PreparePassword(std::string_view utf8, int revision, bool stored,
                            SecretText* prepared) {
  if (!prepared) return "nowhere to put it";
  if (revision >= 5) return ToSaslPrep(utf8, stored, prepared);
  return ToPdfDoc(utf8, prepared);
}
