// Streams written to the file in the clear, found by a cheap key: the
// lengths of their dictionary and data as written and the CRC-32 of those
// bytes. A key only names candidates: the writer compares the bytes, read
// back from the output, so no two different streams are ever joined, and
// no stream pays for a cryptographic digest (SHA-256 was a sixth of a small
// document's run with --compact; CRC-32 takes less than half of that).
// Most streams share their lengths with no other, and a copy of one shares
// them with it alone: the first stream of its lengths is placed by them,
// without a CRC, and compared byte for byte with the next of its lengths.
// Only once two of them differ are CRCs taken (the first's from its bytes
// read back), and every later one of those lengths is placed by its CRC.
//
// A key finds its entries among a few slots after its home slot; once the
// table has grown to its bound and they are all taken, the newest takes the
// home slot, and what the table cannot hold is written again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class StreamKeyTable {
 public:
  struct Key {
    uint32_t crc = 0;
    uint32_t dictLength = 0;
    uint32_t dataLength = 0;
    bool operator==(const Key&) const = default;
  };
  // Where the stream's bytes are in the output follows from its number.
  struct Entry {
    Key key;
    int number : 29 = 0;        // output number (plain); 0: a free slot
    unsigned crcKnown : 1 = 0;  // key.crc holds the CRC; else it is 0
    unsigned byCrc : 1 = 0;     // placed by its CRC, not as the first of its lengths
    unsigned others : 1 = 0;    // a first whose lengths have entries by CRC too
  };

  // 2^15 slots of 16 bytes at most (512 KB), from 64, doubled when a
  // quarter are taken.
  static constexpr size_t kMaxSlots = size_t{1} << 15;
  static constexpr size_t kProbe = 8;
  // Numbers from here on are not remembered.
  static constexpr int kNumberLimit = 1 << 28;

  explicit StreamKeyTable(size_t maxSlots = kMaxSlots);

  // The first stream of the lengths of key, or null.
  Entry* FindFirst(const Key& key);
  // The entries placed by the CRC of key (equal keys), nearest first;
  // count of them, at most kProbe.
  struct Candidates {
    Entry* entries[kProbe];
    size_t count = 0;
  };
  Candidates FindByCrc(const Key& key);
  // Remembers the stream number as the first of the lengths of key.
  void AddFirst(const Key& key, int number);
  // Remembers the stream number written with key, its crc taken. same: the
  // entry (from FindByCrc) whose bytes were found equal to this stream's,
  // which it replaces; null when none was.
  void AddByCrc(const Key& key, int number, const Entry* same);
  // A stream whose bytes equal the first's takes its place.
  static void Replace(Entry& first, int number) {
    if (number > 0 && number < kNumberLimit) first.number = number;
  }
  // The CRC of a first, taken once another of its lengths came.
  static void SetCrc(Entry& entry, uint32_t crc) {
    entry.key.crc = crc;
    entry.crcKnown = 1;
  }

  size_t slotCount() const { return m_slots.size(); }
  // Forgets every stream and gives the memory back.
  void Release() {
    std::vector<Entry>().swap(m_slots);
    m_used = 0;
  }

 private:
  size_t Home(const Entry& entry) const;
  void Grow();
  void Place(const Entry& entry);

  size_t m_maxSlots;
  std::vector<Entry> m_slots;
  size_t m_used = 0;
};
