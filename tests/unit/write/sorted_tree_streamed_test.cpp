// A walk over a number tree read afresh takes the leading integers and
// references of each node's /Nums as they are parsed: the pairs it hands
// over must be those of a walk that reads whole nodes, whatever the nodes
// hold and however they are damaged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/write/pdf_input.h"
#include "pdf/write/sorted_tree_reader.h"
#include "support/test_support.h"

namespace {

using test_support::BuildPdf;
using test_support::ScratchDir;

std::string ValueText(const PdfValue& value) {
  switch (value.kind) {
    case ValueKind::Reference:
      return std::to_string(value.number) + "R";
    case ValueKind::Integer:
      return std::to_string(value.number);
    case ValueKind::Array:
      return "[" + std::to_string(value.ElementCount()) + "]";
    case ValueKind::Dictionary:
      return "<<>>";
    default:
      return std::string(value.text.view());
  }
}

struct NumsCase {
  const char* name;
  // Objects 2 onward; the tree's root is object 2.
  std::vector<std::string> objects;
  // Null where only the agreement of the two walks is checked.
  const char* pairs;
};

TEST(SortedTreeStreamed, AfreshGivesThePairsOfWholeNodes) {
  const std::vector<NumsCase> cases = {
      {"references", {"<< /Nums [0 10 0 R 1 11 0 R 2 12 0 R] >>"}, "0=10R 1=11R 2=12R"},
      {"direct arrays among references",
       {"<< /Nums [0 10 0 R 1 [12 0 R 13 0 R] 2 14 0 R 3 [] 4 15 0 R] >>"},
       "0=10R 1=[2] 2=14R 3=[0] 4=15R"},
      {"a key streamed, its value a dictionary",
       {"<< /Nums [0 << /K [1 (]) ] >> 1 (a[b) 2 3] >>"},
       "0=<<>> 1=(a[b) 2=3"},
      {"a key without its value", {"<< /Nums [0 1 0 R 2] >>"}, "0=1R"},
      {"kids of kids, pairs before kids",
       {"<< /Kids [3 0 R 4 0 R] /Nums [9 9 0 R] >>", "<< /Nums [0 5 0 R 1 6 0 R] >>",
        "<< /Kids [5 0 R] >>", "<< /Limits [7 8] /Nums [7 7 0 R 8 [1]] >>"},
       "9=9R 0=5R 1=6R 7=7R 8=[1]"},
      {"/Nums of its own object", {"<< /Nums 3 0 R >>", "[0 4 0 R 1 5 0 R]"}, "0=4R 1=5R"},
      {"a key twice in a node", {"<< /Nums [1 2] /Nums [3 4 0 R] >>"}, "3=4R"},
      {"a node damaged behind its pairs", {"<< /Nums [0 1 0 R 2 3 0 R] /K (open"}, "0=1R 2=3R"},
      // The parse runs on through the file's tail: only the agreement counts.
      {"a node that ends inside its pairs", {"<< /Nums [0 1 0 R 2 3 0 R >>"}, nullptr},
      {"a number out of range", {"<< /Nums [0 99999999999 1 2 0 R] >>"}, "0=99999999999 1=2R"},
      {"a loop",
       {"<< /Kids [3 0 R] /Nums [0 1 0 R] >>", "<< /Kids [2 0 R] /Nums [1 2] >>"},
       "0=1R 1=2"},
  };
  ScratchDir dir{"tree-streamed"};
  for (const NumsCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> objects{"<< /Type /Catalog >>"};
    objects.insert(objects.end(), c.objects.begin(), c.objects.end());
    PDFInput input;
    ASSERT_TRUE(input.Open(dir.Write("tree.pdf", BuildPdf(objects)).c_str()));
    auto walk = [&](Hold mode) {
      SortedTreeReader reader(input, SortedTreeReader::Kind::Numbers, mode);
      std::string pairs;
      reader.ForEach(2, [&](PdfValue& key, PdfValue& value) {
        if (!pairs.empty()) pairs += ' ';
        pairs += ValueText(key) + "=" + ValueText(value);
        return true;
      });
      return pairs;
    };
    const std::string whole = walk(Hold::Transient);
    EXPECT_EQ(walk(Hold::Fresh), whole);
    if (c.pairs) {
      EXPECT_EQ(whole, c.pairs);
    }
    input.Close();
  }
}

TEST(SortedTreeStreamed, AVisitThatReturnsFalseEndsTheWalkInsideStreamedPairs) {
  ScratchDir dir{"tree-streamed-stop"};
  PDFInput input;
  ASSERT_TRUE(input.Open(
      dir.Write("tree.pdf", BuildPdf({"<< /Type /Catalog >>", "<< /Nums [0 1 2 3 4 5] >>"}))
          .c_str()));
  SortedTreeReader reader(input, SortedTreeReader::Kind::Numbers, Hold::Fresh);
  std::vector<int> keys;
  EXPECT_FALSE(reader.ForEach(2, [&](PdfValue& key, PdfValue&) {
    keys.push_back(key.number);
    return keys.size() < 2;
  }));
  EXPECT_EQ(keys, (std::vector<int>{0, 2}));
  input.Close();
}

}  // namespace
