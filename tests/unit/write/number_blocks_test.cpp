// The two kinds of number blocks of a compact output: the objects of object
// streams and the objects of the file are numbered from blocks of their own,
// taken from one counter in turn as they run out, the file objects' first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/write/object_number_map.h"

namespace {

constexpr int T = ObjectNumberMap::kTagged;

struct BlockCase {
  const char* name;
  int size;
  // One letter per call: m NewObjectNumber, f NewFileObjectNumber, s RefNum
  // of the next source number, r ReleaseObjectNumber of the number given
  // last.
  std::string calls;
  std::vector<int> numbers;  // plain, one per m, f and s
  int next;                  // nextNumber() at the end
};

TEST(NumberBlocks, NumbersComeFromTheBlockOfTheirKind) {
  const std::vector<BlockCase> cases = {
      {"without blocks one counter serves both", 0, "mfmsf", {1, 2, 3, 4, 5}, 6},
      {"the file block comes first", 4, "mf", {5, 1}, 9},
      {"each kind runs on in its block", 4, "mmfmf", {5, 6, 1, 7, 2}, 9},
      {"translations take the objects' block", 4, "smsf", {5, 6, 7, 1}, 9},
      {"a spent block takes the next from the counter", 2, "mmmffff", {3, 4, 5, 1, 2, 7, 8}, 9},
      {"a released number is used again before the block", 4, "mmrmm", {5, 6, 6, 7}, 9},
      {"a released file number goes to the objects", 4, "frm", {1, 1}, 5},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    ObjectNumberMap map;
    map.UseBlocks(c.size);
    std::vector<int> got;
    int source = 1;
    int last = 0;
    for (char call : c.calls) {
      switch (call) {
        case 'm':
          last = map.NewObjectNumber();
          break;
        case 'f':
          last = map.NewFileObjectNumber();
          break;
        case 's':
          last = map.RefNum(source++, 0);
          break;
        case 'r':
          map.ReleaseObjectNumber(last);
          continue;
      }
      ASSERT_GE(last, T);
      got.push_back(last - T);
    }
    EXPECT_EQ(got, c.numbers);
    EXPECT_EQ(map.nextNumber(), c.next);
  }
}

TEST(NumberBlocks, PeekTellsTheNextFileNumberWithoutTakingIt) {
  ObjectNumberMap plain;
  EXPECT_EQ(plain.PeekFileObjectNumber(), 0);
  EXPECT_FALSE(plain.usesBlocks());

  ObjectNumberMap map;
  map.UseBlocks(2);
  EXPECT_TRUE(map.usesBlocks());
  EXPECT_EQ(map.PeekFileObjectNumber(), 1);
  EXPECT_EQ(map.PeekFileObjectNumber(), 1);
  EXPECT_EQ(map.NewFileObjectNumber(), T + 1);
  EXPECT_EQ(map.NewFileObjectNumber(), T + 2);
  // The block is spent: the next comes from the counter, where objects may
  // take their block first.
  EXPECT_EQ(map.PeekFileObjectNumber(), 3);
  EXPECT_EQ(map.NewObjectNumber(), T + 3);
  EXPECT_EQ(map.PeekFileObjectNumber(), 5);
  EXPECT_EQ(map.NewFileObjectNumber(), T + 5);
}

// A source object moved to a file number: its translation follows, and the
// number it left is the next object's.
TEST(NumberBlocks, AMovedTranslationLeavesItsNumberToTheNext) {
  ObjectNumberMap map;
  map.UseBlocks(8);
  const int stream = map.RefNum(7, 0);
  EXPECT_EQ(stream, T + 9);
  map.ShareNumber(8, 0, 7);
  const int file = map.NewFileObjectNumber();
  ASSERT_TRUE(map.Rebind(7, 0, file));
  map.ReleaseObjectNumber(stream);
  EXPECT_EQ(map.RefNum(7, 0), file);
  EXPECT_EQ(map.RefNum(8, 0), file);
  EXPECT_EQ(map.RefNum(9, 0), stream);
}

}  // namespace
