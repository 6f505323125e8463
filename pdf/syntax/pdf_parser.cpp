#include "pdf/syntax/pdf_parser.h"

#include <climits>
#include <cstring>

#include "base/diag.h"
#include "base/dyn_string.h"
#include "base/number_format.h"
#include "pdf/syntax/char_source.h"
#include "pdf/syntax/object_resolver.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/syntax/streamed_array.h"

namespace {

// Objects read on behalf of a parser (an indirect /Length, the target of an
// "N 0 R 0 R" run) are parsed without resolving anything themselves: only
// their own value matters, and chains of such objects could otherwise
// recurse without end or multiply the work.
thread_local int t_resolving = 0;

struct ResolveScope {
  ResolveScope() { ++t_resolving; }
  ~ResolveScope() { --t_resolving; }
  ResolveScope(const ResolveScope&) = delete;
  ResolveScope& operator=(const ResolveScope&) = delete;
};

constexpr char kEndstream[] = "endstream";
constexpr int kEndstreamLength = 9;
constexpr int64_t kMaxStreamBytes = INT_MAX - 1024;
// First allocation for a declared length; more follows as data arrives, so
// that a huge /Length in a small file costs nothing.
constexpr int64_t kInitialChunk = 64 * 1024;

bool IsLineEnd(char c) {
  return c == '\r' || c == '\n';
}

bool MatchAt(const char* data, int64_t size, int64_t at, const char* text, int n) {
  return at >= 0 && at + n <= size && std::memcmp(data + at, text, static_cast<size_t>(n)) == 0;
}

// First position of text at or after `from`; -1 if none.
int64_t FindForward(const char* data, int64_t size, int64_t from, const char* text, int n) {
  if (from < 0) from = 0;
  for (int64_t at = from; at + n <= size; ++at)
    if (data[at] == text[0] && std::memcmp(data + at, text, static_cast<size_t>(n)) == 0) return at;
  return -1;
}

// Last position of text that starts at or before `from`; -1 if none.
int64_t FindBackward(const char* data, int64_t size, int64_t from, const char* text, int n) {
  if (from > size - n) from = size - n;
  for (int64_t at = from; at >= 0; --at)
    if (data[at] == text[0] && std::memcmp(data + at, text, static_cast<size_t>(n)) == 0) return at;
  return -1;
}

// Where "endstream" starts when it follows n - 12 to n - 14 bytes into data,
// right behind the declared length and a line end; -1 if it does not.
int64_t EndstreamAfterDeclared(const char* data, int64_t n) {
  int64_t at = -1;
  for (int back = 12; back <= 14 && at < 0; ++back)
    at = FindForward(data, n, n - back, kEndstream, kEndstreamLength);
  return at;
}

// A declared length that runs a little past the data: where the "endstream"
// starts that lies within the last kOvershoot bytes of the declared data and
// is followed, after white space, by "endobj" among the n bytes read; -1
// when there is none. Data that merely holds the keyword is not taken for
// its end, since "endobj" follows it only where the object ends.
constexpr int64_t kOvershoot = 64;
int64_t EndstreamWithinDeclared(const char* data, int64_t n, int64_t declared) {
  const int64_t lowest = declared > kOvershoot ? declared - kOvershoot : 0;
  for (int64_t at = FindBackward(data, n, declared - 3, kEndstream, kEndstreamLength); at >= lowest;
       at = FindBackward(data, n, at - 1, kEndstream, kEndstreamLength)) {
    int64_t next = at + kEndstreamLength;
    while (next < n && (data[next] == ' ' || data[next] == '\t' || IsLineEnd(data[next]))) ++next;
    if (MatchAt(data, n, next, "endobj", 6)) return at;
  }
  return -1;
}

// The data end before "endstream" at `at`, which starts inside the declared
// length: one line end belongs to the keyword, what comes before it is data.
int64_t EndBeforeKeyword(const char* data, int64_t at) {
  int64_t end = at;
  if (end > 0 && data[end - 1] == '\n') --end;
  if (end > 0 && data[end - 1] == '\r') --end;
  return end;
}

// The data end before "endstream" at `at`: back over the line end before it,
// but not below `floor`.
int64_t EndBefore(const char* data, int64_t at, int64_t floor) {
  int64_t end = at;
  while (end > floor && end > 0 && IsLineEnd(data[end - 1])) --end;
  return end;
}

}  // namespace

