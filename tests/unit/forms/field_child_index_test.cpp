// The children of the form are known by number as a bit each while the
// inputs are copied; the table of their slots is made when a slot is first
// asked for and kept from then on. Before and after, the lists answer alike
// whether a number is filed and where it lies, for children added before
// the table and after it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pdf/forms/field_holder.h"
#include "pdf/forms/field_lists.h"
#include "pdf/syntax/pdf_value.h"
#include "support/test_support.h"
#include "unit/forms/field_test_values.h"

namespace forms_test {
namespace {

std::unique_ptr<FieldHolder> Child(int number, int parent) {
  return std::make_unique<FieldHolder>(
      test_support::ParseValue("<< /Parent " + Ref(parent) + " /T (k) >>"), number, 1);
}

TEST(FieldChildIndex, SlotsAndFiledNumbersAgreeBeforeAndAfterTheTable) {
  struct Case {
    const char* what;
    int before;  // children added before a slot is asked for
    int after;   // children added after
  };
  const Case cases[] = {
      {"none", 0, 0},
      {"all before", 5000, 0},
      {"some before, some after", 3000, 2500},
      {"all after the first ask", 0, 4000},
  };
  for (const Case& c : cases) {
    FieldLists lists;
    // Numbers spread over blocks, not in order.
    auto numberOf = [](int i) { return Tagged(1 + (i * 7919) % 20011); };
    for (int i = 0; i < c.before; ++i) lists.AddChild(Child(numberOf(i), 50000));
    for (int i = 0; i < c.before; ++i) ASSERT_TRUE(lists.Holds(numberOf(i))) << c.what;
    EXPECT_FALSE(lists.Holds(Tagged(60000))) << c.what;
    EXPECT_FALSE(lists.childSlotsIndexed) << c.what;
    // The first slot asked for makes the table.
    EXPECT_EQ(lists.ChildSlot(Tagged(60000)), SlotIndex::kNone) << c.what;
    EXPECT_TRUE(lists.childSlotsIndexed) << c.what;
    for (int i = c.before; i < c.before + c.after; ++i) lists.AddChild(Child(numberOf(i), 50000));
    for (int i = 0; i < c.before + c.after; ++i) {
      const int number = numberOf(i);
      ASSERT_TRUE(lists.Holds(number)) << c.what << " " << i;
      ASSERT_EQ(lists.ChildSlot(number), static_cast<size_t>(i)) << c.what << " " << i;
      ASSERT_EQ(lists.Lookup(number), lists.children[static_cast<size_t>(i)].get()) << c.what;
    }
    EXPECT_FALSE(lists.Holds(Tagged(60000))) << c.what;
    EXPECT_EQ(lists.Lookup(Tagged(60000)), nullptr) << c.what;
    // Cleared, the lists know no child and make the table again when asked.
    lists.Clear();
    EXPECT_FALSE(lists.childSlotsIndexed) << c.what;
    if (c.before + c.after > 0) {
      EXPECT_FALSE(lists.Holds(numberOf(0))) << c.what;
    }
    lists.AddChild(Child(Tagged(3), 2));
    EXPECT_TRUE(lists.Holds(Tagged(3))) << c.what;
    EXPECT_EQ(lists.ChildSlot(Tagged(3)), 0u) << c.what;
  }
}

}  // namespace
}  // namespace forms_test
