/*
 * Turns PDF string and name syntax into raw bytes and back. Decoding picks a scanner by the first
 * character, gathers the bytes in a std::string and only then folds simple UTF-16 text and hands
 * the result to the caller's DynString. Encoding walks the raw bytes once and escapes those that
 * would break the syntax. Nothing is kept between calls, and a negative length means "up to the
 * NUL" when decoding but "empty" when encoding.
 */
#include "pdf/syntax/pdf_codec.h"

#include <cstring>
#include <string>

#include "base/diag.h"

namespace {

// The -1 for other characters doubles as the test for a hexadecimal digit.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsOctal(char c) {
  return c >= '0' && c <= '7';
}

void Assign(DynString& out, const std::string& bytes) {
  out = DynString(std::string_view(bytes));
}

// text[0] is the "(" of a literal string.
void DecodeLiteral(const char* text, int length, std::string& out) {
  // Counts the nested parentheses still open, so that "(a(b)c)" gives a(b)c. The ")" met at depth
  // 0 ends the string and whatever follows is ignored; without one, the bytes gathered so far
  // stand.
  int depth = 0;
  int i = 1;
  while (i < length) {
    char c = text[i++];
    if (c == ')') {
      if (depth == 0) return;
      --depth;
      out += c;
    } else if (c == '(') {
      ++depth;
      out += c;
    } else if (c != '\\') {
      out += c;
    } else if (i < length) {
      char e = text[i++];
      switch (e) {
        case '\n':
          break;
        case '\r':
          // CR LF after a backslash is a single line break, so both bytes vanish.
          if (i < length && text[i] == '\n') ++i;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        default:
          if (IsOctal(e)) {
            // One to three octal digits; a high-order overflow is dropped.
            int value = e - '0';
            // For \101 the value goes 1, 8, 65, which is "A"; \777 gives 511 and is cut to 255.
            for (int digits = 1; digits < 3 && i < length && IsOctal(text[i]); ++digits)
              value = value * 8 + (text[i++] - '0');
            out += static_cast<char>(value & 0xff);
          } else {
            out += e;
          }
          break;
      }
    }
  }
}

// text[0] is the "<" of a hexadecimal string.
void DecodeHex(const char* text, int length, std::string& out) {
  int high = -1;
  for (int i = 1; i < length && text[i] != '>'; ++i) {
    int digit = HexValue(text[i]);
    // Blanks and other non-digits are skipped even between the two digits of a byte: "<4 15>"
    // gives 0x41 and 0x50.
    if (digit < 0) continue;
    if (high < 0) {
      high = digit;
    } else {
      out += static_cast<char>(high * 16 + digit);
      high = -1;
    }
  }
  // A missing final digit stands for 0.
  if (high >= 0) out += static_cast<char>(high * 16);
}

void DecodeNameBytes(const char* text, int length, std::string& out) {
  if (length <= 0) return;
  if (text[0] != '/') {
    out.append(text, static_cast<size_t>(length));
    return;
  }
  for (int i = 1; i < length; ++i) {
    char c = text[i];
    // Both digits must lie within length: "/A#20B" gives "A B", while "/A#2" keeps its "#".
    if (c == '#' && i + 2 < length && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      // A "#" without two hexadecimal digits stands for itself.
      out += c;
    }
  }
}

// UTF-16 text made only of Latin-1 characters becomes one byte per character.
void FoldLatin1(std::string& bytes) {
  if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 254 ||
      static_cast<unsigned char>(bytes[1]) != 255 || bytes.size() % 2 != 0)
    return;
  // One nonzero high byte leaves the whole text as UTF-16. Otherwise FE FF 00 41 becomes the
  // single byte 41.
  for (size_t i = 2; i < bytes.size(); i += 2)
    if (bytes[i] != 0) return;
  std::string folded;
  folded.reserve(bytes.size() / 2 - 1);
  for (size_t i = 3; i < bytes.size(); i += 2) folded += bytes[i];
  bytes.swap(folded);
}

}  // namespace

