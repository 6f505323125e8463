// Filing fields and widgets as they are copied, the merges of fields that
// share a name (while copying and at close), the order of the child list,
// and the /AcroForm that the output gets.
#include <algorithm>
#include <map>
#include <regex>

#include "base/diag.h"
#include "pdf/forms/form_merge.h"
#include "unit/forms/forms_fixture.h"

namespace forms_test {
namespace {

// A widget that is its own field, with an action of its own.
std::string OneWidgetForm(const std::string& value) {
  // OnePageForm numbers the extra objects from 4, so the widget is 4, the form 5 and the action 6.
  // References inside the strings depend on that order: inserting an object means renumbering
  // them.
  return OnePageForm("4 0 R",
                     {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (" + value +
                          ") /Rect [0 0 10 10] /P 3 0 R /AA << /K 6 0 R >> >>",
                      "<< /Fields [4 0 R] >>", "<< /S /JavaScript /JS (1) >>"},
                     "/AcroForm 5 0 R");
}

// A non-terminal field "name" (object 4) with two widgets.
std::string TwoWidgetField() {
  // Both widgets lack /T, so they belong to object 4 only through /Parent, and the name and value
  // exist once, on the field. The form itself is object 7.
  return OnePageForm(
      "5 0 R 6 0 R",
      {"<< /FT /Btn /Ff 49152 /T (name) /Kids [5 0 R 6 0 R] /V /Off >>",
       "<< /Type /Annot /Subtype /Widget /Parent 4 0 R /Rect [0 0 10 10] /P 3 0 R /AS /Off >>",
       "<< /Type /Annot /Subtype /Widget /Parent 4 0 R /Rect [20 0 30 10] /P 3 0 R /AS /Off >>",
       "<< /Fields [4 0 R] >>"},
      "/AcroForm 7 0 R");
}

// "address" with the terminal kids "street" and "city".
std::string AddressForm() {
  // Each kid is a widget and a named field at once. Since /FT stands only on object 4, the kids
  // get their type from the parent.
  return OnePageForm(
      "5 0 R 6 0 R",
      {"<< /FT /Tx /T (address) /Kids [5 0 R 6 0 R] >>",
       "<< /Type /Annot /Subtype /Widget /Parent 4 0 R /T (street) /V (Main) /Rect [0 0 9 9] >>",
       "<< /Type /Annot /Subtype /Widget /Parent 4 0 R /T (city) /V (Town) /Rect [0 20 9 29] >>",
       "<< /Fields [4 0 R] >>"},
      "/AcroForm 7 0 R");
}

// The dictionary with the kids added while filing in its /Kids.
const PdfValue* Dict(const FieldHolder& holder) {
  // Called for its effect alone, and before Dict(): kids added during filing would otherwise not
  // show up in the dictionary the tests look at.
  holder.KidsArray();
  return holder.Dict();
}

using FormMergeTest = FormsTest;

// The first copy is filed as a top-level field that is also a widget. The second copy of the same
// name cannot simply replace it, so both widgets become kids of a field made for them, which
// carries the name.
TEST_F(FormMergeTest, SameOneWidgetFieldTwiceGetsANewParent) {
  Merge(OneWidgetForm("Alice"));
  const FormMerge& forms = output->Forms();
  ASSERT_EQ(forms.fieldList().size(), 1u);
  // Kept as a plain int because the second merge puts another holder at index 0; a reference taken
  // here would not serve for the comparison below.
  const int first = forms.fieldList()[0]->objNum;
  Merge(OneWidgetForm("Alice"));

  ASSERT_EQ(forms.fieldList().size(), 1u);
  const FieldHolder& parent = *forms.fieldList()[0];
  EXPECT_NE(parent.objNum, first);
  // The order counts: the widget just copied comes first and the former top-level field after it.
  // The /Kids check below expects the same order.
  ASSERT_EQ(forms.childList().size(), 2u);
  const FieldHolder& second = *forms.childList()[0];
  const FieldHolder& moved = *forms.childList()[1];
  EXPECT_EQ(moved.objNum, first);
  // Numbers in the holders can carry the writer's tag. Refs() strips it from the array's
  // references, so the expected numbers go through Plain() as well.
  EXPECT_EQ(Refs(Dict(parent)->Get(kKids)), (std::vector<int>{Plain(second.objNum), Plain(first)}));
  EXPECT_EQ(Text(Dict(parent)->Get("/T")), "name");
  EXPECT_TRUE(Dict(parent)->Get("/FT")->IsName("/Tx"));
  // The new widget's actions go to the field; the first keeps its own.
  EXPECT_NE(Dict(parent)->Get("/AA"), nullptr);
  EXPECT_EQ(Dict(second)->Get("/AA"), nullptr);
  for (const FieldHolder* widget : {&second, &moved}) {
    EXPECT_EQ(Dict(*widget)->Get("/T"), nullptr);
    EXPECT_EQ(RefOf(Dict(*widget)->Get(kParent)), Plain(parent.objNum));
  }

  // The number is copied out before closing, so nothing after Finish() has to read a holder.
  const int parentNumber = parent.objNum;
  Finish();
  std::unique_ptr<PdfValue> form = AcroForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(Refs(form->Get("/Fields")), (std::vector<int>{Plain(parentNumber)}));
  // The widgets handed their value to their field.
  std::unique_ptr<PdfValue> field = Object(parentNumber);
  EXPECT_EQ(Text(field->Get("/V")), "Alice");
  // While the fields were still in memory only /T, /AA and /Parent of the widgets were checked.
  // This loop reads the widgets from the written file, where /V too must be gone.
  for (int kid : Refs(field->Get(kKids))) {
    std::unique_ptr<PdfValue> widget = Object(kid);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->Get("/V"), nullptr);
    EXPECT_EQ(RefOf(widget->Get(kParent)), Plain(parentNumber));
  }
}

// Both copies are fields with kids, so no extra level is needed: the later field takes over the
// kids of the earlier one, giving 2 + 2 = 4 widgets under one name.
TEST_F(FormMergeTest, SameNonTerminalFieldTwiceKeepsOneFieldUnderTheSecondNumber) {
  Merge(TwoWidgetField());
  const FormMerge& forms = output->Forms();
  ASSERT_EQ(forms.fieldList().size(), 1u);
  const int first = forms.fieldList()[0]->objNum;
  Merge(TwoWidgetField());

  ASSERT_EQ(forms.fieldList().size(), 1u);
  const FieldHolder& field = *forms.fieldList()[0];
  EXPECT_NE(field.objNum, first);
  EXPECT_EQ(Refs(Dict(field)->Get(kKids)).size(), 4u);
  EXPECT_EQ(forms.childList().size(), 4u);
  // The first copy's number was handed back and is the next one taken.
  EXPECT_EQ(output->NewObjectNumber(), first);

  const int number = field.objNum;
  Finish();
  std::unique_ptr<PdfValue> form = AcroForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(Refs(form->Get("/Fields")), (std::vector<int>{Plain(number)}));
  std::vector<int> kids = Refs(Object(number)->Get(kKids));
  EXPECT_EQ(kids.size(), 4u);
  // Two of these kids were copied while their parent still had the number that was later given up,
  // so this also proves that their /Parent was redirected.
  for (int kid : kids) EXPECT_EQ(RefOf(Object(kid)->Get(kParent)), Plain(number));
}

// A widget that is its own field and a field with kids hold different
// things: whichever comes later is renamed, in either order, and each keeps
// its own kids and value.
TEST_F(FormMergeTest, WidgetFieldAndFieldWithKidsOfOneNameStayApart) {
  // Each order is a separate run with its own output, since the name suffix depends on which field
  // came first.
  for (bool kidsFirst : {true, false}) {
    SCOPED_TRACE(kidsFirst);
    // The test framework has already called SetUp() for the first pass. Only the second pass needs
    // a new directory and an empty output, or it would merge into the fields of the first.
    if (!kidsFirst) {
      TearDown();
      SetUp();
    }
    Merge(kidsFirst ? TwoWidgetField() : OneWidgetForm("x"));
    Merge(kidsFirst ? OneWidgetForm("x") : TwoWidgetField());
    const FormMerge& forms = output->Forms();
    ASSERT_EQ(forms.fieldList().size(), 2u);
    const PdfValue* first = Dict(*forms.fieldList()[0]);
    const PdfValue* second = Dict(*forms.fieldList()[1]);
    EXPECT_EQ(Text(first->Get("/T")), "name");
    EXPECT_EQ(Text(second->Get("/T")), "name#2");
    // Dict() has asked both holders for their kids array by now, so this also requires that asking
    // a field without kids leaves no empty /Kids behind.
    EXPECT_EQ(first->Get(kKids) != nullptr, kidsFirst);
    EXPECT_EQ(second->Get(kKids) != nullptr, !kidsFirst);
    // Only the widget field has a string value. The other field's /V is the name /Off, for which
    // Text() returns an empty string.
    EXPECT_EQ(Text((kidsFirst ? second : first)->Get("/V")), "x");
    // The children are the two widgets of the field with kids. The lone widget stays in the
    // top-level list in either order.
    EXPECT_EQ(forms.childList().size(), 2u);
  }
}

// StoreField() is called directly here, with objects parsed from text and numbered by hand, so the
// same object can be offered twice.
TEST_F(FormMergeTest, WidgetMetTwiceIsFiledOnceAndOneWithoutNameOrParentIsDropped) {
  FormMerge& forms = output->Forms();
  PDFInput source;  // not open: nothing to fetch
  PdfObject widget(kKindOther, ParseValue("<< /Type /Annot /Subtype /Widget /T (a) >>"), nullptr);
  widget.objNum = 40;
  PdfObject kid(kKindOther, ParseValue("<< /Subtype /Widget /Parent 40 0 R >>"), nullptr);
  kid.objNum = 41;
  // BeginSource() runs once, outside the loop, so both rounds count as one input that meets the
  // same numbers again.
  forms.BeginSource();
  // The widget goes before its kid: the source is not open, so a parent that had not been filed
  // yet could not be fetched. The second round must leave both counts at 1.
  for (int i = 0; i < 2; ++i) {
    forms.StoreField(widget, source, 0);
    forms.StoreField(kid, source, 0);
  }
  EXPECT_EQ(forms.fieldList().size(), 1u);
  EXPECT_EQ(forms.childList().size(), 1u);

  // The capture starts only now, so the text compared below can hold nothing but the message about
  // the bare widget.
  DiagCapture diag;
  PdfObject bare(kKindOther, ParseValue("<< /Subtype /Widget /Rect [0 0 1 1] >>"), nullptr);
  bare.objNum = 42;
  // With neither /T nor /Parent there is no field to file the widget under. The failed assertion
  // is reported and the call returns, leaving both lists as they were.
  forms.StoreField(bare, source, 0);
  EXPECT_EQ(diag.text(), "assertion failed in StoreField\n");
  EXPECT_EQ(forms.fieldList().size(), 1u);
  EXPECT_EQ(forms.childList().size(), 1u);
}

// Two top-level fields of one input share a name: the second takes over,
// and a widget of the first met only afterwards still finds its field
// (the first field's number is not handed out again while the input is
// copied).
TEST_F(FormMergeTest, DuplicateNamesInOneInputLeaveNoDanglingParent) {
  // Fields 4 and 5 are both "dup". The page lists widgets 6, 7 and 8, whose parents are 4, 5 and
  // 4, so field 4 is needed again after 5 has taken its place.
  Merge(OnePageForm("6 0 R 7 0 R 8 0 R",
                    {"<< /FT /Tx /T (dup) /Kids [6 0 R] >>", "<< /FT /Tx /T (dup) /Kids [7 0 R] >>",
                     "<< /Type /Annot /Subtype /Widget /Parent 4 0 R /Rect [0 0 9 9] >>",
                     "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /Rect [0 20 9 29] >>",
                     "<< /Type /Annot /Subtype /Widget /Parent 4 0 R /Rect [0 40 9 49] >>",
                     "<< /Fields [4 0 R 5 0 R] >>"},
                    "/AcroForm 9 0 R"));
  const FormMerge& forms = output->Forms();
  ASSERT_EQ(forms.fieldList().size(), 1u);
  const int field = Plain(forms.fieldList()[0]->objNum);
  Finish();
  std::unique_ptr<PdfValue> dict = Object(field);
  ASSERT_NE(dict, nullptr);
  std::vector<int> kids = Refs(dict->Get(kKids));
  // The input's /Kids arrays name only widgets 6 and 7. Widget 8 is the third, and it gets in
  // through its /Parent alone.
  EXPECT_EQ(kids.size(), 3u);
  std::unique_ptr<PdfValue> page =
      Object(Refs(Object(RefOf(Catalog()->Get(kPages)))->Get(kKids))[0]);
  // The comparison includes the order: the field must list its widgets in the order of the page's
  // /Annots, and each must be one and the same object in both places.
  EXPECT_EQ(Refs(page->Get(kAnnots)), kids);
  for (int kid : kids) EXPECT_EQ(RefOf(Object(kid)->Get(kParent)), field);
}

// Merging the two "address" fields leaves four kids, two named "street" and two "city". Closing
// the output puts each pair under a field of its own, so the tree gains a level.
TEST_F(FormMergeTest, SameNamedChildrenAreGatheredUnderOneFieldAtClose) {
  Merge(AddressForm());
  Merge(AddressForm());
  const FormMerge& forms = output->Forms();
  ASSERT_EQ(forms.fieldList().size(), 1u);
  const int address = forms.fieldList()[0]->objNum;
  Finish();

  std::unique_ptr<PdfValue> top = Object(address);
  std::vector<int> parts = Refs(top->Get(kKids));
  // Two named fields, not the four kids that were filed during copying.
  ASSERT_EQ(parts.size(), 2u);
  std::vector<std::string> names;
  for (int part : parts) {
    std::unique_ptr<PdfValue> field = Object(part);
    names.push_back(Text(field->Get("/T")));
    EXPECT_EQ(RefOf(field->Get(kParent)), Plain(address));
    std::vector<int> widgets = Refs(field->Get(kKids));
    EXPECT_EQ(widgets.size(), 2u) << names.back();
    for (int widget : widgets) {
      std::unique_ptr<PdfValue> w = Object(widget);
      EXPECT_EQ(w->Get("/T"), nullptr);
      // The number came from Refs(), which has already removed the tag, so Plain() is not needed
      // here.
      EXPECT_EQ(RefOf(w->Get(kParent)), part);
    }
  }
  // Sorted because the order of the gathered fields is not what this test fixes.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"city", "street"}));
}

TEST_F(FormMergeTest, SiblingsWithOneNameGetAnIntermediateField) {
  // The catalog has no /AcroForm here, so the field "group" can be found only through the /Parent
  // of the widgets on the page.
  Merge(
      OnePageForm("5 0 R 6 0 R",
                  {"<< /FT /Tx /T (group) /Kids [5 0 R 6 0 R] >>",
                   "<< /Type /Annot /Subtype /Widget /Parent 4 0 R /T (x) /Rect [0 0 9 9] >>",
                   "<< /Type /Annot /Subtype /Widget /Parent 4 0 R /T (x) /Rect [0 20 9 29] >>"}));
  const int group = output->Forms().fieldList()[0]->objNum;
  // The numbers are noted before closing, to show that the gathered widgets are the very objects
  // copied and that only the field above them is new.
  std::vector<int> widgets;
  for (const auto& child : output->Forms().childList()) widgets.push_back(Plain(child->objNum));
  Finish();
  std::vector<int> kids = Refs(Object(group)->Get(kKids));
  ASSERT_EQ(kids.size(), 1u);
  std::unique_ptr<PdfValue> x = Object(kids[0]);
  EXPECT_EQ(Text(x->Get("/T")), "x");
  std::vector<int> gathered = Refs(x->Get(kKids));
  std::sort(gathered.begin(), gathered.end());
  std::sort(widgets.begin(), widgets.end());
  EXPECT_EQ(gathered, widgets);
  for (int widget : widgets) {
    EXPECT_EQ(RefOf(Object(widget)->Get(kParent)), kids[0]);
    EXPECT_EQ(Object(widget)->Get("/T"), nullptr);
  }
}

// Damaged trees: a field that is its own parent, and two fields that are
// each other's parent, all named alike. The merge ends and the output reads.
TEST_F(FormMergeTest, FieldsThatParentThemselvesEndTheMerge) {
  // Object 4 names itself as parent, while 6 and 7 name each other as both parent and kid.
  // Following either link without a stop would never end.
  Merge(OnePageForm(
      "4 0 R 5 0 R 6 0 R 7 0 R",
      {"<< /Type /Annot /Subtype /Widget /Parent 4 0 R /T (x) /Kids [5 0 R] /Rect [0 0 1 1] >>",
       "<< /Type /Annot /Subtype /Widget /Parent 4 0 R /T (x) /Rect [0 0 1 1] >>",
       "<< /Type /Annot /Subtype /Widget /Parent 7 0 R /T (y) /Kids [7 0 R] /Rect [0 0 1 1] >>",
       "<< /Type /Annot /Subtype /Widget /Parent 6 0 R /T (y) /Kids [6 0 R] /Rect [0 0 1 1] >>"}));
  Finish();
  // No particular tree is demanded for such input; it is enough that the file closes, opens and
  // has a catalog.
  EXPECT_NE(Catalog(), nullptr);
}

TEST_F(FormMergeTest, OutputWithoutTopLevelFieldsHasNoAcroForm) {
  Merge(OnePageForm("", {}));
  Finish();
  EXPECT_EQ(Catalog()->Get("/AcroForm"), nullptr);
}

// The form's object as written: fields, one /DR (the inputs' resources,
// completed with the fonts the appearances use), /DA, the inputs' entries.
TEST_F(FormMergeTest, AcroFormBytes) {
  // The form's own /DR knows only /ZaDb. The font /Helv is named in the resources of the widget's
  // appearance, object 6, and must be added to the /DR that is written.
  Merge(OnePageForm(
      "4 0 R",
      {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (n) /Rect [0 0 9 9] /AP << /N 6 0 R >> >>",
       "<< /Fields [4 0 R] /DR << /Font << /ZaDb 8 0 R >> >> /DA (/Helv 0 Tf 0 g) "
       "/NeedAppearances true >>",
       "<< /Type /XObject /Subtype /Form /BBox [0 0 9 9] /Resources << /Font << /Helv 7 0 R >> "
       ">> /Length 0 >>\nstream\n\nendstream",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
       "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>"},
      "/AcroForm 5 0 R"));
  ASSERT_TRUE(output->Close());
  std::string text = ReadFile(OutPath());
  std::smatch m;
  ASSERT_TRUE(std::regex_search(text, m, std::regex("/AcroForm (\\d+) 0 R")));
  std::string number = m[1];
  // The leading line break keeps object 12 from being found inside "112 0 obj".
  size_t at = text.find("\r\n" + number + " 0 obj\r\n");
  ASSERT_NE(at, std::string::npos);
  // Skips the two bytes of the line break and includes the 8 bytes of "endobj" with its own. With
  // at = 100 and "endobj" at 180, the text starts at 102 and is 180 + 8 - 100 - 2 = 86 bytes long,
  // ending at 188.
  std::string object = text.substr(at + 2, text.find("endobj\r\n", at) + 8 - at - 2);
  // Object numbers may vary, but spacing, key order and the line break after /DA are fixed,
  // because regex_match has to cover the whole object.
  std::regex layout(number +
                    " 0 obj\r\n<< /Fields \\[ (\\d+) 0 R \\] /DR << /Font << /ZaDb (\\d+) 0 R "
                    "/Helv (\\d+) 0 R >> >> /DA\r\n\\(/Helv 0 Tf 0 g\\) /NeedAppearances true "
                    ">>\r\nendobj\r\n");
  EXPECT_TRUE(std::regex_match(object, layout)) << object;
}

// --- forms of every tree shape ---------------------------------------------

// The full names of the written form with their widget counts; every
// reference of the tree must lead to a written object whose /Parent names
// the field that lists it.
class FieldTreeTest : public FormsTest {
 protected:
  std::map<std::string, int> WrittenFields();
};

// Walks the tree from /Fields with an explicit stack. Problems are recorded with EXPECT and
// ADD_FAILURE, since the ASSERT macros cannot be used in a function that returns a value.
std::map<std::string, int> FieldTreeTest::WrittenFields() {
  std::map<std::string, int> names;
  std::unique_ptr<PdfValue> form = AcroForm();
  if (!form) return names;
  struct Item {
    int number;
    int parent;
    std::string name;
  };
  std::vector<Item> stack;
  for (int top : Refs(form->Get("/Fields"))) stack.push_back(Item{top, 0, ""});
  // The limit ends the walk when /Kids form a loop. The widget counts would then be far too high
  // and fail the caller's comparison.
  for (size_t guard = 0; !stack.empty() && guard < 1000; ++guard) {
    Item item = stack.back();
    stack.pop_back();
    std::unique_ptr<PdfValue> field = Object(item.number);
    if (!field || !field->IsDictionary()) {
      ADD_FAILURE() << "object " << item.number << " of the field tree is not written";
      continue;
    }
    // Top-level fields are pushed with parent 0, which is no object number in use, so their
    // /Parent is not checked.
    if (item.parent != 0) {
      EXPECT_EQ(RefOf(field->Get(kParent)), item.parent) << item.number;
    }
    std::string name = item.name;
    // A field without /T adds nothing to the name: "a", two unnamed levels and "b" give "a.b".
    if (const PdfValue* t = field->Get("/T")) name = name.empty() ? Text(t) : name + "." + Text(t);
    // A widget counts for the name reached so far, even when it has no /T itself. A named field
    // that is no widget is entered with 0, and emplace leaves a count that is already there alone.
    if (field->Get("/Subtype") && field->Get("/Subtype")->IsName("/Widget"))
      ++names[name];
    else if (field->Get("/T"))
      names.emplace(name, 0);
    for (int kid : Refs(field->Get(kKids))) stack.push_back(Item{kid, item.number, name});
  }
  return names;
}

TEST_F(FieldTreeTest, EveryShapeOfFieldTreeReachesTheForm) {
  const std::string widget = "/Type /Annot /Subtype /Widget /Rect [0 0 9 9] /P 3 0 R";
  // The map holds the result for a single copy. It follows /Kids where the links disagree, so the
  // kid "k" appears under "a" although its /Parent names "b", and a kid listed twice counts once.
  struct Case {
    const char* about;
    std::string document;
    std::map<std::string, int> alone;
  } cases[] = {
      {"a kid without its /Parent",
       OnePageForm("5 0 R 6 0 R",
                   {"<< /FT /Tx /T (addr) /Kids [5 0 R 6 0 R] >>",
                    "<< " + widget + " /T (street) /V (Main) >>", "<< " + widget + " >>",
                    "<< /Fields [4 0 R] >>"},
                   "/AcroForm 7 0 R"),
       {{"addr", 1}, {"addr.street", 1}}},
      {"unnamed fields between the named ones",
       OnePageForm("7 0 R",
                   {"<< /FT /Tx /T (a) /Kids [5 0 R] >>", "<< /Parent 4 0 R /Kids [6 0 R] >>",
                    "<< /Parent 5 0 R /Kids [7 0 R] >>",
                    "<< " + widget + " /Parent 6 0 R /T (b) >>", "<< /Fields [4 0 R] >>"},
                   "/AcroForm 8 0 R"),
       {{"a", 0}, {"a.b", 1}}},
      {"widgets that no page lists",
       OnePageForm("",
                   {"<< " + widget + " /FT /Sig /T (sig) >>",
                    "<< /Type /Annot /Subtype /Widget /Rect [0 0 0 0] /FT /Tx /T (free) >>",
                    "<< /Fields [4 0 R 5 0 R] >>"},
                   "/AcroForm 6 0 R"),
       {{"sig", 1}, {"free", 1}}},
      {"a kid that the file lacks",
       OnePageForm("5 0 R",
                   {"<< /FT /Tx /T (f) /Kids [5 0 R 9 0 R 5 0 R] >>",
                    "<< " + widget + " /Parent 4 0 R >>", "<< /Fields [4 0 R] >>"},
                   "/AcroForm 6 0 R"),
       {{"f", 1}}},
      {"a kid whose back-link names another field",
       OnePageForm("6 0 R",
                   {"<< /FT /Tx /T (a) /Kids [6 0 R] >>", "<< /FT /Tx /T (b) /Kids [] >>",
                    "<< " + widget + " /T (k) /Parent 5 0 R >>", "<< /Fields [4 0 R 5 0 R] >>"},
                   "/AcroForm 7 0 R"),
       {{"a", 0}, {"a.k", 1}, {"b", 0}}},
      {"a field among its own kids",
       OnePageForm("5 0 R",
                   {"<< /FT /Tx /T (a) /Kids [4 0 R 5 0 R] >>",
                    "<< " + widget + " /Parent 4 0 R >>", "<< /Fields [4 0 R] >>"},
                   "/AcroForm 6 0 R"),
       {{"a", 1}}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.about);
    for (int copies : {1, 2}) {
      // Every count of copies starts from an empty output; SetUp() has already run once before the
      // first pass, hence TearDown() first.
      TearDown();
      SetUp();
      for (int i = 0; i < copies; ++i) Merge(c.document);
      Finish();
      std::map<std::string, int> expected = c.alone;
      // More copies bring more widgets but no new names: {"addr", 1} becomes {"addr", 2}, and a
      // field without widgets stays at 0. The map is a copy, so the table keeps its single counts.
      for (auto& [name, count] : expected) count *= copies;
      EXPECT_EQ(WrittenFields(), expected) << copies << " copies";
    }
  }
}

// Fields of several inputs end up in one form, so a default that stood on an input's form would be
// lost or replaced. It is therefore copied to those top-level fields that have no value of their
// own.
TEST_F(FormMergeTest, TopLevelFieldsKeepTheirFormsDefaults) {
  auto form = [](const std::string& defaults) {
    return OnePageForm(
        "4 0 R 5 0 R",
        {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (plain) /Rect [0 0 9 9] >>",
         "<< /Type /Annot /Subtype /Widget /FT /Tx /T (own) /DA (/Cour 8 Tf 0 g) /Q 2 "
         "/Rect [0 20 9 29] >>",
         "<< /Fields [4 0 R 5 0 R] " + defaults + " >>"},
        "/AcroForm 6 0 R");
  };
  struct Case {
    const char* defaults;
    const char* da;  // of "plain" ("" none)
    int q;           // of "plain" (-1 none)
    int sigFlags;    // of the output form (-1 none)
  } cases[] = {
      {"/DA (/Helv 9 Tf 1 0 0 rg) /Q 1 /SigFlags 1", "(/Helv 9 Tf 1 0 0 rg)", 1, 1},
      // The output form's own default, and the default quadding, need no copy.
      {"/DA (/Helv 0 Tf 0 g) /Q 0", "", -1, -1},
      {"", "", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.defaults);
    TearDown();
    SetUp();
    Merge(form(c.defaults));
    const FormMerge& forms = output->Forms();
    ASSERT_EQ(forms.fieldList().size(), 2u);
    const PdfValue& plain = *forms.fieldList()[0]->held();
    const PdfValue& own = *forms.fieldList()[1]->held();
    // This is the raw token with its parentheses, unlike the result of Text(), which is why the
    // table writes the strings with them.
    EXPECT_EQ(plain.Get("/DA") ? std::string(plain.Get("/DA")->text.view()) : "", c.da);
    EXPECT_EQ(plain.Get("/Q") ? plain.Get("/Q")->number : -1, c.q);
    // The field's own values win in every case, including the first, where the form has a
    // different /DA and /Q.
    EXPECT_EQ(std::string(own.Get("/DA")->text.view()), "(/Cour 8 Tf 0 g)");
    EXPECT_EQ(own.Get("/Q")->number, 2);
    Finish();
    std::unique_ptr<PdfValue> acroForm = AcroForm();
    ASSERT_NE(acroForm, nullptr);
    const PdfValue* flags = acroForm->Get("/SigFlags");
    EXPECT_EQ(flags ? flags->number : -1, c.sigFlags);
  }
}

TEST_F(FormMergeTest, SignatureFlagsOfInputsCombine) {
  // The flags are combined, not replaced: 2, nothing and 1 give 3. Keeping only the last would
  // give 1 and only the first 2, and the input without the entry must not clear what was gathered.
  for (const char* flags : {"/SigFlags 2", "", "/SigFlags 1"})
    Merge(OnePageForm("4 0 R",
                      {"<< /Type /Annot /Subtype /Widget /FT /Sig /T (s) /Rect [0 0 9 9] >>",
                       std::string("<< /Fields [4 0 R] ") + flags + " >>"},
                      "/AcroForm 5 0 R"));
  Finish();
  std::unique_ptr<PdfValue> form = AcroForm();
  ASSERT_NE(form, nullptr);
  ASSERT_NE(form->Get("/SigFlags"), nullptr);
  EXPECT_EQ(form->Get("/SigFlags")->number, 3);
}

}  // namespace
}  // namespace forms_test
