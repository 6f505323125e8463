#include "pdf/read/xref_stream.h"

#include <algorithm>
#include <limits>

#include "base/dyn_string.h"
#include "pdf/filters/predictor.h"
#include "pdf/filters/stream_decoder.h"
#include "pdf/read/object_stream.h"
#include "pdf/read/pdf_file.h"
#include "pdf/syntax/char_source.h"
#include "pdf/syntax/pdf_parser.h"
#include "pdf/syntax/pdf_value.h"

namespace {

constexpr int kMaxObjects = PdfFile::kMaxObjects;
// Fields wider than this cannot hold a 64-bit number.
constexpr int kMaxFieldWidth = 8;

uint64_t ReadField(const unsigned char* bytes, int width) {
  uint64_t result = 0;
  for (int i = 0; i < width; ++i) result = (result << 8) | bytes[i];
  return result;
}

// Walks the /Index pairs; without /Index there is one subsection 0 to size.
class Subsections {
 public:
  Subsections(const PdfValue* index, int size) {
    if (index && index->IsArray()) {
      m_next = index->FirstElement();
      m_useIndex = true;
    } else {
      m_size = size;
    }
  }
  // False when the table ends: no further pair, a pair with count 0, or a
  // pair that cannot name object numbers.
  bool Next(int64_t& start, int64_t& count) {
    if (!m_useIndex) {
      if (m_done) return false;
      m_done = true;
      start = 0;
      count = m_size;
      return count > 0;
    }
    if (!m_next || !m_next->NextSibling()) return false;
    // Numbers past the limit are never stored; clamping keeps the count of
    // the rows that follow from overflowing.
    start = std::min<int64_t>(m_next->AsInt64(), kMaxObjects);
    count = m_next->NextSibling()->AsInt64();
    m_next = m_next->NextSibling()->NextSibling();
    return start >= 0 && count > 0;
  }

 private:
  const PdfValue* m_next = nullptr;
  bool m_useIndex = false;
  bool m_done = false;
  int m_size = 0;
};

}  // namespace

XrefStream::XrefStream(std::unique_ptr<PdfValue> streamValue, PdfFile* document)
    : PdfObject(kKindOther, std::move(streamValue), document) {
  ParseTable();
}

XrefStream::XrefStream(PdfFile* document, std::vector<Entry> entries, int size)
    : PdfObject(document), m_size(size) {
  m_entries.reserve(entries.size());
  for (const Entry& entry : entries) m_entries.emplace_back(entry);
}

XrefStream::~XrefStream() = default;

