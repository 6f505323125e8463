/*
 * Parses an XMP packet into a libxml2 tree, reads and edits properties in it, and writes it back
 * as text. Parse finds the rdf:RDF element and adds missing xpacket instructions; the packet
 * object then owns the document and keeps a pointer to that element inside it. Get and Set both
 * walk the rdf:Description children of that element, where a property may be an attribute or a
 * child element, and the conformance claims are built on these two. Library calls go through
 * Xml(), which Parse checks for null before any object can exist.
 */
#include "pdf/document/xmp_packet.h"

#include <cstring>

#include "pdf/document/xml_library.h"

namespace {

constexpr char kRdf[] = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr char kPdfAid[] = "http://www.aiim.org/pdfa/ns/id/";
constexpr char kPdfUAid[] = "http://www.aiim.org/pdfua/ns/id/";
// Bounds the recursion of FindRdf, so that a deeply nested packet cannot use up the stack.
constexpr int kMaxDepth = 32;

const xmlChar* X(const char* text) {
  return reinterpret_cast<const xmlChar*>(text);
}

// Compares the namespace URI, not the prefix, so a packet may bind any prefix it likes. The type
// is tested first because text and comment nodes are no elements.
bool Named(const xmlNode* node, const char* ns, const char* name) {
  return node && node->type == XML_ELEMENT_NODE && node->ns && node->ns->href &&
         std::strcmp(reinterpret_cast<const char*>(node->ns->href), ns) == 0 &&
         std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// A null name matches every attribute of the namespace, which is how Set clears a whole schema.
// Attributes without a namespace do not match.
bool AttrNamed(const xmlAttr* attr, const char* ns, const char* name) {
  return attr->ns && attr->ns->href &&
         std::strcmp(reinterpret_cast<const char*>(attr->ns->href), ns) == 0 &&
         (!name || std::strcmp(reinterpret_cast<const char*>(attr->name), name) == 0);
}

bool InNamespace(const xmlNode* node, const char* ns) {
  return node && node->type == XML_ELEMENT_NODE && node->ns && node->ns->href &&
         std::strcmp(reinterpret_cast<const char*>(node->ns->href), ns) == 0;
}

// Depth first: siblings by the loop, children by recursion, so the first match in document order
// wins. Starting from depth 0, elements at depth 32 or deeper are not looked at.
xmlNodePtr FindRdf(xmlNodePtr node, int depth) {
  for (; node && depth < kMaxDepth; node = node->next) {
    if (Named(node, kRdf, "RDF")) return node;
    if (node->type != XML_ELEMENT_NODE) continue;
    if (xmlNodePtr found = FindRdf(node->children, depth + 1)) return found;
  }
  return nullptr;
}

// The text of the node and all below it. Also takes an attribute cast to a node, since libxml2
// gives both structs the same leading fields. The text is copied before the buffer is freed; a
// failure gives an empty string.
std::string Content(const xmlNode* node) {
  xmlBufferPtr buffer = Xml()->BufferCreate();
  if (!buffer) return std::string();
  std::string result;
  if (Xml()->NodeBufGetContent(buffer, node) == 0)
    result.assign(reinterpret_cast<const char*>(Xml()->BufferContent(buffer)),
                  static_cast<size_t>(Xml()->BufferLength(buffer)));
  Xml()->BufferFree(buffer);
  return result;
}

void Silent(void*, const char*, ...) {}

bool IsXpacket(const xmlNode* node, const char* start) {
  return node && node->type == XML_PI_NODE && node->name &&
         std::strcmp(reinterpret_cast<const char*>(node->name), "xpacket") == 0 &&
         (!start || (node->content && std::strncmp(reinterpret_cast<const char*>(node->content),
                                                   start, std::strlen(start)) == 0));
}

// The wrapper that tells a scanner where the packet is: the begin
// instruction first, the end instruction last.
void Wrap(xmlDocPtr doc) {
  // Parse calls this only after finding rdf:RDF, so the document has at least one node and last
  // below is not null.
  xmlNodePtr first = doc->children;
  if (!IsXpacket(first, "begin")) {
    xmlNodePtr begin = Xml()->NewDocPI(doc, X("xpacket"),
                                       X("begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\""));
    if (first)
      Xml()->AddPrevSibling(first, begin);
    else
      Xml()->AddChild(reinterpret_cast<xmlNodePtr>(doc), begin);
  }
  xmlNodePtr last = doc->last;
  if (!IsXpacket(last, "end")) {
    xmlNodePtr end = Xml()->NewDocPI(doc, X("xpacket"), X("end=\"w\""));
    Xml()->AddNextSibling(last, end);
  }
}

// Carries both xpacket instructions, so Wrap adds nothing, and one empty description, which gives
// Set a place for the first property.
constexpr char kFreshPacket[] =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    "<rdf:Description rdf:about=\"\"/>\n"
    "</rdf:RDF>\n"
    "</x:xmpmeta>\n"
    "<?xpacket end=\"w\"?>";

}  // namespace

// The size is checked before anything else, which also keeps the cast to int below in range.
std::unique_ptr<XmpPacket> XmpPacket::Parse(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > static_cast<size_t>(kMaxPacket) || !Xml()) return nullptr;
  // A damaged packet is only a packet not kept: nothing of libxml2's
  // reports reaches the user.
  Xml()->SetGenericErrorFunc(nullptr, Silent);
  // libxml2 prefers a structured handler to the generic one, so it is cleared for reports to go to
  // Silent. Both settings belong to the library, not to this document.
  Xml()->SetStructuredErrorFunc(nullptr, nullptr);
  // No network, no external entities or DTDs: the packet is read as it is.
  xmlDocPtr doc = Xml()->ReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) return nullptr;
  xmlNodePtr rdf = FindRdf(doc->children, 0);
  // No XmpPacket owns the document yet, so it has to be freed here.
  if (!rdf) {
    Xml()->FreeDoc(doc);
    return nullptr;
  }
  Wrap(doc);
  return std::unique_ptr<XmpPacket>(new XmpPacket(doc, rdf));
}

