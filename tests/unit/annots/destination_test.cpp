// Reading destinations of an input, the raw-text name-tree search and the
// view box of link destinations.
#include <string>
#include <vector>

#include "base/diag.h"
#include "pdf/annots/destination.h"
#include "support/robust_fixture.h"
#include "unit/outlines/outline_fixture.h"

namespace {

// Pages 3, 4, 5 (indices 0..2); 6 a font; 7 an integer page number for
// remote destinations; 8 a destination array; 9 a destination dictionary;
// 10..13 the /Names /Dests tree.
std::vector<std::string> DestDocument() {
  return DocumentObjects(
      3, "/Names << /Dests 10 0 R >>",
      {
          "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
          "4",
          "[4 0 R /FitH 500]",
          "<< /D [5 0 R /Fit] >>",
          // Both /Kids and /Names: only the kids count; the third kid loops.
          "<< /Limits [(B) (Z)] /Kids [11 0 R 12 0 R 10 0 R] /Names [(Root) [3 0 R /Fit]] >>",
          "<< /Limits [(B) (D)] /Names [(Bravo) [4 0 R /XYZ 1 2 3] (Charlie) 9 0 R] >>",
          "<< /Limits [(E) (Z)] /Kids [13 0 R] >>",
          "<< /Names [(Echo) 8 0 R <48657861> [3 0 R /Fit] (Alpha) [3 0 R /Fit] (Lone)] >>",
      });
}

class DestinationTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    ASSERT_TRUE(input.Open(WritePdf("dests.pdf", DestDocument()).c_str()));
  }
  void TearDown() override {
    input.Close();
    ScratchTest::TearDown();
  }

  PDFInput input;
};

constexpr float S = Destination::kUnchanged;
constexpr int kFail = -99;

struct ParseCase {
  const char* text;
  bool allowNamed;
  bool remote;
  int view;  // kFail: Parse must fail
  int page;
  float left, top, zoom, right, bottom;
};

TEST_F(DestinationTest, ParsesExplicitIndirectAndNamedDestinations) {
  const ParseCase cases[] = {
      {"[4 0 R /XYZ null null null]", false, false, 0, 1, S, S, S, 0, 0},
      {"[4 0 R /XYZ]", false, false, 0, 1, 0, 0, 0, 0, 0},
      {"[5 0 R /XYZ 10 20.5 0]", false, false, 0, 2, 10, 20.5f, 0, 0, 0},
      {"[/Foo /Fit]", false, false, 1, 0, 0, 0, 0, 0, 0},
      {"[3 0 R /FitH 700.5]", false, false, 2, 0, 0, 700.5f, 0, 0, 0},
      {"[3 0 R /FitV 30]", false, false, 3, 0, 30, 0, 0, 0, 0},
      {"[5 0 R /FitR 10 20 300 400]", false, false, 4, 2, 10, 400, 0, 300, 20},
      {"[3 0 R /FitB]", false, false, 5, 0, 0, 0, 0, 0, 0},
      {"[3 0 R /FitBH 5]", false, false, 6, 0, 0, 5, 0, 0, 0},
      {"[3 0 R /FitBV 6]", false, false, 7, 0, 6, 0, 0, 0, 0},
      // A page object that is not in the page tree.
      {"[6 0 R /Fit]", false, false, 1, -1, 0, 0, 0, 0, 0},
      // Remote: the page operand is a page number, directly or indirectly.
      {"[3 /Fit]", false, true, 1, 3, 0, 0, 0, 0, 0},
      {"[7 0 R /Fit]", false, true, 1, 4, 0, 0, 0, 0, 0},
      // Through a reference, a dictionary's /D, or a name.
      {"8 0 R", false, false, 2, 1, 0, 500, 0, 0, 0},
      {"9 0 R", false, false, 1, 2, 0, 0, 0, 0, 0},
      {"<< /D [4 0 R /Fit] >>", false, false, 1, 1, 0, 0, 0, 0, 0},
      {"(Bravo)", true, false, 0, 1, 1, 2, 3, 0, 0},
      {"(Charlie)", true, false, 1, 2, 0, 0, 0, 0, 0},
      {"(Echo)", true, false, 2, 1, 0, 500, 0, 0, 0},
      // Failures.
      {"(Charlie)", false, false, kFail, 0, 0, 0, 0, 0, 0},
      {"(Nope)", true, false, kFail, 0, 0, 0, 0, 0, 0},
      {"[3 0 R]", false, false, kFail, 0, 0, 0, 0, 0, 0},
      {"[]", false, false, kFail, 0, 0, 0, 0, 0, 0},
      {"[3 0 R /fit]", false, false, kFail, 0, 0, 0, 0, 0, 0},
      {"[3 0 R (Fit)]", false, false, kFail, 0, 0, 0, 0, 0, 0},
      {"42", false, false, kFail, 0, 0, 0, 0, 0, 0},
      {"99 0 R", false, false, kFail, 0, 0, 0, 0, 0, 0},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.allowNamed ? " named" : "") +
                 (c.remote ? " remote" : ""));
    std::unique_ptr<PdfValue> value = ParseValue(c.text);
    Destination dest;
    bool ok = dest.Parse(value.get(), &input, c.allowNamed, c.remote);
    if (c.view == kFail) {
      EXPECT_FALSE(ok);
      continue;
    }
    ASSERT_TRUE(ok);
    EXPECT_EQ(dest.view, c.view);
    EXPECT_EQ(dest.page, c.page);
    EXPECT_FLOAT_EQ(dest.left, c.left);
    EXPECT_FLOAT_EQ(dest.top, c.top);
    EXPECT_FLOAT_EQ(dest.zoom, c.zoom);
    EXPECT_FLOAT_EQ(dest.right, c.right);
    EXPECT_FLOAT_EQ(dest.bottom, c.bottom);
  }
}

