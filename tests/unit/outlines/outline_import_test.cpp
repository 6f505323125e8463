// Copying an input's own outline tree under a container bookmark, with the
// fix-ups of page-index go-to actions and named /Dest strings.
#include <memory>
#include <string>
#include <vector>

#include "pdf/outlines/outline_node.h"
#include "support/robust_fixture.h"
#include "unit/outlines/outline_fixture.h"

namespace {

// An input whose first page of the range brings its outline into the tree,
// the way the page import does it.
class OutlineInput : public PDFInput {
 public:
  void OnPageLeaf(PageLeaf& leaf) override {
    PdfObject& page = leaf.page;
    if (pageCursor == range.first && !tried && root) {
      tried = true;
      container = root->AddInputOutlines(*this, DynString("Input"), page.objNum);
    }
    PDFInput::OnPageLeaf(leaf);
  }

  OutlineRoot* root = nullptr;
  OutlineItem container;
  bool tried = false;
};

class OutlineImportTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    outPath = PathOf("out.pdf");
    ASSERT_TRUE(out.Create(outPath.c_str()));
    root = std::make_unique<OutlineRoot>(&out);
  }

  // Opens the input and copies all its pages, importing its outline at page 1.
  void Copy(const std::vector<std::string>& objects) {
    ASSERT_TRUE(input.Open(WritePdf("in.pdf", objects).c_str()));
    input.root = root.get();
    EXPECT_TRUE(input.BeginCopy(&out, {1, -1}));
    EXPECT_FALSE(input.lastError);
  }

  // Writes the tree, closes both documents; the output's object bodies.
  std::map<int, std::string> Finish() {
    root->Write();
    root.reset();
    input.Close();
    EXPECT_TRUE(out.Close());
    return ObjectBodies(ReadFile(outPath));
  }

  int OutNumber(int inputNumber) { return out.RefNum(inputNumber, 0) % TokenWriter::kTagged; }
  std::string Ref(int inputNumber) { return std::to_string(OutNumber(inputNumber)) + " 0 R"; }

  std::string outPath;
  PdfOutput out;
  std::unique_ptr<OutlineRoot> root;
  OutlineInput input;
};

// Pages 3, 4, 5; the outline root 6 with items 7, 8 (children 10, 11), 9;
// the /Dests tree 12; an action object 13.
std::vector<std::string> OutlinedDocument(const std::string& outlineRoot) {
  return DocumentObjects(
      3, "/Outlines 6 0 R /Names << /Dests 12 0 R >>",
      {
          outlineRoot,
          "<< /Title (One) /Parent 6 0 R /Next 8 0 R /A << /S /GoTo /D [2 /Fit] >> >>",
          "<< /Title (Two) /Parent 6 0 R /Prev 7 0 R /Next 9 0 R /Dest (Intro) /First 10 0 R "
          "/Last 11 0 R /Count 2 >>",
          "<< /Title (Three) /Parent 6 0 R /Prev 8 0 R /A 13 0 R >>",
          "<< /Title (Two.A) /Parent 8 0 R /Next 11 0 R /Dest (Plain) >>",
          "<< /Title (Two.B) /Parent 8 0 R /Prev 10 0 R /A << /S /GoTo /D [99 /Fit] >> >>",
          "<< /Names [(Intro) << /D [5 0 R /Fit] >> (Plain) [4 0 R /Fit]] >>",
          "<< /S /GoTo /D [0 /XYZ 0 0 0] >>",
      });
}

const char* const kRoot = "<< /Type /Outlines /First 7 0 R /Last 9 0 R /Count 5 >>";

