// Opening an encrypted input whose catalog, page tree and name dictionary
// lie in an object stream: the stream is encrypted as a whole, so nothing
// but the encryption dictionary can be read before a password gave the key,
// whether the index comes from the cross-reference stream or from a scan of
// a damaged file.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/input_security.h"
#include "base/diag.h"
#include "base/failure.h"
#include "fuzz/output_check.h"
#include "pdf/read/pdf_object.h"
#include "pdf/syntax/pdf_value.h"
#include "support/robust_fixture.h"
#include "unit/security/aes_document.h"

namespace {

using aes_document::AesDocument;
using aes_document::kEncryptNum;

constexpr int kObjectStream = 10;
constexpr int kXrefStream = 11;
const char kContent[] = "0 0 1 rg 10 10 50 50 re f";

// One row of a cross-reference stream with /W [1 4 2].
std::string Row(int type, int64_t field2, int field3) {
  std::string row(1, static_cast<char>(type));
  for (int shift = 24; shift >= 0; shift -= 8) row += static_cast<char>((field2 >> shift) & 255);
  row += static_cast<char>((field3 >> 8) & 255);
  row += static_cast<char>(field3 & 255);
  return row;
}

struct Layout {
  // What the trailer's /Root names.
  int root = 1;
  // Where "startxref" points; the cross-reference stream when negative.
  int64_t startxref = -1;
};

// Catalog 1, pages 2, page 3, name dictionary 5 and destinations 6 in the
// encrypted object stream 10; the page's content 4 and the encryption
// dictionary in the file; the cross-reference stream 11 at the end.
std::string CatalogInObjectStream(int bits, const Layout& layout = {}) {
  AesDocument doc(bits);
  // The frame the document begins with goes into the object stream here.
  doc.pdf = test_support::PdfBuilder();
  const std::pair<int, std::string> members[] = {
      {1, "<< /Type /Catalog /Pages 2 0 R /Names 5 0 R /Lang (en) >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>"},
      {5, "<< /Dests 6 0 R >>"},
      {6, "<< /Names [(intro) [3 0 R /Fit]] >>"},
  };
  std::string table;
  std::string bodies;
  for (const auto& [number, body] : members) {
    table += std::to_string(number) + " " + std::to_string(bodies.size()) + " ";
    bodies += body + "\n";
  }
  doc.pdf.Stream(4, "", doc.Encrypt(4, kContent));
  doc.pdf.Stream(kObjectStream, "/Type /ObjStm /N 5 /First " + std::to_string(table.size()),
                 doc.Encrypt(kObjectStream, table + bodies));
  doc.pdf.Object(kEncryptNum, doc.encryptionDictionary());

  const int64_t xrefAt = doc.pdf.End();
  std::string rows;
  for (int n = 0; n <= kEncryptNum; ++n) {
    int index = -1;
    for (int i = 0; i < 5; ++i)
      if (members[i].first == n) index = i;
    if (index >= 0)
      rows += Row(2, kObjectStream, index);
    else if (n == kXrefStream)
      rows += Row(1, xrefAt, 0);
    else if (doc.pdf.offsets().count(n))
      rows += Row(1, doc.pdf.Offset(n), 0);
    else
      rows += Row(0, 0, n == 0 ? 65535 : 0);
  }
  doc.pdf.Stream(kXrefStream,
                 "/Type /XRef /Size " + std::to_string(kEncryptNum + 1) + " /W [1 4 2] /Root " +
                     std::to_string(layout.root) + " 0 R " + AesDocument::EncryptEntries(),
                 rows);
  doc.pdf.StartXref(layout.startxref >= 0 ? layout.startxref : xrefAt);
  return doc.pdf.text();
}

std::string Data(const PdfValue& value) {
  return std::string(value.StreamBytes(), value.StreamSize());
}

struct Variant {
  const char* name;
  Layout layout;
};

// Through the cross-reference stream, and with "startxref" pointing into
// the header, so that the index comes from a scan of the file.
const Variant kReadable[] = {
    {"cross-reference stream", {}},
    {"startxref astray", {1, 3}},
};

}  // namespace

