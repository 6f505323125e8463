// Damaged classic cross-reference tables found by fuzzing.
#include <gtest/gtest.h>

#include <string>

#include "support/robust_fixture.h"

namespace {

using robust::OnePage;
using robust::ReadEverything;

// Replaces the row of object n in the table with the given text.
std::string WithRow(std::string pdf, int n, const std::string& row) {
  size_t table = pdf.find("xref\n");
  size_t at = pdf.find('\n', pdf.find('\n', table) + 1) + 1 + static_cast<size_t>(n) * 20;
  return pdf.replace(at, 19, row);
}

TEST(XrefTable, OffsetWithMoreDigitsThanAnyFileIsNotFound) {
  // Twenty digits do not fit in 64 bits; the entry must lead nowhere rather
  // than overflow, and the object is then found by a scan of the file.
  for (const char* row : {"99999999999999999999 00000 n", "18446744073709551617 0 n    ",
                          "9223372036854775808 00000 n "}) {
    SCOPED_TRACE(row);
    std::string pdf = WithRow(OnePage().Finish(), 4, row);
    int read = 0;
    ASSERT_TRUE(ReadEverything(pdf, &read));
    EXPECT_EQ(read, 4);
  }
}

}  // namespace
