// Slots too large for a cell of the table of slots by output number go to
// its hash table: a number moved between the two, by setting it again with
// a small or a large slot, is found under its last slot only, counted once
// and erased once.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "pdf/forms/number_table.h"
#include "pdf/syntax/token_writer.h"

namespace {

// Around the largest slot three bytes hold, and far past it.
constexpr size_t kCellTop = (size_t{1} << 24) - 1;

TEST(NumberTableWideSlots, ASlotMovesBetweenCellAndHashTable) {
  struct Case {
    const char* what;
    std::vector<size_t> slots;  // set one after the other under one number
  };
  const Case cases[] = {
      {"small, then too large", {5, kCellTop}},
      {"too large, then small", {kCellTop + 7, 0}},
      {"the last slot a cell holds", {kCellTop - 2, kCellTop - 1}},
      {"back and forth", {1, kCellTop, 2, UINT32_MAX - 1, 3, kCellTop + 1}},
      {"too large twice", {kCellTop, UINT32_MAX - 1}},
  };
  const int numbers[] = {0, 4095, TokenWriter::kTagged + 11};
  for (const Case& c : cases) {
    for (int number : numbers) {
      NumberTable table;
      table.Set(number + 1, 9);  // a neighbour that stays
      for (size_t slot : c.slots) {
        table.Set(number, slot);
        EXPECT_EQ(table.Find(number), slot) << c.what << " " << number;
        EXPECT_EQ(table.size(), 2u) << c.what << " " << number;
      }
      EXPECT_EQ(table.Find(number + 1), 9u) << c.what;
      EXPECT_TRUE(table.Erase(number)) << c.what << " " << number;
      EXPECT_FALSE(table.Erase(number)) << c.what << " " << number;
      EXPECT_FALSE(table.Contains(number)) << c.what << " " << number;
      EXPECT_EQ(table.size(), 1u) << c.what;
      // Set again after the erase, it is found as new.
      table.Set(number, c.slots.front());
      EXPECT_EQ(table.Find(number), c.slots.front()) << c.what;
    }
  }
}

// Many numbers in cells and in the hash table at once read back as a map.
TEST(NumberTableWideSlots, ManyLargeAndSmallSlotsTogether) {
  NumberTable table;
  std::map<int, size_t> expected;
  for (int i = 0; i < 20000; ++i) {
    const int number = TokenWriter::kTagged + i;
    const size_t slot = i % 3 == 0 ? kCellTop + static_cast<size_t>(i) : static_cast<size_t>(i);
    table.Set(number, slot);
    expected[number] = slot;
  }
  for (int i = 0; i < 20000; i += 7) {
    EXPECT_TRUE(table.Erase(TokenWriter::kTagged + i));
    expected.erase(TokenWriter::kTagged + i);
  }
  ASSERT_EQ(table.size(), expected.size());
  for (int i = 0; i < 20000; ++i) {
    auto it = expected.find(TokenWriter::kTagged + i);
    EXPECT_EQ(table.Find(TokenWriter::kTagged + i),
              it == expected.end() ? NumberTable::kNone : it->second)
        << i;
  }
}

}  // namespace
