// A number-to-slot table over the output's object numbers. They are dense
// and come nearly in order, so the table is an array indexed by the number,
// in blocks made as numbers reach them: four bytes a number, and no old
// and new array alive at once while it grows, where a hash table of a
// hundred thousand numbers doubles through megabytes. Numbers far outside
// the output's range go to a small hash table beside it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/forms/slot_index.h"

class NumberTable {
 public:
  static constexpr size_t kNone = SlotIndex::kNone;
  static constexpr size_t kBlock = 4096;
  // Numbers from 0 below this are kept in blocks.
  static constexpr int64_t kDirectLimit = int64_t{1} << 26;

  // The slot filed under number, kNone when there is none.
  size_t Find(int number) const;
  bool Contains(int number) const { return Find(number) != kNone; }
  // Files number under slot (below UINT32_MAX), replacing the slot it had;
  // INT_MIN is no number, as in SlotIndex.
  void Set(int number, size_t slot);
  // False when number had no slot.
  bool Erase(int number);
  size_t size() const { return m_count + m_far.size(); }
  void Clear();

 private:
  // A cell holds the slot plus one; zero is none.
  using Block = std::array<uint32_t, kBlock>;
  static bool Direct(int number) { return number >= 0 && number < kDirectLimit; }

  std::vector<std::unique_ptr<Block>> m_blocks;
  size_t m_count = 0;
  SlotIndex m_far;
};
