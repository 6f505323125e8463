// The output's named destinations: registration, the view text, and the
// /Dests name tree written flat or with one level of leaves.
#include "pdf/annots/named_dest_table.h"

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "pdf/syntax/pdf_value.h"
#include "pdf/write/pdf_output.h"
#include "unit/annots/annots_fixture.h"

namespace {

// Numbers from NewObjectNumber carry this offset; subtracting it gives the object number as it
// stands in the file.
constexpr int T = TokenWriter::kTagged;

// Zero padding makes byte order equal numeric order, which the tests of sorted trees rely on.
std::string Name(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "n%04d", i);
  return text;
}

// Writes a table through a real PdfOutput and reads the file back, both as raw object bodies and
// through pypdf.
class NamedDestTableTest : public AnnotsTest {
 protected:
  // An output of `pages` pages whose catalog names the name dictionary
  // holding the tree of `table`; returns the tree root's number.
  int WriteOutput(NamedDestTable& table, int pages) {
    out_ = std::make_unique<PdfOutput>();
    pageNumbers.clear();
    PdfOutput& out = *out_;
    EXPECT_TRUE(out.Create(PathOf("out.pdf").c_str()));
    for (int i = 0; i < pages; ++i) {
      int page = out.NewObjectNumber();
      pageNumbers.push_back(page - T);
      // The parent's number is needed before the page object is written, since the page names it
      // in /Parent.
      int parent = out.AddPage(page);
      out.BeginObject(page, 0);
      out.WriteToken("<< /Type /Page /Parent");
      out.WriteReference(parent, 0);
      out.WriteToken("/MediaBox [0 0 200 100] >>");
      out.EndObj();
    }
    std::unique_ptr<PdfValue> names = PdfValue::MakeDictionary();
    int root = table.WriteNamedDests(out, names.get());
    // The dictionary is written only if the table put an entry into it.
    if (names->dict->entryCount() > 0) {
      int number = out.NewObjectNumber();
      out.BeginObject(number, 0);
      out.WriteValue(names.get(), 0);
      out.EndObj();
      out.Catalog().SetEntry("/Names", PdfValue::MakeReference(number));
    }
    // The file is read back only after Close, and the catalog entry has to be set before it.
    out.Close();
    file = ReadAll(PathOf("out.pdf"));
    objects = test_support::ObjectBodies(file);
    return root;
  }

  // pypdf's view: "name=page index" lines, sorted.
  std::string Reader() {
    int code = 0;
    std::string text =
        Run("/usr/bin/python3 -c \"import logging, pypdf; logging.disable(logging.CRITICAL); "
            "r = pypdf.PdfReader('" +
                PathOf("out.pdf") +
                "'); "
                "print('\\n'.join(sorted('%s=%s' % (k, r.get_destination_page_number(v)) "
                "for k, v in r.named_destinations.items())))\"",
            &code);
    // A failure comes back as text, so the caller's assertion prints it.
    if (code != 0) return "python failed: " + text;
    return text;
  }

  std::unique_ptr<PdfOutput> out_;
  std::vector<int> pageNumbers;
  std::string file;
  std::map<int, std::string> objects;
};

// The second "intro" must leave page 2 in place, and a page of -1 adds no entry at all.
TEST_F(NamedDestTableTest, FirstRegistrationWinsAndUnimportedPagesAreRefused) {
  NamedDestTable table;
  EXPECT_TRUE(table.AddNamedDest(DynString("intro"), 2, 0, 0, 0));
  EXPECT_FALSE(table.AddNamedDest(DynString("intro"), 5, 0, 0, 0));
  EXPECT_FALSE(table.AddNamedDest(DynString("gone"), -1, 0, 0, 0));
  ASSERT_EQ(table.size(), 1);
  EXPECT_EQ(table.Find("intro")->page, 2);
  EXPECT_EQ(table.Find("gone"), nullptr);
}

TEST_F(NamedDestTableTest, ViewTextShowsOnlyWhatIsSet) {
  struct Case {
    int x, y;
    float zoom;
    const char* view;
  };
  // An x of 0 blanks both coordinates, even with y at 20, while zoom is judged by itself. A
  // negative x counts as set.
  const Case cases[] = {
      {0, 0, 0.0f, "/XYZ null null null"},
      {10, 20, 0.0f, "/XYZ 10 20 null"},
      {0, 20, 1.5f, "/XYZ null null 1.5"},
      {-5, 700, 2.0f, "/XYZ -5 700 2"},
  };
  NamedDestTable table;
  for (const Case& c : cases) {
    // The expected view doubles as the name, which keeps the names distinct; a repeated one would
    // keep the first view.
    std::string name = c.view;
    table.AddNamedDest(DynString(name.c_str()), 0, c.x, c.y, c.zoom);
    EXPECT_EQ(std::string(table.Find(name)->view.view()), c.view);
  }
}

TEST_F(NamedDestTableTest, LeafShape) {
  struct Case {
    int n, d, b;
  };
  // d is the names per leaf and b the number of leaves; the last leaf also takes the remainder.
  // For 620 names, 24 leaves of 25 cover 600, so the last one holds 45.
  for (const Case& c : {Case{41, 20, 2}, Case{100, 20, 5}, Case{600, 20, 30}, Case{620, 25, 24},
                        Case{1000, 35, 28}}) {
    int d = 0, b = 0;
    NamedDestTable::LeafShape(c.n, &d, &b);
    EXPECT_EQ(d, c.d) << c.n;
    EXPECT_EQ(b, c.b) << c.n;
  }
}

