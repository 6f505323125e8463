#include "pdf/read/xref_table.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>

#include "base/diag.h"
#include "base/number_format.h"
#include "pdf/read/pdf_file.h"
#include "pdf/read/xref_rebuild.h"
#include "pdf/read/xref_stream.h"
#include "pdf/syntax/char_source.h"
#include "pdf/syntax/pdf_parser.h"

namespace {

// No file offset reaches this; larger cross-reference offsets stop growing.
constexpr int64_t kMaxEntryOffset = INT64_C(1) << 50;

bool IsBlankOrControl(int c) {
  return c <= 32 || c >= 128;
}

bool IsDigits(const std::string& word) {
  if (word.empty() || word.size() > 10) return false;
  for (char c : word)
    if (c < '0' || c > '9') return false;
  return true;
}

// Gives back the byte the last read delivered; it is still in the window.
void Unread(CharSource& src) {
  if (src.pos > 0) --src.pos;
}

// Reads one blank-delimited word (at most 4096 characters) from the source.
// A "<" ends the word and stays unread: "trailer<<" is the keyword and its
// dictionary.
std::string ReadWord(CharSource& src) {
  std::string word;
  int c = src.GetChar();
  while (c >= 0 && c <= 32) c = src.GetChar();
  while (c > 32 && word.size() < 4096) {
    if (c == '<' && !word.empty()) {
      Unread(src);
      break;
    }
    word.push_back(static_cast<char>(c));
    c = src.GetChar();
  }
  return word;
}

// Reads one cross-reference entry line: up to CR, LF or '<'. The line's
// buffer is the caller's, so that a long table costs no allocation per entry.
void ReadEntryLine(CharSource& src, std::string& line) {
  line.clear();
  int c = src.GetChar();
  while (c == '\r' || c == '\n' || c == ' ') c = src.GetChar();
  // The line and its end already in the window are taken in one piece;
  // tables have thousands of these 20-byte lines.
  if (c >= 0 && c != '<') {
    const unsigned char* bytes = src.data;
    int32_t at = src.pos;
    const int32_t limit = std::min(src.fill, at + 4095);
    while (at < limit && bytes[at] != '\r' && bytes[at] != '\n' && bytes[at] != '<') ++at;
    if (at < src.fill && at < limit) {
      line.push_back(static_cast<char>(c));
      line.append(reinterpret_cast<const char*>(bytes + src.pos),
                  static_cast<size_t>(at - src.pos));
      src.pos = at + 1;
      return;
    }
  }
  while (c >= 0 && c != '\r' && c != '\n' && c != '<' && line.size() < 4096) {
    line.push_back(static_cast<char>(c));
    c = src.GetChar();
  }
}

// The words of a line that holds one or two plain numbers; false for any
// other line.
bool NumbersOfLine(const std::string& line, std::string& first, std::string& second) {
  first.clear();
  second.clear();
  size_t i = 0;
  auto word = [&](std::string& out) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    while (i < line.size() && line[i] > ' ') out.push_back(line[i++]);
  };
  word(first);
  word(second);
  std::string rest;
  word(rest);
  return rest.empty() && IsDigits(first) && (second.empty() || IsDigits(second));
}

