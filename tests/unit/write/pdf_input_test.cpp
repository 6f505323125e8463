// Copying the pages of real and hand-made inputs into an output, judged by
// independent readers: qpdf for structure and page counts, pdftoppm renders
// compared page by page with the source.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/output_check.h"
#include "pdf/write/pdf_input.h"
#include "pdf/write/pdf_output.h"
#include "support/pdf_builder.h"

namespace fs = std::filesystem;

namespace {

using test_support::PdfBuilder;

std::string Shell(const std::string& command, int* status = nullptr) {
  std::string output;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  int rc = ::pclose(pipe);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return output;
}

bool HaveTool(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class CopyTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/copytest-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
  }
  void TearDown() override { fs::remove_all(m_dir); }

  // b's objects behind one classic table, object 1 the catalog.
  std::string WriteWithTable(PdfBuilder& b) {
    b.StartXref(b.Xref("/Root 1 0 R"));
    return Write(b.text());
  }

  std::string Write(const std::string& bytes) {
    std::string path = m_dir + "/in" + std::to_string(m_count++) + ".pdf";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Copies pages first..last of every input into one output; false when any
  // copy failed.
  bool Copy(const std::vector<std::string>& inputs, const std::string& out, int first = 1,
            int last = -1) {
    PdfOutput output;
    if (!output.Create(out.c_str())) return false;
    bool ok = true;
    for (const std::string& path : inputs) {
      PDFInput input;
      input.subtreeMode = true;
      if (!input.Open(path.c_str())) return false;
      ok = input.BeginCopy(&output, {first, last}) && ok;
      input.Close();
    }
    return output.Close() && ok;
  }

  static int Pages(const std::string& path) {
    return std::atoi(Shell("qpdf --show-npages '" + path + "'").c_str());
  }
  static bool Checks(const std::string& path, std::string* report) {
    int status = 0;
    *report = Shell("qpdf --check '" + path + "'", &status);
    return status == 0;
  }
  // Render of one page (1-based) at low resolution.
  std::string Render(const std::string& path, int page) {
    std::string prefix = m_dir + "/r" + std::to_string(m_count++);
    Shell("pdftoppm -r 20 -gray -singlefile -f " + std::to_string(page) + " -l " +
          std::to_string(page) + " '" + path + "' " + prefix);
    return Slurp(prefix + ".pgm");
  }

  std::string m_dir;
  int m_count = 0;
};

TEST_F(CopyTest, EveryReadableCorpusFileCopiesWhole) {
  if (!fs::exists(MERGEPDF_CORPUS_DIR)) GTEST_SKIP() << "corpus not found at " MERGEPDF_CORPUS_DIR;
  if (!HaveTool("qpdf") || !HaveTool("pdftoppm")) GTEST_SKIP() << "qpdf or pdftoppm missing";
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(MERGEPDF_CORPUS_DIR)) {
    if (entry.path().extension() != ".pdf") continue;
    std::string source = entry.path().string();
    PDFInput probe;
    if (!probe.Open(source.c_str())) continue;  // the damaged one has no usable table
    bool encrypted = probe.Encrypted();
    probe.Close();
    if (encrypted) continue;  // needs the password step of the merge run
    ++files;
    std::string out = m_dir + "/out.pdf";
    ASSERT_TRUE(Copy({source}, out)) << source;
    std::string report;
    EXPECT_TRUE(Checks(out, &report)) << source << "\n" << report;
    int pages = Pages(source);
    ASSERT_EQ(Pages(out), pages) << source;
    // Form fields are taken out of the ordinary copy, so their pages may
    // render without the fields until the form merge exists.
    if (source.find("form") != std::string::npos) continue;
    for (int p = 1; p <= pages && p <= 12; ++p)
      EXPECT_EQ(Render(out, p), Render(source, p)) << source << " page " << p;
  }
  EXPECT_GT(files, 20);
}