TEST(EncryptedOpen, CatalogInAnObjectStreamReadsOnceTheKeyIsKnown) {
  for (int bits : {128, 256}) {
    for (const Variant& v : kReadable) {
      SCOPED_TRACE(std::to_string(bits) + " " + v.name);
      robust::BytesInput input(CatalogInObjectStream(bits, v.layout));
      ASSERT_TRUE(input.Open("in.pdf"));
      ASSERT_TRUE(input.Encrypted());
      // Before the key nothing of the object stream is taken for read.
      EXPECT_EQ(input.catalog, nullptr);
      ASSERT_EQ(OpenEncryptedInput(input), InputAccess::Opened);
      ASSERT_NE(input.catalog, nullptr);
      const PdfValue* lang = input.catalog->Get("/Lang");
      ASSERT_NE(lang, nullptr);
      EXPECT_EQ(lang->text.view(), "(en)");
      EXPECT_EQ(input.pagesRootNum, 2);
      EXPECT_EQ(input.namesDestsNum, 6);
      EXPECT_EQ(input.PageCount(), 1);
      EXPECT_EQ(input.PageObjectNumber(0), 3);
      std::unique_ptr<PdfObject> content = input.ReadObject(4);
      ASSERT_TRUE(content && content->value);
      EXPECT_EQ(Data(*content->value), kContent);
      input.Close();
    }
  }
}

TEST(EncryptedOpen, AnObjectStreamReadBeforeTheKeyIsDecodedAgainAfterIt) {
  for (int bits : {128, 256}) {
    SCOPED_TRACE(bits);
    DiagCapture diag;
    robust::BytesInput input(CatalogInObjectStream(bits));
    ASSERT_TRUE(input.Open("in.pdf"));
    // A member asked for early: its stream decodes as noise without the key.
    std::unique_ptr<PdfObject> early = input.ReadObject(2);
    EXPECT_FALSE(early && early->value && early->value->Get("/Kids"));
    ASSERT_TRUE(AuthenticateInput(input));
    std::unique_ptr<PdfObject> pages = input.ReadObject(2);
    ASSERT_TRUE(pages && pages->value);
    EXPECT_NE(pages->value->Get("/Kids"), nullptr);
    // The index was sound all along: no scan of the file stood in for it.
    EXPECT_FALSE(diag.Contains("cross-reference rebuilt")) << diag.text();
    input.Close();
  }
}

TEST(EncryptedOpen, WithoutACatalogTheKeyLeavesTheInputUnreadable) {
  robust::BytesInput input(CatalogInObjectStream(256, {7, -1}));
  // The open itself cannot tell: the catalog waits for the key.
  ASSERT_TRUE(input.Open("in.pdf"));
  EXPECT_EQ(OpenEncryptedInput(input), InputAccess::Unreadable);
  EXPECT_EQ(input.lastError, FailureReason::Catalog);
  input.Close();
}

TEST(EncryptedOpen, TheMergeCopiesThePageOrSkipsTheInputAsNotFound) {
  for (int bits : {128, 256}) {
    for (const Variant& v : kReadable) {
      SCOPED_TRACE(std::to_string(bits) + " " + v.name);
      robust::TempDir dir;
      ASSERT_EQ(robust::Merge(dir, CatalogInObjectStream(bits, v.layout)), 0);
      output_check::Report report = output_check::Check(dir.Read("out.pdf"));
      EXPECT_EQ(report.error, "");
      EXPECT_EQ(report.pages, 1);
      EXPECT_EQ(report.dangling, "");
    }
  }
  robust::TempDir dir;
  EXPECT_EQ(robust::Merge(dir, CatalogInObjectStream(256, {7, -1})), kExitInputNotFound);
}
