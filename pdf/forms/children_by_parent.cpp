/*
 * Finds a parent's slots by binary search in the sorted runs, then in the map of later ones; Take
 * hands both out once.
 */
#include "pdf/forms/children_by_parent.h"

#include <algorithm>

const ChildrenByParent::Run* ChildrenByParent::Find(int parent) const {
  auto it = std::lower_bound(m_runs.begin(), m_runs.end(), parent,
                             [](const Run& run, int number) { return run.parent < number; });
  if (it == m_runs.end() || it->parent != parent) return nullptr;
  if (m_taken[static_cast<size_t>(it - m_runs.begin())]) return nullptr;
  return &*it;
}

bool ChildrenByParent::Take(int parent, std::vector<uint32_t>& slots) {
  slots.clear();
  bool had = false;
  if (const Run* run = Find(parent)) {
    had = true;
    for (uint32_t slot = run->begin; slot < run->end; ++slot) slots.push_back(slot);
    // Marked instead of erased, so no other run moves; Find then skips it, and slots added later
    // can still be taken.
    m_taken[static_cast<size_t>(run - m_runs.data())] = true;
  }
  if (auto it = m_added.find(parent); it != m_added.end()) {
    had = true;
    slots.insert(slots.end(), it->second.begin(), it->second.end());
    m_added.erase(it);
  }
  return had;
}

void ChildrenByParent::Clear() {
  // Swapping with an empty vector gives the memory back, which clear() need not do.
  std::vector<Run>().swap(m_runs);
  std::vector<bool>().swap(m_taken);
  m_added.clear();
}
