// The rows of a cross-reference stream as the index keeps them: every
// offset and every object-stream place reads back as it was listed, in
// number order, however many there are.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "pdf/read/pdf_file.h"
#include "pdf/read/xref_stream.h"
#include "unit/read/xref_fixtures.h"

namespace {

constexpr int kW184[3] = {1, 8, 4};

struct Listed {
  uint64_t type;
  uint64_t second;  // type 1: the offset; type 2: the object stream
  uint64_t third;   // type 2: the index
};

// Values at the edges of the halves the index splits an offset into, and
// of the fields of an object-stream place.
TEST(XrefStreamRows, EveryOffsetAndPlaceReadsBackAsListed) {
  const Listed cases[] = {
      {1, 1, 0},
      {1, 0xffffffffu, 0},
      {1, uint64_t{1} << 32, 0},
      {1, (uint64_t{1} << 40) + 5, 0},
      {1, static_cast<uint64_t>(std::numeric_limits<int64_t>::max()), 0},
      {2, 1, 0},
      {2, PdfFile::kMaxObjects - 1, 0},
      {2, 7, static_cast<uint64_t>(std::numeric_limits<int32_t>::max())},
      {2, 123456, 4095},
  };
  std::string rows = Row(kW184, 0, 0, 65535);
  for (const Listed& c : cases) rows += Row(kW184, c.type, c.second, c.third);
  const int size = static_cast<int>(std::size(cases)) + 1;
  auto table = Table("<< /W [1 8 4] /Size " + std::to_string(size) + " >>", rows);
  ASSERT_EQ(table->entryCount(), size - 1);
  for (int n = 1; n < size; ++n) {
    const Listed& c = cases[n - 1];
    EXPECT_EQ(table->EntryOffset(n), static_cast<int64_t>(c.second)) << n;
    if (c.type == 1) {
      EXPECT_EQ(table->OffsetOf(n), static_cast<int64_t>(c.second)) << n;
      EXPECT_EQ(table->IndexInStream(n), -1) << n;
    } else {
      EXPECT_EQ(table->OffsetOf(n), 0) << n;
      EXPECT_EQ(table->IndexInStream(n), static_cast<int>(c.third)) << n;
    }
  }
  EXPECT_EQ(table->EntryOffset(0), 0);
  EXPECT_EQ(table->EntryOffset(size), 0);
}

// A stream of the size of the largest inputs, its subsections out of
// order and one number listed twice: each number finds its own row, the
// later of two.
TEST(XrefStreamRows, ManyRowsInSubsectionsOutOfOrder) {
  constexpr int kCount = 100000;
  std::string rows;
  for (int n = kCount / 2; n < kCount; ++n)
    rows +=
        n % 3 == 0 ? Row(kW184, 2, 5 + n % 7, n % 200) : Row(kW184, 1, 1000 + 16 * uint64_t(n), 0);
  for (int n = 1; n < kCount / 2; ++n)
    rows +=
        n % 3 == 0 ? Row(kW184, 2, 5 + n % 7, n % 200) : Row(kW184, 1, 1000 + 16 * uint64_t(n), 0);
  rows += Row(kW184, 1, 77, 0);
  auto table = Table("<< /W [1 8 4] /Size " + std::to_string(kCount) + " /Index [" +
                         std::to_string(kCount / 2) + " " + std::to_string(kCount / 2) + " 1 " +
                         std::to_string(kCount / 2 - 1) + " 10 1] >>",
                     rows);
  ASSERT_EQ(table->entryCount(), kCount - 1);
  for (int n = 1; n < kCount; ++n) {
    if (n == 10) {
      EXPECT_EQ(table->OffsetOf(n), 77);
    } else if (n % 3 == 0) {
      ASSERT_EQ(table->EntryOffset(n), 5 + n % 7) << n;
      ASSERT_EQ(table->IndexInStream(n), n % 200) << n;
    } else {
      ASSERT_EQ(table->OffsetOf(n), 1000 + 16 * int64_t{n}) << n;
    }
  }
  EXPECT_EQ(table->OffsetOf(0), 0);
}

// A rebuilt index hands its entries over as they were found.
TEST(XrefStreamRows, RebuiltEntriesReadBackAsGiven) {
  std::vector<XrefStream::Entry> entries;
  for (int n = 1; n <= 5000; ++n)
    entries.push_back(n % 2 ? XrefStream::Entry{n, -1, (int64_t{n} << 33) + n}
                            : XrefStream::Entry{n, n % 100, 4000 + n});
  XrefStream index(nullptr, entries, 5000);
  EXPECT_EQ(index.entryCount(), 5000);
  for (const XrefStream::Entry& e : entries) {
    ASSERT_EQ(index.EntryOffset(e.number), e.offset) << e.number;
    ASSERT_EQ(index.IndexInStream(e.number), e.index) << e.number;
    ASSERT_EQ(index.OffsetOf(e.number), e.index < 0 ? e.offset : 0) << e.number;
  }
  EXPECT_EQ(sizeof(XrefStream::Row), 12u);
}

}  // namespace
