// One table tells, for every top-level field at once, which kids a field
// lists already: each field still takes a kid once, fields that list the
// same numbers keep them apart, and a field whose index went and came back
// knows its kids from its array.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pdf/forms/field_holder.h"
#include "pdf/forms/field_store.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/syntax/token_writer.h"
#include "support/test_support.h"
#include "unit/forms/field_test_values.h"

namespace {

using forms_test::Tagged;

std::unique_ptr<FieldHolder> Field(const std::vector<int>& kids, int number) {
  std::string text = "<< /T (f" + std::to_string(number) + ") /Kids [";
  for (int n : kids) text += " " + std::to_string(Tagged(n)) + " 0 R";
  text += " ] >>";
  return std::make_unique<FieldHolder>(test_support::ParseValue(text), Tagged(number), 1);
}

std::vector<int> Kids(const FieldHolder& field) {
  std::vector<int> numbers;
  for (const PdfValue* e = field.KidsArray()->FirstElement(); e; e = e->NextSibling())
    numbers.push_back(e->number % TokenWriter::kTagged);
  return numbers;
}

TEST(KidListing, FieldsSharingOneTableEachTakeAKidOnce) {
  struct Add {
    int field;  // index into the fields
    int kid;
  };
  struct Case {
    const char* what;
    std::vector<std::vector<int>> had;
    std::vector<Add> adds;
    std::vector<std::vector<int>> expected;
  };
  const Case cases[] = {
      {"each field its own kids", {{2}, {3}}, {{0, 4}, {1, 5}, {0, 4}, {1, 5}}, {{2, 4}, {3, 5}}},
      {"one new kid to both", {{2}, {3}}, {{0, 9}, {1, 9}, {0, 9}, {1, 9}}, {{2, 9}, {3, 9}}},
      {"a kid the other lists", {{2}, {3}}, {{0, 3}, {1, 2}}, {{2, 3}, {3, 2}}},
      {"kids listed already", {{2, 3}, {4}}, {{0, 3}, {0, 2}, {1, 4}}, {{2, 3}, {4}}},
      {"many fields",
       {{}, {}, {}, {}},
       {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {3, 1}, {2, 1}},
       {{1}, {1}, {1}, {1}}},
  };
  for (const Case& c : cases) {
    FieldStore store;
    std::vector<std::unique_ptr<FieldHolder>> fields;
    for (size_t i = 0; i < c.had.size(); ++i)
      fields.push_back(Field(c.had[i], 100 + static_cast<int>(i)));
    for (const Add& add : c.adds)
      ASSERT_TRUE(fields[add.field]->AddKid(Tagged(add.kid), store)) << c.what;
    for (size_t i = 0; i < fields.size(); ++i)
      EXPECT_EQ(Kids(*fields[i]), c.expected[i]) << c.what << " field " << i;
  }
}

TEST(KidListing, AFieldSettledAndAddedToAgainKnowsItsKids) {
  FieldStore store;
  auto first = Field({2}, 100);
  auto second = Field({5}, 101);
  ASSERT_TRUE(first->AddKid(Tagged(3), store));
  first->SettleKids();
  EXPECT_FALSE(first->hasKidIndex());
  // Another field's index comes and goes in between.
  ASSERT_TRUE(second->AddKid(Tagged(3), store));
  ASSERT_TRUE(first->AddKid(Tagged(3), store));
  ASSERT_TRUE(first->AddKid(Tagged(2), store));
  ASSERT_TRUE(first->AddKid(Tagged(4), store));
  EXPECT_EQ(Kids(*first), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(Kids(*second), (std::vector<int>{5, 3}));
}

}  // namespace
