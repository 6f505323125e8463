// Which output object was written with a given digest, in a table of fixed
// size: a digest finds its place among a few slots after its home slot; when
// they are all taken the newest digest takes the home slot, so what the
// table cannot hold is simply written again. Nothing grows with the output.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pdf/write/dedup/object_digest.h"

class ObjectDigestTable {
 public:
  // 2^15 slots of 20 bytes: 640 KB, taken when the first digest is added.
  static constexpr size_t kDefaultSlots = size_t{1} << 15;
  // The first 128 bits of the digest are kept: a false match stays out of
  // reach, and the table holds twice the objects in the same room.
  static constexpr size_t kKeptBytes = 16;
  static constexpr size_t kProbe = 8;

  explicit ObjectDigestTable(size_t slots = kDefaultSlots);

  // The output number (plain) written with digest; 0 when none is known.
  int Find(const ObjectDigest::Value& digest) const;
  // Remembers number (plain, above 0) for digest.
  void Add(const ObjectDigest::Value& digest, int number);

  size_t slotCount() const { return m_slotCount; }
  // Forgets every digest and gives the slots' memory back.
  void Release() { std::vector<Slot>().swap(m_slots); }

 private:
  struct Slot {
    std::array<unsigned char, kKeptBytes> digest;
    int number = 0;  // 0: empty
  };
  static bool Same(const Slot& slot, const ObjectDigest::Value& digest);

  size_t Home(const ObjectDigest::Value& digest) const;

  size_t m_slotCount;
  std::vector<Slot> m_slots;
};
