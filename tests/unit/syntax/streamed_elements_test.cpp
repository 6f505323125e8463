// The blocks a streamed array keeps its elements in: every element comes
// back at its index and in order across block ends, and a parse of a long
// /Nums hands over all of its elements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/syntax/streamed_array.h"
#include "unit/syntax/syntax_fakes.h"

namespace {

using Elements = StreamedArray::Elements;

TEST(StreamedElements, EveryElementComesBackAtItsIndexAcrossBlockEnds) {
  const size_t block = Elements::kBlock;
  for (size_t count : {size_t{0}, size_t{1}, block - 1, block, block + 1, 3 * block + 7}) {
    SCOPED_TRACE(count);
    Elements elements;
    for (size_t i = 0; i < count; ++i)
      elements.push_back({static_cast<int32_t>(i * 3 - 5), i % 2 == 1});
    ASSERT_EQ(elements.size(), count);
    EXPECT_EQ(elements.empty(), count == 0);
    for (size_t i = 0; i < count; ++i) {
      EXPECT_EQ(elements[i].number, static_cast<int32_t>(i * 3 - 5));
      EXPECT_EQ(elements[i].reference, i % 2 == 1);
    }
    size_t walked = 0;
    for (const StreamedArray::Element& e : elements) {
      EXPECT_EQ(e.number, elements[walked].number);
      ++walked;
    }
    EXPECT_EQ(walked, count);
    elements.clear();
    EXPECT_TRUE(elements.empty());
    elements.push_back({42, true});
    EXPECT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements[0].number, 42);
  }
}

TEST(StreamedElements, ALongNumsIsTakenWholeAndTheSinkStartsAfreshAfterIt) {
  // Pairs past two blocks' worth, each key with a reference.
  const int pairs = static_cast<int>(Elements::kBlock) + 100;
  std::string object = "1 0 obj\n<< /Nums [";
  for (int i = 0; i < pairs; ++i)
    object += std::to_string(i) + " " + std::to_string(i + 10) + " 0 R ";
  object += "] >>\nendobj\n2 0 obj\n<< /Nums [7 8] >>\nendobj\n";
  FakeDocument document(object, 4093);
  StreamedArray sink("/Nums");
  ASSERT_EQ(document.Parse(1), 1);
  Elements taken = sink.TakeElements();
  ASSERT_EQ(taken.size(), static_cast<size_t>(2 * pairs));
  for (int i = 0; i < pairs; ++i) {
    const StreamedArray::Element& key = taken[static_cast<size_t>(2 * i)];
    const StreamedArray::Element& value = taken[static_cast<size_t>(2 * i + 1)];
    ASSERT_EQ(key.number, i);
    ASSERT_FALSE(key.reference);
    ASSERT_EQ(value.number, i + 10);
    ASSERT_TRUE(value.reference);
  }
  EXPECT_EQ(document.root()->Get("/Nums")->ElementCount(), 0);
  ASSERT_EQ(document.Parse(2), 2);
  ASSERT_EQ(sink.elements().size(), 2u);
  EXPECT_EQ(sink.elements()[0].number, 7);
  EXPECT_EQ(sink.elements()[1].number, 8);
}

}  // namespace
