#include "pdf/structure/key_runs.h"

#include <algorithm>

void KeyRuns::Add(int key) {
  if (!m_runs.empty()) {
    Run& last = m_runs.back();
    if (key >= last.first && key <= last.last) return;
    if (static_cast<int64_t>(key) == static_cast<int64_t>(last.last) + 1) {
      last.last = key;
      return;
    }
    if (key < last.first) m_sorted = false;
  }
  m_runs.push_back(Run{key, key});
}

void KeyRuns::Tidy() const {
  if (m_sorted) return;
  std::sort(m_runs.begin(), m_runs.end(),
            [](const Run& a, const Run& b) { return a.first < b.first; });
  // Overlapping and touching runs become one.
  size_t kept = 0;
  for (size_t i = 1; i < m_runs.size(); ++i) {
    Run& into = m_runs[kept];
    const Run& next = m_runs[i];
    if (static_cast<int64_t>(next.first) <= static_cast<int64_t>(into.last) + 1) {
      into.last = std::max(into.last, next.last);
    } else {
      m_runs[++kept] = next;
    }
  }
  if (!m_runs.empty()) m_runs.resize(kept + 1);
  m_sorted = true;
}

bool KeyRuns::Contains(int key) const {
  Tidy();
  // The first run that ends at or after the key.
  auto it = std::lower_bound(m_runs.begin(), m_runs.end(), key,
                             [](const Run& run, int k) { return run.last < k; });
  return it != m_runs.end() && it->first <= key;
}

size_t KeyRuns::runCount() const {
  Tidy();
  return m_runs.size();
}
