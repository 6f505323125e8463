/*
 * Drives PdfOutput through its whole life and judges it by the bytes it leaves on disk. A typical
 * test calls Create, takes numbers from NewObjectNumber, writes bodies between BeginObject and
 * EndObj, and calls Close, which adds the page-tree root, the catalog, the cross-reference table
 * and the trailer. The file is then read back through ReadAll, and ParsedOutput splits it into
 * objects, table and trailer for checking. The order matters: numbers are handed out in sequence,
 * so an extra allocation in a test shifts the literal object numbers it expects.
 */
#include "pdf/write/pdf_output.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/diag.h"
#include "pdf/read/pdf_object.h"
#include "pdf/syntax/pdf_value.h"
#include "unit/write/writer_fixture.h"

namespace {

// Numbers that belong to the output carry this tag, while plain ones are source numbers that still
// need translating. The tag does not reach the file: T + 1 is written as "1 0 obj", and n % T
// gives back the written number.
constexpr int T = TokenWriter::kTagged;

// The using-declaration makes WritePagesNode callable from a test, so the layout of one node can
// be checked without building a whole tree.
class ExposedOutput : public PdfOutput {
 public:
  using PdfOutput::WritePagesNode;
};

// The length matters as much as the text: 10 bytes for the version line and 7 for the binary
// marker line put the first object at offset 17.
const std::string kHeader = std::string("%PDF-1.4\r\n%\xE2\xE3\xCF\xD3\r\n");

}  // namespace

using PdfOutputTest = WriterTest;

TEST_F(PdfOutputTest, HeaderIsWrittenWithTheFirstObjectOnly) {
  PdfOutput out;
  ASSERT_TRUE(out.Create(PathOf("a.pdf").c_str()));
  EXPECT_EQ(out.mode, FileMode::Writing);
  // Create opens the stream but writes nothing. The header waits for the first BeginObject, so the
  // position is still 0 here.
  EXPECT_EQ(out.column, -1);
  EXPECT_EQ(out.Position(), 0);
  int n = out.NewObjectNumber();
  EXPECT_EQ(n, T + 1);
  ASSERT_TRUE(out.BeginObject(n, 0));
  EXPECT_EQ(out.OffsetOf(n), 17);
  out.WriteToken("null");
  out.EndObj();
  int m = out.NewObjectNumber();
  ASSERT_TRUE(out.BeginObject(m, 0));
  out.WriteInt(5);
  out.EndObj();
  ASSERT_TRUE(out.Close());
  std::string file = ReadAll(PathOf("a.pdf"));
  const std::string expected = kHeader + "1 0 obj\r\nnull\r\nendobj\r\n2 0 obj\r\n5\r\nendobj\r\n";
  // Compares just the start, because Close appends the page tree, catalog, table and trailer after
  // these two objects.
  EXPECT_EQ(file.substr(0, expected.size()), expected);
}

TEST_F(PdfOutputTest, ObjectIsWrittenOnceOnly) {
  PdfOutput out;
  ASSERT_TRUE(out.Create(PathOf("a.pdf").c_str()));
  // A plain number is translated on the way in, and the translation is remembered, so RefNum(5, 0)
  // below yields the number this object was written under.
  ASSERT_TRUE(out.BeginObject(5, 0));  // source number 5 of row 0
  out.EndObj();
  int64_t position = out.Position();
  int translated = out.RefNum(5, 0);
  // Both spellings lead to the same output object, so the tagged number and the source number must
  // each be refused.
  EXPECT_FALSE(out.BeginObject(translated, 0));
  EXPECT_EQ(out.lastError, FailureReason::WrittenTwice);
  EXPECT_FALSE(out.BeginObject(5, 0));
  EXPECT_EQ(out.lastError, FailureReason::WrittenTwice);
  // A refused BeginObject must leave no bytes behind; a stray "obj" line would shift or damage
  // what follows.
  EXPECT_EQ(out.Position(), position);
  // Object 0 heads the free list and can never be written.
  out.lastError = {};
  EXPECT_FALSE(out.BeginObject(0, 0));
  // Number 0 gets an error of its own, distinct from WrittenTwice, which is why lastError is
  // cleared before the call.
  EXPECT_EQ(out.lastError, FailureReason::NullArgument);
  EXPECT_EQ(out.Position(), position);
  out.Close();
}