bool DecodeString(const char* text, int length, DynString& out) {
  // Since out is cleared before text is read, text must not point into out.
  out.Clear();
  if (text && length < 0) length = static_cast<int>(std::strlen(text));
  std::string bytes;
  char lead = text && length > 0 ? text[0] : 0;
  if (lead == '(') {
    DecodeLiteral(text, length, bytes);
  } else if (lead == '/') {
    DecodeNameBytes(text, length, bytes);
  } else if (lead == '<') {
    DecodeHex(text, length, bytes);
  } else {
    DiagPrintf("Encoded PDF string must start with '('\n");
    DynString shown(text, text ? length : 0);
    DiagPrintf("\"%s\"\n", shown.data());
    return false;
  }
  // Folding follows the unescaping, so a byte order mark written in hexadecimal or octal counts
  // too. Names are folded here as well, but not by DecodeName.
  FoldLatin1(bytes);
  Assign(out, bytes);
  return true;
}

void EncodeString(const char* bytes, int length, DynString& out, StringSyntax syntax) {
  out.Clear();
  if (!bytes || length < 0) length = 0;
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  if (syntax == StringSyntax::Hex) {
    text.reserve(static_cast<size_t>(length) * 2 + 2);
    text += '<';
    for (int i = 0; i < length; ++i) {
      unsigned char b = static_cast<unsigned char>(bytes[i]);
      text += kHex[b >> 4];
      text += kHex[b & 15];
    }
    text += '>';
    Assign(out, text);
    return;
  }
  text.reserve(static_cast<size_t>(length) + static_cast<size_t>(length) / 8 + 2);
  text += '(';
  for (int i = 0; i < length; ++i) {
    char c = bytes[i];
    switch (c) {
      case '(':
      case ')':
        // Every parenthesis is escaped, balanced or not, so no nesting has to be tracked.
        text += '\\';
        text += c;
        break;
      case '\\':
        // With LiteralKeepingEscapes the bytes \101 stay \101 and will decode to "A"; with Literal
        // they become \\101 and decode to the same four bytes.
        text += '\\';
        // An octal escape already in the bytes may pass through.
        if (!(syntax == StringSyntax::LiteralKeepingEscapes && i + 1 < length &&
              bytes[i + 1] >= '0' && bytes[i + 1] <= '3'))
          text += '\\';
        break;
      case 0:
        // All three digits are needed: a NUL followed by "1" becomes \0001, whereas \01 would be
        // read as one byte.
        text += "\\000";
        break;
      case '\b':
        text += "\\b";
        break;
      case '\t':
        text += "\\t";
        break;
      case '\n':
        text += "\\n";
        break;
      case '\f':
        text += "\\f";
        break;
      case '\r':
        // A PDF reader takes a bare CR inside a literal string as a line feed, so it has to be
        // escaped.
        text += "\\r";
        break;
      default:
        text += c;
        break;
    }
  }
  text += ')';
  Assign(out, text);
}

void EncodeName(const char* bytes, int length, DynString& out) {
  out.Clear();
  if (!bytes || length < 0) length = 0;
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(static_cast<size_t>(length) + 1);
  text += '/';
  for (int i = 0; i < length; ++i) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    // The range test comes first and catches 0, which strchr would otherwise match at the
    // terminator of its list. "#" is escaped so that decoding does not take it for an escape.
    if (b <= 32 || b >= 127 || std::strchr("#%()/[]", b)) {
      text += '#';
      text += kHex[b >> 4];
      text += kHex[b & 15];
    } else {
      text += static_cast<char>(b);
    }
  }
  Assign(out, text);
}

void DecodeName(const char* text, int length, DynString& out) {
  out.Clear();
  if (!text) return;
  if (length < 0) length = static_cast<int>(std::strlen(text));
  std::string bytes;
  DecodeNameBytes(text, length, bytes);
  Assign(out, bytes);
}

void DecodeName(const char* text, DynString& out) {
  DecodeName(text, -1, out);
}
