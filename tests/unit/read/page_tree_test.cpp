// The page list of an input: which objects are pages, in what order, with
// which node above each, and where a hostile tree is cut off.
#include "pdf/read/page_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pdf/read/pdf_file.h"
#include "support/pdf_builder.h"
#include "support/test_support.h"

namespace {

using test_support::PdfBuilder;

struct ListCase {
  const char* name;
  // Objects 2 and up; object 1 is the catalog, 2 the root.
  std::vector<std::pair<int, std::string>> objects;
  std::vector<int> pages;    // expected, in order
  std::vector<int> parents;  // the node above each
};

const ListCase kCases[] = {
    {"typed and untyped pages",
     {{2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>"},
      {3, "<< /Type /Page >>"},
      {4, "<< /MediaBox [0 0 9 9] >>"},
      {5, "<< /Type /Page /Kids [] >>"}},
     {3, 4, 5},
     {2, 2, 2}},
    {"kids that are no pages",
     {{2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 (x) 8 0 R] /Count 9 >>"},
      {3, "<< /Type /Font >>"},
      {4, "<< /Length 1 >>\nstream\nx\nendstream"},
      {5, "<< /Type /Pages /Count 3 >>"},
      {6, "(a string)"},
      {8, "<< /Type /Page >>"}},
     {8},
     {2}},
    {"a node without /Type, /Kids by reference",
     {{2, "<< /Type /Pages /Kids 6 0 R >>"},
      {6, "[3 0 R 4 0 R]"},
      {3, "<< /Kids [5 0 R] >>"},
      {4, "<< /Type /Page >>"},
      {5, "<< /Type /Page >>"}},
     {5, 4},
     {3, 2}},
    {"loops, shared subtrees and repeats are taken once, where first met",
     {{2, "<< /Type /Pages /Kids [3 0 R 4 0 R 3 0 R 2 0 R 5 0 R 5 0 R] >>"},
      {3, "<< /Type /Pages /Kids [2 0 R 3 0 R 5 0 R] >>"},
      {4, "<< /Type /Pages /Kids [3 0 R] >>"},
      {5, "<< /Type /Page >>"}},
     {5},
     {3}},
    {"a root that is a page", {{2, "<< /Type /Page >>"}}, {2}, {0}},
};

TEST(PageList, ListsThePagesAsTheCopyMeetsThem) {
  test_support::ScratchDir dir("pagetree");
  for (const ListCase& c : kCases) {
    SCOPED_TRACE(c.name);
    PdfBuilder b = PdfBuilder::Plain();
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    for (const auto& [number, body] : c.objects) b.Object(number, body);
    b.StartXref(b.Xref("/Root 1 0 R"));
    PdfFile doc;
    ASSERT_TRUE(doc.Open(dir.Write("in.pdf", b.text()).c_str()));
    const PageTree& tree = doc.Tree();
    std::vector<int> pages, parents;
    for (int page : tree.pages()) {
      pages.push_back(page);
      parents.push_back(tree.ParentOf(page));
    }
    EXPECT_EQ(pages, c.pages);
    EXPECT_EQ(parents, c.parents);
    for (size_t i = 0; i < c.pages.size(); ++i) {
      EXPECT_EQ(tree.IndexOf(c.pages[i]), static_cast<int>(i));
      EXPECT_EQ(tree.NumberAt(static_cast<int>(i)), c.pages[i]);
    }
    EXPECT_EQ(tree.IndexOf(1), -1);
    EXPECT_EQ(tree.NumberAt(tree.count()), 0);
  }
}

TEST(PageList, ATreeDeeperThanAnyRealOneIsCutOff) {
  // A chain of nodes 2, 3, ... with a page below every node: the pages
  // within the depth bound are listed, the deeper ones are not.
  const int nodes = PageTree::kMaxDepth + 10;
  PdfBuilder b = PdfBuilder::Plain();
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  const int firstPage = 2 + nodes;
  for (int i = 0; i < nodes; ++i) {
    std::string kids = std::to_string(firstPage + i) + " 0 R";
    if (i + 1 < nodes) kids += " " + std::to_string(3 + i) + " 0 R";
    b.Object(2 + i, "<< /Type /Pages /Kids [" + kids + "] >>");
  }
  for (int i = 0; i < nodes; ++i) b.Object(firstPage + i, "<< /Type /Page >>");
  b.StartXref(b.Xref("/Root 1 0 R"));
  test_support::ScratchDir dir("pagetree");
  PdfFile doc;
  ASSERT_TRUE(doc.Open(dir.Write("deep.pdf", b.text()).c_str()));
  // The node at depth d lists a page at depth d + 1; the root is at 0.
  EXPECT_EQ(doc.Tree().count(), PageTree::kMaxDepth - 1);
}

}  // namespace
