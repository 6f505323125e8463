// The outline items a range of pages leaves without a target: planned away
// before the streaming copy, which rewrites the links, counts and targets
// of the items that stay.
#include "pdf/outlines/outline_pruning.h"

#include <memory>
#include <string>
#include <vector>

#include "pdf/outlines/outline_node.h"
#include "unit/outlines/outline_fixture.h"

namespace {

// Imports the outline at the first page of the range, as the page import
// does.
class PrunedOutlineInput : public PDFInput {
 public:
  void OnPageLeaf(PageLeaf& leaf) override {
    if (pageCursor == range.first && !tried && root) {
      tried = true;
      container = root->AddInputOutlines(*this, DynString("Input"), leaf.page.objNum);
    }
    PDFInput::OnPageLeaf(leaf);
  }

  OutlineRoot* root = nullptr;
  OutlineItem container;
  bool tried = false;
};

// Pages 3 to 8; the outline root 9 and its items 10 to 16; the /Dests
// tree 17. A (page 1) holds A.1 (page 2); B (page 4) holds B.1 (a name for
// page 5) and B.2 (page index 5); C leads nowhere; D shows page 6.
std::vector<std::string> Document() {
  return DocumentObjects(
      6, "/Outlines 9 0 R /Names << /Dests 17 0 R >>",
      {
          "<< /Type /Outlines /First 10 0 R /Last 16 0 R /Count 6 >>",
          "<< /Title (A) /Parent 9 0 R /Next 12 0 R /Dest [3 0 R /Fit] /First 11 0 R "
          "/Last 11 0 R /Count -1 >>",
          "<< /Title (A.1) /Parent 10 0 R /Dest [4 0 R /Fit] >>",
          "<< /Title (B) /Parent 9 0 R /Prev 10 0 R /Next 15 0 R /Dest [6 0 R /Fit] "
          "/First 13 0 R /Last 14 0 R /Count 2 >>",
          "<< /Title (B.1) /Parent 12 0 R /Next 14 0 R /Dest (Plain) >>",
          "<< /Title (B.2) /Parent 12 0 R /Prev 13 0 R /A << /S /GoTo /D [5 /Fit] >> >>",
          "<< /Title (C) /Parent 9 0 R /Prev 12 0 R /Next 16 0 R >>",
          "<< /Title (D) /Parent 9 0 R /Prev 15 0 R /Dest [8 0 R /Fit] >>",
          "<< /Names [(Plain) << /D [7 0 R /Fit] >>] >>",
      });
}

class OutlinePruningTest : public ScratchTest {
 protected:
  // Copies pages first to last of the document, importing its outline;
  // the output's object bodies.
  std::map<int, std::string> Copy(int first, int last, const std::string& name) {
    const std::string outPath = PathOf(name);
    PdfOutput out;
    EXPECT_TRUE(out.Create(outPath.c_str()));
    auto root = std::make_unique<OutlineRoot>(&out);
    PrunedOutlineInput input;
    EXPECT_TRUE(input.Open(WritePdf("in.pdf", Document()).c_str()));
    input.root = root.get();
    EXPECT_TRUE(input.BeginCopy(&out, CopyRange{first, last}));
    EXPECT_FALSE(input.lastError);
    hadContainer = static_cast<bool>(input.container);
    containerCount = input.container.count();
    root->Write();
    root.reset();
    input.Close();
    EXPECT_TRUE(out.Close());
    return ObjectBodies(ReadFile(outPath));
  }

  bool hadContainer = false;
  int32_t containerCount = 0;
};

TEST_F(OutlinePruningTest, ItemsOfPagesLeftOutGoAndParentsTakeTheirFirstChildsTarget) {
  Copy(5, 6, "out.pdf");
  ASSERT_TRUE(hadContainer);
  // B with both children, C and D stay open below the container.
  EXPECT_EQ(containerCount, -5);
  if (!ToolAvailable("qpdf --version")) GTEST_SKIP() << "qpdf not installed";
  std::string report;
  EXPECT_EQ(RunCommand("qpdf --check '" + PathOf("out.pdf") + "'", report), 0) << report;
  EXPECT_EQ(Pypdf(PathOf("out.pdf"), kPrintOutline),
            "Input 0\n  B 0\n    B.1 0\n    B.2 1\n  C -1\n  D 1\n");
  // Every count and link of what stays is whole again.
  EXPECT_EQ(Pypdf(PathOf("out.pdf"), R"(
r = pypdf.PdfReader(path)
def level(parent):
    item, before, n = parent.get("/First"), None, 0
    while item is not None:
        o = item.get_object()
        assert (o.raw_get("/Prev").idnum if "/Prev" in o else None) == before, o["/Title"]
        assert o["/Parent"].get_object() == parent, o["/Title"]
        n += 1 + (level(o) if o.get("/Count", 0) > 0 else 0)
        before = item.idnum
        item = o.raw_get("/Next") if "/Next" in o else None
    if parent.get("/First") is not None:
        assert parent.raw_get("/Last").idnum == before, parent.get("/Title")
    return n
print(level(r.trailer["/Root"]["/Outlines"]["/First"].get_object()))
)"),
            "5\n");
}

TEST_F(OutlinePruningTest, AnItemAloneOfTheRangeKeepsOnlyWhatLeadsThere) {
  // Page 2: only A (kept for A.1) with A.1, and C, which leads nowhere.
  Copy(2, 2, "out.pdf");
  ASSERT_TRUE(hadContainer);
  EXPECT_EQ(containerCount, -2);
  if (!ToolAvailable("qpdf --version")) GTEST_SKIP() << "qpdf not installed";
  EXPECT_EQ(Pypdf(PathOf("out.pdf"), kPrintOutline), "Input 0\n  A 0\n    A.1 0\n  C -1\n");
}

TEST_F(OutlinePruningTest, ARangeOfEveryPageCopiesTheTreeAsItIs) {
  std::map<int, std::string> exact = Copy(1, 6, "exact.pdf");
  EXPECT_EQ(containerCount, -6);
  EXPECT_EQ(Copy(1, 40, "beyond.pdf"), exact);
  if (!ToolAvailable("qpdf --version")) GTEST_SKIP() << "qpdf not installed";
  EXPECT_EQ(Pypdf(PathOf("exact.pdf"), kPrintOutline),
            "Input 0\n  A 0\n    A.1 1\n  B 3\n    B.1 4\n    B.2 5\n  C -1\n  D 5\n");
}

}  // namespace
