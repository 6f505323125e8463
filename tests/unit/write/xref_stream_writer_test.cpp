/*
 * Checks the rows of a cross-reference stream by writing them and decoding them again. The writer
 * packs each row into a type byte, a middle field of the chosen width and a two-byte last field,
 * applies a predictor, and hands compressed pieces to a sink. ReadBack reverses these steps
 * independently of the writer, so the rows can be compared field by field. A second writer without
 * a sink gets the same rows to check its length count.
 */
#include "pdf/write/xref_stream_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pdf/filters/flate_filter.h"

namespace {

struct Row {
  XrefStreamWriter::Type type;
  uint64_t middle;
  unsigned last;
};

// Inflates, undoes the Up predictor row by row and reads the fields back
// as a reader of the stream would.
std::vector<Row> ReadBack(const std::string& data, int width) {
  DynString raw;
  DecodeFlate(reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()),
              raw);
  // One type byte, width bytes for the middle field and two for the last: 6 columns at width 3.
  const size_t columns = static_cast<size_t>(1 + width + 2);
  // The first row has none above it, so its differences are taken against zeros.
  std::vector<unsigned char> previous(columns, 0);
  std::vector<Row> rows;
  // Each row takes one byte more than its columns, for the predictor tag in front; an incomplete
  // row at the end is not read.
  for (size_t at = 0; at + columns + 1 <= static_cast<size_t>(raw.length()); at += columns + 1) {
    EXPECT_EQ(raw[static_cast<int>(at)], 2) << "predictor byte of row " << rows.size();
    std::vector<unsigned char> row(columns);
    // The cast keeps the sum modulo 256, which undoes differences that wrapped: 255 above and a
    // stored 56 add up to 311, giving 55.
    for (size_t i = 0; i < columns; ++i)
      row[i] = static_cast<unsigned char>(raw[static_cast<int>(at + 1 + i)] + previous[i]);
    previous = row;
    uint64_t middle = 0;
    // The most significant byte comes first, so 1 followed by 0 reads as 256.
    for (int i = 0; i < width; ++i) middle = middle << 8 | row[1 + static_cast<size_t>(i)];
    rows.push_back(Row{static_cast<XrefStreamWriter::Type>(row[0]), middle,
                       static_cast<unsigned>(row[1 + width] << 8 | row[2 + width])});
  }
  return rows;
}

TEST(XrefStreamWriter, RowsReadBackThroughThePredictor) {
  for (int width : {1, 3, 5}) {
    SCOPED_TRACE(width);
    // The largest value the middle field can hold, 255 at width 1 and 16777215 at width 3. Width 8
    // has its own branch because shifting a 64-bit value by 64 is undefined.
    const uint64_t top = width == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * width)) - 1;
    std::vector<Row> rows = {
        {XrefStreamWriter::kFree, 3, 65535},          {XrefStreamWriter::kInFile, 17, 0},
        {XrefStreamWriter::kInObjectStream, 2, 4095}, {XrefStreamWriter::kFree, 0, 0},
        {XrefStreamWriter::kInFile, top, 0},          {XrefStreamWriter::kInFile, top - 200, 0}};
    // Enough rows for the compressed data to pass through zlib's output in
    // several pieces.
    for (int i = 0; i < 20000; ++i)
      rows.push_back({XrefStreamWriter::kInObjectStream, static_cast<uint64_t>(i % 251),
                      static_cast<unsigned>(i % 200)});
    std::string data;
    XrefStreamWriter writer(width, [&data](const char* bytes, size_t length) {
      data.append(bytes, length);
      return true;
    });
    XrefStreamWriter counted(width);
    for (const Row& row : rows) {
      writer.Add(row.type, row.middle, row.last);
      counted.Add(row.type, row.middle, row.last);
    }
    // Finish has to precede the comparisons, since compressed data may still be held back until
    // then.
    ASSERT_TRUE(writer.Finish());
    ASSERT_TRUE(counted.Finish());
    EXPECT_EQ(writer.rows(), static_cast<int>(rows.size()));
    // Counting alone tells the length the sink receives.
    EXPECT_EQ(counted.length(), static_cast<int64_t>(data.size()));
    const std::vector<Row> back = ReadBack(data, width);
    ASSERT_EQ(back.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(back[i].type, rows[i].type) << i;
      EXPECT_EQ(back[i].middle, rows[i].middle) << i;
      EXPECT_EQ(back[i].last, rows[i].last) << i;
    }
    const std::string entries = writer.DictEntries();
    EXPECT_NE(entries.find("/W[1 " + std::to_string(width) + " 2]"), std::string::npos);
    // The predictor byte is not a column, so the count is width + 3 although a row takes width + 4
    // bytes.
    EXPECT_NE(entries.find("/Columns " + std::to_string(width + 3)), std::string::npos);
    EXPECT_NE(entries.find("/Predictor 12"), std::string::npos);
  }
}

// Pairs on both sides of a byte limit catch a width that is off by one: 255 fits in one byte, 256
// needs two. Zero still takes one byte.
TEST(XrefStreamWriter, WidthHoldsTheLargestValue) {
  const struct {
    uint64_t value;
    int width;
  } cases[] = {{0, 1},
               {255, 1},
               {256, 2},
               {65535, 2},
               {65536, 3},
               {uint64_t{1} << 32, 5},
               {(uint64_t{1} << 40) - 1, 5}};
  for (const auto& c : cases) EXPECT_EQ(XrefStreamWriter::WidthFor(c.value), c.width) << c.value;
}

}  // namespace
