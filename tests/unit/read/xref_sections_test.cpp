// Sound cross-reference layouts that are rare in practice, each in a small
// hand-made file: the document opens and every object is found where the
// newest section puts it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/diag.h"
#include "pdf/read/pdf_file.h"
#include "support/robust_fixture.h"
#include "unit/read/xref_fixtures.h"

namespace {

// A classic table over the objects of the text, numbers first to last.
std::string Table(const PdfBuilder& pdf, int first, int last) {
  // The keyword and its line end take 5 bytes, and a header such as "5 1" with its line end takes
  // 4 more. Tests below insert at position 5 and cut at position 9, so this layout has to stay as
  // it is.
  std::string t = "xref\n" + std::to_string(first) + " " + std::to_string(last - first + 1) + "\n";
  for (int n = first; n <= last; ++n) {
    // Both formats print 10 + 1 + 5 + 1 + 1 + 2 = 20 bytes, so a row fits with its terminating
    // zero.
    char line[32];
    auto it = pdf.offsets().find(n);
    // A number that has not been written gets a free row, so the rows stay consecutive as the
    // header promises.
    if (it == pdf.offsets().end())
      std::snprintf(line, sizeof line, "%010d %05d f\r\n", 0, n == 0 ? 65535 : 0);
    else
      std::snprintf(line, sizeof line, "%010lld 00000 n\r\n", static_cast<long long>(it->second));
    t += line;
  }
  return t;
}

// Page 3 carries the /Marker that the tests read back. Call this before Table or Offset, which
// need the places of the objects.
void AddTree(PdfBuilder& pdf) {
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /Marker 1 >>");
}

// The tree and a cross-reference stream (object 4) over it, its rows
// passed through encode; dictEntries follow /Root.
std::string TreeWithXrefStream(const std::string& dictEntries,
                               std::string (*encode)(const std::string&)) {
  PdfBuilder pdf(BinaryHeader("1.5"));
  AddTree(pdf);
  XrefRows rows;
  rows.Free();
  for (int n = 1; n <= 3; ++n) rows.InFile(pdf.Offset(n));
  // The stream lists itself, so its offset has to be known before it is written: End() gives the
  // place where object 4 is about to start.
  int64_t at = pdf.End();
  rows.InFile(at);
  // Without /Index the five rows stand for objects 0 to 4. /W [1 4 2] makes each row 7 bytes, the
  // row length that Tiff, Png and every /Columns below count on.
  pdf.Stream(4, "/Type /XRef /Size 5 /W [1 4 2] /Root 1 0 R " + dictEntries, encode(rows.data));
  pdf.StartXref(at);
  return pdf.text();
}

class SoundLayout : public ::testing::Test {
 protected:
  // Read as they are: a scan of the file would find the objects anyway.
  void TearDown() override { EXPECT_FALSE(m_diag.Contains("rebuilt")) << m_diag.text(); }
  // A failed ASSERT leaves only this helper; the calling test goes on to its own expectations. A
  // test may call Open again, which overwrites doc.pdf and opens it in the same doc.
  void Open(const std::string& text) {
    std::string path = m_dir.Write("doc.pdf", text);
    ASSERT_TRUE(doc.Open(path.c_str())) << "lastError " << doc.lastError.Code();
  }
  // Returns -1 alike for an object that is not found, one without a value and one without /Marker,
  // so only a marker that matches proves that the right object was read.
  int Marker(int number) {
    std::unique_ptr<PdfObject> page = doc.ReadObject(number);
    if (!page || !page->value || !page->value->Get("/Marker")) return -1;
    return page->value->Get("/Marker")->AsInt();
  }

