// A set of the output's object numbers, one bit a number. They are dense
// and come nearly in order, so the bits lie in blocks indexed by the
// number, made as numbers reach them; numbers far outside the output's
// range go to a small hash table beside them. The form asks of every
// object it meets whether it filed it already: a bit answers that where a
// slot of three bytes did.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/forms/slot_index.h"

class NumberSet {
 public:
  static constexpr size_t kBlock = 4096;
  // Numbers from 0 below this are kept in blocks.
  static constexpr int64_t kDirectLimit = int64_t{1} << 26;

  bool Contains(int number) const;
  // False when number was in the set already.
  bool Insert(int number);
  size_t size() const { return m_count + m_far.size(); }
  void Clear();

 private:
  using Block = std::array<uint64_t, kBlock / 64>;
  static bool Direct(int number) { return number >= 0 && number < kDirectLimit; }

  std::vector<std::unique_ptr<Block>> m_blocks;
  // The numbers whose bit is set.
  size_t m_count = 0;
  // Used as a set: every slot is 0.
  SlotIndex m_far;
};
