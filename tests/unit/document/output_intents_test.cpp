// Which inputs' output intents are the same, and when the first input's
// are kept for the whole output.
#include "pdf/document/output_intents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document_fixture.h"
#include "pdf/document/document_metadata.h"
#include "pdf/write/pdf_input.h"

namespace {

using document_test::DocumentPartsTest;

std::string Stream(const std::string& entries, const std::string& data) {
  return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
         "\nendstream";
}

// One page, then the intent dictionary as object 4 and its profile, with
// these bytes, as object 5.
constexpr char kIntents[] = "/OutputIntents [4 0 R]";
std::string Intent(const std::string& kind, const std::string& name = "(Condition)") {
  return "<< /Type /OutputIntent /S " + kind + " /OutputConditionIdentifier " + name +
         " /DestOutputProfile 5 0 R >>";
}

class OutputIntentsTest : public DocumentPartsTest {
 protected:
  std::string Plain() { return Document(1, ""); }
  std::string WithProfile(const std::string& profile, const std::string& kind = "/GTS_PDFA1",
                          const std::string& name = "(Condition)") {
    return Document(1, kIntents, {Intent(kind, name), profile});
  }

  // What TakeFrom says for each input in turn, then Agreed.
  std::vector<bool> Take(const std::vector<std::string>& paths) {
    OutputIntents intents;
    std::vector<bool> copied;
    for (const std::string& path : paths) {
      PDFInput reader;
      EXPECT_TRUE(reader.Open(path.c_str()));
      copied.push_back(intents.TakeFrom(reader, reader.catalog->Get("/OutputIntents")));
      reader.Close();
    }
    copied.push_back(intents.Agreed());
    return copied;
  }
};

TEST_F(OutputIntentsTest, SameProfileBytesAreOneIntentWhateverTheirEncodingOrName) {
  const std::string cmyk = WithProfile(Stream("/N 4", "PROFILE-A"));
  // The same bytes through a filter, under another condition name.
  const std::string hex = WithProfile(Stream("/N 4 /Filter /ASCIIHexDecode", "50524F46494C452D41>"),
                                      "/GTS_PDFA1", "(Another name)");
  const std::string other = WithProfile(Stream("/N 4", "PROFILE-B"));
  const std::string otherKind = WithProfile(Stream("/N 4", "PROFILE-A"), "/GTS_PDFX");
  const std::string none = Plain();
  const std::string empty = Document(1, "/OutputIntents []");
  // Without an embedded profile, the condition named is the intent.
  const std::string named = Document(
      1, kIntents, {"<< /Type /OutputIntent /S /GTS_PDFX /OutputConditionIdentifier (FOGRA39) >>"});
  const std::string namedOther = Document(
      1, kIntents, {"<< /Type /OutputIntent /S /GTS_PDFX /OutputConditionIdentifier (SWOP) >>"});
  // Intents that cannot be read match nothing, not even themselves.
  const std::string broken = Document(1, "/OutputIntents 7");
  const std::string lostProfile = Document(1, kIntents, {Intent("/GTS_PDFA1")});

  struct Case {
    std::vector<std::string> inputs;
    // TakeFrom for each input, then Agreed.
    std::vector<bool> expected;
  } cases[] = {
      {{cmyk}, {true, true}},
      {{cmyk, hex, cmyk}, {true, false, false, true}},
      {{cmyk, other}, {true, false, false}},
      {{cmyk, otherKind}, {true, false, false}},
      {{cmyk, none}, {true, false, false}},
      // A later input's intents are not copied where the first had none.
      {{none, cmyk}, {false, false, false}},
      {{none, none, empty}, {false, false, false, true}},
      {{named, named}, {true, false, true}},
      {{named, namedOther}, {true, false, false}},
      {{broken}, {false, false}},
      {{broken, broken}, {false, false, false}},
      {{cmyk, lostProfile}, {true, false, false}},
      {{lostProfile, cmyk}, {false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.inputs));
    EXPECT_EQ(Take(c.inputs), c.expected);
  }
}

TEST(OutputIntents, PdfAClaimGoesWithTheIntents) {
  const std::string packet =
      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
      "rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\" "
      "xmlns:pdfuaid=\"http://www.aiim.org/pdfua/ns/id/\" pdfaid:part=\"2\" "
      "pdfaid:conformance=\"B\" pdfuaid:part=\"1\"/></rdf:RDF>";
  for (bool drop : {false, true}) {
    DocumentMetadata metadata;
    const std::string_view view(packet);
    metadata.TakePacket(&view);
    metadata.TakePacket(&view);
    if (drop) metadata.DropPdfA();
    std::unique_ptr<XmpPacket> result = metadata.Result(nullptr);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->PdfA().has_value(), !drop);
    // The PDF/UA claim does not depend on colour.
    EXPECT_TRUE(result->PdfUA().has_value());
  }
}

}  // namespace
