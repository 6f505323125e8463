#include "pdf/read/pdf_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_set>

#include "base/diag.h"
#include "base/file_stream.h"
#include "base/number_format.h"
#include "pdf/read/object_stream.h"
#include "pdf/read/xref_rebuild.h"
#include "pdf/read/xref_stream.h"
#include "pdf/syntax/char_source.h"
#include "pdf/syntax/pdf_codec.h"
#include "pdf/syntax/pdf_parser.h"

namespace {

int g_documentCounter = 0;

// Nested object reads (an indirect /Length, collapsed "N 0 R 0 R" runs) are
// bounded so that a file whose objects refer to each other cannot recurse
// without end.
constexpr int kMaxNestedReads = 16;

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

class DepthGuard {
 public:
  explicit DepthGuard(int& depth) : m_depth(depth) { ++m_depth; }
  ~DepthGuard() { --m_depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& m_depth;
};

thread_local int t_nestedReads = 0;

}  // namespace

int PdfFile::NextSerial() {
  return ++g_documentCounter;
}

PdfFile::PdfFile() = default;

PdfFile::~PdfFile() = default;

bool PdfFile::WriteBytes(const char* data, int length) {
  if (!data || length < 0) {
    lastError = FailureReason::NullArgument;
    return false;
  }
  if (!stream) {
    lastError = FailureReason::NullArgument;
    return false;
  }
  if (length == 0) return true;
  int written = stream->Write(data, length);
  if (written < length) {
    StoreErrno();
    if (!lastError) lastError = ErrorState::System(EIO);
    return false;
  }
  return true;
}

int PdfFile::PageObjectNumber(int index) {
  if (index < 0 || index >= pages.count()) {
    lastError = FailureReason::BadIndex;
    return 0;
  }
  return pages[index];
}

std::unique_ptr<ByteStream> PdfFile::CreateStream() {
  return std::make_unique<FileStream>();
}

std::unique_ptr<PdfObject> PdfFile::NewObject(int typeCode, std::unique_ptr<PdfValue> value,
                                              int objNum, int generation) {
  std::unique_ptr<PdfObject> holder;
  if (objectFactory) {
    holder = objectFactory->NewHolder(std::move(value));
    holder->typeCode = static_cast<uint8_t>(typeCode);
  } else {
    holder = std::make_unique<PdfObject>(typeCode, std::move(value), this);
  }
  holder->objNum = objNum;
  holder->generation = generation;
  if (mode == FileMode::Reading && encryptNum != 0 && holder->value) DecryptHolder(*holder);
  return holder;
}

void PdfFile::DecryptHolder(PdfObject& holder) {
  if (decryptor) decryptor->DecryptObject(holder);
}

void PdfFile::ResetForOpen() {
  objectCount = rootNum = infoNum = encryptNum = outlinesNum = threadsNum = 0;
  pagesRootNum = namesDestsNum = destsNum = 0;
  acroForm = nullptr;
  m_pageTree.Clear();
  std::vector<int64_t>().swap(m_index);
  xrefStream.reset();
  m_rebuilt.reset();
  m_rebuildTried = false;
  m_tableDamaged = false;
  pages.Release();
  pageCursor = 0;
  decryptor.reset();
  encryptDict.reset();
  fileId[0].Clear();
  fileId[1].Clear();
  version.Clear();
}

bool PdfFile::FailOpen(FailureReason reason) {
  if (stream) {
    stream->Close();
    stream.reset();
  }
  mode = FileMode::Closed;
  lastError = reason;
  return false;
}

bool PdfFile::Open(const char* path) {
  if (mode != FileMode::Closed) Close();
  if (stream) {
    stream->Close();
    stream.reset();
  }
  if (!path || !*path) {
    lastError = FailureReason::EmptyPath;
    return false;
  }
  stream = CreateStream();
  lastError = ErrorState::System(stream->OpenRead(path));
  if (lastError || stream->AtEnd()) {
    stream.reset();
    if (!lastError) lastError = ErrorState::System(ENOENT);
    return false;
  }
  fileName = DynString(path);
  ResetForOpen();
  mode = FileMode::Reading;
  return ReadDocument();
}

bool PdfFile::ReadDocument() {
  lastError = {};
  std::vector<int64_t>().swap(m_index);
  xrefStream.reset();
  headerOffset = 0;

  // Header: "%PDF-" anywhere in the first 1001 positions.
  char head[1012 + 1] = {};
  stream->Seek(0, 0);
  int got = stream->Read(head, 1012);
  int at = -1;
  for (int i = 0; i <= 1000 && i + 5 <= got; ++i) {
    if (std::memcmp(head + i, "%PDF-", 5) == 0) {
      at = i;
      break;
    }
  }
  if (at < 0) return FailOpen(FailureReason::NoHeader);
  headerOffset = at;
  version = DynString(head + at + 5, got - at - 5 >= 3 ? 3 : (got - at - 5 > 0 ? got - at - 5 : 0));

  if (OpenThroughXref()) {
    // Objects of an encrypted document read true only once a password
    // opened it: its tree is not judged here.
    if (Encrypted() || PagesRootReadable()) return true;
    // The cross-reference may lead astray where a scan finds the tree; if
    // that does not help either, the document stays as it opened.
    if (OpenRebuilt()) return true;
    ClearIndex();
    return OpenThroughXref();
  }
  // Without a usable cross-reference, trailer or catalog, the index is
  // rebuilt from the objects in the file.
  const ErrorState failure = lastError;
  if (!stream || (failure != FailureReason::XrefUnreadable &&
                  failure != FailureReason::NoStartxref && failure != FailureReason::Catalog))
    return false;
  if (OpenRebuilt()) return true;
  lastError = failure;
  return false;
}

void PdfFile::ClearIndex() {
  m_tableDamaged = false;
  std::vector<int64_t>().swap(m_index);
  xrefStream.reset();
  objectCount = rootNum = infoNum = encryptNum = 0;
  encryptDict.reset();
  fileId[0].Clear();
  fileId[1].Clear();
  catalog.reset();
  acroForm = nullptr;
  pagesRootNum = outlinesNum = threadsNum = destsNum = namesDestsNum = 0;
  lastError = {};
}

bool PdfFile::PagesRootReadable() {
  PdfValue* pagesEntry = catalog ? catalog->Get(kPages) : nullptr;
  if (!pagesEntry) return false;
  if (pagesEntry->kind != ValueKind::Reference) return pagesEntry->IsDictionary();
  PdfObject root(this);
  return root.Read(this, pagesEntry->number) != kNotRead && root.value &&
         root.value->IsDictionary();
}

bool PdfFile::OpenRebuilt() {
  ClearIndex();
  m_rebuildTried = true;
  m_rebuilt.reset();
  RebuiltIndex rebuilt;
  if (!RebuildIndex(*this, rebuilt)) return false;
  DiagPrintf("cross-reference rebuilt from %d objects found (%s)\n", rebuilt.objectsFound,
             fileName.data());
  xrefStream = std::move(rebuilt.index);
  return TakeTrailer(std::move(rebuilt.trailer)) && (Encrypted() || PagesRootReadable());
}

bool PdfFile::OpenThroughXref() {
  // "startxref": search windows of 2048 bytes backwards from the end,
  // overlapping by 16 bytes.
  int64_t size = stream->Seek(0, 2);
  if (size < 0) return FailOpen(FailureReason::FileSize);
  int64_t windowEnd = size;
  int64_t found = -1;
  bool firstWindow = true;
  std::string window;
  while (found < 0) {
    int64_t start = windowEnd > 2048 ? windowEnd - 2048 : 0;
    int n = static_cast<int>(windowEnd - start);
    window.assign(static_cast<size_t>(n), '\0');
    stream->Seek(start, 0);
    int read = n > 0 ? stream->Read(window.data(), n) : 0;
    if (firstWindow && read < n) {
      DiagPrintf("error reading trailer (%s)\n", fileName.data());
      lastError = FailureReason::XrefUnreadable;
      return false;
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
      DiagPrintf("error scanning xref position (%s)\n", fileName.data());
      lastError = FailureReason::NoStartxref;
      return false;
    }
    windowEnd -= 2032;
  }
  char tail[64] = {};
  stream->Seek(found + 9, 0);
  int tailLength = stream->Read(tail, sizeof tail - 1);
  tail[tailLength > 0 ? tailLength : 0] = 0;
  const char* p = tail;
  if (*p) ++p;
  while (*p && static_cast<unsigned char>(*p) < 32) ++p;
  int64_t offset = ParseInt64(p);
  if (offset == 0) {
    DiagPrintf("error scanning xref position (%s)\n", fileName.data());
    lastError = FailureReason::NoStartxref;
    return false;
  }

  std::unique_ptr<PdfValue> trailer = ReadXref(offset);
  if (!trailer) {
    lastError = FailureReason::XrefUnreadable;
    return false;
  }
  return TakeTrailer(std::move(trailer));
}

bool PdfFile::TakeTrailer(std::unique_ptr<PdfValue> trailer) {
  if (PdfValue* v = trailer->Get("/Size")) {
    int n = v->AsInt();
    if (n > kMaxObjects) n = kMaxObjects;
    if (n > objectCount) objectCount = n;
  }
  if (PdfValue* v = trailer->Get("/Root")) rootNum = v->number;
  if (PdfValue* v = trailer->Get("/Info")) infoNum = v->number;
  if (PdfValue* v = trailer->Get("/Encrypt")) {
    if (v->IsDictionary()) {
      encryptDict = v->Clone();
      encryptNum = -1;
    } else {
      encryptNum = v->number > 0 ? v->number : -1;
    }
  }
  if (PdfValue* id = trailer->Get("/ID"); id && id->IsArray()) {
    for (int i = 0; i < 2; ++i) {
      PdfValue* e = id->ElementAt(i);
      if (e) DecodeString(e->text.data(), e->text.length(), fileId[i]);
    }
  }
  OnTrailer(*trailer);
  trailer.reset();
  if (objectCount <= 0 || rootNum <= 0) {
    DiagPrintf("could not scan trailer information (%s)\n", fileName.data());
    lastError = FailureReason::XrefUnreadable;
    return false;
  }
  serial = NextSerial();

  PdfObject root(this);
  if (root.Read(this, rootNum) == kNotRead || !root.value) {
    DiagPrintf("cannot read catalog (%s)\n", fileName.data());
    lastError = FailureReason::Catalog;
    return false;
  }
  AdoptCatalog(root.value->Clone());
  OnCatalog(*catalog);
  mode = FileMode::Reading;
  // A damaged table entry that the trailer outlived is no failure of the
  // document as a whole.
  m_tableDamaged = static_cast<bool>(lastError);
  lastError = {};
  return true;
}

void PdfFile::AdoptCatalog(std::unique_ptr<PdfValue> clone) {
  catalog = std::move(clone);
  pagesRootNum = outlinesNum = threadsNum = destsNum = namesDestsNum = 0;
  if (PdfValue* v = catalog->Get(kPages); v && v->kind == ValueKind::Reference) {
    pagesRootNum = v->number;
  } else {
    DiagPrintf("pages root not found\n");
  }
  if (PdfValue* v = catalog->Get(kOutlines); v && v->kind == ValueKind::Reference)
    outlinesNum = v->number;
  acroForm = catalog->Get("/AcroForm");
  if (PdfValue* v = catalog->Get("/Threads"); v && v->kind == ValueKind::Reference)
    threadsNum = v->number;
  if (PdfValue* v = catalog->Get("/Dests"); v && v->kind == ValueKind::Reference)
    destsNum = v->number;
  if (PdfValue* names = catalog->Get("/Names")) {
    std::unique_ptr<PdfObject> held;
    PdfValue* dict = names;
    if (names->kind == ValueKind::Reference) {
      held = std::make_unique<PdfObject>(this);
      dict = held->Read(this, names->number) ? held->value.get() : nullptr;
    }
    if (dict && dict->IsDictionary()) {
      PdfValue* dests = dict->Get("/Dests");
      namesDestsNum = dests && dests->kind == ValueKind::Reference ? dests->number : -1;
    }
  }
}

bool PdfFile::ReloadCatalog() {
  if (mode != FileMode::Reading || rootNum <= 0) return false;
  std::unique_ptr<PdfObject> root = ReadObject(rootNum);
  if (!root || !root->value) return false;
  AdoptCatalog(root->TakeValue());
  return true;
}

namespace {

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

std::unique_ptr<PdfValue> PdfFile::ReadXref(int64_t offset) {
  std::unique_ptr<PdfValue> newest;
  std::unordered_set<int64_t> visited;
  bool first = true;
  while (offset != 0) {
    if (!visited.insert(offset).second) break;  // a /Prev chain that loops
    int64_t next = 0;
    Seek(offset - 1);
    DocumentSource src(this, offset - 1);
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
      if (version.Compare("1.") < 0) {
        DiagPrintf("expect 'xref'\n");
        return nullptr;
      }
      bool blank = firstChar >= 0 && IsBlankOrControl(firstChar);
      int64_t at = blank ? offset : offset + 1;
      Seek(at);
      DocumentSource objSrc(this, at);
      PdfParser parser(&objSrc, ' ', this);
      parser.ParseObject();
      std::unique_ptr<PdfValue> value = parser.TakeRoot();
      if (value && value->IsDictionary()) {
        std::unique_ptr<PdfValue> dict = value->Clone();
        dict->DropStream();
        if (!xrefStream) {
          xrefStream = std::make_unique<XrefStream>(std::move(value), this);
        } else {
          value.reset();
          xrefStream->AddXrefStream(at);
        }
        if (first) newest = std::move(dict);
        // The stream follows its own /Prev chain, lazily.
        break;
      }
      if (!blank) {
        DiagPrintf("expect 'xref'\n");
        return nullptr;
      }
      Seek(offset - 1);
      table = true;
    }
    if (!table) break;

    if (!ReadTableEntries(
            src, lastError,
            [this](size_t slot, int64_t entryOffset, size_t end) {
              if (slot >= m_index.size()) {
                // Grow with the entries actually present, not with what the
                // subsection header claims.
                size_t grown = std::min(m_index.size() * 2, end);
                m_index.resize(std::max(grown, slot + 1), 0);
              }
              if (m_index[slot] == 0) m_index[slot] = entryOffset;
            },
            &objectCount))
      return nullptr;

    // The trailer dictionary of this section.
    PdfParser parser(&src, ' ', this);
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
        if (!xrefStream) {
          Seek(at);
          DocumentSource objSrc(this, at);
          PdfParser stmParser(&objSrc, ' ', this);
          stmParser.ParseObject();
          std::unique_ptr<PdfValue> value = stmParser.TakeRoot();
          if (value && value->IsDictionary())
            xrefStream = std::make_unique<XrefStream>(std::move(value), this);
        } else {
          xrefStream->AddXrefStream(at);
        }
      }
    }
    if (first) newest = std::move(trailer);
    first = false;
    offset = next;
  }
  return newest;
}

