// The output's packet: claims kept only when every input makes the same,
// and the properties that mirror the information dictionary written.
#include "pdf/document/document_metadata.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

constexpr char kPdf[] = "http://ns.adobe.com/pdf/1.3/";
constexpr char kDc[] = "http://purl.org/dc/elements/1.1/";
constexpr char kXmp[] = "http://ns.adobe.com/xap/1.0/";

// The PDF/A claim is given as two characters, part then conformance: "2U" writes part 2 and
// conformance U. A null argument leaves that claim out, while both namespaces stay declared.
std::string Claiming(const char* pdfa, const char* pdfua) {
  std::string d =
      "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\" "
      "xmlns:pdfuaid=\"http://www.aiim.org/pdfua/ns/id/\"";
  if (pdfa)
    d += std::string(" pdfaid:part=\"") + pdfa[0] + "\" pdfaid:conformance=\"" + pdfa[1] + "\"";
  if (pdfua) d += std::string(" pdfuaid:part=\"") + pdfua + "\"";
  return "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">" + d + "/></rdf:RDF>";
}

// Claims have to be equal, not merely compatible: 1A beside 1B leaves no claim rather than the
// lower one. PDF/A and PDF/UA are judged apart, so a 2U input with PDF/UA and one without keep 2U
// and lose PDF/UA.
TEST(DocumentMetadata, ClaimsKeptOnlyWhereEveryInputMakesThem) {
  const std::string a1b = Claiming("1B", nullptr);
  const std::string a2b = Claiming("2B", nullptr);
  const std::string a1a = Claiming("1A", nullptr);
  const std::string ua = Claiming("2U", "1");
  const std::string a2u = Claiming("2U", nullptr);
  const std::string broken = "<not xml";
  const std::string* none = nullptr;
  struct Case {
    std::vector<const std::string*> inputs;
    bool pdfa;
    bool pdfua;
  } cases[] = {
      {{&a1b}, true, false},
      {{&a1b, &a1b, &a1b}, true, false},
      {{&a1b, &a2b}, false, false},
      {{&a1b, &a1a}, false, false},
      // An input without a packet claims nothing, first or later.
      {{&a1b, none}, false, false},
      {{none, &a1b}, false, false},
      {{&ua, &ua}, true, true},
      {{&ua, &a2u}, true, false},
      {{&ua, &a2b}, false, false},
      // A packet that cannot be read confirms nothing.
      {{&a1b, &broken}, false, false},
      {{&broken, &a1b}, false, false},
  };
  for (const Case& c : cases) {
    DocumentMetadata metadata;
    std::string label;
    for (const std::string* bytes : c.inputs) {
      // A null pointer, not an empty view, is what tells TakePacket that the input had no packet.
      std::string_view view = bytes ? std::string_view(*bytes) : std::string_view();
      metadata.TakePacket(bytes ? &view : nullptr);
      label += bytes ? (bytes == &broken ? "broken " : *bytes) + " " : "none ";
    }
    std::unique_ptr<XmpPacket> packet = metadata.Result(nullptr);
    // One input with a packet is enough for a result, even if that packet cannot be read; only the
    // claims are at stake.
    ASSERT_TRUE(packet) << label;
    EXPECT_EQ(packet->PdfA().has_value(), c.pdfa) << label;
    EXPECT_EQ(packet->PdfUA().has_value(), c.pdfua) << label;
  }
  // When no input brought a packet, none is made for the output.
  DocumentMetadata without;
  without.TakePacket(nullptr);
  EXPECT_FALSE(without.Wanted());
  EXPECT_FALSE(without.Result(nullptr));
}

TEST(DocumentMetadata, PropertiesSayWhatTheInformationSays) {
  const std::string first =
      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" "
      "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" pdf:Producer=\"Maker 1\" "
      "xmp:ModifyDate=\"2001-01-01T00:00:00Z\" xmp:CreatorTool=\"Writer\" "
      "pdf:Trapped=\"False\"/></rdf:RDF>";
  DocumentMetadata metadata;
  const std::string_view view(first);
  metadata.TakePacket(&view);
  // The values come in the forms a dictionary may use: the title in UTF-16 behind its byte order
  // mark, the author with an octal escape for the byte E9, the date in PDF notation. Keywords is a
  // number, not a string, and must give no property.
  std::unique_ptr<PdfValue> info = test_support::ParseValue(
      "<< /Producer (Maker 1 / Merger) /Title <FEFF0054006900740072006500> "
      "/Author (Ann\\351) /CreationDate (D:20240205090307+01'00') /Keywords 7 >>");
  std::unique_ptr<XmpPacket> packet = metadata.Result(info.get());
  ASSERT_TRUE(packet);
  EXPECT_EQ(packet->Get(kPdf, "Producer"), "Maker 1 / Merger");
  EXPECT_EQ(packet->Get(kDc, "title"), "Titre");
  // The single byte E9 becomes the two bytes C3 A9, since the packet's text is UTF-8.
  EXPECT_EQ(packet->Get(kDc, "creator"), "Ann\xC3\xA9");
  // The offset +01'00' is kept as +01:00; the time is not converted to UTC.
  EXPECT_EQ(packet->Get(kXmp, "CreateDate"), "2024-02-05T09:03:07+01:00");
  // What the dictionary does not say, the packet no longer says either.
  EXPECT_FALSE(packet->Get(kXmp, "ModifyDate"));
  EXPECT_FALSE(packet->Get(kXmp, "CreatorTool"));
  EXPECT_FALSE(packet->Get(kPdf, "Keywords"));
  EXPECT_FALSE(packet->Get(kDc, "description"));
  // Trapped is an exception: the dictionary has no such entry either, yet the packet's value
  // stays.
  EXPECT_EQ(packet->Get(kPdf, "Trapped"), "False");
  // Without a modification date, the packet changed when the document was
  // made.
  EXPECT_EQ(packet->Get(kXmp, "MetadataDate"), "2024-02-05T09:03:07+01:00");
}

}  // namespace
