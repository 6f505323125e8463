// The label of each page, read from an input's label tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "pdf/document/input_page_labels.h"
#include "unit/document/document_fixture.h"

namespace {

using document_test::DocumentPartsTest;

TEST_F(DocumentPartsTest, LabelsOfAnInputPageByPage) {
  struct Case {
    const char* what;
    std::string catalog;
    std::vector<std::string> extra;  // objects 7 onward (four pages)
    std::vector<std::string> expected;
  };
  // Each expected text is style, prefix and number. A range lasts until the next key and counts on
  // from its /St: in the first case page 3 belongs to the range starting at page 2 with 7, so it
  // shows 7 + (3 - 2) = 8. In the broken tree, /St 0 counts as 1 and a style that is not a name is
  // left empty.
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

// Objects 7 to 206 each name the next as their only kid, and 207 holds the label. The reader gives
// up before reaching it, so the page shows its plain number instead of the /R label.
TEST_F(DocumentPartsTest, DeepLabelTreesEndWithoutHarm) {
  std::vector<std::string> chain;
  for (int i = 0; i < 200; ++i) chain.push_back("<< /Kids [" + std::to_string(8 + i) + " 0 R] >>");
  chain.push_back("<< /Nums [0 << /S /R >>] >>");
  EXPECT_EQ(Labels(Document(4, "/PageLabels 7 0 R", chain), 1), std::vector<std::string>{"/D||1"});
}

}  // namespace
