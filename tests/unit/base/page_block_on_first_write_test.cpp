/*
 * Checks blocks made with Pages::OnFirstWrite: their rounding to the system's page size, their
 * zeroed and lasting bytes, and the passing of the same memory from owner to owner by moves.
 */
#include "base/page_block.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <utility>

namespace {

size_t Page() {
  return static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

// Whole pages, all zero, every byte of them writable and kept: a table laid
// on the block reads empty slots as zeros and finds what it wrote.
TEST(PageBlockOnFirstWrite, HoldsWholeZeroedPagesThatKeepWhatIsWritten) {
  const size_t page = Page();
  // With 4096-byte pages these take 1, 1, 1, 2 and 160 pages.
  for (size_t size : {size_t{1}, page - 1, page, page + 1, size_t{655360}}) {
    PageBlock block(size, PageBlock::Pages::OnFirstWrite);
    ASSERT_TRUE(block) << size;
    EXPECT_GE(block.size(), size);
    EXPECT_LT(block.size(), size + page);
    EXPECT_EQ(block.size() % page, 0u);
    for (size_t i = 0; i < block.size(); i += 512)
      EXPECT_EQ(block.data()[i], 0) << size << " at " << i;
    // Each page gets its own number, at most 160 with 4096-byte pages, so two pages sharing memory
    // would show when read back.
    for (size_t i = 0; i < block.size(); i += page)
      block.data()[i] = static_cast<unsigned char>(i / page + 1);
    block.data()[block.size() - 1] = 0xee;
    for (size_t i = 0; i < block.size(); i += page)
      EXPECT_EQ(block.data()[i], static_cast<unsigned char>(i / page + 1)) << size << " at " << i;
    EXPECT_EQ(block.data()[block.size() - 1], 0xee);
  }
}

TEST(PageBlockOnFirstWrite, EmptyForNothingAndMovesItsPagesWhole) {
  PageBlock none(0, PageBlock::Pages::OnFirstWrite);
  EXPECT_FALSE(none);
  EXPECT_EQ(none.size(), 0u);

  PageBlock block(10000, PageBlock::Pages::OnFirstWrite);
  ASSERT_TRUE(block);
  block.data()[9999] = 7;
  unsigned char* pages = block.data();
  PageBlock moved(std::move(block));
  EXPECT_FALSE(block);
  EXPECT_EQ(moved.data(), pages);
  EXPECT_EQ(moved.data()[9999], 7);
  // Holds pages of its own first, so the move has to replace them.
  PageBlock assigned(100, PageBlock::Pages::OnFirstWrite);
  assigned = std::move(moved);
  EXPECT_FALSE(moved);
  EXPECT_EQ(assigned.data(), pages);
  // With 4096-byte pages, 10000 bytes round up to 3 pages, 12288 bytes.
  EXPECT_EQ(assigned.size(), (10000 + Page() - 1) / Page() * Page());
  assigned = PageBlock();
  EXPECT_FALSE(assigned);
}

}  // namespace