// Null, like any Parse, when libxml2 cannot be loaded.
std::unique_ptr<XmpPacket> XmpPacket::Fresh() {
  return Parse(kFreshPacket);
}

// Frees the whole tree, m_rdf included.
XmpPacket::~XmpPacket() {
  Xml()->FreeDoc(m_doc);
}

// The first match in document order wins; within one description the attributes are searched
// before the child elements.
std::optional<std::string> XmpPacket::Get(const char* ns, const char* name) const {
  for (xmlNodePtr d = m_rdf->children; d; d = d->next) {
    if (!Named(d, kRdf, "Description")) continue;
    for (xmlAttrPtr a = d->properties; a; a = a->next)
      if (AttrNamed(a, ns, name)) return Content(reinterpret_cast<xmlNodePtr>(a));
    for (xmlNodePtr p = d->children; p; p = p->next) {
      if (!Named(p, ns, name)) continue;
      for (xmlNodePtr array = p->children; array; array = array->next) {
        // Any rdf container will do, be it Alt, Seq or Bag: a title holding an rdf:Alt whose first
        // rdf:li is "Report" gives "Report". With no rdf:li found, the property's whole text is
        // returned.
        if (!InNamespace(array, kRdf)) continue;
        for (xmlNodePtr li = array->children; li; li = li->next)
          if (Named(li, kRdf, "li")) return Content(li);
      }
      return Content(p);
    }
  }
  return std::nullopt;
}

std::optional<ConformanceClaim> XmpPacket::Claim(const char* ns, bool withConformance) const {
  std::optional<std::string> part = Get(ns, "part");
  if (!part) return std::nullopt;
  ConformanceClaim claim{*part, {}};
  // A missing conformance level leaves an empty string and does not void the claim.
  if (withConformance) claim.conformance = Get(ns, "conformance").value_or("");
  return claim;
}

std::optional<ConformanceClaim> XmpPacket::PdfA() const {
  return Claim(kPdfAid, true);
}

std::optional<ConformanceClaim> XmpPacket::PdfUA() const {
  return Claim(kPdfUAid, false);
}

// A null name selects the whole namespace, and the null value makes Set return before it uses
// prefix or kind.
void XmpPacket::RemoveSchema(const char* ns) {
  Set(ns, nullptr, nullptr, Kind::Text, nullptr);
}