  DiagCapture m_diag;
  TempDir m_dir;
  // Declared last and so destroyed first, while the directory with its file and the capture of
  // diagnostics still exist.
  PdfFile doc;
};

TEST_F(SoundLayout, TrailerKeywordRightBeforeItsDictionary) {
  PdfBuilder pdf;
  AddTree(pdf);
  int64_t at = pdf.End();
  // No white space follows the keyword, so the "<<" itself has to end it.
  pdf.text() += Table(pdf, 0, 3) + "trailer<< /Size 4 /Root 1 0 R >>\n";
  pdf.StartXref(at);
  Open(pdf.text());
  EXPECT_EQ(doc.rootNum, 1);
  EXPECT_EQ(Marker(3), 1);
}

TEST_F(SoundLayout, EmptySubsectionsBeforeTheTrailerOrTheNextSubsection) {
  for (const char* shape : {"trailer<<", "trailer\n<<"}) {
    SCOPED_TRACE(shape);
    PdfBuilder pdf;
    AddTree(pdf);
    int64_t at = pdf.End();
    // "0 0" in front of the real subsection, then one before the trailer.
    std::string table = Table(pdf, 0, 3);
    // Position 5 is just behind the "xref" line, so the table now begins with "0 0" and then "0
    // 4".
    table.insert(5, "0 0\n");
    // "4 0" announces no rows, so the next thing to read is the trailer keyword and not a row.
    pdf.text() += table + "4 0\n" + std::string(shape) + " /Size 4 /Root 1 0 R >>\n";
    pdf.StartXref(at);
    Open(pdf.text());
    EXPECT_EQ(Marker(3), 1);
  }
}

TEST_F(SoundLayout, EmptyTableWhoseTrailerNamesAStream) {
  PdfBuilder pdf(BinaryHeader("1.5"));
  AddTree(pdf);
  XrefRows rows;
  rows.Free();
  for (int n = 1; n <= 3; ++n) rows.InFile(pdf.Offset(n));
  // The stream has no row for itself and no /Root: it is reached by the offset in /XRefStm, and
  // the root comes from the trailer.
  pdf.Stream(4, "/Type /XRef /Size 4 /W [1 4 2]", rows.data);
  int64_t stm = pdf.Offset(4);
  int64_t at = pdf.End();
  pdf.text() +=
      "xref\n0 0\ntrailer\n<< /Size 5 /Root 1 0 R /XRefStm " + std::to_string(stm) + " >>\n";
  pdf.StartXref(at);
  Open(pdf.text());
  EXPECT_EQ(Marker(3), 1);
}

TEST_F(SoundLayout, StreamUpdateOverAClassicFile) {
  // The original file has a table; an editor appended a cross-reference
  // stream whose /Prev leads to it. The update replaces page 3 only.
  PdfBuilder pdf;
  AddTree(pdf);
  pdf.Object(4, "<< /Marker 4 >>");
  int64_t table = pdf.End();
  pdf.text() += Table(pdf, 0, 4) + "trailer\n<< /Size 5 /Root 1 0 R >>\n";
  pdf.StartXref(table);
  // Written after Table has run, so the classic row for object 3 keeps the old offset while
  // Offset(3) below has to give the new one.
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /Marker 33 >>");
  XrefRows rows;
  rows.InFile(pdf.Offset(3));
  int64_t stm = pdf.End();
  rows.InFile(stm);
  // /Index [3 1 5 1] gives the first row to object 3 and the second to the stream itself; the rows
  // must be added in that order.
  pdf.Stream(
      5,
      "/Type /XRef /Size 6 /W [1 4 2] /Index [3 1 5 1] /Root 1 0 R /Prev " + std::to_string(table),
      rows.data);
  pdf.StartXref(stm);
  Open(pdf.text());
  EXPECT_EQ(doc.rootNum, 1);
  EXPECT_EQ(Marker(3), 33);  // the update wins
  EXPECT_EQ(Marker(4), 4);   // only the classic table lists it
}

TEST_F(SoundLayout, StreamUpdateOverAHybridFile) {
  // Below the update: a table whose trailer names a stream with the
  // members of an object stream.
  PdfBuilder pdf(BinaryHeader("1.5"));
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  // The header pairs object 3 with offset 0 and is 4 bytes long, which is the value of /First.
  std::string header = "3 0 ";
  pdf.Stream(5, "/Type /ObjStm /N 1 /First 4",
             header + "<< /Type /Page /Parent 2 0 R /Marker 7 >>");
  XrefRows hidden;
  hidden.InStream(5, 0);
  pdf.Stream(6, "/Type /XRef /Size 7 /W [1 4 2] /Index [3 1]", hidden.data);
  int64_t hiddenAt = pdf.Offset(6);
  int64_t table = pdf.End();
  // The cut at 9 drops "xref" and "5 1" with their line ends and leaves the bare row of object 5.
  // Object 3 is in neither subsection, so only the stream named by /XRefStm can lead to it.
  pdf.text() += Table(pdf, 0, 2) + "5 1\n" + Table(pdf, 5, 5).substr(9) +
                "trailer\n<< /Size 7 /Root 1 0 R /XRefStm " + std::to_string(hiddenAt) + " >>\n";
  pdf.StartXref(table);
  pdf.Object(8, "<< /Marker 8 >>");
  XrefRows rows;
  rows.InFile(pdf.Offset(8));
  int64_t stm = pdf.End();
  // This update lists object 8 alone. Object 3 is found by going through /Prev to the table,
  // through /XRefStm to stream 6, and from there to member 0 of object stream 5, whose own offset
  // is in the table.
  pdf.Stream(
      9, "/Type /XRef /Size 10 /W [1 4 2] /Index [8 1] /Root 1 0 R /Prev " + std::to_string(table),
      rows.data);
  pdf.StartXref(stm);
  Open(pdf.text());
  EXPECT_EQ(Marker(8), 8);
  EXPECT_EQ(Marker(3), 7);
}

// The parameters and the encoder must describe the same prediction. The name becomes part of the
// test name, so it has to be unique and made of letters and digits.
struct PredictedTable {
  const char* name;
  std::string parms;
  // Encodes rows of 7 bytes as the predictor and Flate expect them.
  std::string (*encode)(const std::string& rows);
};

// Replaces each byte but the first of a row by its difference from the byte to its left, modulo
// 256: 01 00 00 00 0f 00 00 becomes 01 ff 00 00 0f f1 00. The length must be a multiple of 7, or
// the last row is indexed past its end.
std::string Tiff(const std::string& rows) {
  std::string out = rows;
  for (size_t r = 0; r < rows.size(); r += 7)
    for (size_t i = 6; i >= 1; --i) out[r + i] = static_cast<char>(rows[r + i] - rows[r + i - 1]);
  return out;
}

// Puts the filter byte in front of each row, so 7 bytes become 8, and stores every byte minus its
// prediction. The length must be a multiple of 7 here too.
std::string Png(const std::string& rows, int filter) {
  std::string out;
  std::string above(7, '\0');
  for (size_t r = 0; r < rows.size(); r += 7) {
    std::string row = rows.substr(r, 7);
    out.push_back(static_cast<char>(filter));
    for (size_t i = 0; i < 7; ++i) {
      // The casts keep bytes from 0x80 up positive; as negative values they would spoil the
      // average and the distances below.
      int left = i > 0 ? static_cast<unsigned char>(row[i - 1]) : 0;
      int up = static_cast<unsigned char>(above[i]);
      int upLeft = i > 0 ? static_cast<unsigned char>(above[i - 1]) : 0;
      int p = 0;
      if (filter == 1) p = left;
      if (filter == 2) p = up;
      if (filter == 3) p = (left + up) / 2;
      // Paeth takes the neighbour nearest to left + up - upLeft, with ties going to left and then
      // up. For left 10, up 20 and upLeft 12 the estimate is 18, the distances are 8, 2 and 6, and
      // up is chosen.
      if (filter == 4) {
        int e = left + up - upLeft;
        int a = std::abs(e - left), b = std::abs(e - up), c = std::abs(e - upLeft);
        p = a <= b && a <= c ? left : b <= c ? up : upLeft;
      }
      out.push_back(static_cast<char>(static_cast<unsigned char>(row[i]) - p));
    }
    // The plain row is kept, not the filtered one, because a decoder predicts from rows it has
    // already restored.
    above = row;
  }
  return out;
}

class PredictedXref : public SoundLayout, public ::testing::WithParamInterface<PredictedTable> {};

TEST_P(PredictedXref, Opens) {
  const PredictedTable& c = GetParam();
  Open(TreeWithXrefStream("/Filter /FlateDecode /DecodeParms " + c.parms, c.encode));
  EXPECT_EQ(Marker(3), 1);
  EXPECT_EQ(Marker(1), -1);  // read, without a marker
  // Page tree node 2 has no marker, so only the pointer shows that it was found.
  EXPECT_NE(doc.ReadObject(2), nullptr);
}

// The filter byte of each row selects the PNG method, so /Predictor 15 can go with rows that all
// use filter 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, PredictedXref,
    ::testing::Values(PredictedTable{"Tiff", "<< /Predictor 2 /Columns 7 >>",
                                     [](const std::string& r) { return Deflate(Tiff(r)); }},
                      PredictedTable{"NoPrediction", "<< /Predictor 1 /Columns 7 >>",
                                     [](const std::string& r) { return Deflate(r); }},
                      PredictedTable{"PngSub", "<< /Predictor 11 /Columns 7 >>",
                                     [](const std::string& r) { return Deflate(Png(r, 1)); }},
                      PredictedTable{"PngUp", "<< /Predictor 12 /Columns 7 >>",
                                     [](const std::string& r) { return Deflate(Png(r, 2)); }},
                      PredictedTable{"PngAverage", "<< /Predictor 13 /Columns 7 >>",
                                     [](const std::string& r) { return Deflate(Png(r, 3)); }},
                      PredictedTable{"PngPaeth", "<< /Predictor 15 /Columns 7 >>",
                                     [](const std::string& r) { return Deflate(Png(r, 4)); }}),
    [](const ::testing::TestParamInfo<PredictedTable>& test) { return test.param.name; });

