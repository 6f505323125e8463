// Fields of one name join only on equal digests of what they hold. A value
// whose references lead to shared parts, walked once per path, must neither
// take exponential time nor join two fields on a digest cut short.
#include "pdf/forms/field_digest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/forms/form_merge.h"
#include "unit/forms/forms_fixture.h"

namespace {

using forms_test::FormsTest;
using forms_test::OnePageForm;
using forms_test::Text;

// A text field named "name" whose /V leads through `levels` arrays, each
// naming the next one eight times: 8^levels paths to the last one.
std::string SharedValueForm(int levels) {
  std::vector<std::string> extra = {
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V 5 0 R /Rect [0 0 10 10] >>"};
  for (int i = 0; i < levels; ++i) {
    const std::string next = std::to_string(6 + i) + " 0 R";
    std::string array = "[";
    for (int k = 0; k < 8; ++k) array += next + " ";
    extra.push_back(array + "]");
  }
  extra.push_back("(end)");
  return OnePageForm("4 0 R", extra, "/AcroForm << /Fields [4 0 R] >>");
}

using FieldDigestTest = FormsTest;

TEST_F(FieldDigestTest, SharedPartsJoinWhenSmallAndStayApartWhenTooManyToWalk) {
  struct Case {
    int levels;
    std::vector<std::string> names;
  } cases[] = {
      {3, {"name"}},             // 8 paths: the copies agree and join
      {40, {"name", "name#2"}},  // 2^40 paths: given up, kept apart
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.levels);
    TearDown();
    SetUp();
    const std::string form = SharedValueForm(c.levels);
    Merge(form);
    Merge(form);
    std::vector<std::string> names;
    for (const auto& field : output->Forms().fieldList())
      names.push_back(Text(field->Dict()->Get("/T")));
    EXPECT_EQ(names, c.names);
  }
}

}  // namespace