TEST_F(DestinationTest, FailureKeepsWhatWasReadBeforeAndNullFails) {
  std::unique_ptr<PdfValue> value = ParseValue("[5 0 R 700]");
  Destination dest;
  EXPECT_FALSE(dest.Parse(value.get(), &input, false, false));
  EXPECT_EQ(dest.page, 2);
  EXPECT_EQ(dest.view, Destination::kUnset);

  Destination none;
  EXPECT_FALSE(none.Parse(nullptr, &input, true, false));
  EXPECT_EQ(none.view, Destination::kUnset);
  EXPECT_EQ(none.page, 0);
  EXPECT_LE(Destination::kUnchanged, Destination::kUnsetLimit);
}

TEST_F(DestinationTest, SearchComparesDecodedKeysAndHonoursTreeShape) {
  auto found = [&](const char* name, int node = 0) -> std::string {
    PdfValue* value = SearchDestTree(name, &input, node);
    if (!value) return "none";
    std::string s;
    for (PdfValue* e = value->FirstElement(); e; e = e->NextSibling()) {
      if (!s.empty()) s += ' ';
      if (e->kind == ValueKind::Reference)
        s += std::to_string(e->number) + "R";
      else if (e->kind == ValueKind::Integer)
        s += std::to_string(e->number);
      else
        s += e->text.data();
    }
    return s;
  };
  EXPECT_EQ(found("(Bravo)"), "4R /XYZ 1 2 3");
  // A referenced dictionary gives its /D, a referenced array itself.
  EXPECT_EQ(found("(Charlie)"), "5R /Fit");
  EXPECT_EQ(found("(Echo)"), "4R /FitH 500");
  // A node's own pairs are read before its kids, as every tree reader does.
  EXPECT_EQ(found("(Root)"), "3R /Fit");
  // Below the root's low limit, although a leaf holds the key.
  EXPECT_EQ(found("(Alpha)"), "none");
  EXPECT_EQ(found("(Alpha)", 13), "3R /Fit");
  // Keys compare as decoded bytes: a hexadecimal key matches either spelling.
  EXPECT_EQ(found("<48657861>", 13), "3R /Fit");
  EXPECT_EQ(found("(Hexa)", 13), "3R /Fit");
  // A key without a value ends the search.
  EXPECT_EQ(found("(Lone)", 13), "none");
  // Not a tree node, no such object, no document.
  EXPECT_EQ(found("(Bravo)", 6), "none");
  EXPECT_EQ(found("(Bravo)", 400), "none");
  EXPECT_EQ(SearchDestTree("(Bravo)", nullptr, 0), nullptr);
}

using NameTreeTest = ScratchTest;

