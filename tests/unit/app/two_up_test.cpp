// Two-up placement pairs pages across the nodes of the page tree: the left
// page of a pair may come from a subtree whose walk has ended by the time
// its partner arrives.
#include <gtest/gtest.h>

#include <string>

#include "support/robust_fixture.h"

namespace {

using robust::Merge;
using robust::TempDir;
using test_support::PdfBuilder;

TEST(TwoUp, PairAcrossSubtreesFindsTheInheritedResources) {
  // Pages 3 5 7 under node 10, page 9 under node 11: the pair (7, 9) spans
  // both, and page 7 inherits its resources and box from node 10.
  PdfBuilder pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [10 0 R 11 0 R] /Count 4 >>");
  pdf.Object(10,
             "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R 5 0 R 7 0 R] /Count 3"
             " /MediaBox [0 0 300 400] /Resources << /Font << /F1 12 0 R >> >> >>");
  pdf.Object(11,
             "<< /Type /Pages /Parent 2 0 R /Kids [9 0 R] /Count 1"
             " /MediaBox [0 0 300 400] /Resources << /Font << /F1 12 0 R >> >> >>");
  for (int page : {3, 5, 7, 9}) {
    int parent = page == 9 ? 11 : 10;
    pdf.Object(page, "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R /Contents " +
                         std::to_string(page + 20) + " 0 R >>");
    pdf.Stream(page + 20, "", "BT /F1 12 Tf 10 10 Td (p" + std::to_string(page) + ") Tj ET");
  }
  pdf.Object(12, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  TempDir dir;
  ASSERT_EQ(Merge(dir, pdf.Finish(), {"-2"}), 0);
  output_check::Report report = output_check::Check(dir.Read("out.pdf"));
  EXPECT_EQ(report.error, "");
  EXPECT_EQ(report.pages, 2);
  // Both halves keep their font under the names the content uses.
  std::string out = dir.Read("out.pdf");
  EXPECT_NE(out.find("/BaseFont /Helvetica"), std::string::npos);
}

}  // namespace

TEST(TwoUp, AppearanceStatesThatListThemselvesEndTheTurn) {
  // The right page is turned, so its note's appearances are turned with it;
  // the /N of the note is a dictionary of states that names itself.
  PdfBuilder pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 300 400] >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R >>");
  pdf.Object(4, "<< /Type /Page /Parent 2 0 R /Rotate 90 /Annots [5 0 R] >>");
  pdf.Object(5, "<< /Type /Annot /Subtype /Square /Rect [10 10 50 50] /AP << /N 6 0 R >> >>");
  pdf.Object(6, "<< /On 6 0 R /Off 7 0 R >>");
  pdf.Stream(7, "/Type /XObject /Subtype /Form /BBox [0 0 40 40]", "0 0 40 40 re f");
  TempDir dir;
  ASSERT_EQ(Merge(dir, pdf.Finish(), {"-2"}), 0);
  output_check::Report report = output_check::Check(dir.Read("out.pdf"));
  EXPECT_EQ(report.error, "");
  EXPECT_EQ(report.pages, 1);
  // The state stream is turned with the page.
  EXPECT_NE(dir.Read("out.pdf").find("/Matrix [ 0 -1 1 0 0 0 ]"), std::string::npos);
}

TEST(TwoUp, BoxesBeyondAnyIntegerGiveASoundPage) {
  // Widths whose sum overflows a float, and one that no int holds.
  for (const char* box :
       {"[0 0 300000000000000000000000000000000000000 400]", "[0 0 5000000000 400]",
        "[-300000000000000000000000000000000000000 0 300000000000000000000000000000000000000 "
        "400]"}) {
    SCOPED_TRACE(box);
    PdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(
        2, std::string("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox ") + box + " >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R >>");
    pdf.Object(4, "<< /Type /Page /Parent 2 0 R >>");
    TempDir dir;
    ASSERT_EQ(Merge(dir, pdf.Finish(), {"-2"}), 0);
    output_check::Report report = output_check::Check(dir.Read("out.pdf"));
    EXPECT_EQ(report.error, "");
    EXPECT_EQ(report.pages, 1);
  }
}
