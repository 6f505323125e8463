// Walking the annotations of a page: the record of each kind, the
// diagnostics of malformed annotations, and removing text notes.
#include "pdf/annots/annot_handler.h"

#include <string>
#include <vector>

#include "base/diag.h"
#include "pdf/read/pdf_file.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/pdf_input.h"
#include "unit/annots/annots_fixture.h"

namespace {

// 1 catalog, 2 page root, 3 and 4 pages with the given /Annots entries,
// then `extra` as objects 5 onward.
std::vector<std::string> Document(const std::string& annots3, const std::string& annots4,
                                  const std::vector<std::string>& extra,
                                  const std::string& catalogExtra = "") {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 200] >>",
      "<< /Type /Page /Parent 2 0 R " + annots3 + " >>",
      "<< /Type /Page /Parent 2 0 R " + annots4 + " >>",
  };
  objects.insert(objects.end(), extra.begin(), extra.end());
  return objects;
}

const std::string kText = "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /Contents (note) >>";
const std::string kLink = "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Dest [3 0 R /Fit] >>";

class AnnotHandlerTest : public AnnotsTest {
 protected:
  void Open(const std::vector<std::string>& objects) {
    ASSERT_TRUE(input.Open(WriteDocument("a.pdf", objects).c_str()));
  }
  void TearDown() override {
    input.Close();
    AnnotsTest::TearDown();
  }

  // The kinds on page `number`, removing every text note as the page
  // import does.
  std::vector<int> Pass(int number, bool remove = true) {
    std::vector<int> kinds;
    PdfObject* page = input.Fetch(number);
    EXPECT_NE(page, nullptr);
    if (!page) return kinds;
    ZRAnnotHandler handler(*page, input);
    while (std::unique_ptr<AnnotRecord> record = handler.Next()) {
      kinds.push_back(static_cast<int>(record->kind));
      if (remove && record->kind == AnnotKind::Text) handler.RemoveCurrent();
      records.push_back(std::move(record));
    }
    return kinds;
  }

  // Object numbers left in page `number`'s /Annots; "none" without one.
  std::string Left(int number) {
    PdfValue* annots = input.Fetch(number)->value->Get(kAnnots);
    if (!annots) return "none";
    if (annots->kind == ValueKind::Reference) annots = input.Fetch(annots->number)->value.get();
    std::string text;
    for (PdfValue* e = annots->FirstElement(); e; e = e->NextSibling())
      text += (text.empty() ? "" : " ") + std::to_string(e->number);
    EXPECT_EQ(annots->ElementCount(),
              static_cast<int>(std::count(text.begin(), text.end(), ' ')) + (text.empty() ? 0 : 1));
    return text;
  }

  PDFInput input;
  std::vector<std::unique_ptr<AnnotRecord>> records;
};

constexpr int kDestLink = 0, kTextKind = 1, kActionLink = 2, kGoToLink = 3, kLaunch = 4, kUri = 5,
              kWidget = 6, kOther = 7, kAttachment = 8;

TEST_F(AnnotHandlerTest, RemovesTextNotesAndKeepsTheRest) {
  Open(Document("/Annots [5 0 R 6 0 R 7 0 R]", "/Annots [6 0 R 8 0 R]",
                {kLink, kText, kLink, kText}));
  EXPECT_EQ(Pass(3), (std::vector<int>{kDestLink, kTextKind, kDestLink}));
  EXPECT_EQ(Left(3), "5 7");
  // Only notes: the entry goes altogether.
  EXPECT_EQ(Pass(4), (std::vector<int>{kTextKind, kTextKind}));
  EXPECT_EQ(Left(4), "none");
}

TEST_F(AnnotHandlerTest, NotesInARowAndAtTheEndAreAllRemoved) {
  Open(Document("/Annots [6 0 R 6 0 R 5 0 R 6 0 R 6 0 R]", "", {kLink, kText}));
  EXPECT_EQ(Pass(3), (std::vector<int>{kTextKind, kTextKind, kDestLink, kTextKind, kTextKind}));
  EXPECT_EQ(Left(3), "5");
}