bool PdfFile::ReadTableSection(int64_t offset, TableSection& section) {
  if (!stream || offset <= 0) return false;
  Seek(offset - 1);
  DocumentSource src(this, offset - 1);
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
  PdfParser parser(&src, ' ', this);
  std::unique_ptr<PdfValue> trailer = parser.ParseNext();
  if (trailer && trailer->IsDictionary()) {
    if (PdfValue* v = trailer->Get(kPrev)) section.prev = v->AsInt64();
    if (PdfValue* v = trailer->Get("/XRefStm")) section.xrefStm = v->AsInt64();
    if (PdfValue* v = trailer->Get("/Size")) section.size = std::max(section.size, v->AsInt());
  }
  return true;
}

bool PdfFile::Close() {
  if (stream) {
    if (mode != FileMode::Closed) BeforeClose();
    if (mode == FileMode::Writing) FinishOutput();
    catalog.reset();
    acroForm = nullptr;
    std::vector<int64_t>().swap(m_index);
    pages.Release();
    m_pageTree.Clear();
    int error = stream->Close();
    stream.reset();
    if (error != 0) {
      errno = error;
      StoreErrno();
      return false;
    }
    xrefStream.reset();
    m_rebuilt.reset();
    m_rebuildTried = false;
    mode = FileMode::Closed;
  }
  fileName.Clear();
  AfterClose();
  return true;
}

