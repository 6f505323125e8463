// The fewest label ranges of the output, and their tree as it is written.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

#include "pdf/document/page_label_ranges.h"
#include "unit/document/document_fixture.h"

namespace {

using document_test::DocumentPartsTest;
using document_test::T;

TEST(PageLabelRanges, FewestRanges) {
  PageLabelRanges ranges;
  for (int i = 0; i < 3; ++i) ranges.AddPageNumber(i);
  EXPECT_EQ(ranges.rangeCount(), 1);
  EXPECT_FALSE(ranges.HasLabels());
  // Decimal numbers that go on where the page numbers stop: no new range.
  ranges.Add(3, PageLabel{"/D", "", 4}, true);
  EXPECT_EQ(ranges.rangeCount(), 1);
  EXPECT_TRUE(ranges.HasLabels());
  ranges.Add(4, PageLabel{"/r", "", 1}, true);
  ranges.Add(5, PageLabel{"/r", "", 2}, true);
  ranges.Add(6, PageLabel{"/r", "", 2}, true);  // repeated number
  EXPECT_EQ(ranges.rangeCount(), 3);
  // Prefixes alone extend a range whatever the number.
  ranges.Add(7, PageLabel{"", "Cover", 1}, true);
  ranges.Add(8, PageLabel{"", "Cover", 9}, true);
  EXPECT_EQ(ranges.rangeCount(), 4);
  // Taken twice: ignored. Skipped pages show their numbers.
  ranges.Add(8, PageLabel{"/R", "", 1}, true);
  ranges.Add(11, PageLabel{"/D", "", 12}, false);
  EXPECT_EQ(ranges.rangeCount(), 5);
  EXPECT_EQ(ranges.pageCount(), 12);
}

TEST_F(DocumentPartsTest, LabelRangesWrittenAsOneNode) {
  ASSERT_TRUE(output.Create(OutPath().c_str()));
  PageLabelRanges ranges;
  ranges.AddPageNumber(0);
  EXPECT_EQ(ranges.Write(output), 0);
  ranges.Add(1, PageLabel{"/r", "", 1}, true);
  ranges.Add(2, PageLabel{"/D", "A(1)", 5}, true);
  ranges.Add(3, PageLabel{"", "End", 1}, true);
  int number = ranges.Write(output);
  ASSERT_GT(number, T);
  ASSERT_TRUE(output.Close());
  // The object's text with its line ends folded into blanks.
  std::string text = test_support::ReadFile(OutPath());
  const std::string head = std::to_string(number - T) + " 0 obj\r\n";
  size_t at = text.find(head);
  ASSERT_NE(at, std::string::npos) << text;
  std::string body = text.substr(at + head.size(), text.find("endobj", at) - at - head.size());
  for (size_t n = body.find("\r\n"); n != std::string::npos; n = body.find("\r\n"))
    body.replace(n, 2, " ");
  EXPECT_EQ(body,
            "<< /Nums [ 0 << /S /D >> 1 << /S /r >> 2 << /S /D /P (A\\(1\\)) /St 5 >> 3 << /P "
            "(End) >> ] >> ");
}

}  // namespace
