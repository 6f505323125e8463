// Document-level structures taken from the inputs: the label of each page
// read from an input's label tree, the fewest label ranges of the output,
// the layers joined from several inputs, and the names of attachments kept
// apart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "pdf/document/embedded_file_names.h"
#include "pdf/document/input_page_labels.h"
#include "pdf/document/optional_content_merge.h"
#include "pdf/document/page_label_ranges.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/pdf_input.h"
#include "pdf/write/pdf_output.h"
#include "support/test_support.h"

namespace {

constexpr int T = TokenWriter::kTagged;

std::string Text(const PageLabel& label) {
  return label.style + "|" + label.prefix + "|" + std::to_string(label.number);
}

class DocumentPartsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_scratch.ok()); }

  // Object 1 the catalog with catalogExtra, 2 the page tree of `pages`
  // pages (objects 3 onward), then `extra`, numbered after the pages.
  std::string Document(int pages, const std::string& catalogExtra,
                       const std::vector<std::string>& extra = {},
                       const std::string& pageExtra = "") {
    std::string kids;
    for (int i = 0; i < pages; ++i) kids += std::to_string(3 + i) + " 0 R ";
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>",
        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>"};
    for (int i = 0; i < pages; ++i)
      objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] " + pageExtra +
                        " >>");
    objects.insert(objects.end(), extra.begin(), extra.end());
    std::string path = m_scratch.path() + "/in" + std::to_string(m_files++) + ".pdf";
    std::ofstream(path, std::ios::binary) << test_support::BuildPdf(objects);
    return path;
  }

  std::vector<std::string> Labels(const std::string& path, int pages) {
    PDFInput reader;
    EXPECT_TRUE(reader.Open(path.c_str()));
    InputPageLabels labels;
    labels.Read(reader);
    std::vector<std::string> texts;
    for (int i = 0; i < pages; ++i) texts.push_back(Text(labels.LabelOf(i)));
    reader.Close();
    return texts;
  }

  std::string OutPath() const { return m_scratch.path() + "/out.pdf"; }

  // Every page of the document copied into a new output, the input left
  // open.
  void CopyPages(const std::string& path) {
    ASSERT_TRUE(output.Create(OutPath().c_str()));
    ASSERT_TRUE(input.Open(path.c_str()));
    ASSERT_TRUE(input.BeginCopy(&output, 1, -1));
  }

  test_support::ScratchDir m_scratch{"document"};
  int m_files = 0;
  PdfOutput output;
  PDFInput input;
};