TEST_F(OutlineImportTest, CopiesTheTreeUnderAContainerThatTakesTheRootsNumber) {
  Copy(OutlinedDocument(kRoot));
  OutlineItem container = input.container;
  ASSERT_TRUE(container);
  EXPECT_EQ(container.number(), out.RefNum(6, 0));
  EXPECT_EQ(container.count(), -5);
  EXPECT_EQ(root->count, 1);
  EXPECT_EQ(container.first(), out.RefNum(7, 0));
  EXPECT_EQ(container.last(), out.RefNum(9, 0));
  EXPECT_EQ(container.page(), out.RefNum(3, 0));
  // The input's root is never written as an object of its own.
  EXPECT_FALSE(input.CanCopy(6));
  const int rootNumber = root->number % TokenWriter::kTagged;
  const int containerNumber = OutNumber(6);
  const std::string page[3] = {Ref(3), Ref(4), Ref(5)};
  const std::string item[5] = {Ref(7), Ref(8), Ref(9), Ref(10), Ref(11)};
  const int number[5] = {OutNumber(7), OutNumber(8), OutNumber(9), OutNumber(10), OutNumber(11)};
  const int actionNumber = OutNumber(13);

  std::map<int, std::string> bodies = Finish();
  EXPECT_EQ(bodies[containerNumber], "<< /Title (Input)\r\n/Dest [ " + page[0] +
                                         " /XYZ null null null ]\r\n/Parent " +
                                         std::to_string(rootNumber) + " 0 R\r\n/First " + item[0] +
                                         "\r\n/Last " + item[2] + "\r\n/Count -5 >>\r\n");
  // Top-level copies name the container as parent; nested ones their item.
  for (int i : {0, 1, 2}) EXPECT_EQ(RefAfter(bodies[number[i]], "/Parent"), containerNumber);
  EXPECT_EQ(RefAfter(bodies[number[3]], "/Parent"), number[1]);
  // A page index in a go-to action becomes a reference to that page.
  EXPECT_NE(bodies[number[0]].find("/D [ " + page[2] + " /Fit ]"), std::string::npos)
      << bodies[number[0]];
  EXPECT_NE(bodies[actionNumber].find("/D [ " + page[0] + " /XYZ 0 0 0 ]"), std::string::npos)
      << bodies[actionNumber];
  // An index with no page stays as it was, without failing the input.
  EXPECT_NE(bodies[number[4]].find("/D [ 99 /Fit ]"), std::string::npos) << bodies[number[4]];
  // A named destination held as a dictionary becomes explicit; one held as
  // a plain array keeps its name.
  EXPECT_NE(bodies[number[1]].find("/Dest [ " + page[2] + " /Fit ]"), std::string::npos)
      << bodies[number[1]];
  EXPECT_NE(bodies[number[3]].find("/Dest (Plain)"), std::string::npos) << bodies[number[3]];

  if (!ToolAvailable("qpdf --version")) GTEST_SKIP() << "qpdf not installed";
  std::string report;
  EXPECT_EQ(RunCommand("qpdf --check '" + outPath + "'", report), 0) << report;
  EXPECT_EQ(Pypdf(outPath, kPrintOutline),
            "Input 0\n  One 2\n  Two 2\n    Two.A -1\n    Two.B -1\n  Three 0\n");
}

TEST_F(OutlineImportTest, ContainerCountIsTheNegatedRootCount) {
  Copy(OutlinedDocument("<< /Type /Outlines /First 7 0 R /Last 9 0 R >>"));
  ASSERT_TRUE(input.container);
  EXPECT_EQ(input.container.count(), 0);
  EXPECT_EQ(root->count, 1);
  const int containerNumber = OutNumber(6);
  std::map<int, std::string> bodies = Finish();
  EXPECT_NE(bodies[containerNumber].find("/Count 0 >>"), std::string::npos)
      << bodies[containerNumber];
}

// No container, and nothing added, for an outline that cannot be used.
TEST_F(OutlineImportTest, UnusableOutlineGivesNoContainer) {
  const char* const roots[] = {
      "<< /Type /Outlines /Count 0 >>",                // no /First
      "<< /Type /Outlines /First 60 0 R /Count 1 >>",  // /First unreadable
      "<< /Type /Outlines /First (x) >>",              // /First not an item
      "[7 0 R]",                                       // not a dictionary
  };
  for (const char* text : roots) {
    SCOPED_TRACE(text);
    PdfOutput output;
    ASSERT_TRUE(output.Create(PathOf("o.pdf").c_str()));
    OutlineRoot tree(&output);
    OutlineInput source;
    ASSERT_TRUE(source.Open(WritePdf("in.pdf", OutlinedDocument(text)).c_str()));
    source.root = &tree;
    EXPECT_TRUE(source.BeginCopy(&output, {1, -1}));
    EXPECT_TRUE(source.tried);
    EXPECT_FALSE(source.container);
    EXPECT_EQ(tree.ChildCount(), 0u);
    EXPECT_EQ(tree.count, 0);
    source.Close();
    output.Close();
  }

  // An /Outlines entry naming a missing object, and no /Outlines at all.
  std::vector<std::string> missing = OutlinedDocument(kRoot);
  missing[0] = "<< /Type /Catalog /Pages 2 0 R /Outlines 77 0 R >>";
  std::vector<std::string> none = OutlinedDocument(kRoot);
  none[0] = "<< /Type /Catalog /Pages 2 0 R >>";
  for (const auto* objects : {&missing, &none}) {
    PdfOutput output;
    ASSERT_TRUE(output.Create(PathOf("o.pdf").c_str()));
    OutlineRoot tree(&output);
    OutlineInput source;
    ASSERT_TRUE(source.Open(WritePdf("in.pdf", *objects).c_str()));
    source.root = &tree;
    EXPECT_TRUE(source.BeginCopy(&output, {1, -1}));
    EXPECT_FALSE(source.container);
    EXPECT_EQ(tree.ChildCount(), 0u);
    source.Close();
    output.Close();
  }
}