int64_t PdfFile::Tell() {
  if (!stream) return 0;
  int64_t position = stream->Tell();
  return mode == FileMode::Reading ? position - headerOffset : position;
}

void PdfFile::Seek(int64_t position) {
  if (!stream) return;
  stream->Seek(mode == FileMode::Reading ? position + headerOffset : position, 0);
}

int64_t PdfFile::IndexOffset(int objNum) const {
  if (objNum <= 0 || static_cast<size_t>(objNum) >= m_index.size()) return 0;
  return m_index[static_cast<size_t>(objNum)];
}

bool PdfFile::SeekObject(int objNum) {
  int64_t offset = IndexOffset(objNum);
  if (offset == 0 && xrefStream) offset = xrefStream->OffsetOf(objNum);
  if (offset <= 0) return false;
  Seek(offset);
  return true;
}

int PdfFile::ReadRaw(unsigned char* buffer, int n) {
  return stream ? stream->Read(buffer, n) : 0;
}

bool PdfFile::InputAtEnd() {
  return !stream || stream->AtEnd();
}

const unsigned char* PdfFile::InputView(int64_t* available) {
  if (!stream) {
    *available = 0;
    return nullptr;
  }
  return stream->View(available);
}

bool PdfFile::ObjectExists(int objNum, int mapIndex) {
  int number = objNum >= kTagged ? objNum : RefNum(objNum, mapIndex);
  return IndexOffset(number % kTagged) != 0;
}

