// Stream data whose declared /Length runs a few bytes past it, into the
// "endstream" that ends it: the data ends before that keyword, as other
// readers repair it, and the bytes of the keyword are not taken for data
// (in page content they are operators).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pdf/read/pdf_object.h"
#include "pdf/syntax/pdf_value.h"
#include "support/robust_fixture.h"

namespace {

using test_support::PdfBuilder;

const char kContent[] = "0 0 1 rg 10 10 50 50 re f 0 1 0 rg 70 70 50 50 re f";

// The one-page frame whose content stream 4 holds data, then lineEnd and
// "endstream", and declares the data's length plus overshoot.
std::string Overshooting(const std::string& data, int overshoot, const std::string& lineEnd = "\n",
                         const std::string& after = "") {
  PdfBuilder pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>");
  pdf.Object(4, "<< /Length " + std::to_string(data.size() + overshoot) + " >>\nstream\n" + data +
                    lineEnd + "endstream" + after);
  pdf.Object(5, "<< /Filler (an object behind the stream, so that bytes follow it) >>");
  return pdf.Finish();
}

std::string DataOf(const std::string& pdf, bool borrow) {
  robust::BytesInput input(pdf);
  if (!input.Open("in.pdf")) return "<not opened>";
  // As the copy reads it: the data left in the input where it can be.
  input.reader.borrowStreams = borrow;
  std::unique_ptr<PdfObject> stream = input.ReadObject(4);
  std::string data = stream && stream->value && stream->value->HasStream()
                         ? std::string(stream->value->StreamBytes(), stream->value->StreamSize())
                         : "<no stream>";
  input.Close();
  return data;
}

}  // namespace

TEST(StreamOvershoot, DataEndsBeforeTheEndstreamInsideTheDeclaredLength) {
  const std::string binary = std::string("\x78\x9c\x01\x02\x0a", 5);
  struct Case {
    const char* name;
    std::string data;
    int overshoot;
    std::string lineEnd;
  } cases[] = {
      {"two bytes", kContent, 2, "\n"},
      {"three bytes", kContent, 3, "\n"},
      {"seven bytes", kContent, 7, "\n"},
      {"into endobj", kContent, 16, "\n"},
      {"sixty bytes", kContent, 60, "\n"},
      {"CR LF before the keyword", kContent, 7, "\r\n"},
      // Only the one line end before the keyword goes: the data's own last
      // byte, a line feed here, stays.
      {"data ending in a line feed", binary, 9, "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool borrow : {false, true})
      EXPECT_EQ(DataOf(Overshooting(c.data, c.overshoot, c.lineEnd, "\n"), borrow), c.data);
  }
}

TEST(StreamOvershoot, TheMergedPageCarriesOnlyItsContent) {
  robust::TempDir dir;
  ASSERT_EQ(robust::Merge(dir, Overshooting(kContent, 7)), 0);
  const std::string out = dir.Read("out.pdf");
  output_check::Report report = output_check::Check(out);
  EXPECT_EQ(report.error, "");
  EXPECT_EQ(report.pages, 1);
  EXPECT_EQ(out.find("re fendstr"), std::string::npos);
  EXPECT_EQ(out.find("re f\nendstr"), std::string::npos);
}

TEST(StreamOvershoot, AKeywordInTheDataThatNoEndobjFollowsIsData) {
  // The declared length is right and the data itself names the keyword.
  const std::string data = std::string(kContent) + " (endstream) Tj";
  for (bool borrow : {false, true}) EXPECT_EQ(DataOf(Overshooting(data, 0), borrow), data);
}