// Stream bytes collected so far, grown geometrically as they arrive. The
// string's length is the allocated room; `used` counts the bytes in it.
class PdfParser::DataBuffer {
 public:
  explicit DataBuffer(int64_t initial) { Reserve(initial, initial); }

  // Room for n bytes, growing towards at most `hint` unless n needs more.
  bool Reserve(int64_t n, int64_t hint = kMaxStreamBytes) {
    if (n <= m_room) return true;
    if (n > kMaxStreamBytes) return false;
    int64_t room = 2 * m_room;
    if (room > hint) room = hint;
    if (room < n) room = n;
    if (room > kMaxStreamBytes) room = kMaxStreamBytes;
    // Every byte is written before it is read: no need to zero the room.
    if (!m_bytes.ResizeForOverwrite(static_cast<int>(room))) {
      m_room = 0;
      used = 0;
      return false;
    }
    m_room = room;
    return true;
  }
  bool Push(int c) {
    if (used >= m_room && !Reserve(used + 1)) return false;
    m_bytes.data()[used++] = static_cast<char>(c);
    return true;
  }
  char* data() { return m_bytes.data(); }
  // The first `length` bytes as the stream buffer, without much spare room.
  std::unique_ptr<DynString> Finish(int length) {
    if (length < 0) length = 0;
    if (length > used) length = static_cast<int>(used);
    if (m_room > length + length / 2 + 4096) return std::make_unique<DynString>(data(), length);
    m_bytes.Resize(length);
    return std::make_unique<DynString>(std::move(m_bytes));
  }

  int64_t used = 0;

 private:
  DynString m_bytes;
  int64_t m_room = 0;
};

PdfParser::PdfParser(CharSource* source, char firstChar, ObjectResolver* resolver)
    : lexer(source, true, firstChar),
      root(std::make_unique<PdfValue>()),
      m_source(source),
      m_resolver(resolver) {}

PdfParser::~PdfParser() = default;

bool PdfParser::CanResolve() const {
  return m_resolver && t_resolving == 0;
}

void PdfParser::NextToken() {
  lexer.GetToken();
}

void PdfParser::ParseValue(PdfValue* node) {
  switch (lexer.type) {
    case TokInteger:
    case TokReference:
      node->kind = lexer.type == TokInteger ? ValueKind::Integer : ValueKind::Reference;
      node->SetIntegerText(lexer.text.data());
      NextToken();
      return;
    case TokKeyword:
    case TokName:
      ParseAtom(node);
      return;
    case TokString:
      ParseString(node);
      return;
    case TokArrayBegin:
    case TokDictBegin:
      if (m_depth >= kMaxDepth) {
        // Hostile nesting must not exhaust the stack: the parse ends here.
        DiagPrintf("ParseValue: nesting deeper than %d\n", kMaxDepth);
        node->kind = ValueKind::None;
        lexer.type = TokEnd;
        lexer.text.Clear();
        return;
      }
      ++m_depth;
      if (lexer.type == TokArrayBegin) {
        NextToken();
        ParseArray(node);
      } else {
        ParseDictionary(node);
      }
      --m_depth;
      return;
    default:
      DiagPrintf("unexpected value %d %s\n", lexer.type, lexer.text.data());
      node->kind = ValueKind::None;
      if (lexer.type != TokEnd) NextToken();
      return;
  }
}

void PdfParser::ParseAtom(PdfValue* node) {
  node->kind = ValueKind::Atom;
  node->text = lexer.text;
  NextToken();
}

void PdfParser::ParseString(PdfValue* node) {
  node->kind = ValueKind::String;
  if (lexer.text.capacity() > kTakenStringBytes) {
    // A long string takes the lexer's buffer instead of a copy: a megabyte
    // of private data in a page's dictionary was held twice while it was
    // read. The buffer keeps the room it grew to: fitted, its memory went
    // back to the system on every such string and came again page by page
    // for the next one, some 300 faults a string.
    node->text = std::move(lexer.text);
    // The pages of a mapped input that held it are not needed either. The
    // scan stops a byte or two past the closing parenthesis, and the text
    // is the string as written; a page at either end may hold other bytes
    // and stays.
    CharSource* source = lexer.source;
    const size_t written = static_cast<size_t>(node->text.length());
    if (source && source->pos >= 0 && static_cast<size_t>(source->pos) > written + 2)
      source->LetGo(source->data + source->pos - written - 2, written);
    lexer.text.ResizeForOverwrite(PdfLexer::kReservedText);
    lexer.text.Clear();
  } else {
    node->text = lexer.text;
  }
  NextToken();
}

