// The numbering of a compact output: objects inside object streams and
// objects in the file are numbered apart, so that the cross-reference
// stream's rows come in runs of one type; a stream named before it is
// written takes its file number through the references still open, and
// every reference, moved or not, finds its object.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/robust_fixture.h"

namespace {

using robust::Merge;
using robust::TempDir;
using test_support::PdfBuilder;

constexpr int kPages = 150;

// Every page with a content stream of its own and a font of its own whose
// file is a stream; every tenth page also an image whose soft mask is named
// from the image's dictionary, which goes to the file as it is written.
std::string MixedPages() {
  PdfBuilder pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int i = 0; i < kPages; ++i) kids += std::to_string(10 + 10 * i) + " 0 R ";
  pdf.Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) +
                    " /MediaBox [0 0 200 200] >>");
  for (int i = 0; i < kPages; ++i) {
    const int page = 10 + 10 * i;
    const std::string n = std::to_string(i);
    std::string xobjects;
    if (i % 10 == 0) {
      xobjects = " /XObject << /Im1 " + std::to_string(page + 5) + " 0 R >>";
      pdf.Stream(page + 5,
                 "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                 "/BitsPerComponent 8 /SMask " +
                     std::to_string(page + 6) + " 0 R",
                 "I" + n);
      pdf.Stream(page + 6,
                 "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                 "/BitsPerComponent 8",
                 "M" + n);
    }
    pdf.Object(page, "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(page + 1) +
                         " 0 R /Resources << /Font << /F1 " + std::to_string(page + 2) + " 0 R >>" +
                         xobjects + " >> >>");
    pdf.Stream(page + 1, "", "BT /F1 12 Tf 10 10 Td (page " + n + ") Tj ET");
    pdf.Object(page + 2, "<< /Type /Font /Subtype /Type1 /BaseFont /F" + n + " /FontDescriptor " +
                             std::to_string(page + 3) + " 0 R >>");
    pdf.Object(page + 3, "<< /Type /FontDescriptor /FontName /F" + n + " /Flags 32 /FontFile " +
                             std::to_string(page + 4) + " 0 R >>");
    pdf.Stream(page + 4, "/Length1 6", "font " + n);
  }
  return pdf.Finish();
}

std::string Data(const PdfValue& stream) {
  return std::string(stream.StreamBytes(), static_cast<size_t>(stream.StreamSize()));
}

int RefOf(const PdfValue* value) {
  return value && value->kind == ValueKind::Reference ? value->number : 0;
}

struct Rows {
  int runs = 0;    // runs of one type among the rows that are not free
  int inFile = 0;  // objects in the file
  int packed = 0;  // objects inside object streams
  int free = 0;
};

Rows ReadRows(output_check::BytesDocument& file) {
  Rows rows;
  int last = -1;
  for (int n = 1; n < file.ObjectCount(); ++n) {
    bool packed = false;
    const bool inFile = output_check::Listed(file, n, &packed) != 0;
    if (!inFile && !packed) {
      ++rows.free;
      continue;
    }
    const int type = packed ? 2 : 1;
    if (type != last) ++rows.runs;
    last = type;
    ++(packed ? rows.packed : rows.inFile);
  }
  return rows;
}

TEST(CompactNumbering, RowsComeInRunsAndEveryReferenceFindsItsObject) {
  TempDir dir;
  ASSERT_EQ(Merge(dir, MixedPages(), {"--compact"}), 0);
  const std::string bytes = dir.Read("out.pdf");
  const output_check::Report report = output_check::Check(bytes);
  EXPECT_EQ(report.error, "");
  EXPECT_EQ(report.dangling, "");
  EXPECT_EQ(report.pages, kPages);

  output_check::BytesDocument file(bytes);
  ASSERT_TRUE(file.Open("out.pdf"));
  const Rows rows = ReadRows(file);
  // Content streams, font files, images and masks in the file, pages, fonts
  // and descriptors inside object streams.
  EXPECT_GE(rows.inFile, 2 * kPages + kPages / 5);
  EXPECT_GE(rows.packed, 3 * kPages);
  // A mask named from its image's dictionary in the file keeps the number it
  // was given among the objects: a run of its own each, beside one run of
  // either kind per block. Numbered as copied, the rows would change type
  // with nearly every object.
  EXPECT_LE(rows.runs, 2 * (kPages / 10) + 8)
      << rows.inFile << " in the file, " << rows.packed << " packed, " << rows.free << " free";

  int pages = 0;
  for (int n = 1; n < file.ObjectCount(); ++n) {
    if (!output_check::Has(file, n)) continue;
    std::unique_ptr<PdfObject> page = file.ReadObject(n);
    if (!page || !page->value || page->typeCode != kKindPage) continue;
    const std::unique_ptr<PdfObject> content =
        file.ReadObject(RefOf(page->value->Get("/Contents")));
    ASSERT_TRUE(content && content->value && content->value->HasStream()) << "page " << n;
    const std::string text = Data(*content->value);
    const size_t at = text.find("(page ");
    ASSERT_NE(at, std::string::npos) << text;
    const std::string index = text.substr(at + 6, text.find(')', at) - at - 6);
    const PdfValue* resources = page->value->Get("/Resources");
    ASSERT_TRUE(resources && resources->IsDictionary());
    const std::unique_ptr<PdfObject> font =
        file.ReadObject(RefOf(resources->Get("/Font")->Get("/F1")));
    ASSERT_TRUE(font && font->value);
    const std::unique_ptr<PdfObject> descriptor =
        file.ReadObject(RefOf(font->value->Get("/FontDescriptor")));
    ASSERT_TRUE(descriptor && descriptor->value);
    const std::unique_ptr<PdfObject> fontFile =
        file.ReadObject(RefOf(descriptor->value->Get("/FontFile")));
    ASSERT_TRUE(fontFile && fontFile->value && fontFile->value->HasStream());
    EXPECT_EQ(Data(*fontFile->value), "font " + index);
    if (const PdfValue* xobjects = resources->Get("/XObject")) {
      const std::unique_ptr<PdfObject> image = file.ReadObject(RefOf(xobjects->Get("/Im1")));
      ASSERT_TRUE(image && image->value && image->value->HasStream());
      EXPECT_EQ(Data(*image->value), "I" + index);
      const std::unique_ptr<PdfObject> mask = file.ReadObject(RefOf(image->value->Get("/SMask")));
      ASSERT_TRUE(mask && mask->value && mask->value->HasStream());
      EXPECT_EQ(Data(*mask->value), "M" + index);
    }
    ++pages;
  }
  file.Close();
  EXPECT_EQ(pages, kPages);
}

// The compact output read back by the program itself, merged plain and
// compact again.
TEST(CompactNumbering, TheCompactOutputMergesAgain) {
  TempDir first;
  ASSERT_EQ(Merge(first, MixedPages(), {"--compact"}), 0);
  const std::string compact = first.Read("out.pdf");
  for (bool again : {false, true}) {
    SCOPED_TRACE(again ? "--compact" : "plain");
    TempDir dir;
    ASSERT_EQ(Merge(dir, compact,
                    again ? std::vector<std::string>{"--compact"} : std::vector<std::string>{}, 2),
              0);
    const output_check::Report report = output_check::Check(dir.Read("out.pdf"));
    EXPECT_EQ(report.error, "");
    EXPECT_EQ(report.dangling, "");
    EXPECT_EQ(report.pages, 2 * kPages);
  }
}

}  // namespace
