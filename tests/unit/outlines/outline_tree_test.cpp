// The program-made outline tree: /Count bookkeeping, sibling links and the
// bytes of the written objects, judged by qpdf and pypdf.
#include <memory>
#include <string>
#include <vector>

#include "base/diag.h"
#include "pdf/outlines/outline_node.h"
#include "unit/outlines/outline_fixture.h"

namespace {

// Builds small outline trees through OutlineRoot and OutlineItem, then checks them twice: the live
// handles for counts and sibling numbers, and the written file for keys, references and titles.
// Each test shares one open PdfOutput, which the fixture creates in SetUp and which Finish closes
// once the root has been written. Numbers handed out by the output are tagged, so they go through
// Plain before being compared with the file. Where qpdf is installed, some tests also have qpdf
// and pypdf read the result.
class OutlineTreeTest : public ScratchTest {
 protected:
  // A failed ASSERT here keeps the test body from running, so no test works on an output that was
  // not created.
  void SetUp() override {
    ScratchTest::SetUp();
    path = PathOf("out.pdf");
    ASSERT_TRUE(out.Create(path.c_str()));
  }

  // Registers and writes `count` trivial pages; their tagged numbers.
  std::vector<int> AddPages(int count) {
    std::vector<int> numbers;
    for (int i = 0; i < count; ++i) {
      int page = out.NewObjectNumber();
      // AddPage comes before the object is begun because it returns the parent number that the
      // page's /Parent entry needs.
      int parent = out.AddPage(page);
      EXPECT_TRUE(out.BeginObject(page, 0));
      out.WriteToken("<< /Type /Page /Parent");
      out.WriteReference(parent, 0);
      out.WriteToken("/MediaBox [0 0 200 100] >>");
      out.EndObj();
      // Kept tagged, the form in which AddItem is given its target page; only comparisons with the
      // file strip the tag.
      numbers.push_back(page);
    }
    return numbers;
  }

  // Writes the tree, destroys it and closes the output; the file's bytes.
  std::string Finish(std::unique_ptr<OutlineRoot> root) {
    // The root writes its objects while the output is still open, and Close comes last. The root
    // is gone when this returns, so callers read the numbers they need beforehand.
    root->Write();
    root.reset();
    EXPECT_TRUE(out.Close());
    return ReadFile(path);
  }

  // The remainder drops the tag: kTagged + 7 becomes 7, and a number below kTagged stays as it is.
  static int Plain(int tagged) { return tagged % TokenWriter::kTagged; }

