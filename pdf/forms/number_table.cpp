#include "pdf/forms/number_table.h"

size_t NumberTable::Find(int number) const {
  if (!Direct(number)) return m_far.Find(number);
  const size_t at = static_cast<size_t>(number);
  const size_t block = at / kBlock;
  if (block >= m_blocks.size() || !m_blocks[block]) return kNone;
  const uint32_t cell = (*m_blocks[block])[at % kBlock];
  return cell == 0 ? kNone : static_cast<size_t>(cell - 1);
}

void NumberTable::Set(int number, size_t slot) {
  if (!Direct(number)) {
    m_far.Set(number, slot);
    return;
  }
  const size_t at = static_cast<size_t>(number);
  const size_t block = at / kBlock;
  if (block >= m_blocks.size()) m_blocks.resize(block + 1);
  if (!m_blocks[block]) m_blocks[block] = std::make_unique<Block>(Block{});
  uint32_t& cell = (*m_blocks[block])[at % kBlock];
  if (cell == 0) ++m_count;
  cell = static_cast<uint32_t>(slot + 1);
}

bool NumberTable::Erase(int number) {
  if (!Direct(number)) return m_far.Erase(number);
  const size_t at = static_cast<size_t>(number);
  const size_t block = at / kBlock;
  if (block >= m_blocks.size() || !m_blocks[block]) return false;
  uint32_t& cell = (*m_blocks[block])[at % kBlock];
  if (cell == 0) return false;
  cell = 0;
  --m_count;
  return true;
}

void NumberTable::Clear() {
  std::vector<std::unique_ptr<Block>>().swap(m_blocks);
  m_count = 0;
  m_far.Clear();
}