// Names are registered from last to first, so a tree starting with n0000 shows that writing sorts
// them. Forty is the largest count that stays flat, as the next test starts at 41.
TEST_F(NamedDestTableTest, UpToFortyNamesMakeOneFlatNode) {
  NamedDestTable table;
  for (int i = 39; i >= 0; --i) table.AddNamedDest(DynString(Name(i).c_str()), i % 3, 0, 0, 0);
  int root = WriteOutput(table, 3);
  ASSERT_GT(root, T);
  // Writing the tree empties the table.
  EXPECT_TRUE(table.empty());
  const std::string& tree = objects[root - T];
  EXPECT_EQ(tree.rfind("<< /Names [ (n0000) ", 0), 0u) << tree;
  EXPECT_EQ(tree.find("/Kids"), std::string::npos);
  // Every destination shows its page with the view unchanged.
  static const std::regex ref("\\((n\\d+)\\)\\s+(\\d+) 0 R");
  int count = 0;
  for (auto it = std::sregex_iterator(tree.begin(), tree.end(), ref); it != std::sregex_iterator();
       ++it, ++count) {
    const std::string& dest = objects[std::stoi((*it)[2])];
    int i = std::stoi(std::string((*it)[1]).substr(1));
    // Name i was registered for page i % 3, so n0004 has to point to the second page.
    EXPECT_EQ(dest,
              "<</D [ " + std::to_string(pageNumbers[i % 3]) + " 0 R /XYZ null null null ] >>\r\n")
        << i;
  }
  EXPECT_EQ(count, 40);
  std::string reader = Reader();
  EXPECT_NE(reader.find("n0000=0\nn0001=1\nn0002=2\n"), std::string::npos) << reader;
}

TEST_F(NamedDestTableTest, MoreNamesMakeLeavesInNameOrder) {
  // 41 is the smallest count that is split. Stepping by 7 reaches each number below n - 1 exactly
  // once, because 7 shares no factor with 40 or 999; with the accented name this makes n distinct
  // names.
  for (int n : {41, 1000}) {
    SCOPED_TRACE(n);
    NamedDestTable table;
    // Registered out of order; one name has a byte above ASCII and must
    // sort last.
    for (int i = 0; i < n - 1; ++i)
      table.AddNamedDest(DynString(Name((i * 7) % (n - 1)).c_str()), 0, 0, 0, 0);
    table.AddNamedDest(DynString("\xE9t\xE9"), 1, 0, 0, 0);
    int root = WriteOutput(table, 2);
    const std::string& tree = objects[root - T];
    ASSERT_EQ(tree.rfind("<< /Kids [", 0), 0u) << tree;
    std::vector<int> leaves;
    static const std::regex ref("(\\d+) 0 R");
    for (auto it = std::sregex_iterator(tree.begin(), tree.end(), ref);
         it != std::sregex_iterator(); ++it)
      leaves.push_back(std::stoi((*it)[1]));
    int d = 0, b = 0;
    NamedDestTable::LeafShape(n, &d, &b);
    ASSERT_EQ(static_cast<int>(leaves.size()), b);
    int seen = 0;
    for (size_t k = 0; k < leaves.size(); ++k) {
      const std::string& leaf = objects[leaves[k]];
      // Each name opens one parenthesis, and the two strings of /Limits are taken off.
      int inLeaf = static_cast<int>(std::count(leaf.begin(), leaf.end(), '(')) - 2;
      // With 41 names the leaves hold 20 and 21; with 1000, the last holds 35 + 20 = 55.
      int expected = k + 1 == leaves.size() ? d + n % d : d;
      EXPECT_EQ(inLeaf, expected) << leaf.substr(0, 80);
      // Each leaf must begin with the name that follows the last one of the leaf before, so no
      // name is lost or repeated between leaves.
      std::string first = seen < n - 1 ? "(" + Name(seen) + ")" : "";
      EXPECT_EQ(leaf.rfind("<< /Limits [ " + first, 0), 0u) << leaf.substr(0, 80);
      seen += inLeaf;
    }
    EXPECT_EQ(seen, n);
    // Byte E9 sorts after the letter n only if bytes compare as unsigned; as the greatest name it
    // is the upper limit of the last leaf.
    EXPECT_NE(objects[leaves.back()].find("(\xE9t\xE9) ]\r\n/Names ["), std::string::npos)
        << objects[leaves.back()].substr(0, 80);
    int code = 0;
    std::string check = Run("qpdf --check '" + PathOf("out.pdf") + "'", &code);
    EXPECT_EQ(code, 0) << check;
    std::string reader = Reader();
    EXPECT_NE(reader.find("n0000=0\n"), std::string::npos) << reader.substr(0, 200);
    // Only the accented name points to page index 1, so this finds it without depending on how the
    // reader decodes its spelling.
    EXPECT_NE(reader.find("=1"), std::string::npos) << reader.substr(reader.size() - 100);
  }
}

}  // namespace
