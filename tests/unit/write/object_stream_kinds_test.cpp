// What parts the objects of an object stream when they are sorted: the kind
// an object begins with, not what follows it. Objects of one kind that
// differ further on keep the order begun, which is the order of their
// numbers, so that their rows of the cross-reference stream run on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/write/object_stream_writer.h"

namespace {

std::vector<int> SortedNumbers(const std::vector<std::string>& objects) {
  ObjectStreamWriter group;
  for (size_t i = 0; i < objects.size(); ++i) {
    group.Begin(10 + static_cast<int>(i));
    group.body() += objects[i];
  }
  group.SortAlike();
  std::vector<int> numbers;
  for (int place = 0; place < group.count(); ++place) numbers.push_back(group.numberAt(place));
  return numbers;
}

TEST(ObjectStreamKinds, TightObjectsOfOneKindKeepTheOrderBegun) {
  // Structure elements whose roles and kids differ: one kind.
  EXPECT_EQ(SortedNumbers({"<</Type/StructElem/S/P/P 5 0 R/K[1 2]>>",
                           "<</Type/StructElem/S/Figure/P 5 0 R/K 3>>",
                           "<</Type/StructElem/S/Link/P 5 0 R/K<</Type/OBJR/Obj 9 0 R>>>>",
                           "<</Type/StructElem/S/P/P 5 0 R/K[4]>>"}),
            (std::vector<int>{10, 11, 12, 13}));
  // Kinds still part.
  EXPECT_EQ(SortedNumbers({"<</Type/Page/Parent 3 0 R>>", "<</Title(a)/Parent 9 0 R>>",
                           "<</Type/Page/Parent 3 0 R/Rotate 90>>", "<</Title(b)/Parent 9 0 R>>"}),
            (std::vector<int>{11, 13, 10, 12}));
}

}  // namespace
