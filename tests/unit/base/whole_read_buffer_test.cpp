#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "base/file_stream.h"

namespace {

// Small inputs are read whole into one buffer that the next input reuses
// and that grows only to the largest of them; a larger input, mapped
// instead, lets that buffer go. Whatever order the sizes come in, every
// input must read as exactly its own bytes: nothing cut off by a buffer
// made for a smaller one, nothing left over from a larger one.
TEST(WholeReadBuffer, InputsOfAnySizeOrderReadAsTheirOwnBytes) {
  char pattern[] = "/tmp/wholeread-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::string path = dir + "/in.bin";
  // Rising, falling and back, across the steps the buffer grows in, and
  // past what is read whole.
  const size_t sizes[] = {
      5000,          1,    (1 << 20) + 1, 300 * 1024, 65536 - 2048, 65536 - 2047,
      (1 << 20) - 1, 4097, 1500 * 1024,   2};
  int round = 0;
  for (size_t size : sizes) {
    ++round;
    std::string bytes(size, 0);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + round * 17) >> 2);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    FileStream s;
    ASSERT_EQ(s.OpenRead(path.c_str()), 0) << size;
    int64_t available = 0;
    const unsigned char* view = s.View(&available);
    ASSERT_EQ(available, static_cast<int64_t>(size)) << size;
    EXPECT_EQ(std::memcmp(view, bytes.data(), size), 0) << size;
    ASSERT_EQ(s.Seek(static_cast<int64_t>(size) - 1, 0), static_cast<int64_t>(size) - 1);
    EXPECT_EQ(s.ReadByte(), static_cast<unsigned char>(bytes.back())) << size;
    EXPECT_EQ(s.ReadByte(), -1) << size;
    ASSERT_EQ(s.Seek(0, 0), 0);
    std::string read(size + 10, 0);
    int64_t got = 0;
    while (int32_t n = s.Read(read.data() + got, static_cast<int32_t>(read.size() - got))) got += n;
    EXPECT_EQ(got, static_cast<int64_t>(size)) << size;
    EXPECT_EQ(read.compare(0, size, bytes), 0) << size;
    EXPECT_EQ(s.Close(), 0);
  }
  unlink(path.c_str());
  rmdir(dir.c_str());
}

}  // namespace
