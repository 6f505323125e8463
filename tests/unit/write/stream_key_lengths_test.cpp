// The stream key table finds a stream's entries by its lengths alone: an
// entry whose CRC was never taken is a candidate like the others, and gets
// its CRC in place once another stream of its lengths comes.
#include <gtest/gtest.h>

#include "pdf/write/dedup/stream_key_table.h"

namespace {

using Key = StreamKeyTable::Key;

TEST(StreamKeyLengths, EntriesWithoutCrcAreCandidatesOfTheirLengths) {
  StreamKeyTable table;
  table.Add(Key{0xAAAA, 30, 400}, false, 3, nullptr);
  table.Add(Key{0, 30, 401}, false, 4, nullptr);
  table.Add(Key{0xBBBB, 30, 400}, true, 7, nullptr);

  StreamKeyTable::Candidates found = table.Find(Key{0x1234, 30, 400});
  ASSERT_EQ(found.count, 2u);
  EXPECT_EQ(found.entries[0]->number, 3);
  // Added without its CRC: whatever was passed is not kept.
  EXPECT_EQ(found.entries[0]->crcKnown, 0u);
  EXPECT_EQ(found.entries[0]->key.crc, 0u);
  EXPECT_EQ(found.entries[1]->number, 7);
  EXPECT_EQ(found.entries[1]->crcKnown, 1u);
  EXPECT_EQ(found.entries[1]->key.crc, 0xBBBBu);

  StreamKeyTable::SetCrc(*found.entries[0], 0xCCCC);
  found = table.Find(Key{0, 30, 400});
  ASSERT_EQ(found.count, 2u);
  EXPECT_EQ(found.entries[0]->crcKnown, 1u);
  EXPECT_EQ(found.entries[0]->key.crc, 0xCCCCu);

  // A stream found equal to the first takes its entry, with its own CRC.
  table.Add(Key{0xCCCC, 30, 400}, true, 9, found.entries[0]);
  found = table.Find(Key{0, 30, 400});
  ASSERT_EQ(found.count, 2u);
  EXPECT_EQ(found.entries[0]->number, 9);
  EXPECT_EQ(found.entries[0]->key.crc, 0xCCCCu);

  ASSERT_EQ(table.Find(Key{0, 30, 401}).count, 1u);
  EXPECT_EQ(table.Find(Key{0, 31, 400}).count, 0u);
}

// Entries survive the table's growth with their CRC taken or not.
TEST(StreamKeyLengths, GrowthKeepsWhetherTheCrcWasTaken) {
  StreamKeyTable table;
  for (uint32_t i = 1; i <= 3000; ++i)
    table.Add(Key{i, 10 + i % 5, 100 + i}, i % 2 == 0, static_cast<int>(i), nullptr);
  for (uint32_t i = 1; i <= 3000; ++i) {
    SCOPED_TRACE(i);
    const StreamKeyTable::Candidates found = table.Find(Key{0, 10 + i % 5, 100 + i});
    ASSERT_EQ(found.count, 1u);
    EXPECT_EQ(found.entries[0]->number, static_cast<int>(i));
    EXPECT_EQ(found.entries[0]->crcKnown, i % 2 == 0 ? 1u : 0u);
    EXPECT_EQ(found.entries[0]->key.crc, i % 2 == 0 ? i : 0u);
  }
}

}  // namespace
