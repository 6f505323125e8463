// Pages of an input given back after they were read: a mapped input reads
// the same bytes afterwards (they come back from the file), and an input
// read whole into memory, whose pages hold the only copy, keeps them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/file_stream.h"
#include "support/test_support.h"

namespace {

std::string Pattern(size_t size, int seed) {
  std::string bytes(size, 0);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed * 17) >> 3);
  return bytes;
}

struct Span {
  size_t from;
  size_t n;
};

TEST(LetGo, InputsReadTheSameAfterTheirPagesAreLetGo) {
  test_support::ScratchDir dir("letgo");
  ASSERT_TRUE(dir.ok());
  // Read whole (below 2 MB), mapped and populated, mapped and larger.
  const size_t sizes[] = {300 * 1024, (3u << 20) + 123, (9u << 20) + 5};
  // Whole pages inside, a part of one page, the whole input, an end that
  // is not page-aligned, and spans reaching past the input's end.
  const Span spans[] = {
      {4096, 8192}, {100, 200}, {0, ~size_t{0}}, {5000, 70000}, {1, ~size_t{0} - 1}};
  int seed = 0;
  for (size_t size : sizes) {
    const std::string bytes = Pattern(size, ++seed);
    const std::string path = dir.Write("in.bin", bytes);
    FileStream s;
    ASSERT_EQ(s.OpenRead(path.c_str()), 0) << size;
    int64_t available = 0;
    const unsigned char* view = s.View(&available);
    ASSERT_EQ(available, static_cast<int64_t>(size));
    for (const Span& span : spans) {
      const size_t n = span.n == ~size_t{0}       ? size
                       : span.n == ~size_t{0} - 1 ? size + 4096
                                                  : span.n;
      s.LetGo(view + span.from, n);
      ASSERT_EQ(std::memcmp(view, bytes.data(), size), 0) << size << " after " << span.from;
    }
    // Pointers that are not the view's are ignored.
    const std::string other = Pattern(20000, 99);
    s.LetGo(reinterpret_cast<const unsigned char*>(other.data()), other.size());
    s.LetGo(nullptr, 4096);
    EXPECT_EQ(std::memcmp(view, bytes.data(), size), 0) << size;
    EXPECT_EQ(other, Pattern(20000, 99));
    unsigned char last = 0;
    ASSERT_EQ(s.Seek(static_cast<int64_t>(size) - 1, 0), static_cast<int64_t>(size) - 1);
    ASSERT_EQ(s.Read(&last, 1), 1);
    EXPECT_EQ(last, static_cast<unsigned char>(bytes.back()));
    s.Close();
  }
}

}  // namespace
