// A block cut in two is two blocks: each part is written and given back on
// its own, the other part keeping its bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "base/page_block.h"

namespace {

TEST(PageBlockSplit, CutsAtWholeSmallPagesIntoTwoOwners) {
  struct Case {
    const char* what;
    size_t size;
    size_t at;
    size_t kept;  // 0: nothing cut off
  };
  const Case cases[] = {
      {"a piece, at a page", PageBlock::kPiece, 1 << 20, 1 << 20},
      {"a piece, within a page", PageBlock::kPiece, 5000, 8192},
      {"small pages", 40960, 4096, 4096},
      {"at nothing", PageBlock::kPiece, 0, 0},
      {"at the end", 40960, 40960, 0},
      {"past the end", 40960, 40000, 0},  // rounded up to the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageBlock block(c.size);
    ASSERT_TRUE(block);
    const size_t size = block.size();
    unsigned char* start = block.data();
    PageBlock rest = block.SplitOff(c.at);
    if (c.kept == 0) {
      EXPECT_FALSE(rest);
      EXPECT_EQ(block.size(), size);
      continue;
    }
    ASSERT_TRUE(rest);
    EXPECT_EQ(block.data(), start);
    EXPECT_EQ(block.size(), c.kept);
    EXPECT_EQ(rest.data(), start + c.kept);
    EXPECT_EQ(rest.size(), size - c.kept);
    std::memset(block.data(), 'a', block.size());
    std::memset(rest.data(), 'b', rest.size());
    // The first part goes; the rest keeps its bytes, and goes on its own.
    block = PageBlock();
    EXPECT_EQ(rest.data()[0], 'b');
    EXPECT_EQ(rest.data()[rest.size() - 1], 'b');
  }
}

}  // namespace
