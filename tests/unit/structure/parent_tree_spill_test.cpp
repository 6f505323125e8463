// A parent tree too large for the spill files' memory blocks: entries read
// back from disk must come out as they went in, in key order, the first of
// a key given twice kept.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "pdf/structure/parent_tree.h"
#include "unit/structure/structure_fixture.h"

namespace {

using structure_test::Flat;
using structure_test::StructureTest;
using structure_test::T;

// The text of the pairs of every leaf, in the order the root lists them.
std::string AllPairs(std::map<int, std::string>& objects, int root) {
  std::string pairs;
  const std::string body = Flat(objects[root - T]);
  size_t at = 0;
  while ((at = body.find(" 0 R", at)) != std::string::npos) {
    size_t begin = body.rfind(' ', at - 1) + 1;
    std::string leaf = Flat(objects[std::stoi(body.substr(begin, at - begin))]);
    size_t nums = leaf.find("/Nums [ ");
    if (nums != std::string::npos) pairs += leaf.substr(nums + 8, leaf.size() - nums - 8 - 5);
    at += 4;
  }
  return pairs;
}

std::string Value(int key) {
  if (key % 3 == 0) return std::to_string(key + 1) + " 0 R ";
  std::string text = "[ ";
  for (int i = 0; i < key % 5; ++i) text += i == 2 ? "null " : std::to_string(key + i) + " 0 R ";
  return text + "] ";
}

void AddKey(ParentTree& tree, int key, int shift = 0) {
  if (key % 3 == 0) {
    tree.AddSingle(key, T + key + 1 + shift);
    return;
  }
  std::vector<int> elements;
  for (int i = 0; i < key % 5; ++i) elements.push_back(i == 2 ? 0 : T + key + i + shift);
  tree.AddArray(key, elements);
}

TEST_F(StructureTest, ALargeParentTreeComesBackFromItsSpillFiles) {
  constexpr int kKeys = 30000;
  struct Case {
    const char* name;
    bool reversed;
  };
  for (const Case& c : {Case{"rising", false}, Case{"falling, keys twice", true}}) {
    SCOPED_TRACE(c.name);
    ParentTree tree;
    for (int n = 0; n < kKeys; ++n) AddKey(tree, c.reversed ? kKeys - 1 - n : n);
    // A later entry for a key already given loses to the first.
    if (c.reversed)
      for (int key = 0; key < kKeys; key += 7) AddKey(tree, key, 1000000);
    int root = 0;
    std::map<int, std::string> objects = WriteTree(tree, &root);
    ASSERT_GT(root, T);
    std::string expected;
    for (int key = 0; key < kKeys; ++key) expected += std::to_string(key) + " " + Value(key);
    EXPECT_EQ(AllPairs(objects, root), expected);
    EXPECT_TRUE(tree.empty());
  }
}

}  // namespace
