// What of the inputs' catalogs reaches the output, the page mode of "-g",
// and the document information dictionary.
#include <cstdlib>
#include <ctime>
#include <regex>

#include "app/catalog_info.h"
#include "unit/forms/forms_fixture.h"

namespace forms_test {
namespace {

// The helpers read `written`, the output as read back, so a test calls them only after Finish().
class CatalogInfoTest : public FormsTest {
 protected:
  // The text of the written catalog object.
  std::string CatalogText() {
    std::string text = ReadFile(OutPath());
    // The leading line end is part of the search, so that object 1 is not found inside "11 0 obj".
    std::string head = "\r\n" + std::to_string(written->rootNum) + " 0 obj\r\n";
    size_t at = text.find(head);
    if (at == std::string::npos) return std::string();
    // For object 5 the head is 11 characters long; found at 100 with "endobj" at 150, it gives the
    // 150 - 100 - 11 = 39 characters from 111 on.
    return text.substr(at + head.size(), text.find("endobj", at) - at - head.size());
  }
  static int Count(const std::string& text, const std::string& part) {
    int n = 0;
    // The search resumes one character after each hit, so overlapping occurrences count too.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  // The keys of the written information dictionary with their decoded
  // string values, in order.
  std::vector<std::pair<std::string, std::string>> Info() {
    std::vector<std::pair<std::string, std::string>> entries;
    // A number of 0 means that no information dictionary was written, and the list stays empty.
    std::unique_ptr<PdfValue> info = written->infoNum ? Object(written->infoNum) : nullptr;
    if (!info) return entries;
    for (int i = 0; i < info->dict->entryCount(); ++i) {
      const char* key = nullptr;
      PdfValue* value = info->dict->EntryAt(i, &key);
      entries.emplace_back(key, Text(value));
    }
    return entries;
  }
  std::string Written(const std::string& key) {
    for (const auto& [k, v] : Info())
      if (k == key) return v;
    return "<none>";
  }
};

// Fixes the time zone while it lives.
class UtcZone {
 public:
  UtcZone() {
    // The value is copied into a string before setenv, because the pointer from getenv may not
    // survive a change of the environment.
    const char* old = std::getenv("TZ");
    if (old) m_old = old;
    m_had = old != nullptr;
    setenv("TZ", "UTC", 1);
    // The C library takes over a changed TZ for local time only with this call, hence its
    // repetition in the destructor.
    tzset();
  }
  ~UtcZone() {
    // A variable that was unset is removed again instead of being left behind as an empty one,
    // which could mean another zone.
    if (m_had)
      setenv("TZ", m_old.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::string m_old;
  bool m_had = false;
};

TEST(CreationDate, PdfDateOfLocalTime) {
  UtcZone utc;
  // 1224770701 is 14175 days and 50701 seconds, thus 14:05:01 on 23 October 2008; the second value
  // checks that months, days and hours of one digit are padded with a zero.
  EXPECT_EQ(CreationDateText(1224770701), "D:20081023140501+00'00'");
  EXPECT_EQ(CreationDateText(1707123787), "D:20240205090307+00'00'");
}

// "Acrobat Distiller 5.0" is dropped whole, while "AcrobatX" stays and gets the program's name
// appended, so beginning with "Acrobat" is not enough. A producer that already names Zentroquilix
// is left as it is, and the UTF-16 string is decoded to "Libre" before the name is added.
TEST(Producer, RewrittenForTheCopiedInformation) {
  struct Case {
    const char* producer;  // null: no /Producer
    const char* expected;
  } cases[] = {
      // Only a producer that is emptied stands alone; nothing or an empty
      // text is appended to like any other.
      {nullptr, " / KOLVANEX Zentroquilix    "},
      {"()", " / KOLVANEX Zentroquilix    "},
      {"(Acrobat Distiller 5.0)", "KOLVANEX Zentroquilix    "},
      {"(AcrobatX)", "AcrobatX / KOLVANEX Zentroquilix    "},
      {"(pdfTeX-1.40)", "pdfTeX-1.40 / KOLVANEX Zentroquilix    "},
      {"(made by Zentroquilix 2)", "made by Zentroquilix 2"},
      {"<feff004c0069006200720065>", "Libre / KOLVANEX Zentroquilix    "},
  };
  for (const Case& c : cases) {
    std::unique_ptr<PdfValue> value = c.producer ? ParseValue(c.producer) : nullptr;
    EXPECT_EQ(std::string(RewrittenProducer(value.get()).view()), c.expected)
        << (c.producer ? c.producer : "");
  }
}

TEST_F(CatalogInfoTest, KeyLinesGiveEntriesWithDateAndProducer) {
  // The creation date and the producer come after the keys of the text, in this order, which the
  // indexed checks below rely on.
  WriteInfoFromText(*output, "/Author=Accounts Department\n/Keywords=merge\n", "", 1224770701);
  Finish();
  std::vector<std::pair<std::string, std::string>> info = Info();
  ASSERT_EQ(info.size(), 4u);
  EXPECT_EQ(info[0], (std::pair<std::string, std::string>{"/Author", "Accounts Department"}));
  EXPECT_EQ(info[1], (std::pair<std::string, std::string>{"/Keywords", "merge"}));
  EXPECT_EQ(info[2].first, "/CreationDate");
  // Only the shape is matched, since no UtcZone is set here and the hour and offset depend on the
  // machine's time zone.
  EXPECT_TRUE(std::regex_match(info[2].second, std::regex(R"(D:\d{14}[+-]\d\d'\d\d')")))
      << info[2].second;
  EXPECT_EQ(info[3], (std::pair<std::string, std::string>{"/Producer", kProducerName}));
}

TEST_F(CatalogInfoTest, PlainLineIsTheTitleAndEndsTheText) {
  // The /Subject line beats the separate subject "Other", and the /Producer line replaces the
  // program's own name. The first line without a key becomes the title, and nothing after it is
  // read.
  WriteInfoFromText(*output, "/Subject=S\r\n/Producer=P\nplain line\n/Ignored=x", "Other", 0);
  Finish();
  // The line ended in CR LF; the value must not keep the CR.
  EXPECT_EQ(Written("/Subject"), "S");
  EXPECT_EQ(Written("/Producer"), "P");
  EXPECT_EQ(Written("/Title"), "plain line");
  EXPECT_EQ(Written("/Ignored"), "<none>");
  EXPECT_EQ(Info().size(), 4u);  // and the creation date
}

TEST_F(CatalogInfoTest, KeysAreWrittenAsWellFormedNames) {
  // "(" may not stand in a name and is written as #28, whereas "#20" is already an escape and must
  // not be escaped again. With no /Subject in the text, the separate subject is used.
  WriteInfoFromText(*output, "/Odd(Key=v\n/A#20B=w", "Sub", 0);
  Finish();
  EXPECT_EQ(Written("/Odd#28Key"), "v");
  EXPECT_EQ(Written("/A#20B"), "w");
  EXPECT_EQ(Written("/Subject"), "Sub");
}

TEST_F(CatalogInfoTest, TextFromAFileOrStandardInput) {
  std::string path = Write("/Author=From File\n");
  settings.InfoText = "@" + path;
  DocumentInfo info;
  // Each call writes a dictionary of its own and replaces `infoNumber`, so the numbers of the
  // first two are saved in order to read them back after Finish().
  WriteDocumentInfo(*output, settings, info, nullptr, stderr);
  int fromFile = output->infoNumber;

  std::FILE* in = std::tmpfile();
  ASSERT_NE(in, nullptr);
  std::fputs("/Author=From Input\n", in);
  std::rewind(in);
  // A bare "@" stands for the stream passed in; it was rewound so that reading starts at its first
  // byte.
  settings.InfoText = "@";
  WriteDocumentInfo(*output, settings, info, in, stderr);
  std::fclose(in);
  int fromInput = output->infoNumber;

  std::FILE* err = std::tmpfile();
  settings.InfoText = "@no-such-file";
  WriteDocumentInfo(*output, settings, info, nullptr, err);
  // The stream was just written to, and C requires repositioning before it is read.
  std::rewind(err);
  char message[64] = {};
  ASSERT_NE(std::fgets(message, sizeof message, err), nullptr);
  std::fclose(err);
  EXPECT_STREQ(message, "cannot open file no-such-file\n");

  Finish();
  EXPECT_EQ(Text(Object(fromFile)->Get("/Author")), "From File");
  EXPECT_EQ(Text(Object(fromInput)->Get("/Author")), "From Input");
  // The last call decides which dictionary the output uses: where the file cannot be opened, the
  // argument itself is taken as a plain line and so becomes the title.
  EXPECT_EQ(Written("/Title"), "@no-such-file");
}

TEST_F(CatalogInfoTest, FirstInputInformationOnlyWithoutText) {
  DocumentInfo info;
  info.FirstInputInfo = ParseValue("<< /Title (T) /Producer (Acrobat PDFMaker) >>");
  settings.InfoText = "";  // given, though empty: no dictionary at all
  WriteDocumentInfo(*output, settings, info, nullptr, stderr);
  EXPECT_EQ(output->infoNumber, 0);
  // The parsed information is given up even when it is not used, which is why it has to be parsed
  // again for the second half.
  EXPECT_EQ(info.FirstInputInfo, nullptr);

  info.FirstInputInfo = ParseValue("<< /Title (T) /Producer (Acrobat PDFMaker) >>");
  settings.InfoText.reset();
  WriteDocumentInfo(*output, settings, info, nullptr, stderr);
  Finish();
  EXPECT_EQ(Written("/Title"), "T");
  // "Acrobat PDFMaker" is emptied like "Acrobat Distiller 5.0" above, so the program's name stands
  // alone.
  EXPECT_EQ(Written("/Producer"), kProducerName);
}

TEST_F(CatalogInfoTest, CopiedInputInformationWinsOverText) {
  DocumentInfo info;
  // Reserving a number is enough here: a number other than 0 marks information already copied from
  // an input, and neither text nor subject may replace it. The object is never written, so the
  // test ends without Finish().
  info.InfoObjectNumber = output->NewObjectNumber();
  settings.InfoText = "/Author=x";
  settings.InfoSubject = "s";
  WriteDocumentInfo(*output, settings, info, nullptr, stderr);
  EXPECT_EQ(output->infoNumber, info.InfoObjectNumber);
}

TEST_F(CatalogInfoTest, InputInformationCopiedWithATitle) {
  std::string path =
      Write(BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>",
                      "<< /Title (Old) /Author 4 0 R /Odd [5 0 R] >>", "(Ann)", "<< >>"},
                     "/Root 1 0 R /Info 3 0 R"));
  PDFInput input;
  ASSERT_TRUE(input.Open(path.c_str()));
  DocumentInfo info;
  // The parentheses in the title check that it is escaped on writing; the title "=" in the next
  // call keeps the input's own. Both calls store into the same field, so each number is taken out
  // right away.
  CopyInputInfo(input, *output, "New (1)", info);
  int renamed = info.InfoObjectNumber;
  CopyInputInfo(input, *output, "=", info);
  int kept = info.InfoObjectNumber;
  input.Close();
  EXPECT_EQ(output->infoNumber, 0);  // decided after the last input
  Finish();
  std::unique_ptr<PdfValue> first = Object(renamed);
  EXPECT_EQ(Text(first->Get("/Title")), "New (1)");
  // A referenced value is taken in; one that holds a reference is left out.
  EXPECT_EQ(Text(first->Get("/Author")), "Ann");
  EXPECT_EQ(first->Get("/Odd"), nullptr);
  EXPECT_EQ(Text(Object(kept)->Get("/Title")), "Old");
}

// --- catalog merge ------------------------------------------------------------

std::string WithCatalog(const std::string& entries, const std::vector<std::string>& extra = {}) {
  // Objects 1 to 3 are fixed, so the first entry of `extra` is object 4, the number that `entries`
  // has to use for it.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R " + entries + " >>",
                                      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 99 99] >>"};
  objects.insert(objects.end(), extra.begin(), extra.end());
  return BuildPdf(objects);
}

TEST_F(CatalogInfoTest, ViewerPreferencesOfLaterInputsAddMissingKeys) {
  // Both inputs set /FitWindow and /Lang, and the first one wins; /CenterWindow exists only in the
  // second and is added.
  Merge(
      WithCatalog("/ViewerPreferences << /HideToolbar true /FitWindow true >> /PageMode "
                  "/UseThumbs /OpenAction [3 0 R /Fit] /Lang (de)"));
  Merge(WithCatalog("/ViewerPreferences << /FitWindow false /CenterWindow true >> /Lang (fr)"));
  Finish();
  std::unique_ptr<PdfValue> catalog = Catalog();
  std::unique_ptr<PdfValue> prefs = Object(RefOf(catalog->Get("/ViewerPreferences")));
  ASSERT_NE(prefs, nullptr);
  EXPECT_TRUE(prefs->Get("/HideToolbar")->IsName("true"));
  EXPECT_TRUE(prefs->Get("/FitWindow")->IsName("true"));
  EXPECT_TRUE(prefs->Get("/CenterWindow")->IsName("true"));
  EXPECT_EQ(Text(catalog->Get("/Lang")), "de");
  // Both entries were in the first catalog and are dropped: the output's opening view is not taken
  // from the inputs.
  EXPECT_EQ(catalog->Get("/OpenAction"), nullptr);
  EXPECT_EQ(catalog->Get("/PageMode"), nullptr);
}

TEST_F(CatalogInfoTest, PageModeSwitchWritesOutlinesOnce) {
  struct Case {
    std::optional<std::string> mode;
    const char* pageMode;  // expected /PageMode value, null for none
  } cases[] = {{std::nullopt, "/UseOutlines"},
               {"F", "/FullScreen"},
               {"o", "/UseOutlines"},
               {"c", "/UseOC"},
               {"p", "/UseNone"},
               {"T", "/UseThumbs"},
               {"X", nullptr},
               {"", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode.value_or("(none)"));
    // The framework sets the fixture up once per test, so it is torn down and rebuilt by hand to
    // give each case a fresh output.
    TearDown();
    SetUp();
    settings.PageMode = c.mode;
    output->CreateOutlines(true);
    // The input's own /UseThumbs must not show through: the modes "X" and "" expect no /PageMode
    // at all.
    Merge(WithCatalog("/PageMode /UseThumbs"));
    Finish();
    std::string text = CatalogText();
    // "/UseOutlines" does not add to this count, as its slash stands before "Use".
    EXPECT_EQ(Count(text, "/Outlines"), 1) << text;
    EXPECT_EQ(Count(text, "/PageMode"), c.pageMode ? 1 : 0) << text;
    if (c.pageMode) {
      EXPECT_NE(text.find(std::string("/PageMode ") + c.pageMode), std::string::npos);
    }
  }
}

TEST_F(CatalogInfoTest, FormEntriesAndResourcesOfDirectAndIndirectForms) {
  // The first /DR is an object with an indirect /Font; the second input's
  // form is direct and brings an /Encoding.
  Merge(WithCatalog("/AcroForm 4 0 R",
                    {"<< /Fields [] /DR 5 0 R >>", "<< /Font 6 0 R >>", "<< /Helv 7 0 R >>",
                     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
  Merge(
      WithCatalog("/AcroForm << /Fields [] /NeedAppearances true /DR << /Font << /Helv 4 0 R "
                  "/ZaDb 5 0 R >> /Encoding << /PDFDocEncoding 6 0 R >> >> >>",
                  {"<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
                   "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>",
                   "<< /Type /Encoding /Differences [24 /breve] >>"}));
  // The merged entries are looked at before Finish(), while they still belong to `output`; the
  // object numbers are saved to check the copied objects afterwards.
  PdfValue& entries = output->AcroFormEntries();
  EXPECT_TRUE(entries.Get("/NeedAppearances")->IsName("true"));
  PdfValue* dr = entries.Get("/DR");
  ASSERT_TRUE(dr && dr->IsDictionary());
  PdfValue* fonts = dr->Get("/Font");
  ASSERT_TRUE(fonts && fonts->IsDictionary());
  // /Helv occurs in both inputs and /ZaDb only in the second, so three names make two entries.
  EXPECT_EQ(fonts->dict->entryCount(), 2);
  int helv = RefOf(fonts->Get("/Helv"));
  int zadb = RefOf(fonts->Get("/ZaDb"));
  ASSERT_TRUE(dr->Get("/Encoding") && dr->Get("/Encoding")->IsDictionary());
  int encoding = RefOf(dr->Get("/Encoding")->Get("/PDFDocEncoding"));
  Finish();
  // The first input's /Helv stays; what the second added was copied along.
  EXPECT_TRUE(Object(helv)->Get("/BaseFont")->IsName("/Helvetica"));
  EXPECT_TRUE(Object(zadb)->Get("/BaseFont")->IsName("/ZapfDingbats"));
  EXPECT_TRUE(Object(encoding)->Get("/Differences")->IsArray());
}

TEST_F(CatalogInfoTest, JavaScriptTreeOfTheFirstInputInNameOrder) {
  // The names come as b, a, b: they are sorted and the second "b" is dropped, leaving a, b. The
  // second input's "c" must not appear, because only the first tree counts.
  Merge(WithCatalog("/Names 4 0 R",
                    {"<< /JavaScript 5 0 R /Dests 8 0 R >>", "<< /Names 6 0 R >>",
                     "[(b) 7 0 R (a) 7 0 R (b) 7 0 R]",
                     "<< /S /JavaScript /JS (app.alert\\(1\\)) >>", "<< /Names [] >>"}));
  Merge(WithCatalog("/Names << /JavaScript << /Names [(c) 4 0 R] >> >>",
                    {"<< /S /JavaScript /JS (2) >>"}));
  Finish();
  std::unique_ptr<PdfValue> names = Object(RefOf(Catalog()->Get("/Names")));
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(names->Get("/Dests"), nullptr);  // not taken from the catalog merge
  const PdfValue* pairs =
      names->Get("/JavaScript") ? names->Get("/JavaScript")->Get("/Names") : nullptr;
  ASSERT_TRUE(pairs && pairs->IsArray());
  std::vector<std::string> keys;
  // The array alternates name and script, so each step skips two elements; this relies on every
  // name having its partner.
  for (const PdfValue* e = pairs->FirstElement(); e; e = e->NextSibling()->NextSibling()) {
    keys.push_back(Text(e));
    EXPECT_EQ(Text(Object(RefOf(e->NextSibling()))->Get("/JS")), "app.alert(1)");
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "b"}));
}

// Names of the tree given as string objects are ordered by their text like
// direct ones, none lost as a duplicate of another.
TEST_F(CatalogInfoTest, JavaScriptNamesGivenAsStringObjects) {
  // Objects 5 and 6 are the strings "b" and "c", so the tree's order is c, a, b. All three names
  // share script 4, which must not make them count as duplicates.
  Merge(WithCatalog("/Names << /JavaScript << /Names [6 0 R 4 0 R (a) 4 0 R 5 0 R 4 0 R] >> >>",
                    {"<< /S /JavaScript /JS (1) >>", "(b)", "(c)"}));
  Finish();
  std::unique_ptr<PdfValue> names = Object(RefOf(Catalog()->Get("/Names")));
  ASSERT_NE(names, nullptr);
  const PdfValue* pairs =
      names->Get("/JavaScript") ? names->Get("/JavaScript")->Get("/Names") : nullptr;
  ASSERT_TRUE(pairs && pairs->IsArray());
  std::vector<std::string> keys;
  for (const PdfValue* e = pairs->FirstElement(); e; e = e->NextSibling()->NextSibling()) {
    // The written tree holds the strings themselves, no longer references to string objects.
    EXPECT_EQ(e->kind, ValueKind::String);
    keys.push_back(Text(e));
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace
}  // namespace forms_test
