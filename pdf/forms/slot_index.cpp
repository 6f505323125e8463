#include "pdf/forms/slot_index.h"

size_t SlotIndex::Home(int number) const {
  // Numbers come nearly in order: a multiplicative hash spreads them.
  const uint32_t mixed = static_cast<uint32_t>(number) * 2654435761u;
  return mixed & (m_cells.size() - 1);
}

size_t SlotIndex::Find(int number) const {
  if (m_cells.empty() || number == kEmpty) return kNone;
  const size_t mask = m_cells.size() - 1;
  for (size_t at = Home(number);; at = (at + 1) & mask) {
    if (m_cells[at].number == number) return m_cells[at].slot;
    if (m_cells[at].number == kEmpty) return kNone;
  }
}

void SlotIndex::Set(int number, size_t slot) {
  if (number == kEmpty) return;
  // Kept at most half full, so probes stay short.
  if ((m_count + 1) * 2 > m_cells.size()) Grow();
  const size_t mask = m_cells.size() - 1;
  for (size_t at = Home(number);; at = (at + 1) & mask) {
    Cell& cell = m_cells[at];
    if (cell.number == number || cell.number == kEmpty) {
      if (cell.number == kEmpty) ++m_count;
      cell = Cell{number, static_cast<uint32_t>(slot)};
      return;
    }
  }
}

bool SlotIndex::Erase(int number) {
  if (m_cells.empty() || number == kEmpty) return false;
  const size_t mask = m_cells.size() - 1;
  size_t at = Home(number);
  while (m_cells[at].number != number) {
    if (m_cells[at].number == kEmpty) return false;
    at = (at + 1) & mask;
  }
  // The cells after it move back into the hole when their home lets them,
  // so no probe stops short of them.
  size_t hole = at;
  for (size_t next = (hole + 1) & mask; m_cells[next].number != kEmpty; next = (next + 1) & mask) {
    const size_t home = Home(m_cells[next].number);
    const bool movable =
        hole <= next ? (home <= hole || home > next) : (home <= hole && home > next);
    if (movable) {
      m_cells[hole] = m_cells[next];
      hole = next;
    }
  }
  m_cells[hole].number = kEmpty;
  --m_count;
  return true;
}

void SlotIndex::Grow() {
  std::vector<Cell> old = std::move(m_cells);
  // Small at first: every top-level field with kids has one as a set.
  m_cells.assign(old.empty() ? 8 : old.size() * 2, Cell{kEmpty, 0});
  const size_t mask = m_cells.size() - 1;
  for (const Cell& cell : old) {
    if (cell.number == kEmpty) continue;
    size_t at = Home(cell.number);
    while (m_cells[at].number != kEmpty) at = (at + 1) & mask;
    m_cells[at] = cell;
  }
}

void SlotIndex::Clear() {
  std::vector<Cell>().swap(m_cells);
  m_count = 0;
}
