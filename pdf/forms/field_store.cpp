#include "pdf/forms/field_store.h"

#include <array>
#include <cstring>
#include <vector>

#include "base/diag.h"
#include "base/number_format.h"
#include "pdf/forms/field_holder.h"
#include "pdf/forms/value_text.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"

namespace {

// Every reference the text is written with must already be an output
// number: one the output would still translate reads back as another.
class TaggedOnly : public ReferenceTranslator {
 public:
  int RefNum(int number, int /*row*/) override {
    untagged = true;
    return number;
  }
  bool untagged = false;
};

// The stores alive, by number; slot 0 stays empty. The program runs on
// one thread.
std::array<FieldStore*, FieldStore::kMaxStores + 1> g_stores{};

}  // namespace

FieldStore::FieldStore() {
  static_assert(FieldHolder::kStoreBits == kStoreBits, "a store number does not fit an entry");
  for (uint32_t id = 1; id <= kMaxStores; ++id) {
    if (!g_stores[id]) {
      g_stores[id] = this;
      m_id = id;
      return;
    }
  }
}

FieldStore::~FieldStore() {
  if (m_id != 0) g_stores[m_id] = nullptr;
}

FieldStore* FieldStore::ById(uint32_t id) {
  return id <= kMaxStores ? g_stores[id] : nullptr;
}

bool FieldStore::SetAside(FieldHolder& entry) {
  // The kids added as numbers go into the text.
  if (!entry.setAside()) entry.AppendAddedKids();
  PdfValue* dict = entry.held();
  if (m_id == 0 || (entry.facts.store != 0 && entry.facts.store != m_id) || entry.setAside() ||
      !dict || !dict->IsDictionary() || dict->HasStream())
    return false;
  m_scratch.clear();
  TaggedOnly translator;
  TextWriter writer(m_scratch, translator);
  // Laid out as the output lays out an object's dictionary, one entry a
  // line, so that the text can go out as it stands; where the /Parent
  // reference lies is noted, as a parent that changes meanwhile changes
  // nothing else of the text.
  int64_t parentAt = -1;
  int64_t parentLength = 0;
  bool ok = writer.WriteToken("<<") && writer.NewLine();
  const char* key = nullptr;
  for (int i = 0; ok && i < dict->dict->entryCount(); ++i) {
    const PdfValue* value = dict->dict->EntryAt(i, &key);
    ok = writer.WriteToken(key);
    const size_t before = m_scratch.size();
    ok = ok && writer.WriteValue(value, 0);
    if (value && value->kind == ValueKind::Reference && value == dict->Get(kParent)) {
      parentAt = static_cast<int64_t>(before);
      parentLength = static_cast<int64_t>(m_scratch.size() - before);
    }
    ok = ok && writer.NewLine();
  }
  ok = ok && writer.WriteToken(">>");
  // The entry keeps where its text lies in a few bits: one too long, or
  // past the end of the offsets it can hold, stays in memory.
  constexpr uint64_t kMaxLength = EntryBody::kMaxLength;
  constexpr auto kMaxOffset = static_cast<int64_t>(EntryBody::kMaxOffset);
  if (!ok || translator.untagged || m_scratch.size() + sizeof(TextLayout) > kMaxLength ||
      m_file.size() + static_cast<int64_t>(m_scratch.size() + sizeof(TextLayout)) > kMaxOffset)
    return false;
  const PdfValue* parent = dict->Get(kParent);
  const TextLayout layout{ReferenceNumber(parent), static_cast<int32_t>(parentAt),
                          static_cast<int32_t>(parentLength), static_cast<int32_t>(writer.column)};
  FieldHolder::Facts& facts = entry.facts;
  facts.parentRef = parentAt >= 0;
  facts.hasParent = parent != nullptr;
  facts.parent = ReferenceNumber(parent);
  const PdfValue* t = dict->Get("/T");
  facts.hasName = t != nullptr;
  facts.nameIsString = t && t->kind == ValueKind::String;
  facts.namePooled = t && parent;
  facts.name = facts.namePooled ? m_names.Intern(t->text.view()) : 0;
  facts.hasKids = dict->Get(kKids) != nullptr;
  facts.hasValue = dict->Get("/V") != nullptr;
  const auto offset = static_cast<uint64_t>(m_file.size());
  char head[sizeof(TextLayout)];
  std::memcpy(head, &layout, sizeof layout);
  m_file.Append(head, sizeof head);
  m_file.Append(m_scratch.data(), m_scratch.size());
  facts.store = static_cast<uint8_t>(m_id);
  entry.m_body.Place(offset, m_scratch.size() + sizeof(TextLayout));
  m_live.erase(&entry);
  return true;
}