std::unique_ptr<PdfObject> PdfFile::ReadObject(int objNum) {
  if (!SeekObject(objNum)) {
    std::unique_ptr<PdfObject> holder = NewObject(kKindOther, nullptr, 0, 0);
    if (ReadFromObjectStream(objNum, *holder)) return holder;
    if (!SeekLostObject(objNum)) return nullptr;
  }
  for (int attempt = 0;; ++attempt) {
    DocumentSource input(this, Tell());
    PdfParser parser(&input, ' ', this);
    // A decryptor writes what it decrypts from borrowed data into the value's
    // own buffer.
    parser.borrowStreams = borrowStreams && input.Mapped();
    int found = parser.ParseObject();
    if (found == objNum && objNum != 0) {
      int typeCode = PdfValue::TypeCode(parser.typeName);
      int generation = parser.generation;
      std::unique_ptr<PdfObject> holder =
          NewObject(typeCode, parser.TakeRoot(), objNum, generation);
      holder->offset = IndexOffset(objNum);
      holder->endPosition = input.Position();
      return holder;
    }
    DiagPrintf("Read failed for id %ld\n", static_cast<long>(objNum));
    DiagPrintf("found %ld\n", static_cast<long>(found));
    if (attempt > 0 || objNum == 0 || !SeekRebuilt(objNum)) return nullptr;
  }
}

