// What counts as a structure object: elements, the root and content items.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "pdf/structure/struct_element.h"
#include "pdf/syntax/pdf_value.h"
#include "support/test_support.h"

namespace {

using test_support::ParseValue;

// Parses small dictionaries and compares the kind that StructKindOf finds in each. Where /Type is
// missing the other keys decide: /S with /P makes an element, /MCID marked content, /Obj an object
// reference. An action with /S but no /P is no structure object, nor is a dictionary with /S and
// /P that also has a /Subtype.
TEST(StructKindTest, ElementsRootsAndContentItemsAreToldApart) {
  struct Case {
    const char* text;
    StructKind kind;
  } cases[] = {
      {"<< /Type /StructElem /S /P /P 3 0 R >>", StructKind::Element},
      {"<< /S /P /P 3 0 R /K 0 >>", StructKind::Element},  // /Type is optional
      {"<< /Type /StructTreeRoot /K 4 0 R >>", StructKind::Root},
      {"<< /Type /MCR /MCID 2 /Pg 5 0 R >>", StructKind::MarkedContent},
      {"<< /MCID 2 >>", StructKind::MarkedContent},
      {"<< /Type /OBJR /Obj 9 0 R >>", StructKind::ObjectRef},
      {"<< /Obj 9 0 R >>", StructKind::ObjectRef},
      {"<< /S /URI /URI (http://example.org) >>", StructKind::None},  // an action
      {"<< /Type /Annot /Subtype /Link /P 3 0 R >>", StructKind::None},
      {"<< /S /D /P 3 0 R /Subtype /X >>", StructKind::None},
      {"<< /Type /Page >>", StructKind::None},
      {"[ 1 2 ]", StructKind::None},
  };
  for (const Case& c : cases) {
    std::unique_ptr<PdfValue> value = ParseValue(c.text);
    EXPECT_EQ(StructKindOf(value.get()), c.kind) << c.text;
  }
  // A root counts as a node of the tree, a content item does not. The parsed temporary lives until
  // the whole expression ends, so the raw pointer stays valid during the call.
  EXPECT_TRUE(IsStructureNode(ParseValue("<< /Type /StructTreeRoot >>").get()));
  EXPECT_FALSE(IsStructureNode(ParseValue("<< /Type /MCR /MCID 0 >>").get()));
  EXPECT_EQ(StructKindOf(nullptr), StructKind::None);
}

}  // namespace
