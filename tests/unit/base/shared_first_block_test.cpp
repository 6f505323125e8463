// The first small input's read buffer and the output's first write block
// share one piece: the block is what the buffer left, and gives way to a
// whole block once it went to the file and more follows. A large first input, or a block
// made before any input, leaves each its own memory. Whatever the block,
// the output holds exactly what was written, and the input reads as its
// own bytes meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

#include "base/file_stream.h"
#include "support/test_support.h"

namespace {

std::string Pattern(size_t n, int seed) {
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 131 + seed * 17) >> 3);
  return bytes;
}

TEST(SharedFirstBlock, TheFirstBlockIsWhatTheFirstBufferLeft) {
  struct Case {
    const char* what;
    size_t inputSize;  // 0: the output writes before any input is read
    uint32_t firstCapacity;
    uint32_t laterCapacity;  // once the first block went to the file
  };
  const Case cases[] = {
      // 100 KB and the buffer's offset, in steps of 64 KB: 128 KB.
      // A block of nearly the whole size stays.
      {"a small input", 100 * 1024, FileStream::kBufferSize - 128 * 1024,
       FileStream::kBufferSize - 128 * 1024},
      {"an input of 1 MB", 1000 * 1024, FileStream::kBufferSize - 1024 * 1024,
       FileStream::kBufferSize},
      {"an input too large to leave a block", 1700 * 1024, FileStream::kBufferSize,
       FileStream::kBufferSize},
      {"no input", 0, FileStream::kBufferSize, FileStream::kBufferSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::ScratchDir dir("shared-block");
    // A thread of its own: the buffers a thread keeps are fresh in it.
    std::thread run([&] {
      const std::string input = Pattern(c.inputSize, 1);
      FileStream in;
      if (c.inputSize > 0) {
        ASSERT_EQ(in.OpenRead(dir.Write("in.bin", input).c_str()), 0);
      }
      FileStream out;
      ASSERT_EQ(out.OpenWrite(dir.Path("out.bin").c_str()), 0);
      const std::string written = Pattern(9 << 20, 2);
      ASSERT_EQ(out.Write(written.data(), 1000), 1000);
      EXPECT_EQ(out.blockCapacity(), c.firstCapacity);
      for (size_t at = 1000; at < written.size(); at += 70000) {
        const int32_t n = static_cast<int32_t>(std::min<size_t>(70000, written.size() - at));
        ASSERT_EQ(out.Write(written.data() + at, n), n);
      }
      EXPECT_EQ(out.blockCapacity(), c.laterCapacity);
      if (c.inputSize > 0) {
        int64_t available = 0;
        const unsigned char* view = in.View(&available);
        ASSERT_EQ(available, static_cast<int64_t>(c.inputSize));
        EXPECT_EQ(std::memcmp(view, input.data(), c.inputSize), 0);
        EXPECT_EQ(in.Close(), 0);
      }
      ASSERT_EQ(out.Close(), 0);
      EXPECT_TRUE(dir.Read("out.bin") == written);
    });
    run.join();
  }
}

}  // namespace