TEST_F(PdfOutputTest, ObjectNumbersFarBeyondTheOffsetTableAreRecorded) {
  PdfOutput out;
  ASSERT_TRUE(out.Create(PathOf("a.pdf").c_str()));
  int last = 0;
  // Enough objects to force the offset table to grow while writing is under way; the assertions
  // below look at the newest entries.
  for (int i = 0; i < 3000; ++i) {
    last = out.NewObjectNumber();
    ASSERT_TRUE(out.BeginObject(last, 0));
    out.EndObj();
  }
  // Objects go out one after another, so a later one must have a larger offset. A lost or stale
  // entry after growth would break this.
  EXPECT_GT(out.OffsetOf(last), out.OffsetOf(last - 1));
  EXPECT_TRUE(out.ObjectExists(last, 0));
  out.Close();
  ParsedOutput parsed(ReadAll(PathOf("a.pdf")));
  EXPECT_EQ(parsed.objects.size(), 3000u + 2u);  // plus page-tree root and catalog
}

TEST_F(PdfOutputTest, RefNumDependsOnTheMode) {
  PdfOutput out;
  // With no file open there is no map to consult, so the number simply receives the tag.
  EXPECT_EQ(out.RefNum(5, 0), T + 5);  // closed
  ASSERT_TRUE(out.Create(PathOf("a.pdf").c_str()));
  // 0 means "no object" and stays 0, and a number that is already tagged passes through unchanged,
  // so translating twice does no harm.
  EXPECT_EQ(out.RefNum(0, 0), 0);
  EXPECT_EQ(out.RefNum(T + 9, 0), T + 9);
  // The first request for a source number allocates an output number; asking again must return the
  // same one, or references to one object would diverge.
  int a = out.RefNum(5, 0);
  EXPECT_EQ(out.RefNum(5, 0), a);
  // Each row is a separate numbering space, so object 5 of one source does not collide with object
  // 5 of another.
  int row = out.NewRow();
  EXPECT_NE(out.RefNum(5, row), a);
  // Forgetting drops the translation, so the next RefNum allocates a fresh number. The old number
  // is not reusable until it is released, as the next step does.
  out.ForgetNumber(5, 0);
  EXPECT_NE(out.RefNum(5, 0), a);
  out.ReleaseObjectNumber(a);
  EXPECT_EQ(out.NewObjectNumber(), a);
  out.Close();
  // Close discards the map, and RefNum falls back to plain tagging as it did before Create.
  EXPECT_EQ(out.NumberMap(), nullptr);
  EXPECT_EQ(out.RefNum(5, 0), T + 5);
}

TEST_F(PdfOutputTest, RowsKeptForInputsAreReleased) {
  PdfOutput out;
  ASSERT_TRUE(out.Create(PathOf("a.pdf").c_str()));
  PdfOutput other;  // stands for an input document
  // The row is tied to the document's address, which is how RowOf finds it again.
  int row = out.NewRowFor(&other);
  EXPECT_EQ(out.RowOf(&other), row);
  EXPECT_TRUE(out.NumberMap()->RowLive(row));
  out.ReleaseOutputMap(&other);
  EXPECT_FALSE(out.NumberMap()->RowLive(row));
  // Row 0 is the answer for a document that has no row of its own.
  EXPECT_EQ(out.RowOf(&other), 0);
  out.ReleaseOutputMap(&other);  // nothing left to release
  out.Close();
}

TEST_F(PdfOutputTest, CreateReportsTheSystemError) {
  PdfOutput out;
  // The directory "missing" does not exist, so the system open fails with ENOENT, and that code
  // must come through in lastError.
  EXPECT_FALSE(out.Create(PathOf("missing/a.pdf").c_str()));
  EXPECT_EQ(out.lastError, ErrorState::System(ENOENT));
  // A failed Create leaves the output as it was before the call: no stream, and mode Closed.
  EXPECT_EQ(out.stream, nullptr);
  EXPECT_EQ(out.mode, FileMode::Closed);
  // Null and empty paths are both refused; the error is checked after the empty one.
  EXPECT_FALSE(out.Create(nullptr));
  EXPECT_FALSE(out.Create(""));
  EXPECT_EQ(out.lastError, FailureReason::EmptyPath);
}

