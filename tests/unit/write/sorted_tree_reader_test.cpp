// The one reader of name and number trees: the walk over every pair, the
// search for one key, and the shapes of damaged trees it must survive.
#include "pdf/write/sorted_tree_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/dyn_string.h"
#include "pdf/write/pdf_input.h"
#include "support/test_support.h"

namespace {

using test_support::BuildPdf;
using test_support::ScratchDir;

// One damaged or sound tree with what both ways of reading it should give. The two can differ: a
// walk visits pairs that a search skips because they lie outside their node's /Limits.
struct TreeCase {
  const char* name;
  SortedTreeReader::Kind kind;
  // Objects 2 onward (the tree's root is object 2); object 1 is the catalog.
  std::vector<std::string> objects;
  // Every pair in order, "key=value" separated by spaces.
  const char* pairs;
  // Keys to find ("" for none) and what each gives ("-" when not found).
  std::vector<std::pair<std::string, std::string>> finds;
};

// A chain of `levels` nodes below the root, each the only kid of the one
// before, and a leaf with one pair at the end of it.
std::vector<std::string> Chain(int levels) {
  // Element i becomes object i + 2, so its kid is object i + 3. Chain(2) gives 2 to 3 to 4, with
  // the leaf in object 4, two steps below the root.
  std::vector<std::string> objects;
  for (int i = 0; i < levels; ++i)
    objects.push_back("<< /Kids [" + std::to_string(3 + i) + " 0 R] >>");
  objects.push_back("<< /Names [(deep) 1] >>");
  return objects;
}

// References get an "R" suffix, so a pair pointing to object 6 reads "6R" and cannot be mistaken
// for the integer 6.
std::string ValueText(const PdfValue& value) {
  if (value.kind == ValueKind::Reference) return std::to_string(value.number) + "R";
  if (value.kind == ValueKind::Integer) return std::to_string(value.number);
  return std::string(value.text.view());
}

// Each tree is turned into a real file and opened as an input, so references, loops and shared
// kids are resolved as they would be in a document.
class SortedTreeReaderTest : public ::testing::Test {
 protected:
  // The catalog goes in first as object 1, which makes the tree's first element object 2, the root
  // the tests name. The previous input is closed first because the table test opens one file after
  // another.
  void Open(const std::vector<std::string>& tree) {
    std::vector<std::string> objects{"<< /Type /Catalog >>"};
    objects.insert(objects.end(), tree.begin(), tree.end());
    input.Close();
    ASSERT_TRUE(input.Open(dir.Write("tree.pdf", BuildPdf(objects)).c_str()));
  }
  void TearDown() override { input.Close(); }

  // Name keys go through KeyBytes, so hex and octal spellings compare as the same bytes:
  // <48657861> comes out as "Hexa". A key that cannot be decoded shows as "?".
  std::string KeyText(SortedTreeReader& reader, SortedTreeReader::Kind kind, PdfValue& key) {
    if (kind == SortedTreeReader::Kind::Numbers) return ValueText(key);
    DynString bytes;
    return reader.KeyBytes(key, bytes) ? std::string(bytes.view()) : "?";
  }

