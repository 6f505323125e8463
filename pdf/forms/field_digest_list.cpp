/*
 * Stores digests in blocks and returns the existing id for one still among its set's recent ways.
 * A repeat that has dropped out gets a new id, so different ids do not prove different digests.
 */
#include "pdf/forms/field_digest_list.h"

uint32_t FieldDigestList::Add(const FieldDigest::Value& digest) {
  if (!m_recent) m_recent = std::make_unique<std::array<Ways, kRecentSets>>();
  std::array<uint32_t, kRecentWays>& ways = (*m_recent)[RecentSet(digest)].ids;
  size_t way = 0;
  for (; way < kRecentWays && ways[way] != 0; ++way)
    if (At(ways[way] - 1) == digest) return ways[way] - 1;
  // A full set gives up its oldest way: the others move down by one.
  if (way == kRecentWays) {
    for (size_t i = 1; i < kRecentWays; ++i) ways[i - 1] = ways[i];
    way = kRecentWays - 1;
  }
  if (m_count == m_blocks.size() * kBlock) m_blocks.push_back(std::make_unique<Block>());
  const size_t id = m_count++;
  (*m_blocks[id / kBlock])[id % kBlock] = digest;
  // Kept plus one, since 0 marks a free way: id 0 is stored as 1.
  ways[way] = static_cast<uint32_t>(id + 1);
  return static_cast<uint32_t>(id);
}

void FieldDigestList::Clear() {
  std::vector<std::unique_ptr<Block>>().swap(m_blocks);
  m_count = 0;
  m_recent.reset();
}
