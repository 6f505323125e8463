// The stream key table keeps the first stream of its lengths apart from the
// streams placed by their CRC: the first is found by its lengths alone,
// takes its CRC in place, and is never among the candidates of a CRC; the
// entries of the two kinds survive the table's growth where they were.
#include <gtest/gtest.h>

#include "pdf/write/dedup/stream_key_table.h"

namespace {

using Key = StreamKeyTable::Key;

TEST(StreamKeyLengths, TheFirstOfItsLengthsIsFoundByThemAlone) {
  StreamKeyTable table;
  EXPECT_EQ(table.FindFirst(Key{0, 30, 400}), nullptr);
  table.AddFirst(Key{0xAAAA, 30, 400}, 3);
  table.AddFirst(Key{0, 30, 401}, 4);

  StreamKeyTable::Entry* first = table.FindFirst(Key{0x1234, 30, 400});
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->number, 3);
  // Placed without its CRC: whatever was passed is not kept.
  EXPECT_EQ(first->crcKnown, 0u);
  EXPECT_EQ(first->key.crc, 0u);
  EXPECT_EQ(first->others, 0u);
  EXPECT_EQ(table.FindFirst(Key{0, 31, 400}), nullptr);

  // Another of its lengths came and differed: the first takes its CRC, the
  // other is placed by its own.
  StreamKeyTable::SetCrc(*first, 0xCCCC);
  first->others = 1;
  table.AddByCrc(Key{0xBBBB, 30, 400}, 7, nullptr);
  first = table.FindFirst(Key{0, 30, 400});
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->number, 3);
  EXPECT_EQ(first->key.crc, 0xCCCCu);
  EXPECT_EQ(first->others, 1u);
  // The first is not a candidate of its CRC; the other is of its own.
  EXPECT_EQ(table.FindByCrc(Key{0xCCCC, 30, 400}).count, 0u);
  const StreamKeyTable::Candidates found = table.FindByCrc(Key{0xBBBB, 30, 400});
  ASSERT_EQ(found.count, 1u);
  EXPECT_EQ(found.entries[0]->number, 7);

  // A stream found equal to the first takes its place and keeps its marks.
  StreamKeyTable::Replace(*first, 9);
  first = table.FindFirst(Key{0, 30, 400});
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->number, 9);
  EXPECT_EQ(first->key.crc, 0xCCCCu);
  EXPECT_EQ(first->others, 1u);
  ASSERT_NE(table.FindFirst(Key{0, 30, 401}), nullptr);
}

TEST(StreamKeyLengths, GrowthKeepsEachKindWhereItIsFound) {
  StreamKeyTable table;
  for (uint32_t i = 1; i <= 3000; ++i) {
    const Key key{i * 2654435761u, 10 + i % 5, 100 + i};
    if (i % 2 == 0)
      table.AddByCrc(key, static_cast<int>(i), nullptr);
    else
      table.AddFirst(key, static_cast<int>(i));
  }
  for (uint32_t i = 1; i <= 3000; ++i) {
    SCOPED_TRACE(i);
    const Key key{i * 2654435761u, 10 + i % 5, 100 + i};
    const StreamKeyTable::Entry* first = table.FindFirst(key);
    const StreamKeyTable::Candidates byCrc = table.FindByCrc(key);
    if (i % 2 == 0) {
      EXPECT_EQ(first, nullptr);
      ASSERT_EQ(byCrc.count, 1u);
      EXPECT_EQ(byCrc.entries[0]->number, static_cast<int>(i));
    } else {
      ASSERT_NE(first, nullptr);
      EXPECT_EQ(first->number, static_cast<int>(i));
      EXPECT_EQ(byCrc.count, 0u);
    }
  }
}

}  // namespace