TEST_F(AnnotHandlerTest, SharedIndirectArrayLosesTheNoteForBothPages) {
  Open(Document("/Annots 5 0 R", "/Annots 5 0 R", {"[6 0 R 7 0 R]", kText, kLink}));
  EXPECT_EQ(Pass(3), (std::vector<int>{kTextKind, kDestLink}));
  EXPECT_EQ(Left(3), "7");
  EXPECT_EQ(Pass(4), (std::vector<int>{kDestLink}));
  EXPECT_EQ(Left(4), "7");
}

TEST_F(AnnotHandlerTest, MalformedEntriesAreReported) {
  Open(Document("/Annots [5 0 R 6 0 R 12 << /Subtype /Text >> 7 0 R]", "/Annots 6 0 R",
                {"[1 2 3]", kText, kText}));
  DiagCapture diag;
  // An array where a dictionary belongs is skipped, and so is a number
  // given directly; a direct dictionary is an annotation like the others.
  EXPECT_EQ(Pass(3), (std::vector<int>{kTextKind, kTextKind, kTextKind}));
  EXPECT_TRUE(diag.Contains("annotation dictionary expected\n")) << diag.text();
  EXPECT_FALSE(diag.Contains("reference to annotation object expected")) << diag.text();
  // (The direct number shows as itself.)
  EXPECT_EQ(Left(3), "5 12");
  diag.Clear();
  EXPECT_TRUE(Pass(4).empty());
  EXPECT_EQ(diag.text(), "Array expected for annotations\n");
}

TEST_F(AnnotHandlerTest, DirectNotesAreRemovedWhereverTheyStand) {
  const std::string direct = "<< /Subtype /Text /Contents (direct) >>";
  const std::string directLink = "<< /Subtype /Link /Dest [3 0 R /Fit] >>";
  Open(Document("/Annots [" + direct + " 5 0 R " + direct + " " + directLink + " " + direct + "]",
                "/Annots [" + direct + "]", {kLink}));
  EXPECT_EQ(Pass(3), (std::vector<int>{kTextKind, kDestLink, kTextKind, kDestLink, kTextKind}));
  // The direct link stays as the array's second element (it shows as 0).
  EXPECT_EQ(Left(3), "5 0");
  EXPECT_EQ(records[3]->page, 0);
  EXPECT_EQ(Pass(4), (std::vector<int>{kTextKind}));
  EXPECT_EQ(Left(4), "none");
}

TEST_F(AnnotHandlerTest, SubtypeNamesAreComparedExactly) {
  Open(Document("/Annots [5 0 R 6 0 R 7 0 R]", "",
                {"<< /Subtype /text >>", "<< /Subtype /Text >>", "<< /Type /Annot >>"}));
  DiagCapture diag;
  EXPECT_EQ(Pass(3), (std::vector<int>{kOther, kTextKind}));
  EXPECT_EQ(std::string(records[0]->name.view()), "/text");
  // A note without /Rect goes without a word; one without /Subtype is skipped.
  EXPECT_EQ(diag.text(), "/Subtype key not found\n");
  EXPECT_EQ(Left(3), "5 7");
}

