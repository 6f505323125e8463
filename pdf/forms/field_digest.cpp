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
  // The text goes into buffer (cleared first), which the caller keeps
  // between fields so that hashing one allocates nothing.
  Hasher(PDFInput& source, std::string& buffer, Sha2& sha)
      : m_source(source), m_text(buffer), m_sha(sha) {
    m_text.clear();
  }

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

  FieldDigest::Value Finish() {
    unsigned char full[Sha2::kMaxDigestLength] = {};
    m_sha.Reset();
    m_sha.Update(reinterpret_cast<const unsigned char*>(m_text.data()),
                 static_cast<int>(m_text.size()));
    m_sha.Final(full);
    FieldDigest::Value digest;
    std::memcpy(digest.data(), full, digest.size());
    return digest;
  }

 private:
  PDFInput& m_source;
  std::string& m_text;
  Sha2& m_sha;
  // The references being followed, against loops.
  std::vector<int> m_visiting;
};

// The entries that make up what a field holds; the rest (place, look,
// actions) may differ between fields that join.
constexpr const char* kHeldKeys[] = {"/T",   "/FT", "/Ff", "/V",      "/DV",
                                     "/Opt", "/I",  "/TI", "/MaxLen", "/AS"};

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
    for (size_t k = 0; k < kCount; ++k) {
      if (std::strcmp(key, kHeldKeys[k]) == 0) {
        held[k] = value;
        break;
      }
    }
  }
  for (size_t k = 0; k < kCount; ++k) {
    hasher.Text(kHeldKeys[k]);
    hasher.Value(held[k], 0);
  }
}

class Walk {
 public:
  Walk(PDFInput& source, const std::unordered_map<int, FieldDigest::Known>& terminals,
       std::unordered_map<int, FieldDigest::Value>* duplicates, Sha2& sha,
       std::vector<std::string>& buffers)
      : m_source(source),
        m_terminals(terminals),
        m_duplicates(duplicates),
        m_sha(sha),
        m_buffers(buffers) {}

  // The digest of the field, and its /T as written in `name`; dict is the
  // field's when the caller has it.
  FieldDigest::Value Field(int number, const PdfValue* dict, int depth, std::string* name) {
    // One text buffer a level: a field's text stays open while its kids
    // are hashed.
    Hasher hasher(m_source, m_buffers[static_cast<size_t>(depth)], m_sha);
    if (!m_seen.insert(number).second || depth > kMaxDepth) {
      hasher.Tag('@');
      return hasher.Finish();
    }
    if (auto known = m_terminals.find(number); known != m_terminals.end()) {
      if (name) *name = known->second.name;
      return known->second.digest;
    }
    ValueHandle handle;
    if (!dict) {
      handle = m_source.Get(number, Hold::Transient);
      dict = handle.get();
    }
    if (!dict || !dict->IsDictionary()) {
      hasher.Tag('-');
      return hasher.Finish();
    }
    if (const PdfValue* t = dict->Get("/T"); name && t && t->kind == ValueKind::String)
      *name = std::string(t->text.view());
    HashOwn(hasher, *dict);
    ValueHandle kids = m_source.Get(dict->Get(kKids), Hold::Transient);
    if (!kids.IsArray()) return hasher.Finish();
    std::vector<int> list;
    for (const PdfValue* kid = kids->FirstElement(); kid; kid = kid->NextSibling())
      if (kid->kind == ValueKind::Reference) list.push_back(kid->number);
    kids = ValueHandle();
    handle = ValueHandle();
    hasher.Tag('K');
    struct Kid {
      int number;
      std::string name;
      FieldDigest::Value digest;
    };
    std::vector<Kid> done;
    std::unordered_map<std::string, int> names;
    for (int kid : list) {
      Kid entry{kid, std::string(), {}};
      entry.digest = Field(kid, nullptr, depth + 1, m_duplicates ? &entry.name : nullptr);
      hasher.Bytes(entry.digest.data(), entry.digest.size());
      if (!m_duplicates) continue;
      if (!entry.name.empty()) ++names[entry.name];
      done.push_back(std::move(entry));
    }
    for (const Kid& kid : done)
      if (!kid.name.empty() && names[kid.name] > 1) (*m_duplicates)[kid.number] = kid.digest;
    return hasher.Finish();
  }

 private:
  PDFInput& m_source;
  const std::unordered_map<int, FieldDigest::Known>& m_terminals;
  std::unordered_map<int, FieldDigest::Value>* m_duplicates;
  Sha2& m_sha;
  std::unordered_set<int> m_seen;
  std::vector<std::string>& m_buffers;
};

}  // namespace

FieldDigest::FieldDigest()
    : m_sha(std::make_unique<Sha2>(256)), m_buffers(static_cast<size_t>(kMaxDepth) + 2) {}

FieldDigest::~FieldDigest() = default;

FieldDigest::Value FieldDigest::Terminal(PDFInput& source, int number, const PdfValue& dict) {
  Hasher hasher(source, m_buffer, *m_sha);
  HashOwn(hasher, dict);
  const Value digest = hasher.Finish();
  const PdfValue* t = dict.Get("/T");
  m_terminals[number] = Known{
      digest, t && t->kind == ValueKind::String ? std::string(t->text.view()) : std::string()};
  return digest;
}

FieldDigest::Value FieldDigest::Of(PDFInput& source, int number, const PdfValue& dict,
                                   std::unordered_map<int, Value>* duplicates) {
  Walk walk(source, m_terminals, duplicates, *m_sha, m_buffers);
  return walk.Field(number, &dict, 0, nullptr);
}
