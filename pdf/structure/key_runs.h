// A set of structure keys kept as runs of consecutive keys. The keys an
// input's pages and annotations carry are mostly numbered one after the
// other as they are written, so 32,768 tagged links make one run of eight
// bytes where a list of the keys held 128 KB (and twice that while it grew).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class KeyRuns {
 public:
  void Add(int key);
  // Keys added out of order are put in their place on the first look.
  bool Contains(int key) const;
  // Runs held (after merging what was added out of order).
  size_t runCount() const;

 private:
  struct Run {
    int first;
    int last;
  };
  void Tidy() const;

  mutable std::vector<Run> m_runs;
  mutable bool m_sorted = true;
};
