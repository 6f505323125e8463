#include "pdf/write/dedup/stream_key_table.h"

#include <bit>

StreamKeyTable::StreamKeyTable(size_t maxSlots)
    : m_maxSlots(std::bit_ceil(maxSlots < kProbe ? kProbe : maxSlots)) {}

size_t StreamKeyTable::Home(const Key& key) const {
  const uint64_t h = (uint64_t{key.dictLength} << 32 | key.dataLength) * 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(h >> 32) & (m_slots.size() - 1);
}

StreamKeyTable::Candidates StreamKeyTable::Find(const Key& key) {
  Candidates found;
  if (m_slots.empty()) return found;
  const size_t mask = m_slots.size() - 1;
  const size_t home = Home(key);
  for (size_t i = 0; i < kProbe && i < m_slots.size(); ++i) {
    Entry& entry = m_slots[(home + i) & mask];
    if (entry.number == 0) break;
    if (entry.key.dictLength == key.dictLength && entry.key.dataLength == key.dataLength)
      found.entries[found.count++] = &entry;
  }
  return found;
}

void StreamKeyTable::Grow() {
  std::vector<Entry> old(m_slots.empty() ? 64 : 2 * m_slots.size());
  old.swap(m_slots);
  const size_t mask = m_slots.size() - 1;
  for (const Entry& entry : old) {
    if (entry.number == 0) continue;
    size_t at = Home(entry.key);
    // Below the bound the table is at most a quarter full: a free slot is
    // near.
    while (m_slots[at].number != 0) at = (at + 1) & mask;
    m_slots[at] = entry;
  }
}

void StreamKeyTable::Add(const Key& key, bool crcKnown, int number, const Entry* same) {
  if (number <= 0) return;
  Entry added{crcKnown ? key : Key{0, key.dictLength, key.dataLength}, number, crcKnown ? 1u : 0u};
  if (same) {
    Entry& entry = m_slots[static_cast<size_t>(same - m_slots.data())];
    entry = added;
    return;
  }
  if (m_slots.empty() || (4 * (m_used + 1) > m_slots.size() && m_slots.size() < m_maxSlots)) Grow();
  const size_t mask = m_slots.size() - 1;
  const size_t home = Home(key);
  for (size_t i = 0; i < kProbe && i < m_slots.size(); ++i) {
    Entry& entry = m_slots[(home + i) & mask];
    if (entry.number == 0) {
      entry = added;
      ++m_used;
      return;
    }
  }
  m_slots[home] = added;
}
