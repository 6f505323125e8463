#include "pdf/write/dedup/object_digest_table.h"

#include <gtest/gtest.h>

#include <string>

#include "pdf/write/dedup/object_digest.h"

namespace {

ObjectDigest::Value DigestOf(const std::string& a, const std::string& b = std::string()) {
  ObjectDigest digest;
  digest.Reset();
  digest.Update(a.data(), a.size());
  digest.Update(b.data(), b.size());
  ObjectDigest::Value value;
  EXPECT_TRUE(digest.Final(value));
  return value;
}

// The digest is SHA-256 of the bytes in order, however they are cut.
TEST(ObjectDigest, IsTheShaOfTheWholeMessage) {
  const ObjectDigest::Value abc = DigestOf("a", "bc");
  EXPECT_EQ(abc, DigestOf("abc"));
  const unsigned char known[4] = {0xba, 0x78, 0x16, 0xbf};  // SHA-256("abc")
  for (int i = 0; i < 4; ++i) EXPECT_EQ(abc[static_cast<size_t>(i)], known[i]);
  EXPECT_NE(DigestOf("ab", "c "), abc);
}

TEST(ObjectDigestTable, FindsWhatItHoldsAndNeverAnotherNumber) {
  // A table of 16 slots filled far past its size: a digest yields its own
  // number or none, never the number of another digest.
  ObjectDigestTable table(16);
  EXPECT_EQ(table.Find(DigestOf("nothing yet")), 0);
  for (int i = 1; i <= 200; ++i) table.Add(DigestOf("object " + std::to_string(i)), i);
  int found = 0;
  for (int i = 1; i <= 200; ++i) {
    const int number = table.Find(DigestOf("object " + std::to_string(i)));
    EXPECT_TRUE(number == 0 || number == i) << i << " found as " << number;
    if (number == i) ++found;
  }
  // Every slot holds one digest, each within reach of its home slot.
  EXPECT_EQ(found, 16);
  // The newest digest always finds its place.
  EXPECT_EQ(table.Find(DigestOf("object 200")), 200);
  EXPECT_EQ(table.Find(DigestOf("object 201")), 0);
  // A digest added again points at the number it was added with last.
  table.Add(DigestOf("object 200"), 5000);
  EXPECT_EQ(table.Find(DigestOf("object 200")), 5000);
}

// The table of the default size, laid on pages that fill as they are
// touched: thousands of digests come back as added (a few of a crowded
// neighbourhood lost, never mistaken), a released table knows none of them
// and fills again.
TEST(ObjectDigestTable, DefaultSizeHoldsManyAndFillsAgainAfterRelease) {
  ObjectDigestTable table;
  EXPECT_EQ(table.slotCount(), ObjectDigestTable::kDefaultSlots);
  for (int i = 1; i <= 20000; ++i) table.Add(DigestOf("kept " + std::to_string(i)), i);
  int found = 0;
  for (int i = 1; i <= 20000; ++i) {
    const int number = table.Find(DigestOf("kept " + std::to_string(i)));
    ASSERT_TRUE(number == 0 || number == i) << i << " found as " << number;
    if (number == i) ++found;
  }
  EXPECT_GT(found, 19000);
  EXPECT_EQ(table.Find(DigestOf("kept 20000")), 20000);
  EXPECT_EQ(table.Find(DigestOf("kept 20001")), 0);
  table.Release();
  EXPECT_EQ(table.Find(DigestOf("kept 1")), 0);
  table.Add(DigestOf("kept 20"), 77);
  EXPECT_EQ(table.Find(DigestOf("kept 20")), 77);
  EXPECT_EQ(table.Find(DigestOf("kept 2")), 0);
}

}  // namespace
