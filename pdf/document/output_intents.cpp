/*
 * Reduces each input's output intents to one string and compares it with the first input's.
 * TakeFrom calls Identity, which adds the kind of each intent and then either its profile's digest
 * or its condition's name. Once an input differs or cannot be read, m_agrees stays false and later
 * intents are not examined.
 */
#include "pdf/document/output_intents.h"

#include "base/dyn_string.h"
#include "pdf/filters/stream_decoder.h"
#include "pdf/read/pdf_object.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/dedup/object_digest.h"
#include "pdf/write/pdf_input.h"

namespace {

// Far above any printing or display profile: a larger one is not read and
// its intent matches no other.
constexpr int kMaxProfile = 16 * 1024 * 1024;

// The line break is added even for a missing value, so fields cannot run together: "ab" and "c"
// differ from "a" and "bc".
void AppendText(PDFInput& input, const PdfValue* value, std::string& identity) {
  ValueHandle resolved = input.Get(value, Hold::Transient);
  if (resolved) identity.append(resolved->text.view());
  identity.push_back('\n');
}

bool AppendProfileDigest(PDFInput& input, const PdfValue* profile, std::string& identity) {
  ValueHandle stream = input.Get(profile, Hold::Fresh);
  if (!stream || !stream->IsDictionary() || !stream->HasStream()) return false;
  DynString bytes;
  if (!Decode(*stream, &input, bytes, kMaxProfile) || bytes.length() == 0) return false;
  ObjectDigest sha;
  sha.Reset();
  sha.Update(bytes.data(), static_cast<size_t>(bytes.length()));
  ObjectDigest::Value digest;
  if (!sha.Final(digest)) return false;
  static constexpr char kHex[] = "0123456789abcdef";
  for (unsigned char byte : digest) {
    // Two hex digits per byte, so 0xA7 becomes "a7" and no digest byte can be mistaken for the
    // line break that ends a field.
    identity.push_back(kHex[byte >> 4]);
    identity.push_back(kHex[byte & 15]);
  }
  identity.push_back('\n');
  return true;
}

}  // namespace

// Intents are added in array order, so the same intents in another order do not match.
bool OutputIntents::Identity(PDFInput& input, const PdfValue* intents, std::string& identity) {
  identity.clear();
  if (!intents) return true;
  ValueHandle array = input.Get(intents, Hold::Transient);
  if (!array || array->kind == ValueKind::None) return true;
  if (!array->IsArray()) return false;
  for (const PdfValue* element = array->FirstElement(); element; element = element->NextSibling()) {
    ValueHandle intent = input.Get(element, Hold::Transient);
    if (!intent || !intent->IsDictionary()) return false;
    AppendText(input, intent->Get("/S"), identity);
    if (const PdfValue* profile = intent->Get("/DestOutputProfile")) {
      if (!AppendProfileDigest(input, profile, identity)) return false;
    } else {
      // A condition named only (a registry's, or a profile kept outside the
      // file) is the same when it has the same name.
      AppendText(input, intent->Get("/OutputConditionIdentifier"), identity);
    }
  }
  return true;
}

bool OutputIntents::TakeFrom(PDFInput& input, const PdfValue* intents) {
  // Counted before the early return, so only the very first call can set m_first.
  const bool first = m_inputs++ == 0;
  if (!m_agrees) return false;
  std::string identity;
  const bool readable = Identity(input, intents, identity);
  if (first) {
    m_first = std::move(identity);
    m_agrees = readable;
    // A readable first input without intents gives false here but leaves m_agrees true; later
    // inputs then agree only if they have none either.
    return readable && !m_first.empty();
  }
  if (!readable || identity != m_first) m_agrees = false;
  return false;
}
