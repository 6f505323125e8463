#include "pdf/forms/field_store.h"

#include <vector>

#include "base/diag.h"
#include "pdf/forms/form_merge.h"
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

int RefNumber(const PdfValue* value) {
  return value && value->kind == ValueKind::Reference ? value->number : 0;
}

}  // namespace

bool FieldStore::SetAside(FieldHolder& entry) {
  PdfValue* dict = entry.value.get();
  if (entry.m_setAside || !dict || !dict->IsDictionary() || dict->HasStream()) return false;
  m_scratch.clear();
  TaggedOnly translator;
  TextWriter writer(m_scratch, translator);
  if (!writer.WriteValue(dict, 0) || translator.untagged) return false;
  FieldHolder::Facts& facts = entry.facts;
  const PdfValue* parent = dict->Get(kParent);
  facts.hasParent = parent != nullptr;
  facts.parent = RefNumber(parent);
  const PdfValue* t = dict->Get("/T");
  facts.hasName = t != nullptr;
  facts.nameIsString = t && t->kind == ValueKind::String;
  facts.name = t ? std::string(t->text.view()) : std::string();
  facts.hasKids = dict->Get(kKids) != nullptr;
  facts.hasValue = dict->Get("/V") != nullptr;
  entry.m_offset = m_file.size();
  entry.m_length = static_cast<int64_t>(m_scratch.size());
  m_file.Append(m_scratch.data(), m_scratch.size());
  entry.m_store = this;
  entry.m_setAside = true;
  entry.value.reset();
  m_live.erase(&entry);
  return true;
}

bool FieldStore::Load(FieldHolder& entry) {
  if (!entry.m_setAside) return entry.value != nullptr;
  const char* text = m_file.Read(entry.m_offset, static_cast<size_t>(entry.m_length));
  std::unique_ptr<PdfValue> dict = text ? ParseValueText(text, entry.m_length) : nullptr;
  if (!dict) {
    // A temporary file that cannot be read back: the entry is written
    // empty rather than not at all, so no reference to it dangles.
    DiagPrintf("FieldStore: entry unreadable\n");
    dict = PdfValue::MakeDictionary();
  }
  if (entry.facts.hasParent && RefNumber(dict->Get(kParent)) != entry.facts.parent)
    dict->SetEntry(kParent, PdfValue::MakeReference(entry.facts.parent));
  entry.value = std::move(dict);
  entry.m_setAside = false;
  m_live.insert(&entry);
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
  std::string().swap(m_scratch);
}
