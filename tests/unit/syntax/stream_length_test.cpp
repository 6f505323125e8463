// Page content whose declared /Length cannot be trusted: the copy must
// state the length of the data it carries, or strict readers lose the
// stream.
#include <gtest/gtest.h>

#include <string>

#include "support/robust_fixture.h"

namespace {

using robust::Merge;
using robust::TempDir;
using test_support::PdfBuilder;

const char kContent[] = "0 0 1 rg 10 10 50 50 re f 0 1 0 rg 70 70 50 50 re f";

// The one-page frame whose content stream 4 declares `length` (its text).
std::string WithLength(const std::string& length, const std::string& more = "") {
  PdfBuilder pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>");
  pdf.Object(4, "<< /Length " + length + " >>\nstream\n" + kContent + "\nendstream");
  if (!more.empty()) pdf.Object(5, more);
  return pdf.Finish();
}

TEST(StreamLength, WrittenLengthIsTheLengthOfTheDataCarried) {
  struct Case {
    const char* name;
    std::string pdf;
  } cases[] = {
      {"indirect length whose object is missing", WithLength("9 0 R")},
      {"indirect length that is a name", WithLength("5 0 R", "/Five")},
      {"tiny length before much more data", WithLength("2")},
      {"length that is a name", WithLength("/Five")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ASSERT_EQ(Merge(dir, c.pdf), 0);
    std::string out = dir.Read("out.pdf");
    output_check::Report report = output_check::Check(out);
    EXPECT_EQ(report.error, "");
    EXPECT_EQ(report.pages, 1);
  }
}

}  // namespace

// Stream lengths given by reference that lead to each other, or to a
// reference that collapses into itself, end the read.
TEST(HostileInput, StreamLengthsEndWithASoundOutput) {
  using robust::Frame;
  using test_support::PdfBuilder;
  robust::ExpectSoundMerges({
      {"stream lengths that refer to each other",
       [] {
         return Frame("/X [10 0 R 11 0 R 12 0 R]", "", [](PdfBuilder& pdf) {
           pdf.Object(10, "<< /Length 11 0 R >>\nstream\nabc\nendstream");
           pdf.Object(11, "<< /Length 10 0 R >>\nstream\nabc\nendstream");
           pdf.Object(12, "12 0 R 0 R");
         });
       }},
  });
}
