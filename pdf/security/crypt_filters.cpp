#include "pdf/security/crypt_filters.h"

#include <memory>

#include "pdf/syntax/object_resolver.h"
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

// v itself, or the object a reference leads to (held keeps it alive); null
// when the reference leads nowhere.
const PdfValue* Direct(const PdfValue* v, ObjectResolver* resolver,
                       std::unique_ptr<PdfValue>& held) {
  if (!v || v->kind != ValueKind::Reference || !resolver) return v;
  int found = 0;
  held = resolver->ResolveObject(v->number, &found);
  return held && found == v->number ? held.get() : nullptr;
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

void CryptFilters::Read(const PdfValue& dict, int V, ObjectResolver* resolver) {
  m_V = V;
  m_table.clear();
  m_statedKeyBits = 0;
  if (V < 4 || V > 5) {
    // /V 3 is an unpublished cipher; 0 to 2 are RC4.
    CryptMethod all = V >= 0 && V <= 2 ? CryptMethod::kRc4 : CryptMethod::kUnsupported;
    m_strings = m_streams = m_embeddedFiles = all;
    return;
  }
  // Writers may make the table, each filter in it and the names that pick
  // them indirect objects.
  std::unique_ptr<PdfValue> heldTable;
  const PdfValue* table = Direct(dict.Get("/CF"), resolver, heldTable);
  if (table && table->IsDictionary()) {
    for (int i = 0; i < table->dict->entryCount(); ++i) {
      const char* name = nullptr;
      std::unique_ptr<PdfValue> heldFilter;
      const PdfValue* filter = Direct(table->dict->EntryAt(i, &name), resolver, heldFilter);
      if (name && name != kIdentity)
        m_table.push_back(Filter{name, MethodOf(filter), KeyBitsOf(filter)});
    }
  }
  // A /V 4 filter missing from /CF has always been read as RC4 here.
  const CryptMethod missing = V == 4 ? CryptMethod::kRc4 : CryptMethod::kUnsupported;
  auto named = [&](const char* key, CryptMethod absent, bool statesKeyBits) {
    std::unique_ptr<PdfValue> held;
    const PdfValue* name = Direct(dict.Get(key), resolver, held);
    if (!name || name->kind != ValueKind::Atom) return absent;
    if (statesKeyBits) {
      for (const Filter& filter : m_table)
        if (filter.name == name->text.view() && filter.keyBits) m_statedKeyBits = filter.keyBits;
    }
    return Lookup(name->text.view(), missing);
  };
  m_streams = named("/StmF", CryptMethod::kIdentity, true);
  m_strings = named("/StrF", CryptMethod::kIdentity, true);
  m_embeddedFiles = named("/EFF", m_streams, false);
}

CryptMethod CryptFilters::Named(std::string_view name) const {
  return Lookup(name, CryptMethod::kUnsupported);
}

CryptMethod CryptFilters::Lookup(std::string_view name, CryptMethod missing) const {
  if (name == kIdentity) return CryptMethod::kIdentity;
  for (const Filter& filter : m_table) {
    if (filter.name == name) return filter.method;
  }
  return missing;
}

// An unsupported filter in /CF does no harm as long as none of the three uses resolves to it.
bool CryptFilters::Supported() const {
  return m_strings != CryptMethod::kUnsupported && m_streams != CryptMethod::kUnsupported &&
         m_embeddedFiles != CryptMethod::kUnsupported;
}