TEST_F(NameTreeTest, SearchWithoutTreeFindsNothing) {
  PDFInput plain;
  ASSERT_TRUE(plain.Open(WritePdf("plain.pdf", DocumentObjects(1, "")).c_str()));
  EXPECT_EQ(SearchDestTree("(A)", &plain, 0), nullptr);
  std::unique_ptr<PdfValue> name = ParseValue("(A)");
  Destination dest;
  EXPECT_FALSE(dest.Parse(name.get(), &plain, true, false));
  plain.Close();
}

// Trees that loop, share subtrees or nest very deeply end the search
// instead of recursing without end or for an exponential time.
TEST_F(NameTreeTest, HostileTreesEndTheSearch) {
  std::vector<std::string> extra;
  // Objects 4.. : a chain of 300 nodes, each the only kid of the one before.
  const int chainStart = 4, chainLength = 300;
  for (int i = 0; i < chainLength; ++i) {
    int kid = i + 1 < chainLength ? chainStart + i + 1 : chainStart;  // last loops to first
    extra.push_back("<< /Kids [" + std::to_string(kid) + " 0 R] >>");
  }
  // Then 60 levels of nodes that list their one kid twice.
  const int diamondStart = chainStart + chainLength;
  for (int i = 0; i < 60; ++i) {
    std::string kid = std::to_string(diamondStart + i + 1) + " 0 R";
    extra.push_back(i + 1 < 60 ? "<< /Kids [" + kid + " " + kid + "] >>"
                               : "<< /Names [(Other) [3 0 R /Fit]] >>");
  }
  PDFInput hostile;
  ASSERT_TRUE(hostile.Open(
      WritePdf("hostile.pdf", DocumentObjects(1, "/Names << /Dests 4 0 R >>", extra)).c_str()));
  EXPECT_EQ(SearchDestTree("(A)", &hostile, 0), nullptr);
  EXPECT_EQ(SearchDestTree("(A)", &hostile, diamondStart), nullptr);
  // Each node is searched once, and the shared leaf is still found.
  PdfValue* other = SearchDestTree("(Other)", &hostile, diamondStart);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->ElementCount(), 2);
  hostile.Close();
}

TEST(ViewBoxTest, ReadsTheViewsALinkKeeps) {
  struct Case {
    const char* text;
    bool ok;
    bool message;
    ViewBox box;
  };
  const Case cases[] = {
      {"[0 /FitR 10 20 300 400]", true, false, {{10, 20, 300, 400}}},
      {"[0 /FitR 10 20]", false, true, {{10, 20, 0, 0}}},
      {"[0 /FitH 700]", true, false, {{0, 700, 0, 0}}},
      {"[0 /FitH 700.5]", false, true, {}},
      {"[0 /FitH]", false, true, {}},
      {"[0 /XYZ 10 20 0]", true, false, {}},
      {"[0 /XYZ null null null]", true, false, {}},
      {"[0 /Fit]", true, false, {}},
      {"[0 /FitV 30]", false, true, {}},
      {"[0 /FitBH 30]", false, true, {}},
      {"[0]", false, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::unique_ptr<PdfValue> array = ParseValue(c.text);
    ViewBox box;
    DiagCapture diag;
    EXPECT_EQ(ParseViewBox(array->FirstElement()->NextSibling(), box), c.ok);
    EXPECT_EQ(diag.text(), c.message ? "could not parse annotation's link destination\n" : "");
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(box.b[i], c.box.b[i]) << i;
  }
}

}  // namespace

// A name tree of destinations whose kids loop ends the lookup of a link's
// destination.
TEST(HostileInput, NameTreesEndWithASoundOutput) {
  using robust::Frame;
  using test_support::PdfBuilder;
  robust::ExpectSoundMerges({
      {"name tree whose kids loop",
       [] {
         return Frame("/Annots [12 0 R]", "/Names << /Dests 10 0 R >>", [](PdfBuilder& pdf) {
           pdf.Object(10, "<< /Kids [11 0 R 10 0 R] >>");
           pdf.Object(11, "<< /Kids [10 0 R 11 0 R] /Limits [(a) (z)] >>");
           pdf.Object(12, "<< /Type /Annot /Subtype /Link /Rect [0 0 9 9] /Dest (m) >>");
         });
       }},
  });
}
