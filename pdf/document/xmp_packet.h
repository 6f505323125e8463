// An XMP metadata packet read with libxml2 (see xml_library.h): the conformance claims it
// makes, and the properties that must agree with the document information
// dictionary, set or removed in place while every other property stays.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct _xmlDoc;
struct _xmlNode;

// A PDF/A or PDF/UA claim: its part and conformance level as written.
struct ConformanceClaim {
  std::string part;
  std::string conformance;
  bool operator==(const ConformanceClaim&) const = default;
};

class XmpPacket {
 public:
  // The largest packet that is parsed; a packet beyond it reads as
  // unreadable. Packets are a few kilobytes; the parsed tree takes several
  // times its text.
  static constexpr int kMaxPacket = 1 << 20;

  // Null when the bytes are no XML, hold no rdf:RDF, or pass kMaxPacket.
  static std::unique_ptr<XmpPacket> Parse(std::string_view bytes);
  // A packet of one empty description.
  static std::unique_ptr<XmpPacket> Fresh();
  ~XmpPacket();
  XmpPacket(const XmpPacket&) = delete;
  XmpPacket& operator=(const XmpPacket&) = delete;

  // pdfaid:part and pdfaid:conformance; nothing without a part.
  std::optional<ConformanceClaim> PdfA() const;
  // pdfuaid:part (conformance stays empty); nothing without one.
  std::optional<ConformanceClaim> PdfUA() const;
  // Removes every property of the pdfaid or pdfuaid schema.
  void RemovePdfA();
  void RemovePdfUA();

  // The value kinds of the properties that mirror the information
  // dictionary.
  enum class Kind { Text, Date, LangAlt, Seq };
  // Sets the property (namespace URI, preferred prefix, local name) to
  // value, UTF-8, replacing what the packet had for it; a null value
  // removes it.
  void Set(const char* ns, const char* prefix, const char* name, Kind kind,
           const std::string* value);
  // The property's text: a simple value, or the first item of an array;
  // nothing when the packet lacks it.
  std::optional<std::string> Get(const char* ns, const char* name) const;

  // UTF-8 XML inside its xpacket wrapper, without an XML declaration.
  std::string Serialize() const;

 private:
  explicit XmpPacket(_xmlDoc* doc, _xmlNode* rdf) : m_doc(doc), m_rdf(rdf) {}
  void RemoveSchema(const char* ns);
  std::optional<ConformanceClaim> Claim(const char* ns, bool withConformance) const;

  _xmlDoc* m_doc;
  _xmlNode* m_rdf;
};