// Reads the subsections of a classic table, from behind "xref" up to and
// including "trailer", handing every "n" entry to store(slot, offset, end of
// its subsection). An entry of another type ends the table with error set
// (the trailer that follows still counts); *highest grows to the largest
// subsection end. False when the text is no table.
template <typename Store>
bool ReadTableEntries(CharSource& src, ErrorState& error, Store store, int* highest) {
  std::string line;
  while (!error) {
    std::string word = ReadWord(src);
    if (word.empty() || word == "\xff") return false;
    if (word[0] == '%') continue;
    if (word == "trailer") return true;
    // A subsection header is two plain numbers; anything else means the
    // table is not where the file says it is.
    std::string countWord = ReadWord(src);
    if (!IsDigits(word) || !IsDigits(countWord)) return false;
    int start = ParseInt(word.c_str());
    int count = ParseInt(countWord.c_str());
    while (count == 0) {
      // An empty subsection is followed by the trailer, by the next
      // subsection, or (as some writers put it) by its count alone.
      ReadEntryLine(src, line);
      if (line.compare(0, 7, "trailer") == 0) {
        if (src.pos > 0 && src.data[src.pos - 1] == '<') Unread(src);
        return true;
      }
      std::string a, b;
      if (!NumbersOfLine(line, a, b)) return false;
      if (b.empty()) {
        count = ParseInt(a.c_str());
      } else {
        start = ParseInt(a.c_str());
        count = ParseInt(b.c_str());
      }
    }
    if (start < 0 || count < 0 || static_cast<int64_t>(start) + count > PdfFile::kMaxObjects)
      return false;
    if (start + count > *highest) *highest = start + count;
    for (int i = 0; i < count; ++i) {
      ReadEntryLine(src, line);
      if (line.empty()) return false;
      const char* q = line.c_str();
      while (*q == ' ' || *q == '\t') ++q;
      // Digits beyond any real file size saturate instead of overflowing;
      // such an offset simply finds no object.
      int64_t entryOffset = 0;
      for (; *q >= '0' && *q <= '9'; ++q)
        if (entryOffset < kMaxEntryOffset) entryOffset = entryOffset * 10 + (*q - '0');
      while (*q == ' ' || *q == '\t') ++q;
      while (*q >= '0' && *q <= '9') ++q;
      while (*q == ' ' || *q == '\t') ++q;
      char type = *q;
      if (type != 'n' && type != 'f') {
        error = FailureReason::XrefUnreadable;
        break;
      }
      if (type == 'n' && entryOffset > 0)
        store(static_cast<size_t>(start + i), entryOffset, static_cast<size_t>(start) + count);
    }
  }
  // A damaged entry ended the table; its trailer still counts.
  for (std::string word = ReadWord(src); !word.empty() && word != "trailer";) word = ReadWord(src);
  return true;
}

}  // namespace

XrefTable::XrefTable(PdfFile& file) : m_file(file) {}

XrefTable::~XrefTable() = default;

void XrefTable::Reset() {
  DropEntries();
  m_rebuilt.reset();
  m_rebuildTried = false;
  m_tableGaveWay = false;
  damaged = false;
}

void XrefTable::DropEntries() {
  std::vector<int64_t>().swap(classic);
  stream.reset();
  m_tableGaveWay = false;
}

void XrefTable::DropRebuilt() {
  stream.reset();
  m_rebuilt.reset();
  m_rebuildTried = false;
  m_tableGaveWay = false;
}

void XrefTable::DropDecodedStreams() {
  if (stream) stream->DropDecodedStreams();
  if (m_rebuilt) m_rebuilt->DropDecodedStreams();
}

FailureReason XrefTable::FindStart(int64_t& offset) {
  ByteStream& input = *m_file.stream;
  const char* fileName = m_file.fileName.data();
  // "startxref": search windows of 2048 bytes backwards from the end,
  // overlapping by 16 bytes.
  int64_t size = input.Seek(0, 2);
  if (size < 0) return FailureReason::FileSize;
  int64_t windowEnd = size;
  int64_t found = -1;
  bool firstWindow = true;
  std::string window;
  while (found < 0) {
    int64_t start = windowEnd > 2048 ? windowEnd - 2048 : 0;
    int n = static_cast<int>(windowEnd - start);
    window.assign(static_cast<size_t>(n), '\0');
    input.Seek(start, 0);
    int read = n > 0 ? input.Read(window.data(), n) : 0;
    if (firstWindow && read < n) {
      DiagPrintf("error reading trailer (%s)\n", fileName);
      return FailureReason::XrefUnreadable;
    }
    firstWindow = false;
    for (int i = read - 9; i >= 0; --i) {
      if (std::memcmp(window.data() + i, "startxref", 9) == 0) {
        found = start + i;
        break;
      }
    }
    if (found >= 0) break;
    if (start == 0) {
      DiagPrintf("error scanning xref position (%s)\n", fileName);
      return FailureReason::NoStartxref;
    }
    windowEnd -= 2032;
  }
  char tail[64] = {};
  input.Seek(found + 9, 0);
  int tailLength = input.Read(tail, sizeof tail - 1);
  tail[tailLength > 0 ? tailLength : 0] = 0;
  const char* p = tail;
  if (*p) ++p;
  while (*p && static_cast<unsigned char>(*p) < 32) ++p;
  offset = ParseInt64(p);
  if (offset == 0) {
    DiagPrintf("error scanning xref position (%s)\n", fileName);
    return FailureReason::NoStartxref;
  }
  return FailureReason::None;
}