TEST_F(SoundLayout, FilterNullMeansNoFilter) {
  for (const char* filter : {"/Filter null", "/Filter [null]"}) {
    SCOPED_TRACE(filter);
    // The rows are stored unchanged, so any decoding would damage them.
    Open(TreeWithXrefStream(filter, [](const std::string& rows) { return rows; }));
    EXPECT_EQ(Marker(3), 1);
  }
}

TEST_F(SoundLayout, ObjectStreamWithAPredictor) {
  PdfBuilder pdf(BinaryHeader("1.5"));
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  // Padded below because Png needs whole rows: these 45 bytes grow to 49, which makes 7 rows. The
  // added spaces follow the object and do not change it.
  std::string data = "3 0 << /Type /Page /Parent 2 0 R /Marker 5 >>";
  while (data.size() % 7) data += " ";
  pdf.Stream(5,
             "/Type /ObjStm /N 1 /First 4 /Filter /FlateDecode /DecodeParms "
             "<< /Predictor 12 /Columns 7 >>",
             Deflate(Png(data, 2)));
  XrefRows rows;
  rows.Free();
  rows.InFile(pdf.Offset(1));
  rows.InFile(pdf.Offset(2));
  rows.InStream(5, 0);
  // A filler for the unused number 4. Without /Index the rows count up from 0, so object 5 has to
  // be the sixth row.
  rows.Free();
  rows.InFile(pdf.Offset(5));
  pdf.Stream(6, "/Type /XRef /Size 7 /W [1 4 2] /Root 1 0 R", rows.data);
  int64_t at = pdf.Offset(6);
  pdf.StartXref(at);
  Open(pdf.text());
  EXPECT_EQ(Marker(3), 5);
}

}  // namespace

TEST(HostileInput, LongPrevChainOpens) {
  // 3000 updates, each a table with only the free entry.
  std::string pdf = robust::OnePage().Finish();
  // The line end in the search keeps "startxref" from matching; adding 1 steps over it to the
  // keyword itself.
  size_t prev = pdf.rfind("\nxref") + 1;
  for (int i = 0; i < 3000; ++i) {
    size_t at = pdf.size();
    // No update lists a real object, so all four are found only if the whole chain is followed
    // down to the first table.
    pdf += "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 5 /Root 1 0 R /Prev " +
           std::to_string(prev) + " >>\n";
    prev = at;
  }
  pdf += "startxref\n" + std::to_string(prev) + "\n%%EOF\n";
  int read = 0;
  ASSERT_TRUE(robust::ReadEverything(pdf, &read));
  EXPECT_EQ(read, 4);
}
