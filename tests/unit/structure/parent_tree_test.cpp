// The parent tree as it is written: one node for a few keys, leaves with
// their limits for more, nothing for none.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "pdf/structure/id_tree.h"
#include "pdf/structure/parent_tree.h"
#include "unit/structure/structure_fixture.h"

namespace {

using structure_test::Flat;
using structure_test::StructureTest;
using structure_test::T;
using test_support::ParseValue;

// Fills parent trees, writes them through WriteTree and matches the resulting objects as text.
// Keys come out in rising order whatever order they were added in, a 0 inside an array is written
// as null, and an array without elements still keeps its key. Write hands back a tagged number, so
// T is subtracted to find the root's body.
TEST_F(StructureTest, AParentTreeOfAFewKeysIsOneNodeInKeyOrder) {
  ParentTree tree;
  tree.AddArray(4, {T + 20, 0, T + 21});
  tree.AddSingle(2, T + 30);
  tree.AddArray(4, {T + 99});  // a key given twice keeps its first entry
  tree.AddArray(3, {});
  int root = 0;
  std::map<int, std::string> objects = WriteTree(tree, &root);
  ASSERT_GT(root, T);
  EXPECT_EQ(Flat(objects[root - T]), "<< /Nums [ 2 30 0 R 3 [ ] 4 [ 20 0 R null 21 0 R ] ] >> ");
  EXPECT_TRUE(tree.empty());
}

// The 41 entries are split into leaves of 20 and 21: keys 0 to 38 lead to objects 100 to 119, keys
// 40 to 80 to objects 120 to 140.
TEST_F(StructureTest, ALargerParentTreeHasLeavesWithTheirLimits) {
  ParentTree tree;
  for (int key = 0; key < 41; ++key) tree.AddSingle(key * 2, T + 100 + key);
  int root = 0;
  std::map<int, std::string> objects = WriteTree(tree, &root);
  std::smatch kids;
  std::string body = Flat(objects[root - T]);
  ASSERT_TRUE(
      std::regex_match(body, kids, std::regex("<< /Kids \\[ (\\d+) 0 R (\\d+) 0 R \\] >> ")))
      << body;
  std::string first = Flat(objects[std::stoi(kids[1])]);
  std::string second = Flat(objects[std::stoi(kids[2])]);
  EXPECT_EQ(first.rfind("<< /Limits [ 0 38 ] /Nums [ 0 100 0 R 2 101 0 R ", 0), 0u) << first;
  EXPECT_EQ(second.rfind("<< /Limits [ 40 80 ] /Nums [ 40 120 0 R ", 0), 0u) << second;
  EXPECT_NE(second.find("80 140 0 R ] >>"), std::string::npos) << second;
}

TEST_F(StructureTest, EmptyTreesWriteNothing) {
  ParentTree tree;
  IdTree ids;
  // Starts at -1 so that the 0 expected below must come from Write itself.
  int root = -1;
  for (const auto& [number, body] : WriteTree(tree, &root))
    EXPECT_EQ(body.find("/Nums"), std::string::npos) << body;
  EXPECT_EQ(root, 0);
  for (const auto& [number, body] : WriteTree(ids, &root))
    EXPECT_EQ(body.find("/Names"), std::string::npos) << body;
  EXPECT_EQ(root, 0);
}

}  // namespace