// Items given as direct dictionaries, at any level and mixed with items
// that are objects, are written as objects of their own, linked like the
// others; destinations and go-to targets given by reference still land.
TEST_F(OutlineImportTest, DirectItemsBecomeObjectsOfTheirOwn) {
  Copy(DocumentObjects(
      3, "/Outlines 6 0 R",
      {
          // 6: A and B direct, B's children direct with a copy of B2 as
          // /Last, B followed by the object C, C by the direct D, and a copy
          // of D as the root's /Last.
          "<< /Type /Outlines /First << /Title (A) /Dest [3 0 R /Fit] /Next << /Title (B) "
          "/Dest [4 0 R /Fit] /First << /Title (B1) /Dest [5 0 R /Fit] /Next << /Title (B2) "
          "/Dest [3 0 R /Fit] >> >> /Last << /Title (B2) /Dest [3 0 R /Fit] >> /Count 2 "
          "/Next 7 0 R >> >> /Last << /Title (D) /A 9 0 R >> /Count 4 >>",
          // 7: C, its /Dest an object of its own, followed by the direct D.
          "<< /Title (C) /Parent 6 0 R /Dest 8 0 R /Next << /Title (D) /A 9 0 R >> >>",
          "[5 0 R /XYZ 0 0 0]",
          // 9: a go-to whose /D, naming its page by index, is an object; the
          // action it chains to stays direct.
          "<< /S /GoTo /D 10 0 R /Next << /S /GoTo /D [0 /Fit] >> >>",
          "[1 /Fit]",
      }));
  ASSERT_TRUE(input.container);
  EXPECT_EQ(input.container.count(), -4);
  const int containerNumber = OutNumber(6);
  const int first = input.container.first() % TokenWriter::kTagged;
  const int last = input.container.last() % TokenWriter::kTagged;
  const std::string pageTwo = Ref(4);

  std::map<int, std::string> bodies = Finish();
  std::map<std::string, int> item;  // title to object number
  for (auto& [number, body] : bodies) {
    size_t at = body.find("/Title (");
    if (at == std::string::npos) continue;
    EXPECT_EQ(body.find("/Title (", at + 1), std::string::npos) << "nested item: " << body;
    item[body.substr(at + 8, body.find(')', at) - at - 8)] = number;
  }
  for (const char* title : {"A", "B", "B1", "B2", "C", "D"})
    EXPECT_TRUE(item.count(title)) << title << " not written";
  EXPECT_EQ(first, item["A"]);
  EXPECT_EQ(last, item["D"]);
  EXPECT_EQ(RefAfter(bodies[item["A"]], "/Next"), item["B"]);
  EXPECT_EQ(RefAfter(bodies[item["B"]], "/Prev"), item["A"]);
  EXPECT_EQ(RefAfter(bodies[item["B"]], "/Last"), item["B2"]);
  EXPECT_EQ(RefAfter(bodies[item["B2"]], "/Prev"), item["B1"]);
  EXPECT_EQ(RefAfter(bodies[item["B1"]], "/Parent"), item["B"]);
  EXPECT_EQ(RefAfter(bodies[item["D"]], "/Prev"), item["C"]);
  for (const char* title : {"A", "B", "C", "D"})
    EXPECT_EQ(RefAfter(bodies[item[title]], "/Parent"), containerNumber) << title;
  // The action chained to stays a direct dictionary; the page index of the
  // referenced /D became the page.
  const int action = RefAfter(bodies[item["D"]], "/A");
  EXPECT_NE(bodies[action].find("/Next << /S /GoTo"), std::string::npos) << bodies[action];
  const int d = RefAfter(bodies[action], "/D");
  EXPECT_NE(bodies[d].find("[ " + pageTwo + " /Fit ]"), std::string::npos) << bodies[d];

  if (!ToolAvailable("qpdf --version")) GTEST_SKIP() << "qpdf not installed";
  std::string report;
  EXPECT_EQ(RunCommand("qpdf --check '" + outPath + "'", report), 0) << report;
  EXPECT_EQ(Pypdf(outPath, kPrintOutline),
            "Input 0\n  A 0\n  B 1\n    B1 2\n    B2 0\n  C 2\n  D 1\n");
}