// A tree with nested /Pages nodes: 2 pages, a node of 3, a node holding a
// node of 2 and a page.
std::string NestedTree() {
  PdfBuilder b = PdfBuilder::Plain();
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Object(2,
           "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 9 0 R] /Count 8 /MediaBox [0 0 100 100] >>");
  auto page = [&](int n, int parent) {
    b.Object(n, "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R /Contents " +
                    std::to_string(n + 100) + " 0 R >>");
    std::string content = "BT /F1 1 Tf ET 0 0 " + std::to_string(n * 5) + " 10 re f";
    b.Object(n + 100, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                          "\nendstream");
  };
  page(3, 2);
  page(4, 2);
  b.Object(5, "<< /Type /Pages /Parent 2 0 R /Kids [6 0 R 7 0 R 8 0 R] /Count 3 >>");
  page(6, 5);
  page(7, 5);
  page(8, 5);
  b.Object(9, "<< /Type /Pages /Parent 2 0 R /Kids [10 0 R 13 0 R] /Count 3 >>");
  b.Object(10, "<< /Type /Pages /Parent 9 0 R /Kids [11 0 R 12 0 R] /Count 2 >>");
  page(11, 10);
  page(12, 10);
  page(13, 9);
  b.StartXref(b.Xref("/Root 1 0 R"));
  return b.text();
}

TEST_F(CopyTest, RangesCutThroughNestedPagesNodes) {
  if (!HaveTool("qpdf") || !HaveTool("pdftoppm")) GTEST_SKIP() << "qpdf or pdftoppm missing";
  std::string source = Write(NestedTree());
  struct Range {
    int first, last;
  } ranges[] = {{1, -1}, {2, 4}, {4, 7}, {5, 5}, {6, 8}, {3, 3}, {8, -1}};
  for (const Range& r : ranges) {
    std::string out = m_dir + "/range.pdf";
    ASSERT_TRUE(Copy({source}, out, r.first, r.last)) << r.first << "-" << r.last;
    std::string report;
    EXPECT_TRUE(Checks(out, &report)) << r.first << "-" << r.last << "\n" << report;
    int last = r.last < 0 ? 8 : r.last;
    ASSERT_EQ(Pages(out), last - r.first + 1) << r.first << "-" << r.last;
    for (int p = r.first; p <= last; ++p)
      EXPECT_EQ(Render(out, p - r.first + 1), Render(source, p)) << r.first << "-" << r.last;
  }
  // A first page beyond the document copies nothing and fails.
  EXPECT_FALSE(Copy({source}, m_dir + "/none.pdf", 9, -1));
}

TEST_F(CopyTest, DescendingPagesCopiedOneByOne) {
  if (!HaveTool("qpdf") || !HaveTool("pdftoppm")) GTEST_SKIP() << "qpdf or pdftoppm missing";
  std::string source = Write(NestedTree());
  std::string out = m_dir + "/down.pdf";
  {
    PdfOutput output;
    ASSERT_TRUE(output.Create(out.c_str()));
    PDFInput input;
    ASSERT_TRUE(input.Open(source.c_str()));
    for (int p = 7; p >= 2; --p) EXPECT_TRUE(input.CopyPages(&output, p, p)) << p;
    EXPECT_FALSE(input.CopyPages(&output, 9, 9));
    input.Close();
    ASSERT_TRUE(output.Close());
  }
  std::string report;
  EXPECT_TRUE(Checks(out, &report)) << report;
  ASSERT_EQ(Pages(out), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Render(out, i + 1), Render(source, 7 - i)) << i;
}

TEST_F(CopyTest, SeveralInputsShareNothingButTheOutput) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  std::string a = Write(NestedTree());
  std::string b = Write(test_support::SimplePdf(3));
  std::string out = m_dir + "/two.pdf";
  ASSERT_TRUE(Copy({a, b, a}, out));
  std::string report;
  EXPECT_TRUE(Checks(out, &report)) << report;
  EXPECT_EQ(Pages(out), 19);
}

}  // namespace

