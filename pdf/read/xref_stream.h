// Cross-reference stream of a document: where each object starts in the file
// (type 1 entries) or in which object stream and at which index it lies
// (type 2 entries). Older streams along /Prev are merged in only when an
// object is missing from the newer ones.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "pdf/read/pdf_object.h"
#include "pdf/read/xref_table.h"

class ObjectStream;

class XrefStream : public PdfObject {
 public:
  // Object streams kept decoded at a time, most recently used first.
  static constexpr int kCachedStreams = 8;

  // Parses the table of streamValue (a stream dictionary with its data),
  // which the holder keeps as its value.
  XrefStream(std::unique_ptr<PdfValue> streamValue, PdfFile* file);
  ~XrefStream() override;

  // File offset of a type 1 entry, else 0. A miss merges the older streams
  // along /Prev first (once).
  int64_t OffsetOf(int number);
  // Index inside its object stream of a type 2 entry, -1 for a type 1 entry,
  // 0 otherwise.
  int IndexInStream(int number);
  // The object stream holding a type 2 entry, decoded on first use and kept
  // in a small cache; null for any other entry. A stream whose read failed
  // is returned as well (it has no members).
  ObjectStream* ObjectStreamFor(int number);
  // Merges the cross-reference stream at start, and the older ones its
  // /Prev chain leads to, into this one; entries already known here win.
  // A start read before is skipped.
  void AddXrefStream(int64_t start);
  // Copies every entry of this (older) stream that newer lacks into newer,
  // merging this one's own older streams first.
  void MergeInto(XrefStream& newer);
  // /Size: entries 0 to size() may be listed.
  int size() const { return m_size; }

  // The raw entry without merging: the offset (type 1) or the object-stream
  // number (type 2), 0 when the entry is free or not listed.
  int64_t EntryOffset(int number) const;
  int64_t pendingPrev() const { return m_pendingPrev; }
  // Entries listed (non-free) so far.
  int entryCount() const { return static_cast<int>(m_entries.size()); }
  int cachedStreamCount() const { return static_cast<int>(m_cache.size()); }
  // Forgets the object streams decoded so far, so that the next member read
  // decodes its stream again: those of an encrypted document decoded before
  // its key was known hold noise.
  void DropDecodedStreams();

  struct Entry {
    int32_t number;
    int32_t index;   // -1 type 1; the index in the object stream for type 2
    int64_t offset;  // type 1 file offset; type 2 object-stream number
  };
  // An entry as the index keeps it, in 12 bytes where an Entry takes 16:
  // a stream lists one per object of its document, and the largest inputs
  // hold hundreds of thousands.
  class Row {
   public:
    Row() = default;
    explicit Row(const Entry& entry)
        : m_numberAndKind((static_cast<uint32_t>(entry.number) & kNumberMask) |
                          (entry.index >= 0 ? kInStreamBit : 0)),
          m_low(entry.index >= 0 ? static_cast<uint32_t>(entry.index)
                                 : static_cast<uint32_t>(static_cast<uint64_t>(entry.offset))),
          m_high(entry.index >= 0
                     ? static_cast<uint32_t>(entry.offset)
                     : static_cast<uint32_t>(static_cast<uint64_t>(entry.offset) >> 32)) {}
    int32_t number() const { return static_cast<int32_t>(m_numberAndKind & kNumberMask); }
    bool inStream() const { return (m_numberAndKind & kInStreamBit) != 0; }
    int32_t index() const { return inStream() ? static_cast<int32_t>(m_low) : -1; }
    int64_t offset() const {
      return inStream() ? int64_t{m_high}
                        : static_cast<int64_t>(uint64_t{m_high} << 32 | uint64_t{m_low});
    }

   private:
    static constexpr uint32_t kInStreamBit = uint32_t{1} << 31;
    static constexpr uint32_t kNumberMask = kInStreamBit - 1;
    uint32_t m_numberAndKind = 0;
    uint32_t m_low = 0;   // type 1: the offset's low half; type 2: the index
    uint32_t m_high = 0;  // type 1: the offset's high half; type 2: the stream
  };
  // An index that no stream of the file holds (a rebuilt one): entries
  // sorted by number, one per number; size is the highest number.
  XrefStream(PdfFile* file, std::vector<Entry> entries, int size);

 private:
  void ParseTable();
  const Row* Find(int number) const;
  // Find, merging older streams first when the entry is missing.
  const Row* Lookup(int number);
  void MergeMissingFrom(const std::vector<Row>& older, int olderSize);
  void MergeTableSection(const XrefTable::TableSection& section);

  // Sorted by number, one entry per listed object: memory follows the rows
  // present in the data, never the declared /Size.
  std::vector<Row> m_entries;
  int m_size = 0;
  int m_widths[3] = {0, 0, 0};
  int m_rowWidth = 0;
  int64_t m_pendingPrev = 0;
  // Offsets of the streams merged in, so that a /Prev loop ends.
  std::unordered_set<int64_t> m_visited;
  std::vector<std::unique_ptr<ObjectStream>> m_cache;
};
