#include "pdf/write/dedup/object_digest_table.h"

#include <bit>
#include <cstring>

ObjectDigestTable::ObjectDigestTable(size_t slots)
    : m_slotCount(std::bit_ceil(slots < 1 ? 1 : slots)) {}

size_t ObjectDigestTable::Home(const ObjectDigest::Value& digest) const {
  // The digest's bytes are as good as random: its first eight pick the slot.
  uint64_t h = 0;
  for (int i = 0; i < 8; ++i) h = h << 8 | digest[static_cast<size_t>(i)];
  return static_cast<size_t>(h) & (m_slotCount - 1);
}

bool ObjectDigestTable::Same(const Slot& slot, const ObjectDigest::Value& digest) {
  return std::memcmp(slot.digest.data(), digest.data(), kKeptBytes) == 0;
}

size_t ObjectDigestTable::CellOf(size_t index) const {
  // Slot indexes are spread by a multiplicative hash; the first free cell
  // or the index's own ends the walk.
  const size_t mask = m_cells.size() - 1;
  size_t at = static_cast<size_t>((uint64_t{index} * 0x9E3779B97F4A7C15ull) >> 32) & mask;
  while (m_cells[at].index != 0 && m_cells[at].index != index + 1) at = (at + 1) & mask;
  return at;
}

const ObjectDigestTable::Slot* ObjectDigestTable::At(size_t index) const {
  if (!m_slots.empty()) return m_slots[index].number != 0 ? &m_slots[index] : nullptr;
  if (m_cells.empty()) return nullptr;
  const Cell& cell = m_cells[CellOf(index)];
  return cell.index != 0 ? &cell.slot : nullptr;
}

void ObjectDigestTable::GrowCells() {
  std::vector<Cell> old(m_cells.empty() ? 64 : 2 * m_cells.size());
  old.swap(m_cells);
  for (const Cell& cell : old)
    if (cell.index != 0) m_cells[CellOf(cell.index - 1)] = cell;
}

void ObjectDigestTable::Take(size_t index, const ObjectDigest::Value& digest, int number) {
  Slot* slot = nullptr;
  if (m_slots.empty() && m_taken + 1 > m_slotCount / 64) {
    // Enough slots taken that the whole table costs less than their index.
    m_slots.resize(m_slotCount);
    for (const Cell& cell : m_cells)
      if (cell.index != 0) m_slots[cell.index - 1] = cell.slot;
    std::vector<Cell>().swap(m_cells);
  }
  if (!m_slots.empty()) {
    slot = &m_slots[index];
  } else {
    if (2 * (m_taken + 1) > m_cells.size()) GrowCells();
    Cell& cell = m_cells[CellOf(index)];
    cell.index = static_cast<uint32_t>(index + 1);
    slot = &cell.slot;
    ++m_taken;
  }
  std::memcpy(slot->digest.data(), digest.data(), kKeptBytes);
  slot->number = number;
}

int ObjectDigestTable::Find(const ObjectDigest::Value& digest) const {
  const size_t home = Home(digest);
  for (size_t i = 0; i < kProbe && i < m_slotCount; ++i) {
    const Slot* slot = At((home + i) & (m_slotCount - 1));
    if (!slot) return 0;
    if (Same(*slot, digest)) return slot->number;
  }
  return 0;
}

void ObjectDigestTable::Add(const ObjectDigest::Value& digest, int number) {
  if (number <= 0) return;
  const size_t home = Home(digest);
  for (size_t i = 0; i < kProbe && i < m_slotCount; ++i) {
    const size_t index = (home + i) & (m_slotCount - 1);
    Slot* slot = At(index);
    if (!slot) {
      Take(index, digest, number);
      return;
    }
    if (Same(*slot, digest)) {
      slot->number = number;
      return;
    }
  }
  // Every slot within reach is taken, the home slot among them.
  Slot* slot = At(home);
  std::memcpy(slot->digest.data(), digest.data(), kKeptBytes);
  slot->number = number;
}

void ObjectDigestTable::Release() {
  std::vector<Slot>().swap(m_slots);
  std::vector<Cell>().swap(m_cells);
  m_taken = 0;
}