  ScratchDir dir{"tree-reader"};
  PDFInput input;
};

TEST_F(SortedTreeReaderTest, WalksAndFindsInTreesOfEveryShape) {
  using Kind = SortedTreeReader::Kind;
  // Besides sound trees, the table holds loops, shared kids, wrong types, a key without its value
  // and too much depth. For these the reader must give the pairs it can reach rather than fail;
  // the chain one step past kMaxDepth gives none.
  std::vector<TreeCase> cases = {
      {"flat /Names",
       Kind::Names,
       {"<< /Names [(a) 1 (b) 2 (c) 3] >>"},
       "a=1 b=2 c=3",
       {{"b", "2"}, {"d", "-"}, {"", "-"}}},
      {"/Kids with /Limits",
       Kind::Names,
       {"<< /Kids [3 0 R 4 0 R] >>", "<< /Limits [(a) (b)] /Names [(a) 1 (b) 2] >>",
        // (z) lies outside the node's limits: the walk lists it, a search
        // never looks there.
        "<< /Limits [(c) (d)] /Names [(c) 3 (d) 4 (z) 5] >>"},
       "a=1 b=2 c=3 d=4 z=5",
       {{"a", "1"}, {"d", "4"}, {"bb", "-"}, {"z", "-"}}},
      {"keys, limits and arrays as objects of their own",
       Kind::Names,
       {"<< /Kids 3 0 R >>", "[4 0 R]", "<< /Limits 5 0 R /Names 6 0 R >>", "[7 0 R (m)]",
        "[7 0 R 8]", "(Hexa)"},
       "Hexa=8",
       {{"Hexa", "8"}}},
      {"spellings of one key",
       Kind::Names,
       {"<< /Names [<48657861> 1 (\\101\\102) 2] >>"},
       "Hexa=1 AB=2",
       {{"Hexa", "1"}, {"AB", "2"}}},
      {"limits compare as unsigned bytes",
       Kind::Names,
       {"<< /Kids [3 0 R] >>", "<< /Limits [(a) <E9>] /Names [(a) 1 <E9> 2] >>"},
       "a=1 \xE9=2",
       {{"\xE9", "2"}}},
      {"a loop and a shared kid are read once",
       Kind::Names,
       {"<< /Kids [3 0 R 3 0 R] >>", "<< /Kids [2 0 R 3 0 R 4 0 R] >>", "<< /Names [(x) 1] >>"},
       "x=1",
       {{"x", "1"}, {"y", "-"}}},
      {"a kid given directly",
       Kind::Names,
       {"<< /Kids [<< /Names [(a) 1] >>] >>"},
       "a=1",
       {{"a", "1"}}},
      {"/Names that is no array, pairs before kids",
       Kind::Names,
       {"<< /Names (oops) /Kids [3 0 R] >>", "<< /Names [(b) 2] /Kids [4 0 R] >>",
        "<< /Names [(a) 1] >>"},
       "b=2 a=1",
       {{"a", "1"}}},
      {"a key without its value ends the node",
       Kind::Names,
       {"<< /Names [(a) 1 (b)] >>"},
       "a=1",
       {{"b", "-"}}},
      {"no tree at all", Kind::Names, {"(not a node)"}, "", {{"a", "-"}}},
      {"deep as allowed",
       Kind::Names,
       Chain(SortedTreeReader::kMaxDepth),
       "deep=1",
       {{"deep", "1"}}},
      {"too deep", Kind::Names, Chain(SortedTreeReader::kMaxDepth + 1), "", {{"deep", "-"}}},
      {"number tree",
       Kind::Numbers,
       {"<< /Kids [3 0 R 4 0 R] >>", "<< /Limits [0 5] /Nums [0 10 5 11] >>",
        "<< /Limits [10 20] /Nums [10 12 20 6 0 R] >>", "[1 2]"},
       "0=10 5=11 10=12 20=6R",
       {{"10", "12"}, {"20", "6R"}, {"7", "-"}, {"30", "-"}}},
      {"number tree with /Names too",
       Kind::Numbers,
       {"<< /Names [(a) 1] /Nums [3 4] >>"},
       "3=4",
       {{"3", "4"}}},
  };
  for (const TreeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.objects);
    // A fresh reader for each case, used for the walk and then for the searches, so a walk must
    // not leave behind state that spoils a later Find.
    SortedTreeReader reader(input, c.kind, Hold::Transient);
    std::string pairs;
    reader.ForEach(2, [&](PdfValue& key, PdfValue& value) {
      if (!pairs.empty()) pairs += ' ';
      pairs += KeyText(reader, c.kind, key) + "=" + ValueText(value);
      return true;
    });
    EXPECT_EQ(pairs, c.pairs);
    for (const auto& [key, expected] : c.finds) {
      SCOPED_TRACE("find " + key);
      // Stays "-" unless the visitor is called, which is how a key that is not found shows up.
      std::string found = "-";
      auto take = [&](PdfValue&, PdfValue& value) {
        found = ValueText(value);
        // Returning false here does not turn into a miss: the result of Find says whether the key
        // was there, as the check on hit confirms.
        return false;
      };
      std::unique_ptr<PdfValue> root = PdfValue::MakeReference(2);
      // The key's type selects the overload: bytes for a name tree, a long long for a number tree.
      // Unlike ForEach, which is given the object number, Find starts from a value, here a
      // reference to the root.
      bool hit = c.kind == SortedTreeReader::Kind::Names
                     ? reader.Find(root.get(), key, take)
                     : reader.Find(root.get(), key.empty() ? -1LL : std::stoll(key), take);
      EXPECT_EQ(found, expected);
      EXPECT_EQ(hit, expected != "-");
    }
  }
}

TEST_F(SortedTreeReaderTest, AVisitThatReturnsFalseEndsTheWalk) {
  Open({"<< /Kids [3 0 R 4 0 R] >>", "<< /Names [(a) 1 (b) 2] >>", "<< /Names [(c) 3] >>"});
  SortedTreeReader reader(input, SortedTreeReader::Kind::Names, Hold::Transient);
  int visited = 0;
  // The visitor returns true for (a) and false for (b), so the second node with (c) is not visited
  // and ForEach itself reports false.
  EXPECT_FALSE(reader.ForEach(2, [&](PdfValue&, PdfValue&) { return ++visited < 2; }));
  EXPECT_EQ(visited, 2);
  // A walk starts afresh: what the last one saw is not taken for a loop.
  visited = 0;
  // The same reader again, now with a visitor that keeps returning true. If the nodes seen last
  // time were still remembered, the root would pass for a loop and the count would be 0.
  EXPECT_TRUE(reader.ForEach(2, [&](PdfValue&, PdfValue&) { return ++visited > 0; }));
  EXPECT_EQ(visited, 3);
}

TEST_F(SortedTreeReaderTest, TheModeSaysWhetherNodesAreKept) {
  // The pair array is an object of its own, so the test covers referenced arrays as well as the
  // nodes.
  Open({"<< /Kids [3 0 R] >>", "<< /Names 4 0 R >>", "[(a) 1]"});
  auto walk = [&](Hold mode) {
    SortedTreeReader reader(input, SortedTreeReader::Kind::Names, mode);
    reader.ForEach(2, [](PdfValue&, PdfValue&) { return true; });
  };
  // Transient has to come first: objects kept by the other mode would stay in the cache and make
  // this check fail.
  walk(Hold::Transient);
  for (int n : {2, 3, 4}) EXPECT_EQ(input.Cached(n), nullptr) << n;
  walk(Hold::Keep);
  for (int n : {2, 3, 4}) EXPECT_NE(input.Cached(n), nullptr) << n;
}

}  // namespace
