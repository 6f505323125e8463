#include "pdf/outlines/outline_copier.h"

#include <memory>
#include <unordered_set>

#include "base/dyn_string.h"
#include "pdf/outlines/outline_pruning.h"
#include "pdf/read/pdf_object.h"
#include "pdf/syntax/pdf_codec.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/pdf_input.h"
#include "pdf/write/pdf_output.h"

namespace {

bool IsDirectDict(const PdfValue* value) {
  return value && value->IsDictionary();
}

// Moves the direct dictionary `place` into a new program object of the
// input and makes `place` a reference to it, so that the entry keeps its
// place in the dictionary holding it. Nothing is copied.
PdfObject* MoveToObject(PDFInput& input, PdfValue& place) {
  std::unique_ptr<PdfValue> item = PdfValue::MakeDictionary();
  item->dict = std::move(place.dict);
  PdfObject* object = input.NewProgramObject(std::move(item));
  place.kind = ValueKind::Reference;
  place.number = object->objNum;
  return object;
}

// Points the link of `item` under `key` at object `number`, unless it is
// a reference already: a direct dictionary there is a copy of an item that
// has an object of its own now.
void LinkTo(PdfValue& item, const char* key, int number) {
  const PdfValue* link = item.Get(key);
  if (number > 0 && (!link || link->IsDictionary()))
    item.SetEntry(key, PdfValue::MakeReference(number));
}

// An item of the walk that gives its following sibling directly: that
// sibling gets its object now, linked back to this item.
void SeparateNext(PDFInput& input, PdfObject& holder) {
  PdfValue& item = *holder.value;
  PdfValue* next = item.Get(kNext);
  if (!IsDirectDict(next)) return;
  PdfObject* sibling = MoveToObject(input, *next);
  LinkTo(*sibling->value, "/Prev", holder.objNum);
  const PdfValue* parent = item.Get(kParent);
  if (parent && parent->kind == ValueKind::Reference)
    LinkTo(*sibling->value, "/Parent", parent->number);
}

// An item that gives an item of its own level or of the level below
// directly. Only items have a /Title: actions chained by /Next keep their
// form. The usual form costs two lookups by slot.
bool LinksDirectItems(const PdfValue& value) {
  const PdfValue* first = value.Get(kFirst);
  bool direct = IsDirectDict(first) || IsDirectDict(value.Get(kNext)) ||
                (first && IsDirectDict(value.Get("/Last")));
  return direct && value.Get("/Title");
}

}  // namespace

OutlineCopier::OutlineCopier(PDFInput* source, PdfOutput* output)
    : ObjectCopier(source, output, false) {
  // The items name their parents: the walk never climbs back out of the
  // tree through them.
  m_followParents = false;
}

bool OutlineCopier::AcceptObject(PdfObject& holder) {
  PdfValue* value = holder.value.get();
  if (value && value->IsDictionary()) {
    if (LinksDirectItems(*value)) {
      SeparateChildren(*m_source, holder);
      SeparateNext(*m_source, holder);
    }
    if (m_pruning) m_pruning->Apply(*m_source, holder);
    FixGoToAction(value->Get("/A"));
    FixNamedDest(*value);
  }
  return true;
}

void OutlineCopier::SeparateChildren(PDFInput& input, PdfObject& parent) {
  PdfValue* dict = parent.value.get();
  if (!dict || !dict->IsDictionary()) return;
  PdfValue* first = dict->Get(kFirst);
  if (!first || (!IsDirectDict(first) && !IsDirectDict(dict->Get("/Last")))) return;
  // Along the level's /Next chain: direct items get objects, items that are
  // objects already are read to go on; the last one reached is the level's
  // /Last. Items below this level are done when the copy reaches them.
  std::unordered_set<int> seen;
  int previous = 0;
  PdfValue* place = first;
  while (place) {
    PdfObject* item = nullptr;
    if (IsDirectDict(place)) {
      item = MoveToObject(input, *place);
      LinkTo(*item->value, "/Parent", parent.objNum);
      LinkTo(*item->value, "/Prev", previous);
    } else if (place->kind == ValueKind::Reference && seen.insert(place->number).second) {
      item = input.Fetch(place->number);
    }
    if (!item || !item->value || !item->value->IsDictionary()) break;
    previous = item->objNum;
    place = item->value->Get(kNext);
  }
  LinkTo(*dict, "/Last", previous);
}

void OutlineCopier::FixGoToAction(PdfValue* action) {
  // Taken from the cache, so that the copy that follows writes the action
  // and its destination as fixed here.
  action = m_source->Resolve(action);
  if (!action || !action->IsDictionary()) return;
  PdfValue* type = action->Get("/S");
  if (!type || !type->IsName("/GoTo")) return;
  PdfValue* dest = m_source->Resolve(action->Get("/D"));
  PdfValue* target = dest ? dest->FirstElement() : nullptr;
  if (!target || target->kind != ValueKind::Integer) return;
  // A stale page index must not mark the whole input as failed, and must not
  // become a reference to object 0.
  const ErrorState savedError = m_source->lastError;
  int page = target->number >= 0 ? m_source->PageObjectNumber(target->number) : 0;
  m_source->lastError = savedError;
  if (page <= 0) return;
  target->kind = ValueKind::Reference;
  target->number = page;
  target->text.Clear();
}

void OutlineCopier::FixNamedDest(PdfValue& item) {
  // The name may be given by reference as well.
  PdfValue* dest = m_source->Resolve(item.Get(kDest));
  if (!dest || dest->kind != ValueKind::String) return;
  DynString name;
  if (!DecodeString(dest->text.data(), dest->text.length(), name)) return;
  std::unique_ptr<PdfValue> found = m_source->LookupNamedDest(name.data());
  if (!found || !found->IsDictionary()) return;
  if (PdfValue* explicitDest = found->Get("/D")) item.SetEntry(kDest, explicitDest->Clone());
}
