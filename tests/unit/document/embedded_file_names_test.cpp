// The names of attachments, kept apart across inputs.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

#include "pdf/document/embedded_file_names.h"
#include "pdf/syntax/pdf_value.h"
#include "unit/document/document_fixture.h"

namespace {

using document_test::DocumentPartsTest;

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

}  // namespace