void PdfParser::ParseArray(PdfValue* node) {
  node->kind = ValueKind::Array;
  node->number = 0;
  node->first.reset();
  ParseElements(node);
}

void PdfParser::ParseElements(PdfValue* node) {
  // Appending through the tail link keeps long arrays linear to build.
  std::unique_ptr<PdfValue>* tail = &node->first;
  while (lexer.type != TokArrayEnd) {
    // The end of the input still gets its (None) element, then ends the array.
    bool atEnd = lexer.type == TokEnd;
    *tail = std::make_unique<PdfValue>();
    PdfValue* element = tail->get();
    if (element->m_nextEl) DiagPrintf("assertion failed, newEl->m_nextEl != NULL after new\n");
    ++node->number;
    if (lexer.type == TokInteger) {
      // As ParseValue takes an integer, then those behind it that the lexer
      // can hand over without a token each.
      element->kind = ValueKind::Integer;
      element->SetIntegerText(lexer.text.data());
      tail = &element->m_nextEl;
      constexpr int kRun = 64;
      int32_t values[kRun];
      while (int n = lexer.TakeIntegerRun(values, kRun)) {
        for (int i = 0; i < n; ++i) {
          *tail = std::make_unique<PdfValue>();
          (*tail)->kind = ValueKind::Integer;
          (*tail)->number = values[i];
          tail = &(*tail)->m_nextEl;
        }
        node->number += n;
      }
      NextToken();
      continue;
    }
    ParseValue(element);
    if (atEnd) return;
    tail = &element->m_nextEl;
  }
  NextToken();
}

void PdfParser::ParseStreamedArray(PdfValue* node, StreamedArray& sink) {
  if (!sink.Claim()) {
    ParseValue(node);
    return;
  }
  ++m_depth;
  NextToken();
  node->kind = ValueKind::Array;
  node->number = 0;
  node->first.reset();
  // As ParseValue takes integers and references; a number out of range
  // keeps its text, and it and all behind it stay in the tree.
  while (lexer.type == TokInteger || lexer.type == TokReference) {
    const int64_t value = ParseInt64(lexer.text.data());
    if (value < -2147483647 || value > 2147483646) break;
    sink.Add(static_cast<int32_t>(value), lexer.type == TokReference);
    NextToken();
  }
  ParseElements(node);
  --m_depth;
}

void PdfParser::ParseDictionary(PdfValue* node) {
  node->kind = ValueKind::Dictionary;
  node->dict = std::make_unique<PdfDict>();
  NextToken();
  while (lexer.type != TokDictEnd) {
    switch (lexer.type) {
      case TokName:
        OnName(node->dict.get());
        break;
      case TokInteger:
      case TokReference:
      case TokKeyword:
      case TokArrayBegin:
      case TokString:
        DiagPrintf("error parsing dictionary, key expected (%s)\n", lexer.text.data());
        lexer.type = TokEnd;
        return;
      case TokEnd:
        return;
      default:
        NextToken();
        break;
    }
  }
  NextToken();
}