std::unique_ptr<PdfValue> XrefTable::Read(int64_t offset) {
  std::unique_ptr<PdfValue> newest;
  std::unordered_set<int64_t> visited;
  bool first = true;
  while (offset != 0) {
    if (!visited.insert(offset).second) break;  // a /Prev chain that loops
    int64_t next = 0;
    m_file.Seek(offset - 1);
    DocumentSource src(&m_file, offset - 1);
    int firstChar = -1;
    bool sawX = false;
    std::string seen;
    // The character before the offset, then up to ten more: an offset up to
    // nine bytes early still finds the table.
    for (int i = 0; i < 11; ++i) {
      int c = src.GetChar();
      if (c < 0) break;
      if (i == 0) firstChar = c;
      seen.push_back(static_cast<char>(c));
      if (c == 'x') {
        sawX = true;
        break;
      }
    }
    bool table = false;
    if (sawX) {
      char rest[4] = {'x', 0, 0, 0};
      for (int i = 1; i < 4; ++i) rest[i] = static_cast<char>(src.Next());
      if (std::memcmp(rest, "xref", 4) != 0) {
        DiagPrintf("expect 'xref'\n");
        DiagPrintf("found %s\n", seen.c_str());
        return nullptr;
      }
      table = true;
    } else {
      if (m_file.version.Compare("1.") < 0) {
        DiagPrintf("expect 'xref'\n");
        return nullptr;
      }
      bool blank = firstChar >= 0 && IsBlankOrControl(firstChar);
      int64_t at = blank ? offset : offset + 1;
      m_file.Seek(at);
      DocumentSource objSrc(&m_file, at);
      PdfParser parser(&objSrc, ' ', &m_file);
      parser.ParseObject();
      std::unique_ptr<PdfValue> value = parser.TakeRoot();
      if (value && value->IsDictionary()) {
        std::unique_ptr<PdfValue> dict = value->Clone();
        dict->DropStream();
        if (!stream) {
          stream = std::make_unique<XrefStream>(std::move(value), &m_file);
        } else {
          value.reset();
          stream->AddXrefStream(at);
        }
        if (first) newest = std::move(dict);
        // The stream follows its own /Prev chain, lazily.
        break;
      }
      if (!blank) {
        DiagPrintf("expect 'xref'\n");
        return nullptr;
      }
      m_file.Seek(offset - 1);
      table = true;
    }
    if (!table) break;

    if (!ReadTableEntries(
            src, m_file.lastError,
            [this](size_t slot, int64_t entryOffset, size_t end) {
              if (slot >= classic.size()) {
                // Grow with the entries actually present, not with what the
                // subsection header claims.
                size_t grown = std::min(classic.size() * 2, end);
                classic.resize(std::max(grown, slot + 1), 0);
              }
              if (classic[slot] == 0) classic[slot] = entryOffset;
            },
            &m_file.objectCount))
      return nullptr;

    // The trailer dictionary of this section.
    PdfParser parser(&src, ' ', &m_file);
    std::unique_ptr<PdfValue> trailer = parser.ParseNext();
    if (!trailer || !trailer->IsDictionary()) {
      if (first) return nullptr;
      break;
    }
    if (PdfValue* prev = trailer->Get(kPrev)) next = prev->AsInt64();
    if (PdfValue* stm = trailer->Get("/XRefStm")) {
      int64_t at = stm->AsInt64();
      if (at > 0 && !visited.count(-at)) {
        visited.insert(-at);
        if (!stream) {
          m_file.Seek(at);
          DocumentSource objSrc(&m_file, at);
          PdfParser stmParser(&objSrc, ' ', &m_file);
          stmParser.ParseObject();
          std::unique_ptr<PdfValue> value = stmParser.TakeRoot();
          if (value && value->IsDictionary())
            stream = std::make_unique<XrefStream>(std::move(value), &m_file);
        } else {
          stream->AddXrefStream(at);
        }
      }
    }
    if (first) newest = std::move(trailer);
    first = false;
    offset = next;
  }
  return newest;
}

