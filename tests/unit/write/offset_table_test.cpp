#include "pdf/write/offset_table.h"

#include <gtest/gtest.h>

namespace {

// Offsets of every size the table takes, in numbers spread over many
// chunks; numbers never set (also beyond every chunk) read as 0.
TEST(OffsetTable, KeepsFortyBitOffsetsAcrossChunks) {
  OffsetTable table;
  const int64_t offsets[] = {
      1, 255, 256, 65535, int64_t{1} << 32, 9999999999, OffsetTable::kLimit - 1};
  size_t number = 3;
  for (int64_t offset : offsets) {
    table.Set(number, offset);
    number += OffsetTable::kChunk + 17;
  }
  number = 3;
  for (int64_t offset : offsets) {
    EXPECT_EQ(table.Get(number), offset) << number;
    EXPECT_EQ(table.Get(number + 1), 0) << number;
    number += OffsetTable::kChunk + 17;
  }
  EXPECT_EQ(table.Get(0), 0);
  EXPECT_EQ(table.Get(number * 10), 0);
  table.Set(3, 42);
  EXPECT_EQ(table.Get(3), 42);
  table.Clear();
  EXPECT_EQ(table.Get(3), 0);
}

}  // namespace
