/*
 * Finds a number by block, word and bit: 5000 lies in block 1 at bit 904, which is bit 8 of word
 * 14.
 */
#include "pdf/forms/number_set.h"

bool NumberSet::Contains(int number) const {
  if (!Direct(number)) return m_far.Contains(number);
  const size_t at = static_cast<size_t>(number);
  const size_t block = at / kBlock;
  // A block never made means that none of its numbers was inserted.
  if (block >= m_blocks.size() || !m_blocks[block]) return false;
  const size_t bit = at % kBlock;
  return ((*m_blocks[block])[bit / 64] >> (bit % 64) & 1) != 0;
}

bool NumberSet::Insert(int number) {
  if (!Direct(number)) {
    if (m_far.Contains(number)) return false;
    m_far.Set(number, 0);
    return true;
  }
  const size_t at = static_cast<size_t>(number);
  const size_t block = at / kBlock;
  if (block >= m_blocks.size()) m_blocks.resize(block + 1);
  // Block{} zeroes the bits, so a new block starts out empty.
  if (!m_blocks[block]) m_blocks[block] = std::make_unique<Block>(Block{});
  const size_t bit = at % kBlock;
  uint64_t& word = (*m_blocks[block])[bit / 64];
  const uint64_t mask = uint64_t{1} << (bit % 64);
  if (word & mask) return false;
  word |= mask;
  // Counts direct numbers only; size() adds those in m_far.
  ++m_count;
  return true;
}

void NumberSet::Clear() {
  std::vector<std::unique_ptr<Block>>().swap(m_blocks);
  m_count = 0;
  m_far.Clear();
}
