// The slots of the same-name merge's children by parent number, for one
// pass. The pass sorts the children by parent first, so the slots of one
// parent lie together: each parent is one run of the list, a number and
// where its run begins and ends, twelve bytes a parent instead of a vector
// of slots.
// The slots a pass gives a parent later (a run that moved, a new field,
// a parent met out of order) wait beside the runs. A slot may be stale:
// its entry may have moved on since, and each use checks its /Parent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class ChildrenByParent {
 public:
  // Starts a pass over a list of this many slots, whose parents come from
  // parentAt (slot to parent number; false for an empty slot).
  template <typename ParentAt>
  void Index(size_t slots, ParentAt parentAt) {
    Clear();
    for (size_t slot = 0; slot < slots; ++slot) {
      int parent = 0;
      if (!parentAt(slot, parent)) continue;
      const auto at = static_cast<uint32_t>(slot);
      if (!m_runs.empty() && m_runs.back().parent == parent && m_runs.back().end == at) {
        ++m_runs.back().end;
      } else if (m_runs.empty() || m_runs.back().parent < parent) {
        m_runs.push_back(Run{parent, at, at + 1});
      } else {
        // Out of order (the list was not sorted by these numbers): kept
        // like a slot given later, so the runs stay sorted.
        m_added[parent].push_back(at);
      }
    }
    m_taken.assign(m_runs.size(), false);
  }
  // Files slot under parent, after the slots it has.
  void Add(int parent, uint32_t slot) { m_added[parent].push_back(slot); }
  // Calls visit(slot) for each slot filed under parent, in the order filed.
  template <typename Visit>
  void ForEach(int parent, Visit visit) const {
    if (const Run* run = Find(parent))
      for (uint32_t slot = run->begin; slot < run->end; ++slot) visit(slot);
    if (auto it = m_added.find(parent); it != m_added.end())
      for (uint32_t slot : it->second) visit(slot);
  }
  // Takes the slots filed under parent out, in the order filed; false
  // when parent has none filed.
  bool Take(int parent, std::vector<uint32_t>& slots);
  void Clear();

 private:
  struct Run {
    int parent;
    uint32_t begin;
    uint32_t end;
  };
  const Run* Find(int parent) const;

  // Sorted by parent, each parent once.
  std::vector<Run> m_runs;
  // Runs taken out by Take.
  std::vector<bool> m_taken;
  std::unordered_map<int, std::vector<uint32_t>> m_added;
};
