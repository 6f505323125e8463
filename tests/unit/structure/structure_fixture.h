// Helpers of the structure tests: bodies matched across their line breaks,
// and trees written into a fresh output in a scratch directory.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "pdf/write/pdf_output.h"
#include "support/test_support.h"

namespace structure_test {

constexpr int T = TokenWriter::kTagged;

// A body with its line breaks made blanks, for matching across them.
inline std::string Flat(std::string body) {
  std::string flat;
  for (char c : body) {
    if (c == '\n') continue;
    flat += c == '\r' ? ' ' : c;
  }
  return flat;
}

class StructureTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_scratch.ok()); }
  std::string PathOf(const std::string& name) const { return m_scratch.Path(name); }

  // Writes a tree into a fresh output; returns the objects written.
  template <typename Tree>
  std::map<int, std::string> WriteTree(Tree& tree, int* root) {
    PdfOutput out;
    EXPECT_TRUE(out.Create(PathOf("tree.pdf").c_str()));
    *root = tree.Write(out);
    out.Close();
    return test_support::ObjectBodies(test_support::ReadFile(PathOf("tree.pdf")));
  }

  test_support::ScratchDir m_scratch{"structure"};
};

}  // namespace structure_test
