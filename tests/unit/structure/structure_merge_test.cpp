// Whole merges of small tagged documents: the output's one structure tree,
// with the keys of each input apart, and what ranges, two-up and untagged
// inputs leave of it.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/merge_app.h"
#include "pdf/read/pdf_object.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/pdf_input.h"
#include "pdf/write/pdf_output.h"
#include "support/test_support.h"
#include "unit/app/console_capture.h"
#include "unit/structure/structure_fixture.h"

namespace {

using structure_test::Flat;
using structure_test::StructureTest;
using test_support::ParseValue;

// A tagged document of two pages: a heading and a paragraph on page 1, a
// paragraph with a link on page 2 and an element spread over both pages
// through a marked-content reference. Its role map sends /Para to roleTarget,
// its ID tree names the heading id, its catalog says lang.
std::string TaggedDocument(const std::string& roleTarget, const std::string& id,
                           const std::string& lang, const std::string& catalogExtra = "",
                           const std::vector<std::string>& extraObjects = {}) {
  std::string content1 =
      "/H1 <</MCID 0>> BDC EMC /Para <</MCID 1>> BDC EMC /Para <</MCID 2>> BDC EMC";
  std::string content2 = "/Para <</MCID 0>> BDC EMC /Para <</MCID 1>> BDC EMC";
  std::vector<std::string> objects = {
      // 1 catalog, 2 pages, 3 page 1, 4 page 2, 5 content 1, 6 content 2
      "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 7 0 R /MarkInfo << /Marked true >> "
      "/Lang (" +
          lang + ") " + catalogExtra + " >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R /StructParents 0 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 6 0 R /StructParents 1 "
      "/Annots [14 0 R] >>",
      "<< /Length " + std::to_string(content1.size()) + " >>\nstream\n" + content1 + "\nendstream",
      "<< /Length " + std::to_string(content2.size()) + " >>\nstream\n" + content2 + "\nendstream",
      // 7 root, 8 document, 9 heading, 10 paragraph on page 1, 11 paragraph
      // over both pages, 12 paragraph with the link on page 2, 13 link
      "<< /Type /StructTreeRoot /K [8 0 R] /ParentTree 15 0 R /IDTree 16 0 R "
      "/RoleMap << /Para /" +
          roleTarget + " >> /ClassMap << /Bold << /O /Layout >> >> >>",
      "<< /Type /StructElem /S /Document /P 7 0 R /K [9 0 R 10 0 R 11 0 R 12 0 R] >>",
      "<< /Type /StructElem /S /H1 /P 8 0 R /Pg 3 0 R /K 0 /ID (" + id + ") /C /Bold >>",
      "<< /Type /StructElem /S /Para /P 8 0 R /Pg 3 0 R /K [1] >>",
      "<< /Type /StructElem /S /Para /P 8 0 R /Pg 3 0 R /K [2 << /Type /MCR /Pg 4 0 R /MCID 0 >>] "
      ">>",
      "<< /Type /StructElem /S /Para /P 8 0 R /Pg 4 0 R /K [13 0 R] >>",
      "<< /Type /StructElem /S /Link /P 12 0 R /Pg 4 0 R /K [1 << /Type /OBJR /Obj 14 0 R >>] >>",
      "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /StructParent 2 /P 4 0 R "
      "/A << /S /URI /URI (http://example.org) >> >>",
      "<< /Nums [0 [9 0 R 10 0 R 11 0 R] 1 [11 0 R 13 0 R] 2 13 0 R] >>",
      "<< /Names [(" + id + ") 9 0 R] >>",
  };
  objects.insert(objects.end(), extraObjects.begin(), extraObjects.end());
  return test_support::BuildPdf(objects);
}

class StructureMergeTest : public StructureTest {
 protected:
  // Runs a merge of the arguments (input names relative to the scratch
  // directory) into out.pdf; returns the output's objects.
  std::map<int, std::string> Merge(const std::vector<std::string>& args) {
    MergeApp app(m_out.file(), m_err.file());
    app.AddArgument("-o");
    for (const std::string& arg : args)
      app.AddArgument(arg[0] == '-' ? arg.c_str() : PathOf(arg).c_str());
    app.AddArgument(PathOf("out.pdf").c_str());
    EXPECT_EQ(app.Run(), 0) << m_err.text();
    return test_support::ObjectBodies(test_support::ReadFile(PathOf("out.pdf")));
  }