void XmpPacket::RemovePdfA() {
  RemoveSchema(kPdfAid);
}

void XmpPacket::RemovePdfUA() {
  RemoveSchema(kPdfUAid);
}

// First removes the property from every description, in both its forms, so that no older value is
// left for Get to find; then writes the new one as a child element of the first description.
void XmpPacket::Set(const char* ns, const char* prefix, const char* name, Kind kind,
                    const std::string* value) {
  xmlNodePtr target = nullptr;
  for (xmlNodePtr d = m_rdf->children; d; d = d->next) {
    if (!Named(d, kRdf, "Description")) continue;
    if (!target) target = d;
    for (xmlAttrPtr a = d->properties; a;) {
      // Taken before the removal, which frees the attribute. The element loop below does the same.
      xmlAttrPtr next = a->next;
      if (AttrNamed(a, ns, name)) Xml()->RemoveProp(a);
      a = next;
    }
    for (xmlNodePtr p = d->children; p;) {
      xmlNodePtr next = p->next;
      if (name ? Named(p, ns, name) : InNamespace(p, ns)) {
        // FreeNode does not detach the node from its siblings, so it must be unlinked first.
        Xml()->UnlinkNode(p);
        Xml()->FreeNode(p);
      }
      p = next;
    }
  }
  if (!value || !name) return;
  // A new description is given an empty rdf:about, as in the fresh packet.
  if (!target) {
    target = Xml()->NewChild(m_rdf, m_rdf->ns, X("Description"), nullptr);
    Xml()->NewNsProp(target, m_rdf->ns, X("about"), X(""));
  }
  xmlNsPtr own = Xml()->SearchNsByHref(m_doc, target, X(ns));
  if (!own) {
    // A prefix that names another namespace here is not taken over.
    std::string chosen = prefix;
    // If "pdf" is already bound to another namespace, "pdf1" is tried, then "pdf2", up to 99.
    for (int n = 1; Xml()->SearchNs(m_doc, target, X(chosen.c_str())) && n < 100; ++n)
      chosen = std::string(prefix) + std::to_string(n);
    own = Xml()->NewNs(target, X(ns), X(chosen.c_str()));
  }
  const xmlChar* text = X(value->c_str());
  switch (kind) {
    case Kind::Text:
    case Kind::Date:
      // NewTextChild escapes characters such as & and <, which NewChild would not do for an
      // ampersand. A date is written as given, so the caller must pass it in XMP form already.
      Xml()->NewTextChild(target, own, X(name), text);
      break;
    // The single x-default item replaces all language versions the packet had. The rdf namespace
    // is passed explicitly because a null one would make the child inherit its parent's.
    case Kind::LangAlt: {
      xmlNodePtr property = Xml()->NewChild(target, own, X(name), nullptr);
      xmlNodePtr alt = Xml()->NewChild(property, m_rdf->ns, X("Alt"), nullptr);
      xmlNodePtr li = Xml()->NewTextChild(alt, m_rdf->ns, X("li"), text);
      Xml()->NodeSetLang(li, X("x-default"));
      break;
    }
    // The value becomes one item and is not split, even if it lists several names.
    case Kind::Seq: {
      xmlNodePtr property = Xml()->NewChild(target, own, X(name), nullptr);
      xmlNodePtr seq = Xml()->NewChild(property, m_rdf->ns, X("Seq"), nullptr);
      Xml()->NewTextChild(seq, m_rdf->ns, X("li"), text);
      break;
    }
  }
}

std::string XmpPacket::Serialize() const {
  xmlBufferPtr buffer = Xml()->BufferCreate();
  if (!buffer) return std::string();
  std::string result;
  if (xmlSaveCtxtPtr save = Xml()->SaveToBuffer(buffer, "UTF-8", XML_SAVE_NO_DECL)) {
    Xml()->SaveDoc(save, m_doc);
    // Closing flushes the output into the buffer, so the text can only be read after it.
    Xml()->SaveClose(save);
    result.assign(reinterpret_cast<const char*>(Xml()->BufferContent(buffer)),
                  static_cast<size_t>(Xml()->BufferLength(buffer)));
  }
  Xml()->BufferFree(buffer);
  return result;
}
