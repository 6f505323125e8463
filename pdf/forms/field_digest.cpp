#include "pdf/forms/field_digest.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "pdf/security/sha2.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/pdf_input.h"

namespace {

// Deep enough for any real value; deeper trees are cut, which can only make
// two fields look different.
constexpr int kMaxDepth = 32;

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

  // A value with what its references lead to, so that copies of one value
  // in two files hash alike whatever their object numbers.
  void Value(const PdfValue* value, int depth) {
    if (!value) return Tag('0');
    if (depth > kMaxDepth) return Tag('!');
    switch (value->kind) {
      case ValueKind::Reference: {
        for (int seen : m_visiting)
          if (seen == value->number) return Tag('@');
        m_visiting.push_back(value->number);
        ValueHandle target = m_source.Get(value->number, Hold::Transient);
        Tag('R');
        Value(target.get(), depth + 1);
        if (target && target->HasStream() && target->StreamBytes()) {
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
};

FieldDigest::Value DigestOf(Sha2& sha, std::string_view text) {
  unsigned char full[Sha2::kMaxDigestLength] = {};
  sha.Reset();
  sha.Update(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  sha.Final(full);
  FieldDigest::Value digest;
  std::memcpy(digest.data(), full, digest.size());
  return digest;
}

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

class Walk {
 public:
  Walk(PDFInput& source, const std::unordered_map<int, FieldDigest::Known>& terminals,
       std::unordered_map<int, FieldDigest::Value>* duplicates, Sha2& sha)
      : m_source(source), m_terminals(terminals), m_duplicates(duplicates), m_sha(sha) {}

  // Appends the text of the field and everything below it to out, and
  // gives its /T as written in `name`; dict is the field's when the caller
  // has it. One digest of the whole text is taken at the top.
  void Field(int number, const PdfValue* dict, int depth, std::string* name, std::string& out) {
    if (!m_seen.insert(number).second || depth > kMaxDepth) {
      out.push_back('@');
      return;
    }
    if (auto known = m_terminals.find(number); known != m_terminals.end()) {
      if (name) *name = known->second.name;
      out.append(known->second.text);
      return;
    }
    ValueHandle handle;
    if (!dict) {
      // Kept: the copy meets this field later and takes it from the cache.
      handle = m_source.Get(number, Hold::Keep);
      dict = handle.get();
    }
    if (!dict || !dict->IsDictionary()) {
      out.push_back('-');
      return;
    }
    if (const PdfValue* t = dict->Get("/T"); name && t && t->kind == ValueKind::String)
      *name = std::string(t->text.view());
    Hasher hasher(m_source, out);
    HashOwn(hasher, *dict);
    ValueHandle kids = m_source.Get(dict->Get(kKids), Hold::Transient);
    if (!kids.IsArray()) return;
    std::vector<int> list;
    for (const PdfValue* kid = kids->FirstElement(); kid; kid = kid->NextSibling())
      if (kid->kind == ValueKind::Reference) list.push_back(kid->number);
    kids = ValueHandle();
    handle = ValueHandle();
    out.push_back('K');
    struct Kid {
      int number;
      std::string name;
      size_t start;
      size_t end;
    };
    std::vector<Kid> done;
    std::unordered_map<std::string, int> names;
    for (int kid : list) {
      Kid entry{kid, std::string(), 0, 0};
      // Each kid's text is framed by its length.
      const size_t at = out.size();
      out.append(sizeof(uint32_t), '\0');
      entry.start = out.size();
      Field(kid, nullptr, depth + 1, m_duplicates ? &entry.name : nullptr, out);
      entry.end = out.size();
      const uint32_t length = static_cast<uint32_t>(entry.end - entry.start);
      std::memcpy(out.data() + at, &length, sizeof length);
      if (!m_duplicates) continue;
      if (!entry.name.empty()) ++names[entry.name];
      done.push_back(std::move(entry));
    }
    for (const Kid& kid : done) {
      if (kid.name.empty() || names[kid.name] < 2) continue;
      (*m_duplicates)[kid.number] =
          DigestOf(m_sha, std::string_view(out).substr(kid.start, kid.end - kid.start));
    }
  }

 private:
  PDFInput& m_source;
  const std::unordered_map<int, FieldDigest::Known>& m_terminals;
  std::unordered_map<int, FieldDigest::Value>* m_duplicates;
  Sha2& m_sha;
  std::unordered_set<int> m_seen;
};

}  // namespace

FieldDigest::FieldDigest() : m_sha(std::make_unique<Sha2>(256)) {}

FieldDigest::~FieldDigest() = default;

void FieldDigest::Terminal(PDFInput& source, int number, const PdfValue& dict) {
  Known& known = m_terminals[number];
  known.text.clear();
  Hasher hasher(source, known.text);
  HashOwn(hasher, dict);
  const PdfValue* t = dict.Get("/T");
  known.name = t && t->kind == ValueKind::String ? std::string(t->text.view()) : std::string();
}

FieldDigest::Value FieldDigest::Of(PDFInput& source, int number, const PdfValue& dict,
                                   std::unordered_map<int, Value>* duplicates) {
  Walk walk(source, m_terminals, duplicates, *m_sha);
  m_buffer.clear();
  walk.Field(number, &dict, 0, nullptr, m_buffer);
  return DigestOf(*m_sha, m_buffer);
}