  // The bodies of the objects that match the pattern.
  static std::vector<std::string> Matching(const std::map<int, std::string>& objects,
                                           const std::string& pattern) {
    std::vector<std::string> found;
    std::regex re(pattern);
    for (const auto& [number, body] : objects)
      if (std::regex_search(Flat(body), re)) found.push_back(Flat(body));
    return found;
  }

  ConsoleCapture m_out;
  ConsoleCapture m_err;
};

// The object the reference "N 0 R" that follows key in body leads to.
std::string Follow(const std::map<int, std::string>& objects, const std::string& body,
                   const std::string& key) {
  std::smatch m;
  if (!std::regex_search(body, m, std::regex(key + " (\\d+) 0 R"))) return std::string();
  auto it = objects.find(std::stoi(m[1]));
  return it == objects.end() ? std::string() : Flat(it->second);
}

TEST_F(StructureMergeTest, TwoInputsMakeOneTreeWithKeysApartAndMapsMerged) {
  m_scratch.Write("a.pdf", TaggedDocument("P", "head", "en-GB"));
  m_scratch.Write("b.pdf", TaggedDocument("H2", "head", "de-DE"));
  std::map<int, std::string> objects = Merge({"a.pdf", "b.pdf"});

  std::vector<std::string> roots = Matching(objects, "/Type /StructTreeRoot");
  ASSERT_EQ(roots.size(), 1u);
  const std::string& root = roots[0];
  // One Document element of each input, in input order.
  std::smatch kids;
  ASSERT_TRUE(std::regex_search(root, kids, std::regex("/K \\[ (\\d+) 0 R (\\d+) 0 R \\]")));
  std::string first = Flat(objects[std::stoi(kids[1])]);
  std::string second = Flat(objects[std::stoi(kids[2])]);
  EXPECT_NE(first.find("/S /Document"), std::string::npos);
  EXPECT_NE(second.find("/S /Document"), std::string::npos);
  // Only the input in another language than the document says so.
  EXPECT_EQ(first.find("/Lang"), std::string::npos) << first;
  EXPECT_NE(second.find("/Lang (de-DE)"), std::string::npos) << second;
  // The second input's role for the same type is kept apart under a name
  // of its own, and so is its class of the same name.
  EXPECT_NE(root.find("/RoleMap << /Para /P /Para_2 /H2 >>"), std::string::npos) << root;
  EXPECT_NE(root.find("/ClassMap << /Bold << /O /Layout >> /Bold_2 << /O /Layout >> >>"),
            std::string::npos)
      << root;
  // Each input's elements carry the names of their own input's entries.
  EXPECT_EQ(Matching(objects, "/S /Para[ >]").size(), 3u);
  EXPECT_EQ(Matching(objects, "/S /Para_2[ >]").size(), 3u);
  EXPECT_EQ(Matching(objects, "/C /Bold[ >]").size(), 1u);
  EXPECT_EQ(Matching(objects, "/C /Bold_2[ >]").size(), 1u);
  EXPECT_NE(root.find("/ParentTreeNextKey 6"), std::string::npos) << root;

  // Pages 1 and 2 keep keys 0 and 1, pages 3 and 4 have 3 and 4; the
  // second link's key is 5.
  std::vector<std::string> pages = Matching(objects, "/Type /Page\\b");
  std::vector<int> keys;
  for (const std::string& page : pages) {
    std::smatch m;
    if (std::regex_search(page, m, std::regex("/StructParents (\\d+)")))
      keys.push_back(std::stoi(m[1]));
  }
  EXPECT_EQ(keys, (std::vector<int>{0, 1, 3, 4}));
  std::vector<int> annotKeys;
  for (const std::string& annot : Matching(objects, "/Subtype /Link")) {
    std::smatch m;
    if (std::regex_search(annot, m, std::regex("/StructParent (\\d+)")))
      annotKeys.push_back(std::stoi(m[1]));
  }
  EXPECT_EQ(annotKeys, (std::vector<int>{2, 5}));
  std::string tree = Follow(objects, root, "/ParentTree");
  EXPECT_TRUE(std::regex_search(tree, std::regex("/Nums \\[ 0 \\[ .* \\] 1 \\[ .* \\] 2 \\d+ 0 R "
                                                 "3 \\[ .* \\] 4 \\[ .* \\] 5 \\d+ 0 R \\]")))
      << tree;

  // The identifier names the first input's heading only.
  std::string ids = Follow(objects, root, "/IDTree");
  std::smatch id;
  ASSERT_TRUE(std::regex_search(ids, id, std::regex("^<< /Names \\[ \\(head\\) (\\d+) 0 R \\] >>")))
      << ids;
  std::string heading = Flat(objects[std::stoi(id[1])]);
  EXPECT_NE(heading.find("/S /H1"), std::string::npos);
  EXPECT_NE(heading.find("/P " + std::string(kids[1]) + " 0 R"), std::string::npos) << heading;

  // The catalog says the document is tagged and names the root.
  std::vector<std::string> catalogs = Matching(objects, "/Type /Catalog");
  ASSERT_EQ(catalogs.size(), 1u);
  EXPECT_NE(catalogs[0].find("/StructTreeRoot"), std::string::npos);
  EXPECT_NE(catalogs[0].find("/MarkInfo"), std::string::npos);
}

TEST_F(StructureMergeTest, ARangeDropsWhatLiesOnPagesNotCopied) {
  m_scratch.Write("a.pdf", TaggedDocument("P", "head", "en"));
  std::map<int, std::string> objects = Merge({"-r:2", "a.pdf"});
  std::vector<std::string> elements = Matching(objects, "/Type /StructElem");
  std::vector<std::string> kinds;
  for (const std::string& e : elements) {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(e, m, std::regex("/S /(\\w+)")));
    kinds.push_back(m[1]);
    // No element names the page that was left out: only page objects
    // that the output has.
    std::smatch pg;
    for (std::string rest = e; std::regex_search(rest, pg, std::regex("/Pg (\\d+) 0 R"));
         rest = pg.suffix()) {
      std::string page = Flat(objects[std::stoi(pg[1])]);
      EXPECT_NE(page.find("/Type /Page"), std::string::npos) << e;
    }
  }
  std::sort(kinds.begin(), kinds.end());
  // The heading and the first paragraph lay on page 1 only; the paragraph
  // over both pages stays with its part on page 2, without its page 1 item.
  EXPECT_EQ(kinds, (std::vector<std::string>{"Document", "Link", "Para", "Para"}));
  std::vector<std::string> spread = Matching(objects, "/S /Para /K \\[");
  bool found = false;
  for (const std::string& e : spread) {
    if (e.find("/Type /MCR") == std::string::npos) continue;
    found = true;
    // Its own page and the number on it are gone; the reference to page 2
    // keeps its page.
    EXPECT_EQ(e.find("/K [ 2 "), std::string::npos) << e;
    size_t pg = e.find("/Pg");
    EXPECT_GT(pg, e.find("/Type /MCR")) << e;
    EXPECT_EQ(e.find("/Pg", pg + 1), std::string::npos) << e;
  }
  EXPECT_TRUE(found);
  // The heading's identifier went with it.
  EXPECT_TRUE(Matching(objects, "/IDTree").empty());
  EXPECT_TRUE(Matching(objects, "\\(head\\)").empty());
}

