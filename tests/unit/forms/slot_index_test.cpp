// The index of entries by number: what is set is found until it is erased
// or set again, whatever order the numbers come and go in, and an erase
// leaves every other number findable.
#include "pdf/forms/slot_index.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace {

TEST(SlotIndex, FindsWhatWasSetUntilErased) {
  struct Case {
    const char* what;
    std::vector<int> numbers;
  };
  std::vector<int> ascending;
  std::vector<int> tagged;
  std::vector<int> strided;
  for (int i = 1; i <= 20000; ++i) ascending.push_back(i);
  for (int i = 0; i < 20000; ++i) tagged.push_back(100000000 + i);
  // Every number on one home in a small table: long probes that wrap.
  for (int i = 0; i < 3000; ++i) strided.push_back(i * 4096);
  const Case cases[] = {
      {"ascending", ascending},
      {"tagged output numbers", tagged},
      {"numbers that share a home", strided},
  };
  for (const Case& c : cases) {
    SlotIndex index;
    std::map<int, size_t> expected;
    std::mt19937 random(7);
    for (size_t i = 0; i < c.numbers.size(); ++i) {
      index.Set(c.numbers[i], i);
      expected[c.numbers[i]] = i;
    }
    // Erase a third at random, set a few again under other slots.
    for (size_t i = 0; i < c.numbers.size(); ++i) {
      const int number = c.numbers[random() % c.numbers.size()];
      if (i % 3 == 0) {
        EXPECT_EQ(index.Erase(number), expected.erase(number) > 0) << c.what << " " << number;
      } else if (i % 7 == 0) {
        index.Set(number, i + 1000000);
        expected[number] = i + 1000000;
      }
    }
    EXPECT_EQ(index.size(), expected.size()) << c.what;
    for (int number : c.numbers) {
      auto it = expected.find(number);
      const size_t want = it == expected.end() ? SlotIndex::kNone : it->second;
      ASSERT_EQ(index.Find(number), want) << c.what << " " << number;
      EXPECT_EQ(index.Contains(number), it != expected.end()) << c.what;
    }
    EXPECT_FALSE(index.Contains(-5)) << c.what;
    index.Clear();
    EXPECT_EQ(index.size(), 0u) << c.what;
    EXPECT_EQ(index.Find(c.numbers[0]), SlotIndex::kNone) << c.what;
    EXPECT_FALSE(index.Erase(c.numbers[0])) << c.what;
  }
}

}  // namespace