TEST_F(PdfOutputTest, SeventhPageGetsTheSecondParent) {
  PdfOutput out;
  ASSERT_TRUE(out.Create(PathOf("a.pdf").c_str()));
  std::vector<int> parents;
  // AddPage returns the number of the node that will be the page's parent. With six kids to a
  // node, 13 pages fill two nodes (indices 0 to 5 and 6 to 11) and open a third with index 12.
  for (int i = 0; i < 13; ++i) parents.push_back(out.AddPage(out.NewObjectNumber()));
  for (int i = 1; i < 6; ++i) EXPECT_EQ(parents[i], parents[0]);
  EXPECT_NE(parents[6], parents[0]);
  for (int i = 7; i < 12; ++i) EXPECT_EQ(parents[i], parents[6]);
  EXPECT_NE(parents[12], parents[6]);
  EXPECT_EQ(out.parentNodes().size(), 3u);
  EXPECT_EQ(out.pageCount(), 13);
  EXPECT_EQ(out.pageLeaves().size(), 13u);
  // The parent number comes back tagged, so a caller can write it as /Parent without having it
  // translated again.
  EXPECT_GE(parents[0], T);
  out.Close();
}

TEST_F(PdfOutputTest, PagesNodeLayout) {
  ExposedOutput out;
  ASSERT_TRUE(out.Create(PathOf("a.pdf").c_str()));
  // These numbers are plain and appear unchanged in the expected text: WritePagesNode takes them
  // as final file numbers and does no row translation.
  int kids[] = {3, 5};
  ASSERT_TRUE(out.WritePagesNode(7, kids, 2, 2, 9));
  // Remembers where the second node starts, so each node can be compared on its own.
  int64_t rootAt = out.Position();
  // Parent 0 marks a root, and the /Parent line is then left out. A kid count of 1 also leaves the
  // 5 in the array unused.
  ASSERT_TRUE(out.WritePagesNode(9, kids, 1, 1, 0));
  out.Close();
  std::string file = ReadAll(PathOf("a.pdf"));
  EXPECT_EQ(file.substr(kHeader.size(), static_cast<size_t>(rootAt) - kHeader.size()),
            "7 0 obj\r\n"
            "<<\r\n"
            "/Type /Pages\r\n"
            "/Kids [ 3 0 R 5 0 R ]\r\n"
            "/Count 2\r\n"
            "/Parent 9 0 R\r\n"
            ">>\r\n"
            "endobj\r\n");
  const std::string root =
      "9 0 obj\r\n<<\r\n/Type /Pages\r\n/Kids [ 3 0 R ]\r\n/Count 1\r\n>>\r\nendobj\r\n";
  EXPECT_EQ(file.substr(static_cast<size_t>(rootAt), root.size()), root);
}

