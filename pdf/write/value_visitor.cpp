/*
 * Walks a value tree by recursion: VisitValue picks the step by kind, and arrays and dictionaries
 * call it again for what they hold. A false result makes the container drop that element or entry.
 * A container emptied this way yields false itself, so a removal can climb several levels.
 */
#include "pdf/write/value_visitor.h"

#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"

namespace {
// Values nest no deeper than the parser allows; this only guards values that
// the program built itself.
constexpr int kMaxNesting = 1000;
}  // namespace

void ValueVisitor::Visit(PdfValue* value, int key) {
  if (value) VisitValue(key, value);
}

bool ValueVisitor::VisitValue(int key, PdfValue* value) {
  if (!value) return true;
  switch (value->kind) {
    case ValueKind::Reference:
      return VisitReference(key, value);
    case ValueKind::Array:
      return VisitArray(key, value);
    case ValueKind::Dictionary:
      if (!value->dict || m_nesting >= kMaxNesting) return true;
      ++m_nesting;
      {
        bool ok = VisitDict(value->dict.get());
        --m_nesting;
        return ok;
      }
    default:
      return true;
  }
}

bool ValueVisitor::VisitArray(int key, PdfValue* array) {
  if (m_nesting >= kMaxNesting) return true;
  ++m_nesting;
  const bool removed =
      array->RemoveElementsIf([&](PdfValue& element) { return !VisitValue(key, &element); }) > 0;
  --m_nesting;
  // An array that was empty from the start stays.
  return !(removed && !array->first);
}

bool ValueVisitor::VisitDict(PdfDict* dict) {
  bool removed = false;
  // i moves on only when the entry stays: after a removal the next entry takes its index.
  for (int i = 0; i < dict->entryCount();) {
    int slot = 0;
    PdfValue* value = dict->EntryAt(i, nullptr, &slot);
    if (VisitValue(slot, value)) {
      ++i;
    } else {
      dict->RemoveEntry(slot);
      removed = true;
    }
  }
  return !(removed && dict->entryCount() == 0);
}
