#include "pdf/syntax/pdf_lexer.h"

#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/diag.h"
#include "pdf/syntax/char_source.h"

namespace {

// Character classes by table: the scans below test every byte of every
// token.
enum : unsigned char { kDelimiter = 1, kSlash = 2, kDigit = 4 };

constexpr std::array<unsigned char, 256> MakeClasses() {
  std::array<unsigned char, 256> classes{};
  for (unsigned char c : {'\0', '\t', '\n', '\r', ' ', '(', '<', '>', '[', ']'})
    classes[c] = kDelimiter;
  classes['/'] = kSlash;
  for (int c = '0'; c <= '9'; ++c) classes[static_cast<size_t>(c)] = kDigit;
  return classes;
}
constexpr std::array<unsigned char, 256> kClasses = MakeClasses();

// A "/" ends a keyword or name too: it begins the next name.
inline bool EndsPlain(unsigned char c) {
  return (kClasses[c] & (kDelimiter | kSlash)) != 0;
}
inline bool IsDigit(unsigned char c) {
  return (kClasses[c] & kDigit) != 0;
}
bool IsLetter(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsLineSpace(unsigned char c) {
  return c == ' ' || c == '\n' || c == '\r';
}
// The characters after digits that make them an integer (and not the start
// of a keyword such as "12abc").
inline bool EndsInteger(unsigned char c) {
  switch (c) {
    case ']':
    case '>':
    case '(':
    case '/':
    case '[':
    case '<':
    case '%':
    case ' ':
    case '\n':
    case '\r':
      return true;
    default:
      return false;
  }
}

}  // namespace

Keyword KeywordIndex(const char* text) {
  if (!text) return Keyword::Other;
  static const char* const kKeywords[] = {"obj", "endobj", "stream", "endstream"};
  for (int i = 0; i < 4; ++i)
    if (std::strcmp(text, kKeywords[i]) == 0) return static_cast<Keyword>(i);
  return Keyword::Other;
}

PdfLexer::PdfLexer(CharSource* input, bool resolveReferences, char firstChar)
    : source(input), ch(static_cast<unsigned char>(firstChar)), resolveRefs(resolveReferences) {
  trace = TraceSetting() != 0;
  // Room for the usual token; its bytes are written before they are read.
  text.ResizeForOverwrite(kReservedText);
  text.Clear();
}

// A lexer is made for every object read, and a look through the whole
// environment each time cost more than lexing a small object: it is read
// once, and again only when asked.
int& PdfLexer::TraceSetting() {
  static int setting = -1;
  if (setting < 0) setting = std::getenv("CHECKPDF") != nullptr ? 1 : 0;
  return setting;
}

void PdfLexer::ReadTraceSetting() {
  TraceSetting() = -1;
}

const char* PdfLexer::GenerationText() const {
  if ((type != TokReference && type != TokObjectHeader) || text.length() <= kGenerationOffset)
    return "";
  return text.data() + kGenerationOffset;
}

void PdfLexer::Append(unsigned char c) {
  // Grow geometrically: long strings and hostile runs of characters would
  // otherwise be copied again every few dozen bytes.
  int n = text.length();
  if (n + 2 > text.capacity() && n < INT_MAX / 2 - 64) {
    if (text.Resize(2 * n + 64)) text.Resize(n);
  }
  text.AppendChar(static_cast<char>(c));
}

void PdfLexer::AppendRun(const unsigned char* bytes, int n) {
  int length = text.length();
  if (n > INT_MAX / 2 - 64 - length) {
    for (int i = 0; i < n; ++i) Append(bytes[i]);
    return;
  }
  if (length + n + 1 > text.capacity()) {
    if (text.Resize(2 * (length + n) + 64)) text.Resize(length);
  }
  text.Append(reinterpret_cast<const char*>(bytes), n);
}

void PdfLexer::ScanPlain(bool digitsOnly) {
  for (;;) {
    // The bytes already in the source's window are scanned in place and
    // appended as one run; only the window's end takes the byte-wise path.
    const unsigned char* bytes = source->data;
    int32_t at = source->pos;
    const int32_t end = source->fill;
    const int32_t start = at;
    if (digitsOnly) {
      while (at < end && IsDigit(bytes[at])) ++at;
    } else {
      while (at < end && !EndsPlain(bytes[at])) ++at;
    }
    if (at > start) AppendRun(bytes + start, at - start);
    if (at < end) {
      ch = bytes[at];
      source->pos = at + 1;
      return;
    }
    source->pos = at;
    ch = source->Next();
    if (digitsOnly ? !IsDigit(ch) : EndsPlain(ch)) return;
    Append(ch);
  }
}

void PdfLexer::GetToken() {
  ScanToken();
  if (trace) DiagPrintf("GetToken: %d %s\n", type, text.data());
}

void PdfLexer::ScanToken() {
  if (!source) {
    text.Clear();
    type = TokEnd;
    return;
  }
  for (;;) {
    if (ch == '%') {
      while (ch != '\r' && ch != '\n') {
        int c = source->GetChar();
        if (c < 0) return EndOfInput();
        ch = static_cast<unsigned char>(c);
      }
      continue;
    }
    if (ch > ' ') break;
    int c = source->GetChar();
    if (c < 0) return EndOfInput();
    ch = static_cast<unsigned char>(c);
  }

  if (ScanInWindow()) return;
  text.Clear();
  Append(ch);
  unsigned char first = ch;
  if (first == '\'' || first == '"') {
    type = TokKeyword;
    ch = source->Next();
  } else if (IsLetter(first) || first == '-' || first == '.') {
    type = TokKeyword;
    ch = source->Next();
    if (EndsPlain(ch)) return;
    Append(ch);
    bool numeric = !IsLetter(first) && (IsDigit(ch) || ch == '.');
    ScanPlain(false);
    if (numeric && !std::strchr(text.data(), '.')) type = TokInteger;
  } else if (first == '/') {
    type = TokName;
    ScanPlain(false);
  } else if (first == '(') {
    ScanLiteralString();
  } else if (first == '<') {
    ScanHexString();
  } else if (first == '>') {
    int c = source->GetChar();
    if (c == '>') {
      Append('>');
      type = TokDictEnd;
      ch = source->Next();
    } else {
      type = TokEnd;
      ch = c < 0 ? 0 : static_cast<unsigned char>(c);
    }
  } else if (first == '[' || first == ']' || first == '\\') {
    type = first == '[' ? TokArrayBegin : first == ']' ? TokArrayEnd : TokBackslash;
    ch = source->Next();
  } else if (IsDigit(first)) {
    ScanNumber();
  } else if (first == '+' && (source->pos < source->fill || source->FillBuffer()) &&
             (IsDigit(source->data[source->pos]) || source->data[source->pos] == '.')) {
    // A number may carry a plus sign (+7, +.5), which says nothing: it is
    // read as the number without it. Taken for a stray character, it ended
    // the value and lost the rest of an array such as a media box.
    ch = source->data[source->pos++];
    ScanToken();
  } else {
    // A stray character ends the parse; it stays in ch.
    type = TokEnd;
  }
}

// The usual tokens (names, numbers, references, keywords, brackets) in one
// pass over the bytes already in the source's window, with the outcome of
// the general scan below. False, with nothing consumed, when the token may
// run past the window's end (or is of another kind): the general scan then
// takes it from the start.
bool PdfLexer::ScanInWindow() {
  const unsigned char* bytes = source->data;
  const int32_t start = source->pos;
  const int32_t end = source->fill;
  const unsigned char first = ch;
  int32_t at = start;
  if (first == '[' || first == ']') {
    if (start >= end) return false;
    text.Clear();
    text.AppendChar(static_cast<char>(first));
    type = first == '[' ? TokArrayBegin : TokArrayEnd;
    ch = bytes[start];
    source->pos = start + 1;
    return true;
  }
  if (first == '/' || IsLetter(first) || first == '-' || first == '.') {
    while (at < end && !EndsPlain(bytes[at])) ++at;
    if (at >= end) return false;
    if (first == '/') {
      type = TokName;
    } else if (at == start) {
      type = TokKeyword;
    } else {
      // "-5" is an integer; "-5.2", ".5" and keywords are not.
      bool numeric = !IsLetter(first) && (IsDigit(bytes[start]) || bytes[start] == '.');
      type = numeric && first != '.' &&
                     !std::memchr(bytes + start, '.', static_cast<size_t>(at - start))
                 ? TokInteger
                 : TokKeyword;
    }
  } else if (IsDigit(first)) {
    while (at < end && IsDigit(bytes[at])) ++at;
    if (at >= end) return false;
    if (EndsInteger(bytes[at])) {
      type = TokInteger;
    } else if (bytes[at] == 0) {
      return false;  // the general scan tells a NUL from the input's end
    } else {
      type = TokKeyword;
      if (!EndsPlain(bytes[at])) {
        while (at < end && !EndsPlain(bytes[at])) ++at;
        if (at >= end) return false;
      }
    }
  } else {
    return false;
  }
  text.Clear();
  text.AppendChar(static_cast<char>(first));
  AppendRun(bytes + start, at - start);
  ch = bytes[at];
  source->pos = at + 1;
  if (type == TokInteger && IsDigit(first) && resolveRefs && IsLineSpace(ch)) LookAhead();
  return true;
}

int PdfLexer::TakeIntegerRun(int32_t* values, int capacity) {
  // The traced lexer reports every token, so it takes the usual way.
  if (ch != ' ' || trace || !source) return 0;
  const unsigned char* bytes = source->data;
  const int32_t end = source->fill;
  int32_t at = source->pos;
  int taken = 0;
  while (taken < capacity) {
    int32_t p = at;
    while (p < end && IsLineSpace(bytes[p])) ++p;
    const int32_t digits = p;
    int32_t value = 0;
    // Nine digits always fit; a longer number takes the usual way.
    while (p < end && IsDigit(bytes[p]) && p - digits < 9) value = value * 10 + (bytes[p++] - '0');
    if (p == digits || p >= end || !IsLineSpace(bytes[p])) break;
    const int32_t behind = p + 1;
    // The token after it: a number whose next token is neither "R" nor
    // "o..." (all the look-ahead of this one could find).
    int32_t q = behind;
    while (q < end && IsLineSpace(bytes[q])) ++q;
    if (q >= end || !IsDigit(bytes[q])) break;
    while (q < end && IsDigit(bytes[q])) ++q;
    while (q < end && IsLineSpace(bytes[q])) ++q;
    if (q >= end || bytes[q] == 'R' || bytes[q] == 'o') break;
    values[taken++] = value;
    at = behind;
  }
  if (taken > 0) source->pos = at;
  return taken;
}

void PdfLexer::EndOfInput() {
  text.Clear();
  type = TokEnd;
}

void PdfLexer::ScanNumber() {
  ScanPlain(true);
  if (EndsInteger(ch)) {
    type = TokInteger;
    if (resolveRefs && IsLineSpace(ch)) LookAhead();
    return;
  }
  // Digits that end with the input are a complete integer, not a keyword.
  if (ch == 0 && source->AtEnd()) {
    type = TokInteger;
    return;
  }
  type = TokKeyword;
  if (EndsPlain(ch)) return;
  Append(ch);
  ScanPlain(false);
}

// The look-ahead over bytes already in the source's window, without a mark:
// false when the window ends before the answer is known, and nothing has
// changed then; otherwise the same outcome as the marked look-ahead.
bool PdfLexer::LookAheadInWindow(int firstLength) {
  const unsigned char* bytes = source->data;
  const int32_t end = source->fill;
  int32_t at = source->pos;
  unsigned char c = ch;
  while (IsLineSpace(c)) {
    if (at >= end) return false;
    c = bytes[at++];
  }
  if (!IsDigit(c)) {
    ch = ' ';
    return true;
  }
  const int32_t digits = at - 1;
  do {
    if (at >= end) return false;
    c = bytes[at++];
  } while (IsDigit(c));
  const int32_t digitsEnd = at - 1;
  while (IsLineSpace(c)) {
    if (at >= end) return false;
    c = bytes[at++];
  }
  int found = -1;
  if (c == 'R') {
    if (at >= end) return false;
    c = bytes[at++];
    if (!IsLetter(c)) found = TokReference;
  } else if (c == 'o') {
    if (at >= end) return false;
    if (bytes[at] == 'b') {
      if (at + 1 >= end) return false;
      if (bytes[at + 1] == 'j') {
        if (at + 2 >= end) return false;
        c = bytes[at + 2];
        at += 3;
        if (EndsPlain(c)) found = TokObjectHeader;
      }
    }
  }
  if (found < 0) {
    // Not a reference or header: the bytes after the number are read again.
    ch = ' ';
    return true;
  }
  text.Resize(kGenerationOffset);
  std::memset(text.data() + firstLength, 0, kGenerationOffset - firstLength);
  AppendRun(bytes + digits, digitsEnd - digits);
  type = found;
  source->pos = at;
  ch = c;
  return true;
}

void PdfLexer::LookAhead() {
  int firstLength = text.length();
  // The generation goes at a fixed offset; a longer first number leaves no
  // room for it (and is no object number anyway).
  if (firstLength >= kGenerationOffset) return;
  if (LookAheadInWindow(firstLength)) return;
  source->SetMark();
  unsigned char c = ch;
  while (IsLineSpace(c)) c = source->Next();
  if (IsDigit(c)) {
    text.Resize(kGenerationOffset);
    std::memset(text.data() + firstLength, 0, kGenerationOffset - firstLength);
    Append(c);
    for (c = source->Next(); IsDigit(c); c = source->Next()) Append(c);
    while (IsLineSpace(c)) c = source->Next();
    if (c == 'R') {
      c = source->Next();
      if (!IsLetter(c)) {
        type = TokReference;
        source->ClearMark();
        ch = c;
        return;
      }
    } else if (c == 'o' && source->Next() == 'b' && source->Next() == 'j') {
      c = source->Next();
      if (EndsPlain(c)) {
        type = TokObjectHeader;
        source->ClearMark();
        ch = c;
        return;
      }
    }
    text.Resize(firstLength);
  }
  // Not a reference or header: the characters after the number are read
  // again by the next call.
  source->RestoreMark();
  ch = ' ';
}

void PdfLexer::ScanLiteralString() {
  int depth = 1;
  int nested = -1;  // where the latest nested "(" is in the text
  int c = source->GetChar();
  for (;;) {
    if (c < 0) {
      type = TokEnd;
      return;
    }
    if (c == '\\') {
      Append('\\');
      int escaped = source->GetChar();
      if (escaped < 0) {
        type = TokEnd;
        return;
      }
      if (escaped == '\r') {
        // Line continuation: backslash, CR and an optional LF vanish; the
        // next character is ordinary text (a backslash escapes again).
        text.Resize(text.length() - 1);
        c = source->GetChar();
        if (c == '\n') c = source->GetChar();
        continue;
      }
      Append(static_cast<unsigned char>(escaped));
    } else {
      Append(static_cast<unsigned char>(c));
      if (c == '(') {
        ++depth;
        nested = text.length() - 1;
      } else if (c == ')' && --depth == 0) {
        break;
      }
    }
    // An unbalanced string must not swallow the objects that follow it.
    int n = text.length();
    if (nested >= 0 && n - 6 >= nested && std::memcmp(text.data() + n - 6, "endobj", 6) == 0) {
      type = TokEnd;
      ch = ' ';
      return;
    }
    if (nested < 0) {
      // Plain text up to the next backslash or parenthesis in one append.
      const unsigned char* bytes = source->data;
      int32_t at = source->pos;
      const int32_t start = at;
      while (at < source->fill && bytes[at] != '\\' && bytes[at] != '(' && bytes[at] != ')') ++at;
      if (at > start) AppendRun(bytes + start, at - start);
      source->pos = at;
    }
    c = source->GetChar();
  }
  type = TokString;
  ch = ' ';
}

void PdfLexer::ScanHexString() {
  int c = source->GetChar();
  if (c == '<') {
    Append('<');
    type = TokDictBegin;
    ch = source->Next();
    return;
  }
  for (;;) {
    if (c < 0) {
      type = TokEnd;
      ch = 0;
      return;
    }
    if (c != '>' && c != ']') {
      // The run up to the closing bracket (or a stray "]") in one append.
      Append(static_cast<unsigned char>(c));
      const unsigned char* bytes = source->data;
      int32_t at = source->pos;
      const int32_t start = at;
      while (at < source->fill && bytes[at] != '>' && bytes[at] != ']') ++at;
      if (at > start) AppendRun(bytes + start, at - start);
      source->pos = at;
      c = source->GetChar();
      continue;
    }
    Append(static_cast<unsigned char>(c));
    if (c == '>') break;
    if (c == ']') {
      type = TokEnd;
      ch = source->Next();
      return;
    }
    c = source->GetChar();
  }
  type = TokString;
  ch = source->Next();
}
