#include "pdf/forms/field_digest.h"

#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/pdf_input.h"

namespace {

// Deep enough for any real value; deeper trees are cut, which can only make
// two fields look different.
constexpr int kMaxDepth = 32;
// A value whose references lead to shared parts is walked once per path: a
// damaged file can make that exponential in the depth. Beyond these bounds
// the digest is given up, and the field matches no other.
constexpr int kMaxReferences = 4096;
constexpr size_t kMaxText = size_t{4} << 20;

class Hasher {
 public:
  // The text is appended to buffer.
  Hasher(PDFInput& source, std::string& buffer) : m_source(source), m_text(buffer) {}

  void Bytes(const void* data, size_t length) {
    m_text.append(static_cast<const char*>(data), length);
  }
  void Tag(char tag) { m_text.push_back(tag); }
  void Text(std::string_view text) {
    const uint32_t length = static_cast<uint32_t>(text.size());
    Bytes(&length, sizeof length);
    Bytes(text.data(), text.size());
  }

  // Whether the value was too large to digest.
  bool spent() const { return m_spent; }

  // A value with what its references lead to, so that copies of one value
  // in two files hash alike whatever their object numbers.
  void Value(const PdfValue* value, int depth) {
    if (m_spent) return;
    if (m_text.size() > kMaxText) {
      m_spent = true;
      return;
    }
    if (!value) return Tag('0');
    if (depth > kMaxDepth) return Tag('!');
    switch (value->kind) {
      case ValueKind::Reference: {
        if (++m_references > kMaxReferences) {
          m_spent = true;
          return;
        }
        for (int seen : m_visiting)
          if (seen == value->number) return Tag('@');
        m_visiting.push_back(value->number);
        ValueHandle target = m_source.Get(value->number, Hold::Transient);
        Tag('R');
        Value(target.get(), depth + 1);
        if (target && target->HasStream() && target->StreamBytes()) {
          if (m_text.size() + static_cast<size_t>(target->StreamSize()) > kMaxText) {
            m_spent = true;
            m_visiting.pop_back();
            return;
          }
          Tag('S');
          Text(std::string_view(target->StreamBytes(), static_cast<size_t>(target->StreamSize())));
        }
        m_visiting.pop_back();
        return;
      }
      case ValueKind::Integer:
        Tag('I');
        Bytes(&value->number, sizeof value->number);
        return;
      case ValueKind::Array:
        Tag('[');
        for (const PdfValue* e = value->FirstElement(); e; e = e->NextSibling())
          Value(e, depth + 1);
        return Tag(']');
      case ValueKind::Dictionary: {
        Tag('<');
        const char* key = nullptr;
        for (int i = 0; value->dict && i < value->dict->entryCount(); ++i) {
          const PdfValue* entry = value->dict->EntryAt(i, &key);
          if (!key) continue;
          Text(key);
          Value(entry, depth + 1);
        }
        return Tag('>');
      }
      case ValueKind::String:
        Tag('(');
        return Text(value->text.view());
      case ValueKind::Atom:
        Tag('A');
        return Text(value->text.view());
      case ValueKind::None:
        return Tag('N');
    }
  }

 private:
  PDFInput& m_source;
  std::string& m_text;
  // The references being followed, against loops.
  std::vector<int> m_visiting;
  int m_references = 0;
  bool m_spent = false;
};

// The entries that make up what a field holds; the rest (place, look,
// actions) may differ between fields that join.
constexpr const char* kHeldKeys[] = {"/T",   "/FT", "/Ff", "/V",      "/DV",
                                     "/Opt", "/I",  "/TI", "/MaxLen", "/AS"};

// The place of key in kHeldKeys, -1 when it is none of them; told by its
// first letter, as most keys of a widget are not among them.
int HeldIndex(const char* key) {
  auto is = [&](const char* held) { return std::strcmp(key, held) == 0; };
  switch (key[1]) {
    case 'T':
      return is("/T") ? 0 : is("/TI") ? 7 : -1;
    case 'F':
      return is("/FT") ? 1 : is("/Ff") ? 2 : -1;
    case 'V':
      return is("/V") ? 3 : -1;
    case 'D':
      return is("/DV") ? 4 : -1;
    case 'O':
      return is("/Opt") ? 5 : -1;
    case 'I':
      return is("/I") ? 6 : -1;
    case 'M':
      return is("/MaxLen") ? 8 : -1;
    case 'A':
      return is("/AS") ? 9 : -1;
    default:
      return -1;
  }
}

// Hashes the entries a field holds itself.
void HashOwn(Hasher& hasher, const PdfValue& field) {
  // One pass over the entries; they are hashed in the order of the list,
  // whatever order the dictionary has them in.
  constexpr size_t kCount = std::size(kHeldKeys);
  const PdfValue* held[kCount] = {};
  const char* key = nullptr;
  for (int i = 0; field.dict && i < field.dict->entryCount(); ++i) {
    const PdfValue* value = field.dict->EntryAt(i, &key);
    if (!key || key[0] != '/') continue;
    if (const int k = HeldIndex(key); k >= 0) held[k] = value;
  }
  for (size_t k = 0; k < kCount; ++k) {
    hasher.Tag(static_cast<char>('a' + k));
    hasher.Value(held[k], 0);
  }
}

}  // namespace

FieldDigest::FieldDigest() = default;

FieldDigest::~FieldDigest() = default;

FieldDigest::Value FieldDigest::Of(PDFInput& source, const PdfValue& dict) {
  m_buffer.clear();
  Hasher hasher(source, m_buffer);
  HashOwn(hasher, dict);
  ObjectDigest::Value full;
  if (!hasher.spent()) {
    m_sha.Reset();
    m_sha.Update(m_buffer.data(), m_buffer.size());
    if (m_sha.Final(full)) {
      Value digest;
      std::memcpy(digest.data(), full.data(), digest.size());
      return digest;
    }
  }
  // A digest of its own, so that the field is kept apart: joining it on a
  // partial digest, or on none, could lose what it holds.
  ++m_givenUp;
  Value digest;
  digest.fill(0xff);
  std::memcpy(digest.data(), &m_givenUp, sizeof m_givenUp);
  return digest;
}
