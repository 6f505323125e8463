/*
 * Numbers distinct texts from 0 up, their bytes appended to one string and their spans to a list.
 * Intern and Contains follow the same probe path from the hash. Grow rebuilds only the slots, so a
 * number stays good until Clear.
 */
#include "pdf/forms/field_name_pool.h"

uint32_t FieldNamePool::DefaultHash(std::string_view text) {
  // FNV-1a: names are short, and the table only needs them spread.
  uint32_t hash = 2166136261u;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 16777619u;
  }
  return hash;
}

uint32_t FieldNamePool::Intern(std::string_view text) {
  // Kept under three quarters full, so a probe ends at an empty slot.
  if ((m_spans.size() + 1) * 4 > m_slots.size() * 3) Grow();
  const uint32_t hash = m_hash(text);
  const size_t mask = m_slots.size() - 1;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    const uint32_t id = m_slots[at];
    if (id == kEmpty) {
      const uint32_t added = static_cast<uint32_t>(m_spans.size());
      m_spans.push_back(
          Span{static_cast<uint32_t>(m_texts.size()), static_cast<uint32_t>(text.size()), hash});
      m_texts.append(text);
      m_slots[at] = added;
      return added;
    }
    if (m_spans[id].hash == hash && Text(id) == text) return id;
  }
}

bool FieldNamePool::Contains(std::string_view text) const {
  // Before the first Intern there are no slots, and the probe would read past an empty table.
  if (m_slots.empty()) return false;
  const uint32_t hash = m_hash(text);
  const size_t mask = m_slots.size() - 1;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    const uint32_t id = m_slots[at];
    if (id == kEmpty) return false;
    if (m_spans[id].hash == hash && Text(id) == text) return true;
  }
}

std::string_view FieldNamePool::Text(uint32_t id) const {
  if (id >= m_spans.size()) return {};
  const Span& span = m_spans[id];
  // The view points into m_texts, so an Intern that adds a text may leave it dangling.
  return std::string_view(m_texts).substr(span.offset, span.length);
}

void FieldNamePool::Grow() {
  // 64 slots take 48 texts: for the 49th, 49 * 4 = 196 exceeds 64 * 3 = 192, and they double to
  // 128.
  std::vector<uint32_t> slots(m_slots.empty() ? 64 : m_slots.size() * 2, kEmpty);
  const size_t mask = slots.size() - 1;
  for (uint32_t id = 0; id < m_spans.size(); ++id) {
    size_t at = m_spans[id].hash & mask;
    while (slots[at] != kEmpty) at = (at + 1) & mask;
    slots[at] = id;
  }
  m_slots = std::move(slots);
}

void FieldNamePool::Clear() {
  std::string().swap(m_texts);
  std::vector<Span>().swap(m_spans);
  std::vector<uint32_t>().swap(m_slots);
}
