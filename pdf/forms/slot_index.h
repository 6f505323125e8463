// Where each entry of the form lies in its list, by output number. A form
// of many inputs files hundreds of thousands of entries: the index is one
// open-addressed table of number and slot, eight bytes a cell, instead of a
// node a number.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

class SlotIndex {
 public:
  static constexpr size_t kNone = SIZE_MAX;

  // The slot filed under number, kNone when there is none.
  size_t Find(int number) const;
  bool Contains(int number) const { return Find(number) != kNone; }
  // Files number under slot, replacing the slot it had.
  void Set(int number, size_t slot);
  // False when number had no slot.
  bool Erase(int number);
  size_t size() const { return m_count; }
  void Clear();

 private:
  struct Cell {
    int number;
    uint32_t slot;
  };
  static constexpr int kEmpty = INT_MIN;

  size_t Home(int number) const;
  void Grow();

  std::vector<Cell> m_cells;  // a power of two of them, or none
  size_t m_count = 0;
};