void PdfParser::OnName(PdfDict* dict) {
  if (!dict) {
    NextToken();
    return;
  }
  int slot = dict->KeySlot(lexer.text.data());
  keySlot = slot;
  // The value is stored before it is parsed; one the dictionary refuses is
  // parsed all the same (to stay in step with the tokens) and dropped.
  PdfValue* value = nullptr;
  std::unique_ptr<PdfValue> refused;
  if (slot >= 0 && dict->SaveAttrVal(slot, std::make_unique<PdfValue>())) value = dict->Get(slot);
  if (!value) {
    refused = std::make_unique<PdfValue>();
    value = refused.get();
  }
  // Almost always no sink is installed: that is the one test made.
  StreamedArray* sink = StreamedArray::Active();
  if (sink && (m_depth != 1 || t_resolving != 0 || !sink->Wants(lexer.text.view()))) sink = nullptr;
  NextToken();

  if (slot != kLength) {
    if (sink && lexer.type == TokArrayBegin)
      ParseStreamedArray(value, *sink);
    else if (lexer.type != TokEnd)
      ParseValue(value);
  } else {
    if (lexer.type != TokInteger && lexer.type != TokReference)
      DiagPrintf("/Length: number or reference expected\n");
    if (m_lengthVal) DiagPrintf("OnName: /Length encountered more than once\n");
    if (!refused) m_lengthVal = value;
    ParseValue(value);
  }

  // "12 0 R 0 R": object 12 holds the real object number.
  if (value->kind == ValueKind::Reference && lexer.type == TokInteger && CanResolve()) {
    DynString integer = lexer.text;
    NextToken();
    if (lexer.type != TokKeyword || !(lexer.text == "R")) {
      // The integer stood where the next key belongs.
      DiagPrintf("error parsing dictionary, key expected (%s)\n", integer.data());
      lexer.type = TokEnd;
      return;
    }
    int found = 0;
    std::unique_ptr<PdfValue> target;
    {
      ResolveScope scope;
      target = m_resolver->ResolveObject(value->number, &found);
    }
    if (target && found == value->number && target->kind == ValueKind::Integer)
      value->number = target->number;
    NextToken();
  }
}

void PdfParser::RecordTypeName(const PdfValue* value) {
  if (!value || !value->IsDictionary()) return;
  const PdfValue* type = value->Get(kType);
  if (!type) return;
  std::strncpy(typeName, type->text.data(), kTypeNameSize);
  typeName[kTypeNameSize] = 0;
}

int PdfParser::ZRParseInputThisNumber() {
  const char* text = lexer.text.data();
  if (text[0] == '-' || (text[0] >= '0' && text[0] <= '9')) return ParseInt(text);
  DiagPrintf("ZRParseInputThisNumber: cannot convert %s\n", text);
  return -1;
}

int PdfParser::ParseObject() {
  m_lengthVal = nullptr;
  generation = 0;
  m_depth = 0;
  RestartSink();
  root = std::make_unique<PdfValue>();
  NextToken();
  int objNum = 0;
  if (lexer.type == TokObjectHeader || lexer.type == TokReference || lexer.type == TokInteger) {
    objNum = ZRParseInputThisNumber();
    generation = static_cast<uint16_t>(ParseInt(lexer.GenerationText()));
    NextToken();
  }
  ParseValue(root.get());
  RecordTypeName(root.get());
  // Only the object's own dictionary declares its length; a /Length seen in
  // a nested dictionary may even have been destroyed by a repeated key.
  m_lengthVal = root->IsDictionary() ? root->Get(kLength) : nullptr;
  if (KeywordIndex(lexer.text.data()) == Keyword::Stream && !ReadStreamData()) return 0;
  return objNum;
}

void PdfParser::RestartSink() {
  if (StreamedArray* sink = StreamedArray::Active(); sink && t_resolving == 0) sink->Restart();
}

std::unique_ptr<PdfValue> PdfParser::ParseNext() {
  m_lengthVal = nullptr;
  m_depth = 0;
  RestartSink();
  NextToken();
  auto value = std::make_unique<PdfValue>();
  ParseValue(value.get());
  RecordTypeName(value.get());
  // The tree belongs to the caller now.
  m_lengthVal = nullptr;
  return value;
}

void PdfParser::SetLength(int length) {
  m_lengthVal->kind = ValueKind::Integer;
  m_lengthVal->number = length;
  m_lengthVal->text.Clear();
}

int PdfParser::DeclaredLength() {
  if (m_lengthVal->kind != ValueKind::Reference) return m_lengthVal->number;
  if (!CanResolve()) return -1;
  int objNum = m_lengthVal->number;
  int found = 0;
  std::unique_ptr<PdfValue> target;
  {
    ResolveScope scope;
    target = m_resolver->ResolveObject(objNum, &found);
  }
  if (!target || found != objNum) {
    DiagPrintf("error reading Length object\n");
    return -1;
  }
  if (target->kind != ValueKind::Integer) {
    DiagPrintf("Length object does not contain number\n");
    target->text.Clear();
    SetLength(0);
    return -1;
  }
  // The dictionary now holds the length directly.
  SetLength(target->number);
  return target->number;
}

