#include "pdf/write/dedup/stream_key_table.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using Key = StreamKeyTable::Key;

Key KeyOf(uint32_t i) {
  return Key{i * 2654435761u, 40 + i % 7, 1000 + i};
}

// Streams of one key are candidates, not matches: the table keeps each of
// them apart, and a stream found equal to one replaces only that one.
TEST(StreamKeyTable, KeepsStreamsOfOneKeyApartAndReplacesOnlyTheSame) {
  StreamKeyTable table;
  const Key key{0xDEADBEEF, 20, 300};
  EXPECT_EQ(table.FindByCrc(key).count, 0u);
  table.AddByCrc(key, 5, nullptr);
  table.AddByCrc(key, 9, nullptr);  // same key, bytes found different
  table.AddByCrc(Key{0xDEADBEEF, 20, 301}, 11, nullptr);
  StreamKeyTable::Candidates found = table.FindByCrc(key);
  ASSERT_EQ(found.count, 2u);
  EXPECT_EQ(found.entries[0]->number, 5);
  EXPECT_EQ(found.entries[1]->number, 9);
  // A third stream whose bytes equal the second's takes its place.
  table.AddByCrc(key, 12, found.entries[1]);
  found = table.FindByCrc(key);
  ASSERT_EQ(found.count, 2u);
  EXPECT_EQ(found.entries[0]->number, 5);
  EXPECT_EQ(found.entries[1]->number, 12);
  // Each length is part of the key.
  ASSERT_EQ(table.FindByCrc(Key{0xDEADBEEF, 20, 301}).count, 1u);
  EXPECT_EQ(table.FindByCrc(Key{0xDEADBEEF, 21, 300}).count, 0u);
  table.Release();
  EXPECT_EQ(table.FindByCrc(key).count, 0u);
}

// Below its bound the table grows and finds every stream it was given;
// at its bound it finds the newest, and never a stream of another key.
TEST(StreamKeyTable, GrowsUpToItsBoundAndThenForgetsTheOldest) {
  struct Case {
    const char* what;
    size_t maxSlots;
    uint32_t streams;
    bool allFound;
  };
  const Case cases[] = {
      {"room for all", StreamKeyTable::kMaxSlots, 5000, true},
      {"a small bound", 64, 1000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StreamKeyTable table(c.maxSlots);
    for (uint32_t i = 1; i <= c.streams; ++i)
      table.AddByCrc(KeyOf(i), static_cast<int>(i), nullptr);
    EXPECT_LE(table.slotCount(), c.maxSlots);
    uint32_t found = 0;
    for (uint32_t i = 1; i <= c.streams; ++i) {
      const StreamKeyTable::Candidates candidates = table.FindByCrc(KeyOf(i));
      for (size_t k = 0; k < candidates.count; ++k) {
        EXPECT_TRUE(candidates.entries[k]->key == KeyOf(i));
        EXPECT_EQ(candidates.entries[k]->number, static_cast<int>(i));
      }
      if (candidates.count > 0) ++found;
    }
    if (c.allFound) {
      EXPECT_EQ(found, c.streams);
    }
    EXPECT_EQ(table.FindByCrc(KeyOf(c.streams)).count, 1u);
  }
}

}  // namespace
