// The gaps a FileStream leaves for bytes written later from another thread:
// in the file (SkipAhead, WriteAt) and in its block (TakeFromBlock, filled
// before the block goes out, which the flush barrier waits for).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/file_stream.h"
#include "support/test_support.h"

namespace {

// Fills the part of the block it was given when the block is about to go.
class FillingBarrier : public FlushBarrier {
 public:
  void BeforeFlush() override {
    ++calls;
    if (room) std::memcpy(room, "ROOM", 4);
    room = nullptr;
  }
  char* room = nullptr;
  int calls = 0;
};

TEST(FileStreamGap, AGapInTheFileIsFilledInPlace) {
  const test_support::ScratchDir dir("filestream-gap");
  const std::string path = dir.Path("out");
  FileStream s;
  ASSERT_EQ(s.OpenWrite(path.c_str()), 0);
  ASSERT_EQ(s.Write("head", 4), 4);
  const int64_t gap = s.SkipAhead(3);
  ASSERT_EQ(gap, 4);
  ASSERT_EQ(s.Write("tail", 4), 4);
  EXPECT_EQ(s.Tell(), 11);
  // Written later, out of order: the position stays where it is.
  EXPECT_EQ(s.WriteAt(gap, "xyz", 3), 0);
  ASSERT_EQ(s.Write("!", 1), 1);
  EXPECT_EQ(s.Close(), 0);
  EXPECT_EQ(test_support::ReadFile(path), "headxyztail!");
}

TEST(FileStreamGap, TheBlockWaitsForItsTakenPartsBeforeItGoes) {
  const test_support::ScratchDir dir("filestream-gap");
  const std::string path = dir.Path("out");
  FileStream s;
  FillingBarrier barrier;
  ASSERT_EQ(s.OpenWrite(path.c_str()), 0);
  s.SetFlushBarrier(&barrier);
  ASSERT_EQ(s.Write("a", 1), 1);
  barrier.room = s.TakeFromBlock(4);
  ASSERT_NE(barrier.room, nullptr);
  ASSERT_EQ(s.Write("b", 1), 1);
  // A gap in the file flushes the block first, with its part filled.
  const int64_t gap = s.SkipAhead(2);
  EXPECT_EQ(barrier.calls, 1);
  EXPECT_EQ(gap, 6);
  EXPECT_EQ(s.WriteAt(gap, "GP", 2), 0);
  ASSERT_EQ(s.Write("c", 1), 1);
  EXPECT_EQ(s.Close(), 0);
  EXPECT_EQ(test_support::ReadFile(path), "aROOMbGPc");
}

}  // namespace
