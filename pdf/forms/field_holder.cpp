/*
 * Keeps one form entry, a field or a widget, which is either a dictionary held in m_body or set
 * aside in a FieldStore. While it is set aside, the small questions are answered from facts, and
 * Dict() has the store load the dictionary when more is needed. Kids added through AddKid wait in
 * an index of the store until KidsArray, Write or SettleKids puts them into the /Kids array. The
 * entry stays with the first store that takes it, and leaves that store when destroyed.
 */
#include "pdf/forms/field_holder.h"

#include <new>

#include "base/node_pool.h"
#include "pdf/forms/field_store.h"
#include "pdf/read/pdf_file.h"
#include "pdf/read/pdf_object.h"
#include "pdf/syntax/pdf_codec.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/pdf_output.h"

FieldHolder::FieldHolder(std::unique_ptr<PdfValue> value, int number, int source_)
    : objNum(number), source(source_), m_body(std::move(value)) {}

namespace {
using Pool = NodePool<sizeof(FieldHolder), alignof(FieldHolder)>;
}  // namespace

// Both operators make the same size test, so a block goes back to where it came from, the pool or
// the general heap.
void* FieldHolder::operator new(size_t size) {
  if (size != sizeof(FieldHolder)) return ::operator new(size);
  return Pool::Allocate();
}

void FieldHolder::operator delete(void* pointer, size_t size) {
  if (size != sizeof(FieldHolder)) {
    ::operator delete(pointer);
    return;
  }
  Pool::Release(pointer);
}

// The kid index finds an entry by its address, which the pool may give to a later entry, so the
// store has to drop this one first.
FieldHolder::~FieldHolder() {
  if (FieldStore* home = store()) home->Forget(*this);
}

FieldStore* FieldHolder::store() const {
  return facts.store != 0 ? FieldStore::ById(facts.store) : nullptr;
}

// Asking even a const entry for its dictionary can change it, since one set aside is loaded first.
// The result can be null.
PdfValue* FieldHolder::Dict() const {
  if (setAside())
    if (FieldStore* home = store()) home->Load(const_cast<FieldHolder&>(*this));
  return m_body.held();
}

bool FieldHolder::Write(PdfOutput* target, int mapIndex) {
  // Set-aside text holds its strings plain: an encrypted output reads it
  // back and writes it as a value.
  FieldStore* home = setAside() ? store() : nullptr;
  if (home && target && mapIndex == 0 && !target->stringCipher() && home->CanWrite(*this)) {
    if (!target->BeginObject(objNum, mapIndex)) return false;
    if (home->WriteText(*this, *target)) return target->EndObj();
    // Unreadable: the object is ended, empty, so no reference dangles.
    target->WriteToken("<<");
    target->WriteToken(">>");
    target->EndObj();
    return false;
  }
  if (!Dict() || !target) return false;
  // Kids still waiting in the index would be missing from the written array.
  AppendAddedKids();
  // The dictionary is only lent to the object: it comes back below with the object's number,
  // whether or not the write succeeded.
  PdfObject object(kKindOther, m_body.Take(), nullptr);
  object.objNum = objNum;
  const bool written = target->WriteObject(object, mapIndex);
  objNum = object.objNum;
  m_body.Hold(object.TakeValue());
  return written;
}

int FieldHolder::ParentNumber() const {
  if (setAside()) return facts.parent;
  PdfValue* dict = Dict();
  return dict ? ReferenceNumber(dict->Get(kParent)) : 0;
}

bool FieldHolder::HasName() const {
  if (setAside()) return facts.hasName;
  PdfValue* dict = Dict();
  return dict && dict->Get("/T") != nullptr;
}

bool FieldHolder::HasValue() const {
  if (setAside()) return facts.hasValue;
  PdfValue* dict = Dict();
  return dict && dict->Get("/V") != nullptr;
}

// Tells only that the entry is there, of whatever kind; StoredKids also asks for an array.
bool FieldHolder::HasKids() const {
  if (setAside()) return facts.hasKids;
  PdfValue* dict = Dict();
  return dict && dict->Get(kKids) != nullptr;
}

// Asking HasKids first spares a set-aside entry without kids from being loaded. Kids still waiting
// are not in the array returned.
PdfValue* FieldHolder::StoredKids() const {
  if (!HasKids()) return nullptr;
  PdfValue* dict = Dict();
  PdfValue* kids = dict ? dict->Get(kKids) : nullptr;
  return kids && kids->IsArray() ? kids : nullptr;
}

PdfValue* FieldHolder::KidsArray() const {
  PdfValue* kids = StoredKids();
  if (kids) AppendAddedKids();
  return kids;
}

// Takes the array from StoredKids, as KidsArray would call back here. The waiting numbers go but
// the index stays, so a later duplicate is still recognised.
void FieldHolder::AppendAddedKids() const {
  FieldStore* home = store();
  KidListing::Index* index = home ? home->kids().Find(this) : nullptr;
  if (!index || index->added.empty()) return;
  PdfValue* kids = StoredKids();
  if (!kids) return;
  ElementAppender append(*kids);
  for (int number : index->added) append.Append(PdfValue::MakeReference(number));
  std::vector<int>().swap(index->added);
}

