#include "pdf/document/document_metadata.h"

#include <string>

#include "pdf/document/pdf_date.h"
#include "pdf/document/text_string_utf8.h"
#include "pdf/filters/stream_decoder.h"
#include "pdf/read/pdf_object.h"
#include "pdf/syntax/output_cipher.h"
#include "pdf/syntax/pdf_codec.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/pdf_input.h"
#include "pdf/write/pdf_output.h"

namespace {

constexpr char kDc[] = "http://purl.org/dc/elements/1.1/";
constexpr char kPdf[] = "http://ns.adobe.com/pdf/1.3/";
constexpr char kXmp[] = "http://ns.adobe.com/xap/1.0/";

// The information entries and the properties that say the same.
struct Mirror {
  const char* key;
  const char* ns;
  const char* prefix;
  const char* name;
  XmpPacket::Kind kind;
};
constexpr Mirror kMirrors[] = {
    {"/Title", kDc, "dc", "title", XmpPacket::Kind::LangAlt},
    {"/Author", kDc, "dc", "creator", XmpPacket::Kind::Seq},
    {"/Subject", kDc, "dc", "description", XmpPacket::Kind::LangAlt},
    {"/Keywords", kPdf, "pdf", "Keywords", XmpPacket::Kind::Text},
    {"/Producer", kPdf, "pdf", "Producer", XmpPacket::Kind::Text},
    {"/Creator", kXmp, "xmp", "CreatorTool", XmpPacket::Kind::Text},
    {"/CreationDate", kXmp, "xmp", "CreateDate", XmpPacket::Kind::Date},
    {"/ModDate", kXmp, "xmp", "ModifyDate", XmpPacket::Kind::Date},
};

// The entry's text as the property carries it; nothing for an entry that
// is missing, no string, or a date that reads as none.
std::optional<std::string> PropertyText(const PdfValue* info, const Mirror& m) {
  const PdfValue* value = info ? info->Get(m.key) : nullptr;
  if (!value || value->kind != ValueKind::String) return std::nullopt;
  DynString bytes;
  DecodeString(value->text.data(), value->text.length(), bytes);
  std::string text = TextStringToUtf8(bytes.view());
  if (m.kind == XmpPacket::Kind::Date) return XmpDateOf(text);
  return text;
}

}  // namespace

DocumentMetadata::DocumentMetadata() = default;
DocumentMetadata::~DocumentMetadata() = default;

void DocumentMetadata::Agreement::Add(bool first, const std::optional<ConformanceClaim>& next) {
  if (first)
    claim = next;
  else if (next != claim)
    agrees = false;
}

void DocumentMetadata::TakeFrom(PDFInput& input, const PdfValue* metadata) {
  if (m_wanted && m_pdfa.Settled() && m_pdfua.Settled()) {
    // The packet to keep is there and no later one can bring a claim back:
    // reading the rest would change nothing.
    ++m_inputs;
    return;
  }
  if (!metadata) {
    TakePacket(nullptr);
    return;
  }
  ValueHandle stream = input.Get(metadata, Hold::Fresh);
  DynString bytes;
  // A packet that cannot be read, or is too large to be one, still was a
  // packet: it claimed something that cannot be confirmed.
  if (stream && stream->IsDictionary() && stream->HasStream())
    Decode(*stream, &input, bytes, XmpPacket::kMaxPacket + 1);
  const std::string_view view = bytes.view();
  TakePacket(&view);
}

void DocumentMetadata::TakePacket(const std::string_view* bytes) {
  const bool first = m_inputs++ == 0;
  std::unique_ptr<XmpPacket> packet = bytes ? XmpPacket::Parse(*bytes) : nullptr;
  std::optional<ConformanceClaim> pdfa = packet ? packet->PdfA() : std::nullopt;
  std::optional<ConformanceClaim> pdfua = packet ? packet->PdfUA() : std::nullopt;
  if (bytes && !packet) {
    // Unreadable: it may claim anything.
    pdfa = pdfua = ConformanceClaim{"?", "?"};
    if (first) m_pdfa.agrees = m_pdfua.agrees = false;
  }
  m_pdfa.Add(first, pdfa);
  m_pdfua.Add(first, pdfua);
  if (bytes && !m_wanted) {
    m_wanted = true;
    m_first = std::move(packet);
  }
}

std::unique_ptr<XmpPacket> DocumentMetadata::Result(const PdfValue* info) {
  if (!m_wanted) return nullptr;
  std::unique_ptr<XmpPacket> packet = std::move(m_first);
  if (!packet) packet = XmpPacket::Fresh();
  if (!packet) return nullptr;
  if (!m_pdfa.agrees || !m_pdfa.claim) packet->RemovePdfA();
  if (!m_pdfua.agrees || !m_pdfua.claim) packet->RemovePdfUA();
  std::optional<std::string> latest;
  for (const Mirror& m : kMirrors) {
    std::optional<std::string> text = PropertyText(info, m);
    packet->Set(m.ns, m.prefix, m.name, m.kind, text ? &*text : nullptr);
    if (text && m.kind == XmpPacket::Kind::Date) latest = text;
  }
  // The packet changed when the document last did, by what the dictionary
  // says: its modification date, else its creation date. A date of the
  // clock would make two runs on the same inputs differ.
  packet->Set(kXmp, "xmp", "MetadataDate", XmpPacket::Kind::Date, latest ? &*latest : nullptr);
  return packet;
}

int DocumentMetadata::Write(PdfOutput& output, const PdfValue* info, int number) {
  std::unique_ptr<XmpPacket> packet = Result(info);
  if (!packet) return 0;
  const std::string text = packet->Serialize();
  if (number == 0) number = output.NewObjectNumber();
  // Unfiltered, so that a tool that knows nothing of PDF finds the packet;
  // but in an encrypted output it is encrypted like every other stream,
  // since the encryption dictionary does not say otherwise and readers
  // decrypt it.
  DynString sealed;
  const char* data = text.data();
  int length = static_cast<int>(text.size());
  if (OutputCipher* cipher = output.streamCipher()) {
    if (!cipher->Encrypt(text.data(), length, sealed)) return 0;
    data = sealed.data();
    length = sealed.length();
  }
  if (!output.BeginObject(number, 0)) return 0;
  output.WriteToken("<<");
  output.WriteToken("/Type");
  output.WriteToken("/Metadata");
  output.WriteToken("/Subtype");
  output.WriteToken("/XML");
  output.WriteToken("/Length");
  output.WriteInt(length);
  output.WriteToken(">>");
  output.NewLine();
  output.WriteStreamKeyword();
  output.NewLine();
  output.WriteData(data, length);
  output.WriteData("\r\nendstream\r\n", 13);
  output.EndObj();
  return number;
}
