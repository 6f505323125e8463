#include "pdf/write/object_number_map.h"

#include <gtest/gtest.h>

namespace {

constexpr int T = ObjectNumberMap::kTagged;

}  // namespace

TEST(ObjectNumberMap, TranslationIsStablePerRowAndDistinctAcrossRows) {
  ObjectNumberMap map;
  EXPECT_EQ(map.RefNum(0, 0), 0);
  EXPECT_EQ(map.RefNum(T + 42, 0), T + 42);
  int a = map.RefNum(5, 0);
  EXPECT_EQ(a, T + 1);  // the first output number is 1
  EXPECT_EQ(map.RefNum(5, 0), a);
  int row = map.NewRow();
  EXPECT_EQ(row, 1);
  int b = map.RefNum(5, row);
  EXPECT_NE(b, a);
  EXPECT_EQ(map.RefNum(5, row), b);
  EXPECT_EQ(map.nextNumber(), 3);
}

TEST(ObjectNumberMap, RowsGrowForLargeSourceNumbers) {
  ObjectNumberMap map;
  EXPECT_EQ(map.RowSize(0), 100);
  int n = map.RefNum(5000, 0);
  EXPECT_GE(map.RowSize(0), 5100);
  EXPECT_EQ(map.RefNum(5000, 0), n);
  EXPECT_EQ(map.RefNum(T - 1, 0), T + 2);
}

TEST(ObjectNumberMap, ReleasedNumbersAreReusedLastInFirstOut) {
  ObjectNumberMap map;
  int n1 = map.NewObjectNumber();
  int n2 = map.NewObjectNumber();
  int n3 = map.NewObjectNumber();
  EXPECT_EQ(n1, T + 1);
  EXPECT_EQ(n3, T + 3);
  map.ReleaseObjectNumber(n1);
  map.ReleaseObjectNumber(n2);
  EXPECT_EQ(map.NewObjectNumber(), n2);
  // A first-time translation takes a released number as well.
  EXPECT_EQ(map.RefNum(9, 0), n1);
  EXPECT_EQ(map.NewObjectNumber(), T + 4);
  // Plain numbers are stored tagged; 0 is never handed out again.
  map.ReleaseObjectNumber(0);
  map.ReleaseObjectNumber(3);
  EXPECT_EQ(map.NewObjectNumber(), n3);
  EXPECT_EQ(map.NewObjectNumber(), T + 5);
}

TEST(ObjectNumberMap, ForgetNumberGivesTheNextTranslationANewNumber) {
  ObjectNumberMap map;
  int first = map.RefNum(8, 0);
  map.ForgetNumber(8, 0);
  int second = map.RefNum(8, 0);
  EXPECT_NE(first, second);
  // Numbers outside the table, and tagged numbers, are ignored.
  map.ForgetNumber(100000, 0);
  map.ForgetNumber(second, 0);
  map.ForgetNumber(-1, 0);
  EXPECT_EQ(map.RefNum(8, 0), second);
}

TEST(ObjectNumberMap, FreedRowsAreReusedLowestFirstAndNotTranslatedThrough) {
  ObjectNumberMap map;
  int r1 = map.NewRow();
  int r2 = map.NewRow();
  int r3 = map.NewRow();
  int old = map.RefNum(4, r1);
  map.FreeRow(r3);
  map.FreeRow(r1);
  EXPECT_FALSE(map.RowLive(r1));
  EXPECT_EQ(map.RowSize(r1), 0);
  // No translation for a freed row, nor for one that never existed.
  EXPECT_EQ(map.RefNum(4, r1), 4);
  EXPECT_EQ(map.RefNum(4, 99), 4);
  EXPECT_EQ(map.RefNum(4, -1), 4);
  EXPECT_EQ(map.NewRow(), r1);
  EXPECT_NE(map.RefNum(4, r1), old);  // a fresh table
  EXPECT_EQ(map.NewRow(), r3);
  EXPECT_EQ(map.NewRow(), 4);
  EXPECT_TRUE(map.RowLive(r2));
  // Row 0 always exists.
  map.FreeRow(0);
  EXPECT_TRUE(map.RowLive(0));
  map.FreeRow(1000);
  EXPECT_EQ(map.rowCount(), 5);
}

TEST(ObjectNumberMap, ClearRowGivesRowZeroFreshTranslations) {
  ObjectNumberMap map;
  int row = map.NewRow();
  int kept = map.RefNum(3, row);
  int a = map.RefNum(3, 0);
  int b = map.RefNum(50, 0);
  map.ClearRow(10);  // smaller than the table: no growth
  EXPECT_EQ(map.RowSize(0), 100);
  int a2 = map.RefNum(3, 0);
  int b2 = map.RefNum(50, 0);
  EXPECT_NE(a2, a);
  EXPECT_NE(b2, b);
  EXPECT_NE(a2, b2);
  EXPECT_EQ(map.RefNum(3, row), kept);  // other rows keep theirs
  map.ClearRow(100);                    // not below the size: grows to minimum + 100
  EXPECT_EQ(map.RowSize(0), 200);
  EXPECT_NE(map.RefNum(3, 0), a2);
}

TEST(ObjectNumberMap, ClearRowAfterManyTranslationsStillEmptiesEverySlot) {
  // Translating, forgetting and translating again many times records more
  // touched slots than the table has; the clear must still reach all slots.
  ObjectNumberMap map;
  for (int round = 0; round < 3; ++round)
    for (int n = 1; n < 100; ++n) {
      map.RefNum(n, 0);
      map.ForgetNumber(n, 0);
    }
  int before[100];
  for (int n = 1; n < 100; ++n) before[n] = map.RefNum(n, 0);
  map.ClearRow(0);
  for (int n = 1; n < 100; ++n) {
    int after = map.RefNum(n, 0);
    EXPECT_NE(after, before[n]) << n;
  }
  // And a clear after that (back on the cheap path) works as well.
  int again = map.RefNum(7, 0);
  map.ClearRow(0);
  EXPECT_NE(map.RefNum(7, 0), again);
}

TEST(ObjectNumberMap, SharedNumbersTranslateAsTheirPartnerUntilForgottenOrCleared) {
  ObjectNumberMap map;
  map.ShareNumber(8, 0, 7);
  // Nothing is allocated until one of the two is asked for.
  EXPECT_EQ(map.nextNumber(), 1);
  int seven = map.RefNum(8, 0);
  EXPECT_EQ(map.RefNum(7, 0), seven);
  EXPECT_EQ(map.nextNumber(), 2);
  // A number translated already, or a partner that shares itself, stays.
  map.ShareNumber(7, 0, 3);
  EXPECT_EQ(map.RefNum(7, 0), seven);
  map.ShareNumber(9, 0, 8);
  EXPECT_NE(map.RefNum(9, 0), seven);
  // Far beyond the row's slots, the row grows for both.
  map.ShareNumber(5000, 0, 6000);
  EXPECT_EQ(map.RefNum(5000, 0), map.RefNum(6000, 0));
  map.ForgetNumber(8, 0);
  EXPECT_NE(map.RefNum(8, 0), seven);
  map.ShareNumber(11, 0, 7);
  map.ClearRow(0);
  EXPECT_NE(map.RefNum(11, 0), map.RefNum(7, 0));
}