TEST_F(DocumentPartsTest, LabelsOfAnInputPageByPage) {
  struct Case {
    const char* what;
    std::string catalog;
    std::vector<std::string> extra;  // objects 7 onward (four pages)
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"flat tree in the catalog",
       "/PageLabels << /Nums [0 << /S /r >> 2 << /S /D /P (A-) /St 7 >>] >>",
       {},
       {"/r||1", "/r||2", "/D|A-|7", "/D|A-|8"}},
      {"kids, values and a prefix by reference, a kid naming its parent",
       "/PageLabels 7 0 R",
       {"<< /Kids [8 0 R 7 0 R 9 0 R] >>", "<< /Limits [0 0] /Nums [0 10 0 R] >>",
        "<< /Limits [3 3] /Nums [3 << /P (end) >>] >>", "<< /S /A /P 11 0 R /St 26 >>", "(x)"},
       {"/A|x|26", "/A|x|27", "/A|x|28", "|end|1"}},
      {"keys out of order, the first of equal keys wins",
       "/PageLabels << /Nums [2 << /S /R >> 0 << /S /a >> 2 << /S /D >>] >>",
       {},
       {"/a||1", "/a||2", "/R||1", "/R||2"}},
      {"pages before the first range show their numbers; broken entries are passed by",
       "/PageLabels << /Nums [-1 << /S /R >> 1 (text) 2 << /S /R /St 0 >> 3 << /S 5 /St 4 >>] >>",
       {},
       {"/D||1", "/D||2", "/R||1", "||4"}},
      {"no labels", "", {}, {"/D||1", "/D||2", "/D||3", "/D||4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Labels(Document(4, c.catalog, c.extra), 4), c.expected);
  }
}

TEST_F(DocumentPartsTest, DeepLabelTreesEndWithoutHarm) {
  std::vector<std::string> chain;
  for (int i = 0; i < 200; ++i) chain.push_back("<< /Kids [" + std::to_string(8 + i) + " 0 R] >>");
  chain.push_back("<< /Nums [0 << /S /R >>] >>");
  EXPECT_EQ(Labels(Document(4, "/PageLabels 7 0 R", chain), 1), std::vector<std::string>{"/D||1"});
}

TEST(PageLabelRanges, FewestRanges) {
  PageLabelRanges ranges;
  for (int i = 0; i < 3; ++i) ranges.AddPageNumber(i);
  EXPECT_EQ(ranges.rangeCount(), 1);
  EXPECT_FALSE(ranges.HasLabels());
  // Decimal numbers that go on where the page numbers stop: no new range.
  ranges.Add(3, PageLabel{"/D", "", 4}, true);
  EXPECT_EQ(ranges.rangeCount(), 1);
  EXPECT_TRUE(ranges.HasLabels());
  ranges.Add(4, PageLabel{"/r", "", 1}, true);
  ranges.Add(5, PageLabel{"/r", "", 2}, true);
  ranges.Add(6, PageLabel{"/r", "", 2}, true);  // repeated number
  EXPECT_EQ(ranges.rangeCount(), 3);
  // Prefixes alone extend a range whatever the number.
  ranges.Add(7, PageLabel{"", "Cover", 1}, true);
  ranges.Add(8, PageLabel{"", "Cover", 9}, true);
  EXPECT_EQ(ranges.rangeCount(), 4);
  // Taken twice: ignored. Skipped pages show their numbers.
  ranges.Add(8, PageLabel{"/R", "", 1}, true);
  ranges.Add(11, PageLabel{"/D", "", 12}, false);
  EXPECT_EQ(ranges.rangeCount(), 5);
  EXPECT_EQ(ranges.pageCount(), 12);
}

TEST_F(DocumentPartsTest, LabelRangesWrittenAsOneNode) {
  ASSERT_TRUE(output.Create(OutPath().c_str()));
  PageLabelRanges ranges;
  ranges.AddPageNumber(0);
  EXPECT_EQ(ranges.Write(output), 0);
  ranges.Add(1, PageLabel{"/r", "", 1}, true);
  ranges.Add(2, PageLabel{"/D", "A(1)", 5}, true);
  ranges.Add(3, PageLabel{"", "End", 1}, true);
  int number = ranges.Write(output);
  ASSERT_GT(number, T);
  ASSERT_TRUE(output.Close());
  // The object's text with its line ends folded into blanks.
  std::string text = test_support::ReadFile(OutPath());
  const std::string head = std::to_string(number - T) + " 0 obj\r\n";
  size_t at = text.find(head);
  ASSERT_NE(at, std::string::npos) << text;
  std::string body = text.substr(at + head.size(), text.find("endobj", at) - at - head.size());
  for (size_t n = body.find("\r\n"); n != std::string::npos; n = body.find("\r\n"))
    body.replace(n, 2, " ");
  EXPECT_EQ(body,
            "<< /Nums [ 0 << /S /D >> 1 << /S /r >> 2 << /S /D /P (A\\(1\\)) /St 5 >> 3 << /P "
            "(End) >> ] >> ");
}

TEST(EmbeddedFileNames, TakenNamesGetTheFirstFreeSuffix) {
  EmbeddedFileNames names;
  EXPECT_EQ(names.TakeName("a.txt"), "a.txt");
  EXPECT_EQ(names.TakeName("a.txt"), "a.txt (2)");
  EXPECT_EQ(names.TakeName("a.txt (3)"), "a.txt (3)");
  EXPECT_EQ(names.TakeName("a.txt"), "a.txt (4)");
  EXPECT_EQ(names.TakeName("a.txt (2)"), "a.txt (2) (2)");
  const std::string wide("\xFE\xFF\0a", 4);
  EXPECT_EQ(names.TakeName(wide), wide);
  EXPECT_EQ(names.TakeName(wide), wide + std::string("\0 \0(\0"
                                                     "2\0)",
                                                     8));
}

TEST_F(DocumentPartsTest, AttachmentTreesWithLoopsAndDirectValues) {
  // 7: a kid naming itself; 8 a file specification, 9 its file.
  std::string path = Document(
      4, "/Names << /EmbeddedFiles << /Kids [7 0 R] /Names [(b) 8 0 R (c) 99 0 R (d) (text)] >> >>",
      {"<< /Kids [7 0 R] /Names [(a) << /Type /Filespec /F (a) /EF << /F 9 0 R >> >> (b) 8 0 R] >>",
       "<< /Type /Filespec /F (b) /EF << /F 9 0 R >> >>",
       "<< /Length 2 >>\nstream\nhi\nendstream"});
  ASSERT_NO_FATAL_FAILURE(CopyPages(path));
  EmbeddedFileNames names;
  names.TakeFrom(input, output, *input.catalog->Get("/Names")->Get("/EmbeddedFiles"));
  // (b) twice, (a); the missing object and the string name nothing.
  EXPECT_EQ(names.size(), 3);
  input.Close();
  std::unique_ptr<PdfValue> dictionary = PdfValue::MakeDictionary();
  EXPECT_GT(names.Write(output, *dictionary), 0);
  EXPECT_NE(dictionary->Get("/EmbeddedFiles"), nullptr);
  ASSERT_TRUE(output.Close());
  std::string text = test_support::ReadFile(OutPath());
  // Sorted; both names of b lead to its one copy.
  EXPECT_TRUE(std::regex_search(
      text,
      std::regex(R"(<< /Names \[ \(a\) \d+ 0 R \(b\) (\d+) 0 R \(b \\\(2\\\)\) \1 0 R \] >>)")))
      << text;
}

TEST_F(DocumentPartsTest, LayersOfPagesNotCopiedAndLoopsInTheOrder) {
  // Groups 7 (on the copied pages) and 8 (not reached); 9 is an order
  // that holds itself.
  std::string path = Document(
      4,
      "/OCProperties << /OCGs [7 0 R 8 0 R] /D << /Order [7 0 R 9 0 R 8 0 R] /OFF [8 0 R 7 0 R] "
      "/RBGroups [[8 0 R] [7 0 R 8 0 R]] >> >>",
      {"<< /Type /OCG /Name (on page) >>", "<< /Type /OCG /Name (elsewhere) >>",
       "[9 0 R 8 0 R (label)]"},
      "/Resources << /Properties << /p 7 0 R >> >>");
  ASSERT_NO_FATAL_FAILURE(CopyPages(path));
  OptionalContentMerge layers;
  layers.Merge(input, output, *input.catalog->Get("/OCProperties"));
  const int group = output.RefNum(7, input.row);
  input.Close();
  std::unique_ptr<PdfValue> merged = layers.Result();
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(layers.groupCount(), 1);
  const PdfValue* config = merged->Get("/D");
  ASSERT_NE(config, nullptr);
  auto only = [&](const char* key) {
    const PdfValue* array = config->Get(key);
    return array && array->ElementCount() == 1 && array->FirstElement()->number == group;
  };
  EXPECT_TRUE(only("/Order"));
  EXPECT_TRUE(only("/OFF"));
  ASSERT_NE(config->Get("/RBGroups"), nullptr);
  EXPECT_EQ(config->Get("/RBGroups")->ElementCount(), 1);
  ASSERT_TRUE(output.Close());
  EXPECT_EQ(test_support::ReadFile(OutPath()).find("elsewhere"), std::string::npos);
}

}  // namespace
