// Kids added to a top-level field while inputs are copied wait as numbers:
// its /Kids, whenever it is read, set aside or written, lists every kid
// once, in the order they came after the ones it had.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pdf/forms/field_holder.h"
#include "pdf/forms/field_store.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/syntax/token_writer.h"
#include "unit/forms/field_test_values.h"
#include "unit/forms/forms_fixture.h"

namespace forms_test {
namespace {

std::vector<int> Plain(const std::vector<int>& numbers) {
  std::vector<int> plain;
  for (int n : numbers) plain.push_back(n % TokenWriter::kTagged);
  return plain;
}

TEST(FieldKids, AddedKidsReachTheArrayOnceInOrder) {
  struct Case {
    const char* what;
    std::vector<int> had;
    std::vector<int> added;
    std::vector<int> expected;
    bool setAside;  // set aside and read back between the adds and the read
  };
  std::vector<int> many;
  std::vector<int> manyAndOne{7};
  for (int i = 0; i < 5000; ++i) many.push_back(100 + i);
  manyAndOne.insert(manyAndOne.end(), many.begin(), many.end());
  const Case cases[] = {
      {"to an empty array", {}, {5, 3, 9}, {5, 3, 9}, false},
      {"after the kids it had", {2, 4}, {8, 6}, {2, 4, 8, 6}, false},
      {"a kid it lists already, and one added twice", {2, 4}, {4, 6, 6, 2}, {2, 4, 6}, false},
      {"through the store", {2}, {3, 2, 5}, {2, 3, 5}, true},
      {"thousands of them", {7}, many, manyAndOne, true},
  };
  for (const Case& c : cases) {
    std::string text = "<< /T (f) /Kids [";
    for (int n : c.had) text += " " + Ref(n);
    text += " ] >>";
    // The store outlives the entry it keeps the index of.
    FieldStore store;
    FieldHolder field(test_support::ParseValue(text), Tagged(1), 1);
    std::vector<int> added;
    for (int n : c.added) added.push_back(Tagged(n));
    for (int n : added) ASSERT_TRUE(field.AddKid(n, store)) << c.what;
    if (c.setAside) {
      ASSERT_TRUE(store.SetAside(field)) << c.what;
      ASSERT_TRUE(field.setAside()) << c.what;
    }
    ASSERT_NE(field.KidsArray(), nullptr) << c.what;
    EXPECT_EQ(Plain(Refs(field.KidsArray())), c.expected) << c.what;
    EXPECT_EQ(field.KidsArray()->ElementCount(), static_cast<int>(c.expected.size())) << c.what;
    // Settled, the kids stay as they are.
    field.SettleKids();
    EXPECT_FALSE(field.hasKidIndex()) << c.what;
    EXPECT_EQ(Plain(Refs(field.KidsArray())), c.expected) << c.what;
  }
}

TEST(FieldKids, AFieldWithoutAKidsArrayTakesNoKid) {
  for (const char* text : {"<< /T (f) >>", "<< /T (f) /Kids 3 >>"}) {
    FieldStore store;
    FieldHolder field(test_support::ParseValue(text), Tagged(1), 1);
    EXPECT_FALSE(field.AddKid(Tagged(2), store)) << text;
    EXPECT_EQ(field.KidsArray(), nullptr) << text;
  }
}

}  // namespace
}  // namespace forms_test
