/*
 * Checks that a store of appended bytes, kept partly in a file and partly in a buffer, returns the
 * right bytes for a given range. The tests build the expected content in a plain string alongside
 * and compare pieces of the two, also after a truncation.
 */
#include "base/spill_file.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Since 31 and 251 share no factor, the bytes repeat only after 251 positions, and the seed shifts
// them, so data from a wrong offset or an older append shows up.
std::string Pattern(size_t size, int seed) {
  std::string bytes(size, 0);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + seed) % 251);
  return bytes;
}

// Bytes come back wherever they lie: in the file, in the buffer, or across
// the two.
TEST(SpillFile, ReadsBackWhatWasAppendedWhereverItLies) {
  SpillFile spill;
  std::string all;
  for (int i = 0; i < 40; ++i) {
    std::string piece = Pattern(static_cast<size_t>(3000 + i * 977), i);
    spill.Append(piece.data(), piece.size());
    all += piece;
  }
  ASSERT_EQ(spill.size(), static_cast<int64_t>(all.size()));
  for (size_t at : {size_t{0}, size_t{1}, SpillFile::kBlock - 10, SpillFile::kBlock * 2 + 5,
                    all.size() - 100, all.size() - 1}) {
    // The last two offsets leave fewer than 5000 bytes, so n shrinks to 100 and 1.
    const size_t n = std::min<size_t>(5000, all.size() - at);
    const char* got = spill.Read(static_cast<int64_t>(at), n);
    ASSERT_NE(got, nullptr) << at;
    EXPECT_EQ(std::string(got, n), all.substr(at, n)) << at;
  }
  // A range reaching one byte past the end is refused whole, not shortened.
  EXPECT_EQ(spill.Read(static_cast<int64_t>(all.size()) - 1, 2), nullptr);
  EXPECT_EQ(spill.Read(-1, 1), nullptr);
}

// Bytes truncated away are replaced by what is appended next, in the file as
// in the buffer.
TEST(SpillFile, TruncatedBytesAreReplacedByLaterOnes) {
  for (size_t cut : {size_t{10}, SpillFile::kBlock * 3 - 7}) {
    SpillFile spill;
    std::string first = Pattern(SpillFile::kBlock * 4, 1);
    spill.Append(first.data(), first.size());
    spill.Truncate(static_cast<int64_t>(cut));
    EXPECT_EQ(spill.size(), static_cast<int64_t>(cut));
    std::string second = Pattern(SpillFile::kBlock + 123, 2);
    spill.Append(second.data(), second.size());
    std::string want = first.substr(0, cut) + second;
    ASSERT_EQ(spill.size(), static_cast<int64_t>(want.size()));
    for (size_t at = 0; at < want.size(); at += 4093) {
      const size_t n = std::min<size_t>(4093, want.size() - at);
      const char* got = spill.Read(static_cast<int64_t>(at), n);
      ASSERT_NE(got, nullptr) << cut << " " << at;
      ASSERT_EQ(std::string(got, n), want.substr(at, n)) << cut << " " << at;
    }
  }
}

}  // namespace
