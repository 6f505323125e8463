// Which field each child of the form belongs to while the inputs are
// copied. Every child names its parent through a cell; when a field takes
// another number, or same-name fields unite in one, the cells of their
// numbers move or join, so the change costs the same whatever the number of
// their children. A root cell holds the number its children's /Parent
// takes at close.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class ParentCells {
 public:
  // The cell of a parent number, made when the number has none.
  size_t CellFor(int number);
  // The parent number that a cell's children have now.
  int NumberOf(size_t cell) { return m_cells[Root(cell)].number; }
  // The children of from are the children of to from now on.
  void Join(int from, int to);
  void Clear();

 private:
  size_t Root(size_t cell);

  // Every top-level field of every copy has had a cell by close: eight
  // bytes each.
  struct Cell {
    int number;     // the parent's number, for a cell that is a root
    uint32_t link;  // itself for a root, else the cell it joined
  };
  std::vector<Cell> m_cells;
  std::unordered_map<int, size_t> m_cellOf;
};
