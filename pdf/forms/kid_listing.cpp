/*
 * Answers whether a field lists a kid already by comparing the id stored for the kid's number with
 * that of the field's index.
 */
#include "pdf/forms/kid_listing.h"

KidListing::Index* KidListing::Find(const FieldHolder* field) {
  if (m_indexes.empty()) return nullptr;
  auto it = m_indexes.find(field);
  return it == m_indexes.end() ? nullptr : &it->second;
}

KidListing::Index& KidListing::Make(const FieldHolder* field) {
  Index& index = m_indexes[field];
  index = Index();
  index.id = m_next++;
  return index;
}

// If index 0 marked kid 12 first, index 1 records 12 in its own shared set.
bool KidListing::Mark(Index& index, int number) {
  const size_t owner = m_owner.Find(number);
  if (owner == index.id) return false;
  if (owner == SlotIndex::kNone) {
    m_owner.Set(number, index.id);
    return true;
  }
  if (!index.shared) index.shared = std::make_unique<SlotIndex>();
  if (index.shared->Contains(number)) return false;
  index.shared->Set(number, 0);
  return true;
}

void KidListing::Unmark(const Index& index, int number) {
  if (m_owner.Find(number) == index.id) m_owner.Erase(number);
}

// Table entries with the old id remain; ids are not reused before Clear, so no later index
// mistakes them for its own.
void KidListing::Forget(const FieldHolder* field) {
  if (!m_indexes.empty()) m_indexes.erase(field);
}

void KidListing::Clear() {
  m_owner.Clear();
  m_indexes.clear();
  m_next = 0;
}
