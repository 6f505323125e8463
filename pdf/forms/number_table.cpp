/*
 * A number's place is found by division: number / kBlock picks the block and the remainder its
 * cell, so 5000 is cell 904 of block 1. Find, Set and Erase share this path, and Find and Erase
 * take a missing block as no slot. Numbers outside the direct range go straight to m_far, while a
 * kFar cell marks a direct number whose slot is kept there.
 */
#include "pdf/forms/number_table.h"

template <size_t kCellBytes>
size_t BasicNumberTable<kCellBytes>::Find(int number) const {
  if (!Direct(number)) return m_far.Find(number);
  const size_t at = static_cast<size_t>(number);
  const size_t block = at / kBlock;
  if (block >= m_blocks.size() || !m_blocks[block]) return kNone;
  const uint32_t cell = CellAt(*m_blocks[block], at % kBlock);
  if (cell == kFar) return m_far.Find(number);
  return cell == 0 ? kNone : static_cast<size_t>(cell - 1);
}

template <size_t kCellBytes>
void BasicNumberTable<kCellBytes>::Set(int number, size_t slot) {
  if (!Direct(number)) {
    m_far.Set(number, slot);
    return;
  }
  const size_t at = static_cast<size_t>(number);
  const size_t block = at / kBlock;
  if (block >= m_blocks.size()) m_blocks.resize(block + 1);
  if (!m_blocks[block]) m_blocks[block] = std::make_unique<Block>(Block{});
  Block& cells = *m_blocks[block];
  const uint32_t old = CellAt(cells, at % kBlock);
  // With two-byte cells kFar is 65535: slot 65533 is stored as 65534, and slot 65534 already goes
  // to m_far.
  if (slot + 1 < kFar) {
    if (old == kFar) m_far.Erase(number);
    if (old == 0 || old == kFar) ++m_count;
    SetCell(cells, at % kBlock, static_cast<uint32_t>(slot + 1));
    return;
  }
  // m_far counts the number from here on; left in m_count as well, it would be counted twice by
  // size().
  if (old != 0 && old != kFar) --m_count;
  SetCell(cells, at % kBlock, kFar);
  m_far.Set(number, slot);
}

template <size_t kCellBytes>
bool BasicNumberTable<kCellBytes>::Erase(int number) {
  if (!Direct(number)) return m_far.Erase(number);
  const size_t at = static_cast<size_t>(number);
  const size_t block = at / kBlock;
  if (block >= m_blocks.size() || !m_blocks[block]) return false;
  Block& cells = *m_blocks[block];
  const uint32_t cell = CellAt(cells, at % kBlock);
  if (cell == 0) return false;
  SetCell(cells, at % kBlock, 0);
  if (cell == kFar) return m_far.Erase(number);
  --m_count;
  return true;
}

template <size_t kCellBytes>
void BasicNumberTable<kCellBytes>::Clear() {
  std::vector<std::unique_ptr<Block>>().swap(m_blocks);
  m_count = 0;
  m_far.Clear();
}

template class BasicNumberTable<2>;
template class BasicNumberTable<3>;