bool PdfFile::SeekLostObject(int objNum) {
  bool listed = xrefStream && xrefStream->EntryOffset(objNum) != 0;
  return (listed || m_tableDamaged) && SeekRebuilt(objNum);
}

XrefStream* PdfFile::Rebuilt() {
  // Before a password opened an encrypted document, its object streams
  // read as noise: that is no sign of a misleading cross-reference.
  if (Encrypted() && !decryptor) return nullptr;
  if (!m_rebuildTried && stream && mode == FileMode::Reading) {
    m_rebuildTried = true;
    RebuiltIndex rebuilt;
    if (RebuildIndex(*this, rebuilt)) {
      DiagPrintf("cross-reference rebuilt from %d objects found (%s)\n", rebuilt.objectsFound,
                 fileName.data());
      m_rebuilt = std::move(rebuilt.index);
    }
  }
  return m_rebuilt.get();
}

bool PdfFile::SeekRebuilt(int objNum) {
  if (objNum <= 0) return false;
  int64_t tried = IndexOffset(objNum);
  if (tried == 0 && xrefStream) tried = xrefStream->OffsetOf(objNum);
  XrefStream* rebuilt = Rebuilt();
  int64_t offset = rebuilt ? rebuilt->OffsetOf(objNum) : 0;
  if (offset <= 0 || offset == tried) return false;
  Seek(offset);
  return true;
}