namespace {

// Sizes follow from dividing by six and rounding up until one node is left: 37 pages need 7 lowest
// nodes, those need 2 above them, and those need 1 root, giving {1, 2, 7}.
struct TreeShape {
  int pages;
  std::vector<size_t> levelSizes;  // node counts from the root down
};

// Walks the page tree of an output from its catalog and checks what holds
// for every tree: at most 6 kids, counts that add up, parents that point
// back, all pages at one depth, in registration order.
void CheckTree(const ParsedOutput& parsed, const std::vector<int>& pages, const TreeShape& shape) {
  // Puts the page count into each failure message, since one test runs this check for many shapes.
  SCOPED_TRACE(shape.pages);
  const std::string& trailer = parsed.trailer;
  int root = ParsedOutput::IntAfter(trailer, "/Root");
  ASSERT_TRUE(parsed.objects.count(root));
  int pagesRoot = ParsedOutput::IntAfter(parsed.objects.at(root).body, "/Pages");
  ASSERT_TRUE(parsed.objects.count(pagesRoot));
  EXPECT_EQ(parsed.objects.at(pagesRoot).body.find("/Parent"), std::string::npos);

  // Goes breadth first, one level per round. Kids are appended in order, so the last round yields
  // the pages in reading order.
  std::vector<int> level{pagesRoot};
  std::vector<size_t> sizes;
  // First and last offset of each level.
  std::vector<std::pair<size_t, size_t>> levelOffsets;
  std::vector<int> leaves;
  while (!level.empty()) {
    sizes.push_back(level.size());
    std::vector<int> next;
    size_t smallest = SIZE_MAX;
    size_t largest = 0;
    // The first kid seen on a level decides what the whole level must hold; a mix of pages and
    // nodes would mean unequal depth.
    bool kidsArePages = false;
    bool firstKid = true;
    for (int node : level) {
      const std::string& body = parsed.objects.at(node).body;
      smallest = std::min(smallest, parsed.objects.at(node).offset);
      largest = std::max(largest, parsed.objects.at(node).offset);
      ASSERT_NE(body.find("/Type /Pages"), std::string::npos);
      std::vector<int> kids = ParsedOutput::Kids(body);
      EXPECT_LE(kids.size(), 6u);
      int sum = 0;
      for (int kid : kids) {
        ASSERT_TRUE(parsed.objects.count(kid));
        const std::string& kidBody = parsed.objects.at(kid).body;
        EXPECT_EQ(ParsedOutput::IntAfter(kidBody, "/Parent"), node);
        // The line end is part of the search text because "/Type /Page" alone would also match
        // "/Type /Pages".
        bool isPage = kidBody.find("/Type /Page\r\n") != std::string::npos;
        if (firstKid) kidsArePages = isPage;
        firstKid = false;
        EXPECT_EQ(isPage, kidsArePages) << "pages at different depths";
        // A page counts as one, and an inner node contributes its own /Count, which is verified in
        // turn when the next round reaches it.
        sum += isPage ? 1 : ParsedOutput::IntAfter(kidBody, "/Count");
        next.push_back(kid);
      }
      EXPECT_EQ(ParsedOutput::IntAfter(body, "/Count"), sum);
    }
    levelOffsets.emplace_back(smallest, largest);
    // An empty next level happens for a document without pages: its root has no kids, so
    // kidsArePages stays false and the loop must end here.
    if (kidsArePages || next.empty()) {
      leaves = next;
      break;
    }
    level = next;
  }
  EXPECT_EQ(sizes, shape.levelSizes);
  // Equality, not just the same set: the tree must preserve the order in which the pages were
  // added.
  EXPECT_EQ(leaves, pages);
  // Written bottom-up: every level starts after the level below it.
  for (size_t i = 0; i + 1 < levelOffsets.size(); ++i)
    EXPECT_GT(levelOffsets[i].first, levelOffsets[i + 1].second);
  EXPECT_EQ(ParsedOutput::IntAfter(parsed.objects.at(pagesRoot).body, "/Count"),
            static_cast<int>(pages.size()));
}

}  // namespace

TEST_F(PdfOutputTest, PageTreeIsBalancedWithAtMostSixKids) {
  // Picks the counts on either side of each power of six (6 and 7, 36 and 37, 216 and 217), where
  // one more page forces another level, plus the empty and one-page trees.
  const TreeShape shapes[] = {
      {0, {1}},     {1, {1}},        {6, {1}},          {7, {1, 2}},
      {36, {1, 6}}, {37, {1, 2, 7}}, {216, {1, 6, 36}}, {217, {1, 2, 7, 37}},
  };
  for (const TreeShape& shape : shapes) {
    std::string path = PathOf("tree" + std::to_string(shape.pages) + ".pdf");
    PdfOutput out;
    ASSERT_TRUE(out.Create(path.c_str()));
    std::vector<int> pages = AddPages(out, shape.pages);
    {
      // Closing a well-formed output must not print any diagnostic, so the captured text has to be
      // empty.
      DiagCapture diag;
      ASSERT_TRUE(out.Close());
      EXPECT_EQ(diag.text(), "");
    }
    std::string file = ReadAll(path);
    ParsedOutput parsed(file);
    CheckTree(parsed, pages, shape);
  }
}

