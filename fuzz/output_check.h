// Checks a written output the way a strict reader would see it: the file
// opens through its own cross-reference data (a table, or a stream whose
// entries place objects in the file and in object streams), every object it
// lists reads back under its own number (a stream with exactly its declared
// length between its keywords, never one inside an object stream), and the
// page tree is a proper tree (each node once, /Parent back to the node that
// lists it, every /Count the number of pages below). References to objects
// the file does not have are reported apart: a reader takes them as null,
// so the file stays sound, but something the input had was not carried
// over. Shared by the merge fuzz target and the hostile-input tests.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/input_security.h"
#include "base/memory_stream.h"
#include "pdf/read/pdf_object.h"
#include "pdf/read/xref_stream.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/pdf_input.h"

namespace output_check {

struct Report {
  int pages = 0;
  // Empty when the output is sound, else the first fault found.
  std::string error;
  // The first reference to an object the output does not have, if any.
  std::string dangling;
};

class BytesDocument : public PDFInput {
 public:
  explicit BytesDocument(const std::string& bytes) : m_bytes(bytes) {}
  std::unique_ptr<ByteStream> CreateStream() override {
    return std::make_unique<MemoryStream>(m_bytes.data(), m_bytes.size());
  }

 private:
  const std::string& m_bytes;
};

inline std::string Name(int n) {
  return "object " + std::to_string(n);
}

// Where the file lists object n: its offset in the file (from the table, or
// a file entry of the cross-reference stream), else 0; *packed tells an
// object that an object stream holds.
inline int64_t Listed(PdfFile& file, int n, bool* packed) {
  *packed = false;
  if (int64_t offset = file.IndexOffset(n)) return offset;
  XrefStream* index = file.xref.Index();
  if (!index || n <= 0) return 0;
  if (int64_t offset = index->OffsetOf(n)) return offset;
  *packed = index->EntryOffset(n) != 0;
  return 0;
}

inline bool Has(PdfFile& file, int n) {
  bool packed = false;
  return Listed(file, n, &packed) != 0 || packed;
}

// Every reference in the object's value tree must name an object of the file.
inline std::string CheckReferences(PdfFile& file, int number, const PdfValue* value) {
  std::vector<const PdfValue*> pending{value};
  while (!pending.empty()) {
    const PdfValue* v = pending.back();
    pending.pop_back();
    if (!v) continue;
    if (v->kind == ValueKind::Reference && !Has(file, v->number))
      return Name(number) + " refers to missing " + Name(v->number);
    for (const PdfValue* e = v->FirstElement(); e; e = e->NextSibling()) pending.push_back(e);
    if (v->IsDictionary())
      for (int i = 0; const PdfValue* e = v->dict->EntryAt(i); ++i) pending.push_back(e);
  }
  return std::string();
}

// The stream data must sit between "stream" and "endstream" with exactly
// the declared length: the reader here corrects a wrong /Length silently,
// stricter ones do not.
inline std::string CheckStreamFraming(const std::string& bytes, int64_t offset, int number,
                                      const PdfValue& value) {
  const std::string data(value.StreamBytes(), static_cast<size_t>(value.StreamSize()));
  size_t from = static_cast<size_t>(offset);
  size_t keyword = std::string::npos;
  size_t start = 0;
  for (size_t at = bytes.find("stream", from); at != std::string::npos;
       at = bytes.find("stream", at + 1)) {
    size_t eol = at + 6;
    if (eol < bytes.size() && bytes[eol] == '\r') ++eol;
    if (eol >= bytes.size() || bytes[eol] != '\n') continue;
    if (bytes.compare(eol + 1, data.size(), data) != 0) continue;
    keyword = at;
    start = eol + 1;
    break;
  }
  if (keyword == std::string::npos) return Name(number) + ": stream data not found";
  size_t end = start + data.size();
  if (end < bytes.size() && bytes[end] == '\r') ++end;
  if (end < bytes.size() && bytes[end] == '\n') ++end;
  if (bytes.compare(end, 9, "endstream") != 0)
    return Name(number) + ": no endstream right after its data";
  // The declared length: a direct "/Length N" in the dictionary text.
  const std::string head = bytes.substr(from, keyword - from);
  for (size_t at = head.find("/Length"); at != std::string::npos;
       at = head.find("/Length", at + 1)) {
    size_t p = at + 7;
    while (p < head.size() && (head[p] == ' ' || head[p] == '\r' || head[p] == '\n')) ++p;
    size_t digits = p;
    while (p < head.size() && head[p] >= '0' && head[p] <= '9') ++p;
    if (p == digits) continue;
    if (std::stoll(head.substr(digits, p - digits)) == static_cast<long long>(data.size()))
      return std::string();
  }
  return Name(number) + ": /Length is not the " + std::to_string(data.size()) +
         " bytes of its data";
}

// file reads objects as they stand in the bytes, for the framing of
// streams; decrypted reads them decrypted (the same document when the file
// is not encrypted), for what an encrypted object stream holds.
inline std::string CheckObjects(PDFInput& file, PDFInput& decrypted, const std::string& bytes,
                                std::string* dangling) {
  if (file.xref.UsingRebuilt()) return "the cross-reference data does not read";
  for (int n = 1; n < file.ObjectCount(); ++n) {
    bool packed = false;
    const int64_t offset = Listed(file, n, &packed);
    if (offset == 0 && !packed) continue;
    std::unique_ptr<PdfObject> object = (packed ? decrypted : file).ReadObject(n);
    if (!object || !object->value) return Name(n) + " does not read back";
    if (object->value->HasStream()) {
      if (packed) return Name(n) + " is a stream inside an object stream";
      std::string error = CheckStreamFraming(bytes, offset + file.headerOffset, n, *object->value);
      if (!error.empty()) return error;
    }
    if (dangling->empty()) *dangling = CheckReferences(file, n, object->value.get());
  }
  return std::string();
}

inline std::string CheckPageTree(PDFInput& file, int* pages) {
  struct Frame {
    int node;
    int parent;
  };
  std::map<int, int> claimed;
  std::map<int, int> parentOf;
  std::map<int, int> found;
  std::vector<Frame> pending{{file.pagesRootNum, 0}};
  std::vector<int> order;
  *pages = 0;
  while (!pending.empty()) {
    Frame frame = pending.back();
    pending.pop_back();
    if (parentOf.count(frame.node))
      return "page tree node " + std::to_string(frame.node) + " reached twice";
    parentOf[frame.node] = frame.parent;
    std::unique_ptr<PdfObject> object = file.ReadObject(frame.node);
    PdfValue* dict =
        object && object->value && object->value->IsDictionary() ? object->value.get() : nullptr;
    if (!dict) return "page tree node " + std::to_string(frame.node) + " unreadable";
    PdfValue* parent = dict->Get(kParent);
    int parentNumber = parent && parent->kind == ValueKind::Reference ? parent->number : 0;
    if (parentNumber != frame.parent)
      return "page tree node " + std::to_string(frame.node) + " has the wrong /Parent";
    if (object->typeCode == kKindPage) {
      ++*pages;
      for (int up = frame.parent; up != 0; up = parentOf[up]) ++found[up];
      continue;
    }
    PdfValue* kids = dict->Get(kKids);
    PdfValue* count = dict->Get(kCount);
    if (object->typeCode != kKindPages || !kids || !kids->IsArray() || !count ||
        count->kind != ValueKind::Integer)
      return "page tree node " + std::to_string(frame.node) + " is neither page nor /Pages";
    claimed[frame.node] = count->number;
    found[frame.node];
    order.push_back(frame.node);
    for (PdfValue* kid = kids->FirstElement(); kid; kid = kid->NextSibling()) {
      if (kid->kind != ValueKind::Reference)
        return "page tree node " + std::to_string(frame.node) + " lists a kid that is no reference";
      pending.push_back({kid->number, frame.node});
    }
  }
  for (int node : order)
    if (claimed[node] != found[node])
      return "page tree node " + std::to_string(node) + " claims /Count " +
             std::to_string(claimed[node]) + " for " + std::to_string(found[node]) + " pages";
  return std::string();
}

inline Report Check(const std::string& bytes) {
  Report report;
  BytesDocument file(bytes);
  if (!file.Open("output.pdf")) {
    report.error = "output does not open";
    return report;
  }
  // An encrypted output is read decrypted as well, with the empty user
  // password; its permissions do not matter to a check of its structure.
  std::unique_ptr<BytesDocument> decrypted;
  if (file.Encrypted()) {
    decrypted = std::make_unique<BytesDocument>(bytes);
    const bool opened = decrypted->Open("output.pdf");
    const InputAccess access =
        opened ? OpenEncryptedInput(*decrypted, nullptr, nullptr, CopyPermission::Ignored)
               : InputAccess::Unsupported;
    if (access != InputAccess::Opened) {
      report.error = "output does not open with the empty password";
      file.Close();
      return report;
    }
  }
  PDFInput& reader = decrypted ? *decrypted : file;
  report.error = CheckObjects(file, reader, bytes, &report.dangling);
  if (report.error.empty()) report.error = CheckPageTree(reader, &report.pages);
  if (decrypted) decrypted->Close();
  file.Close();
  return report;
}

}  // namespace output_check