namespace {

// The commonest destination layouts, matched on the bytes of a mapped input
// without a lexer: the page number, or 0 when the bytes look any different
// (the object is then read in full).
class DestinationBytes {
 public:
  DestinationBytes(const unsigned char* bytes, int64_t size) : m_at(bytes), m_end(bytes + size) {}

  int PageOf(int objNum) {
    if (Number() != objNum || !Blank() || Number() < 0 || !Blank() || !Word("obj")) return 0;
    Blanks();
    bool inDictionary = Word("<<");
    if (inDictionary) {
      Blanks();
      if (!Word("/D")) return 0;
      Blanks();
    }
    if (!Word("[")) return 0;
    Blanks();
    int page = Number();
    if (page <= 0 || !Blank() || Number() < 0 || !Blank() || !Word("R")) return 0;
    if (m_at >= m_end || IsLetter(*m_at)) return 0;
    Blanks();
    // "N G R G R" would be collapsed by the full read.
    if (m_at >= m_end || (*m_at >= '0' && *m_at <= '9')) return 0;
    if (!inDictionary) return page;
    // A second /D anywhere before "endobj" is left to the full read.
    for (const unsigned char* p = m_at; p + 6 <= m_end && p < m_at + 4096; ++p) {
      if (*p == 'e' && std::memcmp(p, "endobj", 6) == 0) {
        // The dictionary must be closed right before it.
        const unsigned char* q = p;
        while (q > m_at && IsBlank(q[-1])) --q;
        return q - m_at >= 2 && q[-1] == '>' && q[-2] == '>' ? page : 0;
      }
      if (*p == '/' && p[1] == 'D' && p + 2 < m_end && !IsRegular(p[2])) return 0;
    }
    return 0;
  }

 private:
  static bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static bool IsBlank(unsigned char c) { return c == ' ' || c == '\n' || c == '\r'; }
  static bool IsRegular(unsigned char c) {
    return c > ' ' && !std::strchr("()<>[]{}/%", static_cast<char>(c));
  }
  int Number() {
    const unsigned char* start = m_at;
    int64_t value = 0;
    while (m_at < m_end && *m_at >= '0' && *m_at <= '9' && m_at - start < 9)
      value = value * 10 + (*m_at++ - '0');
    if (m_at == start || (m_at < m_end && *m_at >= '0' && *m_at <= '9')) return -1;
    return static_cast<int>(value);
  }
  bool Blank() {
    if (m_at >= m_end || !IsBlank(*m_at)) return false;
    Blanks();
    return true;
  }
  void Blanks() {
    while (m_at < m_end && IsBlank(*m_at)) ++m_at;
  }
  bool Word(const char* word) {
    size_t n = std::strlen(word);
    if (static_cast<size_t>(m_end - m_at) < n || std::memcmp(m_at, word, n) != 0) return false;
    m_at += n;
    return true;
  }

  const unsigned char* m_at;
  const unsigned char* m_end;
};

}  // namespace

int PdfFile::DestinationPageOf(int objNum) {
  // Only an object of the document's own text, without a decryptor (whose
  // strings would need it), is looked at; anything else is read in full.
  if (objNum <= 0 || decryptor || !SeekObject(objNum)) return 0;
  int64_t available = 0;
  const unsigned char* view = InputView(&available);
  return view ? DestinationBytes(view, available).PageOf(objNum) : 0;
}