TEST_F(AnnotHandlerTest, ReadsEveryKindOfLinkAndAnnotation) {
  Open(Document(
      "/Annots [5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R 16 0 R "
      "17 0 R 18 0 R 19 0 R 20 0 R]",
      "",
      {
          // 5: explicit view box
          "<< /Subtype /Link /Dest [4 0 R /FitR 1 2 30 40] /Rect [1 2 3 4] >>",
          // 6: a named destination of the tree, and 7: one it does not have
          "<< /Subtype /Link /Dest (chapter) >>",
          "<< /Subtype /Link /Dest (nowhere) >>",
          // 8: URI, 9: launch, 10: a remote page, 11: a local go-to by name
          "<< /Subtype /Link /A << /S /URI /URI (http://x.test/) >> >>",
          "<< /Subtype /Link /A << /S /Launch /F 21 0 R >> >>",
          "<< /Subtype /Link /A << /S /GoToR /F (other.pdf) /D [2 /Fit] >> >>",
          "<< /Subtype /Link /A << /S /GoTo /D /chapter >> >>",
          // 12: a named remote destination, 13: a remote file without /D
          "<< /Subtype /Link /A << /S /GoToR /F (o.pdf) /D (sec) >> >>",
          "<< /Subtype /Link /A << /S /GoToR /F (o.pdf) >> >>",
          // 14: an action of its own kind, 15: a link without a target
          "<< /Subtype /Link /A << /S /Named /N /NextPage >> >>",
          "<< /Subtype /Link >>",
          // 16: a field widget, 17: an attachment, 18: a square
          "<< /Subtype /Widget /Parent 22 0 R >>",
          "<< /Subtype /FileAttachment /Name /Paperclip /FS << /F (a.txt) >> >>",
          "<< /Subtype /Square >>",
          // 19: the go-to reads the page of a local destination
          "<< /Subtype /Link /A 23 0 R >>",
          // 20: a note
          kText,
          // 21: a /Filespec dictionary, 22: field, 23: action
          "<< /Type /Filespec /F (run.exe) >>",
          "<< /T (name) /V (Alice) >>",
          "<< /S /GoTo /D [4 0 R /XYZ null null null] >>",
          // 24: the name tree
          "<< /Names [(chapter) [4 0 R /Fit]] >>",
      },
      "/Names << /Dests 24 0 R >>"));
  DiagCapture diag;
  EXPECT_EQ(Pass(3, false),
            (std::vector<int>{kDestLink, kDestLink, kDestLink, kUri, kLaunch, kGoToLink, kGoToLink,
                              kActionLink, kActionLink, kDestLink, kDestLink, kWidget, kAttachment,
                              kOther, kGoToLink, kTextKind}));
  EXPECT_EQ(diag.text(), "");
  EXPECT_EQ(records[0]->page, 1);
  EXPECT_EQ(records[0]->rect[3], 4.0f);
  EXPECT_EQ(records[0]->box.b[0], 1.0f);
  EXPECT_EQ(records[0]->box.b[3], 40.0f);
  EXPECT_EQ(records[1]->page, 1);
  EXPECT_EQ(std::string(records[2]->name.view()), "(nowhere)");
  EXPECT_EQ(std::string(records[3]->name.view()), "http://x.test/");
  EXPECT_EQ(std::string(records[4]->fileName.view()), "run.exe");
  EXPECT_TRUE(records[5]->remote);
  EXPECT_EQ(records[5]->destination.page, 2);
  EXPECT_EQ(records[6]->destination.page, 1);
  EXPECT_EQ(std::string(records[7]->name.view()), "sec");
  EXPECT_EQ(std::string(records[8]->fileName.view()), "o.pdf");
  EXPECT_EQ(std::string(records[9]->name.view()), "unknown");
  EXPECT_EQ(std::string(records[10]->name.view()), "unknown");
  EXPECT_EQ(std::string(records[11]->title.view()), "name");
  EXPECT_EQ(std::string(records[11]->contents.view()), "Alice");
  EXPECT_EQ(std::string(records[12]->name.view()), "Paperclip");
  ASSERT_NE(records[12]->fileSpec, nullptr);
  EXPECT_EQ(std::string(records[13]->name.view()), "/Square");
  EXPECT_EQ(records[14]->destination.view, Destination::kXYZ);
  EXPECT_EQ(std::string(records[15]->contents.view()), "note");
}