TEST_F(StructureMergeTest, TwoUpWritesTaggedInputsWithoutStructure) {
  m_scratch.Write("a.pdf", TaggedDocument("P", "head", "en"));
  std::map<int, std::string> objects = Merge({"-2", "a.pdf"});
  EXPECT_TRUE(Matching(objects, "/Type /StructTreeRoot").empty());
  EXPECT_TRUE(Matching(objects, "/Type /StructElem").empty());
  // The document no longer claims to be tagged.
  EXPECT_FALSE(Matching(objects, "^<< /Marked false >>").empty());
  EXPECT_TRUE(Matching(objects, "/Marked true").empty());
}

TEST_F(StructureMergeTest, AnUntaggedInputAddsNoElementsAndItsKeysLeadNowhere) {
  m_scratch.Write("a.pdf", TaggedDocument("P", "head", "en"));
  // A page with a key of its own but no structure tree behind it.
  m_scratch.Write("u.pdf", test_support::BuildPdf({
                               "<< /Type /Catalog /Pages 2 0 R >>",
                               "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] "
                               "/StructParents 0 >>",
                           }));
  std::map<int, std::string> objects = Merge({"u.pdf", "a.pdf", "u.pdf", "a.pdf"});
  std::vector<int> keys;
  for (const std::string& page : Matching(objects, "/Type /Page\\b")) {
    std::smatch m;
    if (std::regex_search(page, m, std::regex("/StructParents (\\d+)")))
      keys.push_back(std::stoi(m[1]));
  }
  // The untagged pages' keys stay clear of every tagged input's.
  EXPECT_EQ(keys, (std::vector<int>{0, 1, 2, 4, 5, 6}));
  std::string root = Matching(objects, "/Type /StructTreeRoot").at(0);
  EXPECT_TRUE(std::regex_search(Follow(objects, root, "/ParentTree"),
                                std::regex("/Nums \\[ 1 \\[ .* \\] 2 \\[ .* \\] 3 \\d+ 0 R "
                                           "5 \\[ .* \\] 6 \\[ .* \\] 7 \\d+ 0 R \\]")));
  EXPECT_NE(root.find("/ParentTreeNextKey 8"), std::string::npos) << root;
  EXPECT_EQ(Matching(objects, "/S /Document").size(), 2u);
}

