// Under --forms=rename the fields of a closed input join no later field,
// so its children take their parents when the next input begins, not at
// close. Copies whose form joins two fields of one name within itself
// each keep their own field, and every kid names the field that lists it,
// whether the copies are few or many.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "unit/forms/forms_fixture.h"

namespace forms_test {
namespace {

// Two fields "dup" with kids, joined within the input, and three widgets.
std::string TwoDupFields() {
  return OnePageForm(
      "6 0 R 7 0 R 8 0 R",
      {"<< /FT /Tx /T (dup) /Kids [6 0 R 8 0 R] >>", "<< /FT /Tx /T (dup) /Kids [7 0 R] >>",
       "<< /Type /Annot /Subtype /Widget /Parent 4 0 R /Rect [0 0 9 9] >>",
       "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /Rect [0 20 9 29] >>",
       "<< /Type /Annot /Subtype /Widget /Parent 4 0 R /Rect [0 40 9 49] >>",
       "<< /Fields [4 0 R 5 0 R] >>"},
      "/AcroForm 9 0 R");
}

using RenameParentsTest = FormsTest;

TEST_F(RenameParentsTest, EveryCopysKidsNameTheirOwnField) {
  for (int copies : {1, 2, 5}) {
    SCOPED_TRACE(copies);
    TearDown();
    settings.Forms = FormsMode::Rename;
    SetUp();
    for (int i = 0; i < copies; ++i) Merge(TwoDupFields());
    Finish();
    std::unique_ptr<PdfValue> form = AcroForm();
    ASSERT_NE(form, nullptr);
    const std::vector<int> fields = Refs(form->Get("/Fields"));
    ASSERT_EQ(fields.size(), static_cast<size_t>(copies));
    std::set<std::string> names;
    std::set<int> kidsSeen;
    for (int field : fields) {
      std::unique_ptr<PdfValue> dict = Object(field);
      ASSERT_NE(dict, nullptr);
      names.insert(std::string(dict->Get("/T")->text.view()));
      const std::vector<int> kids = Refs(dict->Get(kKids));
      EXPECT_EQ(kids.size(), 3u);
      for (int kid : kids) {
        EXPECT_TRUE(kidsSeen.insert(kid).second) << kid;
        std::unique_ptr<PdfValue> widget = Object(kid);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(RefOf(widget->Get(kParent)), field) << kid;
      }
    }
    // One name each: dup, dup#2, ...
    EXPECT_EQ(names.size(), static_cast<size_t>(copies));
  }
}

}  // namespace
}  // namespace forms_test