// Destinations, rectangles, name-tree keys and limits given as objects of
// their own read as the direct ones do, without a message.
TEST_F(AnnotHandlerTest, ValuesGivenByReferenceReadLikeDirectOnes) {
  Open(Document("/Annots 5 0 R", "",
                {
                    "[6 0 R 7 0 R 8 0 R 9 0 R]",
                    // 6: a destination object, 7: a named one by reference
                    "<< /Subtype /Link /Rect 10 0 R /Dest 11 0 R >>",
                    "<< /Subtype /Link /Dest 12 0 R >>",
                    // 8: a go-to whose /D is an object; 9: a name whose tree
                    // value is a dictionary with its /D an object
                    "<< /Subtype /Link /A << /S /GoTo /D 13 0 R >> >>",
                    "<< /Subtype /Link /Dest (sec) >>",
                    "[1 2 3 4]",
                    "[4 0 R /FitR 1 2 30 40]",
                    "(chapter)",
                    "[4 0 R /Fit]",
                    // 14: the tree, its keys and limits string objects
                    "<< /Limits 15 0 R /Names [12 0 R 13 0 R 16 0 R << /D 13 0 R >>] >>",
                    "[12 0 R 16 0 R]",
                    "(sec)",
                },
                "/Names << /Dests 14 0 R >>"));
  DiagCapture diag;
  EXPECT_EQ(Pass(3, false), (std::vector<int>{kDestLink, kDestLink, kGoToLink, kDestLink}));
  EXPECT_EQ(diag.text(), "");
  EXPECT_EQ(records[0]->rect[3], 4.0f);
  EXPECT_EQ(records[0]->page, 1);
  EXPECT_EQ(records[0]->box.b[2], 30.0f);
  EXPECT_EQ(records[1]->page, 1);
  EXPECT_EQ(records[2]->destination.page, 1);
  EXPECT_EQ(records[3]->page, 1);
  EXPECT_EQ(records[3]->destination.view, Destination::kFit);
}

struct SkipCase {
  const char* annot;
  const char* message;
  int kind;  // -1: skipped
};

TEST_F(AnnotHandlerTest, LinksThatCannotBeReadAreReportedAndSkipped) {
  const SkipCase cases[] = {
      {"<< /Subtype /Link /Dest /name >>", "cannot parse /Dest annotation\n", -1},
      {"<< /Subtype /Link /Dest [3 0 R /FitV 3] >>",
       "could not parse annotation's link destination\n", kDestLink},
      {"<< /Subtype /Link /Dest [] >>", "could not parse annotation's link destination\n",
       kDestLink},
      {"<< /Subtype /Link /A << /D [3 0 R /Fit] >> >>", "no /S key found in action annotation\n",
       -1},
      {"<< /Subtype /Link /A 99 0 R >>", "no /S key found in action annotation\n", -1},
      {"<< /Subtype /Link /A << /S /GoTo /D [3 0 R /Bad] >> >>",
       "no valid destination for action GoTo(R).", -1},
      {"<< /Subtype /Link /A << /S /GoTo >> >>", "cannot decode action\n", -1},
      {"<< /Subtype /Link /A << /S /GoTo /D 7 >> >>", "cannot decode action\n", -1},
      {"<< /Subtype /Link /A << /S /GoTo /D /missing >> >>", "", -1},
      {"<< /Subtype /Link /A << /S /URI >> >>", "", kUri},
      {"<< /Subtype /Square /Rect [1 2 3] >>", "illegal annotation rectangle\n", kOther},
      {"<< /Subtype /Square /Border [0 0] >>", "illegal annotation border\n", kOther},
  };
  for (const SkipCase& c : cases) {
    SCOPED_TRACE(c.annot);
    input.Close();
    Open(Document("/Annots [5 0 R 6 0 R]", "", {c.annot, kText}));
    DiagCapture diag;
    std::vector<int> kinds = Pass(3);
    std::vector<int> expected;
    if (c.kind >= 0) expected.push_back(c.kind);
    expected.push_back(kTextKind);
    EXPECT_EQ(kinds, expected);
    EXPECT_EQ(diag.text(), c.message);
    EXPECT_EQ(Left(3), "5");
  }
}

TEST_F(AnnotHandlerTest, RemovalNeedsAnInputForAnIndirectArray) {
  std::string path = WriteDocument("b.pdf", Document("/Annots 5 0 R", "", {"[6 0 R]", kText}));
  PdfFile file;
  ASSERT_TRUE(file.Open(path.c_str()));
  std::unique_ptr<PdfObject> page = file.ReadObject(3);
  ASSERT_NE(page, nullptr);
  DiagCapture diag;
  ZRAnnotHandler handler(*page, file);
  std::unique_ptr<AnnotRecord> record = handler.Next();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->kind, AnnotKind::Text);
  handler.RemoveCurrent();
  EXPECT_EQ(diag.text(),
            "ZRAnnotHandler - RemoveCurrent can only be applied to files of type PDFInput\n");
  EXPECT_NE(page->value->Get(kAnnots), nullptr);
  EXPECT_EQ(handler.Next(), nullptr);
  file.Close();
}

}  // namespace
