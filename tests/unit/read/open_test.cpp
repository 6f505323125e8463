/*
 * Builds small documents with classic cross-reference tables, writes them to a temporary directory
 * and opens them through PdfFile, checking what is found, what is tolerated and which error a
 * failure leaves. A typical test adds its objects first, then the table that records their
 * offsets, then the startxref that names the table. Several tests edit the text in between to
 * damage or redirect one spot, which works as long as no object or table already recorded moves.
 * The last test reads a directory of real documents instead and compares page counts with qpdf.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/diag.h"
#include "pdf/read/destination_bytes.h"
#include "pdf/read/pdf_file.h"
#include "support/pdf_builder.h"

namespace {

using test_support::PdfBuilder;

// Gives each test its own directory, into which Write puts numbered files, so one test can open
// many documents without overwriting any.
class OpenTest : public testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the six X characters in place with the name it
    // chose.
    char pattern[] = "/tmp/readtest-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }

  std::string Write(const std::string& bytes) {
    std::string path = m_dir + "/f" + std::to_string(m_count++) + ".pdf";
    // The stream is a temporary that closes at the end of this statement, so the bytes are on file
    // before the path is returned to be opened. Binary mode keeps the line ends, and with them the
    // offsets, as built.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::string m_dir;
  int m_count = 0;
};

// The junk is 300 bytes long, so the header is expected at 300. The /Marker entry shows that the
// read ended at the right object and not just at some page.
TEST_F(OpenTest, JunkBeforeTheHeaderShiftsEveryOffset) {
  std::string junk(300, 'j');
  PdfBuilder b = PdfBuilder::Plain(junk + "%PDF-1.4\n");
  b.HeaderAt(300);
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.Object(3, "<< /Type /Page /Parent 2 0 R /Marker 42 >>");
  b.StartXref(b.Xref("/Root 1 0 R"));
  PdfFile doc;
  ASSERT_TRUE(doc.Open(Write(b.text()).c_str())) << doc.lastError.Code();
  EXPECT_EQ(doc.headerOffset, 300);
  EXPECT_EQ(doc.version, "1.4");
  EXPECT_EQ(doc.pagesRootNum, 2);
  std::unique_ptr<PdfObject> page = doc.ReadObject(3);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->typeCode, kKindPage);
  EXPECT_EQ(page->value->Get("/Marker")->AsInt(), 42);
}

// Positions 0 to 1000 are allowed for the header, which makes 1001 of them: 1000 spaces put it at
// the last allowed one and 1001 spaces just beyond.
TEST_F(OpenTest, HeaderMustStartWithinTheFirst1001Positions) {
  for (int junk : {1000, 1001}) {
    PdfBuilder b = PdfBuilder::Plain(std::string(static_cast<size_t>(junk), ' ') + "%PDF-1.4\n");
    b.HeaderAt(junk);
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    b.StartXref(b.Xref("/Root 1 0 R"));
    PdfFile doc;
    bool opened = doc.Open(Write(b.text()).c_str());
    EXPECT_EQ(opened, junk == 1000) << junk;
    if (!opened) {
      EXPECT_EQ(doc.lastError, FailureReason::NoHeader);
    }
  }
}

TEST_F(OpenTest, StartxrefFarFromTheEndIsFoundByTheMovingWindows) {
  std::string text = test_support::SimplePdf(2);
  // Moves startxref 5002 bytes away from the end. The leading percent sign makes the added line a
  // comment.
  text += "%" + std::string(5000, 'x') + "\n";
  PdfFile doc;
  ASSERT_TRUE(doc.Open(Write(text).c_str())) << doc.lastError.Code();
  EXPECT_EQ(doc.rootNum, 1);
}

// With a slack of 5, startxref names the first of five spaces and the table follows them; the
// reader must skip ahead to the keyword.
TEST_F(OpenTest, StartxrefOffsetMaySitAFewBytesBeforeTheTable) {
  for (int slack : {0, 5, 9}) {
    PdfBuilder b = PdfBuilder::Plain();
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    b.Raw(std::string(static_cast<size_t>(slack), ' '));
    long at = b.Xref("/Root 1 0 R");
    b.StartXref(at - slack);
    PdfFile doc;
    EXPECT_TRUE(doc.Open(Write(b.text()).c_str())) << slack << " " << doc.lastError.Code();
  }
}

// Pins down that a free entry in an update does not delete the object: the lookup goes on to the
// older table through /Prev and reads the object found there.
TEST_F(OpenTest, ANewerFreeEntryDoesNotHideAnOlderOne) {
  PdfBuilder b = PdfBuilder::Plain();
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  b.Object(5, "(old five)");
  long first = b.Xref("/Root 1 0 R");
  // An update whose table marks 5 free.
  long at = static_cast<long>(b.text().size());
  // The subsection "5 1" has one row, for object 5. Objects 1 and 2 are not in it, so opening also
  // depends on the older table.
  b.Raw("xref\n5 1\n0000000000 00001 f\r\ntrailer\n<< /Size 6 /Root 1 0 R /Prev " +
        std::to_string(first) + " >>\n");
  b.StartXref(at);
  PdfFile doc;
  ASSERT_TRUE(doc.Open(Write(b.text()).c_str()));
  std::unique_ptr<PdfObject> five = doc.ReadObject(5);
  ASSERT_TRUE(five);
  // The text of a string value keeps its parentheses.
  EXPECT_EQ(five->value->text, "(old five)");
}

TEST_F(OpenTest, ADamagedEntryEndsTheTableButTheTrailerStillCounts) {
  PdfBuilder b = PdfBuilder::Plain();
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  long at = static_cast<long>(b.text().size());
  char line[64];
  // Four rows are announced, for objects 0 to 3. The last gets the letter x where n or f belongs,
  // so the rows of the catalog and the page tree come before the damage.
  std::string table = "xref\n0 4\n0000000000 65535 f\r\n";
  std::snprintf(line, sizeof line, "%010ld 00000 n\r\n", b.Offset(1));
  table += line;
  std::snprintf(line, sizeof line, "%010ld 00000 n\r\n", b.Offset(2));
  table += line;
  table += "0000000000 00000 x\r\ntrailer\n<< /Size 4 /Root 1 0 R >>\n";
  b.Raw(table).StartXref(at);
  PdfFile doc;
  // The table stops at the bad entry with 1002; the trailer still names the
  // catalog, which is readable, so the document opens.
  EXPECT_TRUE(doc.Open(Write(b.text()).c_str()));
  EXPECT_EQ(doc.rootNum, 1);
}

TEST_F(OpenTest, ObjectCountIsTheLargestOfSizeAndTheSubsections) {
  PdfBuilder b = PdfBuilder::Plain();
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  // The table is built for 20 objects, then the trailer is changed to claim 10. Both texts are
  // eight characters long and the edit is behind the rows, so no offset changes. The count has to
  // come from the subsection.
  long at = b.Xref("/Root 1 0 R", 20);
  std::string& t = b.text();
  t.replace(t.find("/Size 20"), 8, "/Size 10");
  b.StartXref(at);
  PdfFile doc;
  ASSERT_TRUE(doc.Open(Write(t).c_str()));
  EXPECT_EQ(doc.objectCount, 20);
}

TEST_F(OpenTest, TheFileIdentifierIsDecoded) {
  PdfBuilder b = PdfBuilder::Plain();
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  // One part is a literal string and the other a hex string; 62 is the code of the letter b, so
  // both forms must come out as plain bytes.
  b.StartXref(b.Xref("/Root 1 0 R /ID [(a) <62>]"));
  PdfFile doc;
  ASSERT_TRUE(doc.Open(Write(b.text()).c_str()));
  EXPECT_EQ(doc.fileId[0], "a");
  EXPECT_EQ(doc.fileId[1], "b");
}

// The table names itself as its older one. The placeholder is replaced after Xref has returned the
// offset; it sits in the trailer, behind all recorded positions, so its length need not match.
TEST_F(OpenTest, APrevChainThatLoopsStops) {
  PdfBuilder b = PdfBuilder::Plain();
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  long at = b.Xref("/Root 1 0 R /Prev PREV");
  std::string& t = b.text();
  t.replace(t.find("PREV"), 4, std::to_string(at));
  b.StartXref(at);
  PdfFile doc;
  EXPECT_TRUE(doc.Open(Write(t).c_str()));
}

TEST_F(OpenTest, BrokenFilesFailWithTheirCodes) {
  // Each case breaks one step of opening, roughly in the order the steps are taken: header,
  // startxref, table, trailer, catalog. The header line is nine bytes long, hence startxref 9 in
  // the last two cases. In the last one the catalog's row points to 400, beyond the end of the
  // file.
  struct Case {
    const char* name;
    std::string bytes;
    ErrorState code;
  } cases[] = {
      {"empty", "", ErrorState::System(ENOENT)},
      {"garbage", std::string(3000, '\x01'), FailureReason::NoHeader},
      {"no startxref", "%PDF-1.4\n1 0 obj << >> endobj\n", FailureReason::NoStartxref},
      {"startxref 0", "%PDF-1.4\nstartxref\n0\n%%EOF\n", FailureReason::NoStartxref},
      {"xref missing", "%PDF-1.4\nstartxref\n500\n%%EOF\n", FailureReason::XrefUnreadable},
      {"no root",
       "%PDF-1.4\nxref\n0 1\n0000000000 65535 f\r\ntrailer\n<< /Size 1 >>\nstartxref\n9\n%%EOF\n",
       FailureReason::XrefUnreadable},
      {"catalog unreadable",
       "%PDF-1.4\nxref\n0 2\n0000000000 65535 f\r\n0000000400 00000 n\r\ntrailer\n<< /Size 2 /Root "
       "1 0 R >>\nstartxref\n9\n%%EOF\n",
       FailureReason::Catalog},
  };
  for (const Case& c : cases) {
    std::string path = Write(c.bytes);
    PdfFile doc;
    EXPECT_FALSE(doc.Open(path.c_str())) << c.name;
    // For the empty file the code in the table is just a mark that the failure counts and its code
    // is not compared.
    if (c.code != ErrorState::System(ENOENT)) {
      EXPECT_EQ(doc.lastError, c.code) << c.name;
    }
  }
  // Every prefix of a valid file fails cleanly or opens; none crashes.
  std::string whole = test_support::SimplePdf(3);
  // The result is ignored on purpose, since a prefix may or may not be enough to open. A step of 7
  // keeps the number of files down while still cutting inside tokens, rows and keywords.
  for (size_t n = 0; n < whole.size(); n += 7) {
    PdfFile doc;
    doc.Open(Write(whole.substr(0, n)).c_str());
  }
  PdfFile missing;
  EXPECT_FALSE(missing.Open((m_dir + "/does-not-exist.pdf").c_str()));
  EXPECT_EQ(missing.lastError, ErrorState::System(ENOENT));
  // Opens again on the same object, so the error of the first attempt must be replaced by the new
  // one.
  EXPECT_FALSE(missing.Open(""));
  EXPECT_EQ(missing.lastError, FailureReason::EmptyPath);
}

TEST_F(OpenTest, AMismatchedObjectHeaderFailsTheRead) {
  PdfBuilder b = PdfBuilder::Plain();
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  b.Object(8, "(eight)");
  // The 9 makes the table reach object 8, so there is a row 7 to redirect even though no object 7
  // was written.
  long at = b.Xref("/Root 1 0 R", 9);
  // Point entry 7 at object 8's header.
  std::string& t = b.text();
  // Skips the keyword line, five bytes for the subsection line and seven rows of 20 bytes: 5 + 5 +
  // 140 = 150 bytes from the keyword to row 7.
  size_t entry = t.find("xref\n") + 5 + 5 + 7 * 20;
  char line[32];
  std::snprintf(line, sizeof line, "%010ld 00000 n\r\n", b.Offset(8));
  t.replace(entry, 20, line);
  b.StartXref(at);
  PdfFile doc;
  ASSERT_TRUE(doc.Open(Write(t).c_str()));
  // Capturing starts after Open, so the text begins with the messages of this read. The part
  // compared is 21 characters for the first line and 8 for the second, line ends included.
  DiagCapture diag;
  EXPECT_FALSE(doc.ReadObject(7));
  // The file holds no object 7 anywhere: the scan that looks for it finds
  // the three others.
  EXPECT_EQ(diag.text().substr(0, 29), "Read failed for id 7\nfound 8\n");
  EXPECT_TRUE(diag.Contains("cross-reference rebuilt from 3 objects found"));
}

// In "12 0 R 0 R" the first reference stands for an object number. Object 12 holds 40, so the run
// becomes a reference to 40 and the array has two elements. Object 13 is a dictionary and gives no
// number, so its run stays as the reference, 0, R, followed by 5: four elements.
TEST_F(OpenTest, IndirectNumbersInArraysCollapse) {
  PdfBuilder b = PdfBuilder::Plain();
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  b.Object(3, "[12 0 R 0 R 5]");
  b.Object(4, "[13 0 R 0 R 5]");
  b.Object(12, "40");
  b.Object(13, "<< >>");
  b.StartXref(b.Xref("/Root 1 0 R"));
  PdfFile doc;
  ASSERT_TRUE(doc.Open(Write(b.text()).c_str()));
  std::unique_ptr<PdfObject> collapsed = doc.ReadObject(3);
  ASSERT_TRUE(collapsed);
  EXPECT_EQ(collapsed->value->ElementCount(), 2);
  EXPECT_EQ(collapsed->value->ElementAt(0)->kind, ValueKind::Reference);
  EXPECT_EQ(collapsed->value->ElementAt(0)->number, 40);
  std::unique_ptr<PdfObject> kept = doc.ReadObject(4);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->value->ElementCount(), 4);
}

// The byte-level read of a destination must give the page the full read
// gives, and hand every other shape back to the full read.
TEST_F(OpenTest, DestinationPageIsReadFromTheBytesOfSimpleShapesOnly) {
  // A page of 0 means that the shape is left to the full read, not that it has no destination: the
  // case with /D behind /S is perfectly valid.
  struct Case {
    const char* body;
    int page;
  } cases[] = {
      {"[7 0 R /XYZ 0 792 null]", 7},
      {"<< /D [8 0 R /Fit] >>", 8},
      {"<< /D [9 0 R /XYZ 1 2 3] /S /GoTo /Extra << /A [1 2] >> >>", 9},
      {"<<\r\n/D [ 10 0 R /XYZ 90.142 154.444 null ]\r\n>>", 10},
      {"<< /D [7 0 R /Fit] /D [8 0 R /Fit] >>", 0},  // the last /D counts
      {"<< /S /GoTo /D [7 0 R /Fit] >>", 0},         // /D not first
      {"[12 0 R 0 R /Fit]", 0},                      // collapsed indirect number
      {"<< /D 5 0 R >>", 0},
      {"[/XYZ 7 0 R]", 0},
      {"[3 /XYZ]", 0},
      {"(text)", 0},
      {"<< /D [7 0 R /Fit]", 0},  // unterminated
  };
  PdfBuilder b = PdfBuilder::Plain();
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  // The cases become objects 20 onwards in the order listed, and the loop below counts through the
  // same numbers. The pages they name need not exist, since just the numbers are compared.
  int number = 20;
  for (const Case& c : cases) b.Object(number++, c.body);
  b.Object(12, "40");
  b.StartXref(b.Xref("/Root 1 0 R"));
  PdfFile doc;
  ASSERT_TRUE(doc.Open(Write(b.text()).c_str()));
  number = 20;
  for (const Case& c : cases) {
    EXPECT_EQ(DestinationPageOf(doc, number), c.page) << c.body;
    if (c.page > 0) {
      // Where the quick way gives a page, the full parse must agree, whether the array stands
      // alone or under /D.
      std::unique_ptr<PdfObject> full = doc.ReadObject(number);
      ASSERT_TRUE(full);
      PdfValue* array = full->value->IsDictionary() ? full->value->Get("/D") : full->value.get();
      ASSERT_TRUE(array && array->FirstElement());
      EXPECT_EQ(array->FirstElement()->number, c.page) << c.body;
    }
    ++number;
  }
  EXPECT_EQ(DestinationPageOf(doc, 0), 0);
  EXPECT_EQ(DestinationPageOf(doc, 99), 0);  // not in the table
}

// Without a page list the index is found by walking /Kids in order and counting the pages met.
// With a list filled in, the position in that list is the answer.
TEST_F(OpenTest, PageIndexIsWorkedOutFromTheTreeWhenTheListIsEmpty) {
  PdfBuilder b = PdfBuilder::Plain();
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 8 >>");
  b.Object(3, "<< /Type /Pages /Parent 2 0 R /Kids [] /Count 5 >>");
  b.Object(4, "<< /Type /Page /Parent 2 0 R >>");
  b.Object(5, "<< /Type /Pages /Parent 2 0 R /Kids [6 0 R] >>");
  b.Object(6, "<< /Type /Page /Parent 5 0 R >>");
  b.Object(7, "<< /Type /Font >>");
  b.StartXref(b.Xref("/Root 1 0 R"));
  PdfFile doc;
  ASSERT_TRUE(doc.Open(Write(b.text()).c_str()));
  // Counted as the copy meets them: node 3 claims five pages and has none.
  EXPECT_EQ(doc.PageIndexOf(4), 0);
  // Page 6 comes second although node 3 claims five pages before it and node 5 has no /Count. Had
  // the claims been added up, the index would be 6.
  EXPECT_EQ(doc.PageIndexOf(6), 1);
  // Object 7 is not in the tree, and object 3 is a node of the tree but no page; both give -1.
  EXPECT_EQ(doc.PageIndexOf(7), -1);
  EXPECT_EQ(doc.PageIndexOf(3), -1);
  // None of these three numbers has an object in the file, so the answers below can come from the
  // list alone. Indexes count from 0, and 3 is one past the end: it gives 0 and sets the error.
  doc.pages.Append(11);
  doc.pages.Append(13);
  doc.pages.Append(14);
  EXPECT_EQ(doc.PageIndexOf(14), 2);
  EXPECT_EQ(doc.PageObjectNumber(1), 13);
  EXPECT_EQ(doc.PageObjectNumber(3), 0);
  EXPECT_EQ(doc.lastError, FailureReason::BadIndex);
}

TEST_F(OpenTest, AParentChainThatLoopsEnds) {
  PdfBuilder b = PdfBuilder::Plain();
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  // Nodes 2 and 3 name each other as parent. Node 3 is not among the kids of the root, so the walk
  // down from 2 meets page 4 and nothing else.
  b.Object(2, "<< /Type /Pages /Parent 3 0 R /Kids [4 0 R] /Count 1 >>");
  b.Object(3, "<< /Type /Pages /Parent 2 0 R /Kids [2 0 R] /Count 1 >>");
  b.Object(4, "<< /Type /Page /Parent 2 0 R >>");
  b.StartXref(b.Xref("/Root 1 0 R"));
  PdfFile doc;
  ASSERT_TRUE(doc.Open(Write(b.text()).c_str()));
  // The page is found from the root down; the /Parent entries that loop
  // are never followed.
  EXPECT_EQ(doc.PageIndexOf(4), 0);
}

}  // namespace

namespace {

TEST_F(OpenTest, AnIndirectStreamLengthIsReadThroughTheDocument) {
  PdfBuilder b = PdfBuilder::Plain();
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  // The length lies in an object further on in the file, so the reader must go there in the middle
  // of reading the stream and then come back for the data.
  b.Object(3, "<< /Length 4 0 R >>\nstream\nhello\nendstream");
  b.Object(4, "5");
  b.StartXref(b.Xref("/Root 1 0 R"));
  PdfFile doc;
  ASSERT_TRUE(doc.Open(Write(b.text()).c_str()));
  std::unique_ptr<PdfObject> stream = doc.ReadObject(3);
  ASSERT_TRUE(stream);
  ASSERT_TRUE(stream->value->HasStream());
  EXPECT_EQ(std::string(stream->value->StreamBytes(), stream->value->StreamSize()), "hello");
  PdfValue* length = stream->value->Get(kLength);
  ASSERT_TRUE(length);
  // Reading puts the number itself in place of the reference, so later users of the dictionary
  // need no second lookup.
  EXPECT_EQ(length->kind, ValueKind::Integer);  // now direct
  EXPECT_EQ(length->number, 5);
  // The read of the length object left the input where the stream was.
  std::unique_ptr<PdfObject> again = doc.ReadObject(4);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->value->number, 5);
}

TEST_F(OpenTest, EveryCorpusFileOpensWithItsPageCountAndEveryObjectReads) {
  namespace fs = std::filesystem;
  // The directory and the qpdf tool are both optional, so a machine without either skips this test
  // instead of failing it.
  if (!fs::exists(MERGEPDF_CORPUS_DIR)) GTEST_SKIP() << "corpus not found at " MERGEPDF_CORPUS_DIR;
  if (std::system("command -v qpdf >/dev/null 2>&1") != 0) GTEST_SKIP() << "qpdf missing";
  int opened = 0;
  for (const auto& entry : fs::recursive_directory_iterator(MERGEPDF_CORPUS_DIR)) {
    if (entry.path().extension() != ".pdf") continue;
    std::string path = entry.path().string();
    PdfFile doc;
    bool ok = doc.Open(path.c_str());
    // The one kind of file in the corpus that is expected not to open; it is left out of the count
    // of opened files.
    if (path.find("unreadablemetadata") != std::string::npos) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(doc.lastError, FailureReason::XrefUnreadable);
      continue;
    }
    ASSERT_TRUE(ok) << path << " " << doc.lastError.Code();
    ++opened;
    if (doc.Encrypted()) {
      // Its catalog is read only once a password gave the key.
      EXPECT_EQ(doc.catalog, nullptr) << path;
      EXPECT_EQ(doc.pagesRootNum, 0) << path;
    } else {
      std::unique_ptr<PdfObject> root = doc.ReadObject(doc.pagesRootNum);
      ASSERT_TRUE(root) << path;
      std::string command = "qpdf --show-npages '" + path + "' 2>/dev/null";
      FILE* pipe = ::popen(command.c_str(), "r");
      // Starts as all zeros, so if qpdf cannot be run or prints nothing the text is empty and atoi
      // gives 0, which then fails the comparison for a document with pages.
      char line[32] = {};
      if (pipe) {
        if (!std::fgets(line, sizeof line, pipe)) line[0] = 0;
        ::pclose(pipe);
      }
      EXPECT_EQ(root->value->Get(kCount)->AsInt(), std::atoi(line)) << path;
    }
    // Starts at 1 because entry 0 heads the list of free entries. Numbers without an offset are
    // passed over; for the others a value must come back, in encrypted documents as well.
    for (int n = 1; n < static_cast<int>(doc.xref.classic.size()); ++n) {
      if (doc.IndexOffset(n) != 0) {
        EXPECT_TRUE(doc.ReadObject(n)) << path << " object " << n;
      }
    }
  }
  // Without a lower limit, an empty or half-copied corpus directory would pass with nothing
  // checked.
  EXPECT_GE(opened, 29);
}

}  // namespace
