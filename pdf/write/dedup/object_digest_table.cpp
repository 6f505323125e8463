/*
 * Maps the digest of a written object to its output number in a fixed array of packed slots.
 * Lookup and insertion walk the same short run of slots from the digest's home, wrapping at the
 * end, so a lookup may stop at the first empty slot. Single slots are overwritten but never
 * emptied, which keeps that stop valid.
 */
#include "pdf/write/dedup/object_digest_table.h"

#include <bit>
#include <cstring>

ObjectDigestTable::ObjectDigestTable(size_t slots)
    : m_slotCount(std::bit_ceil(slots < 1 ? 1 : slots)) {}

size_t ObjectDigestTable::Home(const ObjectDigest::Value& digest) const {
  // The digest's bytes are as good as random: its first eight pick the slot.
  uint64_t h = 0;
  // The first byte ends up highest, so the slot comes from bytes 6 and 7: with 32768 slots, 0x81
  // and 0x02 there give 0x8102 & 0x7FFF, slot 258.
  for (int i = 0; i < 8; ++i) h = h << 8 | digest[static_cast<size_t>(i)];
  return static_cast<size_t>(h) & (m_slotCount - 1);
}

int ObjectDigestTable::NumberIn(const unsigned char* slot) {
  int32_t number = 0;
  std::memcpy(&number, slot + kKeptBytes, sizeof number);
  return number;
}

void ObjectDigestTable::Fill(unsigned char* slot, const ObjectDigest::Value& digest, int number) {
  const int32_t stored = number;
  std::memcpy(slot, digest.data(), kKeptBytes);
  std::memcpy(slot + kKeptBytes, &stored, sizeof stored);
}

bool ObjectDigestTable::Same(const unsigned char* slot, const ObjectDigest::Value& digest) {
  return std::memcmp(slot, digest.data(), kKeptBytes) == 0;
}

int ObjectDigestTable::Find(const ObjectDigest::Value& digest) const {
  if (!m_slots) return 0;
  const size_t home = Home(digest);
  for (size_t i = 0; i < kProbe && i < m_slotCount; ++i) {
    const unsigned char* slot = SlotAt((home + i) & (m_slotCount - 1));
    const int number = NumberIn(slot);
    if (number == 0) return 0;
    if (Same(slot, digest)) return number;
  }
  return 0;
}

void ObjectDigestTable::Add(const ObjectDigest::Value& digest, int number) {
  if (number <= 0) return;
  if (!m_slots) {
    // Without memory for the table nothing is written once for several.
    m_slots = PageBlock(m_slotCount * kSlotBytes, PageBlock::Pages::OnFirstWrite);
    if (!m_slots) return;
  }
  const size_t home = Home(digest);
  for (size_t i = 0; i < kProbe && i < m_slotCount; ++i) {
    unsigned char* slot = SlotAt((home + i) & (m_slotCount - 1));
    // A digest already in the run gets the newer number in its own slot instead of taking a second
    // one.
    if (NumberIn(slot) == 0 || Same(slot, digest)) {
      Fill(slot, digest, number);
      return;
    }
  }
  Fill(SlotAt(home), digest, number);
}
