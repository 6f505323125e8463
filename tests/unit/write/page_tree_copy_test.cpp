// The copy of input page trees that loop, share nodes or miscount their
// pages. The merge must end, and the tree it writes must be a proper tree
// whatever the input claimed: each node once, /Parent links back to the
// lister, and every /Count the number of pages below.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/robust_fixture.h"

namespace {

using robust::Merge;
using robust::TempDir;
using test_support::PdfBuilder;

struct TreeCase {
  const char* name;
  // Objects 2 and up; object 1 is the catalog, pages are 3 and 4.
  std::vector<std::pair<int, std::string>> nodes;
  int pages;  // distinct pages the input really has under its root
};

std::string Build(const TreeCase& c) {
  PdfBuilder pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  for (const auto& [number, body] : c.nodes) pdf.Object(number, body);
  pdf.Stream(9, "", "0 0 10 10 re f");
  return pdf.Finish();
}

const char kPage3[] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 9 0 R >>";
const char kPage4[] = "<< /Type /Page /Parent 5 0 R /MediaBox [0 0 300 300] /Contents 9 0 R >>";

const TreeCase kCases[] = {
    {"kid lists the root again",
     {{2, "<< /Type /Pages /Kids [5 0 R 3 0 R] /Count 3 >>"},
      {5, "<< /Type /Pages /Parent 2 0 R /Kids [2 0 R 5 0 R 4 0 R] /Count 2 >>"},
      {3, kPage3},
      {4, kPage4}},
     2},
    {"kid lists a root that stands only for its one kid",
     // A root of just /Type, /Kids and /Count with one kid is not written.
     {{2, "<< /Type /Pages /Kids [5 0 R] /Count 2 >>"},
      {5, "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R 2 0 R 4 0 R] /Count 2 >>"},
      {3, kPage3},
      {4, kPage4}},
     2},
    {"two nodes list each other and the root",
     // Walked naively, every turn of the loop doubles the work.
     {{2, "<< /Type /Pages /Kids [5 0 R 6 0 R] /Count 3 >>"},
      {5, "<< /Type /Pages /Parent 2 0 R /Kids [2 0 R 6 0 R 3 0 R] /Count 2 >>"},
      {6, "<< /Type /Pages /Parent 2 0 R /Kids [2 0 R 5 0 R 4 0 R] /Count 2 >>"},
      {3, kPage3},
      {4, kPage4}},
     2},
    {"same page listed three times, count far too large",
     {{2, "<< /Type /Pages /Kids [3 0 R 3 0 R 3 0 R] /Count 2000000000 >>"}, {3, kPage3}},
     1},
    {"node lists itself", {{2, "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>"}, {3, kPage3}}, 1},
    {"two nodes share a subtree",
     {{2, "<< /Type /Pages /Kids [5 0 R 6 0 R] /Count 4 >>"},
      {5, "<< /Type /Pages /Parent 2 0 R /Kids [7 0 R] /Count 2 >>"},
      {6, "<< /Type /Pages /Parent 2 0 R /Kids [7 0 R] /Count 2 >>"},
      {7, "<< /Type /Pages /Parent 5 0 R /Kids [3 0 R 4 0 R] /Count 2 >>"},
      {3, kPage3},
      {4, kPage4}},
     2},
    {"count too small and junk among the kids",
     {{2, "<< /Type /Pages /Kids [3 0 R 12 (junk) 5 0 R] /Count 1 >>"},
      {5, "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R] /Count 0 >>"},
      {3, kPage3},
      {4, kPage4}},
     2},
    {"kid without /Kids",
     {{2, "<< /Type /Pages /Kids [5 0 R 3 0 R] /Count 2 >>"},
      {5, "<< /Type /Pages /Parent 2 0 R /Count 1 >>"},
      {3, kPage3}},
     1},
    {"kid taken for a node by a /Kids that is a name",
     {{2, "<< /Type /Pages /Kids [5 0 R 3 0 R] /Count 2 >>"},
      {5, "<< /Kids /Page /Parent 2 0 R /MediaBox [0 0 9 9] >>"},
      {3, kPage3}},
     1},
    {"kid whose /Kids is a single reference",
     {{2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>"},
      {5, "<< /Type /Pages /Parent 2 0 R /Kids 4 0 R /Count 1 >>"},
      {3, kPage3},
      {4, kPage4}},
     2},
    {"kid without /Type copied earlier as the target of a link",
     // Page 3's link is copied with page 3 and takes object 5 along as an
     // ordinary object before the walk reaches it among the kids.
     {{2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [6 0 R] >>"},
      {6, "<< /Type /Annot /Subtype /Link /Rect [0 0 9 9] /A << /S /GoTo /D [5 0 R /Fit] >> >>"},
      {5, "<< /MediaBox [0 0 9 9] >>"}},
     1},
    {"page that carries the keys of a form field",
     {{2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
      {3, kPage3},
      {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Kids [] /T (f) /V /On >>"}},
     2},
    {"node typed as a widget field",
     // Walked as a node for its kids, so written by the tree, not the form.
     {{2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>"},
      {3, kPage3},
      {5,
       "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [0 0 9 9] /Parent 2 0 R"
       " /Kids [4 0 R] /Count 1 >>"},
      {4, kPage4}},
     2},
};

TEST(PageTree, DamagedTreesAreWrittenAsProperTrees) {
  for (const TreeCase& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (int copies : {1, 2}) {
      ASSERT_EQ(Merge(dir, Build(c), {}, copies), 0);
      output_check::Report report = output_check::Check(dir.Read("out.pdf"));
      EXPECT_EQ(report.error, "");
      EXPECT_EQ(report.pages, c.pages * copies);
    }
  }
}

TEST(PageTree, TreeThatPromisesPagesButHasNoneFailsTheCopy) {
  // The run reports the failed copy instead of a successful empty output.
  TreeCase c = {
      "no page anywhere",
      {{2, "<< /Type /Pages /Kids [5 0 R] /Count 1 >>"}, {5, "<< /Kids /Page /Parent 2 0 R >>"}},
      0};
  TempDir dir;
  EXPECT_EQ(Merge(dir, Build(c)), 1009);
}

TEST(PageTree, AKidWithoutTypeIsNotCopiedAsAnotherObjectByItsOwnImport) {
  // The input's outline, copied when its first page is met, leads back to
  // that page, which has no /Type: the copy of the outline must not write
  // it as an ordinary object before the page is written.
  PdfBuilder pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /MediaBox [0 0 200 200] /Contents 9 0 R >>");
  pdf.Object(4, "<< /Type /Outlines /First 5 0 R /Last 5 0 R /Count 1 >>");
  pdf.Object(5, "<< /Title (a) /Parent 4 0 R /A << /S /GoTo /D [3 0 R /Fit] >> >>");
  pdf.Stream(9, "", "0 0 10 10 re f");
  TempDir dir;
  ASSERT_EQ(Merge(dir, pdf.Finish()), 0);
  output_check::Report report = output_check::Check(dir.Read("out.pdf"));
  EXPECT_EQ(report.error, "");
  EXPECT_EQ(report.pages, 1);
}

}  // namespace
