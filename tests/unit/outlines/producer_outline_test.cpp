// The outline of a file from a real producer (Ghostscript's pdfwrite, from
// pdfmark bookmarks) carried through a copy: titles, nesting and target
// pages must survive.
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "pdf/outlines/outline_node.h"
#include "unit/outlines/outline_fixture.h"

namespace {

class ImportingInput : public PDFInput {
 public:
  void OnPageLeaf(PageLeaf& leaf) override {
    PdfObject& page = leaf.page;
    if (pageCursor == range.first && root && !container)
      container = root->AddInputOutlines(*this, DynString("Report"), page.objNum);
    PDFInput::OnPageLeaf(leaf);
  }

  OutlineRoot* root = nullptr;
  OutlineItem container;
};

constexpr const char* kBookmarks = R"(%!PS
/Helvetica findfont 24 scalefont setfont
1 1 4 { /n exch def 72 700 moveto (Page ) show n 3 string cvs show showpage } for
[/Title (Chapter One) /Page 1 /Count -2 /OUT pdfmark
[/Title (Section 1.1) /Page 2 /OUT pdfmark
[/Title (Section 1.2) /Page 3 /View [/XYZ 0 500 0] /OUT pdfmark
[/Title (Chapter Two) /Page 4 /OUT pdfmark
[/Title (Caf\351) /Page 3 /OUT pdfmark
)";

// The outline, then the number of pages.
const std::string kShowOutline = std::string(kPrintOutline) + "print(len(r.pages))\n";

using ProducerOutlineTest = ScratchTest;

TEST_F(ProducerOutlineTest, GhostscriptBookmarksSurviveTheCopy) {
  if (!ToolAvailable("gs --version")) GTEST_SKIP() << "Ghostscript not installed";
  std::string ps = PathOf("marks.ps"), source = PathOf("marks.pdf"), target = PathOf("out.pdf");
  std::ofstream(ps) << kBookmarks;
  std::string log;
  ASSERT_EQ(RunCommand("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile='" + source +
                           "' '" + ps + "'",
                       log),
            0)
      << log;
  const std::string sourceOutline =
      "Chapter One 0\n  Section 1.1 1\n  Section 1.2 2\nChapter Two 3\nCaf\xC3\xA9 2\n4\n";
  ASSERT_EQ(Pypdf(source, kShowOutline), sourceOutline);

  PdfOutput out;
  ASSERT_TRUE(out.Create(target.c_str()));
  auto root = std::make_unique<OutlineRoot>(&out);
  ImportingInput input;
  ASSERT_TRUE(input.Open(source.c_str()));
  input.root = root.get();
  ASSERT_TRUE(input.BeginCopy(&out, {1, -1}));
  ASSERT_TRUE(input.container);
  // gs counts the visible items: the three top-level ones (Chapter One is
  // closed); the closed container shows them negated.
  EXPECT_EQ(input.container.count(), -3);
  input.Close();
  root->Write();
  root.reset();
  ASSERT_TRUE(out.Close());

  if (ToolAvailable("qpdf --version")) {
    std::string report;
    EXPECT_EQ(RunCommand("qpdf --check '" + target + "'", report), 0) << report;
  }
  // The input's whole outline now hangs under the container, pages intact.
  EXPECT_EQ(Pypdf(target, kShowOutline),
            "Report 0\n  Chapter One 0\n    Section 1.1 1\n    Section 1.2 2\n  Chapter Two 3\n"
            "  Caf\xC3\xA9 2\n4\n");
}

}  // namespace

// Titles, nesting and every target page that the copy can still resolve
// match the source, for the corpus files that carry outlines.
TEST_F(ProducerOutlineTest, CorpusOutlinesSurviveTheCopy) {
  const char* const files[] = {
      "006-pdflatex-outline/pdflatex-outline.pdf",
      "009-pdflatex-geotopo/GeoTopo-komprimiert.pdf",
      "014-outlines/mistitled_outlines_example.pdf",
  };
  const std::string script = R"(
r = pypdf.PdfReader(path)
def show(items, depth):
    for it in items:
        if isinstance(it, list):
            show(it, depth + 1)
        else:
            print(depth, repr(it.title), r.get_destination_page_number(it))
show(r.outline if len(sys.argv) < 3 else r.outline[1], 0)
)";
  int tested = 0;
  for (const char* name : files) {
    std::string source = std::string(MERGEPDF_CORPUS_DIR) + "/" + name;
    if (!std::ifstream(source)) continue;
    SCOPED_TRACE(name);
    std::string target = PathOf("out.pdf");
    {
      PdfOutput out;
      ASSERT_TRUE(out.Create(target.c_str()));
      auto root = std::make_unique<OutlineRoot>(&out);
      ImportingInput input;
      ASSERT_TRUE(input.Open(source.c_str()));
      input.root = root.get();
      ASSERT_TRUE(input.BeginCopy(&out, {1, -1}));
      ASSERT_TRUE(input.container);
      input.Close();
      root->Write();
      root.reset();
      ASSERT_TRUE(out.Close());
    }
    std::string report;
    if (ToolAvailable("qpdf --version")) {
      EXPECT_EQ(RunCommand("qpdf --check '" + target + "'", report), 0) << report;
    }
    std::string before = Pypdf(source, script), after;
    std::string scriptPath = PathOf("probe.py");
    EXPECT_EQ(
        RunCommand("/usr/bin/python3 '" + scriptPath + "' '" + target + "' nested 2>/dev/null",
                   after),
        0);
    // Compare line by line: the title and depth always, the page whenever
    // the copy resolves it (named destinations need the output's name tree).
    std::istringstream a(before), b(after);
    std::string lineA, lineB;
    int lines = 0;
    while (std::getline(a, lineA)) {
      ASSERT_TRUE(std::getline(b, lineB)) << "missing after: " << lineA;
      std::string headA = lineA.substr(0, lineA.rfind(' ')),
                  headB = lineB.substr(0, lineB.rfind(' '));
      EXPECT_EQ(headA, headB);
      std::string pageB = lineB.substr(lineB.rfind(' ') + 1);
      if (pageB != "-1") {
        EXPECT_EQ(lineA, lineB);
      }
      ++lines;
    }
    EXPECT_FALSE(std::getline(b, lineB)) << "extra after: " << lineB;
    EXPECT_GT(lines, 0);
    ++tested;
  }
  if (tested == 0) GTEST_SKIP() << "corpus files with outlines not found in " MERGEPDF_CORPUS_DIR;
}
