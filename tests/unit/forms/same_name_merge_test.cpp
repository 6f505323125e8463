// The order in which the merge of same-name fields gathers the fields.
#include "pdf/forms/same_name_merge.h"

#include <gtest/gtest.h>

#include <memory>

#include "pdf/forms/field_holder.h"
#include "support/test_support.h"

namespace {

using test_support::ParseValue;

// A result of 0 need not mean one and the same field: two fields without a parent tie whatever
// their names and numbers, as (b) 9 and (a) 1 do.
TEST(CompareFields, OrdersByParentThenNameThenNumber) {
  auto holder = [](const char* text, int number) {
    return std::make_unique<FieldHolder>(ParseValue(text), number, 0);
  };
  struct Case {
    const char* a;
    int na;
    const char* b;
    int nb;
    // Matched exactly, so a result of the right sign but another size fails. In the raw text row
    // \351 starts with a backslash, 0x5C, which is below z, 0x7A; decoded to 0xE9 it would come
    // after.
    int expected;
  } cases[] = {
      {"<< /T (a) >>", 5, "<< /T (b) /Parent 1 0 R >>", 1, -1},         // no parent first
      {"<< /T (b) >>", 9, "<< /T (a) >>", 1, 0},                        // two without parent
      {"<< /Parent 2 0 R >>", 1, "<< /Parent 3 0 R /T (a) >>", 9, -1},  // parent number
      {"<< /Parent 2 0 R >>", 9, "<< /Parent 2 0 R /T (a) >>", 1, -1},  // no /T first
      {"<< /Parent 2 0 R /T (ab) >>", 1, "<< /Parent 2 0 R /T (b) >>", 2, -1},
      {"<< /Parent 2 0 R /T (a) >>", 1, "<< /Parent 2 0 R /T (ab) >>", 2, -1},
      {"<< /Parent 2 0 R /T (\\351) >>", 1, "<< /Parent 2 0 R /T (z) >>", 2, -1},  // raw text
      {"<< /Parent 2 0 R /T (a) >>", 7, "<< /Parent 2 0 R /T (a) >>", 3, 1},
      {"<< /Parent 2 0 R /T (a) >>", 3, "<< /Parent 2 0 R /T (a) >>", 3, 0},
  };
  for (const Case& c : cases) {
    auto a = holder(c.a, c.na);
    auto b = holder(c.b, c.nb);
    EXPECT_EQ(SameNameMerge::CompareFields(a.get(), b.get()), c.expected) << c.a << " vs " << c.b;
    // Swapped arguments must give the opposite sign, which a sort relies on; a tie stays 0.
    EXPECT_EQ(SameNameMerge::CompareFields(b.get(), a.get()), -c.expected) << c.b << " vs " << c.a;
  }
  // Null goes after even a field without a parent, which precedes the other fields; two nulls tie.
  auto some = holder("<< /T (a) >>", 1);
  EXPECT_EQ(SameNameMerge::CompareFields(some.get(), nullptr), -1);
  EXPECT_EQ(SameNameMerge::CompareFields(nullptr, some.get()), 1);
  EXPECT_EQ(SameNameMerge::CompareFields(nullptr, nullptr), 0);
}

}  // namespace