void XrefStream::ParseTable() {
  if (!value || !value->IsDictionary()) return;
  const PdfValue* w = value->Get("/W");
  if (!w || !w->IsArray()) return;
  const PdfValue* element = w->FirstElement();
  for (int i = 0; i < 3; ++i) {
    m_widths[i] = element ? element->AsInt() : 0;
    if (element) element = element->NextSibling();
  }
  if (const PdfValue* prev = value->Get(kPrev))
    m_pendingPrev = std::max<int64_t>(0, prev->AsInt64());
  if (const PdfValue* size = value->Get("/Size"))
    m_size = std::clamp(size->AsInt(), 0, kMaxObjects - 1);

  for (int width : m_widths)
    if (width < 0 || width > kMaxFieldWidth) return;
  m_rowWidth = m_widths[0] + m_widths[1] + m_widths[2];
  if (m_rowWidth == 0) return;

  DynString data;
  if (!Decode(*value, file, data)) return;

  // Predicted rows are decoded first; each then holds the fields.
  int64_t rowLength = m_rowWidth;
  const PredictorParams predictor = PredictorParamsOf(*value);
  if (predictor.Predicted()) {
    if (predictor.RowBytes() < m_rowWidth) return;  // the fields would not fit in a row
    if (!Unpredict(predictor, data)) return;
    rowLength = predictor.RowBytes();
  }
  if (rowLength > data.length()) return;
  const int64_t rows = data.length() / rowLength;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());

  Subsections subsections(value->Get("/Index"), m_size);
  int64_t number = 0;
  int64_t remaining = 0;
  if (!subsections.Next(number, remaining)) return;

  // Repeated /Index pairs can list a number many times; compacting now and
  // then keeps the table within the count of distinct numbers.
  size_t compactAt = 2 * static_cast<size_t>(m_size) + 1024;
  bool sorted = true;
  auto compact = [this, &sorted]() {
    if (!sorted)
      std::stable_sort(m_entries.begin(), m_entries.end(),
                       [](const Row& a, const Row& b) { return a.number() < b.number(); });
    sorted = true;
    // Of several rows for one number the last one counts.
    size_t kept = 0;
    for (size_t i = 0; i < m_entries.size(); ++i) {
      if (kept > 0 && m_entries[kept - 1].number() == m_entries[i].number())
        m_entries[kept - 1] = m_entries[i];
      else
        m_entries[kept++] = m_entries[i];
    }
    m_entries.resize(kept);
  };

  // Room for the rows the data holds, at most one per number: growing by
  // doubling would leave up to twice that for the whole read.
  m_entries.reserve(static_cast<size_t>(std::min<int64_t>(rows, int64_t{m_size} + 1)));
  for (int64_t r = 0; r < rows; ++r) {
    const unsigned char* fields = bytes + r * rowLength;

    // A type field of width 0 means every row is type 1.
    uint64_t type = m_widths[0] == 0 ? 1 : ReadField(fields, m_widths[0]);
    uint64_t second = ReadField(fields + m_widths[0], m_widths[1]);
    uint64_t third = ReadField(fields + m_widths[0] + m_widths[1], m_widths[2]);
    if (number <= m_size) {
      Entry entry{static_cast<int32_t>(number), 0, 0};
      bool listed = false;
      if (type == 1 && second > 0 && second <= std::numeric_limits<int64_t>::max()) {
        entry.index = -1;
        entry.offset = static_cast<int64_t>(second);
        listed = true;
      } else if (type == 2 && second > 0 && second < static_cast<uint64_t>(kMaxObjects) &&
                 third <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        entry.index = static_cast<int32_t>(third);
        entry.offset = static_cast<int64_t>(second);
        listed = true;
      }
      if (listed) {
        if (!m_entries.empty() && m_entries.back().number() >= entry.number) sorted = false;
        m_entries.emplace_back(entry);
        if (m_entries.size() >= compactAt) compact();
      }
    }

    if (--remaining == 0) {
      if (!subsections.Next(number, remaining)) break;
    } else {
      ++number;
    }
  }
  compact();
}

const XrefStream::Row* XrefStream::Find(int number) const {
  auto it = std::lower_bound(m_entries.begin(), m_entries.end(), number,
                             [](const Row& e, int n) { return e.number() < n; });
  return it != m_entries.end() && it->number() == number ? &*it : nullptr;
}

const XrefStream::Row* XrefStream::Lookup(int number) {
  const Row* entry = Find(number);
  if (!entry && m_pendingPrev != 0) {
    // Cleared first: reading the older streams may come back here.
    int64_t older = m_pendingPrev;
    m_pendingPrev = 0;
    AddXrefStream(older);
    entry = Find(number);
  }
  return entry;
}

int64_t XrefStream::EntryOffset(int number) const {
  const Row* entry = Find(number);
  return entry ? entry->offset() : 0;
}

int64_t XrefStream::OffsetOf(int number) {
  if (number < 0 || number > m_size || number >= kMaxObjects) return 0;
  const Row* entry = Lookup(number);
  return entry && !entry->inStream() ? entry->offset() : 0;
}

int XrefStream::IndexInStream(int number) {
  if (number < 0 || number > m_size) return 0;
  const Row* entry = Lookup(number);
  return entry ? entry->index() : 0;
}

