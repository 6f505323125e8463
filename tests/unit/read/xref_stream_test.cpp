// The table of a cross-reference stream, built from hand-made rows.
#include <gtest/gtest.h>

#include "pdf/read/xref_stream.h"
#include "unit/read/xref_fixtures.h"

namespace {

// Checks how the rows of a cross-reference stream become answers about object numbers. Table takes
// a dictionary and raw rows; /W cuts each row into type, second and third field, and /Index, or a
// count from 0, gives the rows their numbers. The tests then ask OffsetOf for a place in the file,
// or EntryOffset and IndexInStream for a place in an object stream. Parameterised groups cover row
// filters and dictionaries that must yield an empty table; others cover size limits, memory and
// merging. Row packs fields by the widths given here, so they must agree with /W in the
// dictionary.
constexpr int kW121[3] = {1, 2, 1};

TEST(XrefTable, Type1RowGivesFileOffset) {
  // Fields are read high byte first: the second row is type 1 with offset 0x000f, which is 15.
  auto table = Table("<< /W [1 2 1] /Size 2 >>", Bytes({0, 0, 0, 0xff, 1, 0x00, 0x0f, 0}));
  EXPECT_EQ(table->OffsetOf(1), 15);
  EXPECT_EQ(table->IndexInStream(1), -1);
  EXPECT_EQ(table->OffsetOf(0), 0);  // free
  EXPECT_EQ(table->ObjectStreamFor(1), nullptr);
}

TEST(XrefTable, Type2RowNamesStreamAndIndex) {
  auto table = Table("<< /W [1 2 1] /Size 2 >>", Bytes({0, 0, 0, 0xff, 2, 0x00, 0x05, 3}));
  // The object has no offset of its own, so OffsetOf gives 0, and EntryOffset gives the number of
  // the object stream.
  EXPECT_EQ(table->OffsetOf(1), 0);
  EXPECT_EQ(table->EntryOffset(1), 5);
  EXPECT_EQ(table->IndexInStream(1), 3);
}

TEST(XrefTable, IndexPairsPlaceRowsInSubsections) {
  std::string rows = Row(kW121, 1, 10, 0) + Row(kW121, 1, 70, 0) + Row(kW121, 1, 80, 0);
  // The pairs mean one row from number 0 and two from number 7, so 1 to 6 stay without entries.
  auto table = Table("<< /W [1 2 1] /Size 9 /Index [0 1 7 2] >>", rows);
  EXPECT_EQ(table->OffsetOf(0), 10);
  for (int n = 1; n <= 6; ++n) EXPECT_EQ(table->OffsetOf(n), 0) << n;
  EXPECT_EQ(table->OffsetOf(7), 70);
  EXPECT_EQ(table->OffsetOf(8), 80);
  EXPECT_EQ(table->entryCount(), 3);
}

TEST(XrefTable, RowsBeyondTheSubsectionsAreIgnored) {
  std::string rows = Row(kW121, 1, 10, 0) + Row(kW121, 1, 20, 0) + Row(kW121, 1, 30, 0);
  auto table = Table("<< /W [1 2 1] /Size 9 /Index [4 2] >>", rows);
  EXPECT_EQ(table->OffsetOf(4), 10);
  EXPECT_EQ(table->OffsetOf(5), 20);
  EXPECT_EQ(table->OffsetOf(6), 0);
  EXPECT_EQ(table->entryCount(), 2);
}

TEST(XrefTable, LaterRowForTheSameNumberWins) {
  std::string rows = Row(kW121, 1, 50, 0) + Row(kW121, 1, 55, 0);
  auto table = Table("<< /W [1 2 1] /Size 6 /Index [5 1 5 1] >>", rows);
  EXPECT_EQ(table->OffsetOf(5), 55);
  EXPECT_EQ(table->entryCount(), 1);
}

// A missing type field makes every row type 1, as the file format defines;
// reading such rows as free would lose every object.
TEST(XrefTable, TypeFieldOfWidthZeroMeansType1) {
  // The rows are 3 bytes long here, and the second one holds 0x000f.
  auto table = Table("<< /W [0 2 1] /Size 2 >>", Bytes({0x00, 0x00, 0, 0x00, 0x0f, 0}));
  EXPECT_EQ(table->OffsetOf(1), 15);
  EXPECT_EQ(table->IndexInStream(1), -1);
}

TEST(XrefTable, WideFieldsReadWith64Bits) {
  constexpr int kW181[3] = {1, 8, 1};
  // The offset needs 37 bits; reading it in 32 would lose the leading 0x12.
  auto table = Table("<< /W [1 8 1] /Size 1 >>", Row(kW181, 1, 0x123456789aULL, 0));
  EXPECT_EQ(table->OffsetOf(0), 0x123456789aLL);
}

// Each row in rows is 5 bytes, a filter byte and then the fields; first and second are the offsets
// expected for objects 0 and 1.
struct PredictorCase {
  const char* name;
  std::string rows;
  int64_t first;
  int64_t second;
};

class XrefPredictor : public ::testing::TestWithParam<PredictorCase> {};

// The first row has zeros above it. In BothUp the second row stores 0x05 and becomes 0x10 + 0x05 =
// 0x15. In UpWrapsModulo256, 0xf0 + 0x20 leaves 0x10, with no carry into the byte before it.
TEST_P(XrefPredictor, UpFilterAddsTheRowAbove) {
  const PredictorCase& c = GetParam();
  auto table = Table("<< /W [1 2 1] /Size 2 /DecodeParms << /Predictor 12 /Columns 4 >> >>",
                     Deflate(c.rows), "/FlateDecode");
  EXPECT_EQ(table->OffsetOf(0), c.first);
  EXPECT_EQ(table->OffsetOf(1), c.second);
}

// Each row is reversed by its own filter byte against the decoded row above.
INSTANTIATE_TEST_SUITE_P(
    Rows, XrefPredictor,
    ::testing::Values(
        PredictorCase{"BothUp", Bytes({2, 1, 0, 0x10, 0, 2, 0, 0, 0x05, 0}), 0x10, 0x15},
        PredictorCase{"NoneThenUp", Bytes({0, 1, 0, 0x10, 0, 2, 0, 0, 0x05, 0}), 0x10, 0x15},
        PredictorCase{"UpThenNone", Bytes({2, 1, 0, 0x10, 0, 0, 1, 0, 0x20, 0}), 0x10, 0x20},
        PredictorCase{"UpWrapsModulo256", Bytes({2, 1, 0, 0xf0, 0, 2, 0, 0, 0x20, 0}), 0xf0, 0x10}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(XrefTable, UnknownPngFilterIsReportedAndRowUsedAsStored) {
  ::testing::internal::CaptureStderr();
  auto table = Table("<< /W [1 2 1] /Size 2 /DecodeParms << /Predictor 12 /Columns 4 >> >>",
                     Bytes({5, 1, 0, 0x10, 0, 2, 0, 0, 0x05, 0}));
  // Taken before the lookups, so the message has to come from building the table, and just once.
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "unexpected predictor 5\n");
  EXPECT_EQ(table->OffsetOf(0), 0x10);
  EXPECT_EQ(table->OffsetOf(1), 0x15);
}

TEST(XrefTable, ExtraPredictorColumnsAreSkipped) {
  // A stored row is a filter byte and 6 columns, of which /W uses the first 4. The last two must
  // still be stepped over, or the second row would start in the wrong place.
  auto table = Table("<< /W [1 2 1] /Size 2 /DecodeParms [<< /Predictor 12 /Columns 6 >>] >>",
                     Bytes({2, 1, 0, 0x10, 0, 9, 9, 2, 0, 0, 0x05, 0, 0, 0}));
  EXPECT_EQ(table->OffsetOf(0), 0x10);
  EXPECT_EQ(table->OffsetOf(1), 0x15);
}

struct BadTable {
  const char* name;
  std::string dict;
  std::string data;
};

class XrefBadTable : public ::testing::TestWithParam<BadTable> {};

TEST_P(XrefBadTable, YieldsNoEntries) {
  const BadTable& c = GetParam();
  auto table = Table(c.dict, c.data);
  EXPECT_EQ(table->entryCount(), 0);
  // The range takes in one number below the first object and number 4, which equals the /Size
  // given in these dictionaries.
  for (int n = -1; n < 5; ++n) {
    EXPECT_EQ(table->OffsetOf(n), 0);
    EXPECT_EQ(table->ObjectStreamFor(n), nullptr);
  }
}

// Four sound rows, so that an entry turning up in a case below can only mean its dictionary was
// accepted.
const std::string kFourRows =
    Row(kW121, 1, 10, 0) + Row(kW121, 1, 20, 0) + Row(kW121, 1, 30, 0) + Row(kW121, 1, 40, 0);

// WidthOver8 has 44 bytes, four whole rows of 1 + 9 + 1, so the width decides and not a lack of
// data. IndexCountZero yields nothing even though its second pair would fit the four rows.
INSTANTIATE_TEST_SUITE_P(
    Cases, XrefBadTable,
    ::testing::Values(
        BadTable{"NoW", "<< /Size 4 >>", kFourRows},
        BadTable{"WNotArray", "<< /W 4 /Size 4 >>", kFourRows},
        BadTable{"WidthOver8", "<< /W [1 9 1] /Size 4 >>", std::string(44, '\1')},
        BadTable{"NegativeWidth", "<< /W [1 -2 1] /Size 4 >>", kFourRows},
        BadTable{"AllWidthsZero", "<< /W [0 0 0] /Size 4 >>", kFourRows},
        BadTable{"FieldsWiderThanPredictorRow",
                 "<< /W [1 2 1] /Size 4 /DecodeParms << /Predictor 12 /Columns 2 >> >>",
                 std::string(30, '\1')},
        BadTable{"DataShorterThanOneRow", "<< /W [1 4 2] /Size 4 >>", "\1\0\0"},
        BadTable{"NegativeIndexStart", "<< /W [1 2 1] /Size 4 /Index [-2 4] >>", kFourRows},
        BadTable{"IndexCountZero", "<< /W [1 2 1] /Size 4 /Index [0 0 0 4] >>", kFourRows},
        BadTable{"IndexBeyondSize", "<< /W [1 2 1] /Size 4 /Index [2147483000 4] >>", kFourRows},
        BadTable{"IndexStartAtInt64Max", "<< /W [1 2 1] /Size 4 /Index [9223372036854775807 4] >>",
                 kFourRows},
        BadTable{"NoSize", "<< /W [1 2 1] >>", kFourRows},
        BadTable{"TypeTwoStreamZero", "<< /W [1 2 1] /Size 4 >>",
                 Row(kW121, 2, 0, 1) + Row(kW121, 2, 0, 2)}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(XrefTable, LookupsOutsideTheSizeFindNothing) {
  std::string rows = Row(kW121, 1, 10, 0) + Row(kW121, 1, 20, 0) + Row(kW121, 1, 30, 0);
  auto table = Table("<< /W [1 2 1] /Size 1 /Index [0 3] >>", rows);
  EXPECT_EQ(table->OffsetOf(0), 10);
  EXPECT_EQ(table->OffsetOf(1), 20);  // entries 0 to /Size
  EXPECT_EQ(table->OffsetOf(2), 0);
  EXPECT_EQ(table->OffsetOf(-1), 0);
  // The result is 0 and not -1, since -1 marks an entry that has a file offset.
  EXPECT_EQ(table->IndexInStream(-5), 0);
}

TEST(XrefTable, HugeSizeAllocatesOnlyForRowsPresent) {
  // Even one byte for each possible number would take nearly 10 million bytes, far over the limit
  // of 65536 checked below.
  AllocationProbe probe;
  auto table = Table("<< /W [1 2 1] /Size 9999999 /Index [9999990 1] >>", Row(kW121, 1, 77, 0));
  EXPECT_EQ(table->size(), 9999999);
  EXPECT_EQ(table->OffsetOf(9999990), 77);
  EXPECT_EQ(table->OffsetOf(9999989), 0);
  EXPECT_LT(probe.largest(), 64u * 1024);
}

TEST(XrefTable, ObjectNumbersStayBelowTenMillion) {
  // The rows are for 9999998, 9999999 and 10000000. The last is dropped and /Size is cut to
  // 9999999, which is itself still a valid number.
  auto table = Table("<< /W [1 2 1] /Size 2000000000 /Index [9999998 3] >>",
                     Row(kW121, 1, 1, 0) + Row(kW121, 1, 2, 0) + Row(kW121, 1, 3, 0));
  EXPECT_EQ(table->size(), 9999999);
  EXPECT_EQ(table->OffsetOf(9999998), 1);
  EXPECT_EQ(table->OffsetOf(9999999), 2);
  EXPECT_EQ(table->OffsetOf(10000000), 0);
  EXPECT_EQ(table->entryCount(), 2);
}

TEST(XrefTable, RepeatedIndexPairsStayWithinDistinctNumbers) {
  // Ten thousand pairs all naming object 3: the table keeps one entry.
  std::string dict = "<< /W [1 2 1] /Size 4 /Index [";
  std::string rows;
  for (int i = 0; i < 10000; ++i) {
    dict += "3 1 ";
    rows += Row(kW121, 1, static_cast<uint64_t>(i % 200 + 1), 0);
  }
  dict += "] >>";
  // Started after the dictionary and the rows are complete, so that the growth of these strings is
  // not measured.
  AllocationProbe probe;
  auto table = Table(dict, rows);
  EXPECT_EQ(table->entryCount(), 1);
  EXPECT_EQ(table->OffsetOf(3), 9999 % 200 + 1);
  EXPECT_LT(probe.largest(), 64u * 1024);
}

TEST(XrefTable, MergeKeepsNewerEntriesAndFillsMissingOnes) {
  auto older = Table("<< /W [1 2 1] /Size 8 /Index [3 3] >>",
                     Row(kW121, 1, 30, 0) + Row(kW121, 1, 40, 0) + Row(kW121, 2, 6, 2));
  auto newer =
      Table("<< /W [1 2 1] /Size 5 /Index [3 2] >>", Row(kW121, 1, 33, 0) + Row(kW121, 0, 0, 0));
  // The argument is the table that changes: newer takes over what it lacks, and its size grows
  // from 5 to 8 so that object 5 can be looked up.
  older->MergeInto(*newer);
  EXPECT_EQ(newer->size(), 8);
  EXPECT_EQ(newer->OffsetOf(3), 33);  // newer wins
  EXPECT_EQ(newer->OffsetOf(4), 40);  // a free entry does not hide the older one
  EXPECT_EQ(newer->EntryOffset(5), 6);
  EXPECT_EQ(newer->IndexInStream(5), 2);
}

}  // namespace
