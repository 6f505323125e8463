// The set of output numbers, a bit each: a number is in it once inserted,
// in blocks or beside them, whatever order the numbers come in, against a
// std::set that does the same.
#include "pdf/forms/number_set.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "pdf/syntax/token_writer.h"

namespace {

TEST(NumberSet, HoldsWhatWasInsertedAsASetWould) {
  struct Case {
    const char* what;
    std::vector<int> numbers;
  };
  std::vector<int> tagged;
  std::vector<int> shuffled;
  std::vector<int> sparse;
  for (int i = 1; i <= 30000; ++i) tagged.push_back(TokenWriter::kTagged + i);
  shuffled = tagged;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
  for (int i = 0; i < 2000; ++i) sparse.push_back(i * 40961 % 60000000);
  const Case cases[] = {
      {"tagged output numbers in order", tagged},
      {"tagged output numbers in any order", shuffled},
      {"the edges of blocks and words",
       {0, 1, 63, 64, 65, 4095, 4096, 4097, 8191, 8192,
        static_cast<int>(NumberSet::kDirectLimit - 1)}},
      {"numbers beside the blocks",
       {-1, -4096, INT_MIN + 1, INT_MAX, static_cast<int>(NumberSet::kDirectLimit),
        static_cast<int>(NumberSet::kDirectLimit) + 5}},
      {"numbers spread over many blocks", sparse},
  };
  for (const Case& c : cases) {
    NumberSet set;
    std::set<int> expected;
    // Every other number first, then all of them: half are met twice.
    for (size_t i = 0; i < c.numbers.size(); i += 2) {
      EXPECT_EQ(set.Insert(c.numbers[i]), expected.insert(c.numbers[i]).second) << c.what;
    }
    for (int number : c.numbers)
      EXPECT_EQ(set.Insert(number), expected.insert(number).second) << c.what << " " << number;
    EXPECT_EQ(set.size(), expected.size()) << c.what;
    for (int number : c.numbers) ASSERT_TRUE(set.Contains(number)) << c.what << " " << number;
    // Neighbours of what is in the set are not in it unless inserted.
    for (int number : c.numbers) {
      for (int64_t near : {int64_t{number} - 1, int64_t{number} + 1}) {
        if (near <= INT_MIN || near > INT_MAX) continue;
        const int n = static_cast<int>(near);
        ASSERT_EQ(set.Contains(n), expected.count(n) > 0) << c.what << " " << n;
      }
    }
    set.Clear();
    EXPECT_EQ(set.size(), 0u) << c.what;
    for (int number : c.numbers) ASSERT_FALSE(set.Contains(number)) << c.what;
  }
}

}  // namespace
