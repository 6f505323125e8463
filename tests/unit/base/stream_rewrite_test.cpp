// Writing over bytes already written: the header's version is only known
// once the whole output is.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "base/file_stream.h"
#include "base/memory_stream.h"

namespace {

// Rewrite covers offsets 5 to 7, the "1.4" of the 13 bytes written, and leaves the place of the
// next Write alone: " end" lands at offset 13, not at 8, so the file ends up 17 bytes long.
TEST(StreamRewrite, FileTakesBytesOverWhatItHoldsAndWritesOnAtItsEnd) {
  char pattern[] = "/tmp/rewrite-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string path = std::string(pattern) + "/out.pdf";
  {
    FileStream out;
    ASSERT_EQ(out.OpenWrite(path.c_str()), 0);
    ASSERT_TRUE(out.CanRewrite());
    ASSERT_EQ(out.Write("%PDF-1.4 body", 13), 13);
    // Still in the write block, not yet in the file.
    EXPECT_TRUE(out.Rewrite(5, "2.0", 3));
    ASSERT_EQ(out.Write(" end", 4), 4);
    EXPECT_EQ(out.Close(), 0);
  }
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "%PDF-2.0 body end");
  unlink(path.c_str());
  rmdir(pattern);
}

// A pipe cannot go back to bytes already sent, so the refusal has to leave them as they were: the
// reader still gets "1.4".
TEST(StreamRewrite, PipeAndStandardOutputRefuse) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::string path = "/dev/fd/" + std::to_string(ends[1]);
  FileStream out;
  ASSERT_EQ(out.OpenWrite(path.c_str()), 0);
  EXPECT_FALSE(out.CanRewrite());
  ASSERT_EQ(out.Write("%PDF-1.4", 8), 8);
  EXPECT_FALSE(out.Rewrite(5, "2.0", 3));
  EXPECT_EQ(out.Close(), 0);
  // The array starts zeroed and at most 8 of its 16 bytes are filled, which leaves EXPECT_STREQ
  // its terminator.
  char got[16] = {};
  EXPECT_EQ(read(ends[0], got, sizeof got), 8);
  EXPECT_STREQ(got, "%PDF-1.4");
  close(ends[0]);
  close(ends[1]);

  FileStream console;
  console.OpenStdout();
  EXPECT_FALSE(console.CanRewrite());
}

TEST(StreamRewrite, MemoryOnlyWithinWhatWasWritten) {
  MemoryStream out;
  ASSERT_EQ(out.OpenWrite("m"), 0);
  ASSERT_EQ(out.Write("%PDF-1.4", 8), 8);
  EXPECT_TRUE(out.Rewrite(5, "1.7", 3));
  // Offset 6 plus 3 bytes ends at 9, past the 8 written; the whole call is refused and none of its
  // bytes stored.
  EXPECT_FALSE(out.Rewrite(6, "1.7", 3));
  EXPECT_EQ(std::string(out.bytes().begin(), out.bytes().end()), "%PDF-1.7");
}

}  // namespace
