/*
 * Checks that taking elements out of an array value, by predicate or by reference number, leaves
 * both the sibling links and the stored count right. Arrays are built through ElementAppender and
 * read back by following the links, so contents and count are checked apart from each other. Each
 * test builds its own values, and the cases that share a table get a fresh array per round.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pdf/syntax/pdf_value.h"

namespace {

std::unique_ptr<PdfValue> Integers(const std::vector<int>& values) {
  std::unique_ptr<PdfValue> array = PdfValue::MakeArray();
  ElementAppender append(*array);
  for (int v : values) append.Append(PdfValue::MakeInteger(v));
  return array;
}

std::vector<int> Numbers(const PdfValue& array) {
  std::vector<int> numbers;
  // Follows the links and ignores the stored count, so a wrong count cannot hide a lost or
  // leftover element.
  for (const PdfValue* e = array.FirstElement(); e; e = e->NextSibling())
    numbers.push_back(e->number);
  return numbers;
}

TEST(RemoveElementsIf, RemovesWhereThePredicateHoldsAndCountsWhatIsLeft) {
  struct Case {
    const char* what;
    std::function<bool(int)> remove;
    std::vector<int> left;
  };
  // The cases differ in which links must be rejoined: "a run" drops 2, 3 and 4 together, so 1 must
  // link straight to 5, while "apart" drops head, middle and tail in one pass.
  const std::vector<Case> cases = {
      {"head", [](int v) { return v == 1; }, {2, 3, 4, 5}},
      {"middle", [](int v) { return v == 3; }, {1, 2, 4, 5}},
      {"tail", [](int v) { return v == 5; }, {1, 2, 3, 4}},
      {"a run", [](int v) { return v >= 2 && v <= 4; }, {1, 5}},
      {"apart", [](int v) { return v % 2 == 1; }, {2, 4}},
      {"all", [](int) { return true; }, {}},
      {"none", [](int) { return false; }, {1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<PdfValue> array = Integers({1, 2, 3, 4, 5});
    const int removed =
        array->RemoveElementsIf([&](const PdfValue& e) { return c.remove(e.number); });
    EXPECT_EQ(Numbers(*array), c.left) << c.what;
    EXPECT_EQ(array->ElementCount(), static_cast<int>(c.left.size())) << c.what;
    // The return value is the number removed, not the number left: "apart" keeps 2 of 5, so it
    // returns 3.
    EXPECT_EQ(removed, 5 - static_cast<int>(c.left.size())) << c.what;
    // The chain ends where it should: appending goes behind the last one left.
    ElementAppender(*array).Append(PdfValue::MakeInteger(9));
    std::vector<int> appended = c.left;
    appended.push_back(9);
    EXPECT_EQ(Numbers(*array), appended) << c.what;
    EXPECT_EQ(array->ElementCount(), static_cast<int>(appended.size())) << c.what;
  }
}

TEST(RemoveElementsIf, SeesEachElementOnceInOrderStillLinkedToTheNext) {
  std::unique_ptr<PdfValue> array = Integers({1, 2, 3, 4});
  // 0 can stand for "none" because the elements start at 1. The pair {2, 3} shows that 2 is still
  // linked while the predicate decides to remove it.
  std::vector<std::pair<int, int>> seen;  // element, the one behind it (0: none)
  array->RemoveElementsIf([&](const PdfValue& e) {
    seen.emplace_back(e.number, e.NextSibling() ? e.NextSibling()->number : 0);
    return e.number % 2 == 0;
  });
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 2}, {2, 3}, {3, 4}, {4, 0}}));
  EXPECT_EQ(Numbers(*array), (std::vector<int>{1, 3}));
}

TEST(RemoveElementsIf, CountIsRightAfterwardsEvenWhenItWasNotBefore) {
  std::unique_ptr<PdfValue> array = Integers({1, 2, 3});
  // Three elements with a stated count of 7: subtracting the one removed would give 6, so the
  // expected 2 requires counting what is left.
  array->number = 7;
  array->RemoveElementsIf([](const PdfValue& e) { return e.number == 2; });
  EXPECT_EQ(array->ElementCount(), 2);
  EXPECT_EQ(Numbers(*array), (std::vector<int>{1, 3}));
}

TEST(RemoveElementsIf, LeavesValuesThatAreNoArraysAlone) {
  std::unique_ptr<PdfValue> dict = PdfValue::MakeDictionary();
  dict->SetEntry("/A", PdfValue::MakeInteger(1));
  int calls = 0;
  // Returns true on each call, so a dictionary entry wrongly visited would be both counted and
  // removed.
  EXPECT_EQ(dict->RemoveElementsIf([&](const PdfValue&) { return ++calls > 0; }), 0);
  EXPECT_EQ(calls, 0);
  ASSERT_NE(dict->Get("/A"), nullptr);

  std::unique_ptr<PdfValue> empty = PdfValue::MakeArray();
  EXPECT_EQ(empty->RemoveElementsIf([](const PdfValue&) { return true; }), 0);
  EXPECT_EQ(empty->ElementCount(), 0);
  EXPECT_EQ(empty->FirstElement(), nullptr);
}

TEST(RemoveReference, RemovesTheFirstReferenceToTheNumberOnly) {
  std::unique_ptr<PdfValue> array = PdfValue::MakeArray();
  ElementAppender append(*array);
  append.Append(PdfValue::MakeInteger(5));    // an integer, not a reference
  append.Append(PdfValue::MakeReference(5));  // this one goes
  append.Append(PdfValue::MakeReference(6));
  append.Append(PdfValue::MakeReference(5));  // a second reference stays
  EXPECT_TRUE(array->RemoveReference(5));
  // The kind is kept beside the number because numbers alone would read 5, 6, 5 even if the
  // integer had been removed instead of the reference.
  std::vector<std::pair<ValueKind, int>> left;
  for (const PdfValue* e = array->FirstElement(); e; e = e->NextSibling())
    left.emplace_back(e->kind, e->number);
  EXPECT_EQ(left,
            (std::vector<std::pair<ValueKind, int>>{
                {ValueKind::Integer, 5}, {ValueKind::Reference, 6}, {ValueKind::Reference, 5}}));
  EXPECT_EQ(array->ElementCount(), 3);
  // Without a matching reference the result is false and the array keeps its three elements.
  EXPECT_FALSE(array->RemoveReference(7));
  EXPECT_EQ(array->ElementCount(), 3);
}

}  // namespace
