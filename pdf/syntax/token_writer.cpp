/*
 * Turns numbers, strings, references, arrays and dictionaries into PDF tokens for an output that a
 * derived class supplies through WriteBytes. WriteValue picks a writer by kind and recurses
 * through containers; single tokens go through WriteToken, which breaks the line if needed, calls
 * WriteSeparated and then advances column. Integer runs in arrays bypass that path and keep column
 * themselves. Column decides on blanks and line ends, and m_strings on whether strings are
 * encrypted.
 */
#include "pdf/syntax/token_writer.h"

#include <cstring>

#include "base/number_format.h"
#include "pdf/syntax/pdf_codec.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"

bool TokenWriter::Failed() {
  StoreErrno();
  return false;
}

bool TokenWriter::NullToken() {
  lastError = FailureReason::NullArgument;
  return false;
}

bool TokenWriter::WriteSeparated(bool blank, std::string_view text) {
  int length = static_cast<int>(text.size());
  if (blank) {
    // The blank and a short token go out as one write.
    constexpr int kJoined = 128;
    // With length at most 127, the blank and the text fill at most the 128 bytes of joined.
    if (length < kJoined) {
      char joined[kJoined];
      joined[0] = ' ';
      std::memcpy(joined + 1, text.data(), static_cast<size_t>(length));
      return WriteBytes(joined, length + 1);
    }
    if (!WriteBytes(" ", 1)) return false;
    // The blank is out: the column must count it even if the token fails.
    ++column;
    if (!WriteBytes(text.data(), length)) return false;
    // WriteToken adds the blank and the length itself after a success, so the blank counted above
    // is taken back here.
    --column;
    return true;
  }
  return WriteBytes(text.data(), length);
}

bool TokenWriter::WriteText(const DynString& text) {
  return WriteToken(text.view());
}

bool TokenWriter::IsRegular(char c) {
  // White space, NUL included, and the PDF delimiters end a token; other bytes, those above 0x7F
  // too, are regular.
  switch (c) {
    case '\0':
    case '\t':
    case '\n':
    case '\f':
    case '\r':
    case ' ':
    case '(':
    case ')':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}':
    case '/':
    case '%':
      return false;
    default:
      return true;
  }
}

bool TokenWriter::NewLine() {
  // Reset before the write, so the next token gets no blank in front, even when the line end
  // fails.
  column = 0;
  return WriteBytes(kLineEnd, 2) || Failed();
}

bool TokenWriter::EndObj() {
  // Puts "endobj" on a line of its own; at column 0 no empty line is added.
  if (column > 0 && !NewLine()) return false;
  return WriteToken("endobj") && NewLine();
}

bool TokenWriter::WriteInt(int n) {
  char buffer[16];
  // The digits end right before the buffer's last byte.
  const char* digits = FormatInt(n, buffer, sizeof buffer, false);
  // For 42 the digits start at buffer + 13, and 16 - 1 - 13 gives the length 2.
  return WriteToken(
      std::string_view(digits, static_cast<size_t>(buffer + sizeof buffer - 1 - digits)));
}

bool TokenWriter::WriteInt64(int64_t n) {
  char buffer[24];
  return WriteToken(FormatInt64(n, buffer, sizeof buffer, false));
}

bool TokenWriter::WriteReal(float x) {
  char buffer[32];
  return WriteToken(FormatReal(x, buffer, sizeof buffer));
}

bool TokenWriter::WriteReference(int objNum, int mapIndex) {
  // A number of kTagged or more is an output number already and must not be translated again.
  if (objNum < kTagged) objNum = RefNum(objNum, mapIndex);
  char buffer[24];
  char* digits = FormatInt(objNum % kTagged, buffer, sizeof buffer - 4, false);
  // The number and " 0 R" stay one token so that a reference is never split
  // across lines.
  char* end = buffer + sizeof buffer - 5;
  std::memcpy(end, " 0 R", 5);
  return WriteToken(std::string_view(digits, static_cast<size_t>(end + 4 - digits)));
}

bool TokenWriter::WriteEncryptedString(const char* bytes, int length) {
  DynString sealed;
  if (!m_strings->Encrypt(bytes, length, sealed)) {
    // Never the plain bytes in an encrypted output.
    lastError = FailureReason::NotReadable;
    // An empty string keeps a token in the value's place, so a dictionary key is not left without
    // one.
    WriteToken("()");
    return false;
  }
  DynString encoded;
  EncodeString(sealed.data(), sealed.length(), encoded, StringSyntax::Hex);
  return WriteText(encoded);
}

bool TokenWriter::WriteStringBytes(const DynString& bytes) {
  if (m_strings) return WriteEncryptedString(bytes.data(), bytes.length());
  DynString encoded;
  EncodeString(bytes.data(), bytes.length(), encoded, StringSyntax::Literal);
  return WriteText(encoded);
}

bool TokenWriter::WriteStringToken(std::string_view token) {
  if (!m_strings) return WriteToken(token);
  // The cipher takes the string's bytes, not their spelling, so the escapes or hexadecimal digits
  // are undone first; the token goes out in hexadecimal whichever form it came in.
  DynString bytes;
  DecodeString(token.data(), static_cast<int>(token.size()), bytes);
  return WriteEncryptedString(bytes.data(), bytes.length());
}

