#include "base/page_block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace {

// Every byte of the block must be ours: the trimming of the mapping to its
// aligned pieces must neither cut into the block nor leave it short.
TEST(PageBlock, HasWholeAlignedZeroedPiecesThatCanBeWritten) {
  for (size_t size : {PageBlock::kPiece, PageBlock::kPiece + 1, 2 * PageBlock::kPiece + 5}) {
    PageBlock block(size);
    ASSERT_TRUE(block) << size;
    EXPECT_GE(block.size(), size);
    EXPECT_LT(block.size(), size + PageBlock::kPiece);
    EXPECT_EQ(block.size() % PageBlock::kPiece, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block.data()) % PageBlock::kPiece, 0u);
    for (size_t i = 0; i < block.size(); i += 4096) EXPECT_EQ(block.data()[i], 0) << i;
    block.data()[0] = 1;
    block.data()[block.size() - 1] = 2;
    EXPECT_EQ(block.data()[block.size() - 1], 2);
  }
}

// Less than a piece takes whole small pages, as few as hold the size: a
// small input must not make a piece of 2 MB resident.
TEST(PageBlock, BelowAPieceHasJustTheSmallPagesAsked) {
  for (size_t size :
       {size_t{1}, PageBlock::kSmallPage, PageBlock::kSmallPage + 1, PageBlock::kPiece - 1}) {
    PageBlock block(size);
    ASSERT_TRUE(block) << size;
    EXPECT_GE(block.size(), size);
    EXPECT_LT(block.size(), size + PageBlock::kSmallPage);
    EXPECT_EQ(block.size() % PageBlock::kSmallPage, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block.data()) % PageBlock::kSmallPage, 0u);
    for (size_t i = 0; i < block.size(); i += PageBlock::kSmallPage) EXPECT_EQ(block.data()[i], 0);
    block.data()[0] = 1;
    block.data()[block.size() - 1] = 2;
    EXPECT_EQ(block.data()[block.size() - 1], 2);
  }
}

TEST(PageBlock, MovesLeaveTheSourceEmpty) {
  PageBlock empty(0);
  EXPECT_FALSE(empty);
  PageBlock a(100);
  unsigned char* data = a.data();
  PageBlock b(std::move(a));
  EXPECT_FALSE(a);
  EXPECT_EQ(b.data(), data);
  PageBlock c(10);
  c = std::move(b);
  EXPECT_FALSE(b);
  EXPECT_EQ(c.data(), data);
  EXPECT_EQ(c.size(), PageBlock::kSmallPage);
}

}  // namespace
