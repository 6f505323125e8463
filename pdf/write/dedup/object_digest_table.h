// Which output object was written with a given digest, in a table of fixed
// size: a digest finds its place among a few slots after its home slot; when
// they are all taken the newest digest takes the home slot, so what the
// table cannot hold is simply written again. Nothing grows with the output.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/page_block.h"
#include "pdf/write/dedup/object_digest.h"

class ObjectDigestTable {
 public:
  // 2^15 slots of 20 bytes: 640 KB, taken when the first digest is added,
  // in pages that become resident as slots in them are filled.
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
  void Release() { m_slots = PageBlock(); }

 private:
  // A slot is the kept bytes of a digest, then its number (0: empty), in
  // the byte order of the machine.
  static constexpr size_t kSlotBytes = kKeptBytes + sizeof(int32_t);

  unsigned char* SlotAt(size_t index) const { return m_slots.data() + index * kSlotBytes; }
  static int NumberIn(const unsigned char* slot);
  static void Fill(unsigned char* slot, const ObjectDigest::Value& digest, int number);
  static bool Same(const unsigned char* slot, const ObjectDigest::Value& digest);

  size_t Home(const ObjectDigest::Value& digest) const;

  size_t m_slotCount;
  PageBlock m_slots;
};