TEST_F(StructureMergeTest, AnOutlineItemThatNamesAnElementDoesNotPullTheTreeIn) {
  // Object 17 is the outline, 18 its item naming the heading.
  m_scratch.Write("a.pdf",
                  TaggedDocument("P", "head", "en", "/Outlines 17 0 R",
                                 {"<< /Type /Outlines /First 18 0 R /Last 18 0 R /Count 1 >>",
                                  "<< /Title (Heading) /Parent 17 0 R /Dest [3 0 R /Fit] "
                                  "/SE 9 0 R >>"}));
  std::map<int, std::string> objects = Merge({"a.pdf", "a.pdf"});
  EXPECT_EQ(Matching(objects, "/Type /StructTreeRoot").size(), 1u);
  // Each copy's elements are written once, by the structure copy: with
  // their /P in the output's tree.
  std::vector<std::string> headings = Matching(objects, "/S /H1");
  ASSERT_EQ(headings.size(), 2u);
  std::vector<std::string> items = Matching(objects, "/SE ");
  ASSERT_EQ(items.size(), 2u);
  for (const std::string& item : items) {
    std::string element = Follow(objects, item, "/SE");
    EXPECT_NE(element.find("/S /H1"), std::string::npos) << item;
    std::string parent = Follow(objects, element, "/P");
    EXPECT_NE(parent.find("/S /Document"), std::string::npos) << element;
  }
  EXPECT_NE(Follow(objects, items[0], "/SE"), Follow(objects, items[1], "/SE"));
}

TEST_F(StructureMergeTest, ATreeThatLoopsOrSharesElementsIsCopiedOncePerPlace) {
  std::string content = "/P <</MCID 0>> BDC EMC";
  m_scratch.Write("a.pdf",
                  test_support::BuildPdf({
                      "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 5 0 R >>",
                      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
                      "/StructParents 0 >>",
                      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                          "\nendstream",
                      // The root lists 6 twice; 6 holds itself and 7; 7 holds itself
                      // and names a stream as its page; the parent tree loops.
                      "<< /Type /StructTreeRoot /K [6 0 R 6 0 R 7 0 R] /ParentTree 8 0 R >>",
                      "<< /Type /StructElem /S /P /P 5 0 R /Pg 3 0 R /K [0 6 0 R 7 0 R] >>",
                      "<< /Type /StructElem /S /Span /P 6 0 R /Pg 4 0 R /K [7 0 R 0] >>",
                      "<< /Kids [8 0 R 9 0 R] /Nums [0 [6 0 R]] >>",
                      "<< /Kids [8 0 R] /Nums 9 0 R >>",
                  }));
  std::map<int, std::string> objects = Merge({"a.pdf"});
  std::vector<std::string> elements = Matching(objects, "/Type /StructElem");
  ASSERT_EQ(elements.size(), 1u);
  EXPECT_NE(elements[0].find("/K [ 0 ]"), std::string::npos) << elements[0];
  std::string root = Matching(objects, "/Type /StructTreeRoot").at(0);
  EXPECT_TRUE(std::regex_search(root, std::regex("/K \\[ \\d+ 0 R \\]"))) << root;
  EXPECT_TRUE(std::regex_search(Follow(objects, root, "/ParentTree"),
                                std::regex("^<< /Nums \\[ 0 \\[ \\d+ 0 R \\] \\] >>")));
}

}  // namespace
