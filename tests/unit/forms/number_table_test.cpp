// The table of slots by output number: what is set is found until it is
// erased or set again, in blocks or beside them, whatever order the numbers
// come and go in, against a map that does the same.
#include "pdf/forms/number_table.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <random>
#include <vector>

#include "pdf/syntax/token_writer.h"

namespace {

TEST(NumberTable, FindsWhatWasSetUntilErasedAsAMapWould) {
  struct Case {
    const char* what;
    std::vector<int> numbers;
  };
  std::vector<int> tagged;
  std::vector<int> edges;
  std::vector<int> far;
  std::vector<int> sparse;
  for (int i = 1; i <= 30000; ++i) tagged.push_back(TokenWriter::kTagged + i);
  // Block edges, zero and the last number kept in blocks.
  for (int n : {0, 1, 4095, 4096, 4097, 8191, 8192}) edges.push_back(n);
  edges.push_back(static_cast<int>(NumberTable::kDirectLimit - 1));
  // Beside the blocks: negative, past the limit, the extremes.
  far = {-1,
         -4096,
         INT_MIN + 1,
         INT_MAX,
         static_cast<int>(NumberTable::kDirectLimit),
         static_cast<int>(NumberTable::kDirectLimit) + 5};
  for (int i = 0; i < 2000; ++i) sparse.push_back(i * 40961 % 60000000);
  const Case cases[] = {
      {"tagged output numbers", tagged},
      {"the edges of blocks", edges},
      {"numbers beside the blocks", far},
      {"numbers spread over many blocks", sparse},
  };
  for (const Case& c : cases) {
    NumberTable table;
    std::map<int, size_t> expected;
    std::mt19937 random(7);
    for (size_t i = 0; i < c.numbers.size(); ++i) {
      table.Set(c.numbers[i], i);
      expected[c.numbers[i]] = i;
    }
    // Some set again under another slot, some erased, some erased twice.
    for (size_t i = 0; i < c.numbers.size(); ++i) {
      const int number = c.numbers[random() % c.numbers.size()];
      switch (random() % 3) {
        case 0:
          table.Set(number, i + 1000000);
          expected[number] = i + 1000000;
          break;
        case 1:
          EXPECT_EQ(table.Erase(number), expected.erase(number) == 1) << c.what << " " << number;
          break;
        default:
          break;
      }
    }
    ASSERT_EQ(table.size(), expected.size()) << c.what;
    for (int number : c.numbers) {
      auto it = expected.find(number);
      EXPECT_EQ(table.Find(number), it == expected.end() ? NumberTable::kNone : it->second)
          << c.what << " " << number;
    }
    // Numbers never set are not found, next to ones that are.
    for (int number : c.numbers) {
      if (number < INT_MAX && !expected.count(number + 1)) {
        EXPECT_FALSE(table.Contains(number + 1)) << c.what << " " << number + 1;
      }
    }
    table.Clear();
    EXPECT_EQ(table.size(), 0u) << c.what;
    for (int number : c.numbers) EXPECT_FALSE(table.Contains(number)) << c.what;
  }
}

// Slot zero and the largest slot a cell holds read back as set.
TEST(NumberTable, KeepsTheFirstAndTheLastSlots) {
  NumberTable table;
  const int a = TokenWriter::kTagged + 3;
  const int b = TokenWriter::kTagged + 4;
  table.Set(a, 0);
  table.Set(b, UINT32_MAX - 1);
  EXPECT_EQ(table.Find(a), 0u);
  EXPECT_EQ(table.Find(b), static_cast<size_t>(UINT32_MAX - 1));
  EXPECT_TRUE(table.Erase(a));
  EXPECT_FALSE(table.Erase(a));
  EXPECT_EQ(table.Find(b), static_cast<size_t>(UINT32_MAX - 1));
}

}  // namespace