bool TokenWriter::WriteCString(const char* text) {
  if (!text) {
    lastError = FailureReason::NullArgument;
    return false;
  }
  return WriteStringBytes(DynString(text));
}

const PdfValue* TokenWriter::WriteTightIntegerRun(const PdfValue* element) {
  // The first number after whatever came before, as any token; the rest
  // with a blank between each two and no line ends, in few writes.
  if (!WriteInt(element->number)) return element->NextSibling();
  char run[512];
  size_t used = 0;
  auto flush = [&] {
    if (used > 0 && !WriteBytes(run, static_cast<int>(used))) Failed();
    column += static_cast<int>(used);
    used = 0;
  };
  for (element = element->NextSibling(); element && element->kind == ValueKind::Integer;
       element = element->NextSibling()) {
    char buffer[16];
    const char* digits = FormatInt(element->number, buffer, sizeof buffer, false);
    const size_t length = static_cast<size_t>(buffer + sizeof buffer - 1 - digits);
    // With 505 bytes used, a blank and 7 digits would need 513, so the buffer is written out
    // first.
    if (used + 1 + length > sizeof run) flush();
    run[used++] = ' ';
    std::memcpy(run + used, digits, length);
    used += length;
  }
  flush();
  return element;
}

const PdfValue* TokenWriter::WriteIntegerRun(const PdfValue* element) {
  // The loop below copies line ends into its buffer, where a tight writer could not tell them by
  // the address of kLineEnd.
  if (m_tight) [[unlikely]]
    return WriteTightIntegerRun(element);
  // Laid out as WriteToken lays out each number, into one buffer.
  char run[512];
  size_t used = 0;
  // Stands in for column while the numbers are only buffered; column takes it over after the last
  // flush.
  int at = column;
  auto flush = [&] {
    if (used > 0 && !WriteBytes(run, static_cast<int>(used))) Failed();
    used = 0;
  };
  for (; element && element->kind == ValueKind::Integer; element = element->NextSibling()) {
    char buffer[16];
    const char* digits = FormatInt(element->number, buffer, sizeof buffer, false);
    const int length = static_cast<int>(buffer + sizeof buffer - 1 - digits);
    // Room for a line end, a blank and the digits.
    if (used + 3 + static_cast<size_t>(length) > sizeof run) flush();
    // As in WriteToken, the blank is not counted: at 72 a number of 3 digits still fits, and the
    // line ends at 76.
    if (at > 0 && at + length > kLineWidth) {
      run[used++] = '\r';
      run[used++] = '\n';
      at = 0;
    }
    const bool blank = at > 0;
    if (blank) run[used++] = ' ';
    std::memcpy(run + used, digits, static_cast<size_t>(length));
    used += static_cast<size_t>(length);
    at += length + (blank ? 1 : 0);
  }
  flush();
  column = at;
  return element;
}

bool TokenWriter::WriteValue(const PdfValue* value, int mapIndex) {
  if (!value) {
    lastError = FailureReason::NullArgument;
    return false;
  }
  switch (value->kind) {
    case ValueKind::Integer:
      return WriteInt(value->number);
    case ValueKind::Reference:
      return WriteReference(value->number, mapIndex);
    case ValueKind::Array: {
      if (!WriteToken("[")) return false;
      // An element that fails leaves its error in lastError; the array is
      // still closed so that the object stays parseable.
      for (const PdfValue* element = value->FirstElement(); element;) {
        // WriteIntegerRun needs an integer here: given another kind, it would return the same
        // element and this loop would not advance.
        if (element->kind == ValueKind::Integer) {
          element = WriteIntegerRun(element);
          continue;
        }
        WriteValue(element, mapIndex);
        element = element->NextSibling();
      }
      // True tells only that the brackets went out; a failed element shows in lastError alone.
      return WriteToken("]");
    }
    case ValueKind::Dictionary:
      return WriteDict(value->dict.get(), mapIndex, true);
    default:
      if (value->text.empty()) return WriteToken("null");
      if (m_strings && value->kind == ValueKind::String) {
        DynString bytes;
        DecodeString(value->text.data(), value->text.length(), bytes);
        return WriteEncryptedString(bytes.data(), bytes.length());
      }
      return WriteText(value->text);
  }
}

bool TokenWriter::WriteDict(const PdfDict* dict, int mapIndex, bool brackets) {
  if (!dict) {
    lastError = FailureReason::NullArgument;
    return false;
  }
  // Taken before "<<" moves the column. A dictionary that begins a line puts each entry on its own
  // line; one nested as a value follows its key and so runs on within the line.
  const bool startsLine = column == 0;
  bool ok = true;
  if (brackets) {
    ok = WriteToken("<<");
    if (ok && startsLine) ok = NewLine();
  }
  // Unlike an array, a dictionary stops at its first failure and is left without its ">>".
  for (int i = 0; ok && i < dict->entryCount(); ++i) {
    const char* key = nullptr;
    const PdfValue* value = dict->EntryAt(i, &key);
    ok = WriteToken(key) && WriteValue(value, mapIndex);
    if (ok && startsLine) ok = NewLine();
  }
  if (ok && brackets) ok = WriteToken(">>");
  return ok;
}