ObjectStream* XrefStream::ObjectStreamFor(int number) {
  if (number < 0 || number > m_size) return nullptr;
  const Row* entry = Lookup(number);
  if (!entry || !entry->inStream()) return nullptr;
  const int streamNumber = static_cast<int>(entry->offset());

  auto cached = [this](int wanted) -> ObjectStream* {
    for (size_t i = 0; i < m_cache.size(); ++i) {
      if (m_cache[i]->streamNumber() == wanted) {
        std::rotate(m_cache.begin(), m_cache.begin() + static_cast<std::ptrdiff_t>(i),
                    m_cache.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        return m_cache.front().get();
      }
    }
    return nullptr;
  };
  if (ObjectStream* hit = cached(streamNumber)) return hit;

  auto stream = std::make_unique<ObjectStream>(file);
  stream->Read(file, streamNumber);
  // Reading may have nested into further object streams and even cached
  // this one; keep a single copy.
  if (ObjectStream* hit = cached(streamNumber)) return hit;
  m_cache.insert(m_cache.begin(), std::move(stream));
  // Evict the least recently used, but never a stream whose data a member
  // parse further up the call chain is still reading.
  for (size_t i = m_cache.size(); m_cache.size() > static_cast<size_t>(kCachedStreams) && i > 1;) {
    --i;
    if (m_cache[i]->m_busy == 0) m_cache.erase(m_cache.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return m_cache.front().get();
}

void XrefStream::DropDecodedStreams() {
  m_cache.clear();
}

void XrefStream::AddXrefStream(int64_t start) {
  // Iterative along /Prev: each older section is merged straight into this
  // one, newest first, so entries known earlier keep winning. A classic
  // table among them comes before the stream its trailer names with
  // /XRefStm, and both before its /Prev.
  std::vector<int64_t> pending{start};
  while (!pending.empty() && file) {
    int64_t at = pending.back();
    pending.pop_back();
    if (at <= 0 || !m_visited.insert(at).second) continue;
    file->Seek(at);
    DocumentSource source(file, at);
    PdfParser parser(&source, ' ', file);
    if (parser.ParseObject() != 0) {
      XrefStream older(parser.TakeRoot(), file);
      pending.push_back(older.m_pendingPrev);
      older.m_pendingPrev = 0;
      older.MergeInto(*this);
      continue;
    }
    XrefTable::TableSection section;
    if (!file->xref.ReadTableSection(at, section)) continue;
    MergeTableSection(section);
    pending.push_back(section.prev);
    pending.push_back(section.xrefStm);
  }
}

void XrefStream::MergeTableSection(const XrefTable::TableSection& section) {
  std::vector<Row> older;
  older.reserve(section.entries.size());
  for (const auto& [number, at] : section.entries)
    if (number > 0 && number < kMaxObjects) older.emplace_back(Entry{number, -1, at});
  // Of a number listed twice in one table the first entry counts.
  std::stable_sort(older.begin(), older.end(),
                   [](const Row& a, const Row& b) { return a.number() < b.number(); });
  older.erase(std::unique(older.begin(), older.end(),
                          [](const Row& a, const Row& b) { return a.number() == b.number(); }),
              older.end());
  MergeMissingFrom(older, std::clamp(section.size, 0, kMaxObjects - 1));
}

void XrefStream::MergeInto(XrefStream& newer) {
  if (m_pendingPrev != 0) {
    int64_t older = m_pendingPrev;
    m_pendingPrev = 0;
    AddXrefStream(older);
  }
  newer.MergeMissingFrom(m_entries, m_size);
}

void XrefStream::MergeMissingFrom(const std::vector<Row>& older, int olderSize) {
  if (olderSize > m_size) m_size = olderSize;
  if (older.empty()) return;
  std::vector<Row> merged;
  merged.reserve(m_entries.size() + older.size());
  size_t i = 0;
  size_t j = 0;
  while (i < m_entries.size() || j < older.size()) {
    if (j == older.size() || (i < m_entries.size() && m_entries[i].number() < older[j].number())) {
      merged.push_back(m_entries[i++]);
    } else if (i == m_entries.size() || older[j].number() < m_entries[i].number()) {
      merged.push_back(older[j++]);
    } else {
      merged.push_back(m_entries[i++]);  // the newer entry wins
      ++j;
    }
  }
  m_entries.swap(merged);
}
