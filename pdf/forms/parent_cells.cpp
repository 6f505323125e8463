/*
 * A union-find over parent numbers: a cell index from CellFor stays valid across joins until
 * Clear, because Join changes only links and root numbers.
 */
#include "pdf/forms/parent_cells.h"

size_t ParentCells::Root(size_t cell) {
  while (m_cells[cell].link != cell) {
    // Pointing each visited cell at its grandparent shortens the chain for later lookups.
    m_cells[cell].link = m_cells[m_cells[cell].link].link;
    cell = m_cells[cell].link;
  }
  return cell;
}

size_t ParentCells::CellFor(int number) {
  auto it = m_cellOf.find(number);
  if (it != m_cellOf.end()) return Root(it->second);
  size_t cell = m_cells.size();
  m_cells.push_back(Cell{number, static_cast<uint32_t>(cell)});
  m_cellOf.emplace(number, cell);
  return cell;
}

void ParentCells::Join(int from, int to) {
  auto it = m_cellOf.find(from);
  if (it == m_cellOf.end() || from == to) return;
  size_t moved = Root(it->second);
  // With from forgotten, a later CellFor(from) starts a new cell instead of reaching the moved
  // children.
  m_cellOf.erase(it);
  auto target = m_cellOf.find(to);
  if (target == m_cellOf.end()) {
    m_cells[moved].number = to;
    m_cellOf.emplace(to, moved);
    return;
  }
  size_t root = Root(target->second);
  if (root != moved) m_cells[moved].link = static_cast<uint32_t>(root);
}

void ParentCells::Clear() {
  std::vector<Cell>().swap(m_cells);
  m_cellOf.clear();
}