TEST_F(CopyTest, AStreamAmongThePageKidsIsNoPage) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  // Kids without /Type are taken for pages; a stream there (found by a
  // damaged file's tree) must not be written as one.
  PdfBuilder b = PdfBuilder::Plain();
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>")
      .Object(4, "<< /Length 4 >>\nstream\nq Q\n\nendstream");
  std::string source = WriteWithTable(b);
  std::string out = m_dir + "/stream-kid.pdf";
  Copy({source}, out);
  std::string report;
  EXPECT_TRUE(Checks(out, &report)) << report;
  EXPECT_EQ(Pages(out), 1);
}

TEST_F(CopyTest, AnUntypedLeafIsWrittenAsAPageByEitherWalk) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  // The pages root of a damaged file is a dictionary with neither /Type nor
  // /Kids: it is taken for the one page, and whichever walk copies it (the
  // tree walk of a forward range, the lookup of one page) writes a page.
  PdfBuilder b = PdfBuilder::Plain();
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Object(2, "<< /MediaBox [0 0 200 200] >>");
  std::string source = WriteWithTable(b);
  for (bool alone : {false, true}) {
    std::string out = m_dir + (alone ? "/alone.pdf" : "/walk.pdf");
    PdfOutput output;
    ASSERT_TRUE(output.Create(out.c_str()));
    PDFInput input;
    input.subtreeMode = true;
    ASSERT_TRUE(input.Open(source.c_str()));
    EXPECT_TRUE(alone ? input.CopyPages(&output, 1, 1) : input.BeginCopy(&output, {1, -1}))
        << alone;
    input.Close();
    ASSERT_TRUE(output.Close());
    std::string report;
    EXPECT_TRUE(Checks(out, &report)) << alone << "\n" << report;
    EXPECT_EQ(Pages(out), 1) << alone;
    EXPECT_NE(Slurp(out).find("/Type /Page\r\n"), std::string::npos) << alone;
  }
}

TEST_F(CopyTest, ANodeWithoutPagesIsNotListed) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  // Kids that lead to no page (an empty node, here one that is really a form
  // field) are left out of the written tree in a whole copy as in a range.
  PdfBuilder b = PdfBuilder::Plain();
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>")
      .Object(4, "<< /T (a) /FT /Tx /Kids [] >>")
      .Object(5, "<< /Type /Pages /Parent 2 0 R /Kids [] /Count 0 >>");
  std::string source = WriteWithTable(b);
  std::string out = m_dir + "/empty-node.pdf";
  Copy({source}, out);
  std::string report;
  EXPECT_TRUE(Checks(out, &report)) << report;
  EXPECT_EQ(Pages(out), 1);
  EXPECT_EQ(Slurp(out).find("/Count 0"), std::string::npos);
}

TEST_F(CopyTest, AnUntypedKidWrittenBeforeTheWalkReachedItIsNotListed) {
  // Page 3's link takes object 4 along, as an ordinary object, before the
  // walk comes to it as a kid without /Type: the tree must not list an
  // object that was not written as a page.
  PdfBuilder b = PdfBuilder::Plain();
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 6 0 R] /Count 3 >>")
      .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [5 0 R] >>")
      .Object(4, "<< /MediaBox [0 0 100 100] >>")
      .Object(5,
              "<< /Type /Annot /Subtype /Link /Rect [0 0 9 9] /A << /S /GoTo /D [4 0 R /Fit] >> >>")
      .Object(6, "<< /MediaBox [0 0 300 300] >>");
  std::string source = WriteWithTable(b);
  std::string out = m_dir + "/copied-kid.pdf";
  ASSERT_TRUE(Copy({source}, out));
  output_check::Report report = output_check::Check(Slurp(out));
  EXPECT_EQ(report.error, "");
  // The untyped kid nothing reached before is still a page.
  EXPECT_EQ(report.pages, 2);
}
