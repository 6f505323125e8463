// Forms whose field arrays are damaged, and fields with an empty name: the
// output's form holds what is a field, each once, in a tree that a reader
// can walk (references only, each kid's /Parent its lister, no loop).
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pdf/forms/form_merge.h"
#include "unit/forms/forms_fixture.h"

namespace forms_test {
namespace {

// Checks a merge by its output: each test merges documents whose field arrays are damaged or whose
// names are empty, finishes, and has WrittenFields walk the written tree from /Fields down through
// /Kids. The walk reports faults itself and returns the names it met, which the test compares with
// those it expects. It also sets topLevel, so that is read only after the walk.
class DamagedFieldTreeTest : public FormsTest {
 protected:
  // Full name -> widgets under it (a name may be had by several fields:
  // each counts), with every fault of the written tree reported.
  std::multimap<std::string, int> WrittenFields();
  int topLevel = 0;
};

// Walks depth first with a stack of its own. Faults are reported without ending the test, so the
// rest of the tree is still walked and the names found are returned.
std::multimap<std::string, int> DamagedFieldTreeTest::WrittenFields() {
  std::multimap<std::string, int> names;
  std::unique_ptr<PdfValue> form = AcroForm();
  if (!form) return names;
  // The parent is the number of the object that listed this one, 0 for an entry of /Fields; the
  // name is the lister's full name, without this object's own /T.
  struct Item {
    int number;
    int parent;
    std::string name;
  };
  auto listed = [](const PdfValue* array, const char* what) {
    if (!array || !array->IsArray()) return;
    for (const PdfValue* e = array->FirstElement(); e; e = e->NextSibling()) {
      EXPECT_EQ(e->kind, ValueKind::Reference) << what << " lists a value that is no reference";
    }
  };
  listed(form->Get("/Fields"), "/Fields");
  std::vector<Item> stack;
  for (int top : Refs(form->Get("/Fields"))) stack.push_back(Item{top, 0, ""});
  topLevel = static_cast<int>(stack.size());
  std::set<int> seen;
  while (!stack.empty()) {
    Item item = stack.back();
    stack.pop_back();
    // Without this a loop would keep the walk going forever; it also catches a field listed by two
    // parents.
    if (!seen.insert(item.number).second) {
      ADD_FAILURE() << "object " << item.number << " is met twice in the field tree";
      continue;
    }
    std::unique_ptr<PdfValue> field = Object(item.number);
    if (!field || !field->IsDictionary()) {
      ADD_FAILURE() << "object " << item.number << " of the field tree is not a dictionary";
      continue;
    }
    if (item.parent != 0) {
      EXPECT_EQ(RefOf(field->Get(kParent)), item.parent) << item.number;
    }
    std::string name = item.name;
    // A missing or empty /T adds neither text nor dot: "sub" under "g" gives "g.sub", and a widget
    // without /T below that is "g.sub" again.
    if (const PdfValue* t = field->Get("/T"); t && !Text(t).empty())
      name = name.empty() ? Text(t) : name + "." + Text(t);
    const bool widget = field->Get("/Subtype") && field->Get("/Subtype")->IsName("/Widget");
    // The presence of /T counts, not its text, so a field named () is recorded. An object that is
    // neither widget nor named is left out, though its kids are still walked.
    if (widget || field->Get("/T")) names.emplace(name, widget ? 1 : 0);
    listed(field->Get(kKids), "/Kids");
    // Kids are pushed after their parent is recorded, so for one name the group's 0 precedes its
    // widget's 1. Comparing multimaps heeds that order among equal keys.
    for (int kid : Refs(field->Get(kKids))) stack.push_back(Item{kid, item.number, name});
  }
  return names;
}

const std::string kWidget = "/Type /Annot /Subtype /Widget /Rect [0 0 9 9] /P 3 0 R";

// The extra objects are numbered from 4 in the order given: in the first case the widget is 4 and
// the form 5.
TEST_F(DamagedFieldTreeTest, DamagedFieldArraysGiveAWalkableTree) {
  struct Case {
    const char* about;
    std::string document;
    std::multimap<std::string, int> fields;
  } cases[] = {
      {"/Fields naming one field instead of listing it",
       OnePageForm("4 0 R",
                   {"<< " + kWidget + " /FT /Tx /T (one) /V (1) >>", "<< /Fields 4 0 R >>"},
                   "/AcroForm 5 0 R"),
       {{"one", 1}}},
      {"a loop: a field among the kids of its kid",
       OnePageForm(
           "6 0 R 7 0 R",
           {"<< /FT /Tx /T (a) /Kids [5 0 R] >>", "<< /T (b) /Parent 4 0 R /Kids [4 0 R 6 0 R] >>",
            "<< " + kWidget + " /Parent 5 0 R /T (w) /V (x) >>",
            "<< " + kWidget + " /FT /Tx /T (two) >>", "<< /Fields [4 0 R 7 0 R 4 0 R] >>"},
           "/AcroForm 8 0 R"),
       {{"a", 0}, {"a.b", 0}, {"a.b.w", 1}, {"two", 1}}},
      {"a dictionary given in place among the kids",
       OnePageForm("5 0 R",
                   {"<< /FT /Tx /T (g) /Kids [<< /T (sub) /Kids [5 0 R] >>] >>",
                    "<< " + kWidget + " /Parent 4 0 R /V (x) >>", "<< /Fields [4 0 R] >>"},
                   "/AcroForm 6 0 R"),
       {{"g", 0}, {"g.sub", 0}, {"g.sub", 1}}},
      {"a dictionary given in place in /Fields",
       OnePageForm("4 0 R 5 0 R",
                   {"<< " + kWidget + " /T (w) /V (x) >>", "<< " + kWidget + " /FT /Tx /T (two) >>",
                    "<< /Fields [<< /T (d) /FT /Tx /Kids [4 0 R] >> 5 0 R] >>"},
                   "/AcroForm 6 0 R"),
       {{"d", 0}, {"d.w", 1}, {"two", 1}}},
      {"/Fields a dictionary, not an array",
       OnePageForm(
           "5 0 R",
           {"<< /T (grp) /FT /Tx /Kids [5 0 R] >>", "<< " + kWidget + " /Parent 4 0 R /V (x) >>"},
           "/AcroForm << /Fields << /T (top) /Kids [4 0 R] >> >>"),
       {{"top", 0}, {"top.grp", 0}, {"top.grp", 1}}},
      {"numbers, strings, null and objects that are no dictionary among the fields",
       OnePageForm(
           "6 0 R 7 0 R",
           {"42", "<< /FT /Tx /T (g) /Kids [4 0 R 7 (x) null << >> << /Type /Foo >> 6 0 R] >>",
            "<< " + kWidget + " /Parent 5 0 R /V (x) >>", "<< " + kWidget + " /FT /Tx /T (two) >>",
            "<< /Fields [4 0 R (s) 5 /N null 99 0 R 5 0 R 7 0 R] >>"},
           "/AcroForm 8 0 R"),
       {{"g", 0}, {"g", 1}, {"two", 1}}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.about);
    // All cases run in one test body, so the fixture is renewed by hand before each.
    TearDown();
    SetUp();
    Merge(c.document);
    Finish();
    EXPECT_EQ(WrittenFields(), c.fields);
  }
}

// A field whose partial name is empty is a field: it stays, and its name
// joins it with no other field at the top of the form.
TEST_F(DamagedFieldTreeTest, FieldsWithAnEmptyNameStayFieldsOfTheirOwn) {
  const std::string document = OnePageForm(
      "4 0 R 5 0 R 7 0 R 8 0 R",
      {"<< " + kWidget + " /FT /Tx /T () /V (t1) >>", "<< " + kWidget + " /FT /Tx /T () /V (t2) >>",
       "<< /T () /Kids [7 0 R 8 0 R] >>", "<< " + kWidget + " /Parent 6 0 R /T (k) /V (k1) >>",
       "<< " + kWidget + " /Parent 6 0 R /T () /FT /Tx /V (k2) >>",
       "<< /Fields [4 0 R 5 0 R 6 0 R] >>"},
      "/AcroForm 9 0 R");
  // The second copy brings the same names again, giving empty names a chance to join across copies
  // as well as within one.
  Merge(document);
  Merge(document);
  Finish();
  const std::multimap<std::string, int> fields = WrittenFields();
  // Objects 4, 5 and 6 from each of two copies; any join at the top would give fewer.
  EXPECT_EQ(topLevel, 6);
  EXPECT_EQ(fields.count(""), 8u);  // the two fields, the parent and its unnamed kid, twice
  // The parent's empty name puts no dot before its kid's, so the full name is "k", once per copy.
  EXPECT_EQ(fields.count("k"), 2u);
}

}  // namespace
}  // namespace forms_test
