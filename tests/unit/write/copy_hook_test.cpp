// The hooks an input runs on the copy of its objects: in the order added,
// before and after every write, one of them taking an object out of the
// write, and keeping the walk out of objects a hook copies itself.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "pdf/syntax/pdf_value.h"
#include "pdf/write/copy_hook.h"
#include "pdf/write/pdf_input.h"
#include "pdf/write/pdf_output.h"
#include "support/pdf_builder.h"
#include "support/test_support.h"

namespace {

// Records each call with the input number of the object it saw; on request
// marks the objects it sees while they are written, takes one object out
// of the write and keeps the walk out of another.
class RecordingHook : public CopyHook {
 public:
  RecordingHook(std::string name, std::vector<std::string>& log)
      : m_name(std::move(name)), m_log(log) {}

  void BeforeWrite(PdfObject& holder, PDFInput& /*source*/) override {
    Note("before", holder);
    if (marks && holder.value && holder.value->IsDictionary())
      holder.value->SetEntry("/Marked", PdfValue::MakeInteger(1));
  }
  bool Divert(PdfObject& holder, PDFInput& /*source*/, int /*row*/) override {
    Note("divert", holder);
    return holder.objNum == diverts;
  }
  void AfterWrite(PdfObject& holder, PDFInput& /*source*/) override {
    Note("after", holder);
    if (marks && holder.value && holder.value->IsDictionary())
      holder.value->dict->RemoveByName("/Marked");
  }
  bool MayEnter(const PdfObject& holder) const override { return holder.objNum != keepsOut; }

  bool marks = false;
  int diverts = 0;
  int keepsOut = 0;

 private:
  void Note(const char* what, const PdfObject& holder) {
    m_log.push_back(m_name + " " + what + " " + std::to_string(holder.objNum));
  }

  std::string m_name;
  std::vector<std::string>& m_log;
};

class CopyHookTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_dir.ok()); }

  // One page that uses a font (4), an annotation (5) and an object of
  // another layer (6); copies it with the hooks and returns the output.
  std::string Copy(const std::vector<CopyHook*>& hooks) {
    const std::string in = m_dir.path() + "/in.pdf";
    const std::string out = m_dir.path() + "/out.pdf";
    std::ofstream(in, std::ios::binary) << test_support::BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /Font << /F1 4 0 "
        "R >> >> /Annots [5 0 R] /Other 6 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /Contents (the note) >>",
        "<< /Layer (its own) >>",
    });
    PdfOutput output;
    EXPECT_TRUE(output.Create(out.c_str()));
    PDFInput input;
    for (CopyHook* hook : hooks) input.AddCopyHook(hook);
    input.AddCopyHook(nullptr);
    EXPECT_TRUE(input.Open(in.c_str()));
    EXPECT_TRUE(input.BeginCopy(&output, {1, -1}));
    input.Close();
    EXPECT_TRUE(output.Close());
    return test_support::ReadFile(out);
  }

  std::vector<std::string> m_log;

 private:
  test_support::ScratchDir m_dir{"copyhook"};
};

TEST_F(CopyHookTest, HooksRunInOrderAroundEachWriteAndTheFirstToDivertEndsTheAsking) {
  RecordingHook first("first", m_log);
  RecordingHook second("second", m_log);
  RecordingHook third("third", m_log);
  second.diverts = 5;
  Copy({&first, &second, &third});

  auto calls = [&](int number) {
    std::vector<std::string> seen;
    for (const std::string& line : m_log)
      if (line.size() > 2 && line.compare(line.size() - 2, 2, " " + std::to_string(number)) == 0)
        seen.push_back(line);
    return seen;
  };
  const std::vector<std::string> written = {"first before 4", "second before 4", "third before 4",
                                            "first divert 4", "second divert 4", "third divert 4",
                                            "third after 4",  "second after 4",  "first after 4"};
  EXPECT_EQ(calls(4), written);
  // Taken by the second hook: the third is not asked, but all see it after.
  const std::vector<std::string> diverted = {"first before 5", "second before 5", "third before 5",
                                             "first divert 5", "second divert 5", "third after 5",
                                             "second after 5", "first after 5"};
  EXPECT_EQ(calls(5), diverted);
}

TEST_F(CopyHookTest, ChangesShowInTheOutputAndADivertedOrGuardedObjectIsNotWritten) {
  RecordingHook marker("marker", m_log);
  RecordingHook guard("guard", m_log);
  marker.marks = true;
  guard.diverts = 5;
  guard.keepsOut = 6;
  const std::string output = Copy({&marker, &guard});

  EXPECT_NE(output.find("/BaseFont /Helvetica"), std::string::npos);
  EXPECT_NE(output.find("/Marked 1"), std::string::npos);
  EXPECT_EQ(output.find("(the note)"), std::string::npos);
  EXPECT_EQ(output.find("(its own)"), std::string::npos);
  // The page still names both: their numbers are the hooks' to fill.
  EXPECT_NE(output.find("/Annots"), std::string::npos);
  EXPECT_NE(output.find("/Other"), std::string::npos);
  for (const std::string& line : m_log) EXPECT_NE(line, "guard before 6");
}

}  // namespace
