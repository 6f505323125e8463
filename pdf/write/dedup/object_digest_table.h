// Which output object was written with a given digest, in a table of fixed
// size: a digest finds its place among a few slots after its home slot; when
// they are all taken the newest digest takes the home slot, so what the
// table cannot hold is simply written again. Nothing grows with the output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pdf/write/dedup/object_digest.h"

class ObjectDigestTable {
 public:
  // 2^16 slots of 36 bytes: 2.4 MB, taken when the first digest is added.
  static constexpr size_t kDefaultSlots = size_t{1} << 16;
  static constexpr size_t kProbe = 8;

  explicit ObjectDigestTable(size_t slots = kDefaultSlots);

  // The output number (plain) written with digest; 0 when none is known.
  int Find(const ObjectDigest::Value& digest) const;
  // Remembers number (plain, above 0) for digest.
  void Add(const ObjectDigest::Value& digest, int number);

  size_t slotCount() const { return m_slotCount; }

 private:
  struct Slot {
    ObjectDigest::Value digest;
    int number = 0;  // 0: empty
  };

  size_t Home(const ObjectDigest::Value& digest) const;

  size_t m_slotCount;
  std::vector<Slot> m_slots;
};
