#include "pdf/outlines/outline_copier.h"

#include <memory>

#include "base/dyn_string.h"
#include "pdf/read/pdf_object.h"
#include "pdf/syntax/pdf_codec.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/pdf_input.h"

OutlineCopier::OutlineCopier(PDFInput* source, PdfFile* output)
    : ObjectCopier(source, output, false) {}

bool OutlineCopier::AcceptObject(PdfObject& holder) {
  PdfValue* value = holder.value.get();
  if (value && value->IsDictionary()) {
    FixGoToAction(value->Get("/A"));
    FixNamedDest(*value);
  }
  return true;
}

void OutlineCopier::FixGoToAction(PdfValue* action) {
  if (action && action->kind == ValueKind::Reference) {
    // The cached action is changed, so the copy that follows writes it fixed.
    PdfObject* held = m_source->Fetch(action->number);
    action = held ? held->value.get() : nullptr;
  }
  if (!action || !action->IsDictionary()) return;
  PdfValue* type = action->Get("/S");
  if (!type || !type->IsName("/GoTo")) return;
  PdfValue* dest = action->Get("/D");
  PdfValue* target = dest ? dest->FirstElement() : nullptr;
  if (!target || target->kind != ValueKind::Integer) return;
  // A stale page index must not mark the whole input as failed, and must not
  // become a reference to object 0.
  int savedError = m_source->lastError;
  int page = target->number >= 0 ? m_source->PageObjectNumber(target->number) : 0;
  m_source->lastError = savedError;
  if (page <= 0) return;
  target->kind = ValueKind::Reference;
  target->number = page;
  target->text.Clear();
}

void OutlineCopier::FixNamedDest(PdfValue& item) {
  PdfValue* dest = item.Get(kDest);
  if (!dest || dest->kind != ValueKind::String) return;
  DynString name;
  if (!DecodeString(dest->text.data(), dest->text.length(), name)) return;
  std::unique_ptr<PdfValue> found = m_source->LookupNamedDest(name.data());
  if (!found || !found->IsDictionary()) return;
  if (PdfValue* explicitDest = found->Get("/D")) item.SetEntry(kDest, explicitDest->Clone());
}
