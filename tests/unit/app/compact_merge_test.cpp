// A compact merge read back by the fuzzers' output checker and by the
// program's own reader: objects with the same bytes are written once and
// every reference to a copy not written names the one that was, also from
// objects already gathered in the open object stream; pages never join.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "support/robust_fixture.h"

namespace {

using robust::Merge;
using robust::TempDir;
using test_support::PdfBuilder;

// Two pages whose content streams, fonts, descriptors and font files are
// distinct objects with equal bytes.
std::string TwinPages() {
  PdfBuilder pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 /MediaBox [0 0 200 200] >>");
  for (int page : {3, 5}) {
    const int base = page == 3 ? 10 : 20;
    pdf.Object(page, "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(page + 1) +
                         " 0 R /Resources << /Font << /F1 " + std::to_string(base) +
                         " 0 R >> >> >>");
    pdf.Stream(page + 1, "", "BT /F1 12 Tf 10 10 Td (same) Tj ET");
    pdf.Object(base, "<< /Type /Font /Subtype /Type1 /BaseFont /Twin /FontDescriptor " +
                         std::to_string(base + 1) + " 0 R >>");
    pdf.Object(base + 1, "<< /Type /FontDescriptor /FontName /Twin /Flags 32 /FontFile " +
                             std::to_string(base + 2) + " 0 R >>");
    pdf.Stream(base + 2, "/Length1 9", "font data");
  }
  return pdf.Finish();
}

struct Output {
  std::map<int, std::unique_ptr<PdfObject>> objects;
  int streams = 0;  // not counting object streams and the cross-reference stream
};

Output ReadOutput(const std::string& bytes) {
  Output out;
  output_check::BytesDocument file(bytes);
  EXPECT_TRUE(file.Open("out.pdf"));
  for (int n = 1; n < file.ObjectCount(); ++n) {
    if (!output_check::Has(file, n)) continue;
    std::unique_ptr<PdfObject> object = file.ReadObject(n);
    if (!object || !object->value) continue;
    const PdfValue* type = object->value->Get("/Type");
    if (object->value->HasStream() && !(type && (type->IsName("/ObjStm") || type->IsName("/XRef"))))
      ++out.streams;
    out.objects[n] = std::move(object);
  }
  file.Close();
  return out;
}

int RefOf(const PdfValue* value) {
  return value && value->kind == ValueKind::Reference ? value->number : 0;
}

TEST(CompactMerge, EqualObjectsAreWrittenOnceAndEveryReferenceFindsThem) {
  for (int copies : {1, 3}) {
    SCOPED_TRACE(copies);
    TempDir dir;
    ASSERT_EQ(Merge(dir, TwinPages(), {"--compact"}, copies), 0);
    const std::string bytes = dir.Read("out.pdf");
    EXPECT_EQ(bytes.compare(0, 9, "%PDF-1.5\r"), 0);
    output_check::Report report = output_check::Check(bytes);
    EXPECT_EQ(report.error, "");
    EXPECT_EQ(report.dangling, "");
    EXPECT_EQ(report.pages, 2 * copies);
    Output out = ReadOutput(bytes);
    // One content stream and one font file for every page of every copy.
    EXPECT_EQ(out.streams, 2);
    std::map<int, int> contents;
    std::map<int, int> fonts;
    int pages = 0;
    for (const auto& [number, object] : out.objects) {
      if (object->typeCode != kKindPage) continue;
      ++pages;
      const int content = RefOf(object->value->Get("/Contents"));
      ++contents[content];
      ASSERT_TRUE(out.objects.count(content)) << "page " << number;
      const PdfValue& stream = *out.objects[content]->value;
      EXPECT_EQ(std::string(stream.StreamBytes(), static_cast<size_t>(stream.StreamSize())),
                "BT /F1 12 Tf 10 10 Td (same) Tj ET");
      const PdfValue* resources = object->value->Get("/Resources");
      ASSERT_TRUE(resources && resources->IsDictionary());
      const PdfValue* font = resources->Get("/Font");
      ASSERT_TRUE(font && font->IsDictionary());
      ++fonts[RefOf(font->Get("/F1"))];
    }
    // The pages stay apart; what they show is one object each.
    EXPECT_EQ(pages, 2 * copies);
    EXPECT_EQ(contents.size(), 1u);
    EXPECT_EQ(fonts.size(), 1u);
  }
}

TEST(CompactMerge, TheCheckerReadsWhatObjectStreamsHold) {
  TempDir dir;
  ASSERT_EQ(Merge(dir, TwinPages(), {"--compact"}), 0);
  std::string bytes = dir.Read("out.pdf");
  ASSERT_EQ(output_check::Check(bytes).error, "");
  // The compressed data of the first object stream turns to noise: the
  // objects it held no longer read back.
  const size_t head = bytes.find("/Type/ObjStm");
  ASSERT_NE(head, std::string::npos);
  const size_t data = bytes.find("stream\n", head) + 7;
  for (size_t i = data + 2; i < data + 12; ++i) bytes[i] = 'x';
  EXPECT_NE(output_check::Check(bytes).error, "");
}

// The checker judges structure: an encrypted output whose permissions
// forbid copying is read all the same, object streams or none.
TEST(CompactMerge, TheCheckerReadsEncryptedOutputsWhateverTheirPermissions) {
  for (bool compact : {false, true}) {
    SCOPED_TRACE(compact ? "--compact" : "plain");
    TempDir dir;
    std::vector<std::string> options{"--encrypt", "--owner-password=o", "--allow=print"};
    if (compact) options.insert(options.begin(), "--compact");
    ASSERT_EQ(Merge(dir, TwinPages(), options), 0);
    const output_check::Report report = output_check::Check(dir.Read("out.pdf"));
    EXPECT_EQ(report.error, "");
    EXPECT_EQ(report.pages, 2);
  }
}

}  // namespace
