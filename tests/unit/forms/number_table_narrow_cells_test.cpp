// A table of two-byte cells keeps slots up to what two bytes hold in its
// blocks and the rest in its hash table: whatever the mix, and a slot moved
// between the two by setting its number again, it reads back as a map,
// counts each number once and erases it once, like the table of three.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "pdf/forms/number_table.h"
#include "pdf/syntax/token_writer.h"

namespace {

using NarrowTable = BasicNumberTable<2>;
// The largest slot plus one that two bytes hold is the mark of the hash table.
constexpr size_t kCellTop = (size_t{1} << 16) - 1;

TEST(NumberTableNarrowCells, SlotsOnBothSidesOfTheCellReadBackAsAMap) {
  struct Case {
    const char* what;
    std::vector<size_t> slots;  // cycled through for the numbers
  };
  const Case cases[] = {
      {"small slots", {0, 1, 7, 300}},
      {"the last slots a cell holds", {kCellTop - 2, kCellTop - 1}},
      {"slots too large", {kCellTop, kCellTop + 1, UINT32_MAX - 1}},
      {"both, mixed", {3, kCellTop, 9, kCellTop - 1, 70000, 0}},
  };
  for (const Case& c : cases) {
    NarrowTable table;
    std::map<int, size_t> expected;
    std::mt19937 random(5);
    for (int i = 0; i < 20000; ++i) {
      const int number = TokenWriter::kTagged + i * 3;
      const size_t slot = c.slots[static_cast<size_t>(i) % c.slots.size()];
      table.Set(number, slot);
      expected[number] = slot;
    }
    // Set again under a slot from the other side, or erased, or erased twice.
    for (int i = 0; i < 20000; ++i) {
      const int number = TokenWriter::kTagged + static_cast<int>(random() % 20000) * 3;
      if (random() % 2) {
        const size_t slot = random() % 2 ? kCellTop + i : static_cast<size_t>(i);
        table.Set(number, slot);
        expected[number] = slot;
      } else {
        EXPECT_EQ(table.Erase(number), expected.erase(number) > 0) << c.what << " " << number;
      }
    }
    ASSERT_EQ(table.size(), expected.size()) << c.what;
    for (int i = 0; i < 60000; ++i) {
      const int number = TokenWriter::kTagged + i;
      auto it = expected.find(number);
      ASSERT_EQ(table.Find(number), it == expected.end() ? NarrowTable::kNone : it->second)
          << c.what << " " << number;
    }
    table.Clear();
    EXPECT_EQ(table.size(), 0u) << c.what;
    EXPECT_FALSE(table.Contains(TokenWriter::kTagged)) << c.what;
  }
}

}  // namespace
