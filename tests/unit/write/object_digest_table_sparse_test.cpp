#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "pdf/write/dedup/object_digest_table.h"

namespace {

// A digest whose home slot is home (of a table of up to 2^32 slots), told
// apart from others of that home by tag.
ObjectDigest::Value Digest(uint32_t home, uint32_t tag) {
  ObjectDigest::Value value{};
  for (int i = 0; i < 4; ++i) value[static_cast<size_t>(7 - i)] = (home >> (8 * i)) & 0xFF;
  std::memcpy(value.data() + 8, &tag, sizeof tag);
  return value;
}

// The table as one array of every slot: what the table must answer however
// it keeps its slots.
class WholeTable {
 public:
  explicit WholeTable(size_t slots) : m_slots(slots) {}
  int Find(const ObjectDigest::Value& d) const {
    const size_t home = Home(d);
    for (size_t i = 0; i < ObjectDigestTable::kProbe && i < m_slots.size(); ++i) {
      const Slot& s = m_slots[(home + i) % m_slots.size()];
      if (s.number == 0) return 0;
      if (Same(s, d)) return s.number;
    }
    return 0;
  }
  void Add(const ObjectDigest::Value& d, int number) {
    const size_t home = Home(d);
    for (size_t i = 0; i < ObjectDigestTable::kProbe && i < m_slots.size(); ++i) {
      Slot& s = m_slots[(home + i) % m_slots.size()];
      if (s.number == 0 || Same(s, d)) {
        s = Slot{d, number};
        return;
      }
    }
    m_slots[home] = Slot{d, number};
  }

 private:
  struct Slot {
    ObjectDigest::Value digest{};
    int number = 0;
  };
  static bool Same(const Slot& s, const ObjectDigest::Value& d) {
    return std::memcmp(s.digest.data(), d.data(), ObjectDigestTable::kKeptBytes) == 0;
  }
  size_t Home(const ObjectDigest::Value& d) const {
    uint64_t h = 0;
    for (int i = 0; i < 8; ++i) h = h << 8 | d[static_cast<size_t>(i)];
    return static_cast<size_t>(h % m_slots.size());
  }
  std::vector<Slot> m_slots;
};

// Digests added in a table of many slots are first kept by slot index and
// then, past a 64th of the slots, in the whole table: at every step each
// digest finds what the whole table would find, crowded homes (whose
// newest digest takes the home slot) and digests added again included.
TEST(ObjectDigestTableSparse, AnswersAsTheWholeTableBeforeAndAfterItGrows) {
  struct Case {
    const char* what;
    size_t slots;
    uint32_t homes;  // digests are spread over this many home slots
    int adds;
  };
  const Case cases[] = {
      {"spread over the table", 4096, 4096, 300},
      {"crowded into a few homes", 4096, 12, 200},
      {"crowded at the table's end, walking past it", 4096, 3, 120},
      {"the default size", ObjectDigestTable::kDefaultSlots, 1u << 15, 1500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ObjectDigestTable table(c.slots);
    WholeTable whole(c.slots);
    std::vector<ObjectDigest::Value> added;
    bool sawSparse = false;
    for (int i = 1; i <= c.adds; ++i) {
      // Homes at the end of the table for the case that walks past it.
      const uint32_t home =
          static_cast<uint32_t>(c.slots) - 1 - static_cast<uint32_t>((i * 7919u) % c.homes);
      // Every fifth add repeats an earlier digest under a new number.
      const ObjectDigest::Value d =
          i % 5 == 0 ? added[static_cast<size_t>(i / 2)] : Digest(home, static_cast<uint32_t>(i));
      table.Add(d, i);
      whole.Add(d, i);
      added.push_back(d);
      sawSparse = sawSparse || !table.dense();
      for (const ObjectDigest::Value& probe : added)
        ASSERT_EQ(table.Find(probe), whole.Find(probe));
      ASSERT_EQ(table.Find(Digest(home, 1u << 31)), 0);
    }
    EXPECT_TRUE(sawSparse);
    EXPECT_EQ(table.dense(), static_cast<size_t>(c.adds) > c.slots / 64 && c.homes > 100);
    table.Release();
    for (const ObjectDigest::Value& probe : added) EXPECT_EQ(table.Find(probe), 0);
    table.Add(added.front(), 7);
    EXPECT_EQ(table.Find(added.front()), 7);
    EXPECT_FALSE(table.dense());
  }
}

}  // namespace
