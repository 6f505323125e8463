#include "pdf/read/xref_rebuild.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "pdf/read/object_scan.h"
#include "pdf/read/object_stream.h"
#include "pdf/read/pdf_file.h"
#include "pdf/syntax/char_source.h"
#include "pdf/syntax/pdf_parser.h"

namespace {

struct Placed {
  XrefStream::Entry entry;
  int64_t position;  // where the object (or its object stream) starts: later wins
};

// Sorted by number, the entry placed last in the file kept for each.
std::vector<XrefStream::Entry> Newest(std::vector<Placed>& placed) {
  // The sort is stable so that a number listed twice in one object stream, where both positions
  // are equal, keeps its order of insertion and the later member wins.
  std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    return a.entry.number != b.entry.number ? a.entry.number < b.entry.number
                                            : a.position < b.position;
  });
  std::vector<XrefStream::Entry> entries;
  entries.reserve(placed.size());
  for (const Placed& p : placed) {
    if (!entries.empty() && entries.back().number == p.entry.number)
      entries.back() = p.entry;
    else
      entries.push_back(p.entry);
  }
  return entries;
}

// Lends file the index while the object streams and trailers are read
// through it, and takes it back after.
class LentIndex {
 public:
  LentIndex(PdfFile& file, std::unique_ptr<XrefStream> index) : m_file(file) {
    m_savedTable.swap(file.m_index);
    m_savedStream = std::move(file.xrefStream);
    file.xrefStream = std::move(index);
  }
  ~LentIndex() {
    m_file.m_index.swap(m_savedTable);
    m_file.xrefStream = std::move(m_savedStream);
  }
  LentIndex(const LentIndex&) = delete;
  LentIndex& operator=(const LentIndex&) = delete;

 private:
  PdfFile& m_file;
  std::vector<int64_t> m_savedTable;
  std::unique_ptr<XrefStream> m_savedStream;
};

std::unique_ptr<PdfValue> DictionaryAt(PdfFile& file, int64_t offset, bool object) {
  file.Seek(offset);
  DocumentSource source(&file, offset);
  PdfParser parser(&source, ' ', &file);
  std::unique_ptr<PdfValue> value;
  if (object) {
    if (parser.ParseObject() != 0) value = parser.TakeRoot();
  } else {
    value = parser.ParseNext();
  }
  if (!value || !value->IsDictionary()) return nullptr;
  value->DropStream();
  return value;
}

}  // namespace

bool RebuildIndex(PdfFile& file, RebuiltIndex& out) {
  if (!file.stream) return false;
  ObjectScan scan;
  if (!scan.Run(*file.stream, file.headerOffset) || scan.objects.empty()) return false;

  std::vector<Placed> placed;
  placed.reserve(scan.objects.size());
  int highest = 0;
  for (const ObjectScan::Header& h : scan.objects) {
    placed.push_back(Placed{{h.number, -1, h.offset}, h.offset});
    highest = std::max(highest, h.number);
  }
  std::vector<ObjectScan::Header>().swap(scan.objects);
  std::vector<XrefStream::Entry> direct = Newest(placed);
  std::vector<Placed>().swap(placed);
  out.objectsFound = static_cast<int>(direct.size());

  if (!scan.objectStreams.empty()) {
    // Members of the object streams, read through the index of the
    // objects found in the file itself. A direct object starts where its
    // entry says, so that place decides against the members.
    for (const XrefStream::Entry& e : direct) placed.push_back(Placed{e, e.offset});
    LentIndex lent(file, std::make_unique<XrefStream>(&file, std::move(direct), highest));
    for (const ObjectScan::Header& h : scan.objectStreams) {
      ObjectStream objects(&file);
      if (objects.Read(&file, h.number) != kReadFromObjectStream) continue;
      for (int i = 0; i < objects.memberCount(); ++i) {
        int member = objects.MemberNumber(i);
        if (member <= 0 || member == h.number) continue;
        placed.push_back(Placed{{member, i, h.number}, h.offset});
        highest = std::max(highest, member);
        ++out.objectsFound;
      }
    }
    direct = Newest(placed);
    std::vector<Placed>().swap(placed);
  }
  out.index = std::make_unique<XrefStream>(&file, std::move(direct), highest);

  // Trailer facts: the newest trailer or cross-reference stream that names
  // a /Root the index holds.
  LentIndex lent(file, std::move(out.index));
  std::vector<std::pair<int64_t, bool>> candidates;  // offset, is an object
  for (int64_t t : scan.trailers) candidates.emplace_back(t, false);
  if (scan.lastXref.offset >= 0) candidates.emplace_back(scan.lastXref.offset, true);
  std::sort(candidates.begin(), candidates.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  auto holds = [&file](int number) {
    return number > 0 && file.xrefStream->EntryOffset(number) != 0;
  };
  std::unique_ptr<PdfValue> newest;
  for (const auto& [offset, isObject] : candidates) {
    std::unique_ptr<PdfValue> dict = DictionaryAt(file, offset, isObject);
    if (!dict) continue;
    PdfValue* root = dict->Get("/Root");
    if (root && root->kind == ValueKind::Reference && holds(root->number)) {
      out.trailer = std::move(dict);
      break;
    }
    if (!newest) newest = std::move(dict);
  }
  if (!out.trailer) {
    out.trailer = newest ? std::move(newest) : PdfValue::MakeDictionary();
    if (scan.lastCatalog.offset >= 0)
      out.trailer->SetEntry("/Root", PdfValue::MakeReference(scan.lastCatalog.number));
  }
  // Every number found must count as one of the document's.
  const PdfValue* size = out.trailer->Get("/Size");
  if (!size || size->AsInt() <= highest)
    out.trailer->SetEntry("/Size", PdfValue::MakeInteger(highest + 1));
  out.trailer->dict->RemoveByName("/Prev");
  out.trailer->dict->RemoveByName("/XRefStm");
  out.index = std::move(file.xrefStream);
  file.xrefStream = std::make_unique<XrefStream>(&file, std::vector<XrefStream::Entry>{}, 0);
  return true;
}