TEST_F(PdfOutputTest, EmptyTreeAndSevenPagesByteForByte) {
  {
    PdfOutput out;
    ASSERT_TRUE(out.Create(PathOf("empty.pdf").c_str()));
    out.Close();
    ParsedOutput parsed(ReadAll(PathOf("empty.pdf")));
    // No number was allocated before Close, so the page-tree root becomes object 1 and the catalog
    // object 2.
    ASSERT_TRUE(parsed.objects.count(1));
    EXPECT_EQ(parsed.objects.at(1).body, "<<\r\n/Type /Pages\r\n/Kids [ ]\r\n/Count 0\r\n>>\r\n");
    EXPECT_EQ(parsed.objects.at(2).body, "<<\r\n/Type /Catalog\r\n/Pages 1 0 R\r\n>>\r\n");
  }
  PdfOutput out;
  ASSERT_TRUE(out.Create(PathOf("seven.pdf").c_str()));
  // Pages 1, 3, ... with the first parent number 2 (allocated at page 1).
  std::vector<int> pages = AddPages(out, 7);
  out.Close();
  ParsedOutput parsed(ReadAll(PathOf("seven.pdf")));
  // A parent number is allocated just after the first page it receives. Here page 1 gets parent 2,
  // the next five pages are 3 to 7, the seventh page is 8 with parent 9, and the root is 10.
  int firstParent = pages[0] + 1;
  int secondParent = pages[6] + 1;
  // The root is allocated when the first lowest-level node is written.
  int root = secondParent + 1;
  EXPECT_EQ(parsed.objects.at(secondParent).body,
            "<<\r\n/Type /Pages\r\n/Kids [ " + std::to_string(pages[6]) +
                " 0 R ]\r\n/Count 1\r\n/Parent " + std::to_string(root) + " 0 R\r\n>>\r\n");
  EXPECT_EQ(parsed.objects.at(root).body,
            "<<\r\n/Type /Pages\r\n/Kids [ " + std::to_string(firstParent) + " 0 R " +
                std::to_string(secondParent) + " 0 R ]\r\n/Count 7\r\n>>\r\n");
}

TEST_F(PdfOutputTest, SubtreeLeavesCountTheirPages) {
  PdfOutput out;
  ASSERT_TRUE(out.Create(PathOf("a.pdf").c_str()));
  std::vector<int> pages = AddPages(out, 2);
  int subtree = out.NewObjectNumber();
  // Registers one leaf that stands for five pages. It takes one kid slot, but must add 5 to the
  // /Count above it.
  int parent = out.AddPageLeaf(subtree, 5);
  ASSERT_TRUE(out.BeginObject(subtree, 0));
  // The test writes the subtree's object itself, with the parent that AddPageLeaf returned; the
  // output supplies just the nodes above it.
  out.WriteToken("<< /Type /Pages /Kids [ ] /Count 5 /Parent");
  out.WriteReference(parent, 0);
  out.WriteToken(">>");
  out.EndObj();
  out.Close();
  ParsedOutput parsed(ReadAll(PathOf("a.pdf")));
  int root = ParsedOutput::IntAfter(
      parsed.objects.at(ParsedOutput::IntAfter(parsed.trailer, "/Root")).body, "/Pages");
  // Three leaves fit into a single lowest-level node, and that node then serves as the root
  // itself.
  EXPECT_EQ(root, parent % T);
  // Two single pages plus the subtree's five make 7; counting kids instead would give 3.
  EXPECT_EQ(ParsedOutput::IntAfter(parsed.objects.at(root).body, "/Count"), 7);
}

