// Files whose cross-reference is lost or leads astray: the index is rebuilt
// from one scan of the file.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/diag.h"
#include "base/memory_stream.h"
#include "pdf/read/object_scan.h"
#include "pdf/read/pdf_file.h"
#include "support/marked_file_test.h"
#include "support/pdf_builder.h"
#include "support/test_support.h"

namespace {

using test_support::PdfBuilder;

class Rebuild : public test_support::MarkedFileTest {
 protected:
  Rebuild() : MarkedFileTest("rebuild") {}
};

std::string Objects(const std::string& extra = "") {
  PdfBuilder b = PdfBuilder::Plain();
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.Object(3, "<< /Type /Page /Parent 2 0 R /Marker 1 >>");
  b.Raw(extra);
  return b.text();
}

TEST_F(Rebuild, LostTableAndTrailer) {
  // No "startxref", no table, no trailer: the catalog is found by its type.
  PdfFile& doc = Open(Objects());
  ASSERT_TRUE(m_opened) << m_diag.text();
  EXPECT_EQ(doc.rootNum, 1);
  EXPECT_EQ(doc.pagesRootNum, 2);
  EXPECT_EQ(Marker(3), 1);
  EXPECT_TRUE(m_diag.Contains("error scanning xref position"));
  EXPECT_TRUE(m_diag.Contains("cross-reference rebuilt from 3 objects found"));
}

TEST_F(Rebuild, TheLaterHeaderOfANumberWins) {
  std::string update =
      "3 0 obj\n<< /Type /Page /Parent 2 0 R /Marker 2 >>\nendobj\n"
      "trailer\n<< /Size 4 /Root 1 0 R /Info 3 0 R >>\n";
  PdfFile& doc = Open(Objects(update) + "startxref\n999999\n%%EOF\n");
  ASSERT_TRUE(m_opened) << m_diag.text();
  EXPECT_EQ(Marker(3), 2);
  EXPECT_EQ(doc.infoNum, 3);  // the trailer's facts are taken
}

TEST_F(Rebuild, ObjectsInsideStreamDataAreNotTakenForTheFilesOwn) {
  // An uncompressed embedded file that is a PDF itself: its /Length leads
  // to "endstream", so its "3 0 obj" stays data.
  std::string inner = "3 0 obj\n<< /Marker 99 >>\nendobj\n";
  std::string embedded = "4 0 obj\n<< /Type /EmbeddedFile /Length " + std::to_string(inner.size()) +
                         " >>\nstream\n" + inner + "\nendstream\nendobj\n";
  Open(Objects(embedded));
  ASSERT_TRUE(m_opened) << m_diag.text();
  EXPECT_EQ(Marker(3), 1);
}

TEST_F(Rebuild, MembersOfObjectStreamsAreFound) {
  PdfBuilder b = PdfBuilder::Plain("%PDF-1.5\n");
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  std::string members =
      "2 0 3 42 << /Type /Pages /Kids [3 0 R] /Count 1 >> "
      "<< /Type /Page /Parent 2 0 R /Marker 7 >>";
  b.Object(5, "<< /Type /ObjStm /N 2 /First 9 /Length " + std::to_string(members.size()) +
                  " >>\nstream\n" + members + "\nendstream");
  // A header glued to the "endobj" before it still counts.
  b.Raw("6 0 obj\n(six)\nendobj7 0 obj\n<< /Marker 77 >>\nendobj\n");
  PdfFile& doc = Open(b.text());
  ASSERT_TRUE(m_opened) << m_diag.text();
  EXPECT_EQ(doc.pagesRootNum, 2);
  EXPECT_EQ(Marker(3), 7);
  EXPECT_EQ(Marker(7), 77);
}

TEST_F(Rebuild, AnEntryLeadingAstrayIsLookedUpInTheScan) {
  // Offsets shifted by bytes inserted after the header: every entry of the
  // table is now off, and each read finds its object through the scan.
  PdfBuilder b = PdfBuilder::Plain();
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.Object(3, "<< /Type /Page /Parent 2 0 R /Marker 1 >>");
  b.StartXref(b.Xref("/Root 1 0 R"));
  std::string text = b.text();
  text.insert(9, "% forty-one bytes of inserted comment ..\n");
  Open(text);
  ASSERT_TRUE(m_opened) << m_diag.text();
  EXPECT_EQ(Marker(3), 1);
  EXPECT_EQ(Marker(2), -1);  // found, without a marker
  EXPECT_NE(m_doc->ReadObject(2), nullptr);
}

TEST_F(Rebuild, WithoutAnyObjectTheFirstFailureStands) {
  PdfFile& doc = Open("%PDF-1.4\n" + std::string(100000, 'x') + " obj trailer <<>>\n");
  EXPECT_FALSE(m_opened);
  EXPECT_EQ(doc.lastError, FailureReason::NoStartxref);
  PdfFile& other = Open("junk 1 0 obj << /Type /Catalog >> endobj\n%PDF-1.4\nnothing\n");
  EXPECT_FALSE(m_opened);  // headers before "%PDF-" are not the document's
  EXPECT_EQ(other.lastError, FailureReason::NoStartxref);
}

TEST(ObjectScan, FindsHeadersAcrossItsReadsAndSkipsNonHeaders) {
  // Headers on both sides of every piece boundary, and look-alikes.
  std::string text = "%PDF-1.4\n";
  int expected = 0;
  while (text.size() < 700000) {
    text += std::to_string(expected + 1) + " 0 obj\n<< /Type /Font >>\nendobj\n";
    text += "% 12 0 objection endobj 5 objects x9 0 obj\n";
    ++expected;
  }
  MemoryStream stream(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  ObjectScan scan;
  ASSERT_TRUE(scan.Run(stream, 0));
  ASSERT_EQ(static_cast<int>(scan.objects.size()), expected);
  for (int i = 0; i < expected; ++i) ASSERT_EQ(scan.objects[static_cast<size_t>(i)].number, i + 1);
}

}  // namespace
