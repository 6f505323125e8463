// The set of structure keys kept as runs: whatever the order the keys
// come in (rising, repeated, falling, interleaved, at the ends of the
// range), it holds exactly the keys added, and rising keys make few runs.
#include "pdf/structure/key_runs.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

namespace {

struct Case {
  const char* name;
  std::vector<int> keys;
  size_t runs;
};

TEST(KeyRuns, HoldsExactlyTheKeysAddedInAnyOrder) {
  std::vector<int> rising;
  for (int i = 0; i < 1000; ++i) rising.push_back(i);
  std::vector<int> falling(rising.rbegin(), rising.rend());
  const std::vector<Case> cases = {
      {"none", {}, 0},
      {"one", {7}, 1},
      {"rising without gaps", rising, 1},
      {"falling", falling, 1},
      {"repeats", {3, 3, 4, 4, 4, 5}, 1},
      {"gaps", {0, 1, 2, 10, 11, 20}, 3},
      {"an earlier key again after a gap", {0, 1, 2, 10, 11, 1, 12}, 2},
      {"a hole filled late", {0, 1, 3, 4, 2}, 1},
      {"interleaved inputs", {100, 0, 101, 1, 102, 2}, 2},
      {"the ends of the range", {0, INT_MAX - 1, INT_MAX - 2, 1}, 2},
      {"a run inside a later one", {5, 6, 7, 8, 1, 2, 6, 7}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyRuns runs;
    std::set<int> expected;
    for (int key : c.keys) {
      runs.Add(key);
      expected.insert(key);
    }
    EXPECT_EQ(runs.runCount(), c.runs);
    std::set<int> probes = {0, 1, -1, INT_MAX, INT_MAX - 1, INT_MAX - 2};
    for (int key : c.keys) {
      probes.insert(key);
      probes.insert(key - 1);
      if (key < INT_MAX) probes.insert(key + 1);
    }
    for (int probe : probes) EXPECT_EQ(runs.Contains(probe), expected.count(probe) == 1) << probe;
  }
}

TEST(KeyRuns, KeysAddedAfterALookAreFoundToo) {
  KeyRuns runs;
  runs.Add(10);
  runs.Add(11);
  EXPECT_FALSE(runs.Contains(5));
  runs.Add(5);
  runs.Add(12);
  EXPECT_TRUE(runs.Contains(5));
  EXPECT_TRUE(runs.Contains(12));
  EXPECT_FALSE(runs.Contains(6));
  EXPECT_EQ(runs.runCount(), 2u);
}

}  // namespace
