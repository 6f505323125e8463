/*
 * Works out from an encryption dictionary which cipher applies to strings, streams and embedded
 * files. Read stores /V first, since MethodOf and Named both depend on it, then fills the table of
 * filter names and resolves the three uses against it. A use that ends up unsupported makes
 * Supported false for the whole set.
 */
#include "pdf/security/crypt_filters.h"

#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"

namespace {

constexpr std::string_view kIdentity = "/Identity";

// A crypt filter dictionary's /Length: bytes up to 16, bits above.
int KeyBitsOf(const PdfValue* filter) {
  const PdfValue* length = filter && filter->IsDictionary() ? filter->Get(kLength) : nullptr;
  if (!length) return 0;
  int n = length->AsInt();
  // A length of 5 gives 40 bits and 16 gives 128, while 128 is already taken as bits.
  if (n > 0 && n <= 16) return n * 8;
  return n > 16 ? n : 0;
}

}  // namespace

CryptMethod CryptFilters::MethodOf(const PdfValue* filter) const {
  if (!filter || !filter->IsDictionary()) return CryptMethod::kUnsupported;
  const PdfValue* cfm = filter->Get("/CFM");
  std::string_view method = cfm && cfm->kind == ValueKind::Atom ? cfm->text.view() : "/None";
  // A filter without a method has always been read as RC4 here.
  if (m_V == 4 && (method == "/V2" || method == "/None")) return CryptMethod::kRc4;
  if (m_V == 4 && method == "/AESV2") return CryptMethod::kAes128;
  if (m_V == 5 && method == "/AESV3") return CryptMethod::kAes256;
  return CryptMethod::kUnsupported;
}

void CryptFilters::Read(const PdfValue& dict, int V) {
  m_V = V;
  m_table.clear();
  m_statedKeyBits = 0;
  if (V < 4 || V > 5) {
    // /V 3 is an unpublished cipher; 0 to 2 are RC4.
    CryptMethod all = V >= 0 && V <= 2 ? CryptMethod::kRc4 : CryptMethod::kUnsupported;
    m_strings = m_streams = m_embeddedFiles = all;
    return;
  }
  if (const PdfValue* table = dict.Get("/CF"); table && table->IsDictionary()) {
    for (int i = 0; i < table->dict->entryCount(); ++i) {
      const char* name = nullptr;
      const PdfValue* filter = table->dict->EntryAt(i, &name);
      if (name && name != kIdentity) m_table.emplace_back(name, MethodOf(filter));
    }
  }
  auto named = [&](const char* key, CryptMethod fallback) {
    const PdfValue* name = dict.Get(key);
    // The fallback is for an absent or non-name entry; a name missing from /CF goes through Named
    // instead.
    return name && name->kind == ValueKind::Atom ? Named(name->text.view()) : fallback;
  };
  m_streams = named("/StmF", CryptMethod::kIdentity);
  m_strings = named("/StrF", CryptMethod::kIdentity);
  // Resolved after /StmF, whose method embedded files take when /EFF is absent.
  m_embeddedFiles = named("/EFF", m_streams);
  const PdfValue* table = dict.Get("/CF");
  for (const char* key : {"/StmF", "/StrF"}) {
    const PdfValue* name = dict.Get(key);
    if (!name || !table || !table->IsDictionary() || name->kind != ValueKind::Atom) continue;
    // /StrF comes last, so its length wins when both state one; a filter without a length leaves
    // the earlier value.
    if (int bits = KeyBitsOf(table->dict->Lookup(name->text.data()))) m_statedKeyBits = bits;
  }
}

CryptMethod CryptFilters::Named(std::string_view name) const {
  if (name == kIdentity) return CryptMethod::kIdentity;
  for (const auto& [filterName, method] : m_table) {
    if (filterName == name) return method;
  }
  // A /V 4 filter missing from /CF has always been read as RC4 here.
  return m_V == 4 ? CryptMethod::kRc4 : CryptMethod::kUnsupported;
}

// An unsupported filter in /CF does no harm as long as none of the three uses resolves to it.
bool CryptFilters::Supported() const {
  return m_strings != CryptMethod::kUnsupported && m_streams != CryptMethod::kUnsupported &&
         m_embeddedFiles != CryptMethod::kUnsupported;
}
