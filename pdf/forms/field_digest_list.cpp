#include "pdf/forms/field_digest_list.h"

uint32_t FieldDigestList::Add(const FieldDigest::Value& digest) {
  if (m_count == m_blocks.size() * kBlock) m_blocks.push_back(std::make_unique<Block>());
  const size_t id = m_count++;
  (*m_blocks[id / kBlock])[id % kBlock] = digest;
  return static_cast<uint32_t>(id);
}

void FieldDigestList::Clear() {
  std::vector<std::unique_ptr<Block>>().swap(m_blocks);
  m_count = 0;
}