TEST_F(PdfOutputTest, CrossReferenceTableAndTrailer) {
  PdfOutput out;
  ASSERT_TRUE(out.Create(PathOf("a.pdf").c_str()));
  int written1 = out.NewObjectNumber();    // 1
  int unwritten2 = out.NewObjectNumber();  // 2, never written
  int written3 = out.NewObjectNumber();    // 3
  int unwritten4 = out.NewObjectNumber();  // 4, never written
  for (int n : {written1, written3}) {
    ASSERT_TRUE(out.BeginObject(n, 0));
    out.WriteToken("null");
    out.EndObj();
  }
  (void)unwritten2;
  (void)unwritten4;
  ASSERT_TRUE(out.Close());  // adds root /Pages 5 and catalog 6
  std::string file = ReadAll(PathOf("a.pdf"));
  ParsedOutput parsed(file);

  // Objects 0 to 6 make seven entries. The two heading lines take 6 and 5 bytes, so the entries
  // start at 11.
  ASSERT_EQ(parsed.xref.substr(0, 11), "xref\r\n0 7\r\n");
  std::string entries = parsed.xref.substr(11);
  // Entries are exactly 20 bytes each, line end included, because readers find an entry by
  // multiplying its number by 20.
  ASSERT_EQ(entries.size(), 7u * 20u);
  std::vector<std::string> e;
  for (size_t i = 0; i < 7; ++i) e.push_back(entries.substr(i * 20, 20));
  // The free entries form a chain through the unwritten numbers: 0 points to 2, 2 to 4, and 4 back
  // to 0.
  EXPECT_EQ(e[0], "0000000002 65535 f\r\n");
  EXPECT_EQ(e[2], "0000000004 00000 f\r\n");
  EXPECT_EQ(e[4], "0000000000 00000 f\r\n");
  for (int n : {1, 3, 5, 6}) {
    ASSERT_EQ(e[n].substr(10), " 00000 n\r\n");
    size_t offset = std::stoul(e[n].substr(0, 10));
    // Follows each offset into the file; it must land on the object's own heading. The 8 covers
    // the characters of " 0 obj" and the line end.
    EXPECT_EQ(file.substr(offset, std::to_string(n).size() + 8), std::to_string(n) + " 0 obj\r\n");
  }

  // The prefix ends inside /Root, which shows that nothing stands between /Size and /Root when no
  // information object is set.
  EXPECT_EQ(parsed.trailer.substr(0, 25), "trailer\r\n<<\r\n/Size 7\r\n/Ro");
  EXPECT_EQ(parsed.trailer.find("/Info"), std::string::npos);
  EXPECT_EQ(ParsedOutput::IntAfter(parsed.trailer, "/Root"), 6);
  EXPECT_EQ(parsed.objects.at(6).body, "<<\r\n/Type /Catalog\r\n/Pages 5 0 R\r\n>>\r\n");

  // /ID: one line, the same 16 bytes twice as lower-case hex.
  size_t idAt = parsed.trailer.find("/ID [<");
  ASSERT_NE(idAt, std::string::npos);
  std::string idLine = parsed.trailer.substr(idAt, parsed.trailer.find("\r\n", idAt) - idAt);
  // 6 bytes for the opening, 32 hex digits, 2 for "><", 32 more digits and 2 for ">]" add up to
  // 74.
  ASSERT_EQ(idLine.size(), 74u);
  EXPECT_EQ(idLine.substr(6, 32), idLine.substr(40, 32));
  EXPECT_EQ(idLine.substr(38, 2), "><");
  EXPECT_EQ(idLine.back(), ']');
  for (char c : idLine.substr(6, 32)) EXPECT_TRUE(isdigit(c) || (c >= 'a' && c <= 'f')) << c;

  // The number after startxref must be the byte offset of the table, and nothing may follow the
  // end marker.
  std::string tail = ">>\r\nstartxref\r\n" + std::to_string(parsed.xrefOffset) + "\r\n%%EOF\r\n";
  ASSERT_GE(file.size(), tail.size());
  EXPECT_EQ(file.substr(file.size() - tail.size()), tail);
}

TEST_F(PdfOutputTest, FreeListHeadIsZeroWhenNothingIsFree) {
  PdfOutput out;
  ASSERT_TRUE(out.Create(PathOf("a.pdf").c_str()));
  AddPages(out, 2);
  out.Close();
  ParsedOutput parsed(ReadAll(PathOf("a.pdf")));
  // Skips the 11 heading bytes; this holds while the entry count has a single digit. With every
  // number written, the head points to itself.
  EXPECT_EQ(parsed.xref.substr(11, 20), "0000000000 65535 f\r\n");
}

