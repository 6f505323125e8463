// Damaged files that other readers open through a scan of the file: a
// table whose entries are shifted onto the wrong numbers, a file without
// any header, and a rebuilt trailer whose /Encrypt leads to no encryption
// dictionary.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/diag.h"
#include "pdf/read/pdf_file.h"
#include "support/marked_file_test.h"
#include "support/pdf_builder.h"
#include "support/test_support.h"

namespace {

using test_support::PdfBuilder;

class LongTailOpen : public test_support::MarkedFileTest {
 protected:
  LongTailOpen() : MarkedFileTest("longtail") {}
};

// Object 1 is what the page shows, as in scanned documents whose image
// comes first; every object carries its number as /Marker.
PdfBuilder ImageFirst(const std::string& header = test_support::PlainHeader()) {
  PdfBuilder b = PdfBuilder::Plain(header);
  b.Object(1, "<< /Type /XObject /Subtype /Image /Marker 1 >>");
  b.Object(2, "<< /Type /Catalog /Pages 3 0 R /Marker 2 >>");
  b.Object(3, "<< /Type /Pages /Kids [4 0 R] /Count 1 /Marker 3 >>");
  b.Object(4,
           "<< /Type /Page /Parent 3 0 R /Resources << /XObject << /Im 1 0 R >> >> /Marker 4 >>");
  return b;
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

TEST_F(LongTailOpen, ATableShiftedByOneGivesWayToTheRebuiltIndexForEveryNumber) {
  // "1 5" where "0 5" was meant: the free entry of object 0 lands on the
  // image, each other entry on the number after its own.
  std::string text = ImageFirst().Finish("/Root 2 0 R");
  Replace(text, "xref\n0 5\n", "xref\n1 5\n");
  PdfFile& doc = Open(text);
  ASSERT_TRUE(m_opened) << m_diag.text();
  EXPECT_EQ(doc.pagesRootNum, 3);
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(Marker(n), n) << n;
  EXPECT_EQ(Marker(5), -1);  // the shift's extra number holds nothing
  EXPECT_TRUE(m_diag.Contains("the rebuilt index replaces it")) << m_diag.text();
}

TEST_F(LongTailOpen, ASoundTableKeepsItsFreeEntries) {
  // An object the table marks free stays unread even though its header is
  // still in the file (an update deleted it).
  PdfBuilder b = ImageFirst();
  b.StartXref(b.Xref("/Root 2 0 R"));
  std::string text = b.text();
  Replace(text, "0000000009 00000 n", "0000000000 65535 f");
  Open(text);
  ASSERT_TRUE(m_opened) << m_diag.text();
  EXPECT_EQ(Marker(4), 4);
  EXPECT_EQ(Marker(1), -1);
  EXPECT_FALSE(m_diag.Contains("the rebuilt index replaces it"));
}

TEST_F(LongTailOpen, AFileWithoutAnyHeaderIsReadThroughTheScan) {
  // The header line lost, the rest intact: offsets count from the start.
  PdfBuilder b = ImageFirst("");
  std::string text = b.Finish("/Root 2 0 R");
  PdfFile& doc = Open(text);
  ASSERT_TRUE(m_opened) << m_diag.text();
  EXPECT_EQ(doc.pagesRootNum, 3);
  EXPECT_EQ(Marker(4), 4);
  EXPECT_EQ(Marker(1), 1);
  // Lines of junk where the header was, and no table at all.
  PdfBuilder junk = ImageFirst("From: a mail gateway\n\n");
  junk.Raw("trailer\n<< /Root 2 0 R /Size 5 >>\n");
  Open(junk.text());
  ASSERT_TRUE(m_opened) << m_diag.text();
  EXPECT_EQ(Marker(4), 4);
}

TEST_F(LongTailOpen, WithoutAHeaderWhatIsNoPdfStaysRefused) {
  const std::string objects = ImageFirst("").text();
  struct Case {
    const char* what;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"text", std::string(2000, 't') + "\nendobj trailer obj\n"},
      {"a header too late, as before", std::string(1001, ' ') + ImageFirst().Finish("/Root 2 0 R")},
      {"objects without a catalog", "1 0 obj\n<< /Marker 1 >>\nendobj\ntrailer\n<< /Size 2 >>\n"},
      {"a catalog without pages", "1 0 obj\n<< /Type /Catalog >>\nendobj\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PdfFile& doc = Open(c.text);
    EXPECT_FALSE(m_opened);
    EXPECT_EQ(doc.lastError, FailureReason::NoHeader);
  }
}

TEST_F(LongTailOpen, ARebuiltTrailersEncryptCountsOnlyWhenItLeadsToAnEncryptionDictionary) {
  struct Case {
    const char* what;
    std::string encrypt;
    bool encrypted;
  };
  const std::vector<Case> cases = {
      {"a page", "4 0 R", false},
      {"a stream that names a filter", "6 0 R", false},
      {"an object not in the file", "9 0 R", false},
      {"null", "null", false},
      {"a Standard handler's dictionary", "7 0 R", true},
      {"another handler's dictionary", "8 0 R", true},
      {"a direct one", "<< /Filter /Standard /V 2 /R 3 >>", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PdfBuilder b = ImageFirst();
    b.Stream(6, "/Filter /FlateDecode", "x");
    b.Object(7, "<< /Filter /Standard /V 2 /R 3 /Length 128 /P -4 >>");
    b.Object(8, "<< /Filter /Adobe.PubSec /SubFilter /adbe.pkcs7.s5 /V 4 >>");
    // The table is lost; the scan finds the trailer.
    b.Raw("trailer\n<< /Size 9 /Root 2 0 R /Encrypt " + c.encrypt + " >>\n");
    PdfFile& doc = Open(b.text() + "startxref\n999999\n%%EOF\n");
    ASSERT_TRUE(m_opened) << m_diag.text();
    EXPECT_EQ(doc.Encrypted(), c.encrypted);
    if (!c.encrypted) {
      EXPECT_EQ(Marker(4), 4);
    }
  }
}

}  // namespace
