// The digest list keeps a digest it met lately once: copies of one form
// filled alike share the numbers of their digests, digests that differ
// never share one, whatever set of the table of recent digests they meet
// in, and each number reads back the digest it was given for.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "pdf/forms/field_digest_list.h"

namespace {

// A digest of its own for every seed; set, when given, sets the bytes
// that pick its set of the recent table.
FieldDigest::Value Digest(uint32_t seed, int set = -1) {
  FieldDigest::Value digest{};
  uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
  for (auto& byte : digest) {
    state ^= state >> 29;
    state *= 0xBF58476D1CE4E5B9ull;
    byte = static_cast<unsigned char>(state >> 56);
  }
  // The seed itself sits in the last bytes, so no two seeds meet.
  for (size_t i = 0; i < 4; ++i) digest[12 + i] = static_cast<unsigned char>(seed >> (8 * i));
  if (set >= 0) {
    digest[0] = static_cast<unsigned char>(set);
    digest[1] = static_cast<unsigned char>(set >> 8);
    digest[2] = 0;
  }
  return digest;
}

struct Added {
  uint32_t id;
  FieldDigest::Value digest;
};

// Every number reads back its digest; equal digests have one number when
// wanted, and distinct digests never share one.
void CheckNumbers(const FieldDigestList& list, const std::vector<Added>& added, const char* what) {
  std::map<uint32_t, FieldDigest::Value> byId;
  for (const Added& a : added) {
    ASSERT_LT(a.id, list.size()) << what;
    ASSERT_EQ(list.At(a.id), a.digest) << what;
    auto [it, fresh] = byId.emplace(a.id, a.digest);
    ASSERT_TRUE(fresh || it->second == a.digest) << what << ": two digests under " << a.id;
  }
}

TEST(FieldDigestListRecent, CopiesFilledAlikeKeepEachDigestOnce) {
  struct Case {
    const char* what;
    uint32_t fields;  // distinct digests in one copy
    uint32_t copies;
  };
  const Case cases[] = {
      {"one field, many copies", 1, 500},
      {"a form of fields, a hundred copies", 485, 100},
      {"a field for every set", static_cast<uint32_t>(FieldDigestList::kRecentSets), 12},
  };
  for (const Case& c : cases) {
    FieldDigestList list;
    std::vector<Added> added;
    std::vector<uint32_t> first(c.fields);
    for (uint32_t copy = 0; copy < c.copies; ++copy) {
      for (uint32_t field = 0; field < c.fields; ++field) {
        const FieldDigest::Value digest = Digest(field);
        const uint32_t id = list.Add(digest);
        if (copy == 0) first[field] = id;
        // Digests of more fields than ways could meet in a set, where a
        // later copy keeps its digest again; the bytes stay right either way.
        added.push_back({id, digest});
      }
    }
    CheckNumbers(list, added, c.what);
    // Far fewer kept than added: each field's digest once, but for the
    // rare set that more fields meet in than it has ways.
    EXPECT_LE(list.size(), size_t{c.fields} * 5 / 4) << c.what << ": " << list.size();
    size_t same = 0;
    for (uint32_t field = 0; field < c.fields; ++field)
      same += list.Add(Digest(field)) == first[field];
    EXPECT_GE(same, size_t{c.fields} * 9 / 10) << c.what;
  }
}

TEST(FieldDigestListRecent, DigestsOfOneSetKeepTheirOwnNumbers) {
  // Digests that pick the same set, in turn: each keeps its own bytes, and
  // one met again right after itself keeps its number. As many as the set
  // has ways keep one number each; more take ways from each other.
  for (uint32_t kinds : {2u, 4u, 5u, 9u}) {
    FieldDigestList list;
    std::vector<Added> added;
    for (uint32_t round = 0; round < 50; ++round) {
      for (uint32_t kind = 0; kind < kinds; ++kind) {
        const FieldDigest::Value digest = Digest(kind, 77);
        ASSERT_EQ(FieldDigestList::RecentSet(digest), 77u);
        const uint32_t id = list.Add(digest);
        EXPECT_EQ(list.Add(digest), id);
        added.push_back({id, digest});
      }
    }
    CheckNumbers(list, added, "one set");
    if (kinds <= FieldDigestList::kRecentWays)
      EXPECT_EQ(list.size(), kinds);
    else
      EXPECT_GT(list.size(), size_t{kinds});
  }
}

TEST(FieldDigestListRecent, DistinctDigestsPastTheTableEachKeepANumber) {
  const size_t counts[] = {FieldDigestList::kRecentSets * FieldDigestList::kRecentWays + 1,
                           FieldDigestList::kBlock * 3 + 5};
  for (size_t count : counts) {
    FieldDigestList list;
    std::vector<Added> added;
    for (uint32_t i = 0; i < count; ++i) added.push_back({list.Add(Digest(i)), Digest(i)});
    EXPECT_EQ(list.size(), count);
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(added[i].id, i);
    CheckNumbers(list, added, "distinct");
    list.Clear();
    EXPECT_EQ(list.size(), 0u);
    // After Clear no old number is handed out for a digest met before.
    EXPECT_EQ(list.Add(Digest(3)), 0u);
    EXPECT_EQ(list.Add(Digest(4)), 1u);
    EXPECT_EQ(list.Add(Digest(3)), 0u);
  }
}

}  // namespace
