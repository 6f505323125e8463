// The fix-up a link annotation gets while its page is imported: file and
// URI targets named by -s are replaced, and a go-to action that names its
// destination gets the explicit destination instead.
#include <string>
#include <vector>

#include "app/page_copier.h"
#include "app/switches.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/pdf_input.h"
#include "unit/annots/annots_fixture.h"

namespace {

// Each test opens one document, then calls After once per annotation, which runs the fix-up and
// reports the value that resulted. The edits stay in the objects that the fixture's input holds,
// so a test must set the settings before its first After call.
class LinkFixUpTest : public AnnotsTest {
 protected:
  // The fixed objects take the numbers 1 to 3, so the first entry of extra is object 4. The tests'
  // references count from there: with nine entries, the last one is object 12.
  void Open(const std::string& catalogExtra, const std::vector<std::string>& extra) {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
    };
    objects.insert(objects.end(), extra.begin(), extra.end());
    // A failed assertion leaves only this helper; the test body would still go on.
    ASSERT_TRUE(input.Open(WriteDocument("a.pdf", objects).c_str()));
  }
  void TearDown() override {
    input.Close();
    AnnotsTest::TearDown();
  }

  // The text of `key` in the action of annotation `number` after the fix-up,
  // through references.
  std::string After(int number, const char* key, const char* inner = nullptr) {
    // The result of Fetch is used unchecked, so the number must be that of an object in the
    // document.
    PdfValue* annot = input.Fetch(number)->value.get();
    PageCopier::FixLink(input, settings, annot);
    PdfValue* action = Resolve(annot->Get("/A"));
    // Action, value and inner value may each be a reference, so each lookup goes through Resolve.
    // A missing link in the chain ends in "none".
    PdfValue* value = action ? Resolve(action->Get(key)) : nullptr;
    if (value && inner) value = Resolve(value->Get(inner));
    if (!value) return "none";
    if (value->IsArray()) {
      std::string text = "[";
      for (PdfValue* e = value->FirstElement(); e; e = e->NextSibling()) {
        // Text longer than the opening bracket means that an element came before, so spaces stand
        // only between elements. References are printed and not followed, which lets a test see
        // that a destination still points at page 3 0 R.
        if (text.size() > 1) text += " ";
        if (e->kind == ValueKind::Reference)
          text += std::to_string(e->number) + " 0 R";
        else if (e->kind == ValueKind::Integer)
          text += std::to_string(e->number);
        else
          text += std::string(e->text.view());
      }
      return text + "]";
    }
    return std::string(value->text.view());
  }

  // Follows one reference only; null comes back as null, and so does a reference whose object is
  // not found.
  PdfValue* Resolve(PdfValue* v) {
    if (v && v->kind == ValueKind::Reference) {
      PdfObject* held = input.Fetch(v->number);
      return held ? held->value.get() : nullptr;
    }
    return v;
  }

  PDFInput input;
  RunSettings settings;
};

TEST_F(LinkFixUpTest, MatchingFileTargetsAreReplacedWhereverTheyAre) {
  Open("", {
               "<< /Type /Annot /Subtype /Link /A << /S /Launch /F (old.pdf) >> >>",
               "<< /Type /Annot /Subtype /Link /A 10 0 R >>",
               "<< /Type /Annot /Subtype /Link /A << /S /GoToR /F 11 0 R /D [0 /Fit] >> >>",
               "<< /Type /Annot /Subtype /Link /A << /S /Launch /F (other.pdf) >> >>",
               "<< /Type /Annot /Subtype /Link /A << /S /URI /URI (old.pdf) >> >>",
               // Not an annotation by its /Type: left alone.
               "<< /Subtype /Link /A << /S /Launch /F (old.pdf) >> >>",
               "<< /S /GoToR /F << /Type /Filespec /F 12 0 R >> /D [0 /Fit] >>",
               "<< /Type /Filespec /F (old.pdf) >>",
               "(old.pdf)",
           });
  // Both texts carry their parentheses, the form in which After returns a string.
  settings.LinkReplaceFrom = "(old.pdf)";
  settings.LinkReplaceTo = "(new.pdf)";
  EXPECT_EQ(After(4, "/F"), "(new.pdf)");
  // Object 5 reaches its file name through the action 10, a file specification inside it and the
  // string 12; object 6 goes through the specification 11.
  EXPECT_EQ(After(5, "/F", "/F"), "(new.pdf)");
  EXPECT_EQ(After(6, "/F", "/F"), "(new.pdf)");
  EXPECT_EQ(After(7, "/F"), "(other.pdf)");
  EXPECT_EQ(After(8, "/URI"), "(new.pdf)");
  EXPECT_EQ(After(9, "/F"), "(old.pdf)");
}

// The action names its destination as /Chapter2 while the tree's key is the string (Chapter2), and
// the two must match. The entry for it is a dictionary in object 5, whose /D array is what the
// action gets; a name that is not found stays as it was.
TEST_F(LinkFixUpTest, NamedGoToDestinationsBecomeExplicit) {
  Open("/Names << /Dests << /Names [(Chapter2) 5 0 R (Intro) [3 0 R /Fit]] >> >>",
       {
           "<< /Type /Annot /Subtype /Link /A << /S /GoTo /D /Chapter2 >> >>",
           "<< /D [3 0 R /XYZ 0 50 null] >>",
           "<< /Type /Annot /Subtype /Link /A << /S /GoTo /D /Intro >> >>",
           "<< /Type /Annot /Subtype /Link /A << /S /GoTo /D /Missing >> >>",
           "<< /Type /Annot /Subtype /Link /A << /S /GoTo /D (Intro) >> >>",
       });
  EXPECT_EQ(After(4, "/D"), "[3 0 R /XYZ 0 50 null]");
  EXPECT_EQ(After(6, "/D"), "[3 0 R /Fit]");
  EXPECT_EQ(After(7, "/D"), "/Missing");
  // A string names a destination the output's tree still carries.
  EXPECT_EQ(After(8, "/D"), "(Intro)");
}

// Both places define Top, with the heights 700 and 9, so the result tells which one was asked
// first.
TEST_F(LinkFixUpTest, OldStyleDestinationDictionaryIsConsultedFirst) {
  Open("/Dests 5 0 R /Names << /Dests << /Names [(Top) [3 0 R /FitH 9]] >> >>",
       {
           "<< /Type /Annot /Subtype /Link /A << /S /GoTo /D /Top >> >>",
           "<< /Top << /D [3 0 R /FitH 700] >> >>",
       });
  EXPECT_EQ(After(4, "/D"), "[3 0 R /FitH 700]");
}

}  // namespace
