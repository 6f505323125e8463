/*
 * Checks a movable owner of zero-filled memory whose size is rounded up to whole system pages. The
 * first test walks blocks of several sizes, the second follows one block's address through two
 * moves to show that pages change owner without being copied.
 */
#include "base/zero_pages.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <utility>

namespace {

size_t Page() {
  return static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

// Whole pages, all zero, every byte of them writable and kept: a table laid
// on the block reads empty slots as zeros and finds what it wrote.
TEST(ZeroPages, HoldsWholeZeroedPagesThatKeepWhatIsWritten) {
  const size_t page = Page();
  // With pages of 4096 bytes, 1, 4095 and 4096 take one page, and 4097 takes two.
  for (size_t size : {size_t{1}, page - 1, page, page + 1, size_t{655360}}) {
    ZeroPages block(size);
    ASSERT_TRUE(block) << size;
    EXPECT_GE(block.size(), size);
    EXPECT_LT(block.size(), size + page);
    EXPECT_EQ(block.size() % page, 0u);
    for (size_t i = 0; i < block.size(); i += 512)
      EXPECT_EQ(block.data()[i], 0) << size << " at " << i;
    // A different mark per page, up to 255 of them, would show two pages sharing memory.
    for (size_t i = 0; i < block.size(); i += page)
      block.data()[i] = static_cast<unsigned char>(i / page + 1);
    block.data()[block.size() - 1] = 0xee;
    for (size_t i = 0; i < block.size(); i += page)
      EXPECT_EQ(block.data()[i], static_cast<unsigned char>(i / page + 1)) << size << " at " << i;
    EXPECT_EQ(block.data()[block.size() - 1], 0xee);
  }
}

TEST(ZeroPages, EmptyForNothingAndMovesItsPagesWhole) {
  ZeroPages none(0);
  EXPECT_FALSE(none);
  EXPECT_EQ(none.size(), 0u);

  ZeroPages block(10000);
  ASSERT_TRUE(block);
  block.data()[9999] = 7;
  unsigned char* pages = block.data();
  ZeroPages moved(std::move(block));
  EXPECT_FALSE(block);
  EXPECT_EQ(moved.data(), pages);
  EXPECT_EQ(moved.data()[9999], 7);
  ZeroPages assigned(100);
  assigned = std::move(moved);
  EXPECT_FALSE(moved);
  EXPECT_EQ(assigned.data(), pages);
  // The size travels with the pages: for 4096-byte pages 10000 becomes 12288, replacing that of
  // the 100-byte block.
  EXPECT_EQ(assigned.size(), (10000 + Page() - 1) / Page() * Page());
  assigned = ZeroPages();
  EXPECT_FALSE(assigned);
}

}  // namespace