bool FieldHolder::hasKidIndex() const {
  FieldStore* home = store();
  return home && home->kids().Find(this);
}

// False means there is no /Kids array to add to; a number already listed gives true. The first
// addition marks the array's references, and later ones need no walk. With 5 and 7 in the array,
// adding 7 changes nothing, while adding 9 puts it in the added list until the array is next asked
// for.
bool FieldHolder::AddKid(int number, FieldStore& store) {
  PdfValue* kids = StoredKids();
  if (!kids) return false;
  // An entry stays in the care of one store; one past the stores that can
  // take entries keeps its kids in the array.
  if (facts.store == 0) facts.store = static_cast<uint8_t>(store.id());
  FieldStore* home = this->store();
  if (!home) {
    for (const PdfValue* e = kids->FirstElement(); e; e = e->NextSibling())
      if (e->kind == ValueKind::Reference && e->number == number) return true;
    ElementAppender(*kids).Append(PdfValue::MakeReference(number));
    return true;
  }
  KidListing& listing = home->kids();
  KidListing::Index* index = listing.Find(this);
  if (!index) {
    index = &listing.Make(this);
    for (const PdfValue* e = kids->FirstElement(); e; e = e->NextSibling())
      if (e->kind == ValueKind::Reference) listing.Mark(*index, e->number);
  }
  if (listing.Mark(*index, number)) index->added.push_back(number);
  return true;
}

// The marks are taken back by walking the array, so the waiting numbers must be in it first, or
// theirs would stay.
void FieldHolder::SettleKids() {
  AppendAddedKids();
  FieldStore* home = store();
  KidListing::Index* index = home ? home->kids().Find(this) : nullptr;
  if (!index) return;
  if (const PdfValue* kids = StoredKids()) {
    for (const PdfValue* e = kids->FirstElement(); e; e = e->NextSibling())
      if (e->kind == ValueKind::Reference) home->kids().Unmark(*index, e->number);
  }
  home->kids().Forget(this);
}

DynString FieldHolder::Name() const {
  if (!setAside()) return NameOf(m_body.held());
  // A name not pooled is read back with its dictionary.
  if (facts.hasName && !facts.namePooled) return NameOf(Dict());
  DynString name;
  if (facts.nameIsString) {
    const std::string_view raw = RawName();
    DecodeString(raw.data(), static_cast<int>(raw.size()), name);
  }
  return name;
}

// Gives the text of /T undecoded and whatever its kind, where Name() decodes strings only. The
// view owns nothing.
std::string_view FieldHolder::RawName() const {
  if (setAside()) {
    if (!facts.hasName) return std::string_view();
    if (facts.namePooled) {
      FieldStore* home = store();
      return home ? home->NameText(facts.name) : std::string_view();
    }
    // A name not pooled is read back with its dictionary.
  }
  const PdfValue* dict = Dict();
  const PdfValue* t = dict ? dict->Get("/T") : nullptr;
  return t ? t->text.view() : std::string_view();
}

// An entry without /T has no empty name. The kind is tested because Name() is also empty for a /T
// that is no string.
bool FieldHolder::HasEmptyName() const {
  if (setAside()) return facts.nameIsString && Name().empty();
  const PdfValue* dict = Dict();
  const PdfValue* t = dict ? dict->Get("/T") : nullptr;
  return t && t->kind == ValueKind::String && Name().empty();
}

// A set-aside entry that has a parent only gets its fact changed, which ParentNumber reads, and
// need not be loaded; without one, the dictionary is loaded to take the new entry.
void FieldHolder::SetParentEntry(int number) {
  if (setAside() && facts.hasParent) {
    facts.parent = number;
    return;
  }
  if (PdfValue* dict = Dict()) dict->SetEntry(kParent, PdfValue::MakeReference(number));
}

void FieldHolder::RemoveKey(const char* key) {
  PdfValue* dict = Dict();
  if (dict && dict->dict) dict->dict->RemoveByName(key);
}

void FieldHolder::CopyEntryTo(PdfValue& to, const char* key) const {
  const PdfValue* dict = Dict();
  if (const PdfValue* entry = dict ? dict->Get(key) : nullptr) to.SetEntry(key, entry->Clone());
}

DynString FieldHolder::NameOf(const PdfObject& field) {
  return NameOf(field.value.get());
}

// A /T that is missing or not a string, a reference included, gives the empty name.
DynString FieldHolder::NameOf(const PdfValue* dict) {
  DynString name;
  const PdfValue* t = dict ? dict->Get("/T") : nullptr;
  if (t && t->kind == ValueKind::String) DecodeString(t->text.data(), t->text.length(), name);
  return name;
}

// A form of many copies holds hundreds of thousands of entries.
static_assert(sizeof(FieldHolder) <= 32, "a field entry grew");
