// The font register: grouping by base font name, the widths that fonts of a
// group lend each other, the new base font names, the writing of the stored
// fonts, and the resource names behind /DR.
#include "pdf/forms/form_fonts.h"
#include "base/diag.h"
#include "unit/forms/forms_fixture.h"

namespace forms_test {
namespace {

class FormFontsTest : public FormsTest {
 protected:
  FormFonts& fonts() { return output->Forms().fonts(); }

  // Stores a font under a fresh number and returns it.
  int Store(const std::string& text) {
    int number = output->NewObjectNumber();
    fonts().StoreFont(ParseValue(text), number);
    return number;
  }

  // Closing the output writes the register; then it is read back.
  void WriteAndRead() { Finish(); }

  std::vector<std::string> Widths(int number) {
    std::vector<std::string> widths;
    std::unique_ptr<PdfValue> font = Object(number);
    const PdfValue* array = font ? font->Get("/Widths") : nullptr;
    for (const PdfValue* e = array ? array->FirstElement() : nullptr; e; e = e->NextSibling())
      widths.push_back(e->kind == ValueKind::Integer ? std::to_string(e->number)
                                                     : std::string(e->text.view()));
    return widths;
  }
  std::string BaseFont(int number) {
    std::unique_ptr<PdfValue> font = Object(number);
    const PdfValue* base = font ? font->Get("/BaseFont") : nullptr;
    return base ? std::string(base->text.view()) : std::string();
  }
};

const char kWide[] =
    "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Helvetica /FirstChar 32 /LastChar 35 "
    "/Widths [278 0 355 556] >>";
const char kNarrow[] =
    "<< /Type /Font /Subtype /TrueType /BaseFont /GHIJKL+Helvetica /FirstChar 32 /LastChar 33 "
    "/Widths [0 278.5] >>";

TEST(FormFontsKey, SubsetTagIsRemoved) {
  struct Case {
    const char* base;
    const char* key;
  } cases[] = {
      {"/ABCDEF+Helvetica", "/Helvetica"},
      {"/Helvetica", "/Helvetica"},
      {"/ABC+Helvetica", "/ABC+Helvetica"},  // the plus sign must be the eighth character
      {"/ABCDEF+", "/"},
      {"/ABCDEFG", "/ABCDEFG"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormFonts::GroupKey(DynString(c.base)).view(), c.key) << c.base;
}

TEST_F(FormFontsTest, FontsOfOneGroupShareWidthsAndTheNarrowerIsRenamed) {
  int wide = Store(kWide);
  int narrow = Store(kNarrow);
  int other =
      Store("<< /Type /Font /BaseFont /Times-Roman /FirstChar 0 /LastChar 0 /Widths [0] >>");
  ASSERT_EQ(fonts().groups().size(), 2u);
  EXPECT_EQ(fonts().groups()[0].key.view(), "/Helvetica");
  EXPECT_EQ(fonts().groups()[0].fonts.size(), 2u);
  WriteAndRead();

  EXPECT_EQ(BaseFont(wide), "/ABCDEF+Helvetica");
  char hex[8];
  std::snprintf(hex, sizeof hex, "%X", Plain(narrow) & 0xFFFF);
  EXPECT_EQ(BaseFont(narrow), std::string("/A") + hex + "+GHIJKL+Helvetica");
  EXPECT_EQ(Widths(wide), (std::vector<std::string>{"278", "278.5", "355", "556"}));
  EXPECT_EQ(Widths(narrow), (std::vector<std::string>{"278", "278.5"}));
  // Alone in its group: its name and its zero width stay.
  EXPECT_EQ(BaseFont(other), "/Times-Roman");
  EXPECT_EQ(Widths(other), (std::vector<std::string>{"0"}));
}

// A font that takes no width from its group and keeps its name is written
// from the text kept when it was stored: byte for byte what the output
// writes for the same dictionary, long lines broken alike.
TEST_F(FormFontsTest, AnUnchangedFontIsWrittenAsTheOutputWritesItsDictionary) {
  std::string widths;
  for (int i = 0; i < 60; ++i) widths += std::to_string(500 + i) + " ";
  const std::string text =
      "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Palatino /FirstChar 1 "
      "/LastChar 60 /Widths [" +
      widths + "] /FontDescriptor " + std::to_string(TokenWriter::kTagged + 77) +
      " 0 R /Name (x y) >>";
  int stored = Store(text);
  int plain = output->NewObjectNumber();
  std::unique_ptr<PdfValue> same = ParseValue(text);
  ASSERT_TRUE(output->BeginObject(plain, 0));
  output->WriteValue(same.get(), 0);
  output->EndObj();
  WriteAndRead();

  std::string file = ReadFile(OutPath());
  auto body = [&](int number) {
    std::string header = "\n" + std::to_string(Plain(number)) + " 0 obj\r\n";
    size_t at = file.find(header);
    if (at == std::string::npos) return std::string();
    at += header.size();
    return file.substr(at, file.find("endobj", at) - at);
  };
  ASSERT_FALSE(body(plain).empty());
  EXPECT_EQ(body(stored), body(plain));
  EXPECT_NE(body(stored).find("\r\n"), body(stored).rfind("\r\n"));  // several lines
}

// Far more fonts than the memory buffer holds, their groups interleaved:
// every one comes back from the temporary file whole.
TEST_F(FormFontsTest, ManyInterleavedFontsAllComeBack) {
  std::string widths;
  for (int i = 0; i < 100; ++i) widths += std::to_string(400 + i) + " ";
  std::vector<int> numbers;
  for (int i = 0; i < 300; ++i) {
    std::string name = std::string("/ABCDEF+Face") + static_cast<char>('A' + i % 3);
    numbers.push_back(Store("<< /Type /Font /BaseFont " + name + " /FirstChar 0 /LastChar 99 " +
                            "/Widths [" + widths + "] /Index " + std::to_string(i) + " >>"));
  }
  WriteAndRead();
  for (int i = 0; i < 300; ++i) {
    std::unique_ptr<PdfValue> font = Object(numbers[static_cast<size_t>(i)]);
    ASSERT_TRUE(font) << i;
    const PdfValue* index = font->Get("/Index");
    ASSERT_TRUE(index) << i;
    EXPECT_EQ(index->number, i);
    EXPECT_EQ(BaseFont(numbers[static_cast<size_t>(i)]),
              std::string("/ABCDEF+Face") + static_cast<char>('A' + i % 3));
    EXPECT_EQ(Widths(numbers[static_cast<size_t>(i)]).size(), 100u);
  }
}

TEST_F(FormFontsTest, KeepingFontsKeepsEveryName) {
  fonts().keepFonts = true;
  int wide = Store(kWide);
  int narrow = Store(kNarrow);
  WriteAndRead();
  EXPECT_EQ(BaseFont(wide), "/ABCDEF+Helvetica");
  EXPECT_EQ(BaseFont(narrow), "/GHIJKL+Helvetica");
}

TEST_F(FormFontsTest, LongNamesAreCutBeforeTheTagIsAdded) {
  std::string longName(150, 'x');
  Store("<< /Type /Font /BaseFont /" + longName + " /FirstChar 0 /LastChar 1 /Widths [1 2] >>");
  int shorter =
      Store("<< /Type /Font /BaseFont /" + longName + " /FirstChar 0 /LastChar 0 /Widths [1] >>");
  WriteAndRead();
  std::string base = BaseFont(shorter);
  ASSERT_GT(base.size(), 100u);
  EXPECT_EQ(base.substr(base.find('+') + 1), std::string(100, 'x'));
}

TEST_F(FormFontsTest, FaultsAreReportedAndTheFontDropped) {
  DiagCapture diag;
  Store("<< /Type /Font /Widths [1] >>");
  EXPECT_EQ(diag.text(), "StoreFont - error 1\n");
  diag.Clear();
  int number = Store(kWide);
  fonts().StoreFont(ParseValue(kNarrow), number);
  EXPECT_EQ(diag.text(), "StoreFont\n");
  EXPECT_EQ(fonts().groups()[0].fonts.size(), 1u);

  diag.Clear();
  ASSERT_TRUE(output->BeginObject(number, 0));
  output->WriteToken("null");
  output->EndObj();
  fonts().WriteFormResources();
  EXPECT_EQ(diag.text(), "Write stored font - error\n");
}

TEST_F(FormFontsTest, FirstRegistrationOfAResourceNameWins) {
  EXPECT_TRUE(fonts().RegisterFormFont("/F1", TokenWriter::kTagged + 5));
  EXPECT_FALSE(fonts().RegisterFormFont("/F1", TokenWriter::kTagged + 6));
  EXPECT_TRUE(fonts().RegisterFormFont("/F2", TokenWriter::kTagged + 6));
  const PdfValue& names = fonts().FormFontNames();
  EXPECT_EQ(RefOf(names.Get("/F1")), 5);
  EXPECT_EQ(RefOf(names.Get("/F2")), 6);
  EXPECT_EQ(names.dict->entryCount(), 2);
}

// Fonts met while pages are copied are diverted to the register; with
// "-fn" they are written with the page.
TEST_F(FormFontsTest, SimpleFontsOfPagesAreDivertedUnlessKept) {
  std::string input = BuildPdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 99 99] /Resources << /Font << /F1 4 0 R /F2 "
       "5 0 R >> >> >>",
       "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Foo /FirstChar 65 /LastChar 65 /Widths "
       "6 0 R >>",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", "[500]"});
  Merge(input);
  ASSERT_EQ(fonts().groups().size(), 1u);
  output->Forms().SetKeepFonts(true);
  Merge(input);
  EXPECT_EQ(fonts().groups()[0].fonts.size(), 1u);
  Finish();

  std::unique_ptr<PdfValue> pages = Object(RefOf(Catalog()->Get(kPages)));
  std::vector<int> kids = Refs(pages->Get(kKids));
  ASSERT_EQ(kids.size(), 2u);
  for (int page : kids) {
    std::unique_ptr<PdfValue> dict = Object(page);
    std::unique_ptr<PdfValue> font = Object(RefOf(dict->Get(kResources)->Get(kFont)->Get("/F1")));
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->Get("/BaseFont")->IsName("/ABCDEF+Foo"));
  }
  // The stored copy took its widths in from their own object; the kept one
  // still refers to it.
  std::unique_ptr<PdfValue> stored =
      Object(RefOf(Object(kids[0])->Get(kResources)->Get(kFont)->Get("/F1")));
  EXPECT_TRUE(stored->Get("/Widths")->IsArray());
  std::unique_ptr<PdfValue> kept =
      Object(RefOf(Object(kids[1])->Get(kResources)->Get(kFont)->Get("/F1")));
  EXPECT_EQ(kept->Get("/Widths")->kind, ValueKind::Reference);
}

// A page font whose character range, widths and base font are objects of
// their own is read as if they were direct: it lends its widths to the
// other font of its group.
TEST_F(FormFontsTest, DivertedFontEntriesGivenByReferenceAreRead) {
  Merge(BuildPdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 99 99] /Resources << /Font << /F1 4 0 R /F2 "
       "5 0 R >> >> >>",
       "<< /Type /Font /Subtype /Type1 /BaseFont 6 0 R /FirstChar 7 0 R /LastChar 8 0 R /Widths "
       "9 0 R >>",
       "<< /Type /Font /Subtype /Type1 /BaseFont /GHIJKL+Foo /FirstChar 65 /LastChar 66 /Widths "
       "[0 0] >>",
       "/ABCDEF+Foo", "65", "66", "[500 600]"}));
  ASSERT_EQ(fonts().groups().size(), 1u);
  EXPECT_EQ(fonts().groups()[0].fonts.size(), 2u);
  Finish();
  std::unique_ptr<PdfValue> pages = Object(RefOf(Catalog()->Get(kPages)));
  std::unique_ptr<PdfValue> page = Object(Refs(pages->Get(kKids)).at(0));
  const PdfValue* resources = page->Get(kResources)->Get(kFont);
  for (const char* name : {"/F1", "/F2"}) {
    SCOPED_TRACE(name);
    std::unique_ptr<PdfValue> font = Object(RefOf(resources->Get(name)));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->Get("/FirstChar")->kind, ValueKind::Integer);
    EXPECT_EQ(Widths(RefOf(resources->Get(name))), (std::vector<std::string>{"500", "600"}));
  }
}

