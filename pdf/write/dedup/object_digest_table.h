// Which output object was written with a given digest, in a table of fixed
// size: a digest finds its place among a few slots after its home slot; when
// they are all taken the newest digest takes the home slot, so what the
// table cannot hold is simply written again. Nothing grows with the output.
//
// While few slots are taken they are kept by their index in a small table
// of their own, the same slots at the same places: a run that adds a few
// hundred digests does not clear and touch the whole table, which took a
// small document's run a fifteenth of its time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "pdf/write/dedup/object_digest.h"

class ObjectDigestTable {
 public:
  // 2^15 slots of 20 bytes: 640 KB, taken once more than a 64th of them
  // are in use.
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
  // Whether the slots are laid out whole (else by index, while few are
  // taken).
  bool dense() const { return !m_slots.empty(); }
  // Forgets every digest and gives the slots' memory back.
  void Release();

 private:
  struct Slot {
    std::array<unsigned char, kKeptBytes> digest;
    int number = 0;  // 0: empty
  };
  // A taken slot while the table is sparse.
  struct Cell {
    uint32_t index = 0;  // the slot's index + 1; 0: a free cell
    Slot slot;
  };
  static bool Same(const Slot& slot, const ObjectDigest::Value& digest);

  size_t Home(const ObjectDigest::Value& digest) const;
  // The slot at index; null when it is empty.
  const Slot* At(size_t index) const;
  Slot* At(size_t index) { return const_cast<Slot*>(std::as_const(*this).At(index)); }
  // Takes the empty slot at index.
  void Take(size_t index, const ObjectDigest::Value& digest, int number);
  size_t CellOf(size_t index) const;
  void GrowCells();

  size_t m_slotCount;
  std::vector<Slot> m_slots;  // all of them, once dense
  std::vector<Cell> m_cells;  // open addressing by slot index, at most half full
  size_t m_taken = 0;         // slots taken while sparse
};
