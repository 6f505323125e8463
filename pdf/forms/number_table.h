// A number-to-slot table over the output's object numbers. They are dense
// and come nearly in order, so the table is an array indexed by the number,
// in blocks made as numbers reach them: three bytes a number, and no old
// and new array alive at once while it grows, where a hash table of a
// hundred thousand numbers doubles through megabytes. Numbers far outside
// the output's range, and slots too large for a cell, go to a small hash
// table beside it. The width of a cell is the table's: two bytes where
// the slots are few (the kid listing's field indexes), three where they
// are the form's entries.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/forms/slot_index.h"

template <size_t kCellBytes>
class BasicNumberTable {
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
  // A cell holds the slot plus one in kCellBytes bytes, low byte first;
  // zero is none, and kFar sends the number to the hash table. A form's
  // slots stay far below that, and a fourth byte for each of the output's
  // numbers would be a quarter of the table.
  static_assert(kCellBytes == 2 || kCellBytes == 3, "a cell is two or three bytes");
  static constexpr uint32_t kFar = (uint32_t{1} << (8 * kCellBytes)) - 1;
  using Block = std::array<uint8_t, kBlock * kCellBytes>;
  static bool Direct(int number) { return number >= 0 && number < kDirectLimit; }
  static uint32_t CellAt(const Block& block, size_t at) {
    const uint8_t* cell = block.data() + at * kCellBytes;
    uint32_t value = uint32_t{cell[0]} | uint32_t{cell[1]} << 8;
    if constexpr (kCellBytes == 3) value |= uint32_t{cell[2]} << 16;
    return value;
  }
  static void SetCell(Block& block, size_t at, uint32_t value) {
    uint8_t* cell = block.data() + at * kCellBytes;
    cell[0] = static_cast<uint8_t>(value);
    cell[1] = static_cast<uint8_t>(value >> 8);
    if constexpr (kCellBytes == 3) cell[2] = static_cast<uint8_t>(value >> 16);
  }

  std::vector<std::unique_ptr<Block>> m_blocks;
  // The numbers whose slot is in a cell.
  size_t m_count = 0;
  SlotIndex m_far;
};

using NumberTable = BasicNumberTable<3>;
extern template class BasicNumberTable<2>;
extern template class BasicNumberTable<3>;