  std::string path;
  PdfOutput out;
};

// Three inputs without outlines of their own, of 1, 3 and 2 pages.
TEST_F(OutlineTreeTest, RootCountsChildrenAndItemsWithChildrenAreClosed) {
  std::vector<int> pages = AddPages(6);
  auto root = std::make_unique<OutlineRoot>(&out);
  OutlineItem a = root->AddItem(DynString("First"), pages[0]);
  OutlineItem b = root->AddItem(DynString("Second"), pages[1]);
  OutlineItem b2 = b.AddItem(DynString("page 2"), pages[2]);
  OutlineItem b3 = b.AddItem(DynString("page 3"), pages[3]);
  OutlineItem c = root->AddItem(DynString("Third"), pages[4]);
  c.AddItem(DynString("page 2"), pages[5]);

  // The root counts its three top-level items as a positive number and leaves out the children of
  // closed ones. A closed item holds its own children negated, so two children give -2.
  EXPECT_EQ(root->count, 3);
  EXPECT_EQ(a.count(), 0);
  EXPECT_EQ(b.count(), -2);
  EXPECT_EQ(c.count(), -1);
  EXPECT_EQ(a.next(), b.number());
  EXPECT_EQ(b.prev(), a.number());
  EXPECT_EQ(b.next(), c.number());
  EXPECT_EQ(b3.prev(), b2.number());
  EXPECT_EQ(b2.prev(), 0);
  EXPECT_EQ(b3.next(), 0);

  const int rootNumber = Plain(root->number), aNumber = Plain(a.number()),
            bNumber = Plain(b.number()), cNumber = Plain(c.number());
  const int b2Number = Plain(b2.number()), b3Number = Plain(b3.number());
  std::map<int, std::string> bodies = ObjectBodies(Finish(std::move(root)));

  const std::string& rootBody = bodies[rootNumber];
  EXPECT_EQ(RefAfter(rootBody, "/First"), aNumber);
  EXPECT_EQ(RefAfter(rootBody, "/Last"), cNumber);
  EXPECT_NE(rootBody.find("/Count 3\r\n"), std::string::npos) << rootBody;

  const std::string& aBody = bodies[aNumber];
  // A leaf carries no child keys at all, not even a zero /Count, and the first sibling has no
  // /Prev.
  for (const char* key : {"/First", "/Last", "/Count", "/Prev"})
    EXPECT_EQ(aBody.find(key), std::string::npos) << key << " in " << aBody;
  EXPECT_EQ(RefAfter(aBody, "/Next"), bNumber);
  EXPECT_EQ(RefAfter(aBody, "/Parent"), rootNumber);

  const std::string& bBody = bodies[bNumber];
  // The line end belongs to the pattern, so a longer number such as -20 would not match.
  EXPECT_NE(bBody.find("/Count -2\r\n"), std::string::npos) << bBody;
  EXPECT_EQ(RefAfter(bBody, "/First"), b2Number);
  EXPECT_EQ(RefAfter(bBody, "/Last"), b3Number);
  EXPECT_EQ(RefAfter(bodies[b2Number], "/Parent"), bNumber);
  EXPECT_NE(bodies[cNumber].find("/Count -1\r\n"), std::string::npos);

  if (!ToolAvailable("qpdf --version")) GTEST_SKIP() << "qpdf not installed";
  std::string report;
  EXPECT_EQ(RunCommand("qpdf --check '" + path + "'", report), 0) << report;
  // pypdf prints page indexes from 0: the child titled "page 2" targets pages[2] and shows as
  // "page 2 2". The appended line reuses the reader r that kPrintOutline opens.
  EXPECT_EQ(Pypdf(path, std::string(kPrintOutline) + R"(print(r.trailer["/Root"]["/PageMode"]))"),
            "First 0\nSecond 1\n  page 2 2\n  page 3 3\nThird 4\n  page 2 5\n/UseOutlines\n");
}

TEST_F(OutlineTreeTest, SingleItemHasNoSiblingLinksAndExactLayout) {
  std::vector<int> pages = AddPages(1);
  auto root = std::make_unique<OutlineRoot>(&out);
  OutlineItem only = root->AddItem(DynString("Only"), pages[0]);
  const int rootNumber = Plain(root->number), itemNumber = Plain(only.number());
  std::map<int, std::string> bodies = ObjectBodies(Finish(std::move(root)));

  const std::string r = std::to_string(itemNumber) + " 0 R";
  // Whole bodies are compared, so a stray /Prev or /Next, a different key order or a changed line
  // end fails here.
  EXPECT_EQ(bodies[rootNumber],
            "<<\r\n/Type /Outlines /First " + r + "\r\n/Last " + r + "\r\n/Count 1\r\n>>\r\n");
  EXPECT_EQ(bodies[itemNumber], "<<\r\n/Title (Only)\r\n/Dest [ " +
                                    std::to_string(Plain(pages[0])) +
                                    " 0 R /XYZ null null null ]\r\n/Parent " +
                                    std::to_string(rootNumber) + " 0 R\r\n>>\r\n");
}

// Without items the root still takes a number and the catalog still refers to it, but /First,
// /Last and /Count are left out.
TEST_F(OutlineTreeTest, EmptyRootIsWrittenWithItsTypeOnly) {
  AddPages(1);
  auto root = std::make_unique<OutlineRoot>(&out);
  const int rootNumber = Plain(root->number);
  std::string file = Finish(std::move(root));
  std::map<int, std::string> bodies = ObjectBodies(file);
  EXPECT_EQ(bodies[rootNumber], "<<\r\n/Type /Outlines >>\r\n");
  EXPECT_NE(file.find("/Outlines " + std::to_string(rootNumber) + " 0 R"), std::string::npos);
}

TEST_F(OutlineTreeTest, TitlesAreRawBytesWrittenAsLiteralStrings) {
  std::vector<int> pages = AddPages(3);
  auto root = std::make_unique<OutlineRoot>(&out);
  root->AddItem(DynString("Parens (a) and \\ backslash"), pages[0]);
  // A bare carriage return inside a literal string is read back as a line feed, so the \r expected
  // below shows that it was written escaped. Byte E9 comes back as é.
  root->AddItem(DynString("Caf\xE9 \r line"), pages[1]);
  // An empty title with page number 0 still yields an item, the '' that ends the expected list.
  root->AddItem(DynString(), 0);
  Finish(std::move(root));

  if (!ToolAvailable("qpdf --version")) GTEST_SKIP() << "qpdf not installed";
  std::string report;
  EXPECT_EQ(RunCommand("qpdf --check '" + path + "'", report), 0) << report;
  EXPECT_EQ(Pypdf(path, R"(
for it in pypdf.PdfReader(path).outline:
    print(repr(it.title))
)"),
            "'Parens (a) and \\\\ backslash'\n'Café \\r line'\n''\n");
}

// A second root on the same output gets no number and writes nothing.
TEST_F(OutlineTreeTest, SecondRootIsRefusedAndWritesNothing) {
  AddPages(1);
  auto root = std::make_unique<OutlineRoot>(&out);
  DiagCapture diag;
  OutlineRoot second(&out);
  EXPECT_EQ(second.number, 0);
  EXPECT_EQ(out.lastError, FailureReason::NotReadable);
  EXPECT_EQ(diag.text(), "CreateOutlines called more than once\n");
  // Cleared so that the check after Write sees only an error raised by Write itself.
  out.lastError = {};
  second.Write();
  EXPECT_FALSE(out.lastError);
  std::string file = Finish(std::move(root));
  // The leading line end keeps numbers that merely end in 0, such as "10 0 obj", from matching.
  EXPECT_EQ(file.find("\r\n0 0 obj"), std::string::npos);
}

// The tree is the root, a bookmark per input and one level below it: only
// the newest top-level bookmark takes children, and a refused bookmark adds
// nothing.
TEST_F(OutlineTreeTest, OnlyTheNewestTopLevelBookmarkTakesChildren) {
  auto root = std::make_unique<OutlineRoot>(&out);
  OutlineItem a = root->AddItem(DynString("a"), 0);
  OutlineItem child = a.AddItem(DynString("x"), 0);
  ASSERT_TRUE(child);
  EXPECT_FALSE(child.AddItem(DynString("deeper"), 0));
  OutlineItem b = root->AddItem(DynString("b"), 0);
  // Adding b ended a's turn as newest, so a stays at its one child and count -1.
  EXPECT_FALSE(a.AddItem(DynString("late"), 0));
  EXPECT_EQ(a.count(), -1);
  EXPECT_EQ(a.ChildCount(), 1u);
  EXPECT_EQ(b.ChildCount(), 0u);
  EXPECT_EQ(root->count, 2);
  EXPECT_EQ(child.next(), 0);
  EXPECT_EQ(a.next(), b.number());
}

// Bookmarks taken out again (an input found unreadable after its pages were
// copied) leave the tree as it was before they came, titles included.
TEST_F(OutlineTreeTest, DroppedBookmarksLeaveNoTrace) {
  std::vector<int> pages = AddPages(3);
  auto root = std::make_unique<OutlineRoot>(&out);
  OutlineItem a = root->AddItem(DynString("Kept"), pages[0]);
  // The mark is the number of top-level children to keep, here 1; dropping back to it removes b
  // together with its child.
  const size_t keep = root->ChildCount();
  OutlineItem b = root->AddItem(DynString(std::string(100000, 'd').c_str()), pages[1]);
  b.AddItem(DynString("page 2"), pages[2]);
  root->DropChildrenSince(keep);
  EXPECT_EQ(root->count, 1);
  EXPECT_EQ(a.next(), 0);
  OutlineItem c = root->AddItem(DynString("After"), pages[2]);
  // The item added after the drop links directly to a, as though b had never stood between them.
  EXPECT_EQ(a.next(), c.number());
  const int aNumber = Plain(a.number()), cNumber = Plain(c.number());
  std::map<int, std::string> bodies = ObjectBodies(Finish(std::move(root)));
  EXPECT_NE(bodies[aNumber].find("/Title (Kept)"), std::string::npos) << bodies[aNumber];
  EXPECT_NE(bodies[cNumber].find("/Title (After)"), std::string::npos) << bodies[cNumber];
  EXPECT_NE(bodies[cNumber].find("/Prev"), std::string::npos) << bodies[cNumber];
}

// Many bookmarks: their titles go through the spill file and come back in
// order.
TEST_F(OutlineTreeTest, ManyBookmarksKeepTheirTitles) {
  std::vector<int> pages = AddPages(1);
  auto root = std::make_unique<OutlineRoot>(&out);
  std::vector<int> numbers;
  for (int i = 0; i < 20000; ++i) {
    OutlineItem item =
        root->AddItem(DynString(("input number " + std::to_string(i)).c_str()), pages[0]);
    numbers.push_back(Plain(item.number()));
  }
  std::map<int, std::string> bodies = ObjectBodies(Finish(std::move(root)));
  // The closing parenthesis makes the match exact: without it, item 1 would also accept the title
  // of item 12345.
  for (int i : {0, 1, 4999, 12345, 19999})
    EXPECT_NE(bodies[numbers[static_cast<size_t>(i)]].find("/Title (input number " +
                                                           std::to_string(i) + ")"),
              std::string::npos)
        << i;
}

}  // namespace
