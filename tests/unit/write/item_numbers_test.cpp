// The program's own bookmarks of a compact output are numbered from blocks
// of their own, so that they follow one another whatever is numbered
// between them; the first blocks are small and double up to the block size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/write/object_number_map.h"

namespace {

constexpr int T = ObjectNumberMap::kTagged;

struct ItemCase {
  const char* name;
  int size;
  // One letter per call: m NewObjectNumber, f NewFileObjectNumber, i
  // NewItemNumber.
  std::string calls;
  std::vector<int> numbers;  // plain, one per call
  int next;                  // nextNumber() at the end
};

std::string Repeat(const std::string& calls, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += calls;
  return all;
}

TEST(ItemNumbers, BookmarksRunOnInBlocksOfTheirOwn) {
  std::vector<int> growing;
  // 64 file numbers, 64 objects' numbers, then items: 16, then 32, then 64
  // (the block size) at a time, one objects' block taken between.
  for (int n = 129; n < 129 + 48; ++n) growing.push_back(n);
  std::vector<ItemCase> cases = {
      {"without blocks one counter serves all", 0, "mimfi", {1, 2, 3, 4, 5}, 6},
      {"items between objects run on", 64, "mimimi", {65, 129, 66, 130, 67, 131}, 145},
      {"the first block is small and the next twice its size", 64, Repeat("i", 48), {}, 0},
  };
  cases[2].numbers.assign(growing.begin(), growing.end());
  // The file block comes first, then the items' blocks of 16 and 32.
  for (int& n : cases[2].numbers) n -= 64;
  cases[2].next = 1 + 64 + 16 + 32;
  for (const ItemCase& c : cases) {
    SCOPED_TRACE(c.name);
    ObjectNumberMap map;
    map.UseBlocks(c.size);
    std::vector<int> got;
    for (char call : c.calls) {
      const int number = call == 'm'   ? map.NewObjectNumber()
                         : call == 'f' ? map.NewFileObjectNumber()
                                       : map.NewItemNumber();
      ASSERT_GE(number, T);
      got.push_back(number - T);
    }
    EXPECT_EQ(got, c.numbers);
    EXPECT_EQ(map.nextNumber(), c.next);
  }
}

TEST(ItemNumbers, BlocksGrowToTheBlockSizeAndStayThere) {
  ObjectNumberMap map;
  map.UseBlocks(64);
  // Items only, an object's number taken as each items' block begins: the
  // objects' numbers show where the counter stood.
  std::vector<int> sizes;
  int begun = map.NewItemNumber() - T;
  int count = 1;
  for (int i = 1; i < 16 + 32 + 64 + 64 + 64; ++i) {
    const int n = map.NewItemNumber() - T;
    if (n != begun + count) {
      sizes.push_back(count);
      begun = n;
      count = 0;
    }
    ++count;
  }
  sizes.push_back(count);
  EXPECT_EQ(sizes, (std::vector<int>{16 + 32 + 64 + 64 + 64}));
  // Taken alone the blocks touch one another; an object's block between
  // them shows the sizes.
  ObjectNumberMap split;
  split.UseBlocks(64);
  std::vector<int> starts;
  for (int block : {16, 32, 64, 64}) {
    starts.push_back(split.NewItemNumber() - T);
    for (int i = 1; i < block; ++i) split.NewItemNumber();
    // Spends the objects' block so that the next one comes after the items.
    for (int i = 0; i < 64; ++i) split.NewObjectNumber();
  }
  EXPECT_EQ(starts, (std::vector<int>{65, 65 + 16 + 64, 65 + 16 + 64 + 32 + 64,
                                      65 + 16 + 64 + 32 + 64 + 64 + 64}));
}

}  // namespace
