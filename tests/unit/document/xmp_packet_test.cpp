// The metadata packet: claims read in either form RDF allows, properties
// replaced wherever the packet had them, the rest kept, and what is
// written reads back as XML inside its wrapper.
#include "pdf/document/xmp_packet.h"

#include <gtest/gtest.h>

#include <string>

#include "pdf/document/text_string_utf8.h"

namespace {

// Wraps rdf:Description elements in a whole packet. The x and rdf prefixes are bound here, so the
// descriptions declare just their own. The three bytes in begin are the UTF-8 byte order mark, and
// wrapper becomes the end attribute, which is "w" unless a caller says otherwise.
std::string Packet(const std::string& descriptions, const std::string& wrapper = "w") {
  return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
         "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">" +
         descriptions + "</rdf:RDF></x:xmpmeta>\n<?xpacket end=\"" + wrapper + "\"?>";
}

// kAid and kUAid are whole xmlns attributes, pasted into a start tag. kPdf and kDc further down
// are bare namespace URIs, passed to Get and Set. One sort cannot stand in for the other.
constexpr char kAid[] = "xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\"";
constexpr char kUAid[] = "xmlns:pdfuaid=\"http://www.aiim.org/pdfua/ns/id/\"";
constexpr char kPdf[] = "http://ns.adobe.com/pdf/1.3/";
constexpr char kDc[] = "http://purl.org/dc/elements/1.1/";

TEST(XmpPacket, ClaimsAsAttributesOrElements) {
  struct Case {
    std::string packet;
    std::optional<ConformanceClaim> pdfa;
    std::optional<ConformanceClaim> pdfua;
  } cases[] = {
      {Packet(std::string("<rdf:Description rdf:about=\"\" ") + kAid +
              " pdfaid:part=\"1\" pdfaid:conformance=\"B\"/>"),
       ConformanceClaim{"1", "B"}, std::nullopt},
      {Packet(std::string("<rdf:Description rdf:about=\"\" ") + kAid +
              "><pdfaid:part>2</pdfaid:part><pdfaid:conformance>U</pdfaid:conformance>"
              "</rdf:Description><rdf:Description rdf:about=\"\" " +
              kUAid + "><pdfuaid:part>1</pdfuaid:part></rdf:Description>"),
       ConformanceClaim{"2", "U"}, ConformanceClaim{"1", ""}},
      // A conformance level without a part claims nothing.
      {Packet(std::string("<rdf:Description rdf:about=\"\" ") + kAid +
              " pdfaid:conformance=\"B\"/>"),
       std::nullopt, std::nullopt},
      // The same names in another namespace are other properties.
      {Packet("<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://example.com/\" "
              "pdfaid:part=\"1\"/>"),
       std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    std::unique_ptr<XmpPacket> packet = XmpPacket::Parse(c.packet);
    ASSERT_TRUE(packet) << c.packet;
    // Both claims are compared in each case, so a packet that makes one claim must also leave the
    // other at nullopt. In the second case the claims sit in separate descriptions, so reading
    // must not stop at the first.
    EXPECT_EQ(packet->PdfA(), c.pdfa) << c.packet;
    EXPECT_EQ(packet->PdfUA(), c.pdfua) << c.packet;
  }
}

TEST(XmpPacket, WhatIsNoPacket) {
  for (const std::string& bytes :
       {std::string(), std::string("not xml at all"), std::string("<a><b></a>"),
        // XML, but no RDF in it.
        std::string("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><p/></x:xmpmeta>"),
        // An entity that would read a file stays unread: the packet is
        // refused or read without it, never with it.
        std::string("<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>") +
            "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
            "<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">"
            "<pdf:Producer>&e;</pdf:Producer></rdf:Description></rdf:RDF>"}) {
    std::unique_ptr<XmpPacket> packet = XmpPacket::Parse(bytes);
    // Either outcome passes here: a null result, or a packet in which Producer is missing or
    // empty.
    if (packet) {
      EXPECT_EQ(packet->Get(kPdf, "Producer").value_or(""), "") << bytes;
      // Lines of a Unix password file begin with an account name and a colon, so "root:" in the
      // output would mean that the entity had been expanded from disk.
      EXPECT_EQ(packet->Serialize().find("root:"), std::string::npos);
    }
  }
  EXPECT_FALSE(XmpPacket::Parse("not xml at all"));
  // Past the bound nothing is parsed, however sound.
  std::string huge =
      Packet("<rdf:Description rdf:about=\"\"/>" + std::string(XmpPacket::kMaxPacket, ' '));
  // The blanks alone are kMaxPacket bytes, so the wrapper around them takes the text over the
  // bound. The XML itself is well formed, which leaves its size as the reason for the refusal.
  EXPECT_FALSE(XmpPacket::Parse(huge));
}

// The input holds Producer twice, once as an attribute and once as an element in another
// description. Setting it must clear both, or a reader could still find the old value.
TEST(XmpPacket, SetReplacesEveryFormAndKeepsTheRest) {
  std::unique_ptr<XmpPacket> packet = XmpPacket::Parse(
      Packet("<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" "
             "pdf:Producer=\"old one\"/>"
             "<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" "
             "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
             "<pdf:Producer>old two</pdf:Producer><dc:format>application/pdf</dc:format>"
             "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Old</rdf:li></rdf:Alt></dc:title>"
             "</rdf:Description>" +
             std::string("<rdf:Description rdf:about=\"\" ") + kAid + " pdfaid:part=\"1\"/>"));
  ASSERT_TRUE(packet);
  // The value mixes characters that XML must escape with a two-byte UTF-8 letter, which has to
  // come out as the same two bytes.
  const std::string producer = "new <&> \xC3\xA9";
  const std::string title = "Title";
  packet->Set(kPdf, "pdf", "Producer", XmpPacket::Kind::Text, &producer);
  packet->Set(kDc, "dc", "title", XmpPacket::Kind::LangAlt, &title);
  // A null value for a property the packet never had: nothing may be created for it, which the Get
  // of "creator" below confirms.
  packet->Set(kDc, "dc", "creator", XmpPacket::Kind::Seq, nullptr);
  packet->RemovePdfA();

  const std::string text = packet->Serialize();
  // The search is case sensitive: it catches "old one" and "old two" but not the former title
  // "Old". That one is covered by reading the title back below.
  EXPECT_EQ(text.find("old"), std::string::npos) << text;
  EXPECT_NE(text.find("new &lt;&amp;&gt; \xC3\xA9"), std::string::npos) << text;
  EXPECT_EQ(text.find("<?xml"), std::string::npos);
  // Searching backwards from position 0 can match at the very start alone, so this also proves
  // that nothing precedes the wrapper.
  EXPECT_EQ(text.rfind("<?xpacket begin=", 0), 0u) << text;
  EXPECT_NE(text.find("<?xpacket end=\"w\"?>"), std::string::npos) << text;

  // The searches above look at raw bytes; parsing again checks the meaning, for example that
  // &lt;&amp;&gt; turns back into <&>.
  std::unique_ptr<XmpPacket> again = XmpPacket::Parse(text);
  ASSERT_TRUE(again) << text;
  EXPECT_EQ(again->Get(kPdf, "Producer"), producer);
  EXPECT_EQ(again->Get(kDc, "title"), title);
  EXPECT_EQ(again->Get(kDc, "format"), "application/pdf");
  EXPECT_FALSE(again->Get(kDc, "creator"));
  EXPECT_FALSE(again->PdfA());
}

TEST(XmpPacket, WrapperAndNamespacesMadeWhereMissing) {
  // No wrapper, and the prefix "pdf" taken by another namespace.
  std::unique_ptr<XmpPacket> packet = XmpPacket::Parse(
      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://example.com/other\" "
      "pdf:Producer=\"theirs\"/></rdf:RDF>");
  ASSERT_TRUE(packet);
  const std::string producer = "ours";
  // The prefix passed to Set is already bound to another URI on the description, so it can be no
  // more than a wish. Properties are told apart by URI: both Producer values must survive side by
  // side, whatever prefix ours ends up with.
  packet->Set(kPdf, "pdf", "Producer", XmpPacket::Kind::Text, &producer);
  std::unique_ptr<XmpPacket> again = XmpPacket::Parse(packet->Serialize());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->Get(kPdf, "Producer"), "ours");
  EXPECT_EQ(again->Get("http://example.com/other", "Producer"), "theirs");
  // The input had no xpacket lines at all, so both the opening and the closing one must come from
  // Serialize.
  const std::string text = packet->Serialize();
  EXPECT_EQ(text.rfind("<?xpacket begin=", 0), 0u) << text;
  EXPECT_NE(text.find("<?xpacket end=\"w\"?>"), std::string::npos) << text;

  // A packet made from nothing must accept properties and read back just like a parsed one.
  std::unique_ptr<XmpPacket> fresh = XmpPacket::Fresh();
  ASSERT_TRUE(fresh);
  fresh->Set(kPdf, "pdf", "Producer", XmpPacket::Kind::Text, &producer);
  EXPECT_EQ(XmpPacket::Parse(fresh->Serialize())->Get(kPdf, "Producer"), "ours");
}

TEST(TextStringUtf8, EveryEncodingOfTheFormat) {
  struct Case {
    // Inputs with zero bytes carry an explicit length, since a plain literal would end at the
    // first zero. Literals are split after some escapes because a hex escape swallows every hex
    // digit that follows: "\x00b" would be one character.
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {"plain", "plain"},
      // PDFDocEncoding: Latin-1 above 0xA0, its own signs below.
      {"caf\xE9", "caf\xC3\xA9"},
      {"\x80\x84\xA0", "\xE2\x80\xA2\xE2\x80\x94\xE2\x82\xAC"},
      {std::string("a\x01\x00"
                   "b",
                   4),
       "ab"},
      {std::string("\xFE\xFF\x00"
                   "A\x00\xE9",
                   6),
       "A\xC3\xA9"},
      // A surrogate pair, a lone surrogate, a language mark.
      {std::string("\xFE\xFF\xD8\x3D\xDE\x00\xDC\x00\x00\x1B"
                   "en\x00\x1B\x00"
                   "x",
                   16),
       "\xF0\x9F\x98\x80x"},
      {"\xEF\xBB\xBF"
       "caf\xC3\xA9\xFF",
       "caf\xC3\xA9"},
  };
  // Worked example: the units D83D DE00 combine to 0x10000 + 0x3D * 0x400 + 0x200 = U+1F600,
  // written as F0 9F 98 80. The lone DC00 and the "en" between two 001B units vanish, leaving "x".
  // Stray bytes vanish too: 01 and 00 after "a", and the FF that is not valid UTF-8.
  for (const Case& c : cases) EXPECT_EQ(TextStringToUtf8(c.bytes), c.utf8) << c.bytes;
}

}  // namespace