TEST_F(PdfOutputTest, InfoIsWrittenWhenSetAndIdsDifferBetweenOutputs) {
  PdfOutput a;
  ASSERT_TRUE(a.Create(PathOf("a.pdf").c_str()));
  int info = a.NewObjectNumber();
  ASSERT_TRUE(a.BeginObject(info, 0));
  a.WriteToken("<< /Title (x) >>");
  a.EndObj();
  // Setting infoNumber is what makes Close write /Info; the object itself has to be written by the
  // caller.
  a.infoNumber = info;
  // Taken before Close and kept for the comparison with the second output. It holds 16 raw bytes,
  // which the trailer spells as 32 hex digits.
  DynString idA = a.fileId[0];
  ASSERT_EQ(idA.length(), 16);
  EXPECT_EQ(a.fileId[1].view(), idA.view());
  a.Close();
  ParsedOutput parsed(ReadAll(PathOf("a.pdf")));
  EXPECT_NE(parsed.trailer.find("\r\n/Info 1 0 R\r\n/Root "), std::string::npos);

  PdfOutput b;
  // Uses the same path on purpose: the identifier must differ even when the file name does not.
  ASSERT_TRUE(b.Create(PathOf("a.pdf").c_str()));
  EXPECT_NE(b.fileId[0].view(), idA.view());
  b.Close();
}

TEST_F(PdfOutputTest, CreateOutlinesOnceAndPageMode) {
  PdfOutput out;
  ASSERT_TRUE(out.Create(PathOf("a.pdf").c_str()));
  int root = out.CreateOutlines(true);
  EXPECT_GE(root, T);
  PdfValue* outlines = out.Catalog().Get(kOutlines);
  ASSERT_NE(outlines, nullptr);
  EXPECT_EQ(outlines->kind, ValueKind::Reference);
  EXPECT_EQ(outlines->number, root);
  ASSERT_NE(out.Catalog().Get("/PageMode"), nullptr);
  EXPECT_EQ(out.Catalog().Get("/PageMode")->text, "/UseOutlines");
  {
    DiagCapture diag;
    // A second call returns 0, sets lastError and prints a message, so the reference already in
    // the catalog is not replaced.
    EXPECT_EQ(out.CreateOutlines(true), 0);
    EXPECT_EQ(out.lastError, FailureReason::NotReadable);
    EXPECT_EQ(diag.text(), "CreateOutlines called more than once\n");
  }
  out.Close();

  PdfOutput kept;
  ASSERT_TRUE(kept.Create(PathOf("b.pdf").c_str()));
  // A /PageMode set beforehand wins: CreateOutlines(true) supplies /UseOutlines just when the
  // entry is absent.
  kept.Catalog().SetEntry("/PageMode", PdfValue::MakeName("/FullScreen"));
  EXPECT_NE(kept.CreateOutlines(true), 0);
  EXPECT_EQ(kept.Catalog().Get("/PageMode")->text, "/FullScreen");
  kept.Close();

  PdfOutput noMode;
  ASSERT_TRUE(noMode.Create(PathOf("c.pdf").c_str()));
  noMode.CreateOutlines(false);
  EXPECT_EQ(noMode.Catalog().Get("/PageMode"), nullptr);
  noMode.Close();
}

TEST_F(PdfOutputTest, CatalogEntriesAndThreads) {
  PdfOutput out;
  ASSERT_TRUE(out.Create(PathOf("a.pdf").c_str()));
  // An empty dictionary set as an entry does not show up in the catalog text expected below.
  out.Catalog().SetEntry("/Empty", PdfValue::MakeDictionary());
  auto prefs = PdfValue::MakeDictionary();
  prefs->SetEntry("/HideToolbar", std::make_unique<PdfValue>("true"));
  out.Catalog().SetEntry("/ViewerPreferences", std::move(prefs));
  out.Catalog().SetEntry("/Lang", std::make_unique<PdfValue>("(en)"));
  int t1 = out.NewObjectNumber();
  int t2 = out.NewObjectNumber();
  out.AddThread(t1);
  out.AddThread(t2);
  out.AddThread(t1 % T);  // the same thread again, as a plain number
  out.Close();
  ParsedOutput parsed(ReadAll(PathOf("a.pdf")));
  int root = ParsedOutput::IntAfter(parsed.trailer, "/Root");
  // Objects: threads 1, 2 (unwritten), page-tree root 3, /Threads 4, catalog 5.
  EXPECT_EQ(root, 5);
  // The latest thread comes first, and adding thread 1 again neither repeats it nor moves it.
  EXPECT_EQ(parsed.objects.at(4).body, "[ 2 0 R 1 0 R ]\r\n");
  // /Pages leads, the entries follow in the order they were set, and /Threads closes the
  // dictionary as a reference to an array object of its own.
  EXPECT_EQ(parsed.objects.at(5).body,
            "<<\r\n/Type /Catalog\r\n/Pages 3 0 R\r\n"
            "/ViewerPreferences << /HideToolbar true >>\r\n"
            "/Lang (en)\r\n"
            "/Threads 4 0 R\r\n"
            ">>\r\n");
}

