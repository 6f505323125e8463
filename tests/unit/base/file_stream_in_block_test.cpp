// What was written can be seen where it lies in the write block, as long as
// all of it still lies there: bytes already sent to the file, and a stream
// that skipped ahead, are read back instead.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/file_stream.h"
#include "support/test_support.h"

namespace {

TEST(FileStreamInBlock, ShowsOnlyBytesWhollyInTheBlock) {
  test_support::ScratchDir dir("in-block");
  const std::string path = dir.Path("out.bin");
  FileStream out;
  ASSERT_EQ(out.OpenWrite(path.c_str()), 0);
  const std::string first(1000, 'a');
  ASSERT_EQ(out.Write(first.data(), 1000), 1000);
  ASSERT_EQ(out.FlushBlock(), 0);  // bytes 0..999 are in the file now
  const std::string second = "0123456789";
  ASSERT_EQ(out.Write(second.data(), 10), 10);

  struct Case {
    const char* what;
    int64_t offset;
    uint32_t n;
    const char* bytes;  // null: not in the block
  };
  const Case cases[] = {
      {"all in the block", 1000, 10, "0123456789"}, {"a part in the block", 1003, 4, "3456"},
      {"none of it, at the end", 1010, 0, ""},      {"past the end", 1005, 6, nullptr},
      {"beyond the end", 1011, 0, nullptr},         {"partly in the file", 999, 2, nullptr},
      {"all in the file", 0, 10, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const char* seen = out.InBlock(c.offset, c.n);
    if (!c.bytes) {
      EXPECT_EQ(seen, nullptr);
      continue;
    }
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(std::string(seen, c.n), c.bytes);
    // What ReadBack gives for the same bytes.
    std::string back(c.n, '\0');
    ASSERT_TRUE(out.ReadBack(c.offset, back.data(), c.n));
    EXPECT_EQ(back, c.bytes);
  }
  // Once the stream skipped ahead, what was written is no longer in order.
  ASSERT_GE(out.SkipAhead(16), 0);
  ASSERT_EQ(out.Write(second.data(), 10), 10);
  EXPECT_EQ(out.InBlock(1026, 10), nullptr);
  EXPECT_EQ(out.Close(), 0);
}

}  // namespace