// Only a font whose program travels with it can take a made-up name: one
// without is looked up by its base font name, so it keeps it (and still
// takes the widths of its group).
TEST_F(FormFontsTest, FontsWithoutAProgramKeepTheirNames) {
  std::string input = BuildPdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 99 99] /Resources << /Font << /F1 4 0 R /F2 "
       "5 0 R /F3 6 0 R /F4 7 0 R >> >> >>",
       "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Times-Roman /FirstChar 65 /LastChar 67 "
       "/Widths [500 600 700] /FontDescriptor 8 0 R >>",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /FirstChar 65 /LastChar 66 "
       "/Widths [0 0] >>",
       "<< /Type /Font /Subtype /Type1 /BaseFont /GHIJKL+Times-Roman /FirstChar 65 /LastChar 65 "
       "/Widths [0] /FontDescriptor << /FontName /GHIJKL+Times-Roman /FontFile3 9 0 R >> >>",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /FirstChar 66 /LastChar 66 "
       "/Widths [0] /FontDescriptor 10 0 R >>",
       "<< /Type /FontDescriptor /FontName /ABCDEF+Times-Roman /FontFile 9 0 R >>",
       "<< /Length 0 >>\nstream\n\nendstream",
       "<< /Type /FontDescriptor /FontName /Times-Roman /Flags 34 >>"});
  Merge(input);
  ASSERT_EQ(fonts().groups().size(), 1u);
  Finish();

  std::unique_ptr<PdfValue> pages = Object(RefOf(Catalog()->Get(kPages)));
  std::unique_ptr<PdfValue> page = Object(Refs(pages->Get(kKids)).at(0));
  const PdfValue* resources = page->Get(kResources)->Get(kFont);
  auto font = [&](const char* key) { return RefOf(resources->Get(key)); };
  EXPECT_EQ(BaseFont(font("/F1")), "/ABCDEF+Times-Roman");
  EXPECT_EQ(BaseFont(font("/F2")), "/Times-Roman");
  EXPECT_EQ(Widths(font("/F2")), (std::vector<std::string>{"500", "600"}));
  char hex[8];
  std::snprintf(hex, sizeof hex, "%X", Plain(font("/F3")) & 0xFFFF);
  EXPECT_EQ(BaseFont(font("/F3")), std::string("/A") + hex + "+GHIJKL+Times-Roman");
  EXPECT_EQ(BaseFont(font("/F4")), "/Times-Roman");
  EXPECT_EQ(Widths(font("/F4")), (std::vector<std::string>{"600"}));
}

}  // namespace
}  // namespace forms_test
