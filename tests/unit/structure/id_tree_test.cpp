// The ID tree as it is written.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "pdf/structure/id_tree.h"
#include "unit/structure/structure_fixture.h"

namespace {

using structure_test::Flat;
using structure_test::StructureTest;
using structure_test::T;
using test_support::ParseValue;

// Adds identifiers out of order, one of them twice, and checks the /Names array written: unsigned
// byte order puts B (0x42) before a (0x61) and 0xff last, and b still leads to object 5, not 7.
TEST_F(StructureTest, TheIdTreeKeepsTheFirstElementOfAnIdentifier) {
  IdTree ids;
  ids.Add("b", T + 5);
  ids.Add("a", T + 6);
  ids.Add("b", T + 7);
  ids.Add(std::string("\xff", 1), T + 8);  // bytes order unsigned
  ids.Add("B", T + 9);
  int root = 0;
  std::map<int, std::string> objects = WriteTree(ids, &root);
  EXPECT_EQ(Flat(objects[root - T]),
            "<< /Names [ (B) 9 0 R (a) 6 0 R (b) 5 0 R (\xff) 8 0 R ] >> ");
}

}  // namespace