// A level of thousands of items is copied whole, and pypdf reads it back.
TEST_F(OutlineImportTest, LongSiblingChainIsCopiedWhole) {
  const int n = 5000;
  std::vector<std::string> items;
  for (int i = 0; i < n; ++i) {
    int self = 7 + i;
    std::string entry = "<< /Title (Item " + std::to_string(i) + ") /Parent 6 0 R /Dest [" +
                        std::to_string(3 + i % 3) + " 0 R /Fit]";
    if (i > 0) entry += " /Prev " + std::to_string(self - 1) + " 0 R";
    if (i + 1 < n) entry += " /Next " + std::to_string(self + 1) + " 0 R";
    items.push_back(entry + " >>");
  }
  items.insert(items.begin(), "<< /Type /Outlines /First 7 0 R /Last " + std::to_string(6 + n) +
                                  " 0 R /Count " + std::to_string(n) + " >>");
  Copy(DocumentObjects(3, "/Outlines 6 0 R", items));
  ASSERT_TRUE(input.container);
  EXPECT_EQ(input.container.count(), -n);
  int written = 0;
  for (auto& [number, body] : Finish())
    if (body.find("/Title (Item ") != std::string::npos) ++written;
  EXPECT_EQ(written, n);

  if (!ToolAvailable("qpdf --version")) GTEST_SKIP() << "qpdf not installed";
  std::string report;
  EXPECT_EQ(RunCommand("qpdf --check '" + outPath + "'", report), 0) << report;
  EXPECT_EQ(Pypdf(outPath, R"(
r = pypdf.PdfReader(path)
kids = r.outline[1]
print(len(kids), kids[0].title, kids[-1].title, r.get_destination_page_number(kids[-1]))
)"),
            "5000 Item 0 Item 4999 1\n");  // item 4999 names page object 4, the second page
}

}  // namespace

// Outlines that run long or loop end their copy with a sound output.
TEST(HostileInput, OutlinesEndWithASoundOutput) {
  using robust::Frame;
  using test_support::PdfBuilder;
  robust::ExpectSoundMerges({
      {"outline of 5000 items in one /Next chain",
       [] {
         return Frame("", "/Outlines 10 0 R", [](PdfBuilder& pdf) {
           const int n = 5000;
           pdf.Object(10, "<< /Type /Outlines /First 11 0 R /Last " + std::to_string(10 + n) +
                              " 0 R /Count " + std::to_string(n) + " >>");
           for (int i = 1; i <= n; ++i) {
             std::string item = "<< /Title (t) /Parent 10 0 R /Dest [3 0 R /Fit]";
             if (i < n) item += " /Next " + std::to_string(11 + i) + " 0 R";
             if (i > 1) item += " /Prev " + std::to_string(9 + i) + " 0 R";
             pdf.Object(10 + i, item + " >>");
           }
         });
       }},
      {"outline items that loop through /Next and /First",
       [] {
         return Frame("", "/Outlines 10 0 R", [](PdfBuilder& pdf) {
           pdf.Object(10, "<< /Type /Outlines /First 11 0 R /Last 12 0 R /Count 2 >>");
           pdf.Object(11, "<< /Title (a) /Parent 10 0 R /Next 12 0 R /First 12 0 R >>");
           pdf.Object(12, "<< /Title (b) /Parent 11 0 R /Next 11 0 R /First 11 0 R >>");
         });
       }},
  });
}
