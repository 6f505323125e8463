// Streams written to the file in the clear, found by a cheap key: the
// lengths of their dictionary and data as written and the CRC-32 of those
// bytes. A key only names candidates: the writer compares the bytes, read
// back from the output, so no two different streams are ever joined, and
// no stream pays for a cryptographic digest (SHA-256 was a sixth of a small
// document's run with --compact; CRC-32 takes less than half of that).
// Most streams share their lengths with no other: a stream's CRC is taken
// only once another of the same lengths comes, so its entry may hold
// lengths alone until then.
//
// A key finds its entries among a few slots after the home slot of its
// lengths; once the table has grown to its bound and they are all taken,
// the newest takes the home slot, and what the table cannot hold is written
// again.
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
    int number : 31 = 0;        // output number (plain); 0: a free slot
    unsigned crcKnown : 1 = 0;  // key.crc holds the CRC; else it is 0
  };

  // 2^15 slots of 16 bytes at most (512 KB), from 64, doubled when a
  // quarter are taken.
  static constexpr size_t kMaxSlots = size_t{1} << 15;
  static constexpr size_t kProbe = 8;

  explicit StreamKeyTable(size_t maxSlots = kMaxSlots);

  // The entries of the lengths of key, nearest first, whether their CRC is
  // known or not; count of them, at most kProbe.
  struct Candidates {
    Entry* entries[kProbe];
    size_t count = 0;
  };
  Candidates Find(const Key& key);
  // Remembers the stream number written with key, whose crc counts when
  // crcKnown. same: the entry (from Find) whose bytes were found equal to
  // this stream's, which it replaces; null when none was.
  void Add(const Key& key, bool crcKnown, int number, const Entry* same);
  // The CRC of an entry (from Find) taken once another of its lengths came.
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
  size_t Home(const Key& key) const;  // of its lengths alone
  void Grow();

  size_t m_maxSlots;
  std::vector<Entry> m_slots;
  size_t m_used = 0;
};
