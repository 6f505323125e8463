/*
 * Keeps two kinds of entry in one open-addressed array: firsts, placed by their lengths alone, and
 * entries placed by CRC and lengths. Each search walks a few slots from the home of its own kind
 * and skips entries of the other. Returned pointers lead into the array, so they hold only until
 * an insertion makes it grow.
 */
#include "pdf/write/dedup/stream_key_table.h"

#include <bit>

StreamKeyTable::StreamKeyTable(size_t maxSlots)
    : m_maxSlots(std::bit_ceil(maxSlots < kProbe ? kProbe : maxSlots)) {}

size_t StreamKeyTable::Home(const Entry& entry) const {
  const Key& key = entry.key;
  const uint64_t h =
      entry.byCrc ? (uint64_t{key.crc} << 32 | (key.dictLength ^ key.dataLength * 2654435761u)) *
                        0x9E3779B97F4A7C15ull
                  : (uint64_t{key.dictLength} << 32 | key.dataLength) * 0xC2B2AE3D27D4EB4Full;
  // The upper half of the product is used because its low bits depend only on the low bits of the
  // factors. The mask needs a non-empty table.
  return static_cast<size_t>(h >> 32) & (m_slots.size() - 1);
}

StreamKeyTable::Entry* StreamKeyTable::FindFirst(const Key& key) {
  if (m_slots.empty()) return nullptr;
  const size_t mask = m_slots.size() - 1;
  const size_t home = Home(Entry{key});
  for (size_t i = 0; i < kProbe && i < m_slots.size(); ++i) {
    Entry& entry = m_slots[(home + i) & mask];
    if (entry.number == 0) break;
    if (!entry.byCrc && entry.key.dictLength == key.dictLength &&
        entry.key.dataLength == key.dataLength)
      return &entry;
  }
  return nullptr;
}

StreamKeyTable::Candidates StreamKeyTable::FindByCrc(const Key& key) {
  Candidates found;
  if (m_slots.empty()) return found;
  const size_t mask = m_slots.size() - 1;
  Entry probe{key};
  probe.byCrc = 1;
  const size_t home = Home(probe);
  for (size_t i = 0; i < kProbe && i < m_slots.size(); ++i) {
    Entry& entry = m_slots[(home + i) & mask];
    if (entry.number == 0) break;
    if (entry.byCrc && entry.key == key) found.entries[found.count++] = &entry;
  }
  return found;
}

void StreamKeyTable::Grow() {
  std::vector<Entry> old(m_slots.empty() ? 64 : 2 * m_slots.size());
  old.swap(m_slots);
  const size_t mask = m_slots.size() - 1;
  for (const Entry& entry : old) {
    if (entry.number == 0) continue;
    size_t at = Home(entry);
    // Below the bound the table is at most a quarter full: a free slot is
    // near.
    while (m_slots[at].number != 0) at = (at + 1) & mask;
    m_slots[at] = entry;
  }
}

void StreamKeyTable::Place(const Entry& added) {
  // Growth comes before the home slot is computed, since the mask changes with the size. With 64
  // slots, 16 entries fit and the 17th doubles the table (4 * 17 > 64).
  if (m_slots.empty() || (4 * (m_used + 1) > m_slots.size() && m_slots.size() < m_maxSlots)) Grow();
  const size_t mask = m_slots.size() - 1;
  const size_t home = Home(added);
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

void StreamKeyTable::AddFirst(const Key& key, int number) {
  if (number <= 0 || number >= kNumberLimit) return;
  // The CRC is stored as 0 with crcKnown unset. Nothing here looks for an existing first of these
  // lengths, so the caller has to call FindFirst before.
  Place(Entry{Key{0, key.dictLength, key.dataLength}, number});
}

void StreamKeyTable::AddByCrc(const Key& key, int number, const Entry* same) {
  if (number <= 0 || number >= kNumberLimit) return;
  if (same) {
    // Only the number changes, as the key is equal; same must come from the array as it stands,
    // with no insertion in between.
    m_slots[static_cast<size_t>(same - m_slots.data())].number = number;
    return;
  }
  Entry added{key, number, 1, 1};
  Place(added);
}