TEST_F(PdfOutputTest, PageReferencesByIndex) {
  PdfOutput out;
  ASSERT_TRUE(out.Create(PathOf("a.pdf").c_str()));
  std::vector<int> pages = AddPages(out, 2);
  int n = out.NewObjectNumber();
  ASSERT_TRUE(out.BeginObject(n, 0));
  out.WriteToken("[");
  // Indices count from 0, so 1 is the second page and becomes a reference. With two pages, 2 and
  // -1 name no page and are written as bare numbers.
  out.WritePageRef(1);
  out.WritePageRef(2);
  out.WritePageRef(-1);
  out.WriteToken("]");
  out.EndObj();
  out.Close();
  ParsedOutput parsed(ReadAll(PathOf("a.pdf")));
  EXPECT_EQ(parsed.objects.at(n % T).body, "[ " + std::to_string(pages[1]) + " 0 R 2 -1 ]\r\n");
}

TEST_F(PdfOutputTest, StreamObjectLineEndBeforeEndstream) {
  // The holder writes its stream through the token writer: no extra line end
  // when the data ends with one that /Length does not count.
  PdfOutput out;
  ASSERT_TRUE(out.Create(PathOf("a.pdf").c_str()));
  // The data is the five bytes "abc" plus a line end. With /Length 3 that line end already
  // separates the data from endstream; with 5 it belongs to the data, so another one has to be
  // added.
  for (int length : {3, 5}) {
    auto value = PdfValue::MakeDictionary();
    value->ZRStreamValueAllocate("abc\r\n", 5, nullptr);
    value->SetEntry(kLength, PdfValue::MakeInteger(length));
    // The test allocates no number here; the two holders receive 1 and 2 in the course of being
    // written.
    PdfObject holder(kKindOther, std::move(value), &out);
    ASSERT_TRUE(holder.Write(&out, 0));
  }
  out.Close();
  ParsedOutput parsed(ReadAll(PathOf("a.pdf")));
  EXPECT_EQ(parsed.objects.at(1).body, "<<\r\n/Length 3\r\n>>\r\nstream\r\nabc\r\nendstream\r\n");
  EXPECT_EQ(parsed.objects.at(2).body,
            "<<\r\n/Length 5\r\n>>\r\nstream\r\nabc\r\n\r\nendstream\r\n");
}

TEST_F(PdfOutputTest, QpdfAcceptsACompleteOutput) {
  if (!QpdfAvailable()) GTEST_SKIP() << "qpdf is not installed";
  // Three pages give a root alone, while 37 give a tree of three levels.
  for (int count : {3, 37}) {
    std::string path = PathOf("check" + std::to_string(count) + ".pdf");
    PdfOutput out;
    ASSERT_TRUE(out.Create(path.c_str()));
    AddPages(out, count);
    int unused = out.NewObjectNumber();  // leaves a free entry in the table
    (void)unused;
    out.CreateOutlines(true);
    // CreateOutlines puts a reference in the catalog but leaves the object to the caller, so it is
    // written here; otherwise the reference would point to a free entry.
    int outline = out.Catalog().Get(kOutlines)->number;
    ASSERT_TRUE(out.BeginObject(outline, 0));
    out.WriteToken("<< /Type /Outlines /Count 0 >>");
    out.EndObj();
    ASSERT_TRUE(out.Close());
    std::string report;
    EXPECT_EQ(QpdfCheck(path, report), 0) << report;
    EXPECT_NE(report.find("No syntax or stream encoding errors"), std::string::npos) << report;
    std::string pagesReport;
    FILE* pipe = popen(("qpdf --show-npages '" + path + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[64] = {};
    ASSERT_NE(fgets(buffer, sizeof buffer, pipe), nullptr);
    pclose(pipe);
    // An independent reader's page count guards against a tree that is consistent in itself but
    // loses pages.
    EXPECT_EQ(std::atoi(buffer), count);
  }
}