bool PdfParser::ReadStreamData() {
  if (!m_lengthVal) {
    DiagPair("assertion m_lengthVal != NULL failed", "");
    return false;
  }
  bool direct = m_lengthVal->kind != ValueKind::Reference;
  int length = DeclaredLength();
  // A negative length written in the dictionary is as good as none: the data
  // is found from "endstream" and the entry corrected.
  bool negative = direct && length < 0;
  if (negative) length = -1;

  // CR LF, LF and a lone CR all end the "stream" line; after a lone CR the
  // byte read is the first of the data.
  int c = lexer.ch;
  int firstData = -1;
  while (c == ' ' || c == '\t') c = m_source->GetChar();
  if (c != '\n') {
    c = m_source->GetChar();
    if (c >= 0 && c != '\n') firstData = c;
  }

  int dataLength = 0;
  bool scanning = length == -1 || (length >= 1 && length <= 4);
  if (!scanning && firstData < 0 && borrowStreams && BorrowStreamData(length)) return true;

  int64_t reserve = length < 1 ? kScanLimit : static_cast<int64_t>(length) + 40;
  // Data already in the source's window (a mapped input) is really there:
  // the buffer is made to fit it at once instead of growing chunk by chunk.
  int64_t inWindow = static_cast<int64_t>(m_source->fill) - m_source->pos;
  DataBuffer buffer(reserve < kInitialChunk || reserve <= inWindow ? reserve : kInitialChunk);
  if (firstData >= 0 && !buffer.Push(firstData)) return false;
  bool ok = scanning ? ScanStreamData(buffer, length, dataLength)
                     : CopyStreamData(buffer, length, dataLength);
  if (!ok) return false;
  // The dictionary states the length of the data kept, whatever was
  // declared: an indirect length that could not be read, or a small one
  // that the scan overruled, would otherwise be written back wrong.
  if (m_lengthVal->kind != ValueKind::Integer || m_lengthVal->number != dataLength)
    SetLength(dataLength);
  root->streamData = buffer.Finish(dataLength);
  root->streamLength = root->streamData->length();
  return true;
}

// Byte by byte up to "endstream" and the character after it. A stream of
// unknown length is followed as far as its "endstream", however long, within
// the input's allowance: the other readers recover such a stream, and giving
// up after a few kilobytes lost the images of files whose /Length object is
// missing. Blocks in memory, which hold no streams of their own, keep the
// old bound.
bool PdfParser::ScanStreamData(DataBuffer& buffer, int length, int& dataLength) {
  int64_t found = -1;
  const int64_t start = m_source->Position();
  EndstreamScans* scans = length == -1 ? m_source->endstreamScans : nullptr;
  // Past this input offset no "endstream" can begin: an earlier scan from
  // there found none.
  const int64_t hopeless = scans && scans->noEndstreamFrom < INT64_MAX - kEndstreamLength
                               ? scans->noEndstreamFrom + kEndstreamLength
                               : INT64_MAX;
  for (;;) {
    if (length == -1 && buffer.used > kScanLimit) {
      if (!scans || scans->bytesPastFree >= EndstreamScans::kAllowance) {
        DiagPrintf("stream buffer too small (indirect length)\n");
        return false;
      }
      ++scans->bytesPastFree;
    }
    if (m_source->Position() > hopeless) {
      DiagPrintf("stream data ends without endstream\n");
      return false;
    }
    int c = m_source->GetChar();
    int64_t n = buffer.used;
    if (c < 0) {
      // The input may end right behind the keyword.
      if (MatchAt(buffer.data(), n, n - kEndstreamLength, kEndstream, kEndstreamLength)) {
        found = n - kEndstreamLength;
        break;
      }
      if (length == -1) {
        if (scans && start < scans->noEndstreamFrom) scans->noEndstreamFrom = start;
        DiagPrintf("stream data ends without endstream\n");
        return false;
      }
      found = n;
      break;
    }
    if (!buffer.Push(c)) return false;
    ++n;
    if (c <= ' ' && n >= 10 && MatchAt(buffer.data(), n, n - 10, kEndstream, kEndstreamLength)) {
      found = n - 10;
      break;
    }
  }
  int declared = length > 0 ? length : 0;
  int64_t size = found;
  if (size < declared + 5) size = declared;
  if (size > buffer.used) size = buffer.used;
  dataLength = static_cast<int>(size);
  return true;
}

