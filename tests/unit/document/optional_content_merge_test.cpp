// The layers joined from several inputs.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

#include "pdf/document/optional_content_merge.h"
#include "pdf/syntax/pdf_value.h"
#include "unit/document/document_fixture.h"

namespace {

using document_test::DocumentPartsTest;

// Each page names group 7 in its resources, so copying the pages brings it into the output, while
// nothing on them leads to 8.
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
  // Asked for while the input is still open; the merged arrays refer to the group by this output
  // number.
  const int group = output.RefNum(7, input.row);
  input.Close();
  std::unique_ptr<PdfValue> merged = layers.Result();
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(layers.groupCount(), 1);
  const PdfValue* config = merged->Get("/D");
  ASSERT_NE(config, nullptr);
  // True only if the array has shrunk to this one group. The order loses 8, the nested array that
  // holds itself, and its label.
  auto only = [&](const char* key) {
    const PdfValue* array = config->Get(key);
    return array && array->ElementCount() == 1 && array->FirstElement()->number == group;
  };
  EXPECT_TRUE(only("/Order"));
  EXPECT_TRUE(only("/OFF"));
  // The set of 8 alone falls away; the one that also names 7 stays.
  ASSERT_NE(config->Get("/RBGroups"), nullptr);
  EXPECT_EQ(config->Get("/RBGroups")->ElementCount(), 1);
  ASSERT_TRUE(output.Close());
  EXPECT_EQ(test_support::ReadFile(OutPath()).find("elsewhere"), std::string::npos);
}

}  // namespace