bool PdfFile::ReadFromObjectStream(int objNum, PdfObject& holder) {
  if (!xrefStream) return false;
  ObjectStream* objStm = xrefStream->ObjectStreamFor(objNum);
  if (!objStm) return false;
  // A damaged index could name another member; never hand it out under
  // the number that was asked for.
  if (objStm->ReadObjectAt(xrefStream->IndexInStream(objNum), holder) && holder.objNum == objNum)
    return true;
  XrefStream* rebuilt = xrefStream.get() == m_rebuilt.get() ? nullptr : Rebuilt();
  ObjectStream* other = rebuilt ? rebuilt->ObjectStreamFor(objNum) : nullptr;
  return other && other != objStm && other->ReadObjectAt(rebuilt->IndexInStream(objNum), holder) &&
         holder.objNum == objNum;
}

bool PdfFile::CollapseIndirectNumbers(PdfValue* value, int depth) {
  if (!value) return true;
  if (depth > 32 || t_nestedReads > kMaxNestedReads) return true;
  if (value->IsArray()) {
    // An element that collapses takes the two behind it along.
    int unlink = 0;
    value->RemoveElementsIf([&](PdfValue& a) {
      if (unlink > 0) {
        --unlink;
        return true;
      }
      PdfValue* b = a.NextSibling();
      PdfValue* c = b ? b->NextSibling() : nullptr;
      if (a.kind == ValueKind::Reference && b && b->kind == ValueKind::Integer && c &&
          c->kind == ValueKind::Atom && c->text == "R") {
        DepthGuard guard(t_nestedReads);
        PdfObject target(this);
        if (target.Read(this, a.number) && target.value &&
            target.value->kind == ValueKind::Integer) {
          a.number = target.value->number;
          unlink = 2;
        }
      }
      return false;
    });
  } else if (value->IsDictionary()) {
    for (int i = 0; i < value->dict->entryCount(); ++i) {
      PdfValue* v = value->dict->EntryAt(i);
      if (v && (v->IsArray() || v->IsDictionary()) && !CollapseIndirectNumbers(v, depth + 1))
        return false;
    }
  }
  return true;
}

std::unique_ptr<PdfValue> PdfFile::ResolveObject(int objNum, int* foundNum) {
  if (foundNum) *foundNum = 0;
  if (!stream || t_nestedReads > kMaxNestedReads) return nullptr;
  DepthGuard guard(t_nestedReads);
  int64_t saved = stream->Tell();
  std::unique_ptr<PdfValue> result;
  bool seeked = SeekObject(objNum);
  if (!seeked) {
    PdfObject holder(this);
    if (ReadFromObjectStream(objNum, holder)) {
      if (foundNum) *foundNum = holder.objNum;
      result = std::move(holder.value);
    } else {
      seeked = SeekLostObject(objNum);
    }
  }
  for (int attempt = 0; seeked; ++attempt) {
    DocumentSource input(this, Tell());
    PdfParser parser(&input, ' ', this);
    int found = parser.ParseObject();
    if (foundNum) *foundNum = found;
    result = parser.TakeRoot();
    seeked = found != objNum && attempt == 0 && SeekRebuilt(objNum);
  }
  stream->Seek(saved, 0);
  return result;
}

const PageTree& PdfFile::Tree() {
  if (!m_pageTree.read() && mode == FileMode::Reading)
    m_pageTree.Read(TreeRoot(), [this](int number, std::unique_ptr<PdfObject>& temporary) {
      return TreeNode(number, temporary);
    });
  return m_pageTree;
}

PdfObject* PdfFile::TreeNode(int number, std::unique_ptr<PdfObject>& temporary) {
  temporary = ReadObject(number);
  return temporary.get();
}

int PdfFile::PageIndexOf(int objNum) {
  for (int i = 0; i < pages.count(); ++i)
    if (pages[i] == objNum) return i;
  if (mode == FileMode::Writing) return -1;
  return Tree().IndexOf(objNum);
}

void PdfFile::AddPageNumber(int number, int row) {
  int translated = (number >= kTagged ? number : RefNum(number, row)) % kTagged;
  if (pageCursor < pages.count()) {
    if (pages[pageCursor] != translated) DiagPrintf("ZRFilePageCount  - assertion failed.\n");
  } else {
    pages.Append(translated);
  }
  ++pageCursor;
}