// The usual stream whose declared length is right, with all of it and the
// "endstream" behind it in the source's window: the value points at the
// bytes instead of taking a copy. False, with nothing consumed, for any
// other case, which CopyStreamData then takes.
bool PdfParser::BorrowStreamData(int length) {
  const int64_t declared = length;
  const int64_t target = declared + 12;
  if (declared <= 0 || target > kMaxStreamBytes) return false;
  if (static_cast<int64_t>(m_source->fill) - m_source->pos < target) return false;
  const char* data = reinterpret_cast<const char*>(m_source->data + m_source->pos);
  int64_t at = EndstreamAfterDeclared(data, target);
  if (at < declared) return false;
  int64_t end = EndBefore(data, at, declared - 2);
  if (end < declared - 8 || end > declared) return false;
  if (m_lengthVal->kind != ValueKind::Integer || m_lengthVal->number != length) SetLength(length);
  m_source->pos += static_cast<int32_t>(target);
  root->BorrowStream(data, length);
  return true;
}

// The declared length and a dozen bytes in blocks, then the "endstream"
// check that corrects a wrong length.
bool PdfParser::CopyStreamData(DataBuffer& buffer, int length, int& dataLength) {
  const int64_t declared = length;
  int64_t target = declared + 12;
  if (target > kMaxStreamBytes) target = kMaxStreamBytes;
  while (buffer.used < target) {
    if (m_source->pos >= m_source->fill && !m_source->FillBuffer()) break;
    int64_t chunk = m_source->fill - m_source->pos;
    if (chunk > target - buffer.used) chunk = target - buffer.used;
    if (!buffer.Reserve(buffer.used + chunk, declared + 40)) return false;
    std::memcpy(buffer.data() + buffer.used, m_source->data + m_source->pos,
                static_cast<size_t>(chunk));
    buffer.used += chunk;
    m_source->pos += static_cast<int32_t>(chunk);
  }

  int64_t size = declared;
  if (buffer.used > 13) {
    int64_t n = buffer.used;
    int64_t at = EndstreamAfterDeclared(buffer.data(), n);
    if (at < 0) {
      // The object ends inside the declared length: the data ends there.
      const int64_t inner = EndstreamWithinDeclared(buffer.data(), n, declared);
      if (inner >= 0) {
        size = EndBeforeKeyword(buffer.data(), inner);
        SetLength(static_cast<int>(size));
        dataLength = static_cast<int>(size);
        return true;
      }
    }
    while (at < 0) {
      int c = m_source->GetChar();
      if (c < 0 || !buffer.Push(c)) break;
      n = buffer.used;
      at = FindForward(buffer.data(), n, n - 11, kEndstream, kEndstreamLength);
    }
    if (at >= 0 && at < declared) {
      // The keyword starts inside the declared length, which counted some
      // of it: none of it is data.
      size = EndBeforeKeyword(buffer.data(), at);
      SetLength(static_cast<int>(size));
    } else if (at >= 0) {
      const char* data = buffer.data();
      int64_t t = EndBefore(data, at, declared - 2);
      if (t > declared + 100) {
        // Far too long: the data most likely ends at the "endstream" that
        // precedes the next object header within the declared range.
        int64_t header = FindBackward(data, n, declared, " 0 obj", 6);
        if (header >= 0) {
          int64_t before =
              FindBackward(data, n, header - kEndstreamLength, kEndstream, kEndstreamLength);
          if (before > 0) t = before - 1;
        }
        size = t;
        SetLength(static_cast<int>(t));
      } else if (t < declared - 8 || t > declared) {
        size = t;
        SetLength(static_cast<int>(t));
      }
    }
  }
  if (size > buffer.used) {
    // The declared length reaches past the end of the input: the data ends
    // at the first "endstream", or with the input.
    const char* data = buffer.data();
    int64_t at = FindForward(data, buffer.used, 0, kEndstream, kEndstreamLength);
    size = at >= 0 ? EndBefore(data, at, 0) : buffer.used;
    SetLength(static_cast<int>(size));
  }
  dataLength = static_cast<int>(size);
  return true;
}
