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

int ObjectDigestTable::Find(const ObjectDigest::Value& digest) const {
  if (m_slots.empty()) return 0;
  const size_t home = Home(digest);
  for (size_t i = 0; i < kProbe && i < m_slotCount; ++i) {
    const Slot& slot = m_slots[(home + i) & (m_slotCount - 1)];
    if (slot.number == 0) return 0;
    if (Same(slot, digest)) return slot.number;
  }
  return 0;
}

void ObjectDigestTable::Add(const ObjectDigest::Value& digest, int number) {
  if (number <= 0) return;
  if (m_slots.empty()) m_slots.resize(m_slotCount);
  const size_t home = Home(digest);
  for (size_t i = 0; i < kProbe && i < m_slotCount; ++i) {
    Slot& slot = m_slots[(home + i) & (m_slotCount - 1)];
    if (slot.number == 0 || Same(slot, digest)) {
      std::memcpy(slot.digest.data(), digest.data(), kKeptBytes);
      slot.number = number;
      return;
    }
  }
  std::memcpy(m_slots[home].digest.data(), digest.data(), kKeptBytes);
  m_slots[home].number = number;
}