bool FieldStore::Load(FieldHolder& entry) {
  if (!entry.setAside()) return entry.held() != nullptr;
  const char* text =
      m_file.Read(static_cast<int64_t>(entry.m_body.offset()), entry.m_body.length());
  const size_t length = entry.m_body.length() - sizeof(TextLayout);
  std::unique_ptr<PdfValue> dict =
      text ? ParseValueText(text + sizeof(TextLayout), length) : nullptr;
  if (!dict) {
    // A temporary file that cannot be read back: the entry is written
    // empty rather than not at all, so no reference to it dangles.
    DiagPrintf("FieldStore: entry unreadable\n");
    dict = PdfValue::MakeDictionary();
  }
  if (entry.facts.hasParent && ReferenceNumber(dict->Get(kParent)) != entry.facts.parent)
    dict->SetEntry(kParent, PdfValue::MakeReference(entry.facts.parent));
  entry.m_body.Hold(std::move(dict));
  m_live.insert(&entry);
  return true;
}

bool FieldStore::CanWrite(const FieldHolder& entry) const {
  // Without a reference in the text its parent is 0, which the entry's
  // parent must still be.
  return entry.setAside() && (entry.facts.parentRef || entry.facts.parent == 0);
}

void FieldStore::KeepDigest(FieldHolder& entry, const FieldDigest::Value& digest) {
  entry.m_digest = m_digests.Add(digest);
  entry.facts.hasDigest = true;
}

const FieldDigest::Value* FieldStore::DigestOf(const FieldHolder& entry) const {
  return entry.facts.hasDigest ? &m_digests.At(entry.m_digest) : nullptr;
}

bool FieldStore::WriteText(const FieldHolder& entry, TokenWriter& out) {
  if (!CanWrite(entry)) return false;
  const char* stored =
      m_file.Read(static_cast<int64_t>(entry.m_body.offset()), entry.m_body.length());
  if (!stored) return false;
  TextLayout layout;
  std::memcpy(&layout, stored, sizeof layout);
  const char* text = stored + sizeof layout;
  const size_t length = entry.m_body.length() - sizeof layout;
  if (entry.facts.parent == layout.parent) {
    out.WriteData(text, static_cast<int>(length));
  } else {
    // " N 0 R" in place of the reference the text was written with; its
    // line holds nothing else, so no line break moves.
    const size_t at = static_cast<size_t>(layout.parentAt);
    const size_t after = at + static_cast<size_t>(layout.parentLength);
    char buffer[24];
    const char* digits =
        FormatInt(entry.facts.parent % TokenWriter::kTagged, buffer, sizeof buffer, false);
    m_scratch.assign(text, at);
    m_scratch.push_back(' ');
    m_scratch.append(digits);
    m_scratch.append(" 0 R");
    m_scratch.append(text + after, length - after);
    out.WriteData(m_scratch.data(), static_cast<int>(m_scratch.size()));
  }
  out.column = layout.column;
  return true;
}

void FieldStore::Trim() {
  if (m_live.size() <= kLiveLimit) return;
  std::unordered_set<FieldHolder*> live = std::move(m_live);
  m_live.clear();
  for (FieldHolder* entry : live) SetAside(*entry);
}

void FieldStore::Clear() {
  m_live.clear();
  m_file.Truncate(0);
  m_names.Clear();
  m_digests.Clear();
  m_kids.Clear();
  std::string().swap(m_scratch);
}