bool XrefTable::ReadTableSection(int64_t offset, TableSection& section) {
  if (!m_file.stream || offset <= 0) return false;
  m_file.Seek(offset - 1);
  DocumentSource src(&m_file, offset - 1);
  // The same leeway as for the newest table: the keyword may start up to
  // nine bytes after the offset.
  bool sawX = false;
  for (int i = 0; i < 11 && !sawX; ++i) {
    int c = src.GetChar();
    if (c < 0) break;
    sawX = c == 'x';
  }
  if (!sawX || src.Next() != 'r' || src.Next() != 'e' || src.Next() != 'f') return false;
  ErrorState error;
  auto store = [&section](size_t slot, int64_t entryOffset, size_t /*end*/) {
    section.entries.emplace_back(static_cast<int>(slot), entryOffset);
  };
  if (!ReadTableEntries(src, error, store, &section.size)) return false;
  PdfParser parser(&src, ' ', &m_file);
  std::unique_ptr<PdfValue> trailer = parser.ParseNext();
  if (trailer && trailer->IsDictionary()) {
    if (PdfValue* v = trailer->Get(kPrev)) section.prev = v->AsInt64();
    if (PdfValue* v = trailer->Get("/XRefStm")) section.xrefStm = v->AsInt64();
    if (PdfValue* v = trailer->Get("/Size")) section.size = std::max(section.size, v->AsInt());
  }
  return true;
}

int64_t XrefTable::IndexOffset(int objNum) const {
  if (m_tableGaveWay || objNum <= 0 || static_cast<size_t>(objNum) >= classic.size()) return 0;
  return classic[static_cast<size_t>(objNum)];
}

int64_t XrefTable::OffsetOf(int objNum) {
  int64_t offset = IndexOffset(objNum);
  if (offset == 0 && Index()) offset = Index()->OffsetOf(objNum);
  return offset;
}

bool XrefTable::MayHaveLost(int objNum) const {
  if (m_tableGaveWay) return false;
  bool listed = stream && stream->EntryOffset(objNum) != 0;
  return listed || damaged;
}

bool XrefTable::TableGivesWay() {
  if (m_tableGaveWay || UsingRebuilt() || !Rebuilt()) return false;
  DiagPrintf("cross-reference table leads to other objects; the rebuilt index replaces it (%s)\n",
             m_file.fileName.data());
  m_tableGaveWay = true;
  return true;
}

std::unique_ptr<PdfValue> XrefTable::Rebuild() {
  m_rebuildTried = true;
  m_rebuilt.reset();
  RebuiltIndex rebuilt;
  if (!RebuildIndex(m_file, rebuilt)) return nullptr;
  DiagPrintf("cross-reference rebuilt from %d objects found (%s)\n", rebuilt.objectsFound,
             m_file.fileName.data());
  stream = std::move(rebuilt.index);
  return std::move(rebuilt.trailer);
}

XrefStream* XrefTable::Rebuilt() {
  // Before a password opened an encrypted document, its object streams
  // read as noise: that is no sign of a misleading cross-reference.
  if (m_file.Encrypted() && !m_file.reader.decryptor) return nullptr;
  if (!m_rebuildTried && m_file.stream && m_file.mode == FileMode::Reading) {
    m_rebuildTried = true;
    RebuiltIndex rebuilt;
    if (RebuildIndex(m_file, rebuilt)) {
      DiagPrintf("cross-reference rebuilt from %d objects found (%s)\n", rebuilt.objectsFound,
                 m_file.fileName.data());
      m_rebuilt = std::move(rebuilt.index);
    }
  }
  return m_rebuilt.get();
}
