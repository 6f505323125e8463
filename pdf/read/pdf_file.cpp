#include "pdf/read/pdf_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_set>

#include "base/diag.h"
#include "base/file_stream.h"
#include "pdf/read/xref_stream.h"
#include "pdf/syntax/pdf_codec.h"

namespace {

// Shared by all documents of the process, so that a serial tells one opening from another.
int g_documentCounter = 0;

}  // namespace

// Counts before returning, so the first serial is 1.
int PdfFile::NextSerial() {
  return ++g_documentCounter;
}

PdfFile::PdfFile() : xref(*this), reader(*this) {}

PdfFile::~PdfFile() = default;

int PdfFile::PageObjectNumber(int index) {
  if (index < 0 || index >= pages.count()) {
    lastError = FailureReason::BadIndex;
    return 0;
  }
  return pages[index];
}

// Open uses the result without a null test, so a stream has to be returned here.
std::unique_ptr<ByteStream> PdfFile::CreateStream() {
  return std::make_unique<FileStream>();
}

void PdfFile::ResetForOpen() {
  m_scannedWithoutKey = false;
  objectCount = rootNum = infoNum = encryptNum = 0;
  pagesRootNum = 0;
  OnCatalog(nullptr);
  m_pageTree.Clear();
  xref.Reset();
  pages.Release();
  pageCursor = 0;
  reader.decryptor.reset();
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
  xref.DropEntries();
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
  if (at < 0) {
    // A header further on makes the file something else that carries a PDF,
    // which stays refused. A file without any may still be the body of one
    // that lost its first line: the scan of its objects reads it, when it
    // has objects, a catalog and pages.
    // Its offsets count from a header one byte before the file, so that an
    // object at its very start has an offset like any other.
    if (HeaderAnywhere()) return FailOpen(FailureReason::NoHeader);
    headerOffset = -1;
    if (!OpenRebuilt()) return FailOpen(FailureReason::NoHeader);
    return true;
  }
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

bool PdfFile::HeaderAnywhere() {
  constexpr int kPiece = 64 << 10;
  constexpr int kKeep = 4;  // a header split across two pieces
  std::vector<char> piece(kPiece + kKeep);
  int kept = 0;
  stream->Seek(0, 0);
  for (;;) {
    int got = stream->Read(piece.data() + kept, kPiece);
    if (got <= 0) return false;
    int n = kept + got;
    if (memmem(piece.data(), static_cast<size_t>(n), "%PDF-", 5)) return true;
    kept = n < kKeep ? n : kKeep;
    std::memmove(piece.data(), piece.data() + n - kept, static_cast<size_t>(kept));
  }
}

bool PdfFile::EncryptCounts(const PdfValue& entry) {
  std::unique_ptr<PdfValue> held;
  const PdfValue* dict = &entry;
  if (entry.kind == ValueKind::Reference) {
    int found = 0;
    held = reader.ResolveObject(entry.number, &found);
    dict = found == entry.number ? held.get() : nullptr;
  }
  if (!dict || !dict->IsDictionary() || dict->HasStream()) return false;
  const PdfValue* filter = dict->Get(kFilter);
  if (!filter || filter->kind != ValueKind::Atom) return false;
  // Another handler's dictionary counts too: refused later, its input is
  // never copied as the ciphertext it is.
  return filter->IsName("/Standard") || dict->Get("/V") != nullptr;
}

void PdfFile::ClearIndex() {
  m_scannedWithoutKey = false;
  xref.damaged = false;
  xref.DropEntries();
  objectCount = rootNum = infoNum = encryptNum = 0;
  encryptDict.reset();
  fileId[0].Clear();
  fileId[1].Clear();
  catalog.reset();
  pagesRootNum = 0;
  OnCatalog(nullptr);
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
  std::unique_ptr<PdfValue> trailer = xref.Rebuild();
  if (!trailer) return false;
  // The trailer found by the scan may be damaged or no trailer at all: its
  // /Encrypt counts only when it leads to an encryption dictionary.
  if (const PdfValue* v = trailer->Get("/Encrypt"); v && !EncryptCounts(*v)) {
    DiagPrintf("/Encrypt of the rebuilt trailer leads to no encryption dictionary; ignored (%s)\n",
               fileName.data());
    trailer->dict->RemoveByName("/Encrypt");
  }
  if (!TakeTrailer(std::move(trailer))) return false;
  m_scannedWithoutKey = Encrypted();
  return Encrypted() || PagesRootReadable();
}

bool PdfFile::OpenThroughXref() {
  int64_t offset = 0;
  if (FailureReason failure = xref.FindStart(offset); failure != FailureReason::None) {
    if (failure == FailureReason::FileSize) return FailOpen(failure);
    lastError = failure;
    return false;
  }
  std::unique_ptr<PdfValue> trailer = xref.Read(offset);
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
  trailer.reset();
  if (objectCount <= 0 || rootNum <= 0) {
    DiagPrintf("could not scan trailer information (%s)\n", fileName.data());
    lastError = FailureReason::XrefUnreadable;
    return false;
  }
  serial = NextSerial();
  if (!Encrypted()) return ReadCatalog();
  mode = FileMode::Reading;
  xref.damaged = static_cast<bool>(lastError);
  lastError = {};
  return true;
}

bool PdfFile::ReadCatalog() {
  std::unique_ptr<PdfValue> value;
  if (reader.decryptor) {
    if (std::unique_ptr<PdfObject> root = ReadObject(rootNum)) value = root->TakeValue();
  } else {
    PdfObject root(this);
    if (root.Read(this, rootNum) != kNotRead && root.value) value = root.value->Clone();
  }
  if (!value) {
    DiagPrintf("cannot read catalog (%s)\n", fileName.data());
    lastError = FailureReason::Catalog;
    return false;
  }
  AdoptCatalog(std::move(value));
  mode = FileMode::Reading;
  // A damaged table entry that the trailer outlived is no failure of the
  // document as a whole.
  xref.damaged = xref.damaged || static_cast<bool>(lastError);
  lastError = {};
  return true;
}

void PdfFile::AdoptCatalog(std::unique_ptr<PdfValue> clone) {
  catalog = std::move(clone);
  pagesRootNum = 0;
  if (PdfValue* v = catalog->Get(kPages); v && v->kind == ValueKind::Reference) {
    pagesRootNum = v->number;
  } else {
    DiagPrintf("pages root not found\n");
  }
  OnCatalog(catalog.get());
}

bool PdfFile::OpenDecrypted() {
  if (mode != FileMode::Reading || !Encrypted() || !reader.decryptor) return false;
  xref.DropDecodedStreams();
  if (m_scannedWithoutKey) return RebuildWithKey();
  if (ReadCatalog() && PagesRootReadable()) return true;
  const bool catalogRead = catalog != nullptr;
  // As for a document in the clear: the cross-reference may lead astray
  // where a scan finds the tree; if that does not help either, the
  // document stays as its cross-reference opened it, when that gave a
  // catalog.
  if (RebuildWithKey()) return true;
  if (!catalogRead) {
    lastError = FailureReason::Catalog;
    return false;
  }
  xref.DropEntries();
  xref.damaged = false;
  rootNum = infoNum = 0;
  catalog.reset();
  return OpenThroughXref() && ReadCatalog();
}

bool PdfFile::RebuildWithKey() {
  m_scannedWithoutKey = false;
  xref.damaged = false;
  xref.DropEntries();
  catalog.reset();
  pagesRootNum = 0;
  OnCatalog(nullptr);
  lastError = {};
  std::unique_ptr<PdfValue> trailer = xref.Rebuild();
  if (!trailer) {
    lastError = FailureReason::Catalog;
    return false;
  }
  if (PdfValue* v = trailer->Get("/Size"))
    objectCount = std::max(objectCount, std::min(v->AsInt(), kMaxObjects));
  if (PdfValue* v = trailer->Get("/Root"); v && v->number > 0) rootNum = v->number;
  if (PdfValue* v = trailer->Get("/Info"); v && v->number > 0) infoNum = v->number;
  return ReadCatalog() && PagesRootReadable();
}

bool PdfFile::Close() {
  if (stream) {
    if (mode != FileMode::Closed) BeforeClose();
    catalog.reset();
    std::vector<int64_t>().swap(xref.classic);
    pages.Release();
    m_pageTree.Clear();
    int error = stream->Close();
    stream.reset();
    if (error != 0) {
      errno = error;
      StoreErrno();
      return false;
    }
    xref.DropRebuilt();
    mode = FileMode::Closed;
  }
  fileName.Clear();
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

int PdfFile::ReadRaw(unsigned char* buffer, int n) {
  return stream ? stream->Read(buffer, n) : 0;
}

bool PdfFile::InputAtEnd() {
  return !stream || stream->AtEnd();
}

// Callers must be ready for null and then read through ReadRaw or a source instead.
const unsigned char* PdfFile::InputView(int64_t* available) {
  if (!stream) {
    *available = 0;
    return nullptr;
  }
  return stream->View(available);
}

void PdfFile::LetGoOfView(const unsigned char* from, size_t n) {
  if (stream) stream->LetGo(from, n);
}

const PageTree& PdfFile::Tree() {
  if (!m_pageTree.read() && mode == FileMode::Reading) m_pageTree.Read(TreeRoot(), TreeReader());
  return m_pageTree;
}

PageTree::NodeReader PdfFile::TreeReader() {
  return [this](int number, std::unique_ptr<PdfObject>& temporary) {
    return TreeNode(number, temporary);
  };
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

// Enters the next page at pageCursor. Rows that already exist are compared but not changed, a
// mismatch giving a message; beyond the end the number is appended. With three pages and the
// cursor at 3, a fourth is added.
void PdfFile::AddPageNumber(int number, int row) {
  int translated = (number >= kTagged ? number : RefNum(number, row)) % kTagged;
  if (pageCursor < pages.count()) {
    if (pages[pageCursor] != translated) DiagPrintf("ZRFilePageCount  - assertion failed.\n");
  } else {
    pages.Append(translated);
  }
  ++pageCursor;
}
